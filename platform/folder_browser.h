// The folder-browser seam: the platform's "choose a folder" window.
#pragma once

#include <string>

namespace tolvenek {

class FolderBrowser {
 public:
  virtual ~FolderBrowser() = default;
  // Shows the browser modally to the window it was made for, opened at
  // `start`. Returns the confirmed folder's path, or `start` unchanged when
  // the player cancels. UI thread only.
  virtual std::string PickFolder(const std::string& start) = 0;
};

}  // namespace tolvenek
