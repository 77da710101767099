/*
 * Turns a folder-tree walk into a stream of run files. next pulls a folder from the walk only once
 * the current folder's files are used up, and gathers log lines for skipped folders and for the
 * index-file verdict. Those lines go onto the next file handed out; lines left when the walk ends
 * stay for trailingLines. countTreeRun and makeTreeOutputFolders walk the same tree without
 * correcting anything.
 */
#include "run/tree_file_source.h"

#include <utility>

#include "common/text_format.h"
#include "platform/platform.h"
#include "run/index_zone.h"
#include "run/path_operations.h"

namespace {

// The name of a file of a folder that the walk listed: the path after the folder's own.
std::wstring nameInFolder(const TreeFolder& folder, const std::wstring& path) {
  return path.substr(folder.path.size());
}

}  // namespace

std::wstring indexFileLine(const std::wstring& indexFile, int zone) {
  if (indexFile.empty()) return L"インデックスファイル なし";
  // A zone of 0 or below marks an index file that was there but gave no zone.
  if (zone <= 0) return formatText(L"インデックスファイル %s  不良\u3000系情報不定", indexFile);
  return formatText(L"インデックスファイル %s  から\u3000%d 系\u3000と判定", indexFile, zone);
}

std::wstring skippedFolderLine(const TreeFolder& folder) {
  if (folder.visit == FolderVisit::LinkNotFollowed) {
    return formatText(L"フォルダー %s  リンクのため、たどりません", folder.path);
  }
  return formatText(L"フォルダー %s  読み込めないため、補正しません", folder.path);
}

TreeFileSource::TreeFileSource(const std::wstring& inputFolder, const std::wstring& outputFolder,
                               int fallbackZone)
    : walk_(inputFolder, outputFolder), outputFolder_(outputFolder), fallbackZone_(fallbackZone) {}

bool TreeFileSource::next(RunFile& file) {
  // A loop, because many folders hand out nothing: skipped folders and walked folders without DM
  // files are passed over until one with files turns up or the walk ends.
  while (nextFile_ >= folder_.dmFiles.size()) {
    if (!walk_.next(folder_)) return false;
    nextFile_ = 0;
    if (folder_.visit != FolderVisit::Walked) {
      notices_.push_back(skippedFolderLine(folder_));
      continue;
    }
    if (folder_.dmFiles.empty()) continue;
    // The folder's zone, settled once before its first file.
    const int indexZone = folder_.indexFile.empty() ? 0 : readIndexZone(folder_.indexFile);
    notices_.push_back(indexFileLine(folder_.indexFile, indexZone));
    // The index file's zone wins, else fallbackZone_, which countTreeRun sets to 0.
    folderZone_ = indexZone > 0 ? indexZone : fallbackZone_;
  }

  const std::wstring& inputPath = folder_.dmFiles[nextFile_];
  file = RunFile{};
  const std::wstring outputPath =
      outputFolder_ + folder_.relative + nameInFolder(folder_, inputPath);
  file.task = FileTask{inputPath, outputPath, folderZone_};
  file.size = regularFileSize(inputPath);
  file.outputExisted = regularFileExists(file.task.outputPath);
  // Cleared after the move, because a moved-from vector is valid but not guaranteed to be empty.
  file.linesBefore = std::move(notices_);
  notices_.clear();
  ++nextFile_;
  return true;
}

TreeRunCount countTreeRun(const std::wstring& inputFolder, const std::wstring& outputFolder) {
  TreeFileSource source(inputFolder, outputFolder, 0);
  TreeRunCount count;
  RunFile file;
  while (source.next(file)) {
    ++count.files;
    count.bytes += file.size;
    if (file.outputExisted) ++count.existingOutputs;
  }
  return count;
}

void makeTreeOutputFolders(const std::wstring& inputFolder, const std::wstring& outputFolder) {
  FolderTreeWalk walk(inputFolder, outputFolder);
  TreeFolder folder;
  while (walk.next(folder)) {
    if (folder.visit == FolderVisit::Walked && !folder.dmFiles.empty()) {
      createFolderPath(outputFolder + folder.relative);
    }
  }
}
