// The workers of a run: one thread each, each with a DM file corrector of its own (its zone, its
// cell cache, its reader and writer), taking one file after the other from the run's slots until
// none is left or the run is stopped. A worker touches no window and no state of the front end:
// everything it has to tell goes into its file's slot, and a finished copy to the flush pool.
#pragma once

#include <memory>
#include <thread>
#include <vector>

#include "run/copy_operations.h"
#include "run/file_corrector.h"
#include "run/file_slots.h"
#include "run/flush_pool.h"
#include "run/stop_token.h"

class WorkerPool {
 public:
  // Makes `count` correctors (on this thread) and starts a worker for each. `copies` deletes the
  // copy of a file whose corrector threw.
  WorkerPool(FileSlots& slots, FlushPool& flushes, CopyOperations& copies, StopToken& stop,
             FileCorrectorFactory& correctors, int count);
  // Waits for every worker to end; the slots must have run out of files or the run be stopped.
  ~WorkerPool();

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int count() const { return static_cast<int>(threads_.size()); }

  // The count of workers a run has by default: one per logical processor.
  static int defaultCount();

 private:
  void work(FileCorrector& corrector);
  void correct(FileCorrector& corrector, int index, const FileSlots::File& file);

  FileSlots& slots_;
  FlushPool& flushes_;
  CopyOperations& copies_;
  StopToken& stop_;
  std::vector<std::unique_ptr<FileCorrector>> correctors_;
  std::vector<std::thread> threads_;
};
