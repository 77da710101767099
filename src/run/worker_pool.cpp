#include "run/worker_pool.h"

#include <utility>

#include "common/text_format.h"

namespace {

// The progress object a worker hands its corrector for one file: the bytes read count into the
// run's whole, and every report answers the run's stop token (waiting first while the workers
// are held for the cancel question).
class WorkerProgress : public Progress {
 public:
  WorkerProgress(FileSlots& slots, StopToken& stop, std::int64_t fileSize)
      : slots_(slots), stop_(stop), fileSize_(fileSize) {}

  int Begin() override { return 1; }
  int SetRatio(double) override { return stop_.waitWhileHeld() ? 1 : 0; }
  int SetPosition(std::int64_t done, std::int64_t) override {
    count(done);
    return SetRatio(0.0);
  }
  void SetText(const std::wstring&) override {}

  // The whole file counts as read once the worker is done with it, however it ended.
  void finish() { count(fileSize_); }

 private:
  // Positions beyond the size the scan found (a file that grew since) count as its end.
  void count(std::int64_t done) {
    if (done > fileSize_) done = fileSize_;
    if (done > counted_) {
      slots_.addBytesDone(done - counted_);
      counted_ = done;
    }
  }

  FileSlots& slots_;
  StopToken& stop_;
  std::int64_t fileSize_;
  std::int64_t counted_ = 0;
};

}  // namespace

WorkerPool::WorkerPool(FileSlots& slots, FlushPool& flushes, CopyOperations& copies,
                       StopToken& stop, FileCorrectorFactory& correctors, int count)
    : slots_(slots), flushes_(flushes), copies_(copies), stop_(stop) {
  if (count < 1) count = 1;
  for (int i = 0; i < count; ++i) correctors_.push_back(correctors.createCorrector());
  for (int i = 0; i < count; ++i) {
    try {
      threads_.emplace_back(&WorkerPool::work, this, std::ref(*correctors_[i]));
    } catch (...) {
      if (threads_.empty()) throw;  // no worker at all: the run's thread stops the run
      break;                        // fewer workers do the same work
    }
  }
}

WorkerPool::~WorkerPool() {
  for (std::thread& thread : threads_) thread.join();
}

int WorkerPool::defaultCount() {
  const unsigned processors = std::thread::hardware_concurrency();
  return processors > 0 ? static_cast<int>(processors) : 1;
}

void WorkerPool::work(FileCorrector& corrector) {
  int index = 0;
  FileSlots::File file;
  while (slots_.takeFile(index, file)) correct(corrector, index, file);
}

// Corrects one file into its slot. An exception from the corrector (an allocation failure, a
// platform error) fails the file as a copy that cannot be written fails it: "<output path>
// 書き込み失敗" after the lines the corrector logged, and no copy. The corrector deletes the
// temporary file it was writing; a copy that it had already named is deleted here.
void WorkerPool::correct(FileCorrector& corrector, int index, const FileSlots::File& file) {
  WorkerProgress progress(slots_, stop_, file.size);
  FileLog log;
  FileOutcome outcome;
  std::wstring copy;
  FileResult result = FileResult::Failed;
  try {
    outcome.inputPath = file.task.inputPath;
    outcome.outputPath = file.task.outputPath;
    outcome.started = true;
    result = corrector.correctDmFile(file.task, log, progress, outcome, copy);
  } catch (...) {
    result = FileResult::Failed;
    try {
      outcome.reason = formatText(L"%s 書き込み失敗", file.task.outputPath);
      log.logLine(L"%s", outcome.reason);
      if (!copy.empty() && !copies_.discard(copy)) {
        log.logLine(L"一時ファイル %s を削除できませんでした", copy);
      }
    } catch (...) {
    }
    copy.clear();
  }
  progress.finish();
  if (copy.empty()) {
    slots_.finishFile(index, result, std::move(log), std::move(outcome), std::wstring());
    return;
  }
  slots_.finishFile(index, result, std::move(log), std::move(outcome), copy);
  try {
    flushes_.flush(index, std::move(copy));
  } catch (...) {
    slots_.flushDone(index, false);  // not on the disk: the file fails when it is placed
  }
}
