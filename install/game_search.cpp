#include "install/game_search.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/letter_case.h"
#include "install/game_folder.h"
#include "platform/wine_registry.h"

namespace tolvenek {

namespace {

enum class PlaceKind {
  kPrefix,         // one Wine prefix
  kPrefixesIn,     // every folder inside is a Wine prefix
  kLutrisConfigs,  // Lutris's game files (*.yml), each naming its prefix
  kSteamRoot,      // a Steam install: its libraries and their Proton prefixes
  kFolder,         // a game folder itself
};

// A place's path starts with "~" (the home folder), "$WINEPREFIX", "$DATA"
// ($XDG_DATA_HOME or ~/.local/share) or is "." (the current folder).
struct Place {
  PlaceKind kind;
  std::string_view path;
  std::string_view label;  // for messages: label and path say where it looked
};

// In the order they are tried.
constexpr Place kPlaces[] = {
    {PlaceKind::kPrefix, "$WINEPREFIX", "Wine prefix"},
    {PlaceKind::kPrefix, "~/.wine", "Wine prefix"},
    {PlaceKind::kSteamRoot, "~/.steam/steam", "Steam"},
    {PlaceKind::kSteamRoot, "$DATA/Steam", "Steam"},
    {PlaceKind::kSteamRoot, "~/.var/app/com.valvesoftware.Steam/.local/share/Steam",
     "Flatpak Steam"},
    {PlaceKind::kLutrisConfigs, "~/.config/lutris/games", "Lutris games"},
    {PlaceKind::kPrefixesIn, "~/Games", "Lutris prefixes in"},
    {PlaceKind::kPrefixesIn, "$DATA/bottles/bottles", "Bottles in"},
    {PlaceKind::kPrefixesIn, "~/.var/app/com.usebottles.bottles/data/bottles/bottles",
     "Flatpak Bottles in"},
    {PlaceKind::kFolder, ".", "the current folder"},
};

constexpr std::string_view kSteamGameFolder =
    "steamapps/common/Star Wars Galactic Battlegrounds Saga/Game";
constexpr std::string_view kProtonPrefix = "steamapps/compatdata/356500/pfx";

std::string Join(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  return path + std::string(name);
}

// The file's bytes, or "" when it cannot be read.
std::string ReadWhole(FileSystem& fs, const std::string& path) {
  FsError error = FsError::kOk;
  std::unique_ptr<ReadableFile> file = fs.OpenForReading(path, &error);
  if (!file || file->Size() > 16 * 1024 * 1024) return "";
  std::string bytes(size_t(file->Size()), '\0');
  size_t got = 0;
  if (file->ReadAt(0, bytes.size(), bytes.data(), &got) != FsError::kOk) return "";
  bytes.resize(got);
  return bytes;
}

std::vector<std::string> FolderNames(FileSystem& fs, const std::string& folder) {
  std::vector<FolderEntry> entries;
  fs.ListFolder(folder, &entries);
  std::vector<std::string> names;
  for (const FolderEntry& entry : entries) {
    if (entry.is_folder) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

class Search {
 public:
  Search(FileSystem& fs, const SearchEnvironment& env) : fs_(fs), env_(env) {}

  GameSearch Run() {
    for (const Place& place : kPlaces) {
      const std::string path = Expand(place.path);
      if (path.empty()) continue;  // $WINEPREFIX unset
      result_.looked.push_back(std::string(place.label) + " " + Shown(path));
      if (TryPlace(place, path)) break;
    }
    return std::move(result_);
  }

 private:
  std::string Expand(std::string_view path) {
    if (path == ".") return env_.current_folder;
    if (path == "$WINEPREFIX") return env_.wine_prefix;
    if (path.rfind("~/", 0) == 0) return Join(env_.home, path.substr(2));
    if (path.rfind("$DATA/", 0) == 0) {
      const std::string data =
          env_.data_home.rfind('/', 0) == 0 ? env_.data_home : Join(env_.home, ".local/share");
      return Join(data, path.substr(6));
    }
    return std::string(path);
  }

  // `path` with the home folder written as "~", to keep messages short.
  std::string Shown(const std::string& path) const {
    if (!env_.home.empty() && path.rfind(Join(env_.home, ""), 0) == 0) {
      return "~/" + path.substr(Join(env_.home, "").size());
    }
    return path;
  }

  bool TryPlace(const Place& place, const std::string& path) {
    switch (place.kind) {
      case PlaceKind::kPrefix:
        return TryPrefix(path, std::string(place.label) + " " + Shown(path));
      case PlaceKind::kPrefixesIn:
        for (const std::string& name : FolderNames(fs_, path)) {
          const std::string prefix = Join(path, name);
          if (TryPrefix(prefix, "prefix " + Shown(prefix))) return true;
        }
        return false;
      case PlaceKind::kLutrisConfigs:
        return TryLutrisConfigs(path);
      case PlaceKind::kSteamRoot:
        return TrySteam(path, std::string(place.label));
      case PlaceKind::kFolder:
        return TryFolder(path, place.label);
    }
    return false;
  }

  bool TryFolder(const std::string& folder, std::string_view how) {
    if (!ProbeGameFolder(fs_, folder)) return false;
    result_.folder = folder;
    result_.how = how;
    return true;
  }

  // The registry's "Game Path" (both views), then the usual install folders.
  bool TryPrefix(const std::string& prefix, const std::string& name) {
    if (!tried_prefixes_.insert(prefix) || !fs_.IsFolder(prefix)) return false;
    for (const std::string& game_path : WineGamePaths(ReadWhole(fs_, Join(prefix, "system.reg")))) {
      const std::string folder = PathInPrefix(prefix, game_path);
      if (!folder.empty() && TryFolder(folder, "\"Game Path\" in the registry of " + name)) {
        return true;
      }
    }
    for (std::string_view fixed : kFixedGameFolders) {
      if (TryFolder(PathInPrefix(prefix, fixed), "an install folder of " + name)) return true;
    }
    return false;
  }

  bool TryLutrisConfigs(const std::string& folder) {
    std::vector<FolderEntry> entries;
    fs_.ListFolder(folder, &entries);
    std::vector<std::string> files;
    for (const FolderEntry& entry : entries) {
      if (!entry.is_folder && AsciiLowered(entry.name).ends_with(".yml")) {
        files.push_back(entry.name);
      }
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
      const std::string text = ReadWhole(fs_, Join(folder, file));
      size_t at = 0;
      while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = Trimmed(std::string_view(text).substr(at, end - at));
        at = end + 1;
        if (line.rfind("prefix:", 0) != 0) continue;
        std::string prefix = Trimmed(std::string_view(line).substr(7));
        if (prefix.size() >= 2 && (prefix[0] == '"' || prefix[0] == '\'') &&
            prefix.back() == prefix[0]) {
          prefix = prefix.substr(1, prefix.size() - 2);
        }
        if (prefix.rfind("~/", 0) == 0) prefix = Join(env_.home, prefix.substr(2));
        if (!prefix.empty() && TryPrefix(prefix, "Lutris prefix " + Shown(prefix))) return true;
      }
    }
    return false;
  }

  bool TrySteam(const std::string& root, const std::string& label) {
    if (!fs_.IsFolder(root)) return false;
    std::vector<std::string> libraries = {root};
    for (std::string_view vdf : {"steamapps/libraryfolders.vdf", "config/libraryfolders.vdf"}) {
      for (std::string& library : SteamLibraryFolders(ReadWhole(fs_, Join(root, vdf)))) {
        if (std::find(libraries.begin(), libraries.end(), library) == libraries.end()) {
          libraries.push_back(std::move(library));
        }
      }
    }
    for (const std::string& library : libraries) {
      if (!tried_libraries_.insert(library)) continue;
      if (TryFolder(Join(library, kSteamGameFolder), label + " library " + Shown(library))) {
        return true;
      }
      const std::string proton = Join(library, kProtonPrefix);
      if (TryPrefix(proton, "Proton prefix " + Shown(proton))) return true;
    }
    return false;
  }

  // A small set of strings that says whether one was new.
  struct Seen {
    std::vector<std::string> items;
    bool insert(const std::string& item) {
      if (std::find(items.begin(), items.end(), item) != items.end()) return false;
      items.push_back(item);
      return true;
    }
  };

  FileSystem& fs_;
  const SearchEnvironment& env_;
  GameSearch result_;
  Seen tried_prefixes_;
  Seen tried_libraries_;
};

}  // namespace

SearchEnvironment SystemSearchEnvironment(FileSystem& fs) {
  SearchEnvironment env;
  const auto variable = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  };
  env.home = variable("HOME");
  env.wine_prefix = variable("WINEPREFIX");
  env.data_home = variable("XDG_DATA_HOME");
  env.current_folder = fs.CurrentFolder();
  return env;
}

GameSearch FindGameFolder(FileSystem& fs, const SearchEnvironment& env) {
  return Search(fs, env).Run();
}

std::string GameNotFoundMessage(const GameSearch& search) {
  std::string message = "the game was not found: no " + std::string(kGameExecutable) + " in";
  for (const std::string& place : search.looked) message += "\n  " + place;
  return message + "\nGive the game's folder with --game-folder DIR.";
}

std::vector<std::pair<std::string, std::string>> ReadVdf(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<std::string> keys;  // the enclosing keys
  std::string pending;            // a key read, waiting for its value or block
  bool have_pending = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;  // a comment
    } else if (c == '{') {
      keys.push_back(have_pending ? AsciiLowered(pending) : "");
      have_pending = false;
    } else if (c == '}') {
      if (!keys.empty()) keys.pop_back();
      have_pending = false;
    } else if (c == '"') {
      std::string token;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
          const char next = text[++i];
          token += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
          token += text[i];
        }
      }
      if (!have_pending) {
        pending = std::move(token);
        have_pending = true;
      } else {
        std::string path;
        for (const std::string& key : keys) path += key + "/";
        pairs.push_back({path + AsciiLowered(pending), std::move(token)});
        have_pending = false;
      }
    }
  }
  return pairs;
}

