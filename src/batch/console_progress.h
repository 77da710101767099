// The progress object of the batch front end: a one-line bar on stderr when stderr is a terminal
// (nothing otherwise, and nothing when the front end is quiet). Ctrl-C does not pass through it:
// the program hands it to the run directly (RunDriver::requestCancel), which wakes the run.
#pragma once

#include <cstdint>
#include <string>

#include "run/job_settings.h"
#include "run/progress.h"

class ConsoleProgress : public Progress {
 public:
  // Every report returns the run's cancel flag from `state`.
  ConsoleProgress(RunState& state, bool showBar);
  ~ConsoleProgress() override;  // clears the bar's line

  int Begin() override;
  int SetRatio(double ratio) override;
  int SetPosition(std::int64_t done, std::int64_t total) override;
  void SetText(const std::wstring& text) override;
  // The run's thread waits for its files without a tick: the bar moves as each file is placed.
  int refreshMilliseconds() const override { return 0; }

 private:
  void draw();
  void clear();

  RunState& state_;
  bool showBar_;
  std::wstring text_;
  int percent_ = 0;
  int drawnColumns_ = 0;  // columns of the line on screen, 0 when none is drawn
};

// The columns a text takes on a terminal: 2 for East Asian wide characters, 1 for the others.
int displayColumns(const std::wstring& text);

// The text cut to at most `columns` columns, keeping its end ("..." in front when cut).
std::wstring fitToColumns(const std::wstring& text, int columns);
