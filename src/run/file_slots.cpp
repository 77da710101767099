#include "run/file_slots.h"

#include <utility>

FileSlots::FileSlots(std::vector<File> files, int workerCount, StopToken& stop)
    : files_(std::move(files)),
      workerCount_(workerCount < 1 ? 1 : workerCount),
      aheadLimit_(kAheadPerWorker * workerCount_),
      stop_(stop),
      largestFrom_(files_.size()),
      slots_(files_.size()) {
  for (const File& f : files_) totalBytes_ += f.size;
  bytesNotStarted_ = totalBytes_;
  for (size_t i = files_.size(); i-- > 0;) {
    const bool larger = i + 1 == files_.size() ||
                        files_[i].size >= files_[static_cast<size_t>(largestFrom_[i + 1])].size;
    largestFrom_[i] = larger ? static_cast<int>(i) : largestFrom_[i + 1];
  }
  stop_.setWaker([this] {
    std::lock_guard<std::mutex> lock(mutex_);
    wake();
  });
}

FileSlots::~FileSlots() { stop_.setWaker(nullptr); }

// ---- Workers ----------------------------------------------------------------------------------

bool FileSlots::takeFile(int& index) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stop_.stopRequested()) return false;
    if (stop_.held()) {
      lock.unlock();
      if (stop_.waitWhileHeld()) return false;
      lock.lock();
      continue;
    }
    while (nextInTurn_ < fileCount() &&
           slots_[static_cast<size_t>(nextInTurn_)].stage != Stage::Waiting) {
      ++nextInTurn_;  // the file that started ahead of its turn
    }
    const int ahead = fileAheadOfTurnLocked();
    if (ahead >= 0) {
      aheadOfTurn_ = ahead;
      startLocked(ahead);
      index = ahead;
      return true;
    }
    if (nextInTurn_ >= fileCount()) return false;
    if (nextInTurn_ < next_ + aheadLimit_) {
      index = nextInTurn_;
      startLocked(nextInTurn_);
      return true;
    }
    changed_.wait(lock);  // for room (the run's thread takes a file), the hold or the stop
  }
}

// The largest file not yet started, when it is larger than the bytes not yet started per worker
// and no other file is ahead of its turn; else -1. Never with one worker.
int FileSlots::fileAheadOfTurnLocked() const {
  if (workerCount_ < 2 || aheadOfTurn_ >= 0 || nextInTurn_ >= fileCount()) return -1;
  const int largest = largestFrom_[static_cast<size_t>(nextInTurn_)];
  if (largest == nextInTurn_) return -1;  // its turn anyway
  if (slots_[static_cast<size_t>(largest)].stage != Stage::Waiting) return -1;
  return files_[static_cast<size_t>(largest)].size * workerCount_ > bytesNotStarted_ ? largest : -1;
}

void FileSlots::startLocked(int index) {
  slots_[static_cast<size_t>(index)].stage = Stage::InWork;
  bytesNotStarted_ -= files_[static_cast<size_t>(index)].size;
}

void FileSlots::finishFile(int index, FileResult result, FileLog log, FileOutcome outcome,
                           std::wstring copy) {
  std::lock_guard<std::mutex> lock(mutex_);
  Slot& slot = slots_[static_cast<size_t>(index)];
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
  Slot& slot = slots_[static_cast<size_t>(index)];
  slot.finished.copyOnDisk = onDisk;
  slot.stage = Stage::Ready;
  wake();
}

// ---- The run's thread -------------------------------------------------------------------------

FileSlots::Wait FileSlots::waitForFile(int index, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  const Slot& slot = slots_[static_cast<size_t>(index)];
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
  Slot& slot = slots_[static_cast<size_t>(index)];
  Finished finished = std::move(slot.finished);
  slot.finished = Finished();
  slot.stage = Stage::Taken;
  next_ = index + 1;
  if (aheadOfTurn_ == index) aheadOfTurn_ = -1;
  wake();  // room for another file
  return finished;
}

std::vector<std::wstring> FileSlots::copiesNotTaken() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::wstring> copies;
  for (Slot& slot : slots_) {
    if (slot.stage != Stage::Taken && !slot.finished.copy.empty()) {
      copies.push_back(std::move(slot.finished.copy));
      slot.finished.copy.clear();
    }
  }
  return copies;
}
