// On Linux the game's Windows programs live in a Wine prefix: the registry
// and the "C:" drive are read from there.
#pragma once

#include <cstdlib>
#include <string>

namespace tolvenek {

// $WINEPREFIX when set and not empty, else ~/.wine.
inline std::string WinePrefix() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.wine";
}

}  // namespace tolvenek
