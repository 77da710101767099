// Ctrl-C for the batch front end: the first one runs the interrupt action (the run's confirmed
// cancel, nothing is asked), at once and whatever the run's thread is waiting for; a second one
// ends the program, as Ctrl-C normally does.
#pragma once

#include <functional>

// Catches Ctrl-C (SIGINT on Linux; the console control handler on Windows). Call once, early.
void installInterruptHandler();

// True once Ctrl-C has been pressed.
bool interruptRequested();

// What the first Ctrl-C does, for as long as this lives; it runs on a thread of its own (never
// inside the signal handler). A Ctrl-C that came before it was set runs it when it is set.
class InterruptAction {
 public:
  explicit InterruptAction(std::function<void()> action);
  ~InterruptAction();  // no action from here on; waits for one that is running
  InterruptAction(const InterruptAction&) = delete;
  InterruptAction& operator=(const InterruptAction&) = delete;
};
