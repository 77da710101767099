#include "run/folder_tree.h"

#include <algorithm>

#include "common/wide_text.h"
#include "run/folder_scan.h"
#include "run/path_operations.h"

namespace {

bool isSeparator(wchar_t c) {
  return c == platform::folderSeparator() || (platform::folderSeparator() == L'\\' && c == L'/');
}

// The names of the subfolders among a folder's entries, in UTF-16 order ("." and ".." left out).
std::vector<std::wstring> subfolderNames(const std::vector<platform::DirEntry>& entries) {
  std::vector<std::wstring> names;
  for (const platform::DirEntry& entry : entries) {
    if (!entry.isFolder || entry.name == L"." || entry.name == L"..") continue;
    names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return compareUtf16(a, b) < 0;
  });
  return names;
}

// The identity of a folder when the file system gives a usable one: some network file systems
// report a file index of 0 for everything, which would make every folder look like the first.
bool knownIdentity(const std::wstring& path, platform::FileIdentity& identity) {
  return platform::fileIdentity(path, identity) && identity.index != 0;
}

// Folder paths compared as the file system compares names: ignoring the case of A to Z on
// Windows, exactly on Linux.
bool samePathText(const std::wstring& a, const std::wstring& b) {
  return platform::folderSeparator() == L'\\' ? equalIgnoringAsciiCase(a, b) : a == b;
}

}  // namespace

FolderTreeWalk::FolderTreeWalk(const std::wstring& inputFolder, const std::wstring& outputFolder)
    : outputPath_(outputFolder) {
  ensureTrailingBackslash(outputPath_);
  outputExists_ = knownIdentity(outputFolder, output_);
  Pending root;
  root.path = inputFolder;
  ensureTrailingBackslash(root.path);
  pending_.push_back(root);
}

bool FolderTreeWalk::next(TreeFolder& folder) {
  while (!pending_.empty()) {
    Pending current = std::move(pending_.back());
    pending_.pop_back();

    folder = TreeFolder{};
    folder.path = current.path;
    folder.relative = current.relative;
    if (current.isLink) {
      folder.visit = FolderVisit::LinkNotFollowed;
      return true;
    }

    if (isOutputFolder(current.path)) continue;  // never read the outputs
    platform::FileIdentity identity;
    if (knownIdentity(current.path, identity) && !walked_.insert(identity).second) {
      continue;  // reached a second time
    }

    std::vector<platform::DirEntry> entries;
    if (!platform::listFolder(current.path, entries)) {
      folder.visit = FolderVisit::Unreadable;
      return true;
    }

    std::vector<std::wstring> dmiFiles, idxFiles;
    scanInputFolder(current.path, folder.dmFiles, dmiFiles, idxFiles);
    // The scan's choice of a folder's index file; without one, the one that decides the parent.
    if (!dmiFiles.empty()) {
      folder.indexFile = dmiFiles.front();
    } else if (!idxFiles.empty()) {
      folder.indexFile = idxFiles.front();
    } else {
      folder.indexFile = current.indexFile;
    }

    // Pushed last to first, so that the first name is walked next.
    const std::vector<std::wstring> names = subfolderNames(entries);
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
      Pending child;
      child.path = current.path + *name + platform::folderSeparator();
      child.relative = current.relative + *name + platform::folderSeparator();
      child.indexFile = folder.indexFile;
      child.isLink = platform::isLink(current.path + *name);
      pending_.push_back(std::move(child));
    }
    return true;
  }
  return false;
}

bool FolderTreeWalk::isOutputFolder(const std::wstring& path) const {
  if (samePathText(path, outputPath_)) return true;
  platform::FileIdentity identity;
  return outputExists_ && knownIdentity(path, identity) && identity == output_;
}

bool folderLiesWithin(const std::wstring& folder, const std::wstring& outer) {
  platform::FileIdentity outerIdentity;
  if (!knownIdentity(outer, outerIdentity)) return false;
  std::wstring path = platform::resolvedPath(folder);
  if (path.empty()) return false;
  // Up the resolved path, one folder at a time, to the root.
  for (;;) {
    platform::FileIdentity identity;
    if (knownIdentity(path, identity) && identity == outerIdentity) return true;
    size_t end = path.size();
    while (end > 0 && isSeparator(path[end - 1])) --end;
    size_t cut = end;
    while (cut > 0 && !isSeparator(path[cut - 1])) --cut;
    if (end == 0 || cut == 0) return false;
    path.resize(cut);  // the parent, with its separator ("/", "C:\" stay roots)
  }
}