std::vector<std::string> SteamLibraryFolders(std::string_view libraryfolders_vdf) {
  std::vector<std::string> folders;
  for (const auto& [key, value] : ReadVdf(libraryfolders_vdf)) {
    // "libraryfolders/1/path" now; "libraryfolders/1" in the older layout.
    const size_t slash = key.find('/');
    if (slash == std::string::npos || key.substr(0, slash) != "libraryfolders") continue;
    const std::string rest = key.substr(slash + 1);
    const bool numbered = !rest.empty() && std::all_of(rest.begin(), rest.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
    const bool path = rest.ends_with("/path") && rest.find('/') == rest.size() - 5;
    if ((numbered || path) && !value.empty()) folders.push_back(value);
  }
  return folders;
}

std::string PathInPrefix(std::string_view prefix, std::string_view windows_path) {
  if (windows_path.size() < 3 || windows_path[1] != ':' ||
      (windows_path[2] != '\\' && windows_path[2] != '/')) {
    return "";
  }
  const char drive = AsciiLower(windows_path[0]);
  if (drive < 'a' || drive > 'z') return "";
  std::string path = drive == 'c' ? Join(prefix, "drive_c")
                                  : Join(prefix, std::string("dosdevices/") + drive + ":");
  for (char c : windows_path.substr(2)) path += c == '\\' ? '/' : c;
  return path;
}

}  // namespace tolvenek
