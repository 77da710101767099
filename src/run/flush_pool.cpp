#include "run/flush_pool.h"

#include <utility>

FlushPool::FlushPool(FileSlots& slots, CopyOperations& operations)
    : slots_(slots), operations_(operations) {}

FlushPool::~FlushPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    queued_.notify_all();
  }
  for (std::thread& thread : threads_) thread.join();
}

void FlushPool::flush(int index, std::wstring copy) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(Job{index, std::move(copy)});
    if (idle_ > 0) {
      queued_.notify_one();
      return;
    }
    if (static_cast<int>(threads_.size()) >= kMaxThreads) return;  // a busy thread takes it next
    try {
      threads_.emplace_back(&FlushPool::work, this);
      return;
    } catch (...) {
      // No thread to be had: a thread already running takes the job, or else the caller flushes
      // it itself, so that the file is never left waiting for a flush.
      if (!threads_.empty()) return;
      copy = std::move(jobs_.back().copy);
      jobs_.pop_back();
    }
  }
  bool onDisk = false;
  try {
    onDisk = operations_.flush(copy);
  } catch (...) {
  }
  slots_.flushDone(index, onDisk);
}

int FlushPool::threadCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(threads_.size());
}

void FlushPool::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ++idle_;
      queued_.wait(lock, [this] { return !jobs_.empty() || closing_; });
      --idle_;
      if (jobs_.empty()) return;  // closing, nothing left
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    bool onDisk = false;
    try {
      onDisk = operations_.flush(job.copy);
    } catch (...) {
      onDisk = false;  // the file fails as when the system refuses the flush
    }
    slots_.flushDone(job.index, onDisk);
  }
}
