// The run driver's tree run (the subfolder setting): the file order across folders, each folder's
// zone and index line before its first file, the mirrored output folders, the status line's
// count, cancellation, and the refusals before a tree run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/run_driver.h"
#include "run_fakes.h"
#include "run_test_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace runtest;

class tree_run_test : public testing::Test {
 protected:
  tree_run_test()
      : sep_(1, platform::folderSeparator()),
        inFolder_(scratch_.wide() + sep_ + L"in" + sep_),
        outFolder_(scratch_.wide() + sep_ + L"out" + sep_),
        host_(state_),
        corrector_(state_),
        driver_(settings_, state_, log_, model_, corrector_, host_) {
    fs::create_directory(fsPath(inFolder_));
    settings_.inputFolder = inFolder_;
    settings_.outputFolder = outFolder_;
    settings_.year = 13;
    settings_.month = 4;
    settings_.includeSubfolders = 1;
  }

  // A relative path written with '/' in the platform's own spelling.
  std::wstring native(std::wstring relative) const {
    for (wchar_t& c : relative) {
      if (c == L'/') c = platform::folderSeparator();
    }
    return relative;
  }
  std::wstring in(const std::wstring& relative) const { return inFolder_ + native(relative); }
  std::wstring out(const std::wstring& relative) const { return outFolder_ + native(relative); }
  void inputFile(const std::wstring& relative, const std::string& bytes = "x") {
    fs::create_directories(fsPath(in(relative)).parent_path());
    testsupport::writeBytes(fsPath(in(relative)), bytes);
  }
  // Folder a with more files than one worker's window (a/f100.dm ...), then z/late.dm: a folder
  // that a run reading its folders as it goes reaches only after a/f100.dm is taken. Returns the
  // count of files in a.
  size_t windowOfFilesThenALateFolder() {
    const size_t count = FileSlots::kAheadPerWorker + 8;
    for (size_t i = 0; i < count; ++i) inputFile(L"a/f" + std::to_wstring(100 + i) + L".dm");
    inputFile(L"z/late.dm");
    return count;
  }
  // The file `name` waits for a cancel, which the test confirms (Yes) once the file has started.
  void cancelOnceStarted(const std::wstring& name) {
    corrector_.scripts[name] = Script::WaitForCancel;
    host_.answerYes = true;
    host_.onReport = [this, name] {
      if (corrector_.started(name) && host_.questions.empty()) driver_.execute();
    };
  }
  std::wstring fileLine(const std::wstring& relative) const {
    return in(relative) + L" から " + out(relative) + L"\r\n";
  }
  static std::wstring judged(const std::wstring& path, int zone) {
    return L"インデックスファイル " + path + L"  から\u3000" + std::to_wstring(zone) +
           L" 系\u3000と判定\r\n";
  }
  static std::wstring bad(const std::wstring& path) {
    return L"インデックスファイル " + path + L"  不良\u3000系情報不定\r\n";
  }

  testsupport::ScratchFolder scratch_;
  const std::wstring sep_;
  const std::wstring inFolder_;
  const std::wstring outFolder_;
  JobSettings settings_;
  RunState state_;
  MessageLog log_;
  FakeModel model_;
  FakeHost host_;
  FakeCorrectors corrector_;
  RunDriver driver_;
};

