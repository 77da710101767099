#include "run/run_driver.h"

#include <algorithm>
#include <chrono>
#include <limits>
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
#include "run/run_file_source.h"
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

  if (settings_.includeSubfolders == 1) {
    runTree();
  } else {
    runFolder();
  }
}

void RunDriver::runFolder() {
  std::vector<std::wstring> dmFiles, dmiFiles, idxFiles;
  scanInputFolder(settings_.inputFolder, dmFiles, dmiFiles, idxFiles);
  if (dmFiles.empty()) {
    host_.showMessage(L"指定のフォルダーにDMファイルが見つかりませんでした\r\n" +
                      settings_.inputFolder);
    return;
  }

  // Every output file lands directly in the output folder under the input file's name.
  std::vector<RunFile> files(dmFiles.size());
  RunTotals totals;
  for (size_t i = 0; i < dmFiles.size(); ++i) {
    files[i].task.inputPath = dmFiles[i];
    files[i].task.outputPath = settings_.outputFolder + fileNameOf(dmFiles[i]);
    files[i].outputExisted = regularFileExists(files[i].task.outputPath);
    if (files[i].outputExisted) ++totals.existingOutputs;
  }
  // Outputs of an earlier run under the names this run writes: the front end may stop here, before
  // anything is logged or written.
  if (totals.existingOutputs > 0 && !host_.confirmOverwrite(totals.existingOutputs)) return;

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
  summary_.fallbackZone = zone;

  // A folder that cannot be created shows up as each file's failure to open its output. A dry
  // run creates nothing.
  if (!dryRun_) createFolderPath(settings_.outputFolder);

  // Each file starts from the run's fallback zone, which its sheet number may replace. The list
  // is in memory anyway: it goes to the workers whole, so that their start order knows every
  // file's size.
  for (RunFile& file : files) {
    file.task.fallbackZone = zone;
    file.size = regularFileSize(file.task.inputPath);
    totals.bytes += file.size;
  }
  totals.files = static_cast<long long>(files.size());
  totals.addedAsTheLoopGoes = false;
  FileListSource source(std::move(files));
  runFileLoop(source, totals);
}

void RunDriver::runTree() {
  const std::wstring& input = settings_.inputFolder;
  const std::wstring& output = settings_.outputFolder;
  // The outputs mirror the input tree: with the input folder inside the output folder, an output
  // could land on an input file not yet read.
  if (folderLiesWithin(input, output)) {
    host_.showMessage(L"入力フォルダーが出力フォルダーの中にあります。サブフォルダーも補正する"
                      L"ときは、入力フォルダーを含まない出力フォルダーを指定してください。");
    return;
  }
  // A first walk that keeps no path counts the files, their bytes and the earlier outputs; the
  // run's own walk reads each folder as the file loop reaches it.
  const TreeRunCount count = countTreeRun(input, output);
  if (count.files == 0) {
    host_.showMessage(L"指定のフォルダーにDMファイルが見つかりませんでした\r\n" + input);
    return;
  }
  if (count.existingOutputs > 0 && !host_.confirmOverwrite(count.existingOutputs)) return;

  // Each folder's zone comes from its index file (tree_file_source.h); the dialog's zone is the
  // fallback of the folders that have none.
  const int fallbackZone = settings_.useFallbackZone == 1 ? settings_.fallbackZoneIndex + 1 : 0;
  summary_.fallbackZone = fallbackZone;
  // The output folders, all before the first file (tree_file_source.h says why). An output folder
  // that does not exist yet cannot lie in the tree: the walk never enters the one that does, and
  // the one made now is the folder the walks were told of. A folder that cannot be made shows up
  // as its files' failure to open their outputs.
  if (!dryRun_) {
    createFolderPath(output);
    makeTreeOutputFolders(input, output);
  }
  RunTotals totals;
  totals.files = count.files;
  totals.bytes = count.bytes;
  totals.existingOutputs = count.existingOutputs;
  totals.addedAsTheLoopGoes = true;
  TreeFileSource source(input, output, fallbackZone);
  runFileLoop(source, totals);
}

void RunDriver::runFileLoop(RunFileSource& files, const RunTotals& totals) {
  state_.running = 1;
  state_.cancelRequested = 0;
  summary_.started = true;
  std::unique_ptr<Progress> progress = host_.createProgress();
  progress->Begin();

  correctFiles(files, totals, *progress);

  state_.running = 0;
  progress.reset();  // restores the front end's idle look
}

