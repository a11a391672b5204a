#include "pack/pack_reading.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "pack/byte_sink.h"
#include "pack/chances.h"
#include "pack/map_sections.h"
#include "pack/pack_header.h"
#include "pack/script_words.h"

namespace tolvenek {

namespace {

constexpr std::string_view kListLead = "/* Maps included in this pack: ";
constexpr size_t kLeadWidth = 31;

struct Line {
  size_t begin;
  std::string_view text;  // without its line end
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back({at, line});
    at = next;
  }
  return lines;
}

std::optional<int> ParseNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  // Tolvenek writes no leading zeros.
  if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
  return value;
}

class PackReader {
 public:
  explicit PackReader(std::string_view text)
      : text_(text), lines_(text), split_(SplitLines(text)) {}

  PackReading Run() {
    const bool banner = text_.starts_with(kPackBanner);
    reading_.made_by_tolvenek = banner || HasPackWords();
    if (!reading_.made_by_tolvenek) return std::move(reading_);

    std::vector<std::string> names;
    size_t random_line = 0;
    if (!banner) {
      Damage(0, "the banner `" + std::string(kPackBanner) + "` is missing");
      random_line = FindLine("start_random");
    } else {
      random_line = ReadHeader(&names);
    }
    const size_t body = ReadRandomBlock(random_line, names);
    if (body != std::string_view::npos) ReadBlocks(body);
    std::stable_sort(reading_.damage.begin(), reading_.damage.end(),
                     [](const PackDamage& a, const PackDamage& b) { return a.line < b.line; });
    return std::move(reading_);
  }

 private:
  void Damage(size_t offset, std::string what) {
    reading_.damage.push_back({lines_.LineOf(offset), std::move(what)});
  }

  bool HasPackWords() const {
    const ScriptReading reading = ReadScriptWords(text_, 0);
    for (const ScriptWord& word : reading.words) {
      if (word.live && IsPackDefine(text_.substr(word.begin, word.end - word.begin))) return true;
    }
    return false;
  }

  size_t FindLine(std::string_view wanted) const {
    for (size_t i = 0; i < split_.size(); ++i) {
      if (split_[i].text == wanted) return i;
    }
    return split_.size();
  }

  // Names from the list lines, then the header Tolvenek writes for them
  // compared byte for byte. Returns the index of the line after the header.
  size_t ReadHeader(std::vector<std::string>* names) {
    size_t i = 4;  // banner, two notices, an empty line
    std::string joined;
    while (i < split_.size() && !split_[i].text.empty()) {
      std::string_view line = split_[i].text;
      const bool lead = i == 4 ? line.starts_with(kListLead)
                               : line.starts_with("/*" + std::string(kLeadWidth - 2, ' '));
      if (!lead || !line.ends_with(" */")) break;
      line = line.substr(kLeadWidth, line.size() - kLeadWidth - 3);
      while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
      if (!joined.empty()) joined += ' ';
      joined += line;
      ++i;
    }
    for (size_t at = 0; i > 4;) {
      const size_t comma = joined.find(", ", at);
      names->push_back(joined.substr(at, comma == std::string::npos ? comma : comma - at));
      if (comma == std::string::npos) break;
      at = comma + 2;
    }
    const size_t after = i + 1;  // the empty line that ends the list

    ByteSink expected;
    std::vector<std::string_view> views(names->begin(), names->end());
    WritePackHeader(expected, views);
    const std::string& header = expected.collected();
    if (!text_.starts_with(header)) {
      size_t differs = 0;
      while (differs < header.size() && differs < text_.size() &&
             header[differs] == text_[differs]) {
        ++differs;
      }
      Damage(differs, "the header is not as Tolvenek writes it for the maps it lists");
      const size_t found = FindLine("start_random");
      return found;
    }
    return after;
  }

