// What a map script loses or breaks when the builder cuts it into its pieces
// and regroups them behind per-map conditions, found before a pack is written.
//
// The game reads a script as words separated by white space; "/*" and "*/" are
// comment marks only as words of their own, and comments nest (every "/*"
// needs its own "*/"; a "*/" outside any comment is an ordinary word). The
// analysis cuts the script exactly as the builder does, then compares what the
// game reads from each piece inside a pack with what it reads from the same
// bytes in the script alone.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pack/map_sections.h"

namespace tolvenek {

enum class HazardKind {
  kScriptIsPack,              // a pack made by Tolvenek, offered as a map
  kRepeatedTag,               // a second live copy of a section tag
  kTagNotLive,                // the first copy of a tag is in a comment or inside a word
  kSectionBeforePlayerSetup,  // carried twice: in the preamble and as its section
  kTextBeforeFirstTag,        // no "<PLAYER_SETUP>", so nothing before the first tag is kept
  kTextAfterNul,              // the pack's cutting stops at the first NUL byte
  kSectionCutShort,           // a '<' that opens no section ends a section early
  kConditionalSpansTag,       // an `if` or `start_random` left open across a section tag
  kUnbalancedPiece,           // a piece whose `if`, `start_random` or comment does not close
  kLiveInclude,               // an include line the pack leaves live, read for every map
  kLandResourcesNotLive,      // the land-resources include the pack acts on is not read alone
};

struct ScriptHazard {
  HazardKind kind;
  int line;             // 1-based; LF, CR LF and a lone CR each end a line
  std::string message;  // one sentence for the player: what happens in a pack
};

// Every hazard of one map script, in order of line. Empty for a script that a
// pack carries faithfully. Pure: looks only at `text`.
std::vector<ScriptHazard> AnalyseMapScript(std::string_view text);
// The same for a script already cut (SplitMapScript of its text), without
// cutting it again.
std::vector<ScriptHazard> AnalyseMapScript(const MapSections& map);

// True when `text` is a pack made by Tolvenek: it opens with the banner, or,
// with the banner removed, it still defines or tests ZOQ_MAP or ZOQ_LANDRES.
bool IsTolvenekPack(std::string_view text);

struct PoolNotice {
  bool warning;         // false: a note, which --strict does not refuse
  int map_number;       // the map it is about, or -1 for the whole pool
  std::string message;  // one sentence for the player
};

// Maps that can never be drawn (chance 0) and a spread of 1:2 or more between
// the least and the most likely map.
std::vector<PoolNotice> AnalyseChances(const std::vector<int>& chances);
// The same notices one at a time, in the same order: a pool of thousands of
// maps need not hold a notice for each.
void ForEachChanceNotice(const std::vector<int>& chances,
                         const std::function<void(const PoolNotice&)>& notice);

}  // namespace tolvenek
