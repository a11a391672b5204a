#include "pack/script_words.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The wide ways (AVX2, AVX-512) are built in on x86-64 and taken when the
// processor has them; TOLVENEK_PLAIN_WORDS leaves them out, to compare. Not on
// Windows, where the compiler cannot align the stack for their wide values.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32) && \
    !defined(TOLVENEK_PLAIN_WORDS)
#define TOLVENEK_WIDE_WORDS 1
#include <immintrin.h>
// GCC on the GNU C library reads what the library found at start; the header
// is C that clang does not take as C++, so there the processor is asked.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define TOLVENEK_LIBC_CPU_FEATURES 1
#else
#include <cpuid.h>
#endif
#endif

namespace tolvenek {

bool IsBlankByte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0';
}

namespace {

constexpr size_t kBlock = 64;

const std::array<bool, 256> kBlank = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = IsBlankByte(static_cast<char>(c));
  return table;
}();

// How far ahead of a run of blocks their bytes are asked from memory: the
// classifying itself keeps too few loads on the way to hide memory's latency.
constexpr size_t kPrefetch = 2048;

// The bits set in x. Without the processor's own count (x86 before it),
// std::popcount is a library call: this is cheaper.
inline int CountBits(uint64_t x) {
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__POPCNT__)
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return int((x * 0x0101010101010101u) >> 56);
#else
  return std::popcount(x);
#endif
}

// Bits [0, n) set.
uint64_t LowBits(size_t n) { return n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1; }

// Bit i set when p[i] is white space, for the 64 bytes at p.
uint64_t BlankMask(const char* p) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i zero = _mm_setzero_si128();
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i four = _mm_set1_epi8(4);  // tab to carriage return: 9 to 13
  uint64_t bits = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
    const __m128i from_tab = _mm_sub_epi8(bytes, tab);
    const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(from_tab, four), from_tab);
    const __m128i blank = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_cmpeq_epi8(bytes, zero)), controls);
    bits |= uint64_t(uint32_t(_mm_movemask_epi8(blank))) << (16 * part);
  }
  return bits;
#else
  uint64_t bits = 0;
  for (size_t i = 0; i < kBlock; ++i) {
    bits |= uint64_t(kBlank[static_cast<unsigned char>(p[i])]) << i;
  }
  return bits;
#endif
}

// Bit i set when p[i] is `c`, for the 64 bytes at p.
uint64_t EqualMask(const char* p, char c) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  uint64_t bits = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
    bits |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)))) << (16 * part);
  }
  return bits;
#else
  uint64_t bits = 0;
  for (size_t i = 0; i < kBlock; ++i) bits |= uint64_t(p[i] == c) << i;
  return bits;
#endif
}

// The starts in `starts` whose first byte `table` marks, for the 64 bytes at p.
uint64_t TableCandidates(const char* p, uint64_t starts, const uint8_t* table) {
  uint64_t candidates = 0;
  for (uint64_t left = starts; left != 0; left &= left - 1) {
    const int bit = std::countr_zero(left);
    if (table[static_cast<unsigned char>(p[bit])] != 0) candidates |= uint64_t(1) << bit;
  }
  return candidates;
}

// What a run of whole blocks left: the block it stopped at (the end, or the
// first block with a candidate), with that block's bits; at the end, the
// bits of the last block read.
struct BlockScan {
  size_t block;
  uint64_t blanks;
  uint64_t starts;
  uint64_t candidates;
};

// Reads the blocks from `block` up to `end` while none holds a candidate,
// adding their word starts to `live`. The bytes of each block and the one
// after it are read as they are.
BlockScan ScanPlain(const char* data, size_t block, size_t end, uint64_t blank_before,
                    const uint8_t* table, uint64_t* live) {
  BlockScan scan{block, 0, 0, 0};
  uint64_t count = 0;
  for (; scan.block < end; scan.block += kBlock) {
    const char* const p = data + scan.block;
#if defined(__GNUC__)
    __builtin_prefetch(p + kPrefetch);
#endif
    scan.blanks = BlankMask(p);
    scan.starts = ~scan.blanks & ((scan.blanks << 1) | blank_before);
    blank_before = scan.blanks >> 63;
    scan.candidates = TableCandidates(p, scan.starts, table);
    if (scan.candidates != 0) break;
    count += uint64_t(CountBits(scan.starts));
  }
  *live += count;
  return scan;
}

