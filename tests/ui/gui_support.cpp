/*
 * Test support for driving Win32 dialogs. BoxAnswerer installs a CBT hook on the calling thread
 * and records each owned #32770 dialog as it activates. Message boxes are answered at once by
 * posted commands; other dialogs with a ready_ predicate are answered OK by a 50 ms timer once
 * ready or after ten seconds. ShellRecorder swaps the shell opener for one that stores calls in a
 * file-level vector. The remaining helpers read window text, pump the thread's queue and feed keys
 * to a dialog.
 */
#include "gui_support.h"

#include <algorithm>

#include "ui/shell_open.h"

namespace guitest {

namespace {

// The hook and timer callbacks get no user data, so they reach the answerer through this pointer.
// A newer BoxAnswerer replaces it, and destroying either one clears it.
BoxAnswerer* activeAnswerer = nullptr;
std::vector<ShellCall> recordedCalls;
// Returned by every recorded shell call; it is 42 until a ShellRecorder sets it.
INT_PTR recordedResult = 42;

std::wstring className(HWND window) {
  // Names longer than 63 characters are truncated, which is enough for the class names compared
  // here.
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// The icon of a message box, recognised by comparing the shared system icons.
UINT boxIcon(HWND box) {
  HICON exclamation = LoadIconW(nullptr, IDI_EXCLAMATION);
  HICON question = LoadIconW(nullptr, IDI_QUESTION);
  UINT found = 0;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (className(child) != L"Static") continue;
    HICON icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    if (icon == nullptr) continue;
    // When both icons appear, the later child in z-order wins; the result is 0 when neither
    // matches.
    if (icon == exclamation) found = MB_ICONEXCLAMATION;
    if (icon == question) found = MB_ICONQUESTION;
  }
  return found;
}

INT_PTR recordShellCall(HWND owner, const std::wstring& path, int showCommand) {
  recordedCalls.push_back(ShellCall{owner, path, showCommand});
  return recordedResult;
}

}  // namespace

BoxAnswerer::BoxAnswerer(int yesNoAnswer) : yesNoAnswer_(yesNoAnswer) {
  activeAnswerer = this;
  // The hook covers only this thread, so it sees boxes opened from this thread's code and modal
  // loops.
  hook_ = SetWindowsHookExW(WH_CBT, &BoxAnswerer::hookProc, nullptr, GetCurrentThreadId());
}

BoxAnswerer::~BoxAnswerer() {
  // Kills a ready poll that may still be pending when the answerer goes away.
  if (pollTimer_ != 0) KillTimer(nullptr, pollTimer_);
  if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
  activeAnswerer = nullptr;
}

LRESULT CALLBACK BoxAnswerer::hookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && activeAnswerer != nullptr) {
    activeAnswerer->onActivate(reinterpret_cast<HWND>(wParam));
  }
  // The hook returns whatever the next hook returns, so activation goes ahead as normal.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A message box is a dialog of class #32770 with an owner; its text is the static control
