#include "pack/map_sections.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <utility>

namespace tolvenek {

std::string_view SectionTag(SectionKind kind) {
  static constexpr std::array<std::string_view, kSectionCount> kTags = {
      "<PLAYER_SETUP>",          "<LAND_GENERATION>",      "<TERRAIN_GENERATION>",
      "<OBJECTS_GENERATION>",    "<ELEVATION_GENERATION>", "<CLIFF_GENERATION>",
      "<CONNECTION_GENERATION>",
  };
  return kTags[int(kind)];
}

int32_t FindTextPosition(std::string_view pattern, std::string_view text, int64_t count) {
  if (pattern.empty() || count <= 0 || pattern.size() > text.size()) return -1;
  // Starts past the last one at which the whole pattern fits can never match.
  const size_t last_fit = text.size() - pattern.size();
  const size_t last_start =
      static_cast<uint64_t>(count) - 1 < last_fit ? size_t(count - 1) : last_fit;
  const size_t found = text.substr(0, last_start + pattern.size()).find(pattern);
  if (found == std::string_view::npos || found > INT32_MAX - 1) return -1;
  return static_cast<int32_t>(found + 1);
}

std::optional<std::string_view> CutSection(std::string_view text, std::string_view tag) {
  const size_t start = text.find(tag);
  if (start == std::string_view::npos) return std::nullopt;
  size_t end = text.find('<', start + 1);
  if (end == std::string_view::npos) end = text.size();
  return text.substr(start, end - start);
}

namespace {

// The section whose tag starts at `p` (a '<' with `left` bytes from it to the
// end of the text), or -1.
int TagAt(const char* p, size_t left) {
  if (left < 2) return -1;
  int kind = -1;
  switch (p[1]) {
    case 'P':
      kind = int(SectionKind::kPlayerSetup);
      break;
    case 'L':
      kind = int(SectionKind::kLandGeneration);
      break;
    case 'T':
      kind = int(SectionKind::kTerrainGeneration);
      break;
    case 'O':
      kind = int(SectionKind::kObjectsGeneration);
      break;
    case 'E':
      kind = int(SectionKind::kElevationGeneration);
      break;
    case 'C':
      if (left < 3) return -1;
      kind = int(p[2] == 'L' ? SectionKind::kCliffGeneration : SectionKind::kConnectionGeneration);
      break;
    default:
      return -1;
  }
  const std::string_view tag = SectionTag(SectionKind(kind));
  return left >= tag.size() && std::memcmp(p, tag.data(), tag.size()) == 0 ? kind : -1;
}

}  // namespace

namespace {

constexpr size_t kBlock = 64;

// For the kBlock bytes at `block` (kBlock + 1 must be readable): bit i of
// `*nuls` is set where block[i] is NUL, of `*less_than` where it is '<', and
// of `*tag_starts` where, in addition, block[i + 1] is a letter that some
// tag begins with.
void ScanBlock(const char* block, uint64_t* nuls, uint64_t* less_than, uint64_t* tag_starts) {
#if defined(__SSE2__)
  const auto load = [](const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  const auto equal = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
  const auto bits = [](__m128i mask, int part) {
    return uint64_t(uint32_t(_mm_movemask_epi8(mask))) << (16 * part);
  };
  uint64_t zero = 0, less = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes = load(block + 16 * part);
    zero |= bits(equal(bytes, '\0'), part);
    less |= bits(equal(bytes, '<'), part);
  }
  *nuls = zero;
  *less_than = less;
  *tag_starts = 0;
  if (less == 0) return;
  uint64_t letters = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i next = load(block + 16 * part + 1);
    const __m128i found =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(equal(next, 'P'), equal(next, 'L')),
                                  _mm_or_si128(equal(next, 'T'), equal(next, 'O'))),
                     _mm_or_si128(equal(next, 'E'), equal(next, 'C')));
    letters |= bits(found, part);
  }
  *tag_starts = less & letters;
#else
  *nuls = 0;
  *less_than = 0;
  *tag_starts = 0;
  for (size_t i = 0; i < kBlock; ++i) {
    if (block[i] == '\0') *nuls |= uint64_t(1) << i;
    if (block[i] != '<') continue;
    *less_than |= uint64_t(1) << i;
    const char letter = block[i + 1];
    if (letter == 'P' || letter == 'L' || letter == 'T' || letter == 'O' || letter == 'E' ||
        letter == 'C') {
      *tag_starts |= uint64_t(1) << i;
    }
  }