#if defined(TOLVENEK_WIDE_WORDS)

// How wide the reader's blocks are classified at once: byte by byte, 32 bytes
// (AVX2) or 64 (AVX-512).
enum BlockWidth { kPlainWidth, kWideWidth, kWidestWidth };

// Under a virtual machine, every question to the processor traps to the
// host: the C library asks at every start, and its answers are read here;
// without them, only what the wide ways need is asked.
int WidestBlocks() {
#if defined(TOLVENEK_LIBC_CPU_FEATURES)
  if (!CPU_FEATURE_ACTIVE(AVX2) || !CPU_FEATURE_ACTIVE(POPCNT)) return kPlainWidth;
  const bool widest = CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW);
  return widest ? kWidestWidth : kWideWidth;
#else
  if (__get_cpuid_max(0, nullptr) < 7) return kPlainWidth;
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid(1, a, b, c, d);
  if (!(c & bit_POPCNT) || !(c & bit_AVX) || !(c & bit_OSXSAVE)) return kPlainWidth;
  // Which wide registers the system saves and restores.
  unsigned low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 0x06) != 0x06) return kPlainWidth;
  __cpuid_count(7, 0, a, b, c, d);
  if (!(b & bit_AVX2)) return kPlainWidth;
  const bool widest = (b & bit_AVX512F) && (b & bit_AVX512BW) && (low & 0xe6) == 0xe6;
  return widest ? kWidestWidth : kWideWidth;
#endif
}

int block_width = WidestBlocks();

struct WideTables {
  __m256i first_low, first_high, second_low, second_high;
};

[[gnu::target("avx2"), gnu::always_inline]] inline void LoadWideTables(const uint8_t* pair_tables,
                                                                       WideTables* t) {
  __m256i* const tables[4] = {&t->first_low, &t->first_high, &t->second_low, &t->second_high};
  for (int i = 0; i < 4; ++i) {
    *tables[i] = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(pair_tables + 16 * i)));
  }
}

// The blank bits of the 64 bytes at p, and the bits of the bytes that may
// begin a wanted word with the byte after them (p[64] is read too).
[[gnu::target("avx2"), gnu::always_inline]] inline uint64_t ClassifyWide(const char* p,
                                                                         const WideTables& t,
                                                                         uint64_t* pairs) {
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  const __m256i zero = _mm256_setzero_si256();
  // Indexed by a byte's low half, the one blank byte with that low half (tab
  // to carriage return, and space); a lookup by a byte of 128 or more gives 0.
  // NUL is tested on its own.
  const __m256i blank_table = _mm256_setr_epi8(
      ' ', -1, -1, -1, -1, -1, -1, -1, -1, '\t', '\n', '\v', '\f', '\r', -1, -1,  //
      ' ', -1, -1, -1, -1, -1, -1, -1, -1, '\t', '\n', '\v', '\f', '\r', -1, -1);
  uint64_t blanks = 0;
  uint64_t maybe = 0;
  for (int half = 0; half < 2; ++half) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half + 1));
    const __m256i groups = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(t.first_low, _mm256_and_si256(here, nibble)),
                         _mm256_shuffle_epi8(t.first_high,
                                             _mm256_and_si256(_mm256_srli_epi16(here, 4), nibble))),
        _mm256_and_si256(_mm256_shuffle_epi8(t.second_low, _mm256_and_si256(next, nibble)),
                         _mm256_shuffle_epi8(
                             t.second_high, _mm256_and_si256(_mm256_srli_epi16(next, 4), nibble))));
    const __m256i blank =
        _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(blank_table, here), here),
                        _mm256_cmpeq_epi8(here, zero));
    const int shift = 32 * half;
    blanks |= uint64_t(uint32_t(_mm256_movemask_epi8(blank))) << shift;
    maybe |= uint64_t(~uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(groups, zero)))) << shift;
  }
  *pairs = maybe;
  return blanks;
}

