// The Main dialog's procedure for DialogBoxParamA.
#pragma once

#include "platform/win32_headers.h"

namespace tolvenek {

// The one trampoline from Win32 into the dialog logic (app/main_dialog.h).
// DialogBoxParamA's init parameter is the JobRunner the dialog starts its
// jobs on, which must outlive the dialog. No exception leaves it.
INT_PTR CALLBACK MainDialogProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace tolvenek
