#include "pack/script_analysis.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory_resource>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <utility>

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

int TagIndex(std::string_view word) {
  if (word.empty() || word[0] != '<') return -1;
  for (int s = 0; s < kSectionCount; ++s) {
    if (word == SectionTag(SectionKind(s))) return s;
  }
  return -1;
}

// One piece the builder writes into a conditional block: the preamble, or a
// section's body, with the bytes the builder blanks.
struct Piece {
  int section;    // its SectionKind, or -1 for the preamble
  size_t offset;  // of the piece's first byte in the script
  size_t end;
  size_t blank_begin = 0;  // offsets in the script
  size_t blank_end = 0;
};

// What the alone reading notes at the few offsets asked for before it runs:
// a sorted vector, as a tree would cost an allocation for each of them in
// every script of the pool.
template <typename T>
class AtOffsets {
 public:
  explicit AtOffsets(std::pmr::memory_resource* memory) : entries_(memory) {}
  void Reserve(size_t count) { entries_.reserve(count); }
  void Ask(size_t offset) { entries_.push_back({offset, T{}}); }
  // Once every offset is asked for, before the first Find or At.
  void Seal() {
    std::sort(entries_.begin(), entries_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   entries_.end());
  }
  T* Find(size_t offset) {
    const size_t at = IndexOf(offset);
    return at == entries_.size() ? nullptr : &entries_[at].second;
  }
  const T& At(size_t offset) const {
    const size_t at = IndexOf(offset);
    if (at == entries_.size()) throw std::out_of_range("offset not asked");
    return entries_[at].second;
  }
  const std::pmr::vector<std::pair<size_t, T>>& entries() const { return entries_; }
  std::pmr::vector<std::pair<size_t, T>>& entries() { return entries_; }

 private:
  // The entry for `offset`, or entries_.size() when it was not asked for.
  size_t IndexOf(size_t offset) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), offset,
                                     [](const auto& entry, size_t at) { return entry.first < at; });
    return it != entries_.end() && it->first == offset ? size_t(it - entries_.begin())
                                                       : entries_.size();
  }
  std::pmr::vector<std::pair<size_t, T>> entries_;
};

// Where a piece begins or ends, for the alone reading to stop at.
struct PieceEdge {
  size_t offset;
  bool begins;
  size_t piece;  // its index
};

// What the game reads of one piece on its own: the conditionals and comment
// it leaves open, and what it found on the way.
struct PieceReading {
  bool along = false;  // read along with the alone reading
  bool ended = false;
  std::vector<size_t> ifs;
  std::vector<size_t> randoms;
  std::vector<std::pair<size_t, ScriptHazard>> met;
  int depth = 0;
  size_t outermost_open = 0;
};

// Every word a piece's reading acts on begins with one of these.
const WordStarts kPieceWords({"if", "el", "en", "st", "#i"});

// The phases of the alone reading, as ScriptAnalysis::Phase numbers them.
constexpr size_t kPhases = 32;

WordStarts AloneWordsOfPhase(size_t phase) {
  const bool few_content = phase & 1, few_after_nul = phase & 2, after_nul = phase & 4,
             player_setup_seen = phase & 8, no_pack_word = phase & 16;
  if (few_content || (after_nul && few_after_nul)) return WordStarts::Every();
  std::array<std::string_view, 10> prefixes;
  size_t count = 0;
  const auto add = [&](std::initializer_list<std::string_view> more) {
    for (std::string_view prefix : more) prefixes[count++] = prefix;
  };
  add({"<"});  // section tags
  if (!after_nul) add({"if", "el", "en", "st", "#i"});
  if (!player_setup_seen) add({"#i", "ra", "54"});  // the definitions
  if (no_pack_word) add({"ZO"});                    // a pack's own defines
  return WordStarts(std::span(prefixes).first(count));
}

template <size_t... kPhase>
std::array<WordStarts, kPhases> AloneWordsByPhase(std::index_sequence<kPhase...>) {
  return {AloneWordsOfPhase(kPhase)...};
}
static_assert(std::is_trivially_destructible_v<WordStarts>);  // nothing to undo at exit

// What the game alone reads at one offset: the word that holds it, if any.
struct Probe {
  bool in_word = false;
  ScriptWord word{};
};

// The analysis reads the script once from end to end, and again only the
// pieces that cannot be read along with it, and keeps no word: a script of
// 100 MB costs no more memory than a short one. What later checks need to
// know of the alone reading (the word at a few offsets, how many words the
// game reads between a few offsets) is asked for before the one alone
// reading and collected on the way.
class ScriptAnalysis {
 public:
  // `map` is the script cut as the builder cuts it: the first copy of each
  // tag, up to the next '<'.
  explicit ScriptAnalysis(const MapSections& map) : full_(map.script), lines_(map.script) {
    cut_ = map.text;
    for (int s = 0; s < kSectionCount; ++s) {
      first_[s] = kNotFound;
      if (const auto& section = map.sections[s]) {
        first_[s] = size_t(section->data() - full_.data());
        section_end_[s] = first_[s] + section->size();
      }
    }
    definitions_include_ = Found(map.definitions_include, map.preamble, kMapDefinitionsInclude);
    const int objects = int(SectionKind::kObjectsGeneration);
    if (const auto& section = map.sections[objects]) {
      const size_t at = Found(map.land_resources_include, *section, kLandResourcesInclude);
      if (at != kNotFound) land_resources_at_ = first_[objects] + at;
    }
  }

