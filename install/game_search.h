// Finding the game on Linux, where it lives in a Wine prefix, a Steam library
// (with Steam's Proton prefix beside it) or a launcher's prefix: one table of
// places, tried in order, the first folder holding battlegrounds_x1.exe wins.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace tolvenek {

// What the search depends on besides the disk, so tests can give a home of
// their own.
struct SearchEnvironment {
  std::string home;            // $HOME
  std::string wine_prefix;     // $WINEPREFIX, "" when unset
  std::string data_home;       // $XDG_DATA_HOME, "" for ~/.local/share
  std::string current_folder;  // where the program was started (absolute)
};

// The process's own: its variables and current folder.
SearchEnvironment SystemSearchEnvironment(FileSystem& fs);

struct GameSearch {
  std::string folder;               // the game's folder, or "" when not found
  std::string how;                  // how it was found ("Steam library ~/.steam/steam")
  std::vector<std::string> looked;  // where it looked, one short line a place
};

// Tries, in order: $WINEPREFIX, ~/.wine, every Steam library of the native and
// the Flatpak Steam (the game's folder in steamapps/common, then its Proton
// prefix in steamapps/compatdata), Lutris and Bottles prefixes, and last the
// current folder. In a prefix: the registry's "Game Path" (both views), then
// the game's usual install folders under drive_c. Leaves the current folder
// at the last folder probed.
GameSearch FindGameFolder(FileSystem& fs, const SearchEnvironment& env);

// The one message for a search that found nothing: where it looked and how to
// give the folder.
std::string GameNotFoundMessage(const GameSearch& search);

// The key/value pairs of Valve's .vdf text, each key as the path of its
// enclosing keys joined with '/' and lowered ("libraryfolders/1/path").
std::vector<std::pair<std::string, std::string>> ReadVdf(std::string_view text);

// The library folders that a Steam libraryfolders.vdf lists (its "path"
// values, or the numbered values of the older layout), in the file's order.
std::vector<std::string> SteamLibraryFolders(std::string_view libraryfolders_vdf);

// The folder a Windows path ("C:\Games\x") names inside the Wine prefix
// `prefix`, with '/' separators; "" for a path without a drive.
std::string PathInPrefix(std::string_view prefix, std::string_view windows_path);

}  // namespace tolvenek