// 0xFFFF. Other owned dialogs (the About box) are recorded with their caption only.
void BoxAnswerer::onActivate(HWND window) {
  if (className(window) != L"#32770") return;
  HWND owner = GetWindow(window, GW_OWNER);
  if (owner == nullptr) return;
  // Each box is recorded and answered once, however often it is activated.
  if (GetPropW(window, L"guitest.seen") != nullptr) return;
  SetPropW(window, L"guitest.seen", reinterpret_cast<HANDLE>(1));

  SeenBox box;
  box.caption = windowText(window);
  box.owner = owner;
  HWND text = GetDlgItem(window, 0xFFFF);
  if (text != nullptr) box.text = windowText(text);
  box.hasYesNo = GetDlgItem(window, IDYES) != nullptr && GetDlgItem(window, IDNO) != nullptr;
  box.icon = boxIcon(window);
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    LONG style = GetWindowLongW(child, GWL_STYLE);
    // Masking with BS_TYPEMASK keeps checkboxes and radio buttons out of the button list.
    LONG kind = style & BS_TYPEMASK;
    // The box itself is not shown yet while it activates: look at the children's own style.
    bool shown = (style & WS_VISIBLE) != 0;
    if (className(child) == L"Button" && shown &&
        (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON)) {
      box.buttons.push_back(windowText(child));
    }
    if (className(child) == L"Static" && shown) box.labels.push_back(windowText(child));
  }
  seen_.push_back(box);
  bool messageBox = text != nullptr;
  // A non-message dialog with a ready_ predicate waits for the timer. Without a predicate it falls
  // through and gets IDOK at once.
  if (!messageBox && ready_) {
    waiting_ = window;
    pollStart_ = GetTickCount();
    // A timer with no window fires pollReady through the thread's message loop, so someone must
    // pump messages.
    pollTimer_ = SetTimer(nullptr, 0, 50, &BoxAnswerer::pollReady);
    return;
  }
  int command = IDOK;
  if (box.hasYesNo) {
    command = yesNoAnswer_;
    // Queued answers are used in order, one per yes/no box; yesNoAnswer_ applies once the queue is
    // empty.
    if (!queuedYesNoAnswers_.empty()) {
      command = queuedYesNoAnswers_.front();
      queuedYesNoAnswers_.pop_front();
    }
  }
  answer(window, command);
}

void BoxAnswerer::answer(HWND window, int command) {
  if (command == kPressEnter) {
    // Through the box's own keyboard handling, which clicks its default button.
    PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    return;
  }
  // lParam carries the button handle as a real click would; it is null if the box has no such
  // control.
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, command)));
}

void CALLBACK BoxAnswerer::pollReady(HWND, UINT, UINT_PTR timer, DWORD) {
  BoxAnswerer* self = activeAnswerer;
  if (self == nullptr || self->waiting_ == nullptr) {
    KillTimer(nullptr, timer);
    return;
  }
  // Gives up after 10000 ms and presses OK anyway; the unsigned subtraction stays correct across
  // GetTickCount wraparound.
  if (!self->ready_(self->waiting_) && GetTickCount() - self->pollStart_ < 10000) return;
  KillTimer(nullptr, timer);
  answer(self->waiting_, IDOK);
  self->waiting_ = nullptr;
}

ShellRecorder::ShellRecorder(INT_PTR result) {
  recordedCalls.clear();
  recordedResult = result;
  setShellOpener(&recordShellCall);
}

ShellRecorder::~ShellRecorder() { setShellOpener(nullptr); }

const std::vector<ShellCall>& ShellRecorder::calls() { return recordedCalls; }

std::wstring windowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  // One extra slot for the terminator; resizing to the copied count drops it and yields an empty
  // string on failure.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(copied, 0)));
  return text;
}

std::wstring itemText(HWND dialog, int id) { return windowText(GetDlgItem(dialog, id)); }

void pump(HWND dialog) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // IsWindow guards against a dialog that closed while messages were being handled;
    // IsDialogMessageW supplies Tab and Enter navigation.
    if (dialog != nullptr && IsWindow(dialog) && IsDialogMessageW(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void pressKey(HWND dialog, UINT virtualKey) {
  HWND target = GetFocus();
  if (target == nullptr) target = dialog;
  MSG message = {};
  message.hwnd = target;
  message.message = WM_KEYDOWN;
  message.wParam = virtualKey;
  // lParam 1 is a repeat count of one.
  message.lParam = 1;
  if (!IsDialogMessageW(dialog, &message)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // Pumping handles what the key posted; the key may also have destroyed the dialog, for example
  // Escape.
  pump(IsWindow(dialog) ? dialog : nullptr);
}

void typeKey(HWND dialog, UINT virtualKey, DWORD milliseconds) {
  // SendInput goes to the foreground window, so the dialog is brought forward first.
  SetForegroundWindow(dialog);
  INPUT keys[2] = {};
  keys[0].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = static_cast<WORD>(virtualKey);
  keys[1] = keys[0];
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
  DWORD start = GetTickCount();
  while (GetTickCount() - start < milliseconds) {
    // Sleeps up to 20 ms or until input arrives, then pumps, until the requested time has passed.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    pump(IsWindow(dialog) ? dialog : nullptr);
  }
}

}  // namespace guitest
