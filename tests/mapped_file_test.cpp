// Scripts and the archive are mapped rather than read; a file that another
// program shortens meanwhile must cost the pack, never the program. The old
// pack's cached bytes are given up before a new one is written, and the new
// one goes out in gathered writes of bounded size.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/temp_folder.h"

namespace tolvenek {
namespace {

std::unique_ptr<HeldBytes> Map(const std::string& path) {
  FsError error = FsError::kOk;
  std::unique_ptr<ReadableFile> file = SystemFileSystem().OpenForReading(path, &error);
  EXPECT_TRUE(file) << path;
  return file ? file->MapWhole(/*touch_all=*/true) : nullptr;
}

TEST(MappedFile, AFileThatShrinksReadsAsZerosAndIsNoLongerIntact) {
  const TempFolder folder;
  const std::string bytes(3 * 4096 + 100, 'x');
  folder.Write("shrinks.rms", bytes);
  folder.Write("stays.rms", bytes);
  const std::unique_ptr<HeldBytes> shrinks = Map(folder / "shrinks.rms");
  const std::unique_ptr<HeldBytes> stays = Map(folder / "stays.rms");
  ASSERT_TRUE(shrinks && stays);
  std::filesystem::resize_file(folder / "shrinks.rms", 10);

  // Every byte is touched; the pages past the new end would raise SIGBUS.
  const std::string_view seen = shrinks->bytes();
  ASSERT_EQ(seen.size(), bytes.size());
  EXPECT_EQ(seen.substr(0, 10), bytes.substr(0, 10));
  EXPECT_EQ(seen.find_first_not_of('\0', 10), std::string_view::npos);
  EXPECT_FALSE(shrinks->Intact());

  EXPECT_EQ(stays->bytes(), bytes);
  EXPECT_TRUE(stays->Intact());
}

TEST(MappedFile, SmallMappingsLetGoInAnyOrderLeaveTheOthersWhole) {
  // Mapped side by side, over several stretches of address space.
  const TempFolder folder;
  std::string bytes(999'999, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + i % 23);
  folder.Write("script.rms", bytes);
  std::vector<std::unique_ptr<HeldBytes>> held;
  for (int i = 0; i < 150; ++i) held.push_back(Map(folder / "script.rms"));
  for (size_t i = 1; i < held.size(); i += 2) held[i].reset();
  for (int i = 0; i < 20; ++i) held.push_back(Map(folder / "script.rms"));
  for (const std::unique_ptr<HeldBytes>& mapped : held) {
    if (!mapped) continue;
    EXPECT_EQ(mapped->bytes(), bytes);
    EXPECT_TRUE(mapped->Intact());
  }
}

TEST(MappedFile, SmallFilesReadSideBySideLetGoInAnyOrderLeaveTheOthersWhole) {
  // Read, not mapped, into blocks shared by many files: enough of them for
  // several blocks, of the largest size too.
  const TempFolder folder;
  std::vector<std::string> contents = {std::string(8191, '\0'), "abc", ""};
  for (size_t i = 0; i < contents[0].size(); ++i) contents[0][i] = char('a' + i % 23);
  for (size_t n = 0; n < contents.size(); ++n)
    folder.Write(std::to_string(n) + ".rms", contents[n]);
  std::vector<std::pair<size_t, std::unique_ptr<HeldBytes>>> held;
  const auto hold = [&](size_t n) {
    FsError error = FsError::kOk;
    std::unique_ptr<ReadableFile> file =
        SystemFileSystem().OpenForReading(folder / (std::to_string(n) + ".rms"), &error);
    ASSERT_TRUE(file);
    held.push_back({n, HoldWhole(*file, &error)});
    ASSERT_TRUE(held.back().second) << DescribeFsError(error);
  };
  // Told of fewer files than it reads: the last blocks are sized to the few
  // it expects, and then the rest still find room.
  SystemFileSystem().ExpectOpenFiles(2600);
  for (size_t i = 0; i < 3000; ++i) hold(i % 7 == 0 ? 1 + i % 2 : 0);
  for (size_t i = 1; i < held.size(); i += 2) held[i].second.reset();
  // The spare memory goes back; rooms taken after it still hold their bytes.
  SystemFileSystem().DoneReading();
  for (size_t i = 0; i < 300; ++i) hold(i % 3);
  for (const auto& [n, bytes] : held) {
    if (bytes) {
      EXPECT_EQ(bytes->bytes(), contents[n]);
    }
  }
}

TEST(MappedFile, AnEmptyFileIsReadNotMapped) {
  const TempFolder folder;
  folder.Write("empty.rms", "");
  EXPECT_EQ(Map(folder / "empty.rms"), nullptr);
}

TEST(CachedBytes, ForgettingThemChangesNothingOnTheDiskAndNeverWaits) {
  const TempFolder folder;
  folder.Write("pack.rms", "a pack");
  folder.Write("outside.txt", "elsewhere");
  std::filesystem::create_symlink(folder / "outside.txt", folder / "link.rms");
  ASSERT_EQ(mkfifo((folder / "pipe.rms").c_str(), 0644), 0);
  // A FIFO opened without care would wait here for a writer.
  for (const char* name : {"pack.rms", "link.rms", "pipe.rms", "missing.rms"}) {
    SystemFileSystem().ForgetCachedBytes(folder / name);
  }
  EXPECT_EQ(folder.Read("pack.rms"), "a pack");
  EXPECT_EQ(folder.Read("outside.txt"), "elsewhere");
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.rms"));
  EXPECT_FALSE(std::filesystem::exists(folder / "missing.rms"));
}

TEST(GatheredWrite, EveryByteLandsInOrderWhateverThePiecesSizes) {
  // Pieces larger than one call takes, more pieces than one call holds, and
  // empty ones between them.
  const auto bytes = [](size_t size, char first) {
    std::string piece(size, '\0');
    for (size_t i = 0; i < size; ++i) piece[i] = char(first + i % 13);
    return piece;
  };
  std::vector<std::vector<std::string>> layouts = {
      {bytes(1 << 20, 'a')},
      {bytes(100, 'a'), bytes(300 * 1024, 'b'), "", bytes(262'143, 'c'), bytes(1, 'd')},
  };
  std::vector<std::string> many;
  for (int i = 0; i < 1500; ++i) many.push_back(i % 7 == 0 ? "" : bytes(size_t(i % 300), 'e'));
  many.push_back(bytes(600 * 1024, 'f'));
  layouts.push_back(many);
  const TempFolder folder;
  for (const std::vector<std::string>& pieces : layouts) {
    FsError error = FsError::kOk;
    std::unique_ptr<WritableFile> file =
        SystemFileSystem().CreateForWriting(folder / "pack.rms", &error);
    ASSERT_TRUE(file) << DescribeFsError(error);
    const std::vector<std::string_view> views(pieces.begin(), pieces.end());
    ASSERT_EQ(file->WriteGathered(views.data(), views.size()), FsError::kOk);
    ASSERT_EQ(file->Close(), FsError::kOk);
    std::string whole;
    for (const std::string& piece : pieces) whole += piece;
    EXPECT_EQ(folder.Read("pack.rms"), whole) << pieces.size() << " pieces";
  }
}

TEST(MappedFileDeathTest, ASigbusThatIsNotOursStillEndsTheProgram) {
  const TempFolder folder;
  folder.Write("a.rms", "a");
  const std::unique_ptr<HeldBytes> mapped = Map(folder / "a.rms");  // the handler is in place
  ASSERT_TRUE(mapped);
  // Killed by it, or ended by whatever handled it before (a sanitizer's report).
  EXPECT_DEATH(raise(SIGBUS), "");
}

}  // namespace
}  // namespace tolvenek
