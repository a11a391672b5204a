#include "pack/pack_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/byte_sink.h"
#include "pack/chances.h"
#include "pack/map_sections.h"
#include "pack/pack_header.h"
#include "pack/random_block.h"
#include "pack/section_blocks.h"

namespace tolvenek {
namespace {

const std::string kWithLandResources =
    "#include_drs random_map.def 54000\r\n<PLAYER_SETUP>\r\nrandom_placement\r\n"
    "<LAND_GENERATION>\r\nif TINY_MAP\r\nbase_size 5\r\nendif\r\n<OBJECTS_GENERATION>\r\n"
    "#include_drs GBG_land_resources.inc 54103\r\n/* a comment */\r\n";
const std::string kPlain = "<PLAYER_SETUP>\r\n<CLIFF_GENERATION>\r\nmin_number_of_cliffs 2\r\n";

std::string Pack(const std::vector<std::string>& names, const std::vector<std::string>& scripts) {
  std::vector<MapSections> maps;
  for (const std::string& script : scripts) maps.push_back(SplitMapScript(script));
  std::vector<std::string_view> views(names.begin(), names.end());
  ByteSink out;
  WritePackHeader(out, views);
  WriteRandomBlock(out, SplitChances(int(scripts.size())), maps);
  WriteSectionBlocks(out, maps, "/* the land-resources text */\r\nif A\r\nendif\r\n");
  return out.collected();
}

std::string Faults(const PackReading& reading) {
  std::string text;
  for (const PackDamage& d : reading.damage) {
    text += "line " + std::to_string(d.line) + ": " + d.what + "\n";
  }
  return text;
}

TEST(ReadPackBack, TellsTheMapsOfAnIntactPack) {
  const std::string pack = Pack({"Desert", "Kashyyyk", "a map with a long name.rms"},
                                {kWithLandResources, kPlain, kWithLandResources});
  const PackReading reading = ReadPackBack(pack);
  EXPECT_TRUE(reading.Intact()) << Faults(reading);
  ASSERT_EQ(reading.maps.size(), 3u);
  EXPECT_EQ(reading.maps[0].name, "Desert");
  EXPECT_EQ(reading.maps[2].name, "a map with a long name.rms");
  EXPECT_EQ(reading.maps[0].chance, 33);
  EXPECT_EQ(reading.maps[2].chance, 34);
  EXPECT_TRUE(reading.maps[0].land_resources);
  EXPECT_FALSE(reading.maps[1].land_resources);

  // Wrapped header lines and chances of 0 in a pool of more than 100 maps.
  std::vector<std::string> names;
  std::vector<std::string> scripts;
  for (int n = 0; n < 120; ++n) {
    names.push_back("map number " + std::to_string(n) + ".rms");
    scripts.push_back(n % 2 ? kPlain : "");
  }
  const PackReading big = ReadPackBack(Pack(names, scripts));
  EXPECT_TRUE(big.Intact()) << Faults(big);
  ASSERT_EQ(big.maps.size(), 120u);
  EXPECT_EQ(big.maps[119].name, "map number 119.rms");
  EXPECT_EQ(big.maps[0].chance, 0);
}

TEST(ReadPackBack, EveryCutShortPackIsDamaged) {
  const std::string pack = Pack({"Desert", "c.rms"}, {kWithLandResources, kPlain});
  for (size_t length = 0; length < pack.size(); ++length) {
    const PackReading reading = ReadPackBack(pack.substr(0, length));
    EXPECT_FALSE(reading.Intact()) << "cut to " << length << " bytes";
    if (length >= kPackBanner.size()) {
      EXPECT_TRUE(reading.made_by_tolvenek) << "cut to " << length << " bytes";
    }
  }
}

TEST(ReadPackBack, FindsWhereAPackWasEdited) {
  const std::string pack = Pack({"Desert", "c.rms"}, {kWithLandResources, kPlain});
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string edited = pack;
    const size_t at = edited.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return edited.replace(at, from.size(), to);
  };
  struct Case {
    const char* name;
    std::string text;
    int line;  // of the first fault
  } cases[] = {
      {"a chance changed", replaced("percent_chance 50", "percent_chance 70"), 8},
      {"a branch removed", replaced("percent_chance 50\r\n#define ZOQ_MAP1\r\n", ""), 8},
      {"the banner removed", pack.substr(pack.find("\r\n") + 2), 1},
      {"a header name changed", replaced("Desert, c.rms", "Desert,  c.rms"), 5},
      {"a map's endif removed", replaced("endif\r\n\r\nif ZOQ_MAP1", "\r\n\r\nif ZOQ_MAP1"), 15},
      {"a word between blocks", replaced("\r\n<LAND_GENERATION>", "\r\nstray <LAND_GENERATION>"),
       37},
      {"a comment left open", replaced("/* a comment */", "/* a comment"), 70},
      {"a line end lost at the end", pack.substr(0, pack.size() - 2), 111},
      {"words after the last block", pack + "base_size 3\r\n", 112},
  };
  for (const Case& c : cases) {
    const PackReading reading = ReadPackBack(c.text);
    EXPECT_TRUE(reading.made_by_tolvenek) << c.name;
    ASSERT_FALSE(reading.Intact()) << c.name;
    EXPECT_EQ(reading.damage[0].line, c.line) << c.name << ":\n" << Faults(reading);
  }
}

TEST(ReadPackBack, APackOfABrokenMapIsNotIntact) {
  // The map's `if` has no `endif`: in the pack it takes the pack's own.
  const std::string pack = Pack({"broken.rms", "c.rms"}, {"<PLAYER_SETUP>\r\nif A\r\n", kPlain});
  const PackReading reading = ReadPackBack(pack);
  EXPECT_TRUE(reading.made_by_tolvenek);
  EXPECT_FALSE(reading.Intact());
}

TEST(ReadPackBack, OtherScriptsAreNoPacks) {
  for (const std::string& text :
       {std::string(), kPlain, kWithLandResources,
        std::string("/* if ZOQ_MAP0 in a comment */\r\n<PLAYER_SETUP>\r\n")}) {
    EXPECT_FALSE(ReadPackBack(text).made_by_tolvenek) << text;
  }
}

}  // namespace
}  // namespace tolvenek
