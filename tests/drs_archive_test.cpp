#include "gamedata/drs_archive.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/memory_file.h"
#include "tests/support/drs_writer.h"
#include "tests/support/little_endian.h"
#include "tests/support/temp_folder.h"

namespace tolvenek {
namespace {

struct Lookup {
  DrsLookup result;
  std::string data;
};

Lookup Find(const std::string& archive, ResourceId id) {
  MemoryReadableFile file(archive);
  Lookup lookup;
  lookup.result = FindDrsEntry(file, id, &lookup.data);
  return lookup;
}

TEST(FindDrsEntry, ReadsEntriesOfARealLayoutArchiveUnchanged) {
  const std::string raw("a\r\nb\0\xE9\xFF", 7);
  const std::string archive = BuildDrsArchive({{54201, raw}, {54103, "land"}, {55019, ""}});
  EXPECT_EQ(Find(archive, 54201).data, raw);
  EXPECT_EQ(Find(archive, 54103).data, "land");
  const Lookup empty = Find(archive, 55019);
  EXPECT_EQ(empty.result, DrsLookup::kFound);
  EXPECT_EQ(empty.data, "");
  EXPECT_EQ(Find(archive, 54202).result, DrsLookup::kMissing);
}

TEST(FindDrsEntry, TakesTheFirstAlignedWordThatEqualsTheId) {
  // The id stands as a word before its own record: that word and the two after
  // it win, as they do for the game.
  const std::string archive =
      Word(1) + Word(54300) + Word(0) + Word(4) + Word(54300) + Word(24) + Word(4) + "real";
  EXPECT_EQ(Find(archive, 54300).data, Word(1));
  // The same bytes at a position that is not a multiple of 4 never match.
  EXPECT_EQ(Find(std::string("x") + Word(54300) + Word(0) + Word(1) + "xxx", 54300).result,
            DrsLookup::kMissing);
}

TEST(FindDrsEntry, DamagedArchives) {
  const std::string good = BuildDrsArchive({{54201, "abcd"}});
  const size_t record = good.find(Word(54201));
  struct Case {
    const char* what;
    std::string archive;
    DrsLookup expected;
  } cases[] = {
      {"empty", "", DrsLookup::kMissing},
      {"cut inside the header", good.substr(0, 50), DrsLookup::kMissing},
      {"cut after the id", good.substr(0, record + 6), DrsLookup::kCutOff},
      {"cut inside the entry", good.substr(0, good.size() - 1), DrsLookup::kOutOfRange},
      {"size near 2^32", Word(7) + Word(0) + Word(0xFFFFFFF0u), DrsLookup::kOutOfRange},
      {"offset near 2^32", Word(7) + Word(0xFFFFFFF0u) + Word(4), DrsLookup::kOutOfRange},
      {"offset + size wraps in 32 bits", Word(7) + Word(8) + Word(0xFFFFFFFCu),
       DrsLookup::kOutOfRange},
      {"entry ends exactly at the end", Word(7) + Word(8) + Word(4), DrsLookup::kFound},
  };
  for (const Case& c : cases) {
    const ResourceId id = c.archive.size() >= 12 && c.archive.substr(0, 4) == Word(7) ? 7 : 54201;
    EXPECT_EQ(Find(c.archive, id).result, c.expected) << c.what;
  }
}

// The archive is scanned in pieces of 64 KiB: ids, descriptors and damage at
// the seam between two pieces are found and judged as anywhere else.
TEST(FindDrsEntry, ScansAcrossTheSeamsOfItsReads) {
  constexpr size_t kPiece = 64 * 1024;
  constexpr ResourceId kId = 54201;
  // `before` zero bytes, then the descriptor of kId pointing at "data" behind
  // it, then `after` zero bytes.
  const auto archive = [](size_t before, size_t after, std::string descriptor_tail = {}) {
    std::string bytes(before, '\0');
    const size_t data_at = before + 12 + after;
    bytes +=
        Word(kId) + (descriptor_tail.empty() ? Word(uint32_t(data_at)) + Word(4) : descriptor_tail);
    bytes += std::string(after, '\0') + "data";
    return bytes;
  };
  struct Case {
    const char* what;
    std::string archive;
    DrsLookup expected;
  } cases[] = {
      {"id as the last word of the first piece", archive(kPiece - 4, 0), DrsLookup::kFound},
      {"id as the first word of the second piece", archive(kPiece, 0), DrsLookup::kFound},
      {"descriptor split over the seam", archive(kPiece - 8, 0), DrsLookup::kFound},
      {"id in the third piece", archive(2 * kPiece + 40, 100), DrsLookup::kFound},
      {"archive cut right after an id at the seam", archive(kPiece - 4, 0).substr(0, kPiece + 2),
       DrsLookup::kCutOff},
      {"size past the end, read across the seam",
       archive(kPiece - 4, 0, Word(uint32_t(kPiece + 8)) + Word(5)), DrsLookup::kOutOfRange},
      {"archive of exactly one piece without the id", std::string(kPiece, '\0'),
       DrsLookup::kMissing},
  };
  for (const Case& c : cases) {
    const Lookup lookup = Find(c.archive, kId);
    EXPECT_EQ(lookup.result, c.expected) << c.what;
    if (c.expected == DrsLookup::kFound) {
      EXPECT_EQ(lookup.data, "data") << c.what;
    }
  }
  // The id's bytes straddling the seam at an odd position are no id; the
  // aligned one after them is.
  std::string straddling = archive(kPiece + 8, 0);
  straddling.replace(kPiece - 2, 4, Word(kId));
  const Lookup lookup = Find(straddling, kId);
  EXPECT_EQ(lookup.result, DrsLookup::kFound);
  EXPECT_EQ(lookup.data, "data");
}

// The first 4-aligned word equal to `id`, by the rule itself.
DrsScan ReferenceScan(const std::string& archive, ResourceId id) {
  for (size_t at = 0; at + 4 <= archive.size(); at += 4) {
    if (WordAt(archive, at) == id) return {DrsLookup::kFound, at};
  }
  return {DrsLookup::kMissing, 0};
}

TEST(ScanDrsArchive, OneScanForManyIdsFindsWhatOneScanPerIdFinds) {
  // Archives of words near the ids (so blocks are rarely passed over whole),
  // ids standing several times, unaligned, across the 64 KiB seams and in
  // either order, some ids absent; read from memory and mapped from disk.
  std::mt19937 random(9);
  const TempFolder game;
  for (int round = 0; round < 40; ++round) {
    std::vector<ResourceId> ids;
    for (int i = 0; i < 1 + int(random() % 47); ++i) ids.push_back(54000 + random() % 1200);
    std::string archive;
    const size_t words = 1 + random() % (round % 4 == 0 ? 70000 : 2000);
    for (size_t w = 0; w < words; ++w) {
      const uint32_t roll = random() % 100;
      archive += roll < 2    ? Word(ids[random() % ids.size()])
                 : roll < 30 ? Word(53900 + random() % 1500)
                             : Word(random());
    }
    if (random() % 2) archive.insert(random() % archive.size(), Word(ids[0]));  // unaligned
    archive.resize(archive.size() - random() % 4);

    MemoryReadableFile file(archive);
    const std::vector<DrsScan> scans = ScanDrsArchive(file, ids);
    game.Write("data/gamedata_x1.drs", archive);
    DrsArchive mapped;
    ASSERT_TRUE(mapped.Open(SystemFileSystem(), game.path(), ids).ok());
    ASSERT_EQ(scans.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
      const DrsScan expected = ReferenceScan(archive, ids[i]);
      EXPECT_EQ(scans[i].result, expected.result) << "round " << round << " id " << ids[i];
      EXPECT_EQ(scans[i].where, expected.where) << "round " << round << " id " << ids[i];
      // Mapped, the archive reads what one lookup per id reads.
      std::string one;
      const DrsLookup result = FindDrsEntry(file, ids[i], &one);
      std::string_view read;
      const bool found = mapped.Read(ids[i], &read).ok();
      EXPECT_EQ(found, result == DrsLookup::kFound) << "round " << round;
      if (found) {
        EXPECT_EQ(read, one) << "round " << round;
      }
    }
    EXPECT_TRUE(mapped.Intact());
  }
}

TEST(DrsArchive, ALargeArchiveScannedInHalvesStillTakesTheFirstWord) {
  // 20 MB of words outside the ids' range: the ids stand before, after and
  // at the seam between the two halves, some in both, each followed by a
  // record that names one of two entries.
  std::string archive(20 << 20, '\0');
  archive.replace(64, 8, "firstsec");
  const auto put = [&](size_t at, ResourceId id, bool first) {
    archive.replace(at, 12, Word(id) + Word(first ? 64 : 68) + Word(4));
  };
  const size_t middle = ((1 << 20) + (archive.size() - (1 << 20)) / 2) & ~size_t{3};
  put(512 << 10, 54001, true);  // in the first megabyte
  put(3 << 20, 54002, true);
  put(15 << 20, 54002, false);
  put(18 << 20, 54003, true);  // only in the second half
  put(middle - 16, 54004, true);
  put(middle + 64, 54004, false);
  put(middle, 54005, true);
  put(19 << 20, 54005, false);
  const TempFolder game;
  game.Write("data/gamedata_x1.drs", archive);
  const std::vector<ResourceId> ids = {54002, 54003, 54004, 54005, 54006};
  DrsArchive mapped;
  ASSERT_TRUE(mapped.Open(SystemFileSystem(), game.path(), ids).ok());
  for (const ResourceId id : {54002, 54003, 54004, 54005}) {
    std::string_view read;
    ASSERT_TRUE(mapped.Read(id, &read).ok()) << id;
    EXPECT_EQ(read, "firs") << id;
  }
  std::string_view read;
  EXPECT_FALSE(mapped.Read(54006, &read).ok());
  EXPECT_TRUE(mapped.Intact());
}

TEST(LookupDrsResource, ReportsEachFailureWithItsMessage) {
  TempFolder game;
  FileSystem& fs = SystemFileSystem();
  std::string text = "untouched";
  Status status = LookupDrsResource(fs, game.path(), 54103, &text);
  EXPECT_EQ(status.kind, StatusKind::kFileFailed);
  EXPECT_EQ(status.message, kCannotOpenArchive);
  // The system's side survives for a command line: the file and its reason.
  EXPECT_EQ(status.where, fs.DisplayPath(JoinPath(game.path(), kDrsArchivePath)));
  EXPECT_EQ(status.why, "folder not found");  // no data folder yet
  EXPECT_EQ(text, "untouched");

  game.Write("data/gamedata_x1.drs", BuildDrsArchive({{54103, "land"}}));
  EXPECT_TRUE(LookupDrsResource(fs, game.path(), 54103, &text).ok());
  EXPECT_EQ(text, "land");
  status = LookupDrsResource(fs, game.path(), 54999, &text);
  EXPECT_EQ(status.kind, StatusKind::kFileFailed);
  EXPECT_EQ(status.message,
            "gamedata_x1.drs has no resource 54999. Make sure game path is correct");
}

}  // namespace
}  // namespace tolvenek
