// The run's progress on the program's taskbar button, where the system offers it (the taskbar
// list object of Windows 7 and later). Without it every operation does nothing.
#pragma once

#include <windows.h>

struct ITaskbarList3;

class TaskbarProgress {
 public:
  // Shows an empty bar on the taskbar button of `window`. Needs COM on the calling thread.
  explicit TaskbarProgress(HWND window);
  // Takes the bar off the button.
  ~TaskbarProgress();

  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;

  // True when the system gave a taskbar list object and it took the bar.
  bool available() const { return taskbar_ != nullptr; }
  // Sets the bar to `percent` of 100 (only when it changes).
  void setPercent(int percent);

 private:
  HWND window_;
  ITaskbarList3* taskbar_ = nullptr;
  int shown_ = -1;
};
