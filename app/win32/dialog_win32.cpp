// The Win32 side of the Main dialog: DialogWindow as one-liners over the
// dialog's controls, and the dialog procedure.
#include "dialog_win32.h"

#include <optional>
#include <string>

#include "app/generation_job.h"
#include "app/job_runner.h"
#include "app/main_dialog.h"
#include "app/resource.h"
#include "install/custom_scripts.h"
#include "platform/dialog_window.h"
#include "platform/file_system.h"
#include "platform/folder_browser_win32.h"
#include "platform/registry.h"

namespace tolvenek {

static_assert(kLastMapBoxId == kFirstMapBoxId + kBuiltinMapCount - 1);

namespace {

// WM_APP + 1: a job has finished; its outcome waits in the JobRunner (WM_USER
// values may be taken by the dialog class itself).
constexpr UINT kJobFinishedMessage = WM_APP + 1;

class Win32DialogWindow : public DialogWindow {
 public:
  explicit Win32DialogWindow(HWND dialog) : dialog_(dialog) {}

  std::string GetItemText(int id) override {
    char text[256] = {};
    GetDlgItemTextA(dialog_, id, text, 255);
    return text;
  }
  void SetItemText(int id, std::string_view text) override {
    SetDlgItemTextA(dialog_, id, std::string(text).c_str());
  }
  bool IsChecked(int id) override { return IsDlgButtonChecked(dialog_, id) != 0; }
  void SetChecked(int id, bool checked) override {
    CheckDlgButton(dialog_, id, checked ? BST_CHECKED : BST_UNCHECKED);
  }
  void EnableItem(int id, bool enabled) override { EnableWindow(Item(id), enabled); }

  int ListCount(int id) override {
    return int(Send(id, IsCombo(id) ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  }
  std::string ListString(int id, int index) override {
    const LRESULT length = Send(id, IsCombo(id) ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, index, 0);
    if (length < 0) return "";
    std::string text(size_t(length) + 1, '\0');
    const LRESULT got = Send(id, IsCombo(id) ? CB_GETLBTEXT : LB_GETTEXT, index,
                             reinterpret_cast<LPARAM>(text.data()));
    text.resize(got < 0 ? 0 : size_t(got));
    return text;
  }
  void AddListString(int id, std::string_view text) override {
    const std::string name(text);
    Send(id, IsCombo(id) ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  void DeleteListString(int id, int index) override {
    Send(id, IsCombo(id) ? CB_DELETESTRING : LB_DELETESTRING, index, 0);
  }

  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                   bool owned) override {
    const UINT icon_flag = icon == MessageIcon::kError     ? MB_ICONERROR
                           : icon == MessageIcon::kWarning ? MB_ICONWARNING
                                                           : MB_ICONINFORMATION;
    MessageBoxA(owned ? dialog_ : nullptr, std::string(text).c_str(), std::string(caption).c_str(),
                MB_OK | icon_flag);
  }

  bool AskYesNo(std::string_view text, std::string_view caption) override {
    return MessageBoxA(dialog_, std::string(text).c_str(), std::string(caption).c_str(),
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
  }

  void EndDialog() override { ::EndDialog(dialog_, 0); }

 private:
  static bool IsCombo(int id) { return id == kScriptChooserId; }
  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  LRESULT Send(int id, UINT message, WPARAM wparam, LPARAM lparam) {
    return SendDlgItemMessageA(dialog_, id, message, wparam, lparam);
  }

  HWND dialog_;
};

// Everything one dialog needs, made at WM_INITDIALOG, gone at WM_NCDESTROY.
// The job runner belongs to the entry point, which joins its job after the
// modal loop.
struct DialogState {
  DialogState(HWND dialog, JobRunner& jobs)
      : window(dialog),
        browser(dialog),
        jobs(jobs),
        logic(DialogSeams{window, SystemFileSystem(), SystemRegistry(), browser, jobs}) {}
  Win32DialogWindow window;
  Win32FolderBrowser browser;
  JobRunner& jobs;
  MainDialog logic;
};

DialogState* StateOf(HWND dialog) {
  return reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

INT_PTR HandleMessage(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* state = new DialogState(dialog, *reinterpret_cast<JobRunner*>(lparam));
      SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
      // The job's thread only posts; the outcome waits in the runner.
      state->jobs.NotifyWith([dialog] { PostMessageA(dialog, kJobFinishedMessage, 0, 0); });
      state->logic.Initialise();
      return TRUE;  // the focus goes to "Generate script"
    }
    case WM_COMMAND:
      if (DialogState* state = StateOf(dialog)) {
        return state->logic.Command(LOWORD(wparam), HIWORD(wparam));
      }
      return 0;
    case WM_CLOSE:
      if (DialogState* state = StateOf(dialog)) state->logic.Close();
      return TRUE;
    case kJobFinishedMessage:
      if (DialogState* state = StateOf(dialog)) {
        if (std::optional<JobOutcome> outcome = state->jobs.TakeOutcome()) {
          state->logic.FinishJob(*outcome);
        }
      }
      return TRUE;
    case WM_NCDESTROY:
      delete StateOf(dialog);
      SetWindowLongPtrA(dialog, DWLP_USER, 0);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

INT_PTR CALLBACK MainDialogProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    return HandleMessage(dialog, message, wparam, lparam);
  } catch (...) {
    return 0;  // an exception must not unwind through the dialog manager
  }
}

}  // namespace tolvenek
