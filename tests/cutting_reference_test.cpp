// The one-pass cutting and the writers that blank include lines in passing,
// held against a plain reference: each piece searched for on its own from the
// start of the text, copied, blanked in the copy and written through one
// buffer, as the pack was first built. Both must give the same bytes on the
// fuzz seeds, on crafted scripts and on many generated ones.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "pack/byte_sink.h"
#include "pack/map_sections.h"
#include "pack/random_block.h"
#include "pack/section_blocks.h"

namespace tolvenek {
namespace {

struct ReferenceMap {
  std::string preamble;
  std::array<std::optional<std::string>, kSectionCount> sections;
};

ReferenceMap ReferenceCut(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  ReferenceMap map;
  const size_t setup = text.find(SectionTag(SectionKind::kPlayerSetup));
  if (setup != std::string_view::npos) map.preamble = text.substr(0, setup);
  for (int s = 0; s < kSectionCount; ++s) {
    const size_t start = text.find(SectionTag(SectionKind(s)));
    if (start == std::string_view::npos) continue;
    size_t end = text.find('<', start + 1);
    if (end == std::string_view::npos) end = text.size();
    map.sections[s] = std::string(text.substr(start, end - start));
  }
  return map;
}

void ReferenceBlankFirst(std::string& text, std::string_view include) {
  const int32_t at = FindTextPosition(include, text, int64_t(text.size()));
  if (at != -1) BlankText(text, size_t(at - 1), include.size());
}

// The random block and every section block, the way they were first written.
std::string ReferenceBody(std::vector<ReferenceMap> maps, std::string_view land) {
  std::string out = "start_random\r\n";
  for (size_t n = 0; n < maps.size(); ++n) {
    out += "percent_chance 7\r\n#define ZOQ_MAP" + std::to_string(n) + "\r\n";
    const auto& objects = maps[n].sections[int(SectionKind::kObjectsGeneration)];
    if (objects &&
        FindTextPosition(kLandResourcesInclude, *objects, int64_t(objects->size())) != -1) {
      out += "#define ZOQ_LANDRES\r\n";
    }
  }
  out += "end_random\r\n";
  const auto block = [&](size_t n, std::string_view content) {
    out += "\r\nif ZOQ_MAP" + std::to_string(n) + "\r\n";
    out += content;
    out += "\r\nendif\r\n";
  };
  for (size_t n = 0; n < maps.size(); ++n) {
    ReferenceBlankFirst(maps[n].preamble, kMapDefinitionsInclude);
    block(n, maps[n].preamble);
  }
  for (int s = 0; s < kSectionCount; ++s) {
    out += "\r\n" + std::string(SectionTag(SectionKind(s))) + "\r\n";
    if (SectionKind(s) == SectionKind::kObjectsGeneration) {
      out += "\r\nif ZOQ_LANDRES\r\n" + std::string(land) + "\r\nendif\r\n";
    }
    for (size_t n = 0; n < maps.size(); ++n) {
      std::optional<std::string>& section = maps[n].sections[s];
      if (section && SectionKind(s) == SectionKind::kObjectsGeneration) {
        ReferenceBlankFirst(*section, kLandResourcesInclude);
      }
      block(n, section ? SectionBody(*section) : "");
    }
  }
  return out;
}

// A file that keeps what is written to it, one call at a time.
class RecordingFile : public WritableFile {
 public:
  FsError Write(std::string_view bytes) override {
    bytes_ += bytes;
    ++writes_;
    return FsError::kOk;
  }
  FsError Sync() override { return FsError::kOk; }
  FsError Close() override { return FsError::kOk; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  int writes_ = 0;
};

// Compares the cut, and the body written both into memory and into a file
// through gathered writes, with the reference. Returns false on the first
// difference, after reporting it as `what`.
bool SameAsReference(const std::vector<std::string_view>& scripts, std::string_view land,
                     const std::string& what) {
  std::vector<MapSections> maps;
  std::vector<ReferenceMap> reference;
  for (std::string_view script : scripts) {
    maps.push_back(SplitMapScript(script));
    reference.push_back(ReferenceCut(script));
    EXPECT_EQ(maps.back().preamble, reference.back().preamble) << what;
    EXPECT_EQ(maps.back().text, script.substr(0, script.find('\0'))) << what;
    for (int s = 0; s < kSectionCount; ++s) {
      EXPECT_EQ(maps.back().sections[s], reference.back().sections[s]) << what << ", section " << s;
    }
  }
  const std::string expected = ReferenceBody(reference, land);
  const std::vector<int> chances(maps.size(), 7);

  ByteSink memory;
  WriteRandomBlock(memory, chances, maps);
  WriteSectionBlocks(memory, maps, land);
  EXPECT_EQ(memory.collected(), expected) << what << ": in memory";

  RecordingFile file;
  ByteSink sink(&file);
  WriteRandomBlock(sink, chances, maps);
  WriteSectionBlocks(sink, maps, land);
  EXPECT_EQ(sink.Flush(), FsError::kOk);
  EXPECT_EQ(file.bytes(), expected) << what << ": through a file";
  return !::testing::Test::HasFailure();
}

TEST(CuttingReference, FuzzSeeds) {
  const std::filesystem::path corpus =
      std::filesystem::path(TOLVENEK_SOURCE_DIR) / "fuzz/corpus/fuzz_pack";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string_view> pieces = SplitPieces(input, 13);
    std::string_view land;
    if (pieces.size() > 1) {
      land = pieces.front();
      pieces.erase(pieces.begin());
    }
    ASSERT_TRUE(SameAsReference(pieces, land, entry.path().filename().string()));
    ++seeds;
  }
  EXPECT_GT(seeds, 10);
}

TEST(CuttingReference, CraftedScripts) {
  const std::string tags =
      "<PLAYER_SETUP>a<LAND_GENERATION>b<TERRAIN_GENERATION>c"
      "<OBJECTS_GENERATION>\r\n#include_drs GBG_land_resources.inc 54103\r\n"
      "<ELEVATION_GENERATION>e<CLIFF_GENERATION>f<CONNECTION_GENERATION>g";
  std::vector<std::pair<std::string, std::string>> cases = {
      {"5000 '<' before the tags", std::string(5000, '<') + tags},
      {"'<' pairs with letters",
       [] {
         std::string text;
         for (int i = 0; i < 3000; ++i) text += i % 2 ? "<P" : "<C";
         return text;
       }() +
           tags},
      {"cut tags at the end", tags + "<PLAYER_SETU"},
      {"tag cut at the text's end", "<PLAYER_SETUP>x<CONNECTION_GENERATIO"},
      {"tags twice, later ones ignored", tags + tags},
      {"objects before land", "<OBJECTS_GENERATION>o<LAND_GENERATION>l<PLAYER_SETUP>p"},
      {"NUL inside the tags", tags.substr(0, 60) + std::string(1, '\0') + tags},
      {"NUL right after a tag's '<'", std::string("<PLAYER_SETUP>x<") + '\0' + "LAND_GENERATION>"},
      {"NUL far past the last section's end",
       tags + "<" + std::string(300, 'x') + '\0' + "<PLAYER_SETUP>"},
      {"only '<'", std::string(100, '<')},
      {"lower case and near misses",
       "<player_setup><PLAYER_SETUP <PLAYER_SETUP><CLIFF_GEN<CLIFF_GENERATION>"},
      {"includes twice",
       "#include_drs random_map.def 54000\r\n#include_drs random_map.def 54000"
       "<PLAYER_SETUP><OBJECTS_GENERATION>#include_drs GBG_land_resources.inc 54103"
       "#include_drs GBG_land_resources.inc 54103"},
      {"include cut at the end",
       "<PLAYER_SETUP><OBJECTS_GENERATION>#include_drs GBG_land_resources.inc 5410"},
  };
  // Every tag at every offset from a block's start, with '<' around it.
  for (size_t shift = 0; shift < 140; ++shift) {
    cases.push_back({"shifted by " + std::to_string(shift), std::string(shift, 'x') + tags});
    cases.push_back({"crowded, shifted by " + std::to_string(shift),
                     std::string(shift, '<') + "<" + tags + "<<" + std::string(shift, '<')});
    cases.push_back({"NUL after " + std::to_string(shift) + " bytes",
                     tags.substr(0, 20) + std::string(shift, 'x') + '\0' + tags});
  }
  for (const auto& [what, script] : cases) {
    ASSERT_TRUE(SameAsReference({script}, "LAND", what));
  }
}

TEST(CuttingReference, GeneratedScripts) {
  // Scripts strung together from tags, parts of tags, includes, '<', NUL and
  // filler, so that tags fall on every position and next to each other.
  const std::vector<std::string> parts = {"<PLAYER_SETUP>",
                                          "<LAND_GENERATION>",
                                          "<TERRAIN_GENERATION>",
                                          "<OBJECTS_GENERATION>",
                                          "<ELEVATION_GENERATION>",
                                          "<CLIFF_GENERATION>",
                                          "<CONNECTION_GENERATION>",
                                          "<",
                                          "<<",
                                          "<P",
                                          "<CLIFF",
                                          "<CONNECTION",
                                          "PLAYER_SETUP>",
                                          ">",
                                          "\r\n",
                                          " ",
                                          "abcdefghijklmnopq",
                                          std::string(1, '\0'),
                                          "#include_drs random_map.def 54000",
                                          "#include_drs GBG_land_resources.inc 54103",
                                          "#include_drs",
                                          "\xE9\xFF"};
  std::mt19937 random(9);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> scripts(1 + random() % 3);
    for (std::string& script : scripts) {
      const size_t count = random() % 60;
      for (size_t i = 0; i < count; ++i) {
        const std::string& part = parts[random() % parts.size()];
        script += part.empty() ? part : part.substr(0, 1 + random() % part.size());
        if (random() % 4 == 0) script += part;
      }
    }
    const std::vector<std::string_view> views(scripts.begin(), scripts.end());
    ASSERT_TRUE(SameAsReference(views, "land\r\n", "round " + std::to_string(round)));
  }
}

}  // namespace
}  // namespace tolvenek