void RunDriver::correctFiles(RunFileSource& files, const RunTotals& totals, Progress& progress) {
  const int workers = workerCount_ > 0 ? workerCount_ : WorkerPool::defaultCount();
  FileSlots slots(workers, stop_, totals.bytes);
  allFilesAdded_ = false;
  std::vector<std::wstring> undeletedCopies;
  int cut = kEveryFileTaken;
  inFileLoop_ = true;
  try {
    if (!totals.addedAsTheLoopGoes) addFiles(files, slots, std::numeric_limits<int>::max());
    // The workers end before the flush pool, which takes their copies.
    FlushPool flushes(slots, *copyOperations_);
    WorkerPool pool(slots, flushes, *copyOperations_, stop_, correctors_, workers);
    cut = followRun(files, slots, totals, progress);
    if (cut != kEveryFileTaken) stop_.requestStop(false);  // the workers start nothing more
  } catch (...) {
    // Starting the threads failed: nothing was taken, the run ends as if cancelled at once.
    stop_.requestStop(false);
    cut = 0;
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
  if (cut != kEveryFileTaken) {
    summary_.cancelled = true;
    if (static_cast<size_t>(cut) < summary_.files.size()) {
      FileOutcome& outcome = summary_.files[static_cast<size_t>(cut)];
      logLinesBefore(cut);
      log_.logLine(L"%s から %s", outcome.inputPath, outcome.outputPath);
      outcome.started = true;
      outcome.result = FileResult::Cancelled;
      outcome.reason = L"中断しました";
    }
    addFilesNotReached(files);
  } else {
    // Folders skipped after the last file.
    for (const std::wstring& line : files.trailingLines()) log_.appendLine(line);
  }
  linesBefore_.clear();
  outputExisted_.clear();
  if (confirmed) {
    state_.cancelRequested = 1;
    log_.logLine(L"----キャンセル----");
  }
  if (summary_.cancelled) log_.logLine(L"中断しました");
  for (const std::wstring& copy : undeletedCopies) {
    log_.logLine(L"一時ファイル %s を削除できませんでした", copy);
  }
}

// Adds the source's files to the slots until they hold `upTo` files or the source has none left.
// Each file gets its place in the summary (not started yet) and its lines before.
void RunDriver::addFiles(RunFileSource& files, FileSlots& slots, int upTo) {
  while (!allFilesAdded_ && slots.filesAdded() < upTo) {
    RunFile file;
    if (!files.next(file)) {
      allFilesAdded_ = true;
      slots.endOfFiles();
      return;
    }
    const int index = slots.filesAdded();
    FileOutcome outcome;
    outcome.inputPath = file.task.inputPath;
    outcome.outputPath = file.task.outputPath;
    summary_.files.push_back(std::move(outcome));
    outputExisted_.push_back(file.outputExisted);
    if (!file.linesBefore.empty()) linesBefore_[index] = std::move(file.linesBefore);
    slots.addFile(FileSlots::File{std::move(file.task), file.size});
  }
}

// The files after the cut that the source had not handed out yet, in the summary as not started:
// the reports list every file of the run.
void RunDriver::addFilesNotReached(RunFileSource& files) {
  try {
    RunFile file;
    while (!allFilesAdded_ && files.next(file)) {
      FileOutcome outcome;
      outcome.inputPath = std::move(file.task.inputPath);
      outcome.outputPath = std::move(file.task.outputPath);
      summary_.files.push_back(std::move(outcome));
    }
  } catch (...) {
    // The reports then end at the last file known; the run is over either way.
  }
  allFilesAdded_ = true;
}

void RunDriver::logLinesBefore(int index) {
  const auto lines = linesBefore_.find(index);
  if (lines == linesBefore_.end()) return;
  for (const std::wstring& line : lines->second) log_.appendLine(line);
  linesBefore_.erase(lines);
}

// The run's thread during the file loop: takes the files in file order (adds the files of the
// window ahead of file k from the source, waits for file k, puts its copy under the output name,
// writes its lines into the log and the summary, then k + 1), shows file k on the status line and
// the bytes done of the whole run on the bar, and keeps the front end alive (the dialog drains its
// messages at every report, which is where its Cancel arrives). Returns the cut: the first file
// not taken, or kEveryFileTaken.
//
// An exception here (an allocation failure, an error raised by the front end) ends the run as
// a cancel ends it, at the file being taken.
int RunDriver::followRun(RunFileSource& files, FileSlots& slots, const RunTotals& totals,
                         Progress& progress) {
  const std::chrono::milliseconds refresh(progress.refreshMilliseconds());
  int index = 0;
  std::wstring copyInHand;  // taken from its slot, neither placed nor deleted yet
  try {
    for (;; ++index) {
      addFiles(files, slots, slots.filesWantedFor(index));
      if (index >= slots.filesAdded()) break;  // every file is taken
      // The count before the run, unless files were added to the tree since.
      const long long fileCount = std::max<long long>(totals.files, slots.filesAdded());
      const std::wstring inputPath = summary_.files[static_cast<size_t>(index)].inputPath;
      const std::wstring outputPath = summary_.files[static_cast<size_t>(index)].outputPath;
      progress.SetText(formatText(L"[%d/%d] %s ==> %s", index + 1, static_cast<int>(fileCount),
                                  inputPath, outputPath));
      FileSlots::Wait wait;
      for (;;) {
        // A front end whose report answers "stop" without a confirmed cancel stops the run too,
        // through the same token.
        if (progress.SetPosition(slots.bytesDone(), totals.bytes) != 0 &&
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
      placeCopy(file, outputPath);
      copyInHand.clear();
      logLinesBefore(index);
      log_.logLine(L"%s から %s", inputPath, outputPath);
      appendFileLog(log_, file.log, state_.pointErrorCount);
      FileOutcome& outcome = summary_.files[static_cast<size_t>(index)];
      outcome = std::move(file.outcome);
      outcome.result = file.result;
      outcome.replacedEarlierOutput = outputExisted_[static_cast<size_t>(index)] && !dryRun_ &&
                                      file.result == FileResult::Corrected;
      if (file.result == FileResult::Corrected) ++summary_.corrected;
      if (file.result == FileResult::Refused) ++summary_.refused;
      if (file.result == FileResult::Failed) ++summary_.failed;
    }
    progress.SetPosition(slots.bytesDone(), totals.bytes);
  } catch (...) {
    stop_.requestStop(false);
    try {
      if (!copyInHand.empty()) copyOperations_->discard(copyInHand);
    } catch (...) {
    }
    return index;
  }
  return kEveryFileTaken;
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
