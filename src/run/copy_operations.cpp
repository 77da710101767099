/*
 * Forwards each operation to its platform call and passes that call's success back unchanged.
 * Tests can override these virtual methods.
 */
#include "run/copy_operations.h"

#include "platform/platform.h"

bool CopyOperations::flush(const std::wstring& copy) { return platform::flushFileToDisk(copy); }

bool CopyOperations::place(const std::wstring& copy, const std::wstring& outputPath) {
  return platform::replaceFile(copy, outputPath);
}

bool CopyOperations::discard(const std::wstring& copy) { return platform::deleteFile(copy); }
