// The DM files of a run's file loop, numbered 0, 1, 2 ... in list order, with one result slot
// each. The run's thread adds the files in list order as its file source hands them out (a
// one-folder run's whole list at once, a tree run's files a window ahead of the file it waits
// for, so that the walk never holds the paths of the whole tree). The workers take the files and
// fill their slots (the file's result, log lines, outcome and finished copy); the flush pool puts
// each finished copy on the disk; the run's thread takes the slots in file order: it waits for
// slot k, puts its copy under the output name, writes its lines into the log, and goes on with
// k + 1. So the outputs and the log come out in file order whatever order the workers finish in.
// One lock and one condition variable carry all the waiting; the run's stop token wakes it too.
//
// Start order: the files start in list order. One file may start ahead of its turn: the largest
// file added and not yet started, when it is larger than the bytes of all the files of the run
// not yet started divided by the workers, i.e. when it would otherwise finish alone at the end
// while the other workers are idle. Only one such file is ahead of its turn at a time.
//
// Invariants (under the lock):
//  1. next_ is the file the run's thread waits for; every file before it is taken, and its slot
//     is gone: the slots held are those of files next_ .. added_ - 1.
//  2. A file in its turn starts only inside the window [next_, next_ + aheadLimit_): the files in
//     work or finished ahead of the one waited for are at most aheadLimit_ (kAheadPerWorker per
//     worker), plus the one file ahead of its turn. A worker waits for room, or for the file to be
//     added, instead of starting more, so a cancel throws away little work and few temporary
//     files exist at once.
//  3. nextInTurn_ only grows: the files in their turn start in list order, so the status line's
//     file number never goes back and the files placed grow as a prefix of the list. It names
//     the first file not started (or the end of the files added), so next_ <= nextInTurn_.
//  4. Once the stop token is set, or while it holds the workers, no file starts.
//  5. A slot is written by its worker (InWork), then by the flush pool (Finished, copy on its way
//     to the disk), then read by the run's thread (Ready); each hands it on under the lock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/file_log.h"
#include "run/file_corrector.h"
#include "run/stop_token.h"

class FileSlots {
 public:
  // One DM file of the run, as its source found it.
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

  // `runBytes`: the bytes of all the files the run will add, as counted before the run (the
  // measure of the work not yet started, for the start rule).
  FileSlots(int workerCount, StopToken& stop, std::int64_t runBytes);
  ~FileSlots();  // removes its waker from the stop token

  FileSlots(const FileSlots&) = delete;
  FileSlots& operator=(const FileSlots&) = delete;

  // ---- The run's thread: the files ----
  // Adds the next file in list order; its number is the count of files added before it.
  void addFile(File file);
  // No file follows the ones added: the workers end when they have taken them all.
  void endOfFiles();
  int filesAdded() const { return added_.load(); }
  // The files to add before waiting for file `index`, so that the workers never wait for a file
  // to be added while the run's thread waits for one: up to the end of its window, and one more.
  int filesWantedFor(int index) const { return index + aheadLimit_ + 1; }

  // ---- Workers ----
  // The next file to correct (its number and a copy of it); waits while the workers are held,
  // the window is full or the next file is not added yet. False when every file is started or the
  // run is stopped.
  bool takeFile(int& index, File& file);
  // A worker's result of file `index`. With a copy, the file waits for flushDone.
  void finishFile(int index, FileResult result, FileLog log, FileOutcome outcome,
                  std::wstring copy);
  void addBytesDone(std::int64_t bytes) { bytesDone_.fetch_add(bytes); }

  // ---- The flush pool ----
  void flushDone(int index, bool onDisk);

  // ---- The run's thread ----
  // Waits for file `index` (the next one, invariant 1; added) at most `timeout`; 0 waits
  // without one.
  Wait waitForFile(int index, std::chrono::milliseconds timeout);
  // Moves file `index` out of its slot after waitForFile said Ready; the window moves on.
  Finished take(int index);
  std::int64_t bytesDone() const { return bytesDone_.load(); }

  // After the workers and the flush pool have ended: the copies of the files that were not
  // taken (at and after the cut of a stopped run), for deleting.
  std::vector<std::wstring> copiesNotTaken();

 private:
  enum class Stage { Waiting, InWork, Finished, Ready };
  struct Slot {
    File file;
    Stage stage = Stage::Waiting;
    Finished finished;
  };

  Slot& slotLocked(int index) { return slots_[static_cast<size_t>(index - next_)]; }
  int fileAheadOfTurnLocked() const;
  void startLocked(int index);
  void wake() { changed_.notify_all(); }

  const int workerCount_;
  const int aheadLimit_;
  StopToken& stop_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Slot> slots_;       // of files next_ .. added_ - 1
  std::atomic<int> added_{0};    // written under the lock, read by the run's thread without it
  bool allAdded_ = false;
  int next_ = 0;                 // the file the run's thread waits for
  int nextInTurn_ = 0;           // the first file in list order not started
  int aheadOfTurn_ = -1;         // the file started ahead of its turn and not yet taken
  // The files added and not started, largest first (the lowest number among equal sizes).
  std::set<std::pair<std::int64_t, int>> notStartedBySize_;  // (-size, number)
  std::int64_t bytesNotStarted_ = 0;
  std::atomic<std::int64_t> bytesDone_{0};
};
