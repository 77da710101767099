/*
 * Checks how a folder tree is walked. Each folder comes depth first, with its sorted DM files and
 * the index file that governs it, and the output folder is never entered. Links are reported
 * rather than followed, and unreadable folders are reported. The checks also cover `countTreeRun`
 * and `folderLiesWithin`. Files are built under a scratch "in" folder. `walk()` turns each
 * `TreeFolder` the walk hands out into one text line. Paths are made relative to the root with '/'
 * separators, so one set of expected lines holds on every platform.
 */
#include "run/folder_tree.h"
#include "run/tree_file_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run_test_support.h"
#include "test_support.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// What a walk handed out, one line per folder: the visit, the relative path, the DM file names
// and the index file (relative), e.g. "walked a/ [y.dm] index r.dmi".
class folder_tree_test : public testing::Test {
 protected:
  std::wstring root() const { return scratch_.wide(L"in"); }
  std::wstring sep() const { return std::wstring(1, platform::folderSeparator()); }
  // A relative path written with '/' as the platform's own.
  std::wstring native(std::wstring relative) const {
    // Tests write paths with '/', and this turns them into the platform's separator before they
    // touch the disk.
    for (wchar_t& c : relative) {
      if (c == L'/') c = platform::folderSeparator();
    }
    return relative;
  }
  std::wstring at(const std::wstring& relative) const { return root() + sep() + native(relative); }
  void file(const std::wstring& relative, const std::string& bytes = "x") {
    // Missing parent folders are created first, so one call can build a deep path such as
    // a/c/d/w.dm.
    fs::create_directories(runtest::fsPath(at(relative)).parent_path());
    testsupport::writeBytes(runtest::fsPath(at(relative)), bytes);
  }
  void folder(const std::wstring& relative) { fs::create_directories(runtest::fsPath(at(relative))); }

  std::vector<std::wstring> walk(const std::wstring& output) const {
    const std::wstring prefix = root() + sep();
    // A path outside the root keeps a leading "?" instead of being cut, so it shows up as a
    // mismatch in the expected lines.
    auto strip = [&](const std::wstring& path) {
      std::wstring rest = path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size())
                                                                       : L"?" + path;
      for (wchar_t& c : rest) {
        if (c == platform::folderSeparator()) c = L'/';
      }
      return rest;
    };
    std::vector<std::wstring> lines;
    FolderTreeWalk walk(root(), output);
    TreeFolder folder;
    while (walk.next(folder)) {
      // The root's relative path is empty, so its line reads "walked  [" with two spaces and its
      // path is the root plus a separator.
      EXPECT_EQ(folder.path, prefix + folder.relative);
      // Any visit other than Walked or Unreadable is printed as "link".
      std::wstring line = folder.visit == FolderVisit::Walked       ? L"walked "
                          : folder.visit == FolderVisit::Unreadable ? L"unreadable "
                                                                    : L"link ";
      line += strip(folder.path).substr(0) + L" [";
      for (size_t i = 0; i < folder.dmFiles.size(); ++i) {
        line += (i ? L" " : L"") + strip(folder.dmFiles[i]);
      }
      line += L"]";
      // A folder that no index file governs gets no " index" part at all.
      if (!folder.indexFile.empty()) line += L" index " + strip(folder.indexFile);
      lines.push_back(line);
    }
    return lines;
  }

  testsupport::ScratchFolder scratch_;
};

TEST_F(folder_tree_test, walks_depth_first_files_before_subfolders_with_inherited_index_files) {
  file(L"b.dm");
  file(L"a.dm");
  file(L"r.dmi");
  file(L"r.idx");      // a .dmi file is there: the .idx files do not count
  file(L"b/x.DM");
  file(L"a/y.dm");
  file(L"a/c/z.dm");
  file(L"a/c/c.idx");  // decides a/c and everything below it
  file(L"a/c/d/w.dm");
  file(L"Z/v.dm");     // upper-case letters sort before lower-case ones
  folder(L"e");        // an empty folder
  file(L"n/notes.txt");  // a folder without DM files
  file(L"n/m/u.dm");
  file(L"図面/t.dm");
  folder(L"c.dm");     // a folder named like a DM file is walked as a folder
  // Upper case sorts before lower case, so Z/ comes before a/. a/c and a/c/d are finished before
  // b/. Empty folders and folders without DM files still get a line. a/c/c.idx replaces the
  // inherited r.dmi for a/c and everything below it.
  EXPECT_EQ(walk(scratch_.wide(L"out")), (std::vector<std::wstring>{
                                             L"walked  [a.dm b.dm] index r.dmi",
                                             L"walked Z/ [Z/v.dm] index r.dmi",
                                             L"walked a/ [a/y.dm] index r.dmi",
                                             L"walked a/c/ [a/c/z.dm] index a/c/c.idx",
                                             L"walked a/c/d/ [a/c/d/w.dm] index a/c/c.idx",
                                             L"walked b/ [b/x.DM] index r.dmi",
                                             L"walked c.dm/ [] index r.dmi",
                                             L"walked e/ [] index r.dmi",
                                             L"walked n/ [] index r.dmi",
                                             L"walked n/m/ [n/m/u.dm] index r.dmi",
                                             L"walked 図面/ [図面/t.dm] index r.dmi",
                                         }));
  // The nine DM files of the lines above; the folder c.dm is not counted.
  EXPECT_EQ(countTreeRun(root(), scratch_.wide(L"out")).files, 9);
}

TEST_F(folder_tree_test, a_tree_without_index_files_names_none) {
  file(L"a/b/x.dm");
  file(L"a/b/c/y.dmi");  // below: it decides only its own folder
  EXPECT_EQ(walk(scratch_.wide(L"out")), (std::vector<std::wstring>{
                                             L"walked  []",
                                             L"walked a/ []",
                                             L"walked a/b/ [a/b/x.dm]",
                                             L"walked a/b/c/ [] index a/b/c/y.dmi",
                                         }));
}

