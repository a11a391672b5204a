#include "pack/script_analysis.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pack/byte_sink.h"
#include "pack/chances.h"
#include "pack/map_sections.h"
#include "pack/pack_header.h"
#include "pack/random_block.h"
#include "pack/section_blocks.h"
#include "tests/support/game_reading.h"

namespace tolvenek {
namespace {

using namespace std::string_literals;

// A healthy neighbour in every pack of the cross-check. It has every section
// and a land-resources include, so whatever a broken map swallows or spills
// shows in the neighbour's reading.
const std::string kNeighbour =
    "/* neighbour */\r\n#include_drs random_map.def 54000\r\n#const N 1\r\n"
    "<PLAYER_SETUP>\r\nrandom_placement\r\n<LAND_GENERATION>\r\nbase_terrain GRASS\r\n"
    "if TINY_MAP\r\nbase_size 5\r\nendif\r\n<TERRAIN_GENERATION>\r\ncreate_terrain T\r\n"
    "<OBJECTS_GENERATION>\r\n#include_drs GBG_land_resources.inc 54103\r\n"
    "create_object TOWN_CENTER\r\n<ELEVATION_GENERATION>\r\ncreate_elevation 3\r\n"
    "<CLIFF_GENERATION>\r\nmin_number_of_cliffs 2\r\n<CONNECTION_GENERATION>\r\n"
    "create_connect_all_lands\r\n";

std::string Pack(const std::vector<std::string>& scripts) {
  std::vector<MapSections> maps;
  std::vector<std::string_view> names;
  for (const std::string& script : scripts) maps.push_back(SplitMapScript(script));
  for (size_t n = 0; n < scripts.size(); ++n) names.push_back(n ? "b.rms" : "a.rms");
  ByteSink out;
  WritePackHeader(out, names);
  WriteRandomBlock(out, SplitChances(int(scripts.size())), maps);
  WriteSectionBlocks(out, maps, "LANDRES");
  return out.collected();
}

// True when, in a pack with the neighbour before and after it, the game reads
// the script exactly as alone, and the neighbour exactly as alone too.
bool PacksFaithfully(const std::string& script) {
  const GameReading alone = ReadScriptAlone(script);
  const GameReading neighbour = ReadScriptAlone(kNeighbour);
  const std::string first = Pack({script, kNeighbour});
  const std::string second = Pack({kNeighbour, script});
  return ReadPackForMap(first, 0) == alone && ReadPackForMap(first, 1) == neighbour &&
         ReadPackForMap(second, 1) == alone && ReadPackForMap(second, 0) == neighbour;
}

// The script with its line ends and other control bytes made visible.
std::string Visible(std::string_view script) {
  std::string text;
  for (char c : script) {
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n\n";
    } else if (c == '\t') {
      text += "\\t";
    } else if (c == '\0') {
      text += "\\0";
    } else {
      text += c;
    }
  }
  return text;
}

std::string Describe(const std::vector<ScriptHazard>& hazards) {
  std::string text;
  for (const ScriptHazard& h : hazards) {
    text += "  line " + std::to_string(h.line) + ": " + h.message + "\n";
  }
  return text.empty() ? "  (none)\n" : text;
}

struct Expected {
  HazardKind kind;
  int line;
};

struct HazardCase {
  const char* name;
  std::string script;
  std::vector<Expected> expected;  // exactly these, in line order
};

const std::vector<HazardCase>& HazardCases() {
  using K = HazardKind;
  static const std::vector<HazardCase> cases = {
      {"repeated tag, as in a script that is itself a map pack",
       "<PLAYER_SETUP>\r\nrandom_placement\r\n<LAND_GENERATION>\r\nbase_terrain GRASS\r\n"
       "<LAND_GENERATION>\r\nbase_terrain DIRT\r\n",
       {{K::kRepeatedTag, 5}}},
      {"if never closed in the script",
       "<PLAYER_SETUP>\r\n<LAND_GENERATION>\r\nif TINY_MAP\r\nbase_terrain DIRT\r\n",
       {{K::kUnbalancedPiece, 3}}},
      {"endif that closes nothing",
       "<PLAYER_SETUP>\r\n<LAND_GENERATION>\r\nbase_terrain DIRT\r\nendif\r\n",
       {{K::kUnbalancedPiece, 4}}},
      {"else outside any if",
       "<PLAYER_SETUP>\r\nelse\r\nrandom_placement\r\n",
       {{K::kUnbalancedPiece, 2}}},
      {"elseif outside any if",
       "#const A 1\nelseif A\n<PLAYER_SETUP>\n",
       {{K::kUnbalancedPiece, 2}}},
      {"start_random never closed",
       "<PLAYER_SETUP>\r\n<LAND_GENERATION>\r\nstart_random\r\npercent_chance 50\r\n"
       "base_terrain DIRT\r\n",
       {{K::kUnbalancedPiece, 3}}},
      {"comment never closed",
       "<PLAYER_SETUP>\r\nrandom_placement /* to do\r\n",
       {{K::kUnbalancedPiece, 2}}},
      {"nested comment closed only once",
       "<PLAYER_SETUP>\r\n/* old: /* first try */\r\nrandom_placement\r\n",
       {{K::kUnbalancedPiece, 2}}},
      {"if around a section tag",
       "<PLAYER_SETUP>\r\nif TINY_MAP\r\n<LAND_GENERATION>\r\nbase_terrain DIRT\r\nendif\r\n",
       {{K::kConditionalSpansTag, 2}}},
      {"if with else around a section tag",
       "<PLAYER_SETUP>\nif A\n<LAND_GENERATION>\nbase_terrain DIRT\nelse\nbase_terrain ICE\n"
       "endif\n",
       {{K::kConditionalSpansTag, 2}}},
      {"start_random around a section tag",
       "<PLAYER_SETUP>\r\nstart_random\r\npercent_chance 50\r\n<LAND_GENERATION>\r\n"
       "end_random\r\n",
       {{K::kConditionalSpansTag, 2}}},
      {"first tag inside a comment",
       "/* <LAND_GENERATION> comes below */\r\n<PLAYER_SETUP>\r\n<LAND_GENERATION>\r\n"
       "base_terrain DIRT\r\n",
       {{K::kTagNotLive, 1}}},
      {"tag only inside a comment",
       "<PLAYER_SETUP>\r\n/* no <CLIFF_GENERATION> here */\r\n",
       {{K::kTagNotLive, 2}}},
      {"first tag glued to another word",
       "<PLAYER_SETUP>\r\nx<LAND_GENERATION>\r\n<LAND_GENERATION>\r\nbase_terrain DIRT\r\n",
       {{K::kTagNotLive, 2}}},
      {"preamble mentions <PLAYER_SETUP> in a comment",
       "/* starts at <PLAYER_SETUP> */\r\n#const A 1\r\n<PLAYER_SETUP>\r\nrandom_placement\r\n",
       {{K::kTagNotLive, 1}}},
      {"no player setup, defines before the first tag",
       "#const WATER 1\r\n<LAND_GENERATION>\r\nbase_terrain WATER\r\n",
       {{K::kTextBeforeFirstTag, 1}}},
      {"no tag at all", "#const A 1\r\nbase_terrain A\r\n", {{K::kTextBeforeFirstTag, 1}}},
      {"NUL byte before a section",
       "<PLAYER_SETUP>\r\n<LAND_GENERATION>\r\nbase_terrain DIRT\r\n\0\r\n"
       "<OBJECTS_GENERATION>\r\ncreate_object X\r\n"s,
       {{K::kTextAfterNul, 4}}},
      {"'<' inside a comment of a section",
       "<PLAYER_SETUP>\r\n<TERRAIN_GENERATION>\r\ncreate_terrain A\r\n/* a < b */\r\n"
       "create_terrain B\r\n",
       {{K::kSectionCutShort, 4}}},
      {"unknown tag",
       "<PLAYER_SETUP>\n<LAND_GENERATION>\nbase_terrain DIRT\n<MY_SECTION>\nfoo\n",
       {{K::kSectionCutShort, 4}}},
      {"tag mentioned in a comment after its real section",
       "<PLAYER_SETUP>\r\n<LAND_GENERATION>\r\nbase_terrain DIRT /* unlike <LAND_GENERATION> "
       "of v1 */\r\n<OBJECTS_GENERATION>\r\n",
       {{K::kSectionCutShort, 3}}},
      {"section before <PLAYER_SETUP>",
       "<LAND_GENERATION>\r\nbase_terrain DIRT\r\n<PLAYER_SETUP>\r\nrandom_placement\r\n",
       {{K::kSectionBeforePlayerSetup, 1}}},
      {"definitions included twice",
       "#include_drs random_map.def 54000\r\n#include_drs random_map.def 54000\r\n"
       "<PLAYER_SETUP>\r\n",
       {{K::kLiveInclude, 2}}},
      {"older land-resources include",
       "<PLAYER_SETUP>\r\n<OBJECTS_GENERATION>\r\n#include_drs land_resources.inc 54103\r\n",
       {{K::kLiveInclude, 3}}},
      {"definitions include without its id",
       "#include_drs random_map.def\r\n<PLAYER_SETUP>\r\n",
       {{K::kLiveInclude, 1}}},
      {"land-resources include outside the objects section",
       "<PLAYER_SETUP>\r\n<LAND_GENERATION>\r\n#include_drs GBG_land_resources.inc 54103\r\n",
       {{K::kLiveInclude, 3}}},
      {"definitions include with a longer id",
       "#include_drs random_map.def 540001\r\n<PLAYER_SETUP>\r\n",
       {{K::kLiveInclude, 1}}},
      {"land-resources include only inside a comment",
       "<PLAYER_SETUP>\r\n<OBJECTS_GENERATION>\r\n/* #include_drs GBG_land_resources.inc 54103 "
       "*/\r\ncreate_object X\r\n",
       {{K::kLandResourcesNotLive, 3}}},
      {"a section's last word cut short by a '<' that opens no tag",
       "<PLAYER_SETUP>\r\n<LAND_GENERATION>\r\nif A\r\nbase_size 3\r\nendif<x\r\n",
       {{K::kSectionCutShort, 5}}},
      {"definitions include glued to the word after it",
       "#include_drs random_map.def 54000if A\r\n<PLAYER_SETUP>\r\n",
       {{K::kLiveInclude, 1}, {K::kUnbalancedPiece, 1}}},
      {"first tag glued to the word after it",
       "<PLAYER_SETUP>\r\n<LAND_GENERATION>if A\r\nbase_size 3\r\n",
       {{K::kTagNotLive, 2}, {K::kUnbalancedPiece, 2}}},
      {"first tag inside a comment, an if after it",
       "<PLAYER_SETUP>\r\n/*\r\n<LAND_GENERATION>\r\nif A\r\n*/\r\n",
       {{K::kTagNotLive, 3}, {K::kUnbalancedPiece, 4}}},
      {"a pack whose banner was removed",
       "start_random\r\npercent_chance 100\r\n#define ZOQ_MAP0\r\nend_random\r\n"
       "if ZOQ_MAP0\r\nendif\r\n<PLAYER_SETUP>\r\n",
       {{K::kScriptIsPack, 3}}},
  };
  return cases;
}

// Scripts that a pack carries faithfully.
const std::vector<std::pair<const char*, std::string>>& CleanCases() {
  static const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"only line ends", "\r\n\r\n\n"},
      {"usual script",
       "/* Desert by someone */\r\n#include_drs random_map.def 54000\r\n#const SAND 2\r\n"
       "<PLAYER_SETUP>\r\nrandom_placement\r\n<LAND_GENERATION>\r\nbase_terrain SAND\r\n"
       "create_player_lands { terrain_type DIRT land_percent 40 }\r\n<TERRAIN_GENERATION>\r\n"
       "<OBJECTS_GENERATION>\r\n#include_drs GBG_land_resources.inc 54103\r\n"
       "create_object TOWN_CENTER { set_place_for_every_player }\r\n<ELEVATION_GENERATION>\r\n"
       "<CLIFF_GENERATION>\r\n<CONNECTION_GENERATION>\r\n"},
      {"'<' inside comments in the preamble",
       "/* a < b, and <notes> >> */\r\n/* <> */\r\n#const A 1\r\n<PLAYER_SETUP>\r\n"
       "random_placement\r\n"},
      {"sections in an unusual order",
       "<PLAYER_SETUP>\r\n<OBJECTS_GENERATION>\r\ncreate_object X\r\n<CLIFF_GENERATION>\r\n"
       "<LAND_GENERATION>\r\nbase_terrain DIRT\r\n<CONNECTION_GENERATION>\r\n"},
      {"nested if inside one section",
       "<PLAYER_SETUP>\r\n<LAND_GENERATION>\r\nif A\r\nif B\r\nbase_terrain DIRT\r\nelseif C\r\n"
       "base_terrain ICE\r\nelse\r\nbase_terrain SNOW\r\nendif\r\nendif\r\n"},
      {"CR line ends only",
       "#const A 1\r<PLAYER_SETUP>\rrandom_placement\r<LAND_GENERATION>\rif A\rbase_size 3\r"
       "endif\r"},
      {"LF line ends only", "#const A 1\n<PLAYER_SETUP>\nrandom_placement\n"},
      {"tag as the last bytes", "<PLAYER_SETUP>\r\nrandom_placement\r\n<CONNECTION_GENERATION>"},
      {"no line end at all", "<PLAYER_SETUP> random_placement <LAND_GENERATION> base_size 4"},
      {"nested comments", "/* outer /* inner */ still comment */\r\n<PLAYER_SETUP>\r\n"},
      {"stray comment end and end_random", "<PLAYER_SETUP>\r\n*/\r\nend_random\r\n"},
      {"comment over lines in a section",
       "<PLAYER_SETUP>\r\n<LAND_GENERATION>\r\n/* one\r\ntwo\r\n*/\r\nbase_terrain DIRT\r\n"},
      {"no player setup, only a comment before the first tag",
       "/* by someone */\r\n\r\n<LAND_GENERATION>\r\nbase_terrain DIRT\r\n"},
      {"random block with an if inside",
       "<PLAYER_SETUP>\r\n<LAND_GENERATION>\r\nstart_random\r\npercent_chance 30\r\n"
       "#define SNOWY\r\nif TINY_MAP\r\nbase_size 2\r\nendif\r\npercent_chance 70\r\n"
       "end_random\r\n"},
      {"marks glued to words are no marks",
       "/*not a comment*/\r\n<PLAYER_SETUP>\r\n/**/ random_placement\r\n"},
      {"keywords inside comments", "<PLAYER_SETUP>\r\n/* if endif start_random else */\r\n"},
      {"land-resources include where the pack moves it",
       "<PLAYER_SETUP>\r\n<OBJECTS_GENERATION>\r\ncreate_object X\r\n"
       "#include_drs GBG_land_resources.inc 54103\r\ncreate_object Y\r\n"},
      {"NUL bytes only at the end", "<PLAYER_SETUP>\r\nrandom_placement\r\n\0\0\r\n"s},
      {"bytes above 127", "/* \xe9t\xe9 */\r\n<PLAYER_SETUP>\r\nrandom_placement \xa0\r\n"},
  };
  return cases;
}

