#include "pack/script_analysis.h"

#include <algorithm>
#include <array>
#include <optional>

#include "pack/map_sections.h"
#include "pack/pack_header.h"
#include "pack/random_block.h"
#include "pack/script_words.h"

namespace tolvenek {

namespace {

constexpr size_t kNotFound = std::string_view::npos;

std::string Quoted(std::string_view word) {
  constexpr size_t kShown = 40;
  if (word.size() > kShown) return "\"" + std::string(word.substr(0, kShown)) + "...\"";
  return "\"" + std::string(word) + "\"";
}

std::string Bytes(size_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// One piece the builder writes into a conditional block: the preamble, or a
// section's body, after the builder's blanking.
struct Piece {
  std::string name;  // "the preamble", "the <LAND_GENERATION> section"
  size_t offset;     // of the piece's first byte in the script
  std::string content;
};

class ScriptAnalysis {
 public:
  explicit ScriptAnalysis(std::string_view text)
      : full_(text), lines_(text), alone_(ReadScriptWords(text, 0)) {
    const size_t nul = text.find('\0');
    cut_ = nul == kNotFound ? text : text.substr(0, nul);
    for (int s = 0; s < kSectionCount; ++s) {
      const std::string_view tag = SectionTag(SectionKind(s));
      for (size_t at = cut_.find(tag); at != kNotFound; at = cut_.find(tag, at + 1)) {
        occurrences_[s].push_back(at);
      }
      if (!occurrences_[s].empty()) {
        const size_t start = occurrences_[s][0];
        size_t end = cut_.find('<', start + 1);
        if (end == kNotFound) end = cut_.size();
        section_end_[s] = end;
      }
    }
  }

  std::vector<ScriptHazard> Run() {
    CheckPackInsidePack();
    CheckNul();
    FindLostStretches();
    CheckTags();
    CheckLostText();
    std::vector<Piece> pieces = CutPieces();
    MarkSpanningConditionals();
    for (const Piece& piece : pieces) {
      CheckBalance(piece);
      CheckIncludes(piece);
    }
    CheckLandResourcesDecision();
    std::stable_sort(hazards_.begin(), hazards_.end(),
                     [](const ScriptHazard& a, const ScriptHazard& b) { return a.line < b.line; });
    return std::move(hazards_);
  }

 private:
  void Add(HazardKind kind, size_t offset, std::string message) {
    hazards_.push_back({kind, lines_.LineOf(offset), std::move(message)});
  }

  std::string_view Text(const ScriptWord& word) const {
    return full_.substr(word.begin, word.end - word.begin);
  }

  // The word of the alone reading that holds byte `offset`, if any.
  const ScriptWord* WordAt(size_t offset) const {
    auto it = std::upper_bound(alone_.words.begin(), alone_.words.end(), offset,
                               [](size_t o, const ScriptWord& w) { return o < w.begin; });
    if (it == alone_.words.begin()) return nullptr;
    --it;
    return offset < it->end ? &*it : nullptr;
  }

  // True when the game alone reads exactly `length` bytes at `offset` as one
  // live word: a section tag it acts on, say.
  bool IsLiveWord(size_t offset, size_t length) const {
    const ScriptWord* word = WordAt(offset);
    return word && word->live && word->begin == offset && word->end == offset + length;
  }

  // Live words other than section tags, which only say where words go.
  bool HasLiveContent(size_t begin, size_t end) const {
    for (const ScriptWord& word : alone_.words) {
      if (word.live && word.begin >= begin && word.begin < end && !IsTagWord(Text(word))) {
        return true;
      }
    }
    return false;
  }

  bool HasLiveWords(size_t begin, size_t end) const {
    for (const ScriptWord& word : alone_.words) {
      if (word.live && word.begin >= begin && word.begin < end) return true;
    }
    return false;
  }

  bool IsLiveTag(int s, size_t offset) const {
    const std::string_view tag = SectionTag(SectionKind(s));
    return IsLiveWord(offset, tag.size()) && full_.substr(offset, tag.size()) == tag;
  }

  size_t First(SectionKind kind) const {
    const auto& list = occurrences_[int(kind)];
    return list.empty() ? kNotFound : list[0];
  }

  std::string SectionName(int s) const {
    return "the " + std::string(SectionTag(SectionKind(s))) + " section";
  }

  void CheckPackInsidePack() {
    if (cut_.substr(0, kPackBanner.size()) == kPackBanner) {
      Add(HazardKind::kScriptIsPack, 0, PackInsidePackMessage());
      return;
    }
    for (const ScriptWord& word : alone_.words) {
      if (word.live && IsPackDefine(Text(word))) {
        Add(HazardKind::kScriptIsPack, word.begin, PackInsidePackMessage());
        return;
      }
    }
  }

  static std::string PackInsidePackMessage() {
    return "this script is itself a pack made by Tolvenek: its ZOQ_MAP and ZOQ_LANDRES defines "
           "collide with those of the pack it goes into, so the wrong maps are read; pool its "
           "maps one by one instead";
  }

  void CheckNul() {
    if (cut_.size() == full_.size()) return;
    // Tags after the NUL only group words; with no words, nothing is lost.
    // Nor is the definitions include that a pack does without anyway.
    const size_t neutral = NeutralDefinitionsInclude();
    std::vector<const ScriptWord*> after;
    const auto& words = alone_.words;
    for (size_t i = 0; i < words.size(); ++i) {
      if (i == neutral) i += 3;
      if (i >= words.size()) break;
      if (!words[i].live || IsTagWord(Text(words[i]))) continue;
      if (words[i].begin > cut_.size()) after.push_back(&words[i]);
    }
    if (after.empty()) return;
    Add(HazardKind::kTextAfterNul, cut_.size(),
        "a NUL byte here ends the script for a pack: the " + Bytes(full_.size() - cut_.size() - 1) +
            " after it, which the game reads alone from " + "line " +
            std::to_string(lines_.LineOf(after[0]->begin)) + " on, are lost");
  }

  // The index of the first word of the definitions include that a pack does
  // without: blanked as the first in the preamble, or lost before the first
  // tag of a script without "<PLAYER_SETUP>". The game reads the definitions
  // anyway, so losing it changes nothing. npos when there is none.
  size_t NeutralDefinitionsInclude() const {
    const auto& words = alone_.words;
    bool has_player_setup = false;
    for (const ScriptWord& word : words) {
      has_player_setup =
          has_player_setup || (word.live && Text(word) == SectionTag(SectionKind::kPlayerSetup));
    }
    for (size_t i = 0; i < words.size(); ++i) {
      if (!words[i].live) continue;
      const std::string_view text = Text(words[i]);
      if (IsTagWord(text) && (!has_player_setup || text == SectionTag(SectionKind::kPlayerSetup))) {
        return kNotFound;
      }
      if (IsDefinitionsInclude(i)) return i;
    }
    return kNotFound;
  }

  // The three live words of the definitions include start at word i.
  bool IsDefinitionsInclude(size_t i) const {
    const auto& words = alone_.words;
    return i + 2 < words.size() && words[i + 1].live && words[i + 2].live &&
           Text(words[i]) == "#include_drs" && Text(words[i + 1]) == "random_map.def" &&
           Text(words[i + 2]) == "54000";
  }

  static bool IsTagWord(std::string_view word) {
    for (int s = 0; s < kSectionCount; ++s) {
      if (word == SectionTag(SectionKind(s))) return true;
    }
    return false;
  }

  void CheckTags() {
    const size_t player_setup = First(SectionKind::kPlayerSetup);
    for (int s = 0; s < kSectionCount; ++s) {
      const auto& list = occurrences_[s];
      if (list.empty()) continue;
      const std::string tag(SectionTag(SectionKind(s)));
      if (!IsLiveTag(s, list[0])) {
        const ScriptWord* word = WordAt(list[0]);
        std::optional<size_t> live_copy;
        for (size_t at : list) {
          if (IsLiveTag(s, at)) {
            live_copy = at;
            break;
          }
        }
        std::string where = word && word->live
                                ? "is part of the word " + Quoted(Text(*word)) + ", not a tag"
                                : "stands inside a comment";
        std::string lost = live_copy ? "the real one at line " +
                                           std::to_string(lines_.LineOf(*live_copy)) + " is lost"
                                     : "the script alone has no such section";
        // A mention in a comment harms nothing when the piece cut from it
        // holds what the real section it hides holds, for the game.
        const size_t body = list[0] + tag.size();
        const ScriptReading piece =
            ReadScriptWords(cut_.substr(body, section_end_[s] - body), body);
        std::vector<std::string_view> cut_words;
        for (const ScriptWord& w : piece.words) {
          if (w.live) cut_words.push_back(Text(w));
        }
        std::vector<std::string_view> real_words;
        const size_t real_end = live_copy ? LostStretchEnd(*live_copy) : kNotFound;
        if (real_end != kNotFound) {
          for (const ScriptWord& w : alone_.words) {
            if (w.live && w.begin >= *live_copy + tag.size() && w.begin < real_end) {
              if (Text(w) == tag) continue;  // the same section goes on
              real_words.push_back(IsTagWord(Text(w)) ? std::string_view() : Text(w));
            }
          }
        }
        const bool matters = (word && word->live) || cut_words != real_words;
        if (matters) not_live_tags_.push_back(list[0]);
        if (matters)
          Add(HazardKind::kTagNotLive, list[0],
              "the first " + tag + " " + where + ": a pack cuts that section from here, and " +
                  lost);
      }
      if (s != int(SectionKind::kPlayerSetup) && player_setup != kNotFound &&
          list[0] < player_setup && IsLiveTag(s, list[0]) &&
          HasLiveWords(list[0] + tag.size(), section_end_[s])) {
        Add(HazardKind::kSectionBeforePlayerSetup, list[0],
            tag + " stands before <PLAYER_SETUP> (line " +
                std::to_string(lines_.LineOf(player_setup)) +
                "): a pack carries its section twice, once inside the preamble and once as the "
                "section, so the map reads it twice; move it after <PLAYER_SETUP>");
      }
    }
  }

  // Bytes before the NUL that no piece holds, in stretches between pieces.
  void FindLostStretches() {
    std::vector<std::pair<size_t, size_t>> covered;
    const size_t player_setup = First(SectionKind::kPlayerSetup);
    if (player_setup != kNotFound) covered.push_back({0, player_setup});
    for (int s = 0; s < kSectionCount; ++s) {
      if (!occurrences_[s].empty()) covered.push_back({occurrences_[s][0], section_end_[s]});
    }
    std::sort(covered.begin(), covered.end());
    size_t at = 0;
    for (const auto& [begin, end] : covered) {
      if (begin > at) lost_.push_back({at, begin});
      at = std::max(at, end);
    }
    if (at < cut_.size()) lost_.push_back({at, cut_.size()});
  }

  size_t LostStretchEnd(size_t begin) const {
    for (const auto& [b, e] : lost_) {
      if (b == begin) return e;
    }
    return kNotFound;
  }

  void CheckLostText() {
    for (const auto& [begin, end] : lost_) ReportLost(begin, end);
  }

  void ReportLost(size_t begin, size_t end) {
    if (begin == 0) {
      // Without "<PLAYER_SETUP>" everything before the first tag goes. Only
      // words the game reads count: a lost comment changes nothing.
      // Nor does the definitions include, which a pack does without anyway.
      const size_t neutral = NeutralDefinitionsInclude();
      std::vector<const ScriptWord*> live;
      for (size_t i = 0; i < alone_.words.size(); ++i) {
        if (i == neutral) i += 3;
        if (i >= alone_.words.size() || alone_.words[i].begin >= end) break;
        if (alone_.words[i].live) live.push_back(&alone_.words[i]);
      }
      for (const ScriptWord* word : live) {
        Add(HazardKind::kTextBeforeFirstTag, word->begin,
            "there is no <PLAYER_SETUP>, so a pack keeps nothing before the first section tag: "
            "the " +
                Bytes(end) + " up to line " + std::to_string(lines_.LineOf(end)) +
                " (its #const and #define lines) are lost; begin the script with <PLAYER_SETUP>");
        return;
      }
      return;
    }
    // Sections end at a '<', so a lost stretch after one starts at a '<'.
    for (int s = 0; s < kSectionCount; ++s) {
      if (!IsLiveTag(s, begin)) continue;
      const std::string_view tag = SectionTag(SectionKind(s));
      // The real copy behind a first one that is no tag is told of with it.
      if (!IsLiveTag(s, occurrences_[s][0])) return;
      if (!HasLiveContent(begin + tag.size(), end)) return;  // nothing to lose
      Add(HazardKind::kRepeatedTag, begin,
          std::string(tag) + " stands here a second time (first at line " +
              std::to_string(lines_.LineOf(occurrences_[s][0])) +
              "): a pack takes only the first copy's section, and the " + Bytes(end - begin) +
              " from here to the next section are lost");
      return;
    }
    int cut_section = -1;
    for (int s = 0; s < kSectionCount; ++s) {
      if (!occurrences_[s].empty() && section_end_[s] == begin) cut_section = s;
    }
    // What changes: words the game reads alone that are lost or cut in two,
    // and a piece that now ends inside a comment it opened.
    bool loses_words = false;
    for (const ScriptWord& word : alone_.words) {
      if (word.live && word.end > begin && word.begin < end && !IsTagWord(Text(word))) {
        loses_words = true;
      }
    }
    bool ends_in_comment = false;
    if (cut_section >= 0) {
      const size_t body =
          occurrences_[cut_section][0] + SectionTag(SectionKind(cut_section)).size();
      ends_in_comment =
          !ReadScriptWords(cut_.substr(body, begin - body), body).open_comments.empty();
    }
    if (!loses_words && !ends_in_comment) return;
    std::string what = "a '<' here opens no section tag";
    for (int s = 0; s < kSectionCount; ++s) {
      if (cut_.substr(begin).starts_with(SectionTag(SectionKind(s)))) {
        what = "this mention of " + std::string(SectionTag(SectionKind(s))) + " is no tag";
      }
    }
    std::string message = what + ", yet a pack ends " +
                          (cut_section >= 0 ? SectionName(cut_section) : "the section") +
                          " here and loses the " + Bytes(end - begin) + " up to the next tag";
    if (ends_in_comment) {
      message +=
          "; it stands inside a comment, so the piece also ends inside an open comment that "
          "swallows the pack's endif (this damages the other maps)";
      cut_in_comment_.push_back(begin);
    }
    Add(HazardKind::kSectionCutShort, begin, message + "; write it without '<'");
  }

  std::vector<Piece> CutPieces() const {
    std::vector<Piece> pieces;
    const size_t player_setup = First(SectionKind::kPlayerSetup);
    if (player_setup != kNotFound && player_setup > 0) {
      std::string preamble(cut_.substr(0, player_setup));
      BlankFirst(preamble, kMapDefinitionsInclude);
      pieces.push_back({"the preamble", 0, std::move(preamble)});
    }
    for (int s = 0; s < kSectionCount; ++s) {
      if (occurrences_[s].empty()) continue;
      const size_t body = occurrences_[s][0] + SectionTag(SectionKind(s)).size();
      std::string content(cut_.substr(body, section_end_[s] - body));
      if (SectionKind(s) == SectionKind::kObjectsGeneration) {
        BlankFirst(content, kLandResourcesInclude);
      }
      pieces.push_back({SectionName(s), body, std::move(content)});
    }
    return pieces;
  }

  // As the builder blanks: the first occurrence, wherever it stands.
  static void BlankFirst(std::string& text, std::string_view include) {
    const size_t at = text.find(include);
    if (at != kNotFound) text.replace(at, include.size(), include.size(), ' ');
  }

  // Before "<PLAYER_SETUP>" the preamble goes on through other tags.
  bool InsidePreamble(size_t offset) const {
    const size_t player_setup = First(SectionKind::kPlayerSetup);
    return player_setup != kNotFound && offset < player_setup;
  }

  bool IsPieceStart(size_t offset) const {
    for (int s = 0; s < kSectionCount; ++s) {
      if (!occurrences_[s].empty() && occurrences_[s][0] == offset && IsLiveTag(s, offset)) {
        return true;
      }
    }
    return false;
  }

  // Alone, an `if` or `start_random` still open at a section tag the pack
  // cuts at is split between two blocks. Marks its words so the balance check
  // of the pieces does not report the same split again.
  void MarkSpanningConditionals() {
    std::vector<size_t> ifs;
    std::vector<size_t> randoms;
    std::vector<bool> if_spans;
    std::vector<bool> random_spans;
    for (const ScriptWord& word : alone_.words) {
      if (!word.live || word.begin >= cut_.size()) continue;
      const std::string_view text = Text(word);
      if (text == "if") {
        ifs.push_back(word.begin);
        if_spans.push_back(false);
      } else if (text == "else" || text == "elseif") {
        if (!ifs.empty() && if_spans.back()) spanning_.push_back(word.begin);
      } else if (text == "endif") {
        if (ifs.empty()) continue;
        if (if_spans.back()) spanning_.push_back(word.begin);
        ifs.pop_back();
        if_spans.pop_back();
      } else if (text == "start_random") {
        randoms.push_back(word.begin);
        random_spans.push_back(false);
      } else if (text == "end_random") {
        if (randoms.empty()) continue;
        if (random_spans.back()) spanning_.push_back(word.begin);
        randoms.pop_back();
        random_spans.pop_back();
      } else if (IsPieceStart(word.begin) && !InsidePreamble(word.begin)) {
        const std::string tag(text);
        const std::string at =
            " is still open at " + tag + " (line " + std::to_string(lines_.LineOf(word.begin)) +
            "): a pack cuts the script at the tag and puts the two halves in different blocks";
        for (size_t i = 0; i < ifs.size(); ++i) {
          if (if_spans[i]) continue;
          if_spans[i] = true;
          spanning_.push_back(ifs[i]);
          Add(HazardKind::kConditionalSpansTag, ifs[i],
              "this `if`" + at +
                  ", where each half takes the pack's own `endif` (this damages the other maps); "
                  "close it before the tag and open it again after");
        }
        for (size_t i = 0; i < randoms.size(); ++i) {
          if (random_spans[i]) continue;
          random_spans[i] = true;
          spanning_.push_back(randoms[i]);
          Add(HazardKind::kConditionalSpansTag, randoms[i],
              "this `start_random`" + at +
                  ", so this map breaks in a pack; close it before the "
                  "tag");
        }
      }
    }
  }

  bool IsSpanning(size_t offset) const {
    return std::find(spanning_.begin(), spanning_.end(), offset) != spanning_.end();
  }

  void CheckBalance(const Piece& piece) {
    const ScriptReading reading = ReadScriptWords(piece.content, piece.offset);
    std::vector<size_t> ifs;
    std::vector<size_t> randoms;
    const std::string in = " " + piece.name;
    for (const ScriptWord& word : reading.words) {
      if (!word.live) continue;
      const std::string_view text =
          std::string_view(piece.content).substr(word.begin - piece.offset, word.end - word.begin);
      if (text == "if") {
        ifs.push_back(word.begin);
      } else if (text == "endif") {
        if (!ifs.empty()) {
          ifs.pop_back();
        } else if (!IsSpanning(word.begin)) {
          Add(HazardKind::kUnbalancedPiece, word.begin,
              "this `endif` closes no `if` of" + in +
                  ": in a pack it ends this map's block early, and the rest of the piece is read "
                  "for every map of the pack (this damages the other maps)");
        }
      } else if (text == "else" || text == "elseif") {
        if (ifs.empty() && !IsSpanning(word.begin)) {
          Add(HazardKind::kUnbalancedPiece, word.begin,
              "this `" + std::string(text) + "` belongs to no `if` of" + in +
                  ": in a pack it turns this map's block around, so the rest of the piece is "
                  "read for the other maps instead (this damages the other maps)");
        }
      } else if (text == "start_random") {
        randoms.push_back(word.begin);
      } else if (text == "end_random") {
        if (!randoms.empty()) randoms.pop_back();
        // One that closes nothing is read the same alone and in a pack.
      }
    }
    for (size_t at : ifs) {
      if (IsSpanning(at)) continue;
      Add(HazardKind::kUnbalancedPiece, at,
          "this `if` has no `endif` before the end of" + in +
              ": in a pack it takes the pack's own `endif`, so the blocks of the maps after it "
              "are skipped unless this map is drawn (this damages the other maps)");
    }
    for (size_t at : randoms) {
      if (IsSpanning(at)) continue;
      Add(HazardKind::kUnbalancedPiece, at,
          "this `start_random` has no `end_random` before the end of" + in +
              ": in a pack its random block swallows the pack's `endif`, so this map breaks "
              "(the other maps are not harmed)");
    }
    if (!reading.open_comments.empty()) {
      const size_t end = piece.offset + piece.content.size();
      // A cut at a '<' inside a comment is reported where the '<' stands.
      const bool reported =
          std::find(cut_in_comment_.begin(), cut_in_comment_.end(), end) != cut_in_comment_.end() ||
          std::find(not_live_tags_.begin(), not_live_tags_.end(), end) != not_live_tags_.end();
      if (!reported) {
        Add(HazardKind::kUnbalancedPiece, reading.open_comments.front(),
            "this comment is not closed before the end of" + in +
                ": in a pack it swallows the pack's `endif` and the blocks after it (this "
                "damages the other maps); close it with a `*/` of its own");
      }
    }
  }

  void CheckIncludes(const Piece& piece) {
    const ScriptReading reading = ReadScriptWords(piece.content, piece.offset);
    const std::string_view content = piece.content;
    for (const ScriptWord& word : reading.words) {
      if (!word.live) continue;
      const std::string_view text =
          content.substr(word.begin - piece.offset, word.end - word.begin);
      if (text == "#include_drs" || text == "#include") {
        Add(HazardKind::kLiveInclude, word.begin,
            "a pack leaves this include line live in " + piece.name +
                ", and the game reads include lines whatever the conditions around them, so "
                "its text reaches every map of the pack; only the first `" +
                std::string(kMapDefinitionsInclude) + "` of the preamble and the first `" +
                std::string(kLandResourcesInclude) + "` of <OBJECTS_GENERATION> are taken care of");
      }
    }
    // The blanking is by bytes, not words: a longer word loses only its start.
    const std::string_view include =
        piece.name == "the preamble"
            ? kMapDefinitionsInclude
            : (piece.name == SectionName(int(SectionKind::kObjectsGeneration))
                   ? kLandResourcesInclude
                   : std::string_view());
    if (include.empty()) return;
    const size_t start = piece.offset;
    const std::string_view original = cut_.substr(start, piece.content.size());
    const size_t at = original.find(include);
    if (at == kNotFound) return;
    const bool clean_before = at == 0 || IsBlankByte(original[at - 1]);
    const size_t after = at + include.size();
    const bool clean_after = after >= original.size() || IsBlankByte(original[after]);
    if (clean_before && clean_after) return;
    const ScriptWord* word = WordAt(start + (clean_after ? at : after));
    if (word && !word->live) return;  // inside a comment: nothing the game reads changes
    Add(HazardKind::kLiveInclude, start + at,
        "a pack blanks the " + std::to_string(include.size()) + " bytes `" + std::string(include) +
            "` here although they are part of a longer word, so what is left of the line is "
            "read as something else; put the include on a line of its own");
  }

  // The random block gives a map the land-resources define when the include
  // line stands anywhere in its objects section, comments included.
  void CheckLandResourcesDecision() {
    const int s = int(SectionKind::kObjectsGeneration);
    if (occurrences_[s].empty()) return;
    const size_t start = occurrences_[s][0];
    const std::string_view section = cut_.substr(start, section_end_[s] - start);
    const size_t at = section.find(kLandResourcesInclude);
    if (at == kNotFound) return;
    const size_t offset = start + at;
    const ScriptWord* word = WordAt(offset);
    if (word && word->live && word->begin == offset && Text(*word) == "#include_drs") return;
    Add(HazardKind::kLandResourcesNotLive, offset,
        "the game does not read this land-resources include (it is inside a comment or part of "
        "a longer word), yet a pack finds it and gives this map the land resources it does not "
        "have alone; remove the line or write it out");
  }

  std::string_view full_;
  std::string_view cut_;
  ScriptLines lines_;
  ScriptReading alone_;
  std::array<std::vector<size_t>, kSectionCount> occurrences_;
  std::array<size_t, kSectionCount> section_end_{};
  std::vector<size_t> spanning_;
  std::vector<size_t> cut_in_comment_;
  std::vector<size_t> not_live_tags_;
  std::vector<std::pair<size_t, size_t>> lost_;
  std::vector<ScriptHazard> hazards_;
};

}  // namespace

std::vector<ScriptHazard> AnalyseMapScript(std::string_view text) {
  return ScriptAnalysis(text).Run();
}

bool IsTolvenekPack(std::string_view text) {
  if (text.substr(0, kPackBanner.size()) == kPackBanner) return true;
  const ScriptReading reading = ReadScriptWords(text, 0);
  for (const ScriptWord& word : reading.words) {
    if (word.live && IsPackDefine(text.substr(word.begin, word.end - word.begin))) return true;
  }
  return false;
}

std::vector<PoolNotice> AnalyseChances(const std::vector<int>& chances) {
  std::vector<PoolNotice> notices;
  if (chances.empty()) return notices;
  const std::string pool = std::to_string(chances.size());
  for (size_t n = 0; n < chances.size(); ++n) {
    if (chances[n] == 0) {
      notices.push_back({true, int(n),
                         "chance 0 in a pool of " + pool +
                             " maps: this map can never be drawn; a pack gives every map a "
                             "chance only in a pool of at most 100 maps"});
    }
  }
  const auto [low, high] = std::minmax_element(chances.begin(), chances.end());
  if (*low > 0 && *high >= 2 * *low) {
    notices.push_back({false, -1,
                       "the chances of this pool of " + pool + " maps range from " +
                           std::to_string(*low) + " to " + std::to_string(*high) +
                           " percent, so some maps are drawn twice as often as others; pools "
                           "of up to 50 maps stay closer to equal"});
  }
  return notices;
}

}  // namespace tolvenek
