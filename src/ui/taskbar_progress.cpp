/*
 * Shows the run's progress on one window's taskbar button through the shell's taskbar list object.
 * The constructor creates the object and sets an empty bar, setPercent moves the bar, and the
 * destructor clears the bar and releases the object. While taskbar_ is null, every call does
 * nothing.
 */
#include "ui/taskbar_progress.h"

#include <objbase.h>
#include <shobjidl.h>

TaskbarProgress::TaskbarProgress(HWND window) : window_(window) {
  ITaskbarList3* taskbar = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                              IID_ITaskbarList3, reinterpret_cast<void**>(&taskbar)))) {
    return;
  }
  // A taskbar that does not take the bar is treated as absent.
  if (FAILED(taskbar->HrInit()) || FAILED(taskbar->SetProgressState(window_, TBPF_NORMAL)) ||
      FAILED(taskbar->SetProgressValue(window_, 0, 100))) {
    taskbar->Release();
    return;
  }
  taskbar_ = taskbar;
  // Matches the 0 just sent, so a first setPercent(0) sends nothing more.
  shown_ = 0;
}

TaskbarProgress::~TaskbarProgress() {
  if (taskbar_ == nullptr) return;
  taskbar_->SetProgressState(window_, TBPF_NOPROGRESS);
  taskbar_->Release();
}

void TaskbarProgress::setPercent(int percent) {
  if (taskbar_ == nullptr || percent == shown_) return;
  shown_ = percent;
  taskbar_->SetProgressValue(window_, static_cast<ULONGLONG>(percent), 100);
}
