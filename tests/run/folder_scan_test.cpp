#include "run/folder_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "common/wide_text.h"
#include "platform/platform.h"
#include "run_test_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::wstring>;

class folder_scan_test : public testing::Test {
 protected:
  void file(const std::wstring& name) { testsupport::writeBytes(runtest::fsPath(prefix() + name), "x"); }
  void folder(const std::wstring& name) { fs::create_directory(runtest::fsPath(prefix() + name)); }

  // Full paths as the scan produces them: the folder, its separator, the name.
  Paths paths(std::initializer_list<const wchar_t*> names) const {
    Paths result;
    for (const wchar_t* name : names) result.push_back(prefix() + name);
    return result;
  }
  std::wstring prefix() const { return scratch_.wide() + platform::folderSeparator(); }

  testsupport::ScratchFolder scratch_;
};

TEST_F(folder_scan_test, lists_dm_and_index_files_in_utf16_order) {
  for (const wchar_t* name : {L"ab.dm", L"a.dm", L"C.DM", L"B.dm", L".dm", L"sheet.Dm",
                              L"notes.dm.txt", L"sheet.dm.bak", L"data1.dmi", L"data1.idx",
                              L"b.IDX", L"全角.ｄｍ", L"no_extension"}) {
    file(name);
  }
  folder(L"x.dm");  // a folder is never a DM file
  folder(L"sub");
  testsupport::writeBytes(scratch_.path() / "sub" / "inner.dm", "x");  // sub-folders not entered

  Paths dm, dmi, idx;
  EXPECT_EQ(scanInputFolder(scratch_.wide(), dm, dmi, idx), 6);
  // "." sorts before letters, upper case before lower case, a prefix before its extensions.
  EXPECT_EQ(dm, paths({L".dm", L"B.dm", L"C.DM", L"a.dm", L"ab.dm", L"sheet.Dm"}));
  EXPECT_EQ(dmi, paths({L"data1.dmi"}));
  EXPECT_EQ(idx, paths({L"b.IDX", L"data1.idx"}));
}

TEST_F(folder_scan_test, orders_by_utf16_code_units_on_every_platform) {
  // U+1F5FE is a surrogate pair (D83D DDFE) in UTF-16 and so sorts below U+E000 and U+FF21,
  // although its code point is larger.
  for (const wchar_t* name : {L"\uFF21.dm", L"\uE000.dm", L"\U0001F5FE.dm", L"z.dm"}) file(name);
  Paths dm, dmi, idx;
  scanInputFolder(scratch_.wide(), dm, dmi, idx);
  EXPECT_EQ(dm, paths({L"z.dm", L"\U0001F5FE.dm", L"\uE000.dm", L"\uFF21.dm"}));
}

#ifndef _WIN32
// A named pipe or a device named like a DM file or an index file is passed over like a folder: an
// open of the pipe would wait for ever, and /dev/zero would be read without end. A link counts as
// what it leads to.
TEST_F(folder_scan_test, lists_only_regular_files) {
  file(L"a.dm");
  file(L"i.dmi");
  const auto at = [&](const char* name) { return (scratch_.path() / name).string(); };
  for (const char* pipe : {"pipe.dm", "0.dmi", "0.idx", "P.DM"}) {
    ASSERT_EQ(::mkfifo(at(pipe).c_str(), 0600), 0) << pipe;
  }
  ASSERT_EQ(::symlink("/dev/zero", at("zero.dm").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", at("null.idx").c_str()), 0);
  ASSERT_EQ(::symlink("missing.dm", at("broken.dm").c_str()), 0);
  ASSERT_EQ(::symlink("a.dm", at("link.dm").c_str()), 0);

  Paths dm, dmi, idx;
  EXPECT_EQ(scanInputFolder(scratch_.wide(), dm, dmi, idx), 2);
  EXPECT_EQ(dm, paths({L"a.dm", L"link.dm"}));
  EXPECT_EQ(dmi, paths({L"i.dmi"}));
  EXPECT_TRUE(idx.empty());
}

// Names in Shift_JIS bytes or with 0xFF bytes are DM files too; each path leads back to the
// file's own bytes.
TEST_F(folder_scan_test, lists_names_that_are_not_utf8) {
  const std::string names[] = {"\x90\x7D\x8A\x73.dm", "\xFF.dm", "\x8D\xF5\x88\xF8.DMI"};
  for (const std::string& name : names) testsupport::writeBytes(scratch_.path() / name, "x");
  Paths dm, dmi, idx;
  EXPECT_EQ(scanInputFolder(scratch_.wide(), dm, dmi, idx), 2);
  ASSERT_EQ(dm.size(), 2u);
  ASSERT_EQ(dmi.size(), 1u);
  const std::string folder = wideToPathBytes(prefix());
  EXPECT_EQ(wideToPathBytes(dm[0]), folder + names[0]);  // U+DC90 below U+DCFF
  EXPECT_EQ(wideToPathBytes(dm[1]), folder + names[1]);
  EXPECT_EQ(wideToPathBytes(dmi[0]), folder + names[2]);
}
#endif

TEST_F(folder_scan_test, takes_a_folder_with_or_without_its_trailing_separator) {
  file(L"a.dm");
  Paths dm, dmi, idx;
  scanInputFolder(prefix(), dm, dmi, idx);
  EXPECT_EQ(dm, paths({L"a.dm"}));
}

TEST_F(folder_scan_test, missing_empty_or_unnamed_folders_give_empty_lists) {
  Paths dm, dmi, idx;
  EXPECT_EQ(scanInputFolder(scratch_.wide(L"missing"), dm, dmi, idx), 0);
  EXPECT_EQ(scanInputFolder(scratch_.wide(), dm, dmi, idx), 0);
  EXPECT_EQ(scanInputFolder(L"", dm, dmi, idx), 0);
  EXPECT_TRUE(dm.empty() && dmi.empty() && idx.empty());
}

TEST_F(folder_scan_test, appends_to_the_lists_it_is_given) {
  file(L"a.dm");
  Paths dm{L"earlier"}, dmi, idx;
  EXPECT_EQ(scanInputFolder(scratch_.wide(), dm, dmi, idx), 1);
  EXPECT_EQ(dm, (Paths{L"earlier", prefix() + L"a.dm"}));
}

}  // namespace
