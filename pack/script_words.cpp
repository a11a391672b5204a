#include "pack/script_words.h"

#include <algorithm>
#include <array>

namespace tolvenek {

bool IsBlankByte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0';
}

const std::array<bool, 256> WordReader::kBlank = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = IsBlankByte(static_cast<char>(c));
  return table;
}();

bool WordReader::Next(ScriptWord* word) {
  const char* const data = text_.data();
  const size_t size = text_.size();
  size_t begin = at_;
  size_t end = 0;
  for (;;) {
    while (begin < size && kBlank[static_cast<unsigned char>(data[begin])]) ++begin;
    if (begin == size) {
      at_ = size;
      return false;
    }
    // The blanked bytes count as white space.
    if (begin >= blank_begin_ && begin < blank_end_) {
      begin = blank_end_;
      continue;
    }
    end = begin;
    while (end < size && !kBlank[static_cast<unsigned char>(data[end])]) ++end;
    if (begin < blank_begin_ && end > blank_begin_) end = blank_begin_;
    break;
  }
  at_ = end;
  bool live = false;
  const bool mark = end - begin == 2 && (data[begin] == '/' || data[begin] == '*');
  if (mark && data[begin] == '/' && data[begin + 1] == '*') {
    if (depth_++ == 0) outermost_open_ = base_ + begin;
  } else if (mark && data[begin] == '*' && data[begin + 1] == '/' && depth_ > 0) {
    --depth_;
  } else {
    live = depth_ == 0;
  }
  *word = {base_ + begin, base_ + end, live};
  return true;
}

ScriptReading ReadScriptWords(std::string_view text, size_t base) {
  ScriptReading reading;
  WordReader reader(text, base);
  ScriptWord word;
  while (reader.Next(&word)) reading.words.push_back(word);
  if (reader.depth() > 0) reading.open_comments.push_back(reader.outermost_open());
  return reading;
}

bool IsPackDefine(std::string_view word) {
  if (word == "ZOQ_LANDRES") return true;
  constexpr std::string_view kMap = "ZOQ_MAP";
  if (!word.starts_with(kMap) || word.size() == kMap.size()) return false;
  return std::all_of(word.begin() + kMap.size(), word.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

int ScriptLines::LineOf(size_t offset) const {
  if (offset < at_) {
    at_ = 0;
    line_ = 1;
  }
  offset = std::min(offset, text_.size());
  for (; at_ < offset; ++at_) {
    const char c = text_[at_];
    if (c == '\n' || (c == '\r' && (at_ + 1 == text_.size() || text_[at_ + 1] != '\n'))) ++line_;
  }
  return line_;
}

}  // namespace tolvenek