TEST(AnalyseMapScript, FindsEachHazardWhereItIs) {
  for (const HazardCase& c : HazardCases()) {
    const std::vector<ScriptHazard> hazards = AnalyseMapScript(c.script);
    ASSERT_EQ(hazards.size(), c.expected.size()) << c.name << ":\n" << Describe(hazards);
    for (size_t i = 0; i < hazards.size(); ++i) {
      EXPECT_EQ(hazards[i].kind, c.expected[i].kind) << c.name << ":\n" << Describe(hazards);
      EXPECT_EQ(hazards[i].line, c.expected[i].line) << c.name << ":\n" << Describe(hazards);
      EXPECT_FALSE(hazards[i].message.empty()) << c.name;
    }
  }
}

TEST(AnalyseMapScript, WellFormedScriptsGetNoWarning) {
  for (const auto& [name, script] : CleanCases()) {
    EXPECT_EQ(Describe(AnalyseMapScript(script)), "  (none)\n") << name;
  }
}

// The analysis must warn exactly when a pack changes what the game reads:
// every fixture is packed beside a healthy map, in both orders, and read back
// as the game would read the drawn map.
TEST(AnalyseMapScript, WarnsExactlyForTheScriptsThatBreakInAPack) {
  for (const HazardCase& c : HazardCases()) {
    EXPECT_FALSE(PacksFaithfully(c.script)) << c.name << " packs faithfully after all";
  }
  for (const auto& [name, script] : CleanCases()) {
    EXPECT_TRUE(PacksFaithfully(script)) << name << " does not pack faithfully";
  }
  EXPECT_TRUE(PacksFaithfully(kNeighbour));
  EXPECT_TRUE(AnalyseMapScript(kNeighbour).empty());
}

