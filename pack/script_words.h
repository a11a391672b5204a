// Reading a script's bytes as the game reads them: words separated by white
// space, "/*" and "*/" as comment marks only when they are words of their own.
// Comments nest: each "/*" needs its own "*/", and a "*/" outside any comment
// is an ordinary word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// The words of a text one at a time, from outside any comment, holding
// nothing but its place: long scripts cost no memory to read.
class WordReader {
 public:
  // Offsets are `base` plus the offset in `text`. The bytes of
  // [blank_begin, blank_end) (offsets in `text`) are read as spaces.
  WordReader(std::string_view text, size_t base, size_t blank_begin = 0, size_t blank_end = 0)
      : text_(text), base_(base), blank_begin_(blank_begin), blank_end_(blank_end) {}

  // The next word, or false at the end of the text.
  bool Next(ScriptWord* word);
  // The text of a word this reader gave.
  std::string_view Text(const ScriptWord& word) const {
    return text_.substr(word.begin - base_, word.end - word.begin);
  }
  // How many comments are open after the last word read, and where the
  // outermost of them opened.
  int depth() const { return depth_; }
  size_t outermost_open() const { return outermost_open_; }

 private:
  static const std::array<bool, 256> kBlank;

  std::string_view text_;
  size_t base_;
  size_t blank_begin_;
  size_t blank_end_;
  size_t at_ = 0;
  int depth_ = 0;
  size_t outermost_open_ = 0;
};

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
