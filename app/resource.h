// The Main dialog's template and control ids, the one place they are named:
// the resource script, the Win32 code, the dialog logic, its fakes and the
// tests all include this header. The resource compiler reads only the
// #defines; C++ gets the same ids as typed constants.
#pragma once

#define IDD_MAIN_DIALOG 101

#define IDC_GENERATE 1          // "Generate script", the default button
#define IDC_EXIT 2              // "Exit"; also Escape
#define IDC_FIRST_MAP_BOX 1001  // map box 1001 + i is catalogue entry i
#define IDC_LAST_MAP_BOX 1046
#define IDC_CHECK_BLIND_RANDOM 1047  // "Check/uncheck all" of 1001..1023
#define IDC_CUSTOM_LIST 1048         // the Custom script list (sorted list box)
#define IDC_SCRIPT_CHOOSER 1049      // the Custom script chooser (sorted combo box)
#define IDC_ADD 1050                 // "Add"
#define IDC_GAME_FOLDER 1051         // the Game folder field
#define IDC_OUTPUT_NAME 1052         // the Output name field
#define IDC_BROWSE 1054              // "Browse"
#define IDC_CHECK_LOCALE 1055        // "Check/uncheck all" of 1024..1042

#define IDC_STATIC_TEXT -1  // static texts and group boxes have no id of their own

#ifndef RC_INVOKED
namespace tolvenek {

constexpr int kGenerateButtonId = IDC_GENERATE;
constexpr int kExitButtonId = IDC_EXIT;
constexpr int kFirstMapBoxId = IDC_FIRST_MAP_BOX;  // box kFirstMapBoxId + i is row i
constexpr int kLastMapBoxId = IDC_LAST_MAP_BOX;
constexpr int kCheckBlindRandomId = IDC_CHECK_BLIND_RANDOM;
constexpr int kCustomScriptListId = IDC_CUSTOM_LIST;
constexpr int kScriptChooserId = IDC_SCRIPT_CHOOSER;
constexpr int kAddButtonId = IDC_ADD;
constexpr int kGameFolderFieldId = IDC_GAME_FOLDER;
constexpr int kOutputNameFieldId = IDC_OUTPUT_NAME;
constexpr int kBrowseButtonId = IDC_BROWSE;
constexpr int kCheckLocaleId = IDC_CHECK_LOCALE;
// The map boxes of the two "Check/uncheck all" groups.
constexpr int kBlindRandomFirst = IDC_FIRST_MAP_BOX, kBlindRandomLast = 1023;
constexpr int kLocaleFirst = 1024, kLocaleLast = 1042;

}  // namespace tolvenek
#endif
