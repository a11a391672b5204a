// The Windows ANSI code page of the game and the dialog (Windows-1252), for
// names that come from a UTF-8 file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvenek {

// `text` in Windows-1252, one byte a character. Text that is not UTF-8 is
// taken to be single-byte already and comes back unchanged; nullopt when a
// character has no Windows-1252 byte.
std::optional<std::string> Cp1252FromUtf8(std::string_view text);

// The characters of UTF-8 `text`, or nullopt when it is not UTF-8 (overlong
// forms, surrogates and cut sequences included).
std::optional<std::u32string> DecodeUtf8(std::string_view text);

// Appends `code` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t code);

}  // namespace tolvenek