[[gnu::target("avx2")]] uint64_t PairBitsWide(const char* p, const uint8_t* pair_tables) {
  WideTables tables;
  LoadWideTables(pair_tables, &tables);
  uint64_t pairs;
  ClassifyWide(p, tables, &pairs);
  return pairs;
}

// ScanPlain with the pair tables, 32 bytes at a time.
[[gnu::target("avx2,popcnt")]] BlockScan ScanWide(const char* data, size_t block, size_t end,
                                                  uint64_t blank_before, const uint8_t* pair_tables,
                                                  uint64_t* live) {
  WideTables tables;
  LoadWideTables(pair_tables, &tables);
  BlockScan scan{block, 0, 0, 0};
  uint64_t count = 0;
  for (; scan.block < end; scan.block += kBlock) {
    uint64_t pairs;
    _mm_prefetch(data + scan.block + kPrefetch, _MM_HINT_T0);
    scan.blanks = ClassifyWide(data + scan.block, tables, &pairs);
    scan.starts = ~scan.blanks & ((scan.blanks << 1) | blank_before);
    blank_before = scan.blanks >> 63;
    scan.candidates = scan.starts & pairs;
    if (scan.candidates != 0) break;
    count += uint64_t(__builtin_popcountll(scan.starts));
  }
  *live += count;
  return scan;
}

// ScanWide, 64 bytes at a time: a block in one step, its bits straight into
// mask registers.
[[gnu::target("avx512f,avx512bw,popcnt")]] BlockScan ScanWidest(const char* data, size_t block,
                                                                size_t end, uint64_t blank_before,
                                                                const uint8_t* pair_tables,
                                                                uint64_t* live) {
  __m512i tables[4];
  for (int i = 0; i < 4; ++i) {
    // Masked, all lanes kept: the plain form warns falsely in GCC 12.
    tables[i] = _mm512_maskz_broadcast_i32x4(
        0xffff, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pair_tables + 16 * i)));
  }
  const __m512i first_low = tables[0], first_high = tables[1];
  const __m512i second_low = tables[2], second_high = tables[3];
  const __m512i nibble = _mm512_set1_epi8(0x0f);
  // As in ClassifyWide: by a byte's low half, the one blank byte with it.
  const __m512i blank_table = _mm512_maskz_broadcast_i32x4(
      0xffff,
      _mm_setr_epi8(' ', -1, -1, -1, -1, -1, -1, -1, -1, '\t', '\n', '\v', '\f', '\r', -1, -1));
  BlockScan scan{block, 0, 0, 0};
  uint64_t count = 0;
  for (; scan.block < end; scan.block += kBlock) {
    const char* const p = data + scan.block;
    _mm_prefetch(p + kPrefetch, _MM_HINT_T0);
    const __m512i here = _mm512_loadu_si512(p);
    const __m512i next = _mm512_loadu_si512(p + 1);
    const __m512i groups = _mm512_and_si512(
        _mm512_and_si512(
            _mm512_shuffle_epi8(first_low, _mm512_and_si512(here, nibble)),
            _mm512_shuffle_epi8(first_high, _mm512_and_si512(_mm512_srli_epi16(here, 4), nibble))),
        _mm512_and_si512(_mm512_shuffle_epi8(second_low, _mm512_and_si512(next, nibble)),
                         _mm512_shuffle_epi8(
                             second_high, _mm512_and_si512(_mm512_srli_epi16(next, 4), nibble))));
    scan.blanks = _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(blank_table, here), here) |
                  _mm512_testn_epi8_mask(here, here);
    scan.starts = ~scan.blanks & ((scan.blanks << 1) | blank_before);
    blank_before = scan.blanks >> 63;
    scan.candidates = scan.starts & _mm512_test_epi8_mask(groups, groups);
    if (scan.candidates != 0) break;
    count += uint64_t(__builtin_popcountll(scan.starts));
  }
  *live += count;
  return scan;
}

