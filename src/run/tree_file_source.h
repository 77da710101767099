// The DM files of a tree run, one after the other in run order, as the run's file loop takes
// them: each with its output path in the mirrored tree, the zone it starts from, and the log lines
// that go before its own.
#pragma once

#include <string>
#include <vector>

#include "run/folder_tree.h"

// One DM file of a tree run.
struct TreeRunFile {
  std::wstring inputPath;
  std::wstring outputPath;    // the output folder + the path below the input folder
  std::wstring outputFolder;  // the folder of outputPath, ending with the folder separator
  bool firstOfFolder = false;  // the first file of its folder: its output folder is to be made
  int zone = 0;  // the zone of its folder's index file, else the run's fallback zone (0: none)
  // Log lines (without line ends) before the file's own "<input> から <output>" line: folders
  // skipped since the file before, then, for the first file of a folder, the line of the index file
  // that decides the folder's zone.
  std::vector<std::wstring> linesBefore;
};

class TreeFileSource {
 public:
  // The files of the tree below `inputFolder`, written into the same tree below `outputFolder`
  // (both ending with the folder separator). A folder whose index file gives no zone, or that has
  // none, starts its files from `fallbackZone`.
  TreeFileSource(const std::wstring& inputFolder, const std::wstring& outputFolder,
                 int fallbackZone);

  // The next file in run order; false when there is none left. Then trailingLines() holds the
  // lines of folders skipped after the last file.
  bool next(TreeRunFile& file);
  const std::vector<std::wstring>& trailingLines() const { return notices_; }

 private:
  FolderTreeWalk walk_;
  std::wstring outputFolder_;
  int fallbackZone_;
  TreeFolder folder_;     // the folder whose files are being handed out
  size_t nextFile_ = 0;   // its next file
  int folderZone_ = 0;
  std::vector<std::wstring> notices_;  // lines waiting for the next file
};

// The log line of the index file that decides a folder's zone, in the run's three forms:
// "インデックスファイル なし" (no index file), the bad-file line when `zone` <= 0, else the
// judged-zone line.
std::wstring indexFileLine(const std::wstring& indexFile, int zone);

// The line for a folder that a tree run skips.
std::wstring skippedFolderLine(const TreeFolder& folder);
