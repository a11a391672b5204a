#include "install/custom_scripts.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/letter_case.h"
#include "pack/pack_paths.h"

namespace tolvenek {

namespace {

// The sorted list box and combo box compare with CompareStringW and
// NORM_IGNORECASE in "word sort"; the dialog's names are Windows-1252 bytes.
// As measured under Wine:
//  - first every character but the ignored dashes and '\'' by its primary
//    weight: space and punctuation in the table's order, the symbols + < = >
//    and more, then digits, then letters with case ignored. A letter with a
//    diacritic weighs as its letter (e and é alike), the ligatures as two
//    letters (æ as "ae", ß as "ss", þ as "th");
//  - on a tie, the diacritics decide, letter by letter: the plain letter
//    first, then as kDiacriticLetters lists them;
//  - then the ignored characters: a name without them first; otherwise, pair
//    by pair, the one at the later position first, and at the same position
//    as kIgnoredOrder lists them;
//  - names that differ only in letter case are equal.
constexpr std::string_view kPunctuationOrder =
    " \xA0!\"#$%&()*,./:;?@[\\]\x88^_`{|}~"
    "\xA1\xA6\xA8\xAF\xB4\xB8\xBF\x98\x91\x92\x82\x93\x94\x84\x8B\x9B\xA2\xA3\xA4\xA5\x80"
    "+<=>\xB1\xAB\xBB\xD7\xF7\xA7\xA9\xAC\xAE\xB0\xB5\xB6\xB7\x85\x86\x87\x95\x89";
constexpr std::string_view kIgnoredOrder = "\xAD'-\x96\x97";  // soft hyphen, ', -, en and em dash

// Each letter, then its forms with diacritics in their order (both cases).
constexpr std::string_view kDiacriticLetters[] = {"a\xAA\xE1\xE0\xE2\xE4\xE3\xE5",
                                                  "A\xAA\xC1\xC0\xC2\xC4\xC3\xC5",
                                                  "c\xE7",
                                                  "C\xC7",
                                                  "d\xF0",
                                                  "D\xD0",
                                                  "e\xE9\xE8\xEA\xEB",
                                                  "E\xC9\xC8\xCA\xCB",
                                                  "f\x83",
                                                  "i\xED\xEC\xEE\xEF",
                                                  "I\xCD\xCC\xCE\xCF",
                                                  "n\xF1",
                                                  "N\xD1",
                                                  "o\xBA\xF3\xF2\xF4\xF6\xF5\xF8",
                                                  "O\xBA\xD3\xD2\xD4\xD6\xD5\xD8",
                                                  "s\x9A",
                                                  "S\x8A",
                                                  "t\x99",
                                                  "u\xFA\xF9\xFB\xFC",
                                                  "U\xDA\xD9\xDB\xDC",
                                                  "y\xFD\xFF",
                                                  "Y\xDD\x9F",
                                                  "z\x9E",
                                                  "Z\x8E",
                                                  "1\xB9",
                                                  "2\xB2",
                                                  "3\xB3"};

// Bytes that weigh as two letters.
struct Ligature {
  char byte, first, second;
};
constexpr Ligature kLigatures[] = {{'\xE6', 'a', 'e'}, {'\xC6', 'a', 'e'}, {'\x9C', 'o', 'e'},
                                   {'\x8C', 'o', 'e'}, {'\xDF', 's', 's'}, {'\xFE', 't', 'h'},
                                   {'\xDE', 't', 'h'}};

// The weights of one byte: one or two (primary, diacritic) pairs, or an
// ignored character's rank.
struct ByteWeight {
  int16_t primary[2] = {0, 0};
  uint8_t diacritic[2] = {0, 0};
  uint8_t count = 1;
  uint8_t ignored = 0;  // 1 + its place in kIgnoredOrder, or 0
};

constexpr int PlainWeight(unsigned char original) {
  const auto byte = static_cast<unsigned char>(AsciiLower(char(original)));
  if (const size_t at = kPunctuationOrder.find(char(byte)); at != std::string_view::npos) {
    return int(at);
  }
  // The fractions stand between 0 and 1.
  if (byte == '0') return 100;
  if (byte >= 0xBC && byte <= 0xBE) return 101 + (byte - 0xBC);
  if (byte >= '1' && byte <= '9') return 103 + (byte - '0');
  if (byte >= 'a' && byte <= 'z') return 200 + (byte - 'a');
  return 300 + byte;  // control characters and the bytes Windows-1252 leaves unassigned
}

constexpr ByteWeight WeighByte(unsigned char byte) {
  ByteWeight weight;
  if (const size_t at = kIgnoredOrder.find(char(byte)); at != std::string_view::npos) {
    weight.ignored = uint8_t(at + 1);
    weight.count = 0;
    return weight;
  }
  weight.primary[0] = int16_t(PlainWeight(byte));
  for (std::string_view letters : kDiacriticLetters) {
    if (const size_t at = letters.find(char(byte)); at != std::string_view::npos && at > 0) {
      weight.primary[0] = int16_t(PlainWeight(static_cast<unsigned char>(letters[0])));
      weight.diacritic[0] = uint8_t(at);
    }
  }
  for (const Ligature& ligature : kLigatures) {
    if (ligature.byte == char(byte)) {
      weight.primary[0] = int16_t(PlainWeight(static_cast<unsigned char>(ligature.first)));
      weight.primary[1] = int16_t(PlainWeight(static_cast<unsigned char>(ligature.second)));
      weight.diacritic[0] = 1;  // after the two letters written out
      weight.count = 2;
    }
  }
  return weight;
}

// Looked up, since sorting thousands of names weighs every byte many times.
const ByteWeight& Weigh(char c) {
  static constexpr auto kWeights = [] {
    std::array<ByteWeight, 256> weights{};
    for (int byte = 0; byte < 256; ++byte) weights[size_t(byte)] = WeighByte(uint8_t(byte));
    return weights;
  }();
  return kWeights[static_cast<unsigned char>(c)];
}

// Walks a name's (primary, diacritic) pairs, the ignored characters left out.
class WeightCursor {
 public:
  explicit WeightCursor(std::string_view name) : name_(name) { Skip(); }
  bool done() const { return at_ == name_.size(); }
  int primary() const { return Weigh(name_[at_]).primary[part_]; }
  int diacritic() const { return Weigh(name_[at_]).diacritic[part_]; }
  void Next() {
    if (++part_ == Weigh(name_[at_]).count) {
      part_ = 0;
      ++at_;
      Skip();
    }
  }