  // Returns the offset just after "end_random" and its line end, or npos.
  size_t ReadRandomBlock(size_t i, const std::vector<std::string>& names) {
    if (i >= split_.size() || split_[i].text != "start_random") {
      Damage(i < split_.size() ? split_[i].begin : text_.size(),
             "the random block does not start here with `start_random`");
      return std::string_view::npos;
    }
    for (++i; i < split_.size() && split_[i].text != "end_random";) {
      const std::string_view chance = split_[i].text;
      const std::string number = std::to_string(reading_.maps.size());
      const std::optional<int> value =
          chance.starts_with("percent_chance ")
              ? ParseNumber(chance.substr(std::string_view("percent_chance ").size()))
              : std::nullopt;
      if (!value || i + 1 >= split_.size() || split_[i + 1].text != "#define ZOQ_MAP" + number) {
        Damage(split_[i].begin, "the random block's branch for map " + number +
                                    " is not `percent_chance` followed by `#define ZOQ_MAP" +
                                    number + "`");
        return std::string_view::npos;
      }
      PackedMap map;
      map.chance = *value;
      chance_lines_.push_back(split_[i].begin);
      i += 2;
      if (i < split_.size() && split_[i].text == "#define ZOQ_LANDRES") {
        map.land_resources = true;
        ++i;
      }
      reading_.maps.push_back(map);
    }
    if (i >= split_.size()) {
      Damage(text_.size(), "the random block has no `end_random`: the pack ends inside it");
      return std::string_view::npos;
    }
    const size_t body = i + 1 < split_.size() ? split_[i + 1].begin : text_.size();
    const size_t end_random_line = split_[i].begin;

    const size_t count = reading_.maps.size();
    if (count == 0) {
      Damage(end_random_line, "the random block holds no map");
      return std::string_view::npos;
    }
    for (size_t n = 0; n < count && n < names.size(); ++n) reading_.maps[n].name = names[n];
    if (!names.empty() && names.size() != count) {
      Damage(end_random_line, "the header lists " + std::to_string(names.size()) +
                                  " maps, the random block " + std::to_string(count));
    }
    const std::vector<int> split = SplitChances(static_cast<int>(count));
    for (size_t n = 0; n < count; ++n) {
      if (reading_.maps[n].chance != split[n]) {
        Damage(chance_lines_[n], "map " + std::to_string(n) + " has chance " +
                                     std::to_string(reading_.maps[n].chance) + ", where Tolvenek " +
                                     "gives it " + std::to_string(split[n]) + " in a pool of " +
                                     std::to_string(count) + (count == 1 ? " map" : " maps"));
        break;
      }
    }
    return body;
  }

  // After the random block: the blocks in the order the builder writes them,
  // read as the game reads them.
  void ReadBlocks(size_t body) {
    const ScriptReading reading = ReadScriptWords(text_.substr(body), body);
    const size_t count = reading_.maps.size();
    // What must come next at the top level: part -1 is the preambles, then the
    // sections; block -2 is the part's tag, -1 the land-resources block.
    int part = -1;
    int block = 0;
    int depth = 0;      // `if` levels, the pack's own included
    size_t opened = 0;  // where the block now read was opened
    std::string block_name;
    const auto part_name = [&](int p) {
      return p < 0 ? std::string("the preambles") : std::string(SectionTag(SectionKind(p)));
    };
    const auto advance = [&]() {
      ++block;
      if (block == int(count)) {
        ++part;
        block = -2;
      }
    };
    const ScriptWord* words = reading.words.data();
    for (size_t w = 0; w < reading.words.size(); ++w) {
      const ScriptWord& word = words[w];
      if (!word.live) continue;
      const std::string_view text = text_.substr(word.begin, word.end - word.begin);
      if (depth > 0) {
        if (text == "if") ++depth;
        if (text == "endif" && --depth == 0) advance();
        continue;
      }
      if (part >= kSectionCount) {
        std::string what(1, '`');  // built up: GCC 12 misreads "`" + text as an overlap
        what.append(text).append("` stands after the pack's last block");
        Damage(word.begin, what);
        return;
      }
      std::string expected;
      if (block == -2) {
        expected = std::string(SectionTag(SectionKind(part)));
        if (text == expected) {
          block = part == int(SectionKind::kObjectsGeneration) ? -1 : 0;
          continue;
        }
      } else {
        const std::string define = block == -1 ? "ZOQ_LANDRES" : "ZOQ_MAP" + std::to_string(block);
        expected = "if " + define;
        const bool next_is_define =
            w + 1 < reading.words.size() && words[w + 1].live &&
            text_.substr(words[w + 1].begin, words[w + 1].end - words[w + 1].begin) == define;
        if (text == "if" && next_is_define) {
          depth = 1;
          opened = word.begin;
          block_name = block == -1
                           ? "the land-resources block"
                           : "the block of map " + std::to_string(block) + " in " + part_name(part);
          ++w;
          continue;
        }
      }
      Damage(word.begin, "`" + expected + "` should come here, in " + part_name(part) +
                             ", but the game reads `" + std::string(text) +
                             "`: a block before it is not balanced, or the pack was edited");
      return;
    }
    if (depth == 0 && part >= kSectionCount && !reading.words.empty()) {
      // Tolvenek ends a pack with the line end after the last `endif`.
      const size_t last = reading.words.back().end;
      if (text_.substr(last) != "\r\n") {
        Damage(last,
               "the pack does not end as Tolvenek ends it, with a line end after this "
               "`endif`");
      }
    }
    if (!reading.open_comments.empty()) {
      Damage(reading.open_comments.front(),
             "this comment is never closed, so the game reads nothing of the pack after it");
    }
    if (depth > 0) {
      Damage(opened, block_name + " opened here is never closed: the pack ends inside it");
    } else if (part < kSectionCount) {
      Damage(text_.size(), "the pack ends in " + part_name(part) +
                               " before its blocks are complete: it was cut short");
    }
  }

  std::string_view text_;
  ScriptLines lines_;
  std::vector<Line> split_;
  PackReading reading_;
  std::vector<size_t> chance_lines_;
};

}  // namespace

PackReading ReadPackBack(std::string_view text) { return PackReader(text).Run(); }

}  // namespace tolvenek
