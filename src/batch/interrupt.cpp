#include "batch/interrupt.h"

#include <csignal>
#include <mutex>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <semaphore.h>

#include <cerrno>
#include <thread>
#endif

namespace {

volatile std::sig_atomic_t interrupted = 0;

std::mutex actionMutex;
std::function<void()> action;  // guarded by actionMutex
bool actionDone = false;       // the first Ctrl-C has had its action

// Runs the action once, outside the signal handler.
void runAction() {
  std::lock_guard<std::mutex> lock(actionMutex);
  if (interrupted && action && !actionDone) {
    actionDone = true;
    action();
  }
}

#ifdef _WIN32
// Runs on a thread of its own that the system creates. Returning FALSE for a second Ctrl-C hands
// it to the default handler, which ends the process.
BOOL WINAPI onConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (interrupted) return FALSE;
  interrupted = 1;
  runAction();
  return TRUE;
}
#else
// The signal handler may only post the semaphore; a thread that waits on it runs the action.
sem_t interruptPosted;

void onInterrupt(int) {
  interrupted = 1;
  sem_post(&interruptPosted);
}

void waitForInterrupt() {
  while (sem_wait(&interruptPosted) != 0 && errno == EINTR) {
  }
  runAction();
}
#endif

}  // namespace

void installInterruptHandler() {
#ifdef _WIN32
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
#else
  sem_init(&interruptPosted, 0, 0);
  std::thread(waitForInterrupt).detach();
  // SA_RESETHAND: the handler catches the first SIGINT only; the second one ends the program.
  struct sigaction handler = {};
  handler.sa_handler = onInterrupt;
  sigemptyset(&handler.sa_mask);
  handler.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &handler, nullptr);
#endif
}

bool interruptRequested() { return interrupted != 0; }

InterruptAction::InterruptAction(std::function<void()> newAction) {
  {
    std::lock_guard<std::mutex> lock(actionMutex);
    action = std::move(newAction);
  }
  runAction();  // a Ctrl-C that came first
}

InterruptAction::~InterruptAction() {
  std::lock_guard<std::mutex> lock(actionMutex);
  action = nullptr;
}
