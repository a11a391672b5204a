#include "pack/section_blocks.h"

#include <charconv>
#include <cstring>

#include "pack/random_block.h"

namespace tolvenek {

namespace {

// The bytes of `content` as they are, except that the `length` bytes from
// index `at` on are written as spaces (none when `at` is -1): the script's
// own bytes are written from where they lie and never edited.
void PutBlanked(ByteSink& out, std::string_view content, int64_t at, size_t length) {
  static constexpr std::string_view kSpaces = "                                                  ";
  static_assert(kSpaces.size() >= kLandResourcesInclude.size() &&
                kSpaces.size() >= kMapDefinitionsInclude.size());
  if (at < 0) return out.PutKept(content);
  out.PutKept(content.substr(0, size_t(at)));
  out.PutKept(kSpaces.substr(0, length));
  out.PutKept(content.substr(size_t(at) + length));
}

void WriteConditionalBlock(ByteSink& out, size_t map_number, std::string_view content,
                           int64_t blank_at = -1, size_t blank_length = 0) {
  // Formatted in place: a pack of thousands of maps writes eight per map.
  static constexpr std::string_view kOpen = "\r\nif ZOQ_MAP";
  char line[kOpen.size() + 24];
  std::memcpy(line, kOpen.data(), kOpen.size());
  char* end = std::to_chars(line + kOpen.size(), line + sizeof line - 2, map_number).ptr;
  *end++ = '\r';
  *end++ = '\n';
  out.Put(std::string_view(line, size_t(end - line)));
  PutBlanked(out, content, blank_at, blank_length);
  out.Put("\r\nendif\r\n");
}

// The pieces of one section lie one in each script, far apart, and their
// bytes have long left the cache: each copy would wait for memory. The
// first bytes of the piece a few maps on are asked for ahead.
constexpr size_t kAhead = 8;
inline void AskAhead(std::string_view piece) {
#if defined(__GNUC__)
  for (size_t at = 0; at < piece.size() && at < 256; at += 64) __builtin_prefetch(piece.data() + at);
#else
  (void)piece;
#endif
}

}  // namespace

void BlankText(std::string& buffer, size_t index, size_t length) {
  if (index >= buffer.size()) return;
  if (length > buffer.size() - index) length = buffer.size() - index;
  buffer.replace(index, length, length, ' ');
}

void WriteSectionBlocks(ByteSink& out, const std::vector<MapSections>& maps,
                        std::string_view land_resources) {
  for (size_t n = 0; n < maps.size(); ++n) {
    const MapSections& map = maps[n];
    if (n + kAhead < maps.size()) AskAhead(maps[n + kAhead].preamble);
    WriteConditionalBlock(out, n, map.preamble, map.definitions_include - 1,
                          kMapDefinitionsInclude.size());
  }
  for (int s = 0; s < kSectionCount; ++s) {
    const SectionKind kind = SectionKind(s);
    out.PutLine("");
    out.PutLine(SectionTag(kind));
    if (kind == SectionKind::kObjectsGeneration) {
      out.PutLine("");
      out.PutLine("if ZOQ_LANDRES");
      out.PutKept(land_resources);
      out.PutLine("");
      out.PutLine("endif");
    }
    for (size_t n = 0; n < maps.size(); ++n) {
      if (n + kAhead < maps.size()) {
        if (const auto& ahead = maps[n + kAhead].Section(kind)) AskAhead(*ahead);
      }
      const std::optional<std::string_view>& section = maps[n].Section(kind);
      // A cut section begins with its whole tag, so the body needs no search
      // (which would touch bytes long gone from the cache).
      const std::string_view body =
          section ? section->substr(SectionTag(kind).size()) : std::string_view();
      // The include was found in the whole section, tag and all; it can only
      // stand in the body, since the tag holds no '#'.
      int64_t blank_at = -1;
      if (kind == SectionKind::kObjectsGeneration && maps[n].land_resources_include != -1) {
        blank_at = maps[n].land_resources_include - 1 - int64_t(section->size() - body.size());
      }
      WriteConditionalBlock(out, n, body, blank_at, kLandResourcesInclude.size());
    }
  }
}

}  // namespace tolvenek
