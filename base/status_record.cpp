#include "base/status_record.h"

#include <cstring>

namespace tolvenek {

std::string_view StatusRecord::Text() const { return std::string_view(text, std::strlen(text)); }

void SetStatus(StatusRecord& status, std::string_view message, std::string_view where,
               std::string_view why) {
  status.where = where;
  status.why = why;
  constexpr size_t kMax = kStatusTextCapacity - 1;
  if (message.size() <= kMax) {
    std::memcpy(status.text, message.data(), message.size());
    status.text[message.size()] = '\0';
  } else {
    constexpr std::string_view kEllipsis = "...";
    const size_t keep = kMax - kEllipsis.size();
    std::memcpy(status.text, message.data(), keep);
    std::memcpy(status.text + keep, kEllipsis.data(), kEllipsis.size());
    status.text[kMax] = '\0';
  }
  status.flag = true;
}

std::string DetailedStatus(const StatusRecord& status) {
  std::string text(status.Text());
  if (!status.where.empty()) text += ": " + status.where;
  // "Cannot write temp file: disk full" already says why.
  if (!status.why.empty() && !status.Text().ends_with(": " + status.why)) {
    text += ": " + status.why;
  }
  return text;
}

}  // namespace tolvenek
