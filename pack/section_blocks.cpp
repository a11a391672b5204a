#include "pack/section_blocks.h"

#include <charconv>
#include <cstring>

#include "pack/random_block.h"

namespace tolvenek {

namespace {

// The bytes of `content` as they are, except that the first occurrence of
// `include` (when given) is written as as many spaces: the script's own
// bytes are written from where they lie and never edited.
void PutBlanked(ByteSink& out, std::string_view content, std::string_view include) {
  static constexpr std::string_view kSpaces = "                                                  ";
  static_assert(kSpaces.size() >= kLandResourcesInclude.size() &&
                kSpaces.size() >= kMapDefinitionsInclude.size());
  const int32_t position =
      include.empty() ? -1
                      : FindTextPosition(include, content, static_cast<int64_t>(content.size()));
  if (position == -1) return out.PutKept(content);
  const size_t at = size_t(position - 1);
  out.PutKept(content.substr(0, at));
  out.PutKept(kSpaces.substr(0, include.size()));
  out.PutKept(content.substr(at + include.size()));
}

void WriteConditionalBlock(ByteSink& out, size_t map_number, std::string_view content,
                           std::string_view blanked_include = {}) {
  // Formatted in place: a pack of thousands of maps writes eight per map.
  static constexpr std::string_view kOpen = "\r\nif ZOQ_MAP";
  char line[kOpen.size() + 24];
  std::memcpy(line, kOpen.data(), kOpen.size());
  char* end = std::to_chars(line + kOpen.size(), line + sizeof line - 2, map_number).ptr;
  *end++ = '\r';
  *end++ = '\n';
  out.Put(std::string_view(line, size_t(end - line)));
  PutBlanked(out, content, blanked_include);
  out.Put("\r\nendif\r\n");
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
    WriteConditionalBlock(out, n, maps[n].preamble, kMapDefinitionsInclude);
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
      const std::optional<std::string_view>& section = maps[n].Section(kind);
      // The include is looked for in the whole section, tag and all, as the
      // random block did; the tag itself can never hold it.
      WriteConditionalBlock(
          out, n, section ? SectionBody(*section) : std::string_view(),
          kind == SectionKind::kObjectsGeneration ? kLandResourcesInclude : std::string_view());
    }
  }
}

}  // namespace tolvenek
