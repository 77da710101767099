/*
 * Formats a run's counts into its one summary line; the RunSummary overload only passes the fields
 * and the derived not-corrected counts to the formatting overload.
 */
#include "run/summary_line.h"

#include "common/text_format.h"

std::wstring runSummaryLine(int corrected, int refused, int failed, long long pointsNotCorrected,
                            long long cornersNotCorrected, bool cancelled) {
  // An uncancelled run gets an empty suffix, so the line ends after the corner count.
  return formatText(L"集計: 補正 %d、補正不可 %d、失敗 %d、未補正の座標点 %d・図郭点 %d%s",
                    corrected, refused, failed, pointsNotCorrected, cornersNotCorrected,
                    cancelled ? L"、中断" : L"");
}

std::wstring runSummaryLine(const RunSummary& summary) {
  return runSummaryLine(summary.corrected, summary.refused, summary.failed,
                        summary.pointsNotCorrected(), summary.cornersNotCorrected(),
                        summary.cancelled);
}
