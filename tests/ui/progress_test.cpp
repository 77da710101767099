// JProgress on the real dialog: the running look, the idle look it restores, the bar's values and
// the messages its pump drops.
#include <windows.h>
#include <commctrl.h>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "ui/j_progress.h"
#include "ui/resource.h"

using guitest::itemText;

namespace {

using ProgressTest = DialogFixture;

// Walks only the direct children, in z-order (first from GW_CHILD, then each GW_HWNDNEXT), so
// controls nested inside another control are not checked.
std::vector<HWND> children(HWND dialog) {
  std::vector<HWND> list;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    list.push_back(child);
  }
  return list;
}

int idOf(HWND child) { return GetWindowLongW(child, GWL_ID); }

TEST_F(ProgressTest, begin_shows_the_running_look_and_destruction_restores_the_idle_look) {
  HWND dialog = openDialog();
  RunState& state = dialog_->job().state;
  // Set to 1 first so the test can see that Begin clears the flag a previous cancel left behind.
  state.cancelRequested = 1;
  {
    JProgress progress(dialog, state, IDC_PROGRESS);
    EXPECT_EQ(progress.Begin(), 1);
    EXPECT_EQ(state.cancelRequested, 0);
    // With TRUE, PBM_GETRANGE returns the low limit, and with FALSE the high one, so the bar runs
    // from 0 to 100.
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_GETPOS, 0, 0), 0);
    // Each child falls into one of three cases: the status line and bar are shown, Execute stays
    // usable as the cancel button, and every other child is disabled.
    for (HWND child : children(dialog)) {
      int id = idOf(child);
      SCOPED_TRACE(id);
      if (id == IDC_STATUS_LINE || id == IDC_PROGRESS) {
        EXPECT_TRUE(IsWindowVisible(child));
      } else if (id == IDC_EXECUTE) {
        EXPECT_TRUE(IsWindowEnabled(child));
        EXPECT_EQ(guitest::windowText(child), L"キャンセル");
      } else {
        // Labels and the group box too.
        EXPECT_FALSE(IsWindowEnabled(child));
      }
    }
    progress.SetText(L"[1/3] C:\\in\\a.dm ==> C:\\out\\a.dm");
    EXPECT_EQ(itemText(dialog, IDC_STATUS_LINE), L"[1/3] C:\\in\\a.dm ==> C:\\out\\a.dm");
  }
  // The scope has closed and the destructor has run; the same children are checked again for the
  // idle look.
  for (HWND child : children(dialog)) {
    int id = idOf(child);
    SCOPED_TRACE(id);
    if (id == IDC_STATUS_LINE || id == IDC_PROGRESS) {
      EXPECT_FALSE(IsWindowVisible(child));
    } else if (id == IDC_ZONE_LIST) {
      // The zone list is an exception because its enabled state follows the fallback-zone
      // checkbox; the next test ticks that box.
      EXPECT_FALSE(IsWindowEnabled(child));  // the checkbox is not ticked
    } else {
      EXPECT_TRUE(IsWindowEnabled(child));
    }
  }
  EXPECT_EQ(itemText(dialog, IDC_EXECUTE), L"実行");
}

TEST_F(ProgressTest, destruction_enables_the_zone_list_when_the_checkbox_is_ticked) {
  HWND dialog = openDialog();
  CheckDlgButton(dialog, IDC_USE_FALLBACK_ZONE, BST_CHECKED);
  {
    JProgress progress(dialog, dialog_->job().state, IDC_PROGRESS);
    progress.Begin();
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_ZONE_LIST)));
  }
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_ZONE_LIST)));
}

TEST_F(ProgressTest, set_position_moves_the_bar_by_the_truncated_percentage) {
  struct Case {
    long long done, total;
    int bar;
  };
  // Each case shows truncation rather than rounding: 1/3 gives 33.3 and then 33, 2/3 gives 66.7
  // and then 66, and 1023/1024 gives 99. A total of 0 gives 0 instead of a division by zero. The
  // last pair is too large for 32 bits, yet it must still give 50.
  const Case cases[] = {
      {512, 1024, 50}, {1023, 1024, 99}, {0, 0, 0},     {0, 1024, 0},
      {1024, 1024, 100}, {1, 3, 33},     {2, 3, 66},     {5000000000LL, 10000000000LL, 50},
  };
  HWND dialog = openDialog();
  RunState& state = dialog_->job().state;
  JProgress progress(dialog, state, IDC_PROGRESS);
  progress.Begin();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.done << "/" << c.total);
    EXPECT_EQ(progress.SetPosition(c.done, c.total), 0);
    EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_GETPOS, 0, 0), c.bar);
  }
  // Every report hands back the cancel flag.
  state.cancelRequested = 1;
  // SetPosition and SetRatio both return the flag and still move the bar, so a ratio of 0.25
  // leaves it at 25.
  EXPECT_EQ(progress.SetPosition(1, 2), 1);
  EXPECT_EQ(progress.SetRatio(0.25), 1);
  EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_GETPOS, 0, 0), 25);
}

