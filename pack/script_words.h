// Reading a script's bytes as the game reads them: words separated by white
// space, "/*" and "*/" as comment marks only when they are words of their own.
// Comments nest: each "/*" needs its own "*/", and a "*/" outside any comment
// is an ordinary word.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tolvenek {

// Space, tab, line ends, vertical tab, form feed, and NUL.
bool IsBlankByte(char c);

struct ScriptWord {
  size_t begin;  // byte offsets, shifted by the reading's base
  size_t end;
  bool live;  // read by the game: outside every comment and no comment mark
};

struct ScriptReading {
  std::vector<ScriptWord> words;
  std::vector<size_t> open_comments;  // the "/*" still open at the end, outermost first
};

// Reads `text` from outside any comment; every offset is `base` plus the
// offset in `text`.
ScriptReading ReadScriptWords(std::string_view text, size_t base);

// True for the words only a pack made by Tolvenek uses: ZOQ_MAP followed by a
// number, and ZOQ_LANDRES.
bool IsPackDefine(std::string_view word);

// 1-based line numbers of byte offsets; LF, CR LF and a lone CR each end a line.
class ScriptLines {
 public:
  explicit ScriptLines(std::string_view text);
  int LineOf(size_t offset) const;

 private:
  std::vector<size_t> starts_;
};

}  // namespace tolvenek