  std::vector<ScriptHazard> Run() {
    FindLostStretches();
    FindPieces();
    ReadAlone();
    CheckPackInsidePack();
    CheckNul();
    CheckTags();
    for (const auto& [begin, end] : lost_) ReportLost(begin, end);
    for (size_t i = 0; i < pieces_.size(); ++i) CheckPiece(pieces_[i], piece_readings_[i]);
    CheckLandResourcesDecision();

    std::stable_sort(hazards_.begin(), hazards_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ScriptHazard> hazards;
    for (auto& [offset, hazard] : hazards_) {
      hazard.line = lines_.LineOf(offset);
      hazards.push_back(std::move(hazard));
    }
    return hazards;
  }

 private:
  void Add(HazardKind kind, size_t offset, std::string message) {
    hazards_.push_back({offset, {kind, 0, std::move(message)}});
  }

  // Where the cutting found `pattern` in `within`; it counts positions in
  // 32 bits, so a longer text is searched again.
  static size_t Found(int32_t position, std::string_view within, std::string_view pattern) {
    if (within.size() >= size_t(INT32_MAX)) return within.find(pattern);
    return position < 0 ? kNotFound : size_t(position - 1);
  }

  std::string LineText(size_t offset) const { return std::to_string(lines_.LineOf(offset)); }

  size_t First(SectionKind kind) const { return first_[int(kind)]; }

  std::string SectionName(int s) const {
    return "the " + std::string(SectionTag(SectionKind(s))) + " section";
  }

  // "the preamble", "the <LAND_GENERATION> section": made only for a message.
  std::string PieceName(const Piece& piece) const {
    return piece.section < 0 ? "the preamble" : SectionName(piece.section);
  }

  bool InsidePreamble(size_t offset) const {
    const size_t player_setup = First(SectionKind::kPlayerSetup);
    return player_setup != kNotFound && offset < player_setup;
  }

  // Bytes before the NUL that no piece holds, in stretches between pieces.
  void FindLostStretches() {
    std::pmr::vector<std::pair<size_t, size_t>> covered(&memory_);
    const size_t player_setup = First(SectionKind::kPlayerSetup);
    if (player_setup != kNotFound) covered.push_back({0, player_setup});
    for (int s = 0; s < kSectionCount; ++s) {
      if (first_[s] != kNotFound) covered.push_back({first_[s], section_end_[s]});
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

  // As the builder blanks: the first occurrence in the piece, wherever it
  // stands, by bytes.
  static void SetBlank(Piece& piece, size_t at, std::string_view include) {
    if (at == kNotFound) return;
    piece.blank_begin = at;
    piece.blank_end = at + include.size();
  }

  void FindPieces() {
    pieces_.reserve(kSectionCount + 1);
    const size_t player_setup = First(SectionKind::kPlayerSetup);
    if (player_setup != kNotFound && player_setup > 0) {
      Piece preamble{-1, 0, player_setup};
      SetBlank(preamble, definitions_include_, kMapDefinitionsInclude);
      pieces_.push_back(preamble);
    }
    // The tag holds no byte of the include, so the first one in the section
    // is the first one in its body.
    const int objects = int(SectionKind::kObjectsGeneration);
    for (int s = 0; s < kSectionCount; ++s) {
      if (first_[s] == kNotFound) continue;
      Piece piece{s, first_[s] + SectionTag(SectionKind(s)).size(), section_end_[s]};
      if (s == objects) SetBlank(piece, land_resources_at_, kLandResourcesInclude);
      pieces_.push_back(piece);
    }
    piece_readings_.resize(pieces_.size());
  }

  // --- The one alone reading and what it collects ---------------------------

  void AskWordAt(size_t offset) { probes_.Ask(offset); }
  void AskCountAt(size_t offset) { counts_.Ask(offset); }

  void AskBeforeReading() {
    // Room for every offset at once: grown a few at a time, the vectors
    // cost more than the asking.
    probes_.Reserve(kSectionCount + lost_.size() + 2 * pieces_.size() + 1);
    counts_.Reserve(2 * kSectionCount + (2 + kSectionCount) * lost_.size());
    for (int s = 0; s < kSectionCount; ++s) {
      if (first_[s] == kNotFound) continue;
      AskWordAt(first_[s]);
      AskCountAt(first_[s] + SectionTag(SectionKind(s)).size());
      AskCountAt(section_end_[s]);
    }
    for (const auto& [begin, end] : lost_) {
      AskWordAt(begin);
      AskCountAt(begin);
      AskCountAt(end);
      for (int s = 0; s < kSectionCount; ++s) {
        AskCountAt(begin + SectionTag(SectionKind(s)).size());
      }
    }
    for (const Piece& piece : pieces_) {
      if (piece.blank_end == 0) continue;
      AskWordAt(piece.blank_begin);
      AskWordAt(piece.blank_end);
    }
    if (land_resources_at_ != kNotFound) AskWordAt(land_resources_at_);
  }

  // What AloneWords depends on.
  int Phase(bool after_nul, bool player_setup_seen) const {
    return (first_content_.size() < 4) | (after_nul_.size() < 4) << 1 | after_nul << 2 |
           player_setup_seen << 3 | (first_pack_word_ == kNotFound) << 4;
  }

  // The live words ReadAlone looks at in a phase, by how they begin; it only
  // counts the others. Made once for every phase: a WordStarts costs a little
  // to make, and a pool of small scripts would make several for each.
  static const WordStarts& AloneWords(int phase) {
    static const std::array<WordStarts, kPhases> kByPhase =
        AloneWordsByPhase(std::make_index_sequence<kPhases>());
    return kByPhase[size_t(phase)];
  }

  void ReadAlone() {
    AskBeforeReading();
    probes_.Seal();
    counts_.Seal();
    // Where the reading stops to note what it met so far: the offsets asked
    // for, the byte after the NUL, and where the pieces begin and end. Each
    // list is in order, so the next stop is the least of their next entries.
    const bool has_nul = cut_.size() < full_.size();
    const size_t nul_stop = has_nul ? cut_.size() + 1 : SIZE_MAX;
    std::pmr::vector<PieceEdge> edges(&memory_);
    edges.reserve(2 * pieces_.size());
    for (size_t i = 0; i < pieces_.size(); ++i) {
      edges.push_back({pieces_[i].end, false, i});
      edges.push_back({pieces_[i].offset, true, i});
    }
    // At one offset, the pieces that end there before those that begin.
    std::sort(edges.begin(), edges.end(), [](const PieceEdge& a, const PieceEdge& b) {
      return std::tie(a.offset, a.begins, a.piece) < std::tie(b.offset, b.begins, b.piece);
    });
    auto& probes = probes_.entries();
    auto& counts = counts_.entries();
    size_t next_probe = 0, next_count = 0, next_edge = 0;
    bool nul_met = false;
    const auto next_stop = [&] {
      size_t stop = nul_met ? SIZE_MAX : nul_stop;
      if (next_probe < probes.size()) stop = std::min(stop, probes[next_probe].first);
      if (next_count < counts.size()) stop = std::min(stop, counts[next_count].first);
      if (next_edge < edges.size()) stop = std::min(stop, edges[next_edge].offset);
      return stop;
    };

    uint64_t tags = 0;  // live words that are section tags
    uint64_t content_before_nul = 0;
    bool after_nul = false;
    bool any_tag = false;
    bool player_setup_seen = false;
    // The last live "#include_drs" and "random_map.def", by their place
    // among the live words.
    size_t include_at = kNotFound;
    uint64_t include_index = 0;
    uint64_t definitions_index = 0;
    // The `if` and `start_random` open in the alone reading, with whether a
    // section tag the pack cuts at was met while they were open.
    std::pmr::vector<std::pair<size_t, bool>> ifs(&memory_);
    std::pmr::vector<std::pair<size_t, bool>> randoms(&memory_);

    WordReader reader(full_, 0);
    int wanted_phase = Phase(after_nul, player_setup_seen);
    const WordStarts* wanted = &AloneWords(wanted_phase);
    size_t stop = next_stop();
    ScriptWord word;
    for (;;) {
      const WordReader::Step step = reader.NextWanted(*wanted, stop, &word);
      if (step != WordReader::Step::kWord) {
        if (stop == SIZE_MAX) break;
        const uint64_t live = reader.live_words();
        if (next_count < counts.size() && counts[next_count].first == stop) {
          counts[next_count++].second = {live - tags, live};
        }
        if (next_probe < probes.size() && probes[next_probe].first == stop) {
          Probe& probe = probes[next_probe++].second;
          probe.in_word = reader.WordAt(stop, &probe.word);
        }
        for (; next_edge < edges.size() && edges[next_edge].offset == stop; ++next_edge) {
          PieceAt(edges[next_edge], reader);
        }
        const bool at_nul = stop == nul_stop;
        nul_met = nul_met || at_nul;
        stop = next_stop();
        if (at_nul) {
          after_nul = true;
          content_before_nul = live - tags;
          wanted_phase = Phase(after_nul, player_setup_seen);
          wanted = &AloneWords(wanted_phase);
        }
        continue;
      }
      const std::string_view text = reader.Text(word);
      const uint64_t index = reader.live_words() - 1;
      const int tag = TagIndex(text);
      if (tag >= 0) {
        ++tags;
        if (word.begin < cut_.size() && first_live_tag_[tag] == kNotFound) {
          first_live_tag_[tag] = word.begin;
        }
        any_tag = true;
        player_setup_seen = player_setup_seen || tag == int(SectionKind::kPlayerSetup);
      } else {
        if (first_content_.size() < 4) first_content_.push_back(word.begin);
        if (word.begin > cut_.size() && after_nul_.size() < 4) after_nul_.push_back(word.begin);
      }
      if (first_pack_word_ == kNotFound && IsPackDefine(text)) first_pack_word_ = word.begin;
      if (!player_setup_seen) {
        if (text == "#include_drs") {
          include_at = word.begin;
          include_index = index;
        } else if (text == "random_map.def") {
          definitions_index = index;
        } else if (text == "54000" && index >= 2 && definitions_index == index - 1 &&
                   include_at != kNotFound && include_index == index - 2) {
          if (!any_tag && definitions_before_any_tag_ == kNotFound) {
            definitions_before_any_tag_ = include_at;
          }
          if (definitions_before_player_setup_ == kNotFound) {
            definitions_before_player_setup_ = include_at;
          }
        }
      }
      if (word.begin < cut_.size()) {
        TrackConditionals(word, text, tag, ifs, randoms);
        AlongWord(word, text);
      }
      // What it looks at narrows as the first words are found.
      if (const int phase = Phase(after_nul, player_setup_seen); phase != wanted_phase) {
        wanted_phase = phase;
        wanted = &AloneWords(wanted_phase);
      }
    }
    const uint64_t content = reader.live_words() - tags;
    if (has_nul) after_nul_count_ = content - content_before_nul;
    has_player_setup_ = player_setup_seen;
  }

  // Alone, an `if` or `start_random` still open at a section tag the pack
  // cuts at is split between two blocks. Marks its words so the balance check
  // of the pieces does not report the same split again.
  void TrackConditionals(const ScriptWord& word, std::string_view text, int tag,
                         std::pmr::vector<std::pair<size_t, bool>>& ifs,
                         std::pmr::vector<std::pair<size_t, bool>>& randoms) {
    if (text == "if") {
      ifs.push_back({word.begin, false});
    } else if (text == "else" || text == "elseif") {
      if (!ifs.empty() && ifs.back().second) spanning_.insert(word.begin);
    } else if (text == "endif") {
      if (ifs.empty()) return;
      if (ifs.back().second) spanning_.insert(word.begin);
      ifs.pop_back();
    } else if (text == "start_random") {
      randoms.push_back({word.begin, false});
    } else if (text == "end_random") {
      if (randoms.empty()) return;
      if (randoms.back().second) spanning_.insert(word.begin);
      randoms.pop_back();
    } else if (tag >= 0 && first_[tag] == word.begin && !InsidePreamble(word.begin)) {
      // Before "<PLAYER_SETUP>" the preamble goes on through other tags.
      const auto open = [](const auto& list) {
        return std::any_of(list.begin(), list.end(),
                           [](const auto& entry) { return !entry.second; });
      };
      if (!open(ifs) && !open(randoms)) return;
      const std::string at = " is still open at " + std::string(text) + " (line " +
                             LineText(word.begin) +
                             "): a pack cuts the script at the tag and puts the two halves in "
                             "different blocks";
      for (auto& [offset, spans] : ifs) {
        if (spans) continue;
        spans = true;
        spanning_.insert(offset);
        Add(HazardKind::kConditionalSpansTag, offset,
            "this `if`" + at +
                ", where each half takes the pack's own `endif` (this damages the other maps); "
                "close it before the tag and open it again after");
      }
      for (auto& [offset, spans] : randoms) {
        if (spans) continue;
        spans = true;
        spanning_.insert(offset);
        Add(HazardKind::kConditionalSpansTag, offset,
            "this `start_random`" + at + ", so this map breaks in a pack; close it before the tag");
      }
    }
  }

  // Whether the game alone reads a copy of tag `s` at `offset`, one of the
  // offsets asked for before the reading.
  bool IsLiveTag(int s, size_t offset) const {
    const Probe& probe = WordAt(offset);
    return probe.in_word && probe.word.live && probe.word.begin == offset &&
           TagIndex(Text(probe.word)) == s;
  }

  const Probe& WordAt(size_t offset) const { return probes_.At(offset); }

  std::string_view Text(const ScriptWord& word) const {
    return full_.substr(word.begin, word.end - word.begin);
  }

  // Whether the game alone reads words other than section tags (which only
  // say where words go), or any words, that start in [begin, end).
  bool HasLiveContent(size_t begin, size_t end) const {
    return counts_.At(end).first > counts_.At(begin).first;
  }
  bool HasLiveWords(size_t begin, size_t end) const {
    return counts_.At(end).second > counts_.At(begin).second;
  }

  // The definitions include that a pack does without: blanked as the first
  // in the preamble, or lost before the first tag of a script without
  // "<PLAYER_SETUP>". The game reads the definitions anyway, so losing it
  // changes nothing.
  size_t NeutralDefinitionsInclude() const {
    return has_player_setup_ ? definitions_before_player_setup_ : definitions_before_any_tag_;
  }

  // --- The checks -------------------------------------------------------------

  void CheckPackInsidePack() {
    size_t at = kNotFound;
    if (cut_.substr(0, kPackBanner.size()) == kPackBanner) {
      at = 0;
    } else {
      at = first_pack_word_;
    }
    if (at == kNotFound) return;
    Add(HazardKind::kScriptIsPack, at,
        "this script is itself a pack made by Tolvenek: its ZOQ_MAP and ZOQ_LANDRES defines "
        "collide with those of the pack it goes into, so the wrong maps are read; pool its maps "
        "one by one instead");
  }

  void CheckNul() {
    if (cut_.size() == full_.size()) return;
    // Tags after the NUL only group words; with no words, nothing is lost.
    // Nor is the definitions include that a pack does without anyway.
    size_t count = after_nul_count_;
    size_t first = after_nul_.empty() ? kNotFound : after_nul_[0];
    if (first != kNotFound && first == NeutralDefinitionsInclude()) {
      count -= std::min<size_t>(count, 3);
      first = after_nul_.size() > 3 ? after_nul_[3] : kNotFound;
    }
    if (count == 0) return;
    Add(HazardKind::kTextAfterNul, cut_.size(),
        "a NUL byte here ends the script for a pack: the " + Bytes(full_.size() - cut_.size() - 1) +
            " after it, which the game reads alone from " + "line " + LineText(first) +
            " on, are lost");
  }

  // Reads [begin, end) from outside any comment, with section tags that
  // continue `same` left out and other tags read as the empty word, as the
  // game would group them.
  class GroupedWords {
   public:
    GroupedWords(std::string_view script, size_t begin, size_t end, int same)
        : reader_(script.substr(begin, end - begin), begin), same_(same) {}
    bool Next(std::string_view* text) {
      ScriptWord word;
      while (reader_.Next(&word)) {
        if (!word.live) continue;
        *text = reader_.Text(word);
        const int tag = TagIndex(*text);
        if (tag >= 0 && tag == same_) continue;
        if (tag >= 0) *text = {};
        return true;
      }
      return false;
    }

   private:
    WordReader reader_;
    int same_;
  };

  void CheckTags() {
    const size_t player_setup = First(SectionKind::kPlayerSetup);
    for (int s = 0; s < kSectionCount; ++s) {
      const size_t first = first_[s];
      if (first == kNotFound) continue;
      const std::string_view tag = SectionTag(SectionKind(s));
      if (!IsLiveTag(s, first)) {
        const Probe& probe = WordAt(first);
        std::optional<size_t> live_copy;
        if (first_live_tag_[s] != kNotFound) live_copy = first_live_tag_[s];
        // A mention in a comment harms nothing when the piece cut from it
        // holds what the real section it hides holds, for the game.
        const bool glued = probe.in_word && probe.word.live;
        const size_t body = first + tag.size();
        const size_t real_end = live_copy ? LostStretchEnd(*live_copy) : kNotFound;
        GroupedWords cut(cut_, body, section_end_[s], -1);
        GroupedWords real(cut_, real_end == kNotFound ? 0 : *live_copy + tag.size(),
                          real_end == kNotFound ? 0 : real_end, s);
        bool same = true;
        for (;;) {
          std::string_view a, b;
          const bool has_a = cut.Next(&a);
          const bool has_b = real.Next(&b);
          if (has_a != has_b || (has_a && a != b)) same = false;
          if (!has_a || !has_b || !same) break;
        }
        if (!glued && same) continue;
        not_live_tags_.insert(first);
        const std::string where =
            glued ? "is part of the word " + Quoted(Text(probe.word)) + ", not a tag"
                  : "stands inside a comment";
        const std::string lost = live_copy
                                     ? "the real one at line " + LineText(*live_copy) + " is lost"
                                     : "the script alone has no such section";
        Add(HazardKind::kTagNotLive, first,
            "the first " + std::string(tag) + " " + where +
                ": a pack cuts that section from here, and " + lost);
      }
      if (s != int(SectionKind::kPlayerSetup) && player_setup != kNotFound &&
          first < player_setup && IsLiveTag(s, first) &&
          HasLiveWords(first + tag.size(), section_end_[s])) {
        Add(HazardKind::kSectionBeforePlayerSetup, first,
            std::string(tag) + " stands before <PLAYER_SETUP> (line " + LineText(player_setup) +
                "): a pack carries its section twice, once inside the preamble and once as the "
                "section, so the map reads it twice; move it after <PLAYER_SETUP>");
      }
    }
  }

  void ReportLost(size_t begin, size_t end) {
    if (begin == 0) {
      // Without "<PLAYER_SETUP>" everything before the first tag goes. Only
      // words the game reads count (a lost comment changes nothing), and not
      // the definitions include, which a pack does without anyway.
      size_t words = counts_.At(end).first;
      size_t first = first_content_.empty() ? kNotFound : first_content_[0];
      if (first != kNotFound && first == NeutralDefinitionsInclude()) {
        words -= std::min<size_t>(words, 3);
        first = first_content_.size() > 3 ? first_content_[3] : kNotFound;
      }
      if (words == 0) return;
      Add(HazardKind::kTextBeforeFirstTag, first,
          "there is no <PLAYER_SETUP>, so a pack keeps nothing before the first section tag: the " +
              Bytes(end) + " up to line " + LineText(end) +
              " (its #const and #define lines) are lost; begin the script with <PLAYER_SETUP>");
      return;
    }
    // Sections end at a '<', so a lost stretch after one starts at a '<'.
    for (int s = 0; s < kSectionCount; ++s) {
      if (!IsLiveTag(s, begin)) continue;
      const std::string_view tag = SectionTag(SectionKind(s));
      // The real copy behind a first one that is no tag is told of with it.
      if (!IsLiveTag(s, first_[s])) return;
      if (!HasLiveContent(begin + tag.size(), end)) return;  // nothing to lose
      Add(HazardKind::kRepeatedTag, begin,
          std::string(tag) + " stands here a second time (first at line " + LineText(first_[s]) +
              "): a pack takes only the first copy's section, and the " + Bytes(end - begin) +
              " from here to the next section are lost");
      return;
    }
    int cut_section = -1;
    for (int s = 0; s < kSectionCount; ++s) {
      if (first_[s] != kNotFound && section_end_[s] == begin) cut_section = s;
    }
    // What changes: words the game reads alone that are lost or cut in two,
    // and a piece that now ends inside a comment it opened.
    const Probe& probe = WordAt(begin);
    const bool cut_word = probe.in_word && probe.word.live && TagIndex(Text(probe.word)) < 0;
    const bool loses_words = cut_word || HasLiveContent(begin, end);
    bool ends_in_comment = false;
    if (cut_section >= 0) {
      const size_t body = first_[cut_section] + SectionTag(SectionKind(cut_section)).size();
      WordReader reader(cut_.substr(body, begin - body), body);
      ScriptWord word;
      reader.NextWanted(WordStarts({}), SIZE_MAX, &word);
      ends_in_comment = reader.depth() > 0;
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
      cut_in_comment_.insert(begin);
    }
    Add(HazardKind::kSectionCutShort, begin, message + "; write it without '<'");
  }

  bool IsSpanning(size_t offset) const { return spanning_.count(offset) > 0; }

  // One word the game reads in the piece as the pack carries it.
  void PieceWord(const Piece& piece, PieceReading& reading, size_t begin, std::string_view text) {
    const auto add = [&](HazardKind kind, std::string message) {
      reading.met.push_back({begin, {kind, 0, std::move(message)}});
    };
    const auto in = [&] { return " " + PieceName(piece); };
    auto& ifs = reading.ifs;
    if (text == "if") {
      ifs.push_back(begin);
    } else if (text == "endif") {
      if (!ifs.empty()) {
        ifs.pop_back();
      } else if (!IsSpanning(begin)) {
        add(HazardKind::kUnbalancedPiece,
            "this `endif` closes no `if` of" + in() +
                ": in a pack it ends this map's block early, and the rest of the piece is read "
                "for every map of the pack (this damages the other maps)");
      }
    } else if (text == "else" || text == "elseif") {
      if (ifs.empty() && !IsSpanning(begin)) {
        add(HazardKind::kUnbalancedPiece,
            "this `" + std::string(text) + "` belongs to no `if` of" + in() +
                ": in a pack it turns this map's block around, so the rest of the piece is "
                "read for the other maps instead (this damages the other maps)");
      }
    } else if (text == "start_random") {
      reading.randoms.push_back(begin);
    } else if (text == "end_random") {
      // One that closes nothing is read the same alone and in a pack.
      if (!reading.randoms.empty()) reading.randoms.pop_back();
    } else if (text == "#include_drs" || text == "#include") {
      add(HazardKind::kLiveInclude,
          "a pack leaves this include line live in " + PieceName(piece) +
              ", and the game reads include lines whatever the conditions around them, so "
              "its text reaches every map of the pack; only the first `" +
              std::string(kMapDefinitionsInclude) + "` of the preamble and the first `" +
              std::string(kLandResourcesInclude) + "` of <OBJECTS_GENERATION> are taken care of");
    }
  }

  // A piece the alone reading did not read along: read on its own.
  void ReadPiece(const Piece& piece, PieceReading& reading) {
    const bool blanks = piece.blank_end != 0;
    WordReader reader(full_.substr(piece.offset, piece.end - piece.offset), piece.offset,
                      blanks ? piece.blank_begin - piece.offset : 0,
                      blanks ? piece.blank_end - piece.offset : 0);
    ScriptWord word;
    while (reader.NextWanted(kPieceWords, SIZE_MAX, &word) == WordReader::Step::kWord) {
      PieceWord(piece, reading, word.begin, reader.Text(word));
    }
    reading.depth = reader.depth();
    reading.outermost_open = reader.outermost_open();
  }

  // The piece as the pack carries it: its conditionals and comments must
  // close inside it, and no include may stay live.
  void CheckPiece(const Piece& piece, PieceReading& reading) {
    if (!reading.along) ReadPiece(piece, reading);
    for (auto& hazard : reading.met) hazards_.push_back(std::move(hazard));
    const auto in = [&] { return " " + PieceName(piece); };
    for (size_t at : reading.ifs) {
      if (IsSpanning(at)) continue;
      Add(HazardKind::kUnbalancedPiece, at,
          "this `if` has no `endif` before the end of" + in() +
              ": in a pack it takes the pack's own `endif`, so the blocks of the maps after it "
              "are skipped unless this map is drawn (this damages the other maps)");
    }
    for (size_t at : reading.randoms) {
      if (IsSpanning(at)) continue;
      Add(HazardKind::kUnbalancedPiece, at,
          "this `start_random` has no `end_random` before the end of" + in() +
              ": in a pack its random block swallows the pack's `endif`, so this map breaks "
              "(the other maps are not harmed)");
    }
    // A cut at a '<' inside a comment is reported where the '<' stands.
    if (reading.depth > 0 && !cut_in_comment_.count(piece.end) &&
        !not_live_tags_.count(piece.end)) {
      Add(HazardKind::kUnbalancedPiece, reading.outermost_open,
          "this comment is not closed before the end of" + in() +
              ": in a pack it swallows the pack's `endif` and the blocks after it (this damages "
              "the other maps); close it with a `*/` of its own");
    }
    CheckBlanking(piece);
  }

  // --- Pieces read along with the alone reading -----------------------------
  //
  // From a start where the alone reading is outside every comment and no word
  // runs across, a piece holds the same words as the script alone, but for
  // the blanked include (when its bytes are whole words) and the last word,
  // which the piece's end may cut short. Such a piece is read along, word by
  // word, and costs no reading of its own.

  bool BlankedWholeWords(const Piece& piece) const {
    if (piece.blank_end == 0) return true;
    return (piece.blank_begin == piece.offset || IsBlankByte(cut_[piece.blank_begin - 1])) &&
           piece.blank_end < piece.end && IsBlankByte(cut_[piece.blank_end]);
  }

  // At a stop of the alone reading at `at`: pieces end there, then pieces
  // begin there.
  void PieceAt(const PieceEdge& edge, const WordReader& reader) {
    const Piece& piece = pieces_[edge.piece];
    PieceReading& reading = piece_readings_[edge.piece];
    const size_t at = edge.offset;
    if (!edge.begins) {
      if (reading.along && !reading.ended) EndAlong(piece, reading, reader);
      return;
    }
    if (piece.offset == piece.end) return;
    const bool clean_start = at == 0 || IsBlankByte(cut_[at - 1]) || IsBlankByte(cut_[at]);
    reading.along = reader.depth() == 0 && clean_start && BlankedWholeWords(piece);
  }

  // The piece's last word, cut short when a word of the script runs on
  // across its end; it cannot be a comment mark alone, as it holds the '<'.
  void EndAlong(const Piece& piece, PieceReading& reading, const WordReader& reader) {
    reading.ended = true;
    reading.depth = reader.depth();
    reading.outermost_open = reader.outermost_open();
    const size_t end = piece.end;
    if (end == cut_.size() || IsBlankByte(cut_[end - 1])) return;
    ScriptWord whole;
    if (!reader.WordAt(end - 1, &whole)) return;
    const std::string_view text = cut_.substr(whole.begin, end - whole.begin);
    if (text == "/*") {
      if (reading.depth++ == 0) reading.outermost_open = whole.begin;
    } else if (text == "*/" && reading.depth > 0) {
      --reading.depth;
    } else if (reading.depth == 0) {
      PieceWord(piece, reading, whole.begin, text);
    }
  }

  // A word the alone reading gave, to the pieces read along that hold it.
  void AlongWord(const ScriptWord& word, std::string_view text) {
    for (size_t i = 0; i < pieces_.size(); ++i) {
      PieceReading& reading = piece_readings_[i];
      const Piece& piece = pieces_[i];
      if (!reading.along || reading.ended || word.begin < piece.offset || word.end > piece.end) {
        continue;
      }
      if (word.begin >= piece.blank_begin && word.begin < piece.blank_end) continue;
      PieceWord(piece, reading, word.begin, text);
    }
  }

  // The blanking is by bytes, not words: a longer word loses only its start.
  void CheckBlanking(const Piece& piece) {
    if (piece.blank_end == 0) return;
    const bool clean_before =
        piece.blank_begin == piece.offset || IsBlankByte(cut_[piece.blank_begin - 1]);
    const bool clean_after = piece.blank_end >= piece.end || IsBlankByte(cut_[piece.blank_end]);
    if (clean_before && clean_after) return;
    const Probe& probe = WordAt(clean_after ? piece.blank_begin : piece.blank_end);
    if (probe.in_word && !probe.word.live) return;  // inside a comment: nothing changes
    const std::string_view include(
        cut_.substr(piece.blank_begin, piece.blank_end - piece.blank_begin));
    Add(HazardKind::kLiveInclude, piece.blank_begin,
        "a pack blanks the " + std::to_string(include.size()) + " bytes `" + std::string(include) +
            "` here although they are part of a longer word, so what is left of the line is "
            "read as something else; put the include on a line of its own");
  }

  // The random block gives a map the land-resources define when the include
  // line stands anywhere in its objects section, comments included.
  void CheckLandResourcesDecision() {
    if (land_resources_at_ == kNotFound) return;
    const Probe& probe = WordAt(land_resources_at_);
    if (probe.in_word && probe.word.live && probe.word.begin == land_resources_at_ &&
        Text(probe.word) == "#include_drs") {
      return;
    }
    Add(HazardKind::kLandResourcesNotLive, land_resources_at_,
        "the game does not read this land-resources include (it is inside a comment or part of "
        "a longer word), yet a pack finds it and gives this map the land resources it does not "
        "have alone; remove the line or write it out");
  }

  // Room for the bookkeeping below: a small script needs a few kilobytes of
  // it, and a pool of thousands of them would otherwise spend as long
  // allocating as reading.
  alignas(std::max_align_t) std::array<std::byte, 8192> scratch_;
  std::pmr::monotonic_buffer_resource memory_{scratch_.data(), scratch_.size()};

  std::string_view full_;
  std::string_view cut_;
  ScriptLines lines_;
  std::array<size_t, kSectionCount> first_{};  // the first copy of each tag, or kNotFound
  std::array<size_t, kSectionCount> section_end_{};
  std::pmr::vector<std::pair<size_t, size_t>> lost_{&memory_};
  std::pmr::vector<Piece> pieces_{&memory_};
  std::vector<PieceReading> piece_readings_;
  size_t definitions_include_ = kNotFound;  // the first in the preamble
  size_t land_resources_at_ = kNotFound;    // the first in the objects section

  // Collected by the alone reading.
  AtOffsets<Probe> probes_{&memory_};
  AtOffsets<std::pair<uint64_t, uint64_t>> counts_{&memory_};  // words before: content, live
  std::array<size_t, kSectionCount> first_live_tag_ = [] {
    std::array<size_t, kSectionCount> none;
    none.fill(kNotFound);
    return none;
  }();
  std::pmr::vector<size_t> first_content_{&memory_};
  std::pmr::vector<size_t> after_nul_{&memory_};
  size_t after_nul_count_ = 0;
  size_t first_pack_word_ = kNotFound;
  size_t definitions_before_any_tag_ = kNotFound;
  size_t definitions_before_player_setup_ = kNotFound;
  bool has_player_setup_ = false;
  std::unordered_set<size_t> spanning_;

  std::unordered_set<size_t> cut_in_comment_;
  std::unordered_set<size_t> not_live_tags_;
  std::vector<std::pair<size_t, ScriptHazard>> hazards_;
};

}  // namespace

std::vector<ScriptHazard> AnalyseMapScript(std::string_view text) {
  return ScriptAnalysis(SplitMapScript(text)).Run();
}

std::vector<ScriptHazard> AnalyseMapScript(const MapSections& map) {
  return ScriptAnalysis(map).Run();
}

bool IsTolvenekPack(std::string_view text) {
  if (text.substr(0, kPackBanner.size()) == kPackBanner) return true;
  WordReader reader(text, 0);
  static const WordStarts kDefines({"ZO"});
  ScriptWord word;
  while (reader.NextWanted(kDefines, SIZE_MAX, &word) == WordReader::Step::kWord) {
    if (IsPackDefine(reader.Text(word))) return true;
  }
  return false;
}

std::vector<PoolNotice> AnalyseChances(const std::vector<int>& chances) {
  std::vector<PoolNotice> notices;
  ForEachChanceNotice(chances, [&](const PoolNotice& notice) { notices.push_back(notice); });
  return notices;
}

void ForEachChanceNotice(const std::vector<int>& chances,
                         const std::function<void(const PoolNotice&)>& notice) {
  if (chances.empty()) return;
  const std::string pool = std::to_string(chances.size());
  PoolNotice never{true, 0,
                   "chance 0 in a pool of " + pool +
                       " maps: this map can never be drawn; a pack gives every map a "
                       "chance only in a pool of at most 100 maps"};
  for (size_t n = 0; n < chances.size(); ++n) {
    if (chances[n] == 0) {
      never.map_number = int(n);
      notice(never);
    }
  }
  const auto [low, high] = std::minmax_element(chances.begin(), chances.end());
  if (*low > 0 && *high >= 2 * *low) {
    notice({false, -1,
            "the chances of this pool of " + pool + " maps range from " + std::to_string(*low) +
                " to " + std::to_string(*high) +
                " percent, so some maps are drawn twice as often as others; pools "
                "of up to 50 maps stay closer to equal"});
  }
}

}  // namespace tolvenek
