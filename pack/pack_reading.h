// Reading a pack back: which maps it holds, with what chances, and whether it
// is still as Tolvenek wrote it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvenek {

struct PackedMap {
  std::string name;  // from the header's list; empty when the header lacks it
  int chance = 0;    // from the random block
  bool land_resources = false;
};

struct PackDamage {
  int line;  // 1-based
  std::string what;
};

struct PackReading {
  // The banner opens the text, or the text still defines or tests ZOQ_MAP.
  bool made_by_tolvenek = false;
  std::vector<PackedMap> maps;     // in pool order, from the random block
  std::vector<PackDamage> damage;  // empty for an intact pack

  bool Intact() const { return made_by_tolvenek && damage.empty(); }
};

// Intact means: the banner and the header exactly as Tolvenek writes them for
// the names they list; a random block whose maps are those names, numbered in
// order, with the chances Tolvenek gives a pool of that size; and after it
// every map's preamble block and, under each of the seven section tags in
// order, one block per map (and the land-resources block under the objects
// tag), each `if ZOQ_MAP`/`endif` balanced as the game reads it. The first
// fault of each part is reported with its line.
PackReading ReadPackBack(std::string_view text);

}  // namespace tolvenek
