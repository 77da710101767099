// The dialog's run report: the HTML page of the batch front end's --report, written after every
// run as "Ostrand.html" beside the run log file in the user's temporary folder.
#pragma once

#include <string>

#include "report/run_report.h"

// Full path of the report file: the temporary folder followed by "Ostrand.html".
std::wstring runReportFilePath();

// Creates or replaces the file at `path` with the HTML report of the run. False when it could not
// be created or completely written.
bool writeRunReportFile(const std::wstring& path, const RunDescription& run,
                        const RunSummary& summary);
