// The one-line summary of a run: what the batch front end prints on stderr after a run and what
// the dialog's status line shows once a run has ended.
#pragma once

#include <string>

#include "run/run_driver.h"

// "集計: 補正 %d、補正不可 %d、失敗 %d、未補正の座標点 %d・図郭点 %d", followed by "、中断" when the run
// was cancelled: the files corrected, refused and failed, and the points and sheet corners that
// could not be corrected. No line end.
std::wstring runSummaryLine(int corrected, int refused, int failed, long long pointsNotCorrected,
                            long long cornersNotCorrected, bool cancelled);

// The summary line of a run's summary.
std::wstring runSummaryLine(const RunSummary& summary);