#else
constexpr int block_width = 0;
#endif

// The four bits of n as the low bits of four bytes.
constexpr std::array<uint64_t, 16> kSpread = [] {
  std::array<uint64_t, 16> spread{};
  for (unsigned n = 0; n < 16; ++n) {
    for (unsigned bit = 0; bit < 4; ++bit) spread[n] |= uint64_t((n >> bit) & 1) << (8 * bit);
  }
  return spread;
}();

// A set of bytes as the bytes whose low half is in `low` and whose high half
// is in `high`: a byte set the nibble tables can hold, and the smallest one
// holding the bytes added.
struct NibbleSet {
  uint16_t low = 0;
  uint16_t high = 0;
  void Add(unsigned char c) {
    low |= uint16_t(1u << (c & 15));
    high |= uint16_t(1u << (c >> 4));
  }
  NibbleSet Join(NibbleSet other) const {
    return {uint16_t(low | other.low), uint16_t(high | other.high)};
  }
  int Size() const { return Count(low) * Count(high); }
  static int Count(uint16_t set) {
    constexpr uint8_t kNibble[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    return kNibble[set & 15] + kNibble[(set >> 4) & 15] + kNibble[(set >> 8) & 15] +
           kNibble[set >> 12];
  }
};

struct PairGroup {
  NibbleSet first;
  NibbleSet second;
  int Pairs() const { return first.Size() * second.Size(); }
  PairGroup Join(const PairGroup& other) const {
    return {first.Join(other.first), second.Join(other.second)};
  }
};

}  // namespace

namespace words_internal {
int UseBlockWidth(int widest) {
#if defined(TOLVENEK_WIDE_WORDS)
  block_width = std::min(widest, WidestBlocks());
#else
  (void)widest;
#endif
  return block_width;
}
}  // namespace words_internal

namespace {
std::atomic<uint64_t> g_next_starts_id{1};
}  // namespace

WordStarts::WordStarts(std::span<const std::string_view> prefixes) {
  for (std::string_view prefix : prefixes) AddPrefix(prefix);
  table_['/'] |= kSlash;
  BuildPairTables();
}

void WordStarts::Add(std::string_view prefix) {
  AddPrefix(prefix);
  BuildPairTables();
}

void WordStarts::AddPrefix(std::string_view prefix) {
  const auto first = static_cast<unsigned char>(prefix[0]);
  if (prefix.size() == 1) {
    table_[first] |= kAnySecond;
  } else if (!(table_[first] & kSecond)) {
    table_[first] |= kSecond;
    second_[first] = {prefix[1], prefix[1]};
  } else if (second_[first][0] != prefix[1]) {
    second_[first][1] = prefix[1];
  }
}

WordStarts WordStarts::Every() {
  WordStarts every({});
  for (uint8_t& entry : every.table_) entry |= kAnySecond;
  every.pair_tables_.fill(1);  // one group: every first byte, every second
  every.id_ = g_next_starts_id.fetch_add(1, std::memory_order_relaxed);
  return every;
}

