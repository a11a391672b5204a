#include "pack/random_block.h"

#include <charconv>
#include <string_view>

namespace tolvenek {

bool UsesLandResources(const MapSections& map) { return map.land_resources_include != -1; }

void WriteRandomBlock(ByteSink& out, const std::vector<int>& chances,
                      const std::vector<MapSections>& maps) {
  out.PutLine("start_random");
  // Numbers formatted in place: a pool of thousands writes two per map.
  const auto put_line = [&](std::string_view text, auto number) {
    char digits[24];
    out.Put(text);
    out.PutLine(std::string_view(
        digits, size_t(std::to_chars(digits, digits + sizeof digits, number).ptr - digits)));
  };
  for (size_t n = 0; n < maps.size(); ++n) {
    put_line("percent_chance ", chances[n]);
    put_line("#define ZOQ_MAP", n);
    if (UsesLandResources(maps[n])) out.PutLine("#define ZOQ_LANDRES");
  }
  out.PutLine("end_random");
}

}  // namespace tolvenek
