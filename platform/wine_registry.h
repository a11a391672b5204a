// Reading the game's "Game Path" from a Wine prefix's registry file
// (system.reg), which Wine keeps as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvenek {

// The text of a quoted string as Wine writes it in a registry file, `escaped`
// being what stands between the quotes, in UTF-8. Wine writes every UTF-16
// code unit outside printable ASCII as an escape: "\\", "\"", C escapes
// ("\n", "\t", ...), octal ("\0", "\012") and "\x" with up to four hex digits.
// The text ends at the first NUL.
std::string DecodeWineString(std::string_view escaped);

// Every "Game Path" of the game's key in the text of a system.reg, in UTF-8:
// the 32-bit programs' view (Wow6432Node, that of a 64-bit prefix) first, then
// the plain key (a 32-bit prefix). A value is read as a string ("...",
// str(2):"...") or as UTF-16 bytes (hex(1):, hex(2):, over several lines);
// empty values and values longer than 254 characters, which do not fit the
// game's buffer, are left out.
std::vector<std::string> WineGamePaths(std::string_view system_reg);

}  // namespace tolvenek