void WordStarts::BuildPairTables() {
  id_ = g_next_starts_id.fetch_add(1, std::memory_order_relaxed);
  constexpr size_t kBits = 8;
  // One group for each first byte that wants given second bytes, and one
  // for all that want any; past the last place, the rest share it.
  std::array<PairGroup, 2 * kBits> groups;
  size_t count = 0;
  const auto place = [&](const PairGroup& group) {
    if (count < groups.size()) {
      groups[count++] = group;
    } else {
      groups[count - 1] = groups[count - 1].Join(group);
    }
  };
  PairGroup any;
  for (size_t chunk = 0; chunk < table_.size(); chunk += 8) {
    uint64_t flags_8;  // most are all zero
    std::memcpy(&flags_8, table_.data() + chunk, 8);
    for (size_t i = 0; flags_8 != 0 && i < 8; ++i) {
      const auto c = static_cast<unsigned char>(chunk + i);
      const uint8_t flags = table_[c];
      if (flags == 0) continue;
      if (flags & kAnySecond) {
        any.first.Add(c);
        continue;
      }
      PairGroup group;
      group.first.Add(c);
      if (flags & kSecond) {
        group.second.Add(static_cast<unsigned char>(second_[c][0]));
        group.second.Add(static_cast<unsigned char>(second_[c][1]));
      }
      if (flags & kSlash) group.second.Add('*');
      place(group);
    }
  }
  if (any.first.low != 0) {
    any.second = {0xFFFF, 0xFFFF};
    place(any);
  }
  // More groups than bits: join the two whose joining lets the fewest
  // unwanted pairs through.
  std::array<int, groups.size()> pairs;
  for (size_t a = 0; a < count; ++a) pairs[a] = groups[a].Pairs();
  while (count > kBits) {
    size_t best_a = 0;
    size_t best_b = 1;
    int best_cost = INT32_MAX;
    for (size_t a = 0; a < count; ++a) {
      for (size_t b = a + 1; b < count; ++b) {
        const int cost = groups[a].Join(groups[b]).Pairs() - pairs[a] - pairs[b];
        if (cost < best_cost) {
          best_cost = cost;
          best_a = a;
          best_b = b;
        }
      }
    }
    groups[best_a] = groups[best_a].Join(groups[best_b]);
    pairs[best_a] = groups[best_a].Pairs();
    groups[best_b] = groups[--count];
    pairs[best_b] = pairs[count];
  }
  // Each table as two 64-bit words, byte i holding entry i: group `bit`
  // spreads its 16 set bits to bit `bit` of 16 bytes.
  std::array<uint64_t, 8> words{};
  for (size_t bit = 0; bit < count; ++bit) {
    const uint16_t sets[4] = {groups[bit].first.low, groups[bit].first.high, groups[bit].second.low,
                              groups[bit].second.high};
    for (size_t table = 0; table < 4; ++table) {
      const uint16_t set = sets[table];
      words[2 * table] |= (kSpread[set & 15] | uint64_t(kSpread[(set >> 4) & 15]) << 32) << bit;
      words[2 * table + 1] |= (kSpread[(set >> 8) & 15] | uint64_t(kSpread[set >> 12]) << 32)
                              << bit;
    }
  }
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(pair_tables_.data(), words.data(), pair_tables_.size());
  } else {
    for (size_t i = 0; i < pair_tables_.size(); ++i) {
      pair_tables_[i] = uint8_t(words[i / 8] >> (8 * (i % 8)));
    }
  }
}

WordReader::WordReader(std::string_view text, size_t base, size_t blank_begin, size_t blank_end)
    : text_(text), base_(base), blank_begin_(blank_begin), blank_end_(blank_end) {}

inline uint64_t WordReader::BlankBits(size_t block) const {
  if (text_.size() - block >= kBlock && (blank_end_ <= block || blank_begin_ >= block + kBlock)) {
    return BlankMask(text_.data() + block);
  }
  return EdgeBlankBits(block);
}

uint64_t WordReader::EdgeBlankBits(size_t block) const {
  const size_t size = text_.size();
  uint64_t bits;
  if (size - block >= kBlock) {
    bits = BlankMask(text_.data() + block);
  } else {
    // The last, short block: what lies past the end reads as white space.
    char tail[kBlock];
    std::memset(tail, ' ', kBlock);
    std::memcpy(tail, text_.data() + block, size - block);
    bits = BlankMask(tail);
  }
  if (blank_begin_ < block + kBlock && blank_end_ > block) {
    const size_t from = std::max(blank_begin_, block) - block;
    const size_t to = std::min(blank_end_, block + kBlock) - block;
    bits |= LowBits(to) & ~LowBits(from);
  }
  return bits;
}

bool WordReader::BlankAt(size_t at) const {
  return at >= text_.size() || kBlank[static_cast<unsigned char>(text_[at])] ||
         (at >= blank_begin_ && at < blank_end_);
}

bool WordReader::StartsWordAt(size_t at) const {
  return !BlankAt(at) && (at == 0 || BlankAt(at - 1));
}

