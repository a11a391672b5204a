#include "pack/script_words.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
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

}  // namespace

WordStarts::WordStarts(std::initializer_list<std::string_view> prefixes) {
  for (std::string_view prefix : prefixes) Add(prefix);
  table_['/'] |= kSlash;
}

void WordStarts::Add(std::string_view prefix) {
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
  return every;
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
    for (;;) {
      const char* const block = data + block_;
      uint64_t left = starts_;
      if (limit < block_ + kBlock) left &= limit > block_ ? LowBits(limit - block_) : 0;
      // A live word whose first byte nothing wants is only counted.
      uint64_t passed = 0;
      while (left != 0 &&
             wanted.table_[static_cast<unsigned char>(block[std::countr_zero(left)])] == 0) {
        ++passed;
        left &= left - 1;
      }
      live_ += passed;
      if (left == 0) {
        starts_ &= limit < block_ + kBlock ? ~LowBits(limit > block_ ? limit - block_ : 0) : 0;
        if (starts_ != 0) return Step::kStop;  // the rest begin at the stop or later
        if (!NextBlock()) return Step::kEnd;
        continue;
      }
      const unsigned bit = unsigned(std::countr_zero(left));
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
  size_t block = at & ~(kBlock - 1);
  uint64_t before = BlankBits(block) & LowBits(at - block);
  while (before == 0 && block > 0) {
    block -= kBlock;
    before = BlankBits(block);
  }
  const size_t begin = before == 0 ? 0 : block + kBlock - size_t(std::countl_zero(before));
  block = at & ~(kBlock - 1);
  uint64_t after = BlankBits(block) & ~LowBits(at - block);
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
    line_ += std::popcount(lf | (cr & ~lf_after));
    at_ += kBlock;
  }
  for (; at_ < offset; ++at_) {
    const char c = data[at_];
    if (c == '\n' || (c == '\r' && (at_ + 1 == size || data[at_ + 1] != '\n'))) ++line_;
  }
  return line_;
}

}  // namespace tolvenek
