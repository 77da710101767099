// The threads that put the finished copies of a run on the disk, several at once (the system then
// writes them out together, instead of one journal commit per file), while the workers go on
// correcting and the run's thread puts the flushed copies in place in file order. A thread starts
// only when a copy waits and no thread is free, up to kMaxThreads: a run without copies (a dry
// run, every file refused) starts none.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "run/copy_operations.h"
#include "run/file_slots.h"

class FlushPool {
 public:
  // Flushes with `operations` (not owned) and reports each to `slots`.
  FlushPool(FileSlots& slots, CopyOperations& operations);
  // Flushes what is queued, then waits for the threads.
  ~FlushPool();

  FlushPool(const FlushPool&) = delete;
  FlushPool& operator=(const FlushPool&) = delete;

  // Queues the finished copy of file `index` (a worker's call). A flush that fails or throws
  // reports the copy as not on the disk.
  void flush(int index, std::wstring copy);

  // The threads started so far.
  int threadCount() const;

  // Flushes that wait on the disk side by side; a few are enough for the system to group them.
  static constexpr int kMaxThreads = 8;

 private:
  struct Job {
    int index;
    std::wstring copy;
  };

  void work();

  FileSlots& slots_;
  CopyOperations& operations_;
  mutable std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Job> jobs_;
  std::vector<std::thread> threads_;
  int idle_ = 0;        // threads waiting for a job
  bool closing_ = false;
};
