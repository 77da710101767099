/*
 * Keeps a run's stop and hold flags under one mutex. requestStop and hold wake both the condition
 * variable that waitWhileHeld sleeps on and the waker, so every kind of waiter looks at the token
 * again.
 */
#include "run/stop_token.h"

#include <utility>

void StopToken::requestStop(bool confirmed) {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  held_ = false;
  if (confirmed) confirmed_ = true;
  released_.notify_all();
  if (waker_) waker_();
}

bool StopToken::confirmed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return confirmed_;
}

void StopToken::hold(bool held) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Once stopped, the token cannot be held again, so a late hold never parks workers that
  // requestStop has just released.
  held_ = held && !stopped_;
  released_.notify_all();
  if (!held_ && waker_) waker_();  // workers waiting in their file's turn look again
}

bool StopToken::waitWhileHeld() {
  if (held_) {
    std::unique_lock<std::mutex> lock(mutex_);
    released_.wait(lock, [this] { return !held_; });
  }
  return stopped_;
}

void StopToken::setWaker(std::function<void()> waker) {
  std::lock_guard<std::mutex> lock(mutex_);
  waker_ = std::move(waker);
}

void StopToken::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = false;
  held_ = false;
  confirmed_ = false;
}
