// Finding the game on Linux: fake home folders laid out as each launcher lays
// them out, and the Wine registry as Wine writes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/game_search.h"
#include "platform/file_system.h"
#include "platform/wine_registry.h"
#include "tests/support/temp_folder.h"

namespace tolvenek {
namespace {

const std::string kKey =
    "[Software\\\\Wow6432Node\\\\LucasArts Entertainment Company LLC\\\\Star Wars Galactic "
    "Battlegrounds: Clone Campaigns\\\\1.0] 1700000000\n#time=1da0\n";
const std::string kPlainKey =
    "[Software\\\\LucasArts Entertainment Company LLC\\\\Star Wars Galactic Battlegrounds: Clone "
    "Campaigns\\\\1.0] 1700000000\n";

// What Wine 8 writes, and what it means.
TEST(WineRegistry, DecodesEveryWayWineStoresAString) {
  struct Case {
    std::string name, value_line;
    std::vector<std::string> paths;
  };
  const std::vector<Case> cases = {
      {"plain", "\"Game Path\"=\"C:\\\\Games\\\\SWGB\\\\\"", {"C:\\Games\\SWGB\\"}},
      {"value name in other case", "\"game path\"=\"C:\\\\x\"", {"C:\\x"}},
      {"a quote", "\"Game Path\"=\"C:\\\\a\\\"b\"", {"C:\\a\"b"}},
      {"non-ASCII as \\x",
       "\"Game Path\"=\"C:\\\\Jeux\\\\Guerre \\xc9toiles\"",
       {"C:\\Jeux\\Guerre \xC3\x89toiles"}},
      {"\\x with four digits before a hex digit",
       "\"Game Path\"=\"C:\\\\\\x00c9a\"",
       {"C:\\\xC3\x89"
        "a"}},
      {"the euro sign", "\"Game Path\"=\"C:\\\\\\x20ac\"", {"C:\\\xE2\x82\xAC"}},
      {"stored with its terminator", "\"Game Path\"=\"C:\\\\Game\\\\\\0\"", {"C:\\Game\\"}},
      {"cut at the first NUL", "\"Game Path\"=\"C:\\\\a\\0b\"", {"C:\\a"}},
      {"octal and C escapes", "\"Game Path\"=\"a\\101\\tb\\n\"", {"aA\tb\n"}},
      {"UTF-8 as written", "\"Game Path\"=\"C:\\\\\xC3\xA9\"", {"C:\\\xC3\xA9"}},
      {"str(2)", "\"Game Path\"=str(2):\"C:\\\\x\"", {"C:\\x"}},
      {"hex(1), UTF-16LE", "\"Game Path\"=hex(1):43,00,3a,00,5c,00,e9,00,00,00", {"C:\\\xC3\xA9"}},
      {"hex(2) over several lines",
       "\"Game Path\"=hex(2):43,00,3a,00,\\\n  5c,00,78,00,\\\n  00,00",
       {"C:\\x"}},
      {"a dword is no path", "\"Game Path\"=dword:00000001", {}},
      {"empty", "\"Game Path\"=\"\"", {}},
      {"254 characters",
       "\"Game Path\"=\"" + std::string(254, 'x') + "\"",
       {std::string(254, 'x')}},
      {"255 characters do not fit", "\"Game Path\"=\"" + std::string(255, 'x') + "\"", {}},
      {"another value", "\"Game Paths\"=\"C:\\\\x\"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WineGamePaths(kKey + "\"Other\"=\"y\"\r\n" + c.value_line +
                            "\r\n\n[Other] 1\n"
                            "\"Game Path\"=\"C:\\\\no\"\n"),
              c.paths);
  }
}

TEST(WineRegistry, ReadsBothViewsTheThirtyTwoBitOneFirst) {
  const std::string both =
      kPlainKey + "\"Game Path\"=\"C:\\\\plain\"\n\n" + kKey + "\"Game Path\"=\"C:\\\\wow\"\n";
  EXPECT_EQ(WineGamePaths(both), (std::vector<std::string>{"C:\\wow", "C:\\plain"}));
  EXPECT_EQ(WineGamePaths(kPlainKey + "\"Game Path\"=\"C:\\\\plain\"\n"),
            (std::vector<std::string>{"C:\\plain"}));
  EXPECT_EQ(WineGamePaths(""), (std::vector<std::string>{}));
}

TEST(Vdf, ReadsSteamLibraryFoldersOfBothLayouts) {
  const std::string now = R"("libraryfolders"
{
	"0"
	{
		"path"		"/home/u/.local/share/Steam"
		"label"		""
		"apps"
		{
			"356500"		"1234"
		}
	}
	// a comment
	"1"
	{
		"path"		"/mnt/games/Steam \"Library\""
	}
})";
  EXPECT_EQ(SteamLibraryFolders(now), (std::vector<std::string>{"/home/u/.local/share/Steam",
                                                                "/mnt/games/Steam \"Library\""}));
  const std::string old =
      "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\"1\"\n"
      "\t\"ContentStatsID\"\t\"-1\"\n\t\"1\"\t\"/data/SteamLibrary\"\n}\n";
  EXPECT_EQ(SteamLibraryFolders(old), (std::vector<std::string>{"/data/SteamLibrary"}));
  EXPECT_EQ(SteamLibraryFolders("\"libraryfolders\" { \"1\" { \"path\""),
            (std::vector<std::string>{}));
}

