#include "run/run_file_source.h"

#include <cstdio>
#include <utility>

#include "platform/platform.h"

bool FileListSource::next(RunFile& file) {
  if (next_ >= files_.size()) return false;
  file = std::move(files_[next_++]);
  return true;
}

std::int64_t regularFileSize(const std::wstring& path) {
  std::FILE* file = platform::openRegularFile(path);
  if (file == nullptr) return 0;
  std::int64_t size = 0;
  if (platform::seekFile(file, 0, SEEK_END)) size = platform::tellFile(file);
  std::fclose(file);
  return size > 0 ? size : 0;
}

bool regularFileExists(const std::wstring& path) {
  std::FILE* file = platform::openRegularFile(path);
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}
