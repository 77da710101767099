/*
 * Picks a report format from a file name's extension and hands the run to the JSON or HTML writer.
 * It also supplies the name and status word that each file gets in a report.
 */
#include "report/run_report.h"

#include "common/wide_text.h"
#include "run/path_operations.h"

ReportFormat reportFormatOf(const std::wstring& path) {
  const std::wstring name = fileNameOf(path);
  // The search runs on the file name alone, so a dot in a folder name is never taken: "a.b.JSON"
  // gives Json, and "README" gives None.
  const std::size_t dot = name.find_last_of(L'.');
  if (dot == std::wstring::npos) return ReportFormat::None;
  const std::wstring extension = name.substr(dot);
  if (equalIgnoringAsciiCase(extension, L".json")) return ReportFormat::Json;
  if (equalIgnoringAsciiCase(extension, L".html") || equalIgnoringAsciiCase(extension, L".htm")) {
    return ReportFormat::Html;
  }
  return ReportFormat::None;
}

std::string runReport(ReportFormat format, const RunDescription& run, const RunSummary& summary) {
  switch (format) {
    case ReportFormat::Json: return runReportJson(run, summary);
    case ReportFormat::Html: return runReportHtml(run, summary);
    case ReportFormat::None: break;
  }
  return std::string();
}

std::wstring reportFileName(const RunDescription& run, const FileOutcome& file) {
  const std::wstring& path = file.inputPath;
  // The prefix match is exact. For example, folder "C:\in\" and "C:\in\a\x.dm" give "a\x.dm".
  if (run.recursive && path.compare(0, run.inputFolder.size(), run.inputFolder) == 0) {
    return path.substr(run.inputFolder.size());
  }
  return fileNameOf(path);
}

const char* reportStatusName(const FileOutcome& file) {
  // A file that was not started is "notStarted" whatever its result field holds, since that field
  // defaults to Corrected.
  if (!file.started) return "notStarted";
  switch (file.result) {
    case FileResult::Corrected: return "corrected";
    case FileResult::Refused: return "refused";
    case FileResult::Failed: return "failed";
    case FileResult::Cancelled: return "cancelled";
  }
  // Any value outside the four cases reads as "failed".
  return "failed";
}
