#include "pack/map_sections.h"

#include <bit>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <utility>

namespace tolvenek {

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

constexpr size_t kBlock = 16;

// For the kBlock bytes at `block` (kBlock + 1 must be readable): bit i of
// `*less_than` is set where block[i] is '<', and of `*tag_starts` where, in
// addition, block[i + 1] is a letter that some tag begins with.
void ScanBlock(const char* block, unsigned* less_than, unsigned* tag_starts) {
#if defined(__SSE2__)
  const auto load = [](const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  const auto equal = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
  *less_than = unsigned(_mm_movemask_epi8(equal(load(block), '<')));
  *tag_starts = 0;
  if (*less_than == 0) return;
  const __m128i next = load(block + 1);
  const __m128i letters =
      _mm_or_si128(_mm_or_si128(_mm_or_si128(equal(next, 'P'), equal(next, 'L')),
                                _mm_or_si128(equal(next, 'T'), equal(next, 'O'))),
                   _mm_or_si128(equal(next, 'E'), equal(next, 'C')));
  *tag_starts = *less_than & unsigned(_mm_movemask_epi8(letters));
#else
  *less_than = 0;
  *tag_starts = 0;
  for (size_t i = 0; i < kBlock; ++i) {
    if (block[i] != '<') continue;
    *less_than |= 1u << i;
    const char letter = block[i + 1];
    if (letter == 'P' || letter == 'L' || letter == 'T' || letter == 'O' || letter == 'E' ||
        letter == 'C') {
      *tag_starts |= 1u << i;
    }
  }
#endif
}

// Meets a script's '<' in order and cuts its sections at them.
class Cutter {
 public:
  Cutter(MapSections* map, const char* stored_end) : map_(*map), stored_end_(stored_end) {}

  // Once all seven sections are found and ended, no '<' can change the cut.
  bool Done() const { return found_ == kAllSections && open_ == 0; }

  // Every '<' in [from, to), in order; `to` is at most where the text ends.
  // The '<' are met a block at a time, so that a text crowded with them
  // costs little more than one without.
  void Meet(const char* from, const char* to) {
    const char* block = static_cast<const char*>(std::memchr(from, '<', size_t(to - from)));
    while (block && !Done()) {
      if (size_t(stored_end_ - block) <= kBlock) {
        for (const char* p = block; p < to; ++p) {
          if (*p != '<') continue;
          Close(p);
          if (const int kind = Begin(p); kind >= 0) open_ |= 1u << kind;
        }
        return;
      }
      unsigned less_than = 0, tag_starts = 0;
      ScanBlock(block, &less_than, &tag_starts);
      if (size_t(to - block) < kBlock) {
        const unsigned inside = (1u << (to - block)) - 1;
        less_than &= inside;
        tag_starts &= inside;
      }
      if (less_than == 0) {
        const char* next = block + kBlock;
        if (next >= to) return;
        block = static_cast<const char*>(std::memchr(next, '<', size_t(to - next)));
        continue;
      }
      Close(block + std::countr_zero(less_than));  // the first '<' since they began
      for (; tag_starts != 0; tag_starts &= tag_starts - 1) {
        const int i = std::countr_zero(tag_starts);
        const int kind = Begin(block + i);
        if (kind < 0) continue;
        const unsigned later = less_than & ~((2u << i) - 1);
        if (later != 0) {
          map_.sections[kind] = std::string_view(block + i, size_t(std::countr_zero(later) - i));
        } else {
          open_ |= 1u << kind;
        }
      }
      block += kBlock;
      if (block >= to) return;
    }
  }

  // Ends the sections still open at `at`, where the text ends or a '<' stands.
  void Close(const char* at) {
    for (int s = 0; open_ != 0; ++s) {
      if (open_ & (1u << s)) {
        map_.sections[s] = std::string_view(starts_[s], size_t(at - starts_[s]));
        open_ &= ~(1u << s);
      }
    }
  }

  const char* Start(SectionKind kind) const { return starts_[int(kind)]; }

 private:
  static constexpr unsigned kAllSections = (1u << kSectionCount) - 1;

  // The section whose tag begins at the '<' at `at`, if it is the tag's first
  // occurrence, or -1. A tag holds no NUL, so matching one against bytes past
  // the text's end finds nothing.
  int Begin(const char* at) {
    const int kind = TagAt(at, size_t(stored_end_ - at));
    if (kind < 0 || (found_ & (1u << kind))) return -1;
    starts_[kind] = at;
    found_ |= 1u << kind;
    return kind;
  }

  MapSections& map_;
  const char* stored_end_;
  std::array<const char*, kSectionCount> starts_{};
  unsigned found_ = 0;
  unsigned open_ = 0;  // found sections whose end is not known yet
};

}  // namespace

MapSections SplitMapScript(std::string_view text) {
  if (text.empty()) return {};
  MapSections map;
  map.script = text;
  const char* const begin = text.data();
  const char* const stored_end = begin + text.size();
  // Every tag begins with a '<' and holds no other, so meeting each '<' in
  // order meets every tag's first occurrence, and the '<' after a tag's own
  // ends its section. The text ends at its first NUL. Both are looked for a
  // chunk at a time, so that the second search finds the bytes in the cache.
  constexpr size_t kChunk = 64 * 1024;
  Cutter cutter(&map, stored_end);
  const char* end = stored_end;
  for (const char* chunk = begin; chunk < stored_end; chunk += kChunk) {
    if (cutter.Done()) {
      // Only where the text ends is left to find.
      if (const void* nul = std::memchr(chunk, '\0', size_t(stored_end - chunk))) {
        end = static_cast<const char*>(nul);
      }
      break;
    }
    const char* chunk_end = stored_end - chunk > ptrdiff_t(kChunk) ? chunk + kChunk : stored_end;
    const void* nul = std::memchr(chunk, '\0', size_t(chunk_end - chunk));
    if (nul) chunk_end = static_cast<const char*>(nul);
    cutter.Meet(chunk, chunk_end);
    if (nul) {
      end = chunk_end;
      break;
    }
  }
  cutter.Close(end);
  map.text = std::string_view(begin, size_t(end - begin));
  if (const char* setup = cutter.Start(SectionKind::kPlayerSetup)) {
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

std::string_view SectionBody(std::string_view section) {
  const size_t close = section.find('>', 1);
  if (close == std::string_view::npos) return {};
  return section.substr(close + 1);
}

}  // namespace tolvenek
