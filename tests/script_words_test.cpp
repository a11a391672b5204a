#include "pack/script_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace tolvenek {
namespace {

using namespace std::string_literals;

// The reading one byte at a time, as simply as it can be said: what the
// reader, which works 64 bytes at a time, must give for every text.
std::vector<ScriptWord> ReadByBytes(std::string_view text, size_t blank_begin, size_t blank_end) {
  const auto blank = [&](size_t at) {
    return IsBlankByte(text[at]) || (at >= blank_begin && at < blank_end);
  };
  std::vector<ScriptWord> words;
  int depth = 0;
  for (size_t at = 0; at < text.size();) {
    if (blank(at)) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && !blank(end)) ++end;
    const std::string_view word = text.substr(at, end - at);
    bool live = false;
    if (word == "/*") {
      ++depth;
    } else if (word == "*/" && depth > 0) {
      --depth;
    } else {
      live = depth == 0;
    }
    words.push_back({at, end, live});
    at = end;
  }
  return words;
}

bool Same(const ScriptWord& a, const ScriptWord& b) {
  return a.begin == b.begin && a.end == b.end && a.live == b.live;
}

struct ReadingCase {
  const char* what;
  std::string text;
  size_t blank_begin = 0;
  size_t blank_end = 0;
};

std::vector<ReadingCase> ReadingCases() {
  const std::string pad63(63, ' ');
  const std::string word100(100, 'w');
  return {
      {"a word across the first block boundary", pad63 + "if x"},
      {"a word ending exactly at the boundary", std::string(62, ' ') + "if" + " else"},
      {"a text of exactly one block ending in a word", std::string(60, ' ') + "iiii"},
      {"a text one byte past a block", std::string(64, ' ') + "i"},
      {"a word spanning two boundaries", "e " + word100 + " if " + word100},
      {"every kind of white space and NUL", "if\tx\ny\rz\vq\fw\0e s"s},
      {"a mark across a boundary", pad63 + "/* if */ if */ i"},
      {"marks glued, alone, nested and at the end", "/**/ a*/ /* /* i */ e */ */ i /*"},
      {"a '*' next to a mark's slash in a comment", "/* */* ** /*/ */ i"},
      {"a comment closing across a boundary", "/*" + std::string(61, ' ') + "*/ if"},
      {"the blanked bytes across a boundary", std::string(58, 'a') + " #include_drs x 5 i", 59, 75},
      {"the blanked bytes cutting a word", std::string(60, ' ') + "ifabcdef i elx e", 62, 66},
      {"the blanked bytes after a first byte", "elx" + std::string(70, ' ') + "elx", 1, 2},
      {"the blanked bytes hiding a mark", "/* " + std::string(60, ' ') + "*/ if */ e", 63, 65},
      {"the blanked bytes at the start and past the end", "if x e", 0, 9},
      {"an empty text", ""},
  };
}

// Next gives every word; NextWanted stopped at every offset gives the live
// words it wants, the count of live words before the stop, and the word
// that holds the stop.
TEST(WordReader, ReadsAsByteByByteAtAndAcrossBlockBoundaries) {
  for (const ReadingCase& c : ReadingCases()) {
    SCOPED_TRACE(c.what);
    constexpr size_t kBase = 1000;
    const std::vector<ScriptWord> expected = ReadByBytes(c.text, c.blank_begin, c.blank_end);

    WordReader all(c.text, kBase, c.blank_begin, c.blank_end);
    ScriptWord word;
    for (const ScriptWord& e : expected) {
      ASSERT_TRUE(all.Next(&word));
      EXPECT_TRUE(Same(word, {e.begin + kBase, e.end + kBase, e.live})) << e.begin;
    }
    EXPECT_FALSE(all.Next(&word));

    WordReader wanted(c.text, kBase, c.blank_begin, c.blank_end);
    const WordStarts starts({"i", "*/", "el"});
    const auto wanted_word = [&](const ScriptWord& w) {
      const std::string_view text = std::string_view(c.text).substr(w.begin, w.end - w.begin);
      return w.live && (text.starts_with("i") || text.starts_with("*/") || text.starts_with("el"));
    };
    size_t next = 0;  // the next expected word
    uint64_t live = 0;
    for (size_t stop = 0; stop <= c.text.size() + 1; ++stop) {
      for (;;) {
        const WordReader::Step step = wanted.NextWanted(starts, stop + kBase, &word);
        if (step != WordReader::Step::kWord) break;
        while (next < expected.size() && !wanted_word(expected[next])) {
          live += expected[next++].live;
        }
        ASSERT_LT(next, expected.size());
        EXPECT_EQ(word.begin, expected[next].begin + kBase);
        EXPECT_EQ(word.end, expected[next].end + kBase);
        ++live;
        ++next;
      }
      while (next < expected.size() && expected[next].begin < stop) live += expected[next++].live;
      EXPECT_EQ(wanted.live_words(), live) << "at " << stop;
      const ScriptWord* holder = nullptr;
      for (const ScriptWord& e : expected) {
        if (e.begin <= stop && stop < e.end) holder = &e;
      }
      ScriptWord at;
      ASSERT_EQ(wanted.WordAt(stop + kBase, &at), holder != nullptr) << "at " << stop;
      if (holder) {
        EXPECT_TRUE(Same(at, {holder->begin + kBase, holder->end + kBase, holder->live}))
            << "at " << stop;
      }
    }
  }
}

