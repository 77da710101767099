// The walk of a run's input folder with all its subfolders (the tree run).
//
// Order: depth first. A folder's own DM files come first, in the scan's name order, then each of
// its subfolders in the same name order (UTF-16 code units), each with its whole subtree.
//
// Index file: a folder's DM files take the zone of the folder's own first index file, chosen by
// the scan's rules (the first ".dmi" file, else the first ".idx" file); a folder without any index
// file takes the one that decides its parent folder, up to the input folder. The walk names that
// file; reading its zone is left to the run.
//
// Safety:
//   - The output folder is never entered, wherever it lies and by whatever path it is reached
//     (its identity is compared with every folder's, and its path text too, for file systems
//     that give no identity), so nothing inside it is read as input.
//   - A folder whose entry is a symbolic link or a junction is not followed. Every folder that
//     lies inside the input tree is reached through its own path anyway, so a link adds only a
//     second way to a folder walked already, or leads outside the tree, or into a loop. Such a
//     link is reported (FolderVisit::LinkNotFollowed).
//   - A folder reached a second time by any other way (a bind mount, a second name) is walked
//     only the first time: the identities of the folders walked are kept.
//   - A subfolder that cannot be listed is reported (FolderVisit::Unreadable) and skipped.
//
// Memory: the walk holds the entries of one folder at a time, the pending subfolders of the
// folders on the way down (their paths and the index file each inherits) and the identities of the
// folders walked; never the list of every file.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

// What the walk did with a folder it reached.
enum class FolderVisit {
  Walked,           // listed: its DM files are in `dmFiles`
  Unreadable,       // it could not be listed; skipped with everything below it
  LinkNotFollowed,  // its entry is a symbolic link or a junction; not followed
};

// One folder reached by the walk.
struct TreeFolder {
  FolderVisit visit = FolderVisit::Walked;
  std::wstring path;      // full path, ending with the folder separator
  std::wstring relative;  // the path below the input folder, ending with the separator; empty for
                          // the input folder itself
  std::vector<std::wstring> dmFiles;  // Walked: full paths of its DM files, in name order
  std::wstring indexFile;  // Walked: the index file that decides its zone; empty when none does
};

class FolderTreeWalk {
 public:
  // A walk of `inputFolder` (with or without its trailing separator) that never enters
  // `outputFolder`. The output folder's identity is taken now: a folder that does not exist yet
  // cannot lie in the tree.
  FolderTreeWalk(const std::wstring& inputFolder, const std::wstring& outputFolder);

  // The next folder in walk order; false when the walk is over. The input folder comes first
  // (Unreadable when it cannot be listed). Folders skipped without a word (the output folder, a
  // folder walked already) are not handed out.
  bool next(TreeFolder& folder);

 private:
  // True when `path` (with its trailing separator) is the output folder: the same object, or,
  // where the file system gives no identity, the same path text.
  bool isOutputFolder(const std::wstring& path) const;

  struct Pending {
    std::wstring path;       // with the trailing separator
    std::wstring relative;
    std::wstring indexFile;  // the index file of the nearest folder above that has one
    bool isLink = false;
  };

  std::vector<Pending> pending_;  // a stack: the next folder to walk is at the back
  std::set<platform::FileIdentity> walked_;
  std::wstring outputPath_;  // with its trailing separator
  platform::FileIdentity output_;
  bool outputExists_ = false;  // its identity is known
};

// True when `folder` is `outer` or lies anywhere inside it, also through links (its resolved path
// is followed up to the root, each step's identity compared with `outer`'s). False when either
// does not exist.
bool folderLiesWithin(const std::wstring& folder, const std::wstring& outer);
