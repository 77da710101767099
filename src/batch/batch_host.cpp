/*
 * Implements the run's host for a console run: settings come back fixed, a message goes to stderr
 * and marks the run refused, questions get fixed answers, and progress is a console bar that
 * shares the run's state.
 */
#include "batch/batch_host.h"

#include <cstdio>

#include "batch/console.h"
#include "batch/console_progress.h"

BatchHost::BatchHost(const JobSettings& assembled, RunState& state, bool showProgress)
    : assembled_(assembled), state_(state), showProgress_(showProgress) {}

bool BatchHost::readFields(JobSettings& settings) {
  settings = assembled_;
  return true;
}

void BatchHost::showMessage(const std::wstring& text) {
  std::wstring line = text;
  // Line ends are added only when the text lacks a trailing CRLF, so "done\r\n" is written as it
  // is and "done" becomes "done\r\n".
  if (line.size() < 2 || line.compare(line.size() - 2, 2, L"\r\n") != 0) line += L"\r\n";
  writeText(stderr, line);
  refused_ = true;
}

bool BatchHost::askYesNo(const std::wstring&) { return false; }

std::unique_ptr<Progress> BatchHost::createProgress() {
  return std::make_unique<ConsoleProgress>(state_, showProgress_);
}

void BatchHost::openRunLog(const std::wstring&) {}

bool BatchHost::confirmOverwrite(int) { return true; }