// A text of a few thousand bytes, the same for the same seed: words near
// the wanted prefixes and far from them, comment marks, bytes of 128 and
// more, every kind of white space, and long runs without any wanted word.
std::string MixedText(uint32_t seed) {
  static const char* const kWords[] = {
      "if", "i",  "is",   "elseif", "e",  "en",    "end",  "st",      "s",     "set_place",
      "#i", "#",  "#c",   "<",      "<A", "54000", "5",    "ZOQ_MAP", "Z",     "ra",
      "/*", "*/", "/**/", "/",      "*",  "\xe9t", "\xff", "ab",      "a\x80", "x1"};
  static const char* const kBlanks[] = {" ", "\r\n", "\t", "\v", "\f", "\n", "  ", "\r"};
  std::string text;
  const size_t size = 2000 + seed % 3000;
  while (text.size() < size) {
    seed = seed * 1103515245 + 12345;
    const uint32_t r = seed >> 8;
    if (r % 7 == 0) {
      text.append(64 + r % 300, ' ');  // whole blocks without a word
    } else if (r % 5 == 0) {
      for (int i = 0; i < 30; ++i) text += "number_of_tiles 10 ";
    } else {
      text += kWords[r % std::size(kWords)];
    }
    text += kBlanks[(r >> 8) % std::size(kBlanks)];
    if ((r >> 12) % 97 == 0) text += '\0';
  }
  return text;
}

