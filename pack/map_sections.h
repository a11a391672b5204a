// Cutting a map script into its preamble and its seven tagged sections.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace tolvenek {

// In the order the game reads them and the pack writes them.
enum class SectionKind {
  kPlayerSetup,
  kLandGeneration,
  kTerrainGeneration,
  kObjectsGeneration,
  kElevationGeneration,
  kCliffGeneration,
  kConnectionGeneration,
};
constexpr int kSectionCount = 7;

// The include lines the pack blanks: the definitions include in preambles,
// the land-resources include in objects sections.
inline constexpr std::string_view kLandResourcesInclude =
    "#include_drs GBG_land_resources.inc 54103";
inline constexpr std::string_view kMapDefinitionsInclude = "#include_drs random_map.def 54000";

// "<PLAYER_SETUP>" and so on, matched byte for byte. Inline: the reading
// behind the warnings asks for them at every word it looks at.
inline constexpr std::array<std::string_view, kSectionCount> kSectionTags = {
    "<PLAYER_SETUP>",          "<LAND_GENERATION>",      "<TERRAIN_GENERATION>",
    "<OBJECTS_GENERATION>",    "<ELEVATION_GENERATION>", "<CLIFF_GENERATION>",
    "<CONNECTION_GENERATION>",
};
constexpr std::string_view SectionTag(SectionKind kind) { return kSectionTags[int(kind)]; }

// One map's pieces, as views into its script's bytes: nothing is copied, and
// the writers blank include lines by writing spaces in their place rather
// than by editing the text.
struct MapSections {
  // The whole script as read, NUL byte and all.
  std::string_view script;
  // What the game reads of it: the script up to its first NUL byte.
  std::string_view text;
  // Everything before the first "<PLAYER_SETUP>"; empty without one.
  std::string_view preamble;
  // From the tag's '<' up to, not including, the next '<' (or the end).
  std::array<std::optional<std::string_view>, kSectionCount> sections;
  // The script's bytes when the map owns them (set after the cut); the views
  // point into them, and a move keeps them where they are.
  std::unique_ptr<HeldBytes> owned_text;
  // Where the first kMapDefinitionsInclude stands in the preamble, and the
  // first kLandResourcesInclude in the objects section (tag and all): as
  // FindTextPosition finds them, 1-based, or -1. Found while the bytes are
  // at hand, so the writers need not search them again.
  int32_t definitions_include = -1;
  int32_t land_resources_include = -1;

  const std::optional<std::string_view>& Section(SectionKind kind) const {
    return sections[int(kind)];
  }
};

// The 1-based position of the first occurrence of `pattern` that starts among
// the first `count` bytes of `text` and lies wholly inside `text`, or -1. An
// empty pattern and a count of 0 or less find nothing.
int32_t FindTextPosition(std::string_view pattern, std::string_view text, int64_t count);

// The section of `tag` in `text` (which must already end at its first NUL), or
// nothing when the tag does not occur. A view into `text`.
std::optional<std::string_view> CutSection(std::string_view text, std::string_view tag);

// Cuts the script; the text ends at `text.size()` or its first NUL byte. Each
// piece is what a search from the start of the text finds, so tag order does
// not matter; one pass over the text's '<' finds them all. The result views
// `text`, which must outlive it.
MapSections SplitMapScript(std::string_view text);
MapSections SplitMapScript(const std::string&& text) = delete;  // the views would dangle

// A present section's text after the '>' of its own tag.
std::string_view SectionBody(std::string_view section);

}  // namespace tolvenek