TEST_F(folder_tree_test, never_enters_the_output_folder_inside_the_tree) {
  file(L"a.dm");
  file(L"out/a.dm");       // an earlier run's output
  file(L"out/sub/b.dm");
  file(L"s/out/c.dm");     // another folder of that name is walked
  const std::vector<std::wstring> expected{L"walked  [a.dm]", L"walked s/ []",
                                           L"walked s/out/ [s/out/c.dm]"};
  // Only the top-level "out" is skipped, whether it is named plainly, with a trailing separator or
  // through "s/..". s/out is still walked.
  EXPECT_EQ(walk(at(L"out")), expected);
  EXPECT_EQ(walk(at(L"out") + sep()), expected);
  // The same folder under another spelling.
  EXPECT_EQ(walk(at(L"s/../out")), expected);
  // The two files outside the output folder are a.dm and s/out/c.dm.
  EXPECT_EQ(countTreeRun(root(), at(L"out")).files, 2);
}

TEST_F(folder_tree_test, a_missing_input_folder_is_reported_unreadable) {
  // A missing root still yields one line, for the root itself, marked unreadable and with no
  // files.
  EXPECT_EQ(walk(scratch_.wide(L"out")), (std::vector<std::wstring>{L"unreadable  []"}));
  EXPECT_EQ(countTreeRun(root(), scratch_.wide(L"out")).files, 0);
}

TEST_F(folder_tree_test, tells_whether_a_folder_lies_within_another) {
  folder(L"a/b");
  folder(L"ab");
  // Containment goes by whole folder names: "ab" does not lie within "a" despite the shared
  // prefix. A folder lies within itself, and a missing folder on either side gives false.
  EXPECT_TRUE(folderLiesWithin(at(L"a/b"), at(L"a")));
  EXPECT_TRUE(folderLiesWithin(at(L"a"), at(L"a")));
  EXPECT_TRUE(folderLiesWithin(at(L"a/b") + sep(), root()));
  EXPECT_FALSE(folderLiesWithin(at(L"ab"), at(L"a")));
  EXPECT_FALSE(folderLiesWithin(at(L"a"), at(L"a/b")));
  EXPECT_FALSE(folderLiesWithin(at(L"missing"), at(L"a")));
  EXPECT_FALSE(folderLiesWithin(at(L"a"), at(L"missing")));
}

#ifndef _WIN32

// Makes a link to a folder; this is used instead of the POSIX symlink call.
void symlink(const fs::path& target, const fs::path& link) {
  fs::create_directory_symlink(target, link);
}

TEST_F(folder_tree_test, links_to_folders_are_not_followed_so_loops_end) {
  file(L"a/x.dm");
  file(L"b/y.dm");
  fs::create_directories(scratch_.path() / "elsewhere");
  testsupport::writeBytes(scratch_.path() / "elsewhere" / "e.dm", "x");
  // One link leads back up to the root, one to another folder inside the tree and one out of it.
  // Each is reported as a link with no files. None is entered, so the loop ends and elsewhere/e.dm
  // is never listed.
  symlink(runtest::fsPath(root()), runtest::fsPath(at(L"a/loop")));       // up to the root
  symlink(runtest::fsPath(at(L"b")), runtest::fsPath(at(L"a/to_b")));     // inside the tree
  symlink(scratch_.path() / "elsewhere", runtest::fsPath(at(L"outside")));  // out of the tree
  EXPECT_EQ(walk(scratch_.wide(L"out")), (std::vector<std::wstring>{
                                             L"walked  []",
                                             L"walked a/ [a/x.dm]",
                                             L"link a/loop/ []",
                                             L"link a/to_b/ []",
                                             L"walked b/ [b/y.dm]",
                                             L"link outside/ []",
                                         }));
}

TEST_F(folder_tree_test, the_output_folder_reached_through_a_link_is_not_entered) {
  file(L"a.dm");
  file(L"out/o.dm");
  // The output folder is named only through this link, and the walk must still recognise "out"
  // inside the tree and skip it.
  symlink(runtest::fsPath(at(L"out")), scratch_.path() / "out-link");
  EXPECT_EQ(walk(scratch_.wide(L"out-link")), (std::vector<std::wstring>{L"walked  [a.dm]"}));
  // The input folder given through a link into the output folder lies within it.
  symlink(runtest::fsPath(at(L"out")), scratch_.path() / "in-link");
  // Here the input is the link itself, and it counts as lying within both the root and the output
  // folder it leads to.
  EXPECT_TRUE(folderLiesWithin(scratch_.wide(L"in-link"), root()));
  EXPECT_TRUE(folderLiesWithin(scratch_.wide(L"in-link"), at(L"out")));
}

TEST_F(folder_tree_test, an_unreadable_subfolder_is_reported_and_skipped) {
  // The superuser can read a folder without permissions, so b would be walked and the expected
  // lines would not hold.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  file(L"a/x.dm");
  file(L"b/y.dm");
  file(L"c/z.dm");
  fs::permissions(runtest::fsPath(at(L"b")), fs::perms::none);
  const std::vector<std::wstring> lines = walk(scratch_.wide(L"out"));
  // Permissions are given back right after the walk and before any check, so a failed expectation
  // never leaves b unreadable.
  fs::permissions(runtest::fsPath(at(L"b")), fs::perms::owner_all);
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"walked  []", L"walked a/ [a/x.dm]",
                                              L"unreadable b/ []", L"walked c/ [c/z.dm]"}));
}

#endif

}  // namespace