// Read with no stop or a few stops far apart, the reader crosses runs of
// whole blocks at once: it must still give every live word that begins as
// wanted and count the others, for any set of prefixes, with and without
// the processor's wide instructions.
TEST(WordReader, GivesWantedWordsAcrossRunsOfBlocks) {
  const std::vector<std::vector<std::string_view>> prefix_sets = {
      {},
      {"<"},
      {"<", "if", "el", "en", "st", "#i"},
      // More first bytes than the coarse test has groups: some share one.
      {"<", "if", "el", "en", "st", "#i", "ra", "54", "ZO", "*/"},
      // More than it weighs one by one: all share one.
      {"a1", "b2", "c3", "d4", "e5", "f6", "g7", "h8", "i9", "j0",   "k1",
       "l2", "m3", "n4", "o5", "p6", "q7", "r8", "s9", "t0", "\xe9t"},
      {"e", "s", "\xff", "#c", "/"},
  };
  const int widest = words_internal::UseBlockWidth(2);
  for (int width = 0; width <= widest; ++width) {
    words_internal::UseBlockWidth(width);
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      const std::string text = MixedText(seed);
      // Blanked bytes in some texts, as the include lines are.
      const size_t blank_begin = seed % 3 == 0 ? 700 + seed : 0;
      const size_t blank_end = seed % 3 == 0 ? blank_begin + 90 : 0;
      const std::vector<ScriptWord> expected = ReadByBytes(text, blank_begin, blank_end);
      for (const std::vector<std::string_view>& prefixes : prefix_sets) {
        SCOPED_TRACE(testing::Message()
                     << "seed " << seed << ", " << prefixes.size() << " prefixes, width " << width);
        WordStarts starts({});
        for (std::string_view prefix : prefixes) starts.Add(prefix);
        const auto wanted = [&](const ScriptWord& w) {
          const std::string_view word = std::string_view(text).substr(w.begin, w.end - w.begin);
          return w.live && std::any_of(prefixes.begin(), prefixes.end(),
                                       [&](std::string_view p) { return word.starts_with(p); });
        };
        for (const size_t every : {size_t(0), size_t(1500)}) {  // no stop, or a few
          WordReader reader(text, 0, blank_begin, blank_end);
          size_t next = 0;
          uint64_t live = 0;
          for (size_t stop = every;; stop += every) {
            const size_t limit = every == 0 || stop > text.size() ? SIZE_MAX : stop;
            ScriptWord word;
            WordReader::Step step;
            while ((step = reader.NextWanted(starts, limit, &word)) == WordReader::Step::kWord) {
              while (next < expected.size() && !wanted(expected[next])) {
                live += expected[next++].live;
              }
              ASSERT_LT(next, expected.size());
              ASSERT_TRUE(Same(word, expected[next])) << "expected at " << expected[next].begin;
              ++live;
              ++next;
            }
            while (next < expected.size() && expected[next].begin < limit) {
              live += expected[next++].live;
            }
            EXPECT_EQ(reader.live_words(), live) << "at " << limit;
            if (limit == SIZE_MAX) {
              EXPECT_EQ(step, WordReader::Step::kEnd);
              break;
            }
          }
        }
      }
    }
  }
  words_internal::UseBlockWidth(2);
}

// The analysis narrows what it wants as it reads, within one block: each
// stretch between stops gives the words wanted there, not the last set's.
TEST(WordReader, FollowsTheWantedWordsOfEachStretch) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += i % 7 ? "if el <A st x " : "#i en\n";
  const std::vector<ScriptWord> expected = ReadByBytes(text, 0, 0);
  const std::vector<std::string_view> sets[] = {{"<"}, {"if", "el"}, {"st", "#i", "<"}};
  const WordStarts starts[] = {WordStarts(sets[0]), WordStarts(sets[1]), WordStarts(sets[2])};
  WordReader reader(text, 0);
  size_t next = 0;
  for (size_t stop = 5, turn = 0; stop < text.size() + 5; stop += 5, ++turn) {
    const size_t k = turn % std::size(sets);
    std::vector<size_t> given, wanted;
    ScriptWord word;
    while (reader.NextWanted(starts[k], stop, &word) == WordReader::Step::kWord) {
      given.push_back(word.begin);
    }
    for (; next < expected.size() && expected[next].begin < stop; ++next) {
      const std::string_view is(text.data() + expected[next].begin,
                                expected[next].end - expected[next].begin);
      if (expected[next].live &&
          std::any_of(sets[k].begin(), sets[k].end(),
                      [&](std::string_view p) { return is.starts_with(p); })) {
        wanted.push_back(expected[next].begin);
      }
    }
    ASSERT_EQ(given, wanted) << "set " << k << ", stop " << stop;
  }
}

TEST(ScriptLines, CountsLineEndsAcrossBlocks) {
  // CR LF and lone CRs on both sides of the 64-byte boundaries.
  std::string text;
  for (const char* end : {"\r\n", "\rx", "\n\n", "\r\r\n", "\r\n"}) {
    text += "a\rb\nc\r\n";
    text.resize(text.size() / 64 * 64 + 63, 'x');
    text += end;
  }
  text += '\r';
  const ScriptLines in_order(text);
  int line = 1;
  for (size_t at = 0; at <= text.size(); ++at) {
    EXPECT_EQ(ScriptLines(text).LineOf(at), line) << at;  // counted from the start
    EXPECT_EQ(in_order.LineOf(at), line) << at;
    if (at < text.size()) {
      const char c = text[at];
      if (c == '\n' || (c == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))) ++line;
    }
  }
  EXPECT_EQ(in_order.LineOf(100), ScriptLines(text).LineOf(100));  // asked again, further back
}

}  // namespace
}  // namespace tolvenek
