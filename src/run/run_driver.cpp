#include "run/run_driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "common/text_format.h"
#include "common/wide_text.h"
#include "platform/platform.h"
#include "run/file_slots.h"
#include "run/flush_pool.h"
#include "run/folder_scan.h"
#include "run/folder_tree.h"
#include "run/index_zone.h"
#include "run/path_operations.h"
#include "run/run_log_file.h"
#include "run/tree_file_source.h"
#include "run/worker_pool.h"

namespace {

// Shows the front end's wait cursor for as long as it lives, whichever way the run leaves.
class WaitCursor {
 public:
  explicit WaitCursor(RunHost& host) : host_(host) { host_.beginWaitCursor(); }
  ~WaitCursor() { host_.endWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  RunHost& host_;
};

// The checks before a run, each a line of one message box, in this order.
std::wstring collectCheckLines(const JobSettings& settings, const RunModel& model) {
  std::wstring lines;
  if (settings.inputFolder.empty()) lines += L"入力データフォルダーが指定されていません\r\n";
  if (settings.outputFolder.empty()) lines += L"出力データフォルダーが指定されていません\r\n";
  if (!model.isLoaded()) lines += L"補正パラメーターが読み込まれていません\r\n";
  if (settings.year < 0 || settings.year > 99) lines += L"作成年は0から99で指定してください\r\n";
  if (settings.month < 1 || settings.month > 12) lines += L"作成月は1から12で指定してください\r\n";
  return lines;
}

// The two folders are one when their texts are equal ignoring the case of A to Z, and also when
// they are one folder under two spellings ("./in", a link, a short name ...): writing the outputs
// into the input folder would truncate every input file as its output is created.
bool sameFolder(const std::wstring& inputFolder, const std::wstring& outputFolder) {
  if (equalIgnoringAsciiCase(inputFolder, outputFolder)) return true;
  return platform::sameFileObject(inputFolder, outputFolder);
}

// The size of a file in bytes, 0 when it cannot be found: the run's progress whole, and the order
// in which the workers take the files.
std::int64_t fileSizeOf(const std::wstring& path) {
  std::FILE* file = platform::openRegularFile(path);
  if (file == nullptr) return 0;
  std::int64_t size = 0;
  if (platform::seekFile(file, 0, SEEK_END)) size = platform::tellFile(file);
  std::fclose(file);
  return size > 0 ? size : 0;
}

// True when a regular file of this name exists: an earlier output that the run would replace.
// Opened without waiting, so that a named pipe of that name cannot hold the run.
bool regularFileExists(const std::wstring& path) {
  std::FILE* file = platform::openRegularFile(path);
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// Holds the workers for as long as it lives (the cancel question is open).
class HeldWorkers {
 public:
  explicit HeldWorkers(StopToken& stop) : stop_(stop) { stop_.hold(true); }
  ~HeldWorkers() { stop_.hold(false); }
  HeldWorkers(const HeldWorkers&) = delete;
  HeldWorkers& operator=(const HeldWorkers&) = delete;

 private:
  StopToken& stop_;
};

}  // namespace

namespace {

// The sum of one count over every file of the run.
template <typename Count>
long long sumOverFiles(const std::vector<FileOutcome>& files, Count FileOutcome::*count) {
  long long total = 0;
  for (const FileOutcome& file : files) total += file.*count;
  return total;
}

}  // namespace

long long RunSummary::points() const { return sumOverFiles(files, &FileOutcome::points); }

long long RunSummary::pointsCorrected() const {
  return sumOverFiles(files, &FileOutcome::pointsCorrected);
}

long long RunSummary::pointsNotCorrected() const {
  return sumOverFiles(files, &FileOutcome::pointsNotCorrected);
}

long long RunSummary::cornersNotCorrected() const {
  return sumOverFiles(files, &FileOutcome::cornersNotCorrected);
}

bool RunSummary::everythingCorrected() const {
  return !cancelled && corrected == static_cast<int>(files.size()) && pointsNotCorrected() == 0 &&
         cornersNotCorrected() == 0;
}

RunDriver::RunDriver(JobSettings& settings, RunState& state, MessageLog& log, RunModel& model,
                     FileCorrectorFactory& correctors, RunHost& host)
    : settings_(settings),
      state_(state),
      log_(log),
      model_(model),
      correctors_(correctors),
      host_(host) {}

void RunDriver::execute() {
  if (state_.running == 1) {
    // A click on the Cancel button, dispatched from inside the run's own progress call. The
    // workers wait for the answer, as the run waits for it when it corrects one file at a time.
    // Once confirmed, the run is only finishing what it keeps: nothing more to ask.
    if (state_.cancelRequested != 0) return;
    HeldWorkers held(stop_);
    if (host_.askYesNo(L"処理を中止しますか？")) confirmCancel();
    return;
  }

  startRun();
  if (log_.empty()) return;  // stopped at a check, which showed its own message

  const std::wstring path = runLogFilePath();
  if (!writeRunLogFile(path, log_.text())) {
    host_.showMessage(formatText(L"ログファイル %s を作成できませんでした", path));
    return;
  }
  host_.openRunLog(path);
}

void RunDriver::startRun() {
  log_.clear();
  state_.pointErrorCount = 0;
  runJob();
}

void RunDriver::confirmCancel() {
  state_.cancelRequested = 1;
  if (!inFileLoop_) {
    log_.logLine(L"----キャンセル----");
    return;
  }
  // The line waits for its place in the log: after the files that are kept.
  stop_.requestStop(true);
}

void RunDriver::requestCancel() { stop_.requestStop(true); }

void RunDriver::runJob() {
  summary_ = RunSummary{};
  WaitCursor waitCursor(host_);

  if (!host_.readFields(settings_)) return;

  const std::wstring checkLines = collectCheckLines(settings_, model_);
  if (!checkLines.empty()) {
    host_.showMessage(checkLines);
    return;
  }

  ensureTrailingBackslash(settings_.inputFolder);
  ensureTrailingBackslash(settings_.outputFolder);
  if (sameFolder(settings_.inputFolder, settings_.outputFolder)) {
    host_.showMessage(L"入力フォルダーと出力フォルダーが一致しています。");
    return;
  }

  RunFiles files;
  if (settings_.includeSubfolders == 1) {
    if (!collectTreeFiles(files)) return;
    const int existingOutputs =
        static_cast<int>(std::count(files.outputExisted.begin(), files.outputExisted.end(), true));
    if (existingOutputs > 0 && !host_.confirmOverwrite(existingOutputs)) return;
    // A folder that cannot be created shows up as its files' failure to open their outputs.
    if (!dryRun_) {
      createFolderPath(settings_.outputFolder);
      for (const std::wstring& folder : files.outputFolders) createFolderPath(folder);
    }
    runFileLoop(std::move(files));
    return;
  }

  std::vector<std::wstring> dmFiles, dmiFiles, idxFiles;
  scanInputFolder(settings_.inputFolder, dmFiles, dmiFiles, idxFiles);
  if (dmFiles.empty()) {
    host_.showMessage(L"指定のフォルダーにDMファイルが見つかりませんでした\r\n" +
                      settings_.inputFolder);
    return;
  }

  // Outputs of an earlier run under the names this run writes: the front end may stop here, before
  // anything is logged or written.
  std::vector<bool> outputExisted(dmFiles.size(), false);
  int existingOutputs = 0;
  for (size_t i = 0; i < dmFiles.size(); ++i) {
    outputExisted[i] = regularFileExists(settings_.outputFolder + fileNameOf(dmFiles[i]));
    if (outputExisted[i]) ++existingOutputs;
  }
  if (existingOutputs > 0 && !host_.confirmOverwrite(existingOutputs)) return;

  // The folder's zone from its first index file: the .idx files count only when there is no
  // .dmi file, and a .dmi file that yields no zone does not lead to them.
  int zone = 0;
  const std::vector<std::wstring>& indexFiles = !dmiFiles.empty() ? dmiFiles : idxFiles;
  if (indexFiles.empty()) {
    log_.logLine(L"インデックスファイル なし");
  } else {
    const std::wstring& indexPath = indexFiles.front();
    zone = readIndexZone(indexPath);
    if (zone <= 0) {
      log_.logLine(L"インデックスファイル %s  不良\u3000系情報不定", indexPath);
    } else {
      log_.logLine(L"インデックスファイル %s  から\u3000%d 系\u3000と判定", indexPath, zone);
    }
  }
  if (zone <= 0 && settings_.useFallbackZone == 1) zone = settings_.fallbackZoneIndex + 1;
  const int fallbackZone = zone;
  summary_.fallbackZone = fallbackZone;

  // A folder that cannot be created shows up as each file's failure to open its output. A dry
  // run creates nothing.
  if (!dryRun_) createFolderPath(settings_.outputFolder);

  // Every output file lands directly in the output folder under the input file's name; each
  // file starts from the run's fallback zone, which its sheet number may replace.
  for (const std::wstring& path : dmFiles) {
    files.tasks.push_back(FileTask{path, settings_.outputFolder + fileNameOf(path), fallbackZone});
  }
  files.outputExisted = std::move(outputExisted);
  runFileLoop(std::move(files));
}

bool RunDriver::collectTreeFiles(RunFiles& files) {
  const std::wstring& input = settings_.inputFolder;
  const std::wstring& output = settings_.outputFolder;
  // The outputs mirror the input tree: with the input folder inside the output folder, an output
  // could land on an input file not yet read.
  if (folderLiesWithin(input, output)) {
    host_.showMessage(L"入力フォルダーが出力フォルダーの中にあります。サブフォルダーも補正する"
                      L"ときは、入力フォルダーを含まない出力フォルダーを指定してください。");
    return false;
  }
  if (countTreeDmFiles(input, output) == 0) {
    host_.showMessage(L"指定のフォルダーにDMファイルが見つかりませんでした\r\n" + input);
    return false;
  }
  // Each folder's zone comes from its index file (tree_file_source.h); the dialog's zone is the
  // fallback of the folders that have none.
  const int fallbackZone =
      settings_.useFallbackZone == 1 ? settings_.fallbackZoneIndex + 1 : 0;
  summary_.fallbackZone = fallbackZone;

  // An output folder that does not exist yet cannot lie in the tree: the walk never enters the
  // one that does. The folders are made once the run goes ahead (runJob).
  TreeFileSource source(input, output, fallbackZone);
  TreeRunFile file;
  while (source.next(file)) {
    if (file.firstOfFolder) files.outputFolders.push_back(file.outputFolder);
    files.tasks.push_back(FileTask{file.inputPath, file.outputPath, file.zone});
    files.outputExisted.push_back(regularFileExists(file.outputPath));
    if (!file.linesBefore.empty()) {
      files.linesBefore[static_cast<int>(files.tasks.size()) - 1] = std::move(file.linesBefore);
    }
  }
  files.linesAfter = source.trailingLines();
  return true;
}

void RunDriver::runFileLoop(RunFiles files) {
  const std::vector<bool> outputExisted = std::move(files.outputExisted);
  state_.running = 1;
  state_.cancelRequested = 0;
  summary_.started = true;
  std::unique_ptr<Progress> progress = host_.createProgress();
  progress->Begin();

  correctFiles(std::move(files), *progress);

  for (size_t i = 0; i < summary_.files.size() && i < outputExisted.size(); ++i) {
    FileOutcome& file = summary_.files[i];
    file.replacedEarlierOutput =
        outputExisted[i] && !dryRun_ && file.started && file.result == FileResult::Corrected;
  }

  state_.running = 0;
  progress.reset();  // restores the front end's idle look
}

void RunDriver::correctFiles(RunFiles runFiles, Progress& progress) {
  linesBefore_ = std::move(runFiles.linesBefore);
  std::vector<FileSlots::File> files;
  summary_.files.resize(runFiles.tasks.size());
  for (size_t i = 0; i < runFiles.tasks.size(); ++i) {
    FileSlots::File file;
    file.task = std::move(runFiles.tasks[i]);
    file.size = fileSizeOf(file.task.inputPath);
    summary_.files[i].inputPath = file.task.inputPath;
    summary_.files[i].outputPath = file.task.outputPath;
    files.push_back(file);
  }
  const int workers = workerCount_ > 0 ? workerCount_ : WorkerPool::defaultCount();
  FileSlots slots(std::move(files), workers, stop_);
  std::vector<std::wstring> undeletedCopies;
  int cut = 0;
  inFileLoop_ = true;
  try {
    // The workers end before the flush pool, which takes their copies.
    FlushPool flushes(slots, *copyOperations_);
    WorkerPool pool(slots, flushes, *copyOperations_, stop_, correctors_, workers);
    cut = followRun(slots, progress);
    if (cut < slots.fileCount()) stop_.requestStop(false);  // the workers start nothing more
  } catch (...) {
    // Starting the threads failed: nothing was taken, the run ends as if cancelled at once.
    stop_.requestStop(false);
  }
  inFileLoop_ = false;
  // Every thread has ended: the copies of the files at and after the cut are deleted.
  for (const std::wstring& copy : slots.copiesNotTaken()) {
    if (!copyOperations_->discard(copy)) undeletedCopies.push_back(copy);
  }
  const bool confirmed = stop_.confirmed();
  stop_.reset();

  // A cancelled run ends as a run of one file after the other ends when it is cancelled in the
  // cut file: that file's line, the cancel line, "中断しました".
  if (cut < slots.fileCount()) {
    const FileTask& task = slots.file(cut).task;
    logLinesBefore(cut);
    log_.logLine(L"%s から %s", task.inputPath, task.outputPath);
    summary_.cancelled = true;
    FileOutcome& outcome = summary_.files[static_cast<size_t>(cut)];
    outcome.started = true;
    outcome.result = FileResult::Cancelled;
    outcome.reason = L"中断しました";
  }
  // Folders skipped after the last file, when the run got there.
  if (!summary_.cancelled) {
    for (const std::wstring& line : runFiles.linesAfter) log_.appendLine(line);
  }
  linesBefore_.clear();
  if (confirmed) {
    state_.cancelRequested = 1;
    log_.logLine(L"----キャンセル----");
  }
  if (summary_.cancelled) log_.logLine(L"中断しました");
  for (const std::wstring& copy : undeletedCopies) {
    log_.logLine(L"一時ファイル %s を削除できませんでした", copy);
  }
}

void RunDriver::logLinesBefore(int index) {
  const auto lines = linesBefore_.find(index);
  if (lines == linesBefore_.end()) return;
  for (const std::wstring& line : lines->second) log_.appendLine(line);
}

// The run's thread during the file loop: takes the files in file order (waits for file k, puts
// its copy under the output name, writes its lines into the log and the summary, then k + 1),
// shows file k on the status line and the bytes done of the whole run on the bar, and keeps the
// front end alive (the dialog drains its messages at every report, which is where its Cancel
// arrives). Returns the cut: the first file not taken, or the file count when every file was.
//
// An exception here (an allocation failure, an error raised by the front end) ends the run as
// a cancel ends it, at the file being taken.
int RunDriver::followRun(FileSlots& slots, Progress& progress) {
  const int fileCount = slots.fileCount();
  const std::chrono::milliseconds refresh(progress.refreshMilliseconds());
  int index = 0;
  std::wstring copyInHand;  // taken from its slot, neither placed nor deleted yet
  try {
    for (; index < fileCount; ++index) {
      const FileTask& task = slots.file(index).task;
      progress.SetText(formatText(L"[%d/%d] %s ==> %s", index + 1, fileCount, task.inputPath,
                                  task.outputPath));
      FileSlots::Wait wait;
      for (;;) {
        // A front end whose report answers "stop" without a confirmed cancel stops the run too,
        // through the same token.
        if (progress.SetPosition(slots.bytesDone(), slots.totalBytes()) != 0 &&
            !stop_.stopRequested()) {
          stop_.requestStop(false);
        }
        wait = slots.waitForFile(index, refresh);
        if (wait != FileSlots::Wait::TimedOut) break;
      }
      if (wait == FileSlots::Wait::Stopped) return index;
      FileSlots::Finished file = slots.take(index);
      copyInHand = file.copy;
      if (file.result == FileResult::Cancelled) {
        // A corrector stops so when the run is stopped, or of its own accord: either way the
        // run ends here.
        stop_.requestStop(false);
        if (!file.copy.empty() && !copyOperations_->discard(file.copy)) {
          log_.logLine(L"一時ファイル %s を削除できませんでした", file.copy);
        }
        return index;
      }
      placeCopy(file, task.outputPath);
      copyInHand.clear();
      logLinesBefore(index);
      log_.logLine(L"%s から %s", task.inputPath, task.outputPath);
      appendFileLog(log_, file.log, state_.pointErrorCount);
      FileOutcome& outcome = summary_.files[static_cast<size_t>(index)];
      outcome = std::move(file.outcome);
      outcome.result = file.result;
      if (file.result == FileResult::Corrected) ++summary_.corrected;
      if (file.result == FileResult::Refused) ++summary_.refused;
      if (file.result == FileResult::Failed) ++summary_.failed;
    }
    progress.SetPosition(slots.bytesDone(), slots.totalBytes());
  } catch (...) {
    stop_.requestStop(false);
    try {
      if (!copyInHand.empty()) copyOperations_->discard(copyInHand);
    } catch (...) {
    }
    return index;
  }
  return fileCount;
}

// Puts a finished copy under its output name. A copy that is not on the disk, or that cannot be
// renamed, fails its file with "<output path> 書き込み失敗" at the end of its lines (also its
// outcome's reason) and is deleted; an earlier output of that name stays as it was.
void RunDriver::placeCopy(FileSlots::Finished& file, const std::wstring& outputPath) {
  if (file.copy.empty()) return;
  bool placed = false;
  if (file.copyOnDisk) {
    try {
      placed = copyOperations_->place(file.copy, outputPath);
    } catch (...) {
      placed = false;
    }
  }
  if (placed) return;
  file.result = FileResult::Failed;
  file.outcome.reason = formatText(L"%s 書き込み失敗", outputPath);
  file.log.logLine(L"%s", file.outcome.reason);
  bool deleted = false;
  try {
    deleted = copyOperations_->discard(file.copy);
  } catch (...) {
  }
  if (!deleted) file.log.logLine(L"一時ファイル %s を削除できませんでした", file.copy);
}
