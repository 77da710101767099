// Where a run's file loop takes its DM files from, one after the other in run order: the list of
// one folder, or the walk of a folder tree (tree_file_source.h), which reads its folders only as
// the loop reaches them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "run/file_corrector.h"

// One DM file of a run, as its source hands it to the file loop.
struct RunFile {
  FileTask task;
  std::int64_t size = 0;       // bytes, 0 when unknown
  bool outputExisted = false;  // a regular file was there under its output name
  // Log lines (without line ends) before the file's own "<input> から <output>" line.
  std::vector<std::wstring> linesBefore;
};

class RunFileSource {
 public:
  virtual ~RunFileSource() = default;
  // The next file in run order; false when there is none left.
  virtual bool next(RunFile& file) = 0;
  // Once next() said false: the log lines that follow the last file's (folders skipped after
  // it).
  virtual std::vector<std::wstring> trailingLines() const = 0;
};

// The files of a list made before the run (a one-folder run's), in list order.
class FileListSource : public RunFileSource {
 public:
  explicit FileListSource(std::vector<RunFile> files) : files_(std::move(files)) {}
  bool next(RunFile& file) override;
  std::vector<std::wstring> trailingLines() const override { return {}; }

 private:
  std::vector<RunFile> files_;
  size_t next_ = 0;
};

// The size of a regular file in bytes, 0 when it cannot be found: the measure of the run's
// progress and of the work left for the order in which the workers take the files.
std::int64_t regularFileSize(const std::wstring& path);

// True when a regular file of this name exists: an earlier output that the run would replace.
// Looked at without waiting, so that a named pipe of that name cannot hold the run.
bool regularFileExists(const std::wstring& path);
