#include "pack/script_words.h"

#include <algorithm>

namespace tolvenek {

bool IsBlankByte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0';
}

ScriptReading ReadScriptWords(std::string_view text, size_t base) {
  ScriptReading reading;
  size_t i = 0;
  while (i < text.size()) {
    if (IsBlankByte(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && !IsBlankByte(text[j])) ++j;
    const std::string_view word = text.substr(i, j - i);
    bool live = false;
    if (word == "/*") {
      reading.open_comments.push_back(base + i);
    } else if (word == "*/" && !reading.open_comments.empty()) {
      reading.open_comments.pop_back();
    } else {
      live = reading.open_comments.empty();
    }
    reading.words.push_back({base + i, base + j, live});
    i = j;
  }
  return reading;
}

bool IsPackDefine(std::string_view word) {
  if (word == "ZOQ_LANDRES") return true;
  constexpr std::string_view kMap = "ZOQ_MAP";
  if (!word.starts_with(kMap) || word.size() == kMap.size()) return false;
  return std::all_of(word.begin() + kMap.size(), word.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

ScriptLines::ScriptLines(std::string_view text) {
  starts_.push_back(0);
  for (size_t i = 0; i < text.size(); ++i) {
    const bool ends_line =
        text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    if (ends_line) starts_.push_back(i + 1);
  }
}

int ScriptLines::LineOf(size_t offset) const {
  return static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                          starts_.begin());
}

}  // namespace tolvenek
