// The platform seam on Linux: std::filesystem and POSIX calls, iconv for code page 932. Paths
// arrive as wide text (UTF-32) and are converted to their bytes at each system call, and names
// that the system reports come back to wide text, both without loss (pathBytesToWide).
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/wide_text.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// True when the bytes are well-formed UTF-8 throughout.
bool isValidUtf8(const std::string& bytes) {
  return wideToUtf8(utf8ToWide(bytes)) == bytes;
}

// Searches PATH for an executable file of this name; empty when none.
std::string findOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::string();
  std::string folders(path);
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + name;
    struct stat info;
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return std::string();
}

}  // namespace

wchar_t folderSeparator() { return L'/'; }

// ---- Folders ------------------------------------------------------------------------------

bool listFolder(const std::wstring& folder, std::vector<DirEntry>& entries) {
  std::error_code ec;
  fs::directory_iterator it(fs::path(wideToPathBytes(folder)), ec);
  if (ec) return false;
  std::vector<DirEntry> found;
  // std::filesystem leaves out "." and ".."; the callers skip folders anyway.
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    DirEntry entry;
    entry.name = pathBytesToWide(it->path().filename().string());
    std::error_code kindError;
    // Both follow a symbolic link: a link to a folder counts as a folder, a link to a regular
    // file as a regular file; a broken link, a pipe, a device or a socket is neither.
    entry.isFolder = it->is_directory(kindError);
    entry.isRegularFile = it->is_regular_file(kindError);
    found.push_back(entry);
  }
  entries.swap(found);
  return true;
}

bool createFolder(const std::wstring& path) {
  return ::mkdir(wideToPathBytes(path).c_str(), 0777) == 0;
}

