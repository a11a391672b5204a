// The folder browser of Windows: SHBrowseForFolderA, owned by the window it is
// made for and opened at the starting folder. It writes "path: " + start to
// standard output, flushed, when the browser opens (the Wine tests read it).
#pragma once

#include <string>

#include "platform/folder_browser.h"
#include "platform/win32_headers.h"

namespace tolvenek {

class Win32FolderBrowser : public FolderBrowser {
 public:
  explicit Win32FolderBrowser(HWND owner) : owner_(owner) {}
  std::string PickFolder(const std::string& start) override;

 private:
  HWND owner_;
};

}  // namespace tolvenek