void WordReader::Sync(size_t at) {
  synced_ = true;
  if (at >= text_.size()) {
    block_ = text_.size();
    blanks_ = ~uint64_t(0);
    starts_ = 0;
    return;
  }
  block_ = at & ~(kBlock - 1);
  blanks_ = BlankBits(block_);
  const uint64_t blank_before = block_ == 0 || BlankAt(block_ - 1) ? 1 : 0;
  starts_ = ~blanks_ & ((blanks_ << 1) | blank_before) & ~LowBits(at - block_);
}

bool WordReader::NextBlock() {
  const size_t next = block_ + kBlock;
  if (next >= text_.size()) return false;
  const uint64_t blank_before = blanks_ >> 63;
  block_ = next;
  blanks_ = BlankBits(next);
  starts_ = ~blanks_ & ((blanks_ << 1) | blank_before);
  return true;
}

size_t WordReader::WordEnd(unsigned bit) const {
  const size_t size = text_.size();
  if (const uint64_t after = blanks_ & ~LowBits(bit)) {
    return std::min(block_ + size_t(std::countr_zero(after)), size);
  }
  for (size_t block = block_ + kBlock; block < size; block += kBlock) {
    if (const uint64_t bits = BlankBits(block)) {
      return std::min(block + size_t(std::countr_zero(bits)), size);
    }
  }
  return size;
}

size_t WordReader::TakeWord(unsigned bit) {
  const size_t end = WordEnd(bit);
  starts_ &= starts_ - 1;
  pos_ = end;
  if (end > block_ + kBlock) Sync(end);
  return end;
}

bool WordReader::Next(ScriptWord* word) {
  if (!synced_) Sync(pos_);
  while (starts_ == 0) {
    if (!NextBlock()) return false;
  }
  const unsigned bit = unsigned(std::countr_zero(starts_));
  const size_t begin = block_ + bit;
  const size_t end = TakeWord(bit);
  const char* const data = text_.data();
  bool live = false;
  const bool mark = end - begin == 2 && (data[begin] == '/' || data[begin] == '*');
  if (mark && data[begin] == '/' && data[begin + 1] == '*') {
    if (depth_++ == 0) outermost_open_ = base_ + begin;
    last_mark_ = begin;
  } else if (mark && data[begin] == '*' && data[begin + 1] == '/' && depth_ > 0) {
    --depth_;
    last_mark_ = begin;
  } else {
    live = depth_ == 0;
  }
  live_ += live;
  *word = {base_ + begin, base_ + end, live};
  return true;
}

size_t WordReader::NextMark() {
  if (mark_from_ <= pos_ && pos_ <= mark_at_) return mark_at_;
  mark_from_ = pos_;
  mark_at_ = SIZE_MAX;
  const char* const data = text_.data();
  const size_t size = text_.size();
  // Every mark holds a '*'; the bytes around it tell whether it is one.
  for (size_t at = pos_; at < size; ++at) {
    const void* star = std::memchr(data + at, '*', size - at);
    if (star == nullptr) break;
    at = size_t(static_cast<const char*>(star) - data);
    if (BlankAt(at)) continue;  // blanked
    if (at > pos_ && data[at - 1] == '/' && StartsWordAt(at - 1) && BlankAt(at + 1)) {
      mark_at_ = at - 1;
      break;
    }
    if (at + 1 < size && data[at + 1] == '/' && !BlankAt(at + 1) && StartsWordAt(at) &&
        BlankAt(at + 2)) {
      mark_at_ = at;
      break;
    }
  }
  return mark_at_;
}

uint64_t WordReader::Candidates(const WordStarts& wanted) {
  if (starts_ == 0) return 0;
  const char* const p = text_.data() + block_;
#if defined(TOLVENEK_WIDE_WORDS)
  if (block_width != 0) {
    if (pairs_block_ != block_ || pairs_for_ != wanted.id_) {
      const size_t left = text_.size() - block_;
      if (left > kBlock) {
        pairs_ = PairBitsWide(p, wanted.pair_tables_.data());
      } else {
        char tail[kBlock + 1];
        std::memset(tail, ' ', sizeof tail);
        std::memcpy(tail, p, left);
        pairs_ = PairBitsWide(tail, wanted.pair_tables_.data());
      }
      pairs_block_ = block_;
      pairs_for_ = wanted.id_;
    }
    return starts_ & pairs_;
  }
#endif
  return TableCandidates(p, starts_, wanted.table_.data());
}

