// The DM files of a run's file loop, numbered 0 to n - 1 in list order, with one result slot
// each. The workers take the files and fill their slots (the file's result, log lines, outcome
// and finished copy); the flush pool puts each finished copy on the disk; the run's thread takes
// the slots in file order: it waits for slot k, puts its copy under the output name, writes its
// lines into the log, and goes on with k + 1. So the outputs and the log come out in file order
// whatever order the workers finish in. One lock and one condition variable carry all the
// waiting; the run's stop token wakes it too.
//
// Start order: the files start in list order. One file may start ahead of its turn: the largest
// file not yet started, when it is larger than the bytes of all the files not yet started divided
// by the workers, i.e. when it would otherwise finish alone at the end while the other workers
// are idle. Only one such file is ahead of its turn at a time.
//
// Invariants (under the lock):
//  1. next_ is the file the run's thread waits for; every file before it is taken.
//  2. A file in its turn starts only inside the window [next_, next_ + aheadLimit_): the files in
//     work or finished ahead of the one waited for are at most aheadLimit_ (kAheadPerWorker per
//     worker), plus the one file ahead of its turn. A worker waits for room instead of starting
//     more, so a cancel throws away little work and few temporary files exist at once.
//  3. nextInTurn_ only grows: the files in their turn start in list order, so the status line's
//     file number never goes back and the files placed grow as a prefix of the list.
//  4. Once the stop token is set, or while it holds the workers, no file starts.
//  5. A slot is written by its worker (InWork), then by the flush pool (Finished, copy on its way
//     to the disk), then read by the run's thread (Ready); each hands it on under the lock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/file_log.h"
#include "run/file_corrector.h"
#include "run/stop_token.h"

class FileSlots {
 public:
  // One DM file of the run, as the scan found it; never changed once the slots are made, so
  // anyone reads it without the lock.
  struct File {
    FileTask task;
    std::int64_t size = 0;  // bytes, 0 when unknown
  };

  // A file as the run's thread takes it from its slot.
  struct Finished {
    FileResult result = FileResult::Failed;
    FileLog log;
    FileOutcome outcome;
    std::wstring copy;         // the finished copy to put in place; empty when none
    bool copyOnDisk = false;   // the flush succeeded
  };

  // What the run's thread found when it waited for a file.
  enum class Wait {
    Ready,     // the file is finished (a Cancelled result included) and its copy flushed
    Stopped,   // the run is stopped and this file will not start
    TimedOut,  // nothing yet
  };

  // Files started ahead of the one waited for, per worker (invariant 2). Every copy is flushed
  // to the disk before it is placed, and the file system groups the flushes of the copies that
  // are written at the same time into one commit: the window must hold enough small files for
  // that, or a run of many small files waits on one commit per few files.
  static constexpr int kAheadPerWorker = 32;

  FileSlots(std::vector<File> files, int workerCount, StopToken& stop);
  ~FileSlots();  // removes its waker from the stop token

  FileSlots(const FileSlots&) = delete;
  FileSlots& operator=(const FileSlots&) = delete;

  int fileCount() const { return static_cast<int>(files_.size()); }
  const File& file(int index) const { return files_[static_cast<size_t>(index)]; }

  // ---- Workers ----
  // The next file to correct; waits while the workers are held or the window is full. False
  // when no file is left to start or the run is stopped.
  bool takeFile(int& index);
  // A worker's result of file `index`. With a copy, the file waits for flushDone.
  void finishFile(int index, FileResult result, FileLog log, FileOutcome outcome,
                  std::wstring copy);
  void addBytesDone(std::int64_t bytes) { bytesDone_.fetch_add(bytes); }

  // ---- The flush pool ----
  void flushDone(int index, bool onDisk);

  // ---- The run's thread ----
  // Waits for file `index` (the next one, invariant 1) at most `timeout`; 0 waits without one.
  Wait waitForFile(int index, std::chrono::milliseconds timeout);
  // Moves file `index` out of its slot after waitForFile said Ready; the window moves on.
  Finished take(int index);
  std::int64_t bytesDone() const { return bytesDone_.load(); }
  std::int64_t totalBytes() const { return totalBytes_; }

  // After the workers and the flush pool have ended: the copies of the files that were not
  // taken (at and after the cut of a stopped run), for deleting.
  std::vector<std::wstring> copiesNotTaken();

 private:
  enum class Stage { Waiting, InWork, Finished, Ready, Taken };
  struct Slot {
    Stage stage = Stage::Waiting;
    Finished finished;
  };

  int fileAheadOfTurnLocked() const;
  void startLocked(int index);
  void wake() { changed_.notify_all(); }

  const std::vector<File> files_;
  const int workerCount_;
  const int aheadLimit_;
  StopToken& stop_;
  std::int64_t totalBytes_ = 0;
  std::vector<int> largestFrom_;  // largestFrom_[i]: the largest file of i .. n - 1 (lowest on ties)

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  int next_ = 0;                 // the file the run's thread waits for
  int nextInTurn_ = 0;           // the first file in list order not started
  int aheadOfTurn_ = -1;         // the file started ahead of its turn and not yet taken
  std::int64_t bytesNotStarted_ = 0;
  std::atomic<std::int64_t> bytesDone_{0};
};
