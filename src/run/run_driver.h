// The run: Execute (button 3308), runJob and the run log file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/message_log.h"
#include "run/file_outcome.h"
#include "run/job_settings.h"
#include "run/copy_operations.h"
#include "run/file_slots.h"
#include "run/run_file_source.h"
#include "run/stop_token.h"
#include "run/run_host.h"

// What one run did, for the batch front end's summary line and report (the run itself logs no
// summary).
struct RunSummary {
  bool started = false;    // the file loop was reached (every check passed)
  bool cancelled = false;  // the loop ended on a cancelled file
  int fallbackZone = 0;    // the run's fallback zone (index file or zone list); 0 when none
  int corrected = 0;
  int refused = 0;
  int failed = 0;
  // One outcome per DM file of the scan, in run order; the files after a cancelled one are
  // there too, not started.
  std::vector<FileOutcome> files;

  // Totals over the files.
  long long points() const;
  long long pointsCorrected() const;
  long long pointsNotCorrected() const;
  long long cornersNotCorrected() const;
  // True when every DM file was corrected with every point and sheet corner.
  bool everythingCorrected() const;
};

class RunDriver {
 public:
  RunDriver(JobSettings& settings, RunState& state, MessageLog& log, RunModel& model,
            FileCorrectorFactory& correctors, RunHost& host);

  // The number of workers that correct the files side by side; 0 (the default) gives one per
  // logical processor. Every output byte, log line and result is the same for every count.
  void setWorkerCount(int count) { workerCount_ = count; }
  // Replaces what the run does to put finished copies in place (tests make it fail).
  void setCopyOperations(CopyOperations& operations) { copyOperations_ = &operations; }

  // The Execute command. During a run: asks "処理を中止しますか？" (the workers wait for the
  // answer) and on Yes confirms the cancellation. Otherwise: startRun, then, when the log is not
  // empty, writes the run log file "Ostrand.txt" in the temporary folder and opens it.
  void execute();

  // Execute without the run log file: empties the log, resets the point error count, runJob.
  // The batch front end's whole run.
  void startRun();

  // A confirmed cancellation, on the run's thread (the Yes to the cancel question): sets
  // cancelRequested and logs "----キャンセル----". During the file loop the run stops at the
  // first file not yet finished, and the line goes into the log after the line "<input> から
  // <output>" of that file, followed by "中断しました".
  void confirmCancel();

  // The same from any thread (the console's Ctrl-C): the file loop stops as after confirmCancel;
  // before the loop, the loop stops at its first file.
  void requestCancel();

  // The run itself (checks, scan, index zone, the file loop).
  void runJob();

  // A dry run: the output folder is not created (the corrector is told separately not to write).
  void setDryRun(bool dryRun) { dryRun_ = dryRun; }

  const RunSummary& summary() const { return summary_; }

 private:
  // What the run knows of its files before the file loop starts.
  struct RunTotals {
    long long files = 0;
    std::int64_t bytes = 0;
    int existingOutputs = 0;  // regular files under the output names, replaced by the run
    // A tree run's files go to the workers as the loop moves on (a window ahead of the file the
    // run's thread waits for), a one-folder run's list all at once.
    bool addedAsTheLoopGoes = false;
  };
  static constexpr int kEveryFileTaken = -1;

  // A run of the input folder's own files: the scan, the overwrite question, the folder's index
  // file and the file loop over the list.
  void runFolder();
  // A tree run (settings_.includeSubfolders == 1): its checks, its count, the overwrite question
  // and the file loop over the walk.
  void runTree();

  // The file loop: the workers correct, the flush pool puts the copies on the disk, and this
  // thread puts them in place and writes every file's lines into the log in file order.
  void runFileLoop(RunFileSource& files, const RunTotals& totals);
  void correctFiles(RunFileSource& files, const RunTotals& totals, Progress& progress);
  void addFiles(RunFileSource& files, FileSlots& slots, int upTo);
  void addFilesNotReached(RunFileSource& files);
  // Logs the lines that go before file `index`'s own.
  void logLinesBefore(int index);
  int followRun(RunFileSource& files, FileSlots& slots, const RunTotals& totals,
                Progress& progress);
  void placeCopy(FileSlots::Finished& file, const std::wstring& outputPath);

  JobSettings& settings_;
  RunState& state_;
  MessageLog& log_;
  RunModel& model_;
  FileCorrectorFactory& correctors_;
  RunHost& host_;
  RunSummary summary_;
  int workerCount_ = 0;
  CopyOperations platformCopyOperations_;
  CopyOperations* copyOperations_ = &platformCopyOperations_;
  StopToken stop_;            // the file loop's cancellation
  bool inFileLoop_ = false;
  // Of the files added to the file loop: the lines before a file's own (until logged), whether
  // an earlier output was there (by file number), and whether the source has run out.
  std::map<int, std::vector<std::wstring>> linesBefore_;
  std::vector<bool> outputExisted_;
  bool allFilesAdded_ = false;
  bool dryRun_ = false;
};
