#include "tests/support/game_reading.h"

#include <array>

namespace tolvenek {

namespace {

constexpr std::array<std::string_view, 7> kTags = {
    "<PLAYER_SETUP>",          "<LAND_GENERATION>",      "<TERRAIN_GENERATION>",
    "<OBJECTS_GENERATION>",    "<ELEVATION_GENERATION>", "<CLIFF_GENERATION>",
    "<CONNECTION_GENERATION>",
};
constexpr int kObjects = 3;

int TagIndex(std::string_view word) {
  for (size_t i = 0; i < kTags.size(); ++i) {
    if (word == kTags[i]) return int(i);
  }
  return -2;
}

// The words outside comments; nested comments, a stray "*/" is a word.
std::vector<std::string> LiveWords(std::string_view text) {
  std::vector<std::string> words;
  int depth = 0;
  std::string word;
  const auto flush = [&]() {
    if (word.empty()) return;
    if (word == "/*") {
      ++depth;
    } else if (word == "*/" && depth > 0) {
      --depth;
    } else if (depth == 0) {
      words.push_back(word);
    }
    word.clear();
  };
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\0') {
      flush();
    } else {
      word += c;
    }
  }
  flush();
  return words;
}

bool IsPackWord(std::string_view word) { return word.starts_with("ZOQ_"); }

GameReading WithoutEmpty(GameReading reading) {
  for (auto it = reading.begin(); it != reading.end();) {
    it = it->second.empty() ? reading.erase(it) : std::next(it);
  }
  return reading;
}

}  // namespace

GameReading ReadScriptAlone(std::string_view script) {
  const std::vector<std::string> words = LiveWords(script);
  // A pack does without the first definitions include before <PLAYER_SETUP>
  // (it blanks it), or, in a script without one, before the first tag (it
  // loses it); the game reads the definitions anyway.
  bool has_player_setup = false;
  for (const std::string& word : words) has_player_setup |= word == kTags[0];
  GameReading reading;
  int section = -1;
  bool land_resources_taken = false;
  bool definitions_past = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (const int tag = TagIndex(word); tag >= 0) {
      section = tag;
      definitions_past = definitions_past || !has_player_setup || tag == 0;
      continue;
    }
    if (word == "#include_drs" && i + 2 < words.size()) {
      const std::string line = word + " " + words[i + 1] + " " + words[i + 2];
      i += 2;
      if (line == "#include_drs random_map.def 54000" && !definitions_past) {
        definitions_past = true;
        continue;
      }
      if (line == "#include_drs GBG_land_resources.inc 54103" && section == kObjects &&
          !land_resources_taken) {
        land_resources_taken = true;
        auto& list = reading[kObjects];
        list.insert(list.begin(), "LANDRES");
        continue;
      }
      reading[section].push_back(line);
      continue;
    }
    reading[section].push_back(word);
  }
  return WithoutEmpty(reading);
}

GameReading ReadPackForMap(std::string_view pack, int map_number) {
  const size_t random_end = pack.find("end_random\r\n");
  if (random_end == std::string_view::npos) return {{-1, {"<no random block>"}}};
  // The branch the random block gives the drawn map.
  std::set<std::string> defined = {"ZOQ_MAP" + std::to_string(map_number)};
  const std::string branch = "#define ZOQ_MAP" + std::to_string(map_number) + "\r\n";
  const size_t at = pack.find(branch);
  if (at != std::string_view::npos &&
      pack.substr(at + branch.size()).starts_with("#define ZOQ_LANDRES")) {
    defined.insert("ZOQ_LANDRES");
  }

  const std::vector<std::string> words =
      LiveWords(pack.substr(random_end + std::string_view("end_random").size()));
  struct Frame {
    bool decided;  // the pack's own condition
    bool active;
    bool taken;
  };
  std::vector<Frame> frames;
  int random_depth = 0;
  int section = -1;
  GameReading reading;
  const auto active = [&]() {
    for (const Frame& f : frames) {
      if (f.decided && !f.active) return false;
    }
    return true;
  };
  const GameReading diverged = {{-1, {"<diverged>"}}};
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const bool next_is_pack = i + 1 < words.size() && IsPackWord(words[i + 1]);
    if (word == "#include_drs" && i + 2 < words.size()) {
      const std::string line = word + " " + words[i + 1] + " " + words[i + 2];
      i += 2;
      reading[section].push_back(line);
      continue;
    }
    if (word == "if") {
      if (next_is_pack) {
        if (random_depth > 0) return diverged;
        const bool on = active() && defined.count(words[i + 1]) > 0;
        frames.push_back({true, on, on});
        ++i;
        continue;
      }
      frames.push_back({false, true, true});
      if (active()) reading[section].push_back(word);
      continue;
    }
    if (word == "else" || word == "elseif" || word == "endif") {
      if (!frames.empty() && frames.back().decided) {
        if (random_depth > 0) return diverged;
        // A pack writes no `else`: one that meets a pack condition is a
        // map's, read as the pack's.
        if (word != "endif") return diverged;
        frames.pop_back();
        continue;
      }
      if (active()) reading[section].push_back(word);
      if (word == "endif" && !frames.empty()) frames.pop_back();
      continue;
    }
    if (!active()) continue;
    if (const int tag = TagIndex(word); tag >= 0) {
      if (random_depth > 0) return diverged;
      section = tag;
      continue;
    }
    if (word == "start_random") ++random_depth;
    if (word == "end_random" && random_depth > 0) --random_depth;
    if (word == "#define" && next_is_pack) {
      if (random_depth > 0) return diverged;
      defined.insert(words[i + 1]);
    }
    reading[section].push_back(word);
  }
  return WithoutEmpty(reading);
}

}  // namespace tolvenek
