// A model of what the game reads, for checking the script analysis against
// real packs: the words of one map, section by section, read from the script
// alone or from a pack with that map drawn. It is written apart from the
// analysis on purpose (its own word reader, no shared code) so the two can
// only agree by both being right about the pack.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tolvenek {

// Section -1 is what comes before any tag; 0 to 6 the sections in the
// builder's order. Empty sections are left out, so a section the pack writes
// empty equals a section the script lacks.
using GameReading = std::map<int, std::vector<std::string>>;

// The script alone: every condition of its own is kept as words, since the
// game decides it only when it runs. The include of the game's definitions
// that a pack does without is left out (see the .cpp); the first
// land-resources include of the objects section becomes the word LANDRES at
// the section's start, where a pack puts the included text.
GameReading ReadScriptAlone(std::string_view script);

// A pack whose land-resources text is "LANDRES", with map `map_number` drawn:
// the pack's own ZOQ conditions are decided, the map's own kept as words.
// Include lines are read whatever the conditions around them. When a pack
// condition meets a random block of a map, what the game does depends on the
// branch it draws; the reading then holds the single word "<diverged>".
GameReading ReadPackForMap(std::string_view pack, int map_number);

}  // namespace tolvenek
