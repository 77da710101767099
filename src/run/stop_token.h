// The one cancellation of a run, which every part of it reads: the workers at each progress
// report and before each file, and the run's thread while it waits for the next file. It is set
// by a confirmed cancel (the dialog's Yes to "処理を中止しますか？", the console's Ctrl-C), by a
// corrector that stopped of its own accord, or by an exception on the run's thread; once set it
// stays set until the file loop has ended.
//
// It also holds the workers while the cancel question is open, as a run of one file after the
// other waits for the answer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class StopToken {
 public:
  // Stops the run; `confirmed` for the user's cancel (the log shows "----キャンセル----"). Safe
  // from any thread. Releases a hold and calls the waker.
  void requestStop(bool confirmed);
  bool stopRequested() const { return stopped_.load(); }
  // True once a confirmed stop was requested.
  bool confirmed() const;

  // Holds the workers (at their next report or before their next file) while `held`.
  void hold(bool held);
  bool held() const { return held_.load(); }
  // Waits while the workers are held; returns stopRequested().
  bool waitWhileHeld();

  // The function that wakes whoever waits for the run's files (they look at the token again).
  // Called under the token's lock, so a waiter that looked at the token under its own lock
  // before it waits cannot miss a stop. Empty to remove it.
  void setWaker(std::function<void()> waker);

  // Running again, for the next run.
  void reset();

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::atomic<bool> stopped_{false};
  std::atomic<bool> held_{false};
  bool confirmed_ = false;
  std::function<void()> waker_;
};
