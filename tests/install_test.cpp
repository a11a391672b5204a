// Finding the game and its scripts on the real (POSIX) file system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "install/custom_scripts.h"
#include "install/game_folder.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "tests/support/temp_folder.h"

namespace tolvenek {
namespace {

TEST(PosixFileSystem, FindsGameFilesWhateverTheirCase) {
  TempFolder game;
  game.Write("Random/Big Map.RMS", "map");
  game.Write("DATA/GameData_X1.DRS", "drs");
  FileSystem& fs = SystemFileSystem();
  FsError error = FsError::kOk;
  for (const std::string relative :
       {"random\\big map.rms", "RANDOM/Big Map.RMS", "data\\gamedata_x1.drs"}) {
    EXPECT_NE(fs.OpenForReading(JoinPath(game.path(), relative), &error), nullptr) << relative;
  }
  EXPECT_EQ(fs.OpenForReading(JoinPath(game.path(), "random\\nope.rms"), &error), nullptr);
  EXPECT_EQ(error, FsError::kNotFound);
  EXPECT_EQ(fs.OpenForReading(JoinPath(game.path(), "nope\\x.rms"), &error), nullptr);
  EXPECT_EQ(error, FsError::kPathNotFound);
  // A new file in a folder of other case lands in that folder.
  std::unique_ptr<WritableFile> file =
      fs.CreateForWriting(JoinPath(game.path(), "random\\new.rms"), &error);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(std::filesystem::exists(game / "Random/new.rms"));
}

TEST(PosixFileSystem, AHeldJobMatchesLetterCaseAsAnUnheldOneDoes) {
  TempFolder game;
  for (const char* name : {"Random/b.rms", "Random/B.rms", "Random/Mixed.Rms", "Random/exact.rms",
                           "Random/EXACT.rms", "Random/sub/Deep.rms", "random/other.rms"}) {
    game.Write(name, name);
  }
  // Enough names that the listing's table grows while it is filled.
  for (int i = 0; i < 90; ++i) {
    game.Write("Random/Many" + std::to_string(i) + ".rms", "m");
    if (i % 3 == 0) game.Write("Random/MANY" + std::to_string(i) + ".rms", "M");
  }
  FileSystem& fs = SystemFileSystem();
  const std::vector<std::string> names = {
      "random\\b.rms",      "random\\b.RMS",     "RANDOM\\mixed.rms",
      "random\\exact.rms",  "random\\Exact.rms", "random\\SUB\\deep.RMS",
      "random\\other.rms",  "random\\nope.rms",  "random\\..\\Random\\B.rms",
      "random\\many0.rms",  "random\\MANY3.rms", "random\\many4.RMS",
      "random\\Many89.rms", "random\\many90.rms"};
  std::vector<std::string> unheld;
  for (const std::string& name : names)
    unheld.push_back(fs.DisplayPath(JoinPath(game.path(), name)));
  {
    const std::unique_ptr<FolderListingHold> hold = fs.HoldFolderListings();
    for (size_t i = 0; i < names.size(); ++i) {
      // Twice: the second answer comes from what the first one listed.
      EXPECT_EQ(fs.DisplayPath(JoinPath(game.path(), names[i])), unheld[i]) << names[i];
      EXPECT_EQ(fs.DisplayPath(JoinPath(game.path(), names[i])), unheld[i]) << names[i];
    }
    // A file made under its own name while the hold lives is found as spelt.
    game.Write("random/late.rms", "late");
    FsError error = FsError::kOk;
    EXPECT_NE(fs.OpenForReading(JoinPath(game.path(), "random\\late.rms"), &error), nullptr);
  }
  // Once the hold is let go, folders are read afresh.
  game.Write("random/Later.rms", "later");
  FsError error = FsError::kOk;
  EXPECT_NE(fs.OpenForReading(JoinPath(game.path(), "random\\later.rms"), &error), nullptr);
}

TEST(PosixFileSystem, AHoldServesOnlyItsThreadUntilItsOwnerEnds) {
  TempFolder game;
  game.Write("Random/a.rms", "a");
  FileSystem& fs = SystemFileSystem();
  const std::string late = JoinPath(game.path(), "random\\late.rms");
  // Found or not from this thread, and from a thread of its own without a hold.
  const auto found_here = [&] {
    FsError error = FsError::kOk;
    return fs.OpenForReading(late, &error) != nullptr;
  };
  const auto found_elsewhere = [&] {
    bool found = false;
    std::thread([&] { found = found_here(); }).join();
    return found;
  };
  auto outer = fs.HoldFolderListings();
  ASSERT_NE(outer, nullptr);
  FsError error = FsError::kOk;
  ASSERT_NE(fs.OpenForReading(JoinPath(game.path(), "random\\A.RMS"), &error), nullptr);
  // Made under another letter case after the folder was listed: the held
  // listing does not know it; a thread without a hold looks afresh.
  game.Write("Random/LATE.rms", "late");
  EXPECT_FALSE(found_here());
  EXPECT_TRUE(found_elsewhere());
  // A hold inside a hold adds nothing, and letting it go keeps the outer one's.
  fs.HoldFolderListings().reset();
  EXPECT_FALSE(found_here());
  outer.reset();
  EXPECT_TRUE(found_here());
}

TEST(PosixFileSystem, ProbeNeitherCreatesNorEmptiesAFile) {
  TempFolder folder;
  folder.Write("pack.rms", "old");
  bool exists = false;
  EXPECT_EQ(SystemFileSystem().ProbeWritable(folder / "pack.rms", &exists), FsError::kOk);
  EXPECT_TRUE(exists);
  EXPECT_EQ(folder.Read("pack.rms"), "old");
  EXPECT_EQ(SystemFileSystem().ProbeWritable(folder / "new.rms", &exists), FsError::kOk);
  EXPECT_FALSE(exists);
  EXPECT_FALSE(std::filesystem::exists(folder / "new.rms"));
}

TEST(ListCustomScripts, ListsRmsFilesAndWarnsWithoutARandomFolder) {
  TempFolder game;
  for (const char* name : {"c.rms", "a.RMS", "b.txt", "folder.rms/x"}) {
    game.Write(std::string("random/") + name, "");
  }
  ScriptListing listing = ListCustomScripts(SystemFileSystem(), game.path());
  std::sort(listing.names.begin(), listing.names.end());
  EXPECT_EQ(listing.names, (std::vector<std::string>{"a.RMS", "c.rms", "folder.rms"}));
  EXPECT_EQ(listing.warning, "");

  std::filesystem::remove_all(game / "random");
  listing = ListCustomScripts(SystemFileSystem(), game.path());
  EXPECT_TRUE(listing.names.empty());
  EXPECT_EQ(listing.warning, kGameNotFoundWarning);
}

TEST(CustomScriptExists, LooksOnlyInsideTheRandomFolder) {
  TempFolder game;
  game.Write("random/sub/x.rms", "");
  game.Write("random/a.rms", "");
  game.Write("outside.rms", "");
  struct Case {
    const char* name;
    bool exists;
  } cases[] = {{"a.rms", true},
               {"A.RMS", true},
               {"sub\\x.rms", true},
               {"sub/x.rms", true},
               {"", false},
               {"b.rms", false},
               {"..\\outside.rms", false},
               {"sub\\..\\a.rms", false},
               {"/etc/hostname", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(CustomScriptExists(SystemFileSystem(), game.path(), c.name), c.exists) << c.name;
  }
}

TEST(CompareScriptNames, OrdersLikeTheSortedControls) {
  // Each name sorts before the next; case is ignored.
  const std::vector<std::string> ordered = {"_x.rms", "a b.rms", "a_b.rms", "a1.rms",
                                            "ab.rms", "B.rms",   "c.rms",   "\xE9.rms"};
  for (size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_LT(CompareScriptNames(ordered[i], ordered[i + 1]), 0) << ordered[i];
    EXPECT_GT(CompareScriptNames(ordered[i + 1], ordered[i]), 0) << ordered[i];
  }
  EXPECT_EQ(CompareScriptNames("Map.RMS", "map.rms"), 0);
  // A name equal to an entry but for case goes where the controls' binary
  // search meets that entry: before it (as Wine's list box does).
  std::vector<std::string> list = {"a.rms", "x.rms"};
  EXPECT_EQ(SortedInsertPosition(list, "A.RMS"), 0u);
  EXPECT_EQ(SortedInsertPosition(list, "b.rms"), 1u);
  EXPECT_EQ(SortedInsertPosition(list, "z.rms"), 2u);
}

// The order of a whole list at once is the order the control's inserts give
// one by one, equal names included: names from a small alphabet, so that
// many differ only in case or not at all.
TEST(SortedListOrder, IsTheOrderOfInsertingEachNameInTurn) {
  const std::vector<std::string> pieces = {"a", "A", "b", "B",    "-",    "'",
                                           " ", "_", "1", "\xE9", "\xC9", "x"};
  std::mt19937 random(20261213);
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> names(random() % 300);
    for (std::string& name : names) {
      for (size_t k = 1 + random() % 3; k > 0; --k) name += pieces[random() % pieces.size()];
      name += round % 2 ? ".rms" : ".RMS";
    }
    if (round % 5 == 0) std::sort(names.rbegin(), names.rend());
    std::vector<std::string> list;
    std::vector<size_t> inserted;
    for (size_t n = 0; n < names.size(); ++n) {
      const size_t at = SortedInsertPosition(list, names[n]);
      list.insert(list.begin() + ptrdiff_t(at), names[n]);
      inserted.insert(inserted.begin() + ptrdiff_t(at), n);
    }
    ASSERT_EQ(SortedListOrder(names), inserted) << "round " << round;
  }
}

// Sets WINEPREFIX for one test.
class WinePrefixTest : public ::testing::Test {
 protected:
  WinePrefixTest() { setenv("WINEPREFIX", prefix_.path().c_str(), 1); }
  ~WinePrefixTest() override {
    unsetenv("WINEPREFIX");
    SystemFileSystem().SetCurrentFolder(start_);
  }
  TempFolder prefix_;
  std::string start_ = SystemFileSystem().CurrentFolder();
};

TEST_F(WinePrefixTest, ReadsGamePathFromThePrefixRegistry) {
  EXPECT_EQ(SystemRegistry().ReadGamePath(), "");
  prefix_.Write("system.reg",
                "WINE REGISTRY Version 2\n\n"
                "[Software\\\\Wow6432Node\\\\LucasArts Entertainment Company LLC\\\\Star Wars "
                "Galactic Battlegrounds: Clone Campaigns\\\\1.0] 1700000000\n"
                "#time=1d\n"
                "\"Game Path\"=\"C:\\\\Games\\\\SWGB\\\\\"\n");
  EXPECT_EQ(SystemRegistry().ReadGamePath(), "C:\\Games\\SWGB\\");
}

TEST_F(WinePrefixTest, DetectionFindsAFixedFolderInsideThePrefix) {
  prefix_.Write(
      "drive_c/Program Files (x86)/LucasArts/Star Wars Galactic Battlegrounds Saga/Game/"
      "Battlegrounds_x1.exe",
      "");
  prefix_.Write("drive_c/Program Files/LucasArts/Star Wars Galactic Battlegrounds/Game/readme", "");
  FileSystem& fs = SystemFileSystem();
  EXPECT_EQ(DetectGameFolder(fs, SystemRegistry()), kFixedGameFolders[3]);
  EXPECT_EQ(std::filesystem::path(fs.CurrentFolder()).filename(), "Game");
  EXPECT_TRUE(std::filesystem::exists("Battlegrounds_x1.exe"));
}

// The order Wine's sorted list box gave names of the Windows-1252 bytes, each
// followed by "x.rms": one entry a byte, or two bytes that differ only in
// letter case (which compare equal). Symbols stand among the punctuation, a
// letter with a diacritic beside its letter, the ligatures as two letters,
// and the soft hyphen and the dashes are ignored like '-'.
TEST(CompareScriptNames, OrdersWindows1252LikeWinesListBox) {
  const std::vector<std::string> measured = {
      " ",        "!",        "$",        "%",        "\x88",     "^",        "_",
      "`",        "~",        "\xA1",     "\xA6",     "\xA8",     "\xAF",     "\xB4",
      "\xB8",     "\xBF",     "\x98",     "\x91",     "\x92",     "\x82",     "\x93",
      "\x94",     "\x84",     "\x8B",     "\x9B",     "\xA2",     "\xA3",     "\xA4",
      "\xA5",     "\x80",     "+",        "\xB1",     "\xAB",     "\xBB",     "\xD7",
      "\xF7",     "\xA7",     "\xA9",     "\xAC",     "\xAE",     "\xB0",     "\xB5",
      "\xB6",     "\xB7",     "\x85",     "\x86",     "\x87",     "\x95",     "\x89",
      "0",        "\xBC",     "\xBD",     "\xBE",     "1",        "\xB9",     "2",
      "\xB2",     "3",        "\xB3",     "9",        "\xE6\xC6", "a",        "\xAA",
      "\xE1\xC1", "\xE0\xC0", "\xE2\xC2", "\xE4\xC4", "\xE3\xC3", "\xE5\xC5", "b",
      "c",        "\xE7\xC7", "d",        "\xF0\xD0", "e",        "\xE9\xC9", "\xE8\xC8",
      "\xEA\xCA", "\xEB\xCB", "f",        "\x83",     "g",        "i",        "\xED\xCD",
      "\xEC\xCC", "\xEE\xCE", "\xEF\xCF", "n",        "\xF1\xD1", "\x9C\x8C", "o",
      "\xBA",     "\xF3\xD3", "\xF2\xD2", "\xF4\xD4", "\xF6\xD6", "\xF5\xD5", "\xF8\xD8",
      "\xDF",     "s",        "\x9A\x8A", "\xFE\xDE", "t",        "\x99",     "u",
      "\xFA\xDA", "\xF9\xD9", "\xFB\xDB", "\xFC\xDC", "\xAD",     "\x96",     "\x97",
      "y",        "\xFD\xDD", "\x9F\xFF", "z",        "\x9E\x8E"};
  std::vector<std::string> names;  // with the order's ties: {name, equal to the one before}
  std::vector<bool> tied;
  for (const std::string& entry : measured) {
    for (size_t k = 0; k < entry.size(); ++k) {
      names.push_back(entry.substr(k, 1) + "x.rms");
      tied.push_back(k > 0);
    }
  }
  for (size_t i = 1; i < names.size(); ++i) {
    const int order = CompareScriptNames(names[i - 1], names[i]);
    if (tied[i]) {
      EXPECT_EQ(order, 0) << i;
    } else {
      EXPECT_LT(order, 0) << "byte " << int(uint8_t(names[i - 1][0])) << " before "
                          << int(uint8_t(names[i][0]));
      EXPECT_GT(CompareScriptNames(names[i], names[i - 1]), 0) << i;
    }
  }
  // Letters with diacritics come after the plain letter, before the next one.
  EXPECT_LT(CompareScriptNames("ea.rms",
                               "\xE9"
                               "a.rms"),
            0);
  EXPECT_LT(CompareScriptNames("\xE9"
                               "a.rms",
                               "eb.rms"),
            0);
  EXPECT_EQ(CompareScriptNames("\xC9"
                               "t\xC9.rms",
                               "\xE9"
                               "t\xE9.rms"),
            0);
}

}  // namespace
}  // namespace tolvenek
