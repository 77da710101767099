// The subfolder checkbox (サブフォルダーも補正する): its place under the input folder field, the
// settings key "Sub" that it shows and writes, and a tree run started from the dialog.
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "report/run_report_file.h"
#include "test_support.h"
#include "ui/resource.h"

using guitest::BoxAnswerer;
using guitest::itemText;
using guitest::ShellRecorder;

namespace {

class LoadedModel : public RunModel {
 public:
  bool isLoaded() const override { return true; }
};

// Correctors that leave a finished copy "corrected" at once and note each file's zone.
class QuickCorrectors : public FileCorrectorFactory {
 public:
  std::unique_ptr<FileCorrector> createCorrector() override {
    return std::make_unique<Worker>(*this);
  }
  std::vector<std::pair<std::wstring, int>> zones() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return zones_;
  }

 private:
  class Worker : public FileCorrector {
   public:
    explicit Worker(QuickCorrectors& owner) : owner_(owner) {}
    FileResult correctDmFile(const FileTask& task, FileLog&, Progress&, FileOutcome&,
                             std::wstring& finishedCopy) override {
      {
        std::lock_guard<std::mutex> lock(owner_.mutex_);
        owner_.zones_.emplace_back(task.inputPath, task.fallbackZone);
      }
      finishedCopy = task.outputPath + L".ostrand-tmp";
      testsupport::writeBytes(finishedCopy, "corrected");
      return FileResult::Corrected;
    }

   private:
    QuickCorrectors& owner_;
  };

  mutable std::mutex mutex_;
  std::vector<std::pair<std::wstring, int>> zones_;
};

using TreeDialogTest = DialogFixture;

RECT windowRect(HWND dialog, int id) {
  RECT rect = {};
  GetWindowRect(GetDlgItem(dialog, id), &rect);
  return rect;
}

TEST_F(TreeDialogTest, the_checkbox_sits_under_the_input_folder_and_keeps_the_settings_key_sub) {
  HWND dialog = openDialog();
  EXPECT_EQ(itemText(dialog, IDC_INCLUDE_SUBFOLDERS), L"サブフォルダーも補正する");
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_INCLUDE_SUBFOLDERS), static_cast<UINT>(BST_UNCHECKED));
  const RECT input = windowRect(dialog, IDC_INPUT_FOLDER);
  const RECT box = windowRect(dialog, IDC_INCLUDE_SUBFOLDERS);
  const RECT output = windowRect(dialog, IDC_OUTPUT_FOLDER);
  EXPECT_GE(box.top, input.bottom);
  EXPECT_LE(box.bottom, output.top);
  EXPECT_LE(box.right, input.right);
  dialog_.reset();

  // "Sub" as the settings file holds it: only 1 ticks the box.
  const struct {
    const char* value;
    bool ticked;
  } cases[] = {{"1", true}, {"0", false}, {"2", false}, {"abc", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    testsupport::writeBytes(settingsPath(), std::string("[OstrandDlg]\r\nSub=") + c.value + "\r\n");
    dialog = openDialog();
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_INCLUDE_SUBFOLDERS) == BST_CHECKED, c.ticked);
    dialog_.reset();
  }

  // Execute writes the box as "Sub" with the other keys (no parameters are loaded, so the run
  // refuses right after the exchange); clearing it writes 0.
  DeleteFileW(settingsPath().c_str());
  dialog = openDialog();
  SetDlgItemTextW(dialog, IDC_YEAR, L"13");
  SetDlgItemTextW(dialog, IDC_MONTH, L"4");
  for (const int expected : {1, 0}) {
    SendDlgItemMessageW(dialog, IDC_INCLUDE_SUBFOLDERS, BM_CLICK, 0, 0);
    BoxAnswerer boxes;
    SendDlgItemMessageW(dialog, IDC_EXECUTE, BM_CLICK, 0, 0);
    JobSettings saved;
    readJobSettings(settingsPath(), saved, 2000, 1);
    EXPECT_EQ(saved.includeSubfolders, expected);
    EXPECT_NE(testsupport::readBytes(settingsPath()).find("\nSub=" + std::to_string(expected)),
              std::string::npos);
  }
}

