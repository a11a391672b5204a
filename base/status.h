// How an inner step (the archive, the builder, the checks of names) tells its
// caller how it went: a kind, the player's message and the system's detail.
// Only where the player sees it does it become a StatusRecord's text
// (base/status_record.h); a command line shows the detail too.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace tolvenek {

// Whatever step ran out of memory, the job ends with this one text.
inline constexpr std::string_view kNotEnoughMemory = "Not enough memory to build the pack";

enum class StatusKind {
  kOk,
  kRefused,      // the choices cannot make a pack; nothing on disk was tried
  kFileFailed,   // a file could not be opened, read, written or moved, or is damaged
  kBusy,         // another run is writing into the random folder
  kStopped,      // the job was stopped
  kOutOfMemory,  // memory ran out
};

struct Status {
  StatusKind kind = StatusKind::kOk;
  std::string message;  // the player's text, word for word as the dialog shows it
  std::string where;    // the file concerned as the system spells it, or ""
  std::string why;      // the system's reason, or ""

  bool ok() const { return kind == StatusKind::kOk; }
};

inline Status Failed(StatusKind kind, std::string message, std::string where = {},
                     std::string why = {}) {
  return Status{kind, std::move(message), std::move(where), std::move(why)};
}

// The message for a command line: `message` (the player's text, as the
// record holds it), then the file and the reason, each after ": " ("Cannot
// write file: /g/random/x.rms: access denied"). A reason the text already
// ends with is not repeated.
std::string DetailedMessage(std::string_view message, const Status& status);

}  // namespace tolvenek
