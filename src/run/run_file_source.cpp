/*
 * Hands out a prepared list's files in order and sizes regular files, with a failed lookup giving
 * zero.
 */
#include "run/run_file_source.h"

#include <utility>

#include "platform/platform.h"

bool FileListSource::next(RunFile& file) {
  if (next_ >= files_.size()) return false;
  // Moved out, so each entry is handed over once.
  file = std::move(files_[next_++]);
  return true;
}

std::int64_t regularFileSize(const std::wstring& path) {
  std::int64_t size = 0;
  platform::regularFileSize(path, size);
  return size > 0 ? size : 0;
}

bool regularFileExists(const std::wstring& path) {
  std::int64_t size = 0;
  return platform::regularFileSize(path, size);
}
