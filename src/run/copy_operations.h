// What a run does to a finished copy (a complete corrected file under its temporary name): put
// it on the disk, put it under its output name, or delete it. The platform's calls, unless a test
// replaces them.
#pragma once

#include <string>

class CopyOperations {
 public:
  virtual ~CopyOperations() = default;
  // Puts the data of the closed file on the disk.
  virtual bool flush(const std::wstring& copy);
  // Renames the copy onto the output name, replacing an earlier file of that name.
  virtual bool place(const std::wstring& copy, const std::wstring& outputPath);
  // Deletes the copy; false when it is still there.
  virtual bool discard(const std::wstring& copy);
};
