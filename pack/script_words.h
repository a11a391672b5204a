// Reading a script's bytes as the game reads them: words separated by white
// space, "/*" and "*/" as comment marks only when they are words of their own.
// Comments nest: each "/*" needs its own "*/", and a "*/" outside any comment
// is an ordinary word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace tolvenek {

// Space, tab, line ends, vertical tab, form feed, and NUL.
bool IsBlankByte(char c);

struct ScriptWord {
  size_t begin;  // byte offsets, shifted by the reader's base
  size_t end;
  bool live;  // read by the game: outside every comment and no comment mark
};

// How the live words a reader hands out begin: each prefix is one byte, or
// two (at most two second bytes for one first byte). The reader only counts
// the other live words, without looking further at them; a word it hands out
// may still be longer than the caller wants.
class WordStarts {
 public:
  explicit WordStarts(std::initializer_list<std::string_view> prefixes)
      : WordStarts(std::span<const std::string_view>(prefixes.begin(), prefixes.size())) {}
  explicit WordStarts(std::span<const std::string_view> prefixes);
  static WordStarts Every();
  void Add(std::string_view prefix);

 private:
  friend class WordReader;
  static constexpr uint8_t kAnySecond = 1;  // a one-byte prefix
  static constexpr uint8_t kSecond = 2;     // two-byte prefixes, their second bytes in second_
  static constexpr uint8_t kSlash = 4;      // '/', which may open a comment
  void AddPrefix(std::string_view prefix);
  // Rebuilds the pair tables below from table_ and second_.
  void BuildPairTables();

  std::array<uint8_t, 256> table_{};
  std::array<std::array<char, 2>, 256> second_{};
  // A coarse test of the first two bytes of a word, made for vector table
  // lookups: four tables of 16 entries, indexed by the low and the high half
  // of the first byte, then of the second. The pair (a, b) may begin a wanted
  // word or "/*" only when the four entries it picks share a bit. Each bit is
  // one group of first bytes with the second bytes they take; the test lets
  // some pairs through that are not wanted, never the reverse, so a word it
  // lets through is still looked at in full.
  std::array<uint8_t, 64> pair_tables_{};
  // Set anew by every constructor and Add, and never the same for two sets
  // of prefixes: a reader keeps what it worked out for one set by it.
  uint64_t id_ = 0;
};

// The words of a text one at a time, from outside any comment, holding
// nothing but its place: long scripts cost no memory to read. It classifies
// the bytes 64 at a time, so a word costs a few instructions however long it
// is, and a comment is crossed from one '*' to the next.
class WordReader {
 public:
  // Offsets are `base` plus the offset in `text`. The bytes of
  // [blank_begin, blank_end) (offsets in `text`) are read as spaces.
  WordReader(std::string_view text, size_t base, size_t blank_begin = 0, size_t blank_end = 0);

  // The next word, or false at the end of the text.
  bool Next(ScriptWord* word);

  enum class Step { kWord, kStop, kEnd };
  // Reads on to the next live word that begins as `wanted` says, and gives
  // it (kWord). The words passed on the way are read all the same: comments
  // open and close, and live words are counted. Stops (kStop) before the
  // first word that begins at `stop` (an offset with the base) or later;
  // kEnd when no live word is left.
  Step NextWanted(const WordStarts& wanted, size_t stop, ScriptWord* word);

  // Right after a stop at `offset`, or after the end: the word that holds
  // the byte at `offset` (with whether the game reads it), or false when the
  // byte is white space or past the end.
  bool WordAt(size_t offset, ScriptWord* word) const;

  // The text of a word this reader gave.
  std::string_view Text(const ScriptWord& word) const {
    return text_.substr(word.begin - base_, word.end - word.begin);
  }
  // How many comments are open after the last word read, and where the
  // outermost of them opened.
  int depth() const { return depth_; }
  size_t outermost_open() const { return outermost_open_; }
  // The live words read so far, those given and those passed.
  uint64_t live_words() const { return live_; }

 private:
  // Bit i set when byte `block` + i is white space, blanked, or past the end.
  uint64_t BlankBits(size_t block) const;
  uint64_t EdgeBlankBits(size_t block) const;
  bool BlankAt(size_t at) const;
  bool StartsWordAt(size_t at) const;
  // Loads the 64-byte block holding `at`, with the words that begin in it at
  // `at` or later still to read.
  void Sync(size_t at);
  bool NextBlock();
  // The end of the word that begins at bit `bit` of the current block.
  size_t WordEnd(unsigned bit) const;
  // Reads the word at bit `bit` of the current block: moves past it and
  // returns its end.
  size_t TakeWord(unsigned bit);
  // Where the next comment mark begins at `pos_` or later.
  size_t NextMark();
  // The starts of the current block that `wanted` may want: a superset of
  // those NextWanted must look at, the others it only counts.
  uint64_t Candidates(const WordStarts& wanted);
  // Moves to the block after the current one, counting on the way the live
  // words of whole blocks before `limit` that hold no candidate. False at the
  // end of the text.
  bool NextCandidateBlock(const WordStarts& wanted, size_t limit, uint64_t* candidates);

  std::string_view text_;
  size_t base_;
  size_t blank_begin_;
  size_t blank_end_;
  // Every word that begins before pos_ has been read.
  size_t pos_ = 0;
  // While synced_, the block at block_ is loaded: its blank bits, and the
  // bits of the words that begin in it and are still to read.
  bool synced_ = false;
  size_t block_ = 0;
  uint64_t blanks_ = 0;
  uint64_t starts_ = 0;
  // The next mark at or after mark_from_, once looked for.
  size_t mark_from_ = SIZE_MAX;
  size_t mark_at_ = SIZE_MAX;
  size_t last_mark_ = SIZE_MAX;  // where the last mark that opened or closed a comment began
  // The bytes of the block at pairs_block_ that may begin a word of the
  // prefixes pairs_for_ names (WordStarts::id_): a reader that stops often,
  // as the analysis makes it, comes back to one block many times.
  size_t pairs_block_ = SIZE_MAX;
  uint64_t pairs_for_ = 0;
  uint64_t pairs_ = 0;
  int depth_ = 0;
  size_t outermost_open_ = 0;
  uint64_t live_ = 0;
};

namespace words_internal {
// How many bytes at a time the reader classifies blocks, at most: 0 byte by
// byte, 1 with 32-byte vectors, 2 with 64-byte ones (as far as the processor
// has them). Tests narrow it to check each way gives the same words. Returns
// the way in use now.
int UseBlockWidth(int widest);
}  // namespace words_internal

struct ScriptReading {
  std::vector<ScriptWord> words;
  std::vector<size_t> open_comments;  // the outermost "/*" still open at the end, if any
};

// All words of `text` at once, for texts that are read back whole.
ScriptReading ReadScriptWords(std::string_view text, size_t base);

// True for the words only a pack made by Tolvenek uses: ZOQ_MAP followed by a
// number, and ZOQ_LANDRES.
bool IsPackDefine(std::string_view word);

// 1-based line numbers of byte offsets; LF, CR LF and a lone CR each end a line.
class ScriptLines {
 public:
  explicit ScriptLines(std::string_view text) : text_(text) {}
  // Counts from the start, or from the last offset asked when it is not
  // further on, so offsets asked in order cost one pass in all.
  int LineOf(size_t offset) const;

 private:
  std::string_view text_;
  mutable size_t at_ = 0;
  mutable int line_ = 1;
};

}  // namespace tolvenek