bool folderEntryExists(const std::wstring& path) {
  if (path.empty() || path.back() == L'/') return false;
  struct stat info;
  if (::stat(wideToPathBytes(path).c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode);
}

bool sameFileObject(const std::wstring& a, const std::wstring& b) {
  struct stat infoA;
  struct stat infoB;
  if (::stat(wideToPathBytes(a).c_str(), &infoA) != 0) return false;
  if (::stat(wideToPathBytes(b).c_str(), &infoB) != 0) return false;
  return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

bool fileIdentity(const std::wstring& path, FileIdentity& identity) {
  struct stat info;
  if (::stat(wideToPathBytes(path).c_str(), &info) != 0) return false;
  identity.volume = static_cast<std::uint64_t>(info.st_dev);
  identity.index = static_cast<std::uint64_t>(info.st_ino);
  return true;
}

bool isLink(const std::wstring& path) {
  std::string bytes = wideToPathBytes(path);
  // lstat of "link/" would follow the link: look at the entry itself.
  while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
  struct stat info;
  if (::lstat(bytes.c_str(), &info) != 0) return false;
  return S_ISLNK(info.st_mode);
}

std::wstring resolvedPath(const std::wstring& path) {
  char* resolved = ::realpath(wideToPathBytes(path).c_str(), nullptr);
  if (resolved == nullptr) return std::wstring();
  const std::wstring result = pathBytesToWide(resolved);
  std::free(resolved);
  return result;
}

bool deleteFile(const std::wstring& path) { return ::unlink(wideToPathBytes(path).c_str()) == 0; }

bool replaceFile(const std::wstring& from, const std::wstring& to) {
  return ::rename(wideToPathBytes(from).c_str(), wideToPathBytes(to).c_str()) == 0;
}

std::wstring temporaryFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string folder = (tmpdir != nullptr && tmpdir[0] != '\0') ? tmpdir : "/tmp";
  if (folder.back() != '/') folder.push_back('/');
  return pathBytesToWide(folder);
}

std::wstring executablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::wstring();
    if (static_cast<size_t>(n) < buffer.size()) {
      return pathBytesToWide(std::string(buffer.data(), static_cast<size_t>(n)));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring fullPath(const std::wstring& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(wideToPathBytes(path)), ec);
  if (ec) return path;
  return pathBytesToWide(absolute.string());
}

std::uint32_t processId() { return static_cast<std::uint32_t>(::getpid()); }

// ---- Files --------------------------------------------------------------------------------

std::FILE* openFile(const std::wstring& path, const char* mode) {
  return std::fopen(wideToPathBytes(path).c_str(), mode);
}

// The kind is looked at twice: before the open, so that a device is not even opened, and on what
// was opened, since the entry may have been replaced in between. O_NONBLOCK keeps the open from
// waiting for a writer when the name is a named pipe by then; it is cleared again for the reads.
std::FILE* openRegularFile(const std::wstring& path) {
  const std::string bytes = wideToPathBytes(path);
  struct stat info;
  if (::stat(bytes.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  const int descriptor = ::open(bytes.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(descriptor);
    return nullptr;
  }
  std::FILE* file = ::fdopen(descriptor, "rb");
  if (file == nullptr) ::close(descriptor);
  return file;
}

bool regularFileSize(const std::wstring& path, std::int64_t& size) {
  size = 0;
  struct stat info;
  if (::stat(wideToPathBytes(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  size = static_cast<std::int64_t>(info.st_size);
  return true;
}

std::FILE* createNewFile(const std::wstring& path, bool* nameTaken) {
  if (nameTaken != nullptr) *nameTaken = false;
  const std::string bytes = wideToPathBytes(path);
  const int descriptor = ::open(bytes.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    if (nameTaken != nullptr) *nameTaken = errno == EEXIST;
    return nullptr;
  }
  std::FILE* file = ::fdopen(descriptor, "wb");
  if (file == nullptr) {
    // The file is this call's own: it goes again.
    ::close(descriptor);
    ::unlink(bytes.c_str());
  }
  return file;
}

// Opened for writing: some systems refuse fsync on a descriptor opened only for reading.
bool flushFileToDisk(const std::wstring& path) {
  const int descriptor = ::open(wideToPathBytes(path).c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool synced = ::fsync(descriptor) == 0;
  return ::close(descriptor) == 0 && synced;
}

std::int64_t systemFileLength(std::FILE* file) {
  struct stat status;
  if (::fstat(::fileno(file), &status) != 0) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

std::int64_t tellFile(std::FILE* file) { return static_cast<std::int64_t>(::ftello(file)); }

bool seekFile(std::FILE* file, std::int64_t offset, int origin) {
  return ::fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

// ---- Code pages ---------------------------------------------------------------------------

// The ANSI code page of a Linux user is UTF-8: the locale is not consulted (the programs never call
// setlocale). Only a character that is no Unicode scalar value (a lone surrogate) is lost.
std::string toAnsiCodePage(const std::wstring& text, bool* lossy) {
  if (lossy != nullptr) {
    *lossy = false;
    for (wchar_t c : text) {
      const std::uint32_t v = static_cast<std::uint32_t>(c);
      if ((v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) *lossy = true;
    }
  }
  return wideToUtf8(text);
}

// Console text is UTF-8 on Linux. Text that is not valid UTF-8 is most likely a file written on a
// Japanese Windows system, so it is decoded as code page 932 instead of being turned into U+FFFD.
std::wstring consoleTextToWide(const std::string& bytes) {
  if (isValidUtf8(bytes)) return utf8ToWide(bytes);
  return fromCodePage932(bytes);
}

std::string toConsoleText(const std::wstring& text, std::FILE* /*stream*/) {
  return wideToUtf8(text);
}

// ---- Desktop ------------------------------------------------------------------------------

// xdg-open runs detached: a middle child starts it and exits at once, so the viewer is never
// waited for and leaves no zombie behind. No shell is involved; its output goes to /dev/null.
void openDocument(const std::wstring& path, void* /*ownerWindow*/) {
  const std::string program = findOnPath("xdg-open");
  if (program.empty()) return;
  const std::string document = wideToPathBytes(path);
  char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(document.c_str()),
                        nullptr};
  const pid_t middle = ::fork();
  if (middle < 0) return;
  if (middle == 0) {
    // Only async-signal-safe calls from here on.
    const pid_t viewer = ::fork();
    if (viewer == 0) {
      ::setsid();
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      ::execv(program.c_str(), argv);
      ::_exit(127);
    }
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace platform
