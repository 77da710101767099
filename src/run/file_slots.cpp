#include "run/file_slots.h"

FileSlots::FileSlots(int workerCount, StopToken& stop, std::int64_t runBytes)
    : workerCount_(workerCount < 1 ? 1 : workerCount),
      aheadLimit_(kAheadPerWorker * workerCount_),
      stop_(stop),
      bytesNotStarted_(runBytes) {
  stop_.setWaker([this] {
    std::lock_guard<std::mutex> lock(mutex_);
    wake();
  });
}

FileSlots::~FileSlots() { stop_.setWaker(nullptr); }

// ---- The run's thread: the files --------------------------------------------------------------

void FileSlots::addFile(File file) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int index = added_.load();
  // With one worker no file starts ahead of its turn: no need to know the largest.
  if (workerCount_ > 1) notStartedBySize_.emplace(-file.size, index);
  Slot slot;
  slot.file = std::move(file);
  slots_.push_back(std::move(slot));
  added_.store(index + 1);
  wake();
}

void FileSlots::endOfFiles() {
  std::lock_guard<std::mutex> lock(mutex_);
  allAdded_ = true;
  wake();
}

// ---- Workers ----------------------------------------------------------------------------------

bool FileSlots::takeFile(int& index, File& file) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stop_.stopRequested()) return false;
    if (stop_.held()) {
      lock.unlock();
      if (stop_.waitWhileHeld()) return false;
      lock.lock();
      continue;
    }
    const int added = added_.load();
    int start = fileAheadOfTurnLocked();
    if (start >= 0) {
      aheadOfTurn_ = start;
    } else if (nextInTurn_ < added && nextInTurn_ < next_ + aheadLimit_) {
      start = nextInTurn_;
    } else if (nextInTurn_ >= added && allAdded_) {
      return false;  // every file is started
    }
    if (start >= 0) {
      startLocked(start);
      index = start;
      file = slotLocked(start).file;
      return true;
    }
    // For room (the run's thread takes a file), a file added, the hold or the stop.
    changed_.wait(lock);
  }
}

// The largest file added and not started, when it is larger than the bytes not yet started per
// worker and no other file is ahead of its turn; else -1. Never with one worker.
int FileSlots::fileAheadOfTurnLocked() const {
  if (workerCount_ < 2 || aheadOfTurn_ >= 0 || notStartedBySize_.empty()) return -1;
  const std::int64_t size = -notStartedBySize_.begin()->first;
  const int largest = notStartedBySize_.begin()->second;
  if (largest == nextInTurn_) return -1;  // its turn anyway
  return size * workerCount_ > bytesNotStarted_ ? largest : -1;
}

void FileSlots::startLocked(int index) {
  Slot& slot = slotLocked(index);
  slot.stage = Stage::InWork;
  bytesNotStarted_ -= slot.file.size;
  if (workerCount_ > 1) notStartedBySize_.erase({-slot.file.size, index});
  // Past this file, and past the one that started ahead of its turn when this file was the last
  // before it: nextInTurn_ names a file not started (or the end of the files added), never a slot
  // already taken.
  while (nextInTurn_ < added_.load() && slotLocked(nextInTurn_).stage != Stage::Waiting) {
    ++nextInTurn_;
  }
}

void FileSlots::finishFile(int index, FileResult result, FileLog log, FileOutcome outcome,
                           std::wstring copy) {
  std::lock_guard<std::mutex> lock(mutex_);
  Slot& slot = slotLocked(index);
  slot.finished.result = result;
  slot.finished.log = std::move(log);
  slot.finished.outcome = std::move(outcome);
  slot.finished.copy = std::move(copy);
  slot.stage = slot.finished.copy.empty() ? Stage::Ready : Stage::Finished;
  wake();
}

// ---- The flush pool ---------------------------------------------------------------------------

void FileSlots::flushDone(int index, bool onDisk) {
  std::lock_guard<std::mutex> lock(mutex_);
  Slot& slot = slotLocked(index);
  slot.finished.copyOnDisk = onDisk;
  slot.stage = Stage::Ready;
  wake();
}

// ---- The run's thread -------------------------------------------------------------------------

FileSlots::Wait FileSlots::waitForFile(int index, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  const Slot& slot = slotLocked(index);
  auto answer = [&] {
    if (slot.stage == Stage::Ready) return Wait::Ready;
    // A file in work finishes (its corrector stops at its next report); one waiting never starts.
    if (stop_.stopRequested() && slot.stage == Stage::Waiting) return Wait::Stopped;
    return Wait::TimedOut;
  };
  if (timeout.count() == 0) {
    changed_.wait(lock, [&] { return answer() != Wait::TimedOut; });
  } else {
    changed_.wait_for(lock, timeout, [&] { return answer() != Wait::TimedOut; });
  }
  return answer();
}

FileSlots::Finished FileSlots::take(int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  Finished finished = std::move(slotLocked(index).finished);
  slots_.pop_front();
  next_ = index + 1;
  if (aheadOfTurn_ == index) aheadOfTurn_ = -1;
  wake();  // room for another file
  return finished;
}

std::vector<std::wstring> FileSlots::copiesNotTaken() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::wstring> copies;
  for (Slot& slot : slots_) {
    if (!slot.finished.copy.empty()) {
      copies.push_back(std::move(slot.finished.copy));
      slot.finished.copy.clear();
    }
  }
  return copies;
}
