// The one place where a running job collects its failure for the player.
#pragma once

#include <string>
#include <string_view>

namespace tolvenek {

// A failure message of at most kStatusTextCapacity - 1 single-byte characters
// plus its terminator, and a flag. Writers copy their whole message (so a short
// message after a long one shows only the short one); the text is never cleared.
// Only the job's own thread touches a record, so it needs no lock.
constexpr size_t kStatusTextCapacity = 255;

// Whatever step ran out of memory, the job ends with this one text.
inline constexpr std::string_view kNotEnoughMemory = "Not enough memory to build the pack";

struct StatusRecord {
  char text[kStatusTextCapacity] = {};
  bool flag = false;
  // For a command line, which can say more than the dialog's box: the file
  // concerned as the system spells it, and the system's reason ("" when none).
  std::string where;
  std::string why;

  std::string_view Text() const;
};

// Copies `message` into the record and sets the flag. A message longer than
// 254 characters is cut to 251 and ends in "..." so the player sees it was cut.
// `where` and `why` replace the record's previous ones.
void SetStatus(StatusRecord& status, std::string_view message, std::string_view where = {},
               std::string_view why = {});

// The message for a command line: the dialog's text word for word, then the
// file and the reason, each after ": " ("Cannot write file: /g/random/x.rms:
// access denied"). A reason the text already ends with is not repeated.
std::string DetailedStatus(const StatusRecord& status);

}  // namespace tolvenek