TEST_F(TreeDialogTest, a_tree_run_corrects_the_subfolders_into_a_mirrored_tree) {
  testsupport::ScratchFolder input;
  testsupport::ScratchFolder output;
  testsupport::writeBytes(input.path() / L"a.dm", "DM");
  CreateDirectoryW(input.wide(L"sub").c_str(), nullptr);
  CreateDirectoryW(input.wide(L"sub\\深い").c_str(), nullptr);
  testsupport::writeBytes(input.path() / L"sub" / L"b.dm", "DM");
  testsupport::writeBytes(input.path() / L"sub" / L"i.dmi", "  05\r\n");
  testsupport::writeBytes(input.path() / L"sub" / L"深い" / L"c.dm", "DM");

  LoadedModel model;
  QuickCorrectors correctors;
  HWND dialog = openDialog(&model, &correctors);
  SetDlgItemTextW(dialog, IDC_INPUT_FOLDER, input.wide().c_str());
  SetDlgItemTextW(dialog, IDC_OUTPUT_FOLDER, output.wide().c_str());
  SetDlgItemTextW(dialog, IDC_YEAR, L"13");
  SetDlgItemTextW(dialog, IDC_MONTH, L"4");
  SendDlgItemMessageW(dialog, IDC_INCLUDE_SUBFOLDERS, BM_CLICK, 0, 0);
  BoxAnswerer boxes;
  ShellRecorder shell;
  SendDlgItemMessageW(dialog, IDC_EXECUTE, BM_CLICK, 0, 0);

  EXPECT_TRUE(boxes.seen().empty());
  const std::wstring in = input.wide() + L"\\";
  const std::wstring out = output.wide() + L"\\";
  const std::wstring judged = L"インデックスファイル " + in + L"sub\\i.dmi  から\u30005 系\u3000と判定\r\n";
  EXPECT_EQ(dialog_->job().log.text(),
            L"インデックスファイル なし\r\n" + in + L"a.dm から " + out + L"a.dm\r\n" + judged +
                in + L"sub\\b.dm から " + out + L"sub\\b.dm\r\n" + judged + in +
                L"sub\\深い\\c.dm から " + out + L"sub\\深い\\c.dm\r\n");
  EXPECT_EQ(testsupport::readBytes(output.path() / L"sub" / L"深い" / L"c.dm"), "corrected");
  for (const auto& [path, zone] : correctors.zones()) {
    EXPECT_EQ(zone, path == in + L"a.dm" ? 0 : 5) << testing::PrintToString(path);
  }
  EXPECT_EQ(correctors.zones().size(), 3u);
  // Back to the idle look with the box enabled; the log went to the shell.
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_INCLUDE_SUBFOLDERS)));
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_INCLUDE_SUBFOLDERS), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(ShellRecorder::calls().size(), 1u);

  // The summary counts the files of the whole tree; the report names them by their paths below
  // the input folder, and its button opens it.
  EXPECT_EQ(itemText(dialog, IDC_STATUS_LINE),
            L"集計: 補正 3、補正不可 0、失敗 0、未補正の座標点 0・図郭点 0");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_REPORT)));
  const std::string report = testsupport::readBytes(runReportFilePath());
  for (const char* name : {"<td>a.dm</td>", "<td>sub\\b.dm</td>", "<td>sub\\深い\\c.dm</td>"}) {
    EXPECT_NE(report.find(name), std::string::npos) << name;
  }
  SendDlgItemMessageW(dialog, IDC_REPORT, BM_CLICK, 0, 0);
  ASSERT_EQ(ShellRecorder::calls().size(), 2u);
  EXPECT_EQ(ShellRecorder::calls()[1].path, runReportFilePath());
}

}  // namespace
