// Little-endian 32-bit words, as the game's archives store them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvenek {

// The four bytes of `value`, lowest first.
inline std::string Word(uint32_t value) {
  std::string out;
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
  return out;
}

// The word at byte `at` of `bytes`; the caller keeps `at + 4` inside.
inline uint32_t WordAt(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

inline void PutWordAt(std::string& bytes, size_t at, uint32_t value) {
  bytes.replace(at, 4, Word(value));
}

}  // namespace tolvenek