// A window that records the messages that reach it.
std::vector<std::pair<UINT, WPARAM>> received;

// Messages outside this set, such as painting and other system traffic, reach the window without
// being noted, so the comparison at the end sees only the posted ones.
bool isTested(UINT message) {
  switch (message) {
    case WM_CONTEXTMENU: case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
    case WM_SYSKEYDOWN: case WM_SYSCHAR: case WM_SYSCOMMAND: case WM_INITMENU:
    case WM_MENUSELECT: case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
    case WM_KEYDOWN: case WM_LBUTTONDOWN: case WM_TIMER:
      return true;
    default:
      return message >= WM_USER;
  }
}

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (isTested(message)) received.emplace_back(message, wParam);
  // Returning 0 keeps DefWindowProcW from acting on the SC_MINIMIZE and HTMINBUTTON that get
  // through. Otherwise it would minimise the test window or start a modal caption-tracking loop.
  if (message == WM_SYSCOMMAND || message == WM_NCLBUTTONDOWN) return 0;
  return DefWindowProcW(window, message, wParam, lParam);
}

// Everything that would move, size or close the window, open a menu, or double-click is dropped;
// minimising and restoring (the minimise box, the system command the taskbar button gives) go
// through, so that a long run can wait in the background.
TEST(progress_pump_test, drops_exactly_the_listed_messages) {
  using Message = std::pair<UINT, WPARAM>;
  const Message dropped[] = {
      {WM_CONTEXTMENU, 0},   {WM_NCLBUTTONDOWN, HTCAPTION}, {WM_NCLBUTTONDOWN, HTCLOSE},
      {WM_NCRBUTTONDOWN, 0}, {WM_NCMBUTTONDOWN, 0},         {WM_SYSKEYDOWN, 0},
      {WM_SYSCHAR, 0},       {WM_SYSCOMMAND, SC_CLOSE},     {WM_SYSCOMMAND, SC_MOVE},
      {WM_SYSCOMMAND, SC_MAXIMIZE}, {WM_SYSCOMMAND, SC_KEYMENU}, {WM_INITMENU, 0},
      {WM_MENUSELECT, 0},    {WM_LBUTTONDBLCLK, 0},         {WM_RBUTTONDBLCLK, 0},
      {WM_MBUTTONDBLCLK, 0}};
  // The SC_RESTORE entry with low bits set must still arrive, so the pump may not drop it by
  // comparing the whole wParam.
  const Message passed[] = {{WM_USER + 1, 0},
                            {WM_KEYDOWN, 0},
                            {WM_LBUTTONDOWN, 0},
                            {WM_NCLBUTTONDOWN, HTMINBUTTON},
                            {WM_SYSCOMMAND, SC_MINIMIZE},
                            {WM_SYSCOMMAND, SC_RESTORE | 2}};  // the low bits are the system's

  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = &recordingProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"ostrand.test.recorder";
  // The result is unchecked. If the class is already registered in the process, this call fails,
  // but the existing class has the same procedure, so CreateWindowW still works.
  RegisterClassW(&windowClass);
  HWND window = CreateWindowW(L"ostrand.test.recorder", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  // This first pump drains whatever window creation queued, and the clear then ensures that only
  // the test's own posts are counted.
  JProgress::pumpMessages();
  received.clear();

  // Everything is posted before a single pump, so the expectation also checks that the passed
  // messages keep their posting order.
  for (const Message& m : dropped) PostMessageW(window, m.first, m.second, 0);
  for (const Message& m : passed) PostMessageW(window, m.first, m.second, 0);
  JProgress::pumpMessages();
  EXPECT_EQ(received, std::vector<Message>(std::begin(passed), std::end(passed)));

  MSG left;
  // Dropped messages must be removed from the queue, not left behind for a later loop.
  EXPECT_FALSE(PeekMessageW(&left, nullptr, 0, 0, PM_NOREMOVE)) << "the queue is drained";
  DestroyWindow(window);
}

TEST(progress_pump_test, leaves_a_quit_message_for_the_loop_that_owns_the_program) {
  PostQuitMessage(7);
  JProgress::pumpMessages();
  MSG message;
  // PM_REMOVE takes the quit message away, so it cannot end a later test's message loop. The pump
  // must leave it in place, and its wParam carries the exit code 7.
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 7u);
}

}  // namespace
