// The GUI entry point: the Main dialog, modally; exit code 0.
#include "app/job_runner.h"
#include "app/resource.h"
#include "dialog_win32.h"
#include "platform/file_system.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  tolvenek::JobRunner jobs(tolvenek::SystemFileSystem());
  DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_MAIN_DIALOG), nullptr,
                  tolvenek::MainDialogProcedure, reinterpret_cast<LPARAM>(&jobs));
  // A job the player walked away from was cancelled on Exit: it only has its
  // own files to remove before it ends.
  jobs.CancelAndJoin();
  return 0;
}