bool WordReader::NextCandidateBlock(const WordStarts& wanted, size_t limit, uint64_t* candidates) {
  const size_t size = text_.size();
  size_t next = block_ + kBlock;
  if (next >= size) return false;
  uint64_t blank_before = blanks_ >> 63;
  // The whole blocks before the limit read as they are, with the byte after
  // each: none past the end, none blanked.
  size_t end = std::min(limit, size - 1) & ~(kBlock - 1);
  if (blank_end_ > blank_begin_ && blank_end_ > next) {
    end = std::min(end, blank_begin_ & ~(kBlock - 1));
  }
  if (next < end) {
    const char* const data = text_.data();
#if defined(TOLVENEK_WIDE_WORDS)
    const uint8_t* const pairs = wanted.pair_tables_.data();
    BlockScan scan;
    if (block_width == kWidestWidth) {
      scan = ScanWidest(data, next, end, blank_before, pairs, &live_);
    } else if (block_width == kWideWidth) {
      scan = ScanWide(data, next, end, blank_before, pairs, &live_);
    } else {
      scan = ScanPlain(data, next, end, blank_before, wanted.table_.data(), &live_);
    }
#else
    const BlockScan scan = ScanPlain(data, next, end, blank_before, wanted.table_.data(), &live_);
#endif
    if (scan.candidates != 0) {
      block_ = scan.block;
      blanks_ = scan.blanks;
      starts_ = scan.starts;
      *candidates = scan.candidates;
      return true;
    }
    next = scan.block;
    blank_before = scan.blanks >> 63;
  }
  block_ = next;
  blanks_ = BlankBits(next);
  starts_ = ~blanks_ & ((blanks_ << 1) | blank_before);
  *candidates = Candidates(wanted);
  return true;
}

WordReader::Step WordReader::NextWanted(const WordStarts& wanted, size_t stop, ScriptWord* word) {
  const char* const data = text_.data();
  const size_t size = text_.size();
  const size_t limit = stop < base_ ? 0 : stop - base_;
  for (;;) {
    // Inside a comment only the marks count: straight from one to the next.
    while (depth_ > 0) {
      const size_t mark = NextMark();
      if (mark >= limit) {
        if (mark == SIZE_MAX && limit >= size) return Step::kEnd;
        if (limit > pos_) {
          pos_ = limit;
          synced_ = false;
        }
        return Step::kStop;
      }
      last_mark_ = mark;
      depth_ += data[mark] == '/' ? 1 : -1;
      pos_ = mark + 2;
      synced_ = false;
    }
    if (!synced_) Sync(pos_);
    uint64_t candidates = Candidates(wanted);
    size_t candidates_block = block_;
    for (;;) {
      if (block_ != candidates_block) {  // a long word took the reader on
        candidates = Candidates(wanted);
        candidates_block = block_;
      }
      const uint64_t within =
          limit < block_ + kBlock ? (limit > block_ ? LowBits(limit - block_) : 0) : ~uint64_t(0);
      const uint64_t left = starts_ & within;
      // A live word whose first bytes nothing wants is only counted.
      const uint64_t looked_at = left & candidates;
      if (looked_at == 0) {
        live_ += uint64_t(CountBits(left));
        starts_ &= ~within;
        if (starts_ != 0) return Step::kStop;  // the rest begin at the stop or later
        if (!NextCandidateBlock(wanted, limit, &candidates)) return Step::kEnd;
        candidates_block = block_;
        continue;
      }
      const unsigned bit = unsigned(std::countr_zero(looked_at));
      live_ += uint64_t(CountBits(left & LowBits(bit)));
      starts_ &= ~LowBits(bit);
      const size_t begin = block_ + bit;
      const auto first = static_cast<unsigned char>(data[begin]);
      const char second = begin + 1 < size ? data[begin + 1] : ' ';
      const uint8_t flags = wanted.table_[first];
      bool want = (flags & WordStarts::kAnySecond) ||
                  ((flags & WordStarts::kSecond) &&
                   (second == wanted.second_[first][0] || second == wanted.second_[first][1]));
      if (!want && !(first == '/' && second == '*')) {
        starts_ &= starts_ - 1;
        ++live_;
        continue;
      }
      const size_t end = TakeWord(bit);
      if (end - begin == 2 && first == '/' && second == '*') {
        depth_ = 1;
        outermost_open_ = base_ + begin;
        last_mark_ = begin;
        synced_ = false;
        break;
      }
      ++live_;
      // The second byte may have been a blanked one.
      want = want && ((flags & WordStarts::kAnySecond) || end - begin >= 2);
      if (want) {
        *word = {base_ + begin, base_ + end, true};
        return Step::kWord;
      }
    }
  }
}