// The same on scripts put together at random from the pieces that matter:
// tags, conditionals, comment marks, stray '<', includes, NUL bytes and line
// ends. Half start from a well-formed skeleton, so both answers are common.
TEST(AnalyseMapScript, AgreesWithThePackOnRandomScripts) {
  const std::vector<std::string> pieces = {"<PLAYER_SETUP>",
                                           "<LAND_GENERATION>",
                                           "<TERRAIN_GENERATION>",
                                           "<OBJECTS_GENERATION>",
                                           "<CLIFF_GENERATION>",
                                           "if A",
                                           "if B",
                                           "else",
                                           "elseif C",
                                           "endif",
                                           "start_random",
                                           "percent_chance 50",
                                           "end_random",
                                           "/*",
                                           "*/",
                                           "/* note */",
                                           "/* see <LAND_GENERATION> */",
                                           "/* a < b */",
                                           "<",
                                           "a<b",
                                           "<MY_TAG>",
                                           "base_terrain DIRT",
                                           "#const X 1",
                                           "#define Y",
                                           std::string(kMapDefinitionsInclude),
                                           std::string(kLandResourcesInclude),
                                           "#include_drs land_resources.inc 54103",
                                           std::string(1, 'x').append(kLandResourcesInclude),
                                           "#define ZOQ_MAP1",
                                           std::string(1, '\0'),
                                           "create_object X { number_of_objects 2 }"};
  const std::vector<std::string> gaps = {" ", "\r\n", "\n", "\r", "\t", "\r\n\r\n"};
  std::mt19937 random(20180420);
  int faithful = 0;
  int broken = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string script;
    const auto gap = [&]() { return gaps[random() % gaps.size()]; };
    if (round % 2 == 0) {
      // Well formed, then perhaps one piece dropped in somewhere.
      script = "/* head */" + gap() + "#const A 1" + gap() + "<PLAYER_SETUP>" + gap();
      std::vector<int> order = {1, 2, 3, 4, 5, 6};
      std::shuffle(order.begin(), order.end(), random);
      for (int s : order) {
        if (random() % 3 == 0) continue;
        script += std::string(SectionTag(SectionKind(s))) + gap() + "base_size 1" + gap();
        if (random() % 2) script += "if A" + gap() + "b 2" + gap() + "endif" + gap();
        if (random() % 4 == 0) script += "/* c < d */" + gap();
      }
      if (random() % 2) {
        const size_t at = random() % (script.size() + 1);
        script.insert(at, gap() + pieces[random() % pieces.size()] + gap());
      }
    } else {
      const int count = int(random() % 12);
      for (int i = 0; i < count; ++i) script += pieces[random() % pieces.size()] + gap();
    }
    const std::vector<ScriptHazard> hazards = AnalyseMapScript(script);
    const bool packs = PacksFaithfully(script);
    (packs ? faithful : broken)++;
    ASSERT_EQ(hazards.empty(), packs) << "round " << round << ", script:\n"
                                      << Visible(script) << "\nhazards:\n"
                                      << Describe(hazards);
  }
  // Both kinds of script were seen often enough to mean something.
  EXPECT_GT(faithful, 600);
  EXPECT_GT(broken, 800);
}

