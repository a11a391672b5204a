#include "base/status.h"

namespace tolvenek {

std::string DetailedMessage(std::string_view message, const Status& status) {
  std::string text(message);
  if (!status.where.empty()) text += ": " + status.where;
  // "Cannot write temp file: disk full" already says why.
  if (!status.why.empty() && !message.ends_with(": " + status.why)) text += ": " + status.why;
  return text;
}

}  // namespace tolvenek
