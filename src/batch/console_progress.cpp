/*
 * Draws a one-line progress bar on stderr for a batch run and passes the run's cancel flag back to
 * the caller on each report. SetRatio and SetPosition turn progress into a whole percentage,
 * SetText replaces the label, and both redraw through draw. draw overwrites the previous line with
 * a carriage return and remembers its width so that clear and later draws can blank it.
 */
#include "batch/console_progress.h"

#include <cstdio>

#include "batch/console.h"

namespace {

const int kTextColumns = 50;
const int kBarColumns = 20;

bool isWide(wchar_t c) {
  const unsigned long v = static_cast<unsigned long>(c);
  return (v >= 0x1100 && v <= 0x115F) || (v >= 0x2E80 && v <= 0xA4CF) ||
         (v >= 0xAC00 && v <= 0xD7A3) || (v >= 0xF900 && v <= 0xFAFF) ||
         (v >= 0xFE30 && v <= 0xFE4F) || (v >= 0xFF00 && v <= 0xFF60) ||
         (v >= 0xFFE0 && v <= 0xFFE6);
}

}  // namespace

int displayColumns(const std::wstring& text) {
  int columns = 0;
  for (wchar_t c : text) columns += isWide(c) ? 2 : 1;
  return columns;
}

std::wstring fitToColumns(const std::wstring& text, int columns) {
  if (displayColumns(text) <= columns) return text;
  std::wstring tail;
  // The tail is collected backwards from the end. For example, 60 narrow characters cut to 50
  // columns give "..." plus the last 47 characters. A wide character that would pass the limit
  // stops the walk, so the result can be one column short.
  int used = 3;  // the "..." in front
  for (size_t i = text.size(); i > 0; --i) {
    const int width = isWide(text[i - 1]) ? 2 : 1;
    if (used + width > columns) break;
    used += width;
    tail.insert(tail.begin(), text[i - 1]);
  }
  return L"..." + tail;
}

ConsoleProgress::ConsoleProgress(RunState& state, bool showBar)
    : state_(state), showBar_(showBar) {}

ConsoleProgress::~ConsoleProgress() { clear(); }

int ConsoleProgress::Begin() {
  // Starting a run clears any cancel left from before.
  state_.cancelRequested = 0;
  return 1;
}

int ConsoleProgress::SetRatio(double ratio) {
  // Clamps and truncates the ratio, so 0.999 shows 99% and only 1.0 or more shows 100%. The line
  // is redrawn only when the whole percentage changes.
  const int percent = ratio <= 0.0 ? 0 : ratio >= 1.0 ? 100 : static_cast<int>(ratio * 100.0);
  if (percent != percent_) {
    percent_ = percent;
    draw();
  }
  return state_.cancelRequested;
}

int ConsoleProgress::SetPosition(std::int64_t done, std::int64_t total) {
  // A zero or negative total reports 0% rather than dividing by zero.
  return SetRatio(total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0);
}

// The bar shows the whole run, so a new file's text keeps the percentage.
void ConsoleProgress::SetText(const std::wstring& text) {
  text_ = text;
  draw();
}

void ConsoleProgress::draw() {
  if (!showBar_) return;
  // Integer division fills the bar in whole cells. For example, 37% gives 37 * 20 / 100 = 7 '#'
  // and 13 '.'.
  const int filled = percent_ * kBarColumns / 100;
  std::wstring line = fitToColumns(text_, kTextColumns);
  line.append(static_cast<size_t>(kTextColumns - displayColumns(line)), L' ');
  line += L" [" + std::wstring(static_cast<size_t>(filled), L'#') +
          std::wstring(static_cast<size_t>(kBarColumns - filled), L'.') + L"] ";
  if (percent_ < 100) line += L' ';
  if (percent_ < 10) line += L' ';
  line += std::to_wstring(percent_) + L"%";
  const int columns = displayColumns(line);
  // Pads with spaces when the new line is narrower than the one on screen, so that no characters
  // of the old line remain after the carriage return.
  if (columns < drawnColumns_) line.append(static_cast<size_t>(drawnColumns_ - columns), L' ');
  drawnColumns_ = displayColumns(line);
  writeText(stderr, L"\r" + line);
}

void ConsoleProgress::clear() {
  if (!showBar_ || drawnColumns_ == 0) return;
  writeText(stderr, L"\r" + std::wstring(static_cast<size_t>(drawnColumns_), L' ') + L"\r");
  drawnColumns_ = 0;
}
