// The DM files of a tree run, one after the other in run order, as the run's file loop takes
// them: each with its output path in the mirrored tree, the zone it starts from, and the log lines
// that go before its own. The walk reads a folder only when the file before its first is handed
// out, so a run holds the paths of one folder's files at a time, never those of the whole tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/folder_tree.h"
#include "run/run_file_source.h"

class TreeFileSource : public RunFileSource {
 public:
  // The files of the tree below `inputFolder`, written into the same tree below `outputFolder`
  // (both ending with the folder separator). A folder whose index file gives no zone, or that has
  // none, starts its files from `fallbackZone`. Each file's output path is the output folder +
  // its path below the input folder; its lines before are those of the folders skipped since the
  // file before, then, for the first file of a folder, the line of the index file that decides
  // the folder's zone.
  TreeFileSource(const std::wstring& inputFolder, const std::wstring& outputFolder,
                 int fallbackZone);

  bool next(RunFile& file) override;
  std::vector<std::wstring> trailingLines() const override { return notices_; }

 private:
  FolderTreeWalk walk_;
  std::wstring outputFolder_;
  int fallbackZone_;
  TreeFolder folder_;     // the folder whose files are being handed out
  size_t nextFile_ = 0;   // its next file
  int folderZone_ = 0;
  std::vector<std::wstring> notices_;  // lines waiting for the next file
};

// What a tree run will do, counted before it starts by a walk that keeps no path: the progress
// whole and the overwrite question need it.
struct TreeRunCount {
  long long files = 0;
  std::int64_t bytes = 0;
  int existingOutputs = 0;  // regular files already there under the output names
};
TreeRunCount countTreeRun(const std::wstring& inputFolder, const std::wstring& outputFolder);

// Makes the output folder of every folder of the tree that holds DM files (a walk that keeps no
// path). A tree run makes them all before its first file: a file system journals a folder's
// creation with the next flush of a file to the disk, so folders made one by one between the
// flushes of the copies cost a run of many small files a tenth of its time (ext4); made together
// they go with the first flush.
void makeTreeOutputFolders(const std::wstring& inputFolder, const std::wstring& outputFolder);

// The log line of the index file that decides a folder's zone, in the run's three forms:
// "インデックスファイル なし" (no index file), the bad-file line when `zone` <= 0, else the
// judged-zone line.
std::wstring indexFileLine(const std::wstring& indexFile, int zone);

// The line for a folder that a tree run skips.
std::wstring skippedFolderLine(const TreeFolder& folder);