TEST(AnalyseMapScript, APackOfferedAsAMapIsRecognised) {
  const std::string pack = Pack({kNeighbour, kNeighbour});
  const std::vector<ScriptHazard> hazards = AnalyseMapScript(pack);
  ASSERT_FALSE(hazards.empty());
  EXPECT_EQ(hazards[0].kind, HazardKind::kScriptIsPack);
  EXPECT_EQ(hazards[0].line, 1);
  EXPECT_TRUE(IsTolvenekPack(pack));
  EXPECT_FALSE(PacksFaithfully(pack));
  // Without its banner it is still known by its defines and blocks.
  EXPECT_TRUE(IsTolvenekPack(pack.substr(pack.find("\r\n") + 2)));
  EXPECT_FALSE(IsTolvenekPack(kNeighbour));
  EXPECT_FALSE(IsTolvenekPack("/* #define ZOQ_MAP0 in a comment */ if ZOQ_MAPS"));
}

TEST(AnalyseMapScript, LinesCountEveryKindOfLineEnd) {
  struct Case {
    std::string script;
    int line;
  } cases[] = {
      {"a\r\nb\r\nendif\r\n<PLAYER_SETUP>", 3},
      {"a\nb\nendif\n<PLAYER_SETUP>", 3},
      {"a\rb\rendif\r<PLAYER_SETUP>", 3},
      {"a\r\rb\n\nendif <PLAYER_SETUP>", 5},
  };
  for (const Case& c : cases) {
    const std::vector<ScriptHazard> hazards = AnalyseMapScript(c.script);
    ASSERT_EQ(hazards.size(), 1u) << c.script;
    EXPECT_EQ(hazards[0].line, c.line) << c.script;
  }
}

TEST(AnalyseChances, WarnsOfMapsThatCanNeverBeDrawnAndNotesUnevenPools) {
  EXPECT_TRUE(AnalyseChances(SplitChances(1)).empty());
  EXPECT_TRUE(AnalyseChances(SplitChances(46)).empty());  // 2 and 3
  EXPECT_TRUE(AnalyseChances(SplitChances(50)).empty());

  const std::vector<PoolNotice> fifty_one = AnalyseChances(SplitChances(51));
  ASSERT_EQ(fifty_one.size(), 1u);
  EXPECT_FALSE(fifty_one[0].warning);
  EXPECT_EQ(fifty_one[0].map_number, -1);

  const std::vector<PoolNotice> hundred_and_one = AnalyseChances(SplitChances(101));
  ASSERT_EQ(hundred_and_one.size(), 1u);  // map 0 has 0, all others 1
  EXPECT_TRUE(hundred_and_one[0].warning);
  EXPECT_EQ(hundred_and_one[0].map_number, 0);

  int zero = 0;
  for (const PoolNotice& notice : AnalyseChances(SplitChances(200))) zero += notice.warning;
  EXPECT_EQ(zero, 100);
}

}  // namespace
}  // namespace tolvenek
