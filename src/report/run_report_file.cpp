/*
 * Builds the run's HTML report and writes its bytes unchanged to a fixed name in the platform's
 * temporary folder.
 */
#include "report/run_report_file.h"

#include <cstdio>

#include "platform/platform.h"

std::wstring runReportFilePath() { return platform::temporaryFolder() + L"Ostrand.html"; }

bool writeRunReportFile(const std::wstring& path, const RunDescription& run,
                        const RunSummary& summary) {
  const std::string bytes = runReportHtml(run, summary);
  std::FILE* file = platform::openFile(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed even after a short write, and a failed close also gives false.
  return (std::fclose(file) == 0) && written;
}