TEST_F(tree_run_test, corrects_the_tree_depth_first_with_each_folders_zone_into_the_mirrored_tree) {
  inputFile(L"z.dm");
  inputFile(L"top.dmi", "  05\r\n");
  inputFile(L"a/x.dm");                 // inherits zone 5
  inputFile(L"a/b/i.idx", "  ab\r\n");  // bad: the fallback zone
  inputFile(L"a/b/y.dm");
  inputFile(L"a/b/c/w.dm");             // inherits the bad index file
  inputFile(L"e/notes.txt");            // no DM files: no index line, no output folder
  inputFile(L"f/s.dm");
  corrector_.scripts[L"y.dm"] = Script::Refuse;
  settings_.useFallbackZone = 1;
  settings_.fallbackZoneIndex = 8;
  for (int workers : {1, 3}) {
    SCOPED_TRACE(workers);
    log_.clear();
    host_.events.clear();
    corrector_.forget();
    fs::remove_all(fsPath(outFolder_));
    driver_.setWorkerCount(workers);
    driver_.startRun();

    EXPECT_TRUE(host_.messages.empty());
    EXPECT_EQ(log_.text(), judged(in(L"top.dmi"), 5) + fileLine(L"z.dm") +
                               judged(in(L"top.dmi"), 5) + fileLine(L"a/x.dm") +
                               bad(in(L"a/b/i.idx")) + fileLine(L"a/b/y.dm") + L"refused y.dm\r\n" +
                               bad(in(L"a/b/i.idx")) + fileLine(L"a/b/c/w.dm") +
                               judged(in(L"top.dmi"), 5) + fileLine(L"f/s.dm"));
    std::vector<FakeCorrectors::Call> calls = corrector_.calls();
    ASSERT_EQ(calls.size(), 5u);
    std::sort(calls.begin(), calls.end(),
              [](const auto& a, const auto& b) { return a.input < b.input; });
    const struct {
      const wchar_t* file;
      int zone;
    } expected[] = {{L"a/b/c/w.dm", 9}, {L"a/b/y.dm", 9}, {L"a/x.dm", 5}, {L"f/s.dm", 5},
                    {L"z.dm", 5}};
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(calls[i].input, in(expected[i].file));
      EXPECT_EQ(calls[i].output, out(expected[i].file));
      EXPECT_EQ(calls[i].zone, expected[i].zone) << calls[i].input;
    }
    // Corrected copies in the mirrored folders; none made for a folder without DM files.
    EXPECT_EQ(testsupport::readBytes(fsPath(out(L"a/b/c/w.dm"))), "corrected w.dm");
    EXPECT_FALSE(testsupport::exists(fsPath(out(L"a/b/y.dm"))));
    EXPECT_FALSE(testsupport::exists(fsPath(out(L"e"))));
    EXPECT_EQ(driver_.summary().fallbackZone, 9);
    EXPECT_EQ(driver_.summary().corrected, 4);
  }
}

TEST_F(tree_run_test, the_status_line_counts_the_files_of_the_whole_tree) {
  const wchar_t* files[] = {L"r.dm", L"a/x.dm", L"a/b/y.dm"};
  for (const wchar_t* file : files) {
    inputFile(file);
    corrector_.scripts[FakeCorrectors::nameOf(file)] = Script::WaitForRelease;
  }
  // A file is let go only once the status line has shown it.
  host_.onReport = [this] {
    const std::vector<std::wstring> texts = host_.texts();
    if (!texts.empty()) corrector_.release(FakeCorrectors::nameOf(texts.back()));
  };
  driver_.setWorkerCount(1);
  driver_.startRun();
  std::vector<std::wstring> expected;
  for (int i = 0; i < 3; ++i) {
    expected.push_back(L"[" + std::to_wstring(i + 1) + L"/3] " + in(files[i]) + L" ==> " +
                       out(files[i]));
  }
  EXPECT_EQ(host_.texts(), expected);
}

TEST_F(tree_run_test, a_cancelled_tree_run_logs_nothing_of_the_folders_after_the_cut) {
  inputFile(L"a/x.dm");
  inputFile(L"b/y.dm");
  inputFile(L"c/z.dm");
  inputFile(L"c/i.dmi", "  07\r\n");
  cancelOnceStarted(L"y.dm");
  driver_.setWorkerCount(1);
  driver_.startRun();
  EXPECT_EQ(log_.text(), L"インデックスファイル なし\r\n" + fileLine(L"a/x.dm") +
                             L"インデックスファイル なし\r\n" + fileLine(L"b/y.dm") +
                             L"----キャンセル----\r\n中断しました\r\n");
  EXPECT_TRUE(driver_.summary().cancelled);
  EXPECT_EQ(driver_.summary().files.size(), 3u);
}