 private:
  void Skip() {
    while (at_ < name_.size() && Weigh(name_[at_]).count == 0) ++at_;
  }
  std::string_view name_;
  size_t at_ = 0;
  uint8_t part_ = 0;
};

// Compares the pairs of two names: primaries first, then diacritics.
int CompareWeights(std::string_view a, std::string_view b, bool diacritics) {
  WeightCursor x(a), y(b);
  for (; !x.done() && !y.done(); x.Next(), y.Next()) {
    const int difference = diacritics ? x.diacritic() - y.diacritic() : x.primary() - y.primary();
    if (difference != 0) return difference;
  }
  return x.done() == y.done() ? 0 : x.done() ? -1 : 1;
}

}  // namespace

bool IsRmsName(std::string_view name) {
  constexpr std::string_view kExtension = ".rms";
  if (name.size() < kExtension.size()) return false;
  const std::string_view tail = name.substr(name.size() - kExtension.size());
  return std::equal(tail.begin(), tail.end(), kExtension.begin(),
                    [](char a, char b) { return AsciiLower(a) == b; });
}

ScriptListing ListCustomScripts(FileSystem& fs, std::string_view game_folder) {
  fs.SetCurrentFolder(std::string(game_folder));
  ScriptListing listing;
  std::vector<FolderEntry> entries;
  const FsError error = fs.ListFolder(MakePackPaths(fs.CurrentFolder()).random_folder, &entries);
  // A folder named like a script is listed too, as the game's own search does.
  for (FolderEntry& entry : entries) {
    if (IsRmsName(entry.name)) listing.names.push_back(std::move(entry.name));
  }
  if (error == FsError::kAccessDenied) listing.warning = kAccessDeniedWarning;
  if (error == FsError::kPathNotFound || error == FsError::kNotFound) {
    listing.warning = kGameNotFoundWarning;
  }
  return listing;
}

bool CustomScriptExists(FileSystem& fs, std::string_view folder, std::string_view name,
                        FsError* why) {
  FsError error = FsError::kNotFound;
  // A name may reach into a sub-folder of the random folder, never out of it.
  const bool found =
      StaysInsideFolder(name) && fs.OpenForReading(MakePackPaths(folder).Script(name), &error);
  if (why) *why = found ? FsError::kOk : error;
  return found;
}

int CompareScriptNames(std::string_view a, std::string_view b) {
  if (const int order = CompareWeights(a, b, false); order != 0) return order;
  if (const int order = CompareWeights(a, b, true); order != 0) return order;
  // Last the ignored characters, by position and kind.
  size_t i = 0, j = 0;
  while (true) {
    while (i < a.size() && Weigh(a[i]).ignored == 0) ++i;
    while (j < b.size() && Weigh(b[j]).ignored == 0) ++j;
    if (i == a.size() || j == b.size()) break;
    if (i != j) return i > j ? -1 : 1;  // the later one sorts first
    if (a[i] != b[j]) return Weigh(a[i]).ignored - Weigh(b[j]).ignored;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

namespace {

// The sorted controls' own search over a list of `size` entries: a binary
// search that stops at the first equal entry it meets and inserts there,
// else at the end of its range. `order_at(i)` compares entry i with the new
// name, as CompareScriptNames does.
template <typename OrderAt>
size_t ControlInsertPosition(size_t size, const OrderAt& order_at) {
  ptrdiff_t low = 0;
  ptrdiff_t high = ptrdiff_t(size) - 1;
  while (low <= high) {
    const ptrdiff_t middle = (low + high) / 2;
    const int order = order_at(size_t(middle));
    if (order == 0) return size_t(middle);
    if (order > 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return size_t(low);
}

}  // namespace

size_t SortedInsertPosition(const std::vector<std::string>& list, std::string_view name) {
  return ControlInsertPosition(list.size(),
                               [&](size_t i) { return CompareScriptNames(list[i], name); });
}

void InsertSorted(std::vector<std::string>& list, std::string name) {
  const size_t at = SortedInsertPosition(list, name);
  list.insert(list.begin() + ptrdiff_t(at), std::move(name));
}

namespace {

// Counts of names by rank, with the sums of the counts before a rank and the
// rank at an index of the list they make, each in O(log n).
class RankCounts {
 public:
  explicit RankCounts(size_t ranks) : tree_(ranks + 1, 0) {
    while (top_ * 2 <= ranks) top_ *= 2;
  }
  void Add(size_t rank) {
    for (size_t i = rank + 1; i < tree_.size(); i += i & (~i + 1)) ++tree_[i];
  }
  // How many names rank below `rank`.
  size_t Below(size_t rank) const {
    size_t sum = 0;
    for (size_t i = rank; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
  }
  // The rank of the name at `index` of the sorted list (index < all added).
  size_t RankAt(size_t index) const {
    size_t at = 0;  // ranks [0, at) hold at most `index` names
    for (size_t step = top_; step > 0; step /= 2) {
      if (at + step < tree_.size() && tree_[at + step] <= index) {
        at += step;
        index -= tree_[at];
      }
    }
    return at;
  }

 private:
  std::vector<size_t> tree_;
  size_t top_ = 1;
};

}  // namespace

std::vector<size_t> SortedListOrder(const std::vector<std::string>& names) {
  // Names that compare equal stand side by side in the list, and where the
  // control's search meets them depends only on how many names of each rank
  // the list holds, not on their order among equals. So each name's place
  // is found from counts by rank, and only equal names share a vector.
  const size_t count = names.size();
  std::vector<size_t> by_name(count);
  for (size_t i = 0; i < count; ++i) by_name[i] = i;
  // Names are often given in order already: each goes after the last.
  size_t in_order = 1;
  while (in_order < count && CompareScriptNames(names[in_order - 1], names[in_order]) < 0) {
    ++in_order;
  }
  if (in_order >= count) return by_name;
  std::stable_sort(by_name.begin(), by_name.end(),
                   [&](size_t a, size_t b) { return CompareScriptNames(names[a], names[b]) < 0; });
  std::vector<size_t> rank(count);
  size_t ranks = 0;  // the highest rank
  for (size_t i = 0; i < count; ++i) {
    if (i > 0 && CompareScriptNames(names[by_name[i - 1]], names[by_name[i]]) != 0) ++ranks;
    rank[by_name[i]] = ranks;
  }
  RankCounts counts(ranks + 1);
  std::vector<std::vector<size_t>> equals(ranks + 1);
  for (size_t n = 0; n < count; ++n) {
    const size_t r = rank[n];
    // The control's search over the list so far, which compares by rank.
    const size_t at = ControlInsertPosition(n, [&](size_t i) {
      const size_t there = counts.RankAt(i);
      return there == r ? 0 : there > r ? 1 : -1;
    });
    std::vector<size_t>& run = equals[r];
    run.insert(run.begin() + ptrdiff_t(at - counts.Below(r)), n);
    counts.Add(r);
  }
  std::vector<size_t> order;
  order.reserve(count);
  for (const std::vector<size_t>& run : equals) order.insert(order.end(), run.begin(), run.end());
  return order;
}

}  // namespace tolvenek
