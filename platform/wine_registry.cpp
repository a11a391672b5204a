#include "platform/wine_registry.h"

#include <cstdint>

#include "base/code_page.h"
#include "base/letter_case.h"

namespace tolvenek {

namespace {

constexpr std::string_view kGameKey =
    "software\\lucasarts entertainment company llc\\star wars galactic battlegrounds: clone "
    "campaigns\\1.0";
constexpr std::string_view kWowGameKey =
    "software\\wow6432node\\lucasarts entertainment company llc\\star wars galactic "
    "battlegrounds: clone campaigns\\1.0";
constexpr size_t kMaxGamePath = 254;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// UTF-16 code units to UTF-8, up to the first NUL; a lone surrogate becomes
// U+FFFD. Empty when longer than `limit` units.
std::string Utf16ToUtf8(const std::vector<uint16_t>& units, size_t limit) {
  std::string out;
  size_t count = 0;
  for (size_t i = 0; i < units.size() && units[i] != 0; ++i, ++count) {
    uint32_t code = units[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
      ++count;
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    AppendUtf8(out, code);
  }
  return count <= limit ? out : std::string();
}

// The UTF-8 bytes of `text` as UTF-16 code units; text that is not UTF-8
// stands for itself byte by byte (as Latin-1).
std::vector<uint16_t> Utf8ToUtf16(std::string_view text) {
  std::vector<uint16_t> units;
  const std::optional<std::u32string> codes = DecodeUtf8(text);
  if (!codes) {
    for (char c : text) units.push_back(static_cast<unsigned char>(c));
    return units;
  }
  for (char32_t code : *codes) {
    if (code >= 0x10000) {
      units.push_back(uint16_t(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(uint16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(uint16_t(code));
    }
  }
  return units;
}

// The code units of an escaped Wine string (what stands between its quotes).
std::vector<uint16_t> UnescapeWineString(std::string_view escaped) {
  std::vector<uint16_t> units;
  std::string plain;  // runs of unescaped bytes, which are UTF-8
  const auto flush = [&] {
    const std::vector<uint16_t> run = Utf8ToUtf16(plain);
    units.insert(units.end(), run.begin(), run.end());
    plain.clear();
  };
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\' || i + 1 == escaped.size()) {
      plain += escaped[i];
      continue;
    }
    flush();
    const char c = escaped[++i];
    if (c == 'x') {
      uint32_t code = 0;
      size_t digits = 0;
      while (digits < 4 && i + 1 < escaped.size() && HexDigit(escaped[i + 1]) >= 0) {
        code = code * 16 + uint32_t(HexDigit(escaped[++i]));
        ++digits;
      }
      units.push_back(digits ? uint16_t(code) : uint16_t('x'));
    } else if (c >= '0' && c <= '7') {
      uint32_t code = uint32_t(c - '0');
      for (size_t digits = 1;
           digits < 3 && i + 1 < escaped.size() && escaped[i + 1] >= '0' && escaped[i + 1] <= '7';
           ++digits) {
        code = code * 8 + uint32_t(escaped[++i] - '0');
      }
      units.push_back(uint16_t(code));
    } else {
      constexpr std::string_view kLetters = "abtnvfre";
      constexpr char kControls[] = {7, 8, 9, 10, 11, 12, 13, 27};
      const size_t letter = kLetters.find(c);
      units.push_back(letter == std::string_view::npos ? uint16_t(c) : uint16_t(kControls[letter]));
    }
  }
  flush();
  return units;
}

// The end of a quoted string starting after its opening quote at `from`: the
// position of the closing quote, or npos.
size_t ClosingQuote(std::string_view line, size_t from) {
  for (size_t i = from; i < line.size(); ++i) {
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == '"') {
      return i;
    }
  }
  return std::string_view::npos;
}

// The code units of a value's data (what follows "="); false when the value
// is not a string.
bool ReadValueData(std::string_view data, std::vector<uint16_t>* units) {
  if (data.rfind("str(2):", 0) == 0) data.remove_prefix(7);
  if (!data.empty() && data[0] == '"') {
    const size_t close = ClosingQuote(data, 1);
    if (close == std::string_view::npos) return false;
    *units = UnescapeWineString(data.substr(1, close - 1));
    return true;
  }
  if (data.rfind("hex(1):", 0) == 0 || data.rfind("hex(2):", 0) == 0) {
    data.remove_prefix(7);
    std::vector<unsigned char> bytes;
    int high = -1;
    for (char c : data) {
      const int digit = HexDigit(c);
      if (digit < 0) {
        high = -1;
        continue;
      }
      if (high < 0) {
        high = digit;
      } else {
        bytes.push_back(static_cast<unsigned char>(high * 16 + digit));
        high = -1;
      }
    }
    units->clear();
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      units->push_back(uint16_t(bytes[i] | (bytes[i + 1] << 8)));
    }
    return true;
  }
  return false;
}

}  // namespace

std::string DecodeWineString(std::string_view escaped) {
  return Utf16ToUtf8(UnescapeWineString(escaped), SIZE_MAX);
}

std::vector<std::string> WineGamePaths(std::string_view system_reg) {
  std::string wow;
  std::string plain;
  std::string* found = nullptr;  // where the current key's value goes, if it is ours
  std::string line;
  size_t at = 0;
  while (at < system_reg.size()) {
    // One logical line: a line ending in '\' goes on in the next one.
    line.clear();
    while (at < system_reg.size()) {
      size_t end = system_reg.find('\n', at);
      if (end == std::string_view::npos) end = system_reg.size();
      std::string_view part = system_reg.substr(at, end - at);
      at = end + 1;
      if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
      if (!line.empty()) {
        while (!part.empty() && (part[0] == ' ' || part[0] == '\t')) part.remove_prefix(1);
      }
      if (!part.empty() && part.back() == '\\') {
        // Wine wraps long hex values with '\' at the line's end.
        line += part.substr(0, part.size() - 1);
        continue;
      }
      line += part;
      break;
    }
    if (!line.empty() && line[0] == '[') {
      const size_t close = line.rfind(']');
      found = nullptr;
      if (close != std::string::npos) {
        const std::string key = AsciiLowered(DecodeWineString(line.substr(1, close - 1)));
        if (key == kWowGameKey) found = &wow;
        if (key == kGameKey) found = &plain;
      }
      continue;
    }
    if (!found || line.empty() || line[0] != '"') continue;
    const size_t close = ClosingQuote(line, 1);
    if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != '=') continue;
    if (AsciiLowered(DecodeWineString(std::string_view(line).substr(1, close - 1))) !=
        "game path") {
      continue;
    }
    std::vector<uint16_t> units;
    if (ReadValueData(std::string_view(line).substr(close + 2), &units)) {
      *found = Utf16ToUtf8(units, kMaxGamePath);
    }
  }
  std::vector<std::string> paths;
  for (const std::string* path : {&wow, &plain}) {
    if (!path->empty()) paths.push_back(*path);
  }
  return paths;
}

}  // namespace tolvenek