bool WordReader::WordAt(size_t offset, ScriptWord* word) const {
  if (offset < base_) return false;
  const size_t at = offset - base_;
  if (BlankAt(at)) return false;
  const size_t at_block = at & ~(kBlock - 1);
  // Most words lie within the block the reader stopped in.
  const uint64_t at_bits = synced_ && block_ == at_block ? blanks_ : BlankBits(at_block);
  size_t block = at_block;
  uint64_t before = at_bits & LowBits(at - block);
  while (before == 0 && block > 0) {
    block -= kBlock;
    before = BlankBits(block);
  }
  const size_t begin = before == 0 ? 0 : block + kBlock - size_t(std::countl_zero(before));
  block = at_block;
  uint64_t after = at_bits & ~LowBits(at - block);
  while (after == 0 && block + kBlock < text_.size()) {
    block += kBlock;
    after = BlankBits(block);
  }
  const size_t end =
      after == 0 ? text_.size() : std::min(block + size_t(std::countr_zero(after)), text_.size());
  // A word that begins at the stop is not read yet; one that began before
  // it was the last word read.
  bool live = false;
  if (depth_ > 0) {
    live = false;
  } else if (begin == at) {
    live = !(end - begin == 2 && text_[begin] == '/' && text_[begin + 1] == '*');
  } else {
    live = begin != last_mark_;
  }
  *word = {base_ + begin, base_ + end, live};
  return true;
}

ScriptReading ReadScriptWords(std::string_view text, size_t base) {
  ScriptReading reading;
  WordReader reader(text, base);
  ScriptWord word;
  while (reader.Next(&word)) reading.words.push_back(word);
  if (reader.depth() > 0) reading.open_comments.push_back(reader.outermost_open());
  return reading;
}

bool IsPackDefine(std::string_view word) {
  if (word == "ZOQ_LANDRES") return true;
  constexpr std::string_view kMap = "ZOQ_MAP";
  if (!word.starts_with(kMap) || word.size() == kMap.size()) return false;
  return std::all_of(word.begin() + kMap.size(), word.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

int ScriptLines::LineOf(size_t offset) const {
  if (offset < at_) {
    at_ = 0;
    line_ = 1;
  }
  const char* const data = text_.data();
  const size_t size = text_.size();
  offset = std::min(offset, size);
  // A block at a time while the byte after it can be read, to tell CR LF
  // from a lone CR: every LF ends a line, and every CR not followed by one.
  while (offset - at_ >= kBlock && at_ + kBlock < size) {
    const uint64_t lf = EqualMask(data + at_, '\n');
    const uint64_t cr = EqualMask(data + at_, '\r');
    const uint64_t lf_after = (lf >> 1) | (uint64_t(data[at_ + kBlock] == '\n') << 63);
    line_ += CountBits(lf | (cr & ~lf_after));
    at_ += kBlock;
  }
  for (; at_ < offset; ++at_) {
    const char c = data[at_];
    if (c == '\n' || (c == '\r' && (at_ + 1 == size || data[at_ + 1] != '\n'))) ++line_;
  }
  return line_;
}

}  // namespace tolvenek
