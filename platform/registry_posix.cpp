// On Linux the game lives in a Wine prefix, whose registry is a text file.
#include <fstream>
#include <sstream>
#include <string>

#include "platform/registry.h"
#include "platform/wine_prefix.h"
#include "platform/wine_registry.h"

namespace tolvenek {

namespace {

class WineRegistry : public GameRegistry {
 public:
  std::string ReadGamePath() override {
    std::ifstream file(WinePrefix() + "/system.reg", std::ios::binary);
    if (!file) return "";
    std::ostringstream text;
    text << file.rdbuf();
    // A 32-bit program sees Wow6432Node on a 64-bit prefix, the plain key on a
    // 32-bit one.
    const std::vector<std::string> paths = WineGamePaths(text.str());
    return paths.empty() ? "" : paths.front();
  }
};

}  // namespace

GameRegistry& SystemRegistry() {
  static WineRegistry registry;
  return registry;
}

}  // namespace tolvenek