// The run reads a folder only as its file loop gets near the folder's files, not the whole tree
// before the first file starts: a folder removed while the run works on the files before it is
// not in the run (a list of the whole tree made first would still name its file, and fail it).
TEST_F(tree_run_test, reads_each_folder_only_as_the_file_loop_reaches_it) {
  const size_t filesBefore = windowOfFilesThenALateFolder();
  corrector_.fillOutcome = [this](FileOutcome& outcome) {
    if (outcome.inputPath == in(L"a/f100.dm")) fs::remove_all(fsPath(in(L"z")));
  };
  driver_.setWorkerCount(1);
  driver_.startRun();
  EXPECT_EQ(driver_.summary().files.size(), filesBefore);
  EXPECT_EQ(driver_.summary().corrected, static_cast<int>(filesBefore));
  EXPECT_EQ(log_.text().find(L"late.dm"), std::wstring::npos);
  // The status line counts what the walk before the run found.
  EXPECT_EQ(host_.texts().back().rfind(L"[" + std::to_wstring(filesBefore) + L"/" +
                                           std::to_wstring(filesBefore + 1) + L"] ",
                                       0),
            0u);
}

// The reports list every file of the run: the files the walk had not reached at a cancel are
// walked afterwards and listed as not started (nothing of them logged).
TEST_F(tree_run_test, a_cancelled_tree_run_still_lists_the_files_it_did_not_reach) {
  const size_t filesBefore = windowOfFilesThenALateFolder();
  cancelOnceStarted(L"f101.dm");
  driver_.setWorkerCount(1);
  driver_.startRun();
  const std::vector<FileOutcome>& files = driver_.summary().files;
  ASSERT_EQ(files.size(), filesBefore + 1);
  EXPECT_EQ(files[1].result, FileResult::Cancelled);
  EXPECT_FALSE(files[2].started);
  EXPECT_EQ(files.back().inputPath, in(L"z/late.dm"));
  EXPECT_FALSE(files.back().started);
  EXPECT_EQ(log_.text().find(L"late.dm"), std::wstring::npos);
  EXPECT_FALSE(testsupport::exists(fsPath(out(L"z/late.dm"))));
}

// Earlier outputs anywhere in the mirrored tree are counted for the question before a run; a No
// leaves everything as it was: nothing logged, no folder made.
TEST_F(tree_run_test, asks_before_replacing_earlier_outputs_of_the_tree) {
  inputFile(L"x.dm");
  inputFile(L"a/b/y.dm");
  inputFile(L"a/b/z.dm");
  fs::create_directories(fsPath(out(L"a/b")));
  testsupport::writeBytes(fsPath(out(L"a/b/y.dm")), "earlier");
  testsupport::writeBytes(fsPath(out(L"a/b/z.dm")), "earlier");
  host_.overwriteAnswer = false;
  driver_.startRun();
  EXPECT_EQ(host_.overwriteQuestions, std::vector<int>{2});
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(corrector_.calls().empty());

  fs::remove_all(fsPath(outFolder_));
  testsupport::writeBytes(scratch_.path() / "out", "a file where the folder would go");
  host_.overwriteQuestions.clear();
  driver_.setWorkerCount(1);
  driver_.startRun();
  EXPECT_TRUE(host_.overwriteQuestions.empty());
  EXPECT_EQ(corrector_.calls().size(), 3u);  // each fails to open its output in the real run
}

TEST_F(tree_run_test, refuses_a_tree_without_dm_files_and_an_input_folder_inside_the_output_folder) {
  inputFile(L"a/notes.txt");
  driver_.startRun();
  EXPECT_EQ(host_.messages, std::vector<std::wstring>{
                                L"指定のフォルダーにDMファイルが見つかりませんでした\r\n" + inFolder_});

  inputFile(L"a/x.dm");
  host_.messages.clear();
  settings_.inputFolder = in(L"a");
  settings_.outputFolder = inFolder_;
  driver_.startRun();
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].rfind(L"入力フォルダーが出力フォルダーの中にあります。", 0), 0u);
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(corrector_.calls().empty());
  EXPECT_FALSE(driver_.summary().started);
}

}  // namespace