TEST(PathInPrefix, MapsDrivesIntoThePrefix) {
  EXPECT_EQ(PathInPrefix("/p", "C:\\Program Files\\X\\"), "/p/drive_c/Program Files/X/");
  EXPECT_EQ(PathInPrefix("/p", "d:\\Games"), "/p/dosdevices/d:/Games");
  EXPECT_EQ(PathInPrefix("/p", "Games\\X"), "");
  EXPECT_EQ(PathInPrefix("/p", ""), "");
}

// A fake home folder; the game is put where a launcher would put it.
class GameSearchTest : public testing::Test {
 protected:
  GameSearchTest() {
    env_.home = home_ / "home";
    env_.current_folder = home_ / "cwd";
    home_.Write("cwd/.keep", "");
  }

  // Makes `relative` (below the fake home) a game folder.
  std::string Game(const std::string& relative) {
    home_.Write("home/" + relative + "/battlegrounds_x1.exe", "");
    return env_.home + "/" + relative;
  }
  void Write(const std::string& relative, const std::string& bytes) {
    home_.Write("home/" + relative, bytes);
  }
  std::string Home(const std::string& relative) const { return env_.home + "/" + relative; }

  GameSearch Find() { return FindGameFolder(SystemFileSystem(), env_); }

  TempFolder home_{"tolvenek-home"};
  SearchEnvironment env_;
};

const std::string kSteamGame = "steamapps/common/Star Wars Galactic Battlegrounds Saga/Game";
const std::string kFixed = "drive_c/Program Files/LucasArts/Star Wars Galactic Battlegrounds/Game";

TEST_F(GameSearchTest, NativeSteamWithASecondLibrary) {
  const std::string library = home_ / "disk2/SteamLibrary";
  Write(".local/share/Steam/steamapps/libraryfolders.vdf",
        "\"libraryfolders\"\n{\n \"0\" { \"path\" \"" + Home(".local/share/Steam") +
            "\" }\n \"1\" { \"path\" \"" + library + "\" }\n}\n");
  home_.Write("disk2/SteamLibrary/" + kSteamGame + "/battlegrounds_x1.exe", "");
  // The Proton prefix Steam made: no "Game Path", as no installer ran.
  home_.Write("disk2/SteamLibrary/steamapps/compatdata/356500/pfx/system.reg", kKey);

  const GameSearch search = Find();
  EXPECT_EQ(search.folder, library + "/" + kSteamGame);
  EXPECT_EQ(search.how, "Steam library " + library);
}

TEST_F(GameSearchTest, FlatpakSteamAndItsProtonPrefix) {
  const std::string root = ".var/app/com.valvesoftware.Steam/.local/share/Steam";
  const std::string game = Game(root + "/" + kSteamGame);
  EXPECT_EQ(Find().folder, game);
  EXPECT_EQ(Find().how, "Flatpak Steam library ~/" + root);

  // An installer run inside the Proton prefix instead.
  std::filesystem::remove_all(Home(root + "/steamapps/common"));
  const std::string pfx = root + "/steamapps/compatdata/356500/pfx";
  const std::string installed = Game(pfx + "/" + kFixed);
  EXPECT_EQ(Find().folder, installed + "/");  // the install folder as written, with its "\\"
  EXPECT_EQ(Find().how, "an install folder of Proton prefix ~/" + pfx);
}