#endif
}

}  // namespace

MapSections SplitMapScript(std::string_view text) {
  if (text.empty()) return {};
  MapSections map;
  map.script = text;
  const char* const begin = text.data();
  const char* const stored_end = begin + text.size();
  // The text ends at its first NUL: until that is found, at the stored end.
  const char* end = stored_end;

  // Every tag begins with a '<' and holds no other, so meeting each '<' in
  // order meets every tag's first occurrence, and the '<' after a tag's own
  // ends its section. Once all seven are found and ended, nothing else can
  // change but where the text ends. The NUL and the '<' are looked for in
  // the same pass, a block at a time, so that the bytes are read once and a
  // text crowded with '<' costs little more than one without. A tag holds
  // no NUL, so matching one against bytes past the NUL finds nothing.
  constexpr unsigned kAllSections = (1u << kSectionCount) - 1;
  std::array<const char*, kSectionCount> starts{};
  unsigned found = 0;
  unsigned open = 0;  // found sections whose end is not known yet
  const auto close = [&](const char* at) {
    for (int s = 0; open != 0; ++s) {
      if (open & (1u << s)) {
        map.sections[s] = std::string_view(starts[s], size_t(at - starts[s]));
        open &= ~(1u << s);
      }
    }
  };
  const auto begin_section = [&](const char* at) {
    const int kind = TagAt(at, size_t(stored_end - at));
    if (kind < 0 || (found & (1u << kind))) return -1;
    starts[kind] = at;
    found |= 1u << kind;
    return kind;
  };
  const auto cut_done = [&] { return found == kAllSections && open == 0; };
  bool ended = false;  // the NUL is found, or there is none
  const char* block = begin;
  for (; size_t(stored_end - block) > kBlock; block += kBlock) {
    uint64_t nuls = 0, less_than = 0, tag_starts = 0;
    ScanBlock(block, &nuls, &less_than, &tag_starts);
    if (nuls != 0) {
      const int at = std::countr_zero(nuls);
      end = block + at;
      const uint64_t before = (uint64_t(1) << at) - 1;
      less_than &= before;
      tag_starts &= before;
      ended = true;
    }
    if (less_than != 0 && !cut_done()) {
      close(block + std::countr_zero(less_than));  // the first '<' since they began
      for (; tag_starts != 0; tag_starts &= tag_starts - 1) {
        const int i = std::countr_zero(tag_starts);
        const int kind = begin_section(block + i);
        if (kind < 0) continue;
        const uint64_t later = less_than & ~((uint64_t(2) << i) - 1);
        if (later != 0) {
          map.sections[kind] = std::string_view(block + i, size_t(std::countr_zero(later) - i));
        } else {
          open |= 1u << kind;
        }
      }
    }
    if (ended) break;
    if (cut_done()) {
      // Only the end is left to find.
      block += kBlock;
      if (const void* nul = std::memchr(block, '\0', size_t(stored_end - block))) {
        end = static_cast<const char*>(nul);
      }
      ended = true;
      break;
    }
  }
  // The last few bytes, one at a time.
  for (const char* p = block; !ended && p < stored_end; ++p) {
    if (*p == '\0') {
      end = p;
      break;
    }
    if (*p != '<' || cut_done()) continue;
    close(p);
    if (const int kind = begin_section(p); kind >= 0) open |= 1u << kind;
  }
  close(end);
  map.text = std::string_view(begin, size_t(end - begin));
  if (const char* setup = starts[int(SectionKind::kPlayerSetup)]) {
    map.preamble = std::string_view(begin, size_t(setup - begin));
  }
  map.definitions_include = FindTextPosition(kMapDefinitionsInclude, map.preamble,
                                             static_cast<int64_t>(map.preamble.size()));
  if (const auto& objects = map.Section(SectionKind::kObjectsGeneration)) {
    map.land_resources_include =
        FindTextPosition(kLandResourcesInclude, *objects, static_cast<int64_t>(objects->size()));
  }
  return map;
}

MapSections SplitOwnedScript(std::unique_ptr<HeldBytes> text) {
  MapSections map = SplitMapScript(text->bytes());
  map.owned_text = std::move(text);
  return map;
}

std::string_view SectionBody(std::string_view section) {
  const size_t close = section.find('>', 1);
  if (close == std::string_view::npos) return {};
  return section.substr(close + 1);
}

}  // namespace tolvenek