TEST_F(GameSearchTest, LutrisPrefixesFromItsGamesAndItsFolder) {
  // Named in a Lutris game file, in a folder of its own.
  home_.Write("elsewhere/swgb/" + kFixed + "/battlegrounds_x1.exe", "");
  Write(".config/lutris/games/star-wars-galactic-battlegrounds-1.yml",
        "game:\n  exe: x.exe\n  prefix: '" + home_ / "elsewhere/swgb" + "'\nwine:\n  version: 8\n");
  EXPECT_EQ(Find().folder, home_ / "elsewhere/swgb/" + kFixed + "/");
  EXPECT_EQ(Find().how, "an install folder of Lutris prefix " + home_ / "elsewhere/swgb");

  // Lutris's default: a prefix in ~/Games, found by its registry.
  std::filesystem::remove_all(Home(".config"));
  Game("Games/swgb-saga/drive_c/SWGB/Game");
  Write("Games/swgb-saga/system.reg", kKey + "\"Game Path\"=\"C:\\\\swgb\\\\game\\\\\"\n");
  EXPECT_EQ(Find().folder, Home("Games/swgb-saga/drive_c/swgb/game/"));
  EXPECT_EQ(Find().how, "\"Game Path\" in the registry of prefix ~/Games/swgb-saga");
}

TEST_F(GameSearchTest, BottlesNativeAndFlatpak) {
  const std::string flatpak =
      Game(".var/app/com.usebottles.bottles/data/bottles/bottles/SWGB/" + kFixed);
  EXPECT_EQ(Find().folder, flatpak + "/");
  const std::string native = Game(".local/share/bottles/bottles/Games/" + kFixed);
  EXPECT_EQ(Find().folder, native + "/");
  // $XDG_DATA_HOME moves the native one.
  env_.data_home = home_ / "data";
  EXPECT_EQ(Find().folder, flatpak + "/");
}

// A plain Wine prefix, with the registry quirks Wine writes.
TEST_F(GameSearchTest, WinePrefixRegistryAndOrder) {
  Game(".wine/drive_c/Jeux/Guerre \xC3\x89toiles/Game");
  Write(".wine/system.reg",
        kKey + "\"Game Path\"=\"C:\\\\Jeux\\\\Guerre \\xc9toiles\\\\Game\\\\\\0\"\n");
  EXPECT_EQ(Find().folder, Home(".wine/drive_c/Jeux/Guerre \xC3\x89toiles/Game/"));
  EXPECT_EQ(Find().how, "\"Game Path\" in the registry of Wine prefix ~/.wine");

  // $WINEPREFIX comes before ~/.wine, even without a registry.
  home_.Write("prefix/" + kFixed + "/battlegrounds_x1.exe", "");
  env_.wine_prefix = home_ / "prefix";
  EXPECT_EQ(Find().folder, home_ / "prefix/" + kFixed + "/");
  // Steam comes after both.
  Game(".steam/steam/" + kSteamGame);
  EXPECT_EQ(Find().folder, home_ / "prefix/" + kFixed + "/");
}

TEST_F(GameSearchTest, CurrentFolderLastThenNothing) {
  home_.Write("cwd/battlegrounds_x1.exe", "");
  GameSearch search = Find();
  EXPECT_EQ(search.folder, env_.current_folder);
  EXPECT_EQ(search.how, "the current folder");

  std::filesystem::remove(home_ / "cwd/battlegrounds_x1.exe");
  // A prefix with the folder but without the game does not count.
  Write(".wine/" + kFixed + "/readme.txt", "");
  search = Find();
  EXPECT_EQ(search.folder, "");
  EXPECT_EQ(GameNotFoundMessage(search),
            "the game was not found: no battlegrounds_x1.exe in\n"
            "  Wine prefix ~/.wine\n"
            "  Steam ~/.steam/steam\n"
            "  Steam ~/.local/share/Steam\n"
            "  Flatpak Steam ~/.var/app/com.valvesoftware.Steam/.local/share/Steam\n"
            "  Lutris games ~/.config/lutris/games\n"
            "  Lutris prefixes in ~/Games\n"
            "  Bottles in ~/.local/share/bottles/bottles\n"
            "  Flatpak Bottles in ~/.var/app/com.usebottles.bottles/data/bottles/bottles\n"
            "  the current folder " +
                env_.current_folder +
                "\n"
                "Give the game's folder with --game-folder DIR.");
}

}  // namespace
}  // namespace tolvenek
