// Every command of the Main dialog, run natively against the fakes.
#include "app/main_dialog.h"

#include "app/cancellable_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fakes/fake_dialog_window.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_game.h"
#include "fakes/fake_seams.h"
#include "gamedata/drs_archive.h"
#include "install/custom_scripts.h"
#include "install/game_folder.h"
#include "pack/build_pack.h"
#include "pack/pack_header.h"

namespace tolvenek {
namespace {

using Kind = FakeDialogWindow::Kind;

constexpr const char* kGame = "C:\\Games\\SWGB";
constexpr const char* kOther = "D:\\Other Game";

class MainDialogTest : public ::testing::Test {
 protected:
  FakeFileSystem fs;
  FakeRegistry registry;
  FakeFolderBrowser browser;
  FakeJobStarter jobs;
  FakeDialogWindow window;
  MainDialog dialog{DialogSeams{window, fs, registry, browser, jobs}};

  void StartWithGame(const std::vector<std::string>& scripts = {"b.rms", "a.rms"}) {
    MakeGameFolder(fs, kGame, scripts);
    registry.game_path = kGame;
    dialog.Initialise();
  }
  int Click(int id) { return dialog.Command(id, 0); }
};

// ---- Initialisation and detection ----

TEST_F(MainDialogTest, InitialiseShowsTheDetectedFolderTheDefaultNameAndTheSortedChooser) {
  StartWithGame({"c.rms", "a.rms", "b.rms"});
  EXPECT_EQ(window.control(1051).text, kGame);
  EXPECT_EQ(window.control(1052).text, "sample.rms");
  EXPECT_EQ(window.entries(1049), (std::vector<std::string>{"a.rms", "b.rms", "c.rms"}));
  EXPECT_TRUE(window.entries(1048).empty());
  EXPECT_EQ(window.control(1049).text, "");  // the refill leaves the chooser's text alone
  for (int id = 1001; id <= 1047; ++id) EXPECT_FALSE(window.control(id).checked) << id;
  EXPECT_FALSE(window.control(1055).checked);
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(dialog.game_folder(), kGame);
  EXPECT_EQ(fs.CurrentFolder(), kGame);
  EXPECT_EQ(registry.reads, 1);
}

struct DetectionCase {
  const char* label;
  std::string registry;                     // "Game Path", "" for none
  std::vector<std::string> games;           // folders with the executable
  std::vector<std::string> bare;            // folders without it
  std::string start = "C:\\";               // where the process starts
  std::string expected_folder;              // the Game folder afterwards
  std::string expected_current;             // the current folder afterwards
  std::vector<std::string> expected_tries;  // SetCurrentFolder calls of detection
};

std::string Fixed(int n) { return std::string(kFixedGameFolders[size_t(n - 2)]); }

TEST(DetectionTest, OverTheCandidateTable) {
  const std::string registry_game = "E:\\Games\\Clone Campaigns";
  // Detection's tries: `first` (the registry's value, "" for none), then the
  // fixed candidates 2 to `last`.
  const auto tries = [](std::string first, int last) {
    std::vector<std::string> tried = {std::move(first)};
    for (int n = 2; n <= last; ++n) tried.push_back(Fixed(n));
    return tried;
  };
  const std::vector<DetectionCase> cases = {
      {"the registry's folder wins and no fixed candidate is tried",
       registry_game,
       {registry_game, Fixed(2)},
       {},
       "C:\\",
       registry_game,
       registry_game,
       tries(registry_game, 1)},
      {"no registry value, the game at candidate 4",
       "",
       {Fixed(4)},
       {},
       "C:\\",
       Fixed(4),
       "C:\\Program Files\\LucasArts\\Star Wars Galactic Battlegrounds Saga\\Game",
       tries("", 4)},
      {"the registry names a folder without the game, nothing else",
       registry_game,
       {},
       {registry_game},
       "C:\\",
       "",
       registry_game,
       tries(registry_game, 6)},
      {"candidate 2 exists without the executable, the game at candidate 6",
       "",
       {Fixed(6)},
       {Fixed(2)},
       "C:\\",
       Fixed(6),
       "C:\\gog games\\star wars - galactic battlegrounds\\game",
       tries("", 6)},
      {"two candidates pass: the earlier one wins",
       "",
       {Fixed(3), Fixed(5)},
       {},
       "C:\\",
       Fixed(3),
       "C:\\Program Files (x86)\\LucasArts\\Star Wars Galactic Battlegrounds\\Game",
       tries("", 3)},
      {"no candidate can be entered: the current folder stays",
       "",
       {},
       {},
       "C:\\Start Here",
       "",
       "C:\\Start Here",
       tries("", 6)},
  };
  for (const DetectionCase& c : cases) {
    SCOPED_TRACE(c.label);
    FakeFileSystem fs;
    for (const std::string& folder : c.games) MakeGameFolder(fs, folder, {"x.rms"});
    for (const std::string& folder : c.bare) fs.AddFolder(folder);
    fs.AddFolder(c.start);
    ASSERT_TRUE(fs.SetCurrentFolder(c.start));
    fs.folder_changes.clear();
    FakeRegistry registry;
    registry.game_path = c.registry;
    FakeFolderBrowser browser;
    browser.must_not_be_called = true;
    FakeJobStarter jobs;
    jobs.must_not_be_called = true;
    FakeDialogWindow window;
    MainDialog dialog{DialogSeams{window, fs, registry, browser, jobs}};
    EXPECT_EQ(DetectGameFolder(fs, registry), c.expected_folder);
    EXPECT_EQ(fs.CurrentFolder(), c.expected_current);
    EXPECT_EQ(fs.folder_changes, c.expected_tries);

    // The dialog shows the same folder, exactly as found (trailing '\' kept).
    fs.SetCurrentFolder(c.start);
    dialog.Initialise();
    EXPECT_EQ(window.control(1051).text, c.expected_folder);
  }
}

TEST(DetectionTest, StartedInTheGameFolderWithNothingDetectedStillListsItsScripts) {
  FakeFileSystem fs;
  MakeGameFolder(fs, "C:\\Here", {"local.rms"});
  fs.AddFile("C:\\Here\\battlegrounds_x1.exe", "MZ");
  ASSERT_TRUE(fs.SetCurrentFolder("C:\\Here"));
  fs.RemoveFile("C:\\Here\\battlegrounds_x1.exe");  // found by the folder, not by the probe
  FakeRegistry registry;
  FakeFolderBrowser browser;
  FakeJobStarter jobs;
  FakeDialogWindow window;
  MainDialog dialog{DialogSeams{window, fs, registry, browser, jobs}};
  dialog.Initialise();
  EXPECT_EQ(window.control(1051).text, "");
  EXPECT_EQ(window.entries(1049), std::vector<std::string>{"local.rms"});
  EXPECT_TRUE(window.messages.empty());
}

// ---- The enumeration and its warnings ----

TEST_F(MainDialogTest, NoRandomFolderWarnsThatTheGameWasNotFound) {
  fs.AddFile("C:\\Games\\Bare\\battlegrounds_x1.exe", "MZ");
  registry.game_path = "C:\\Games\\Bare";
  dialog.Initialise();
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].text, "Warning: SWGB was not found. Please set the path manually");
  EXPECT_EQ(window.messages[0].caption, "Warning");
  EXPECT_EQ(window.messages[0].icon, MessageIcon::kWarning);
  EXPECT_FALSE(window.messages[0].owned);
  EXPECT_TRUE(window.entries(1049).empty());
}

TEST_F(MainDialogTest, NothingDetectedAndNoRandomFolderHereWarnsOnce) {
  dialog.Initialise();
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].text, kGameNotFoundWarning);
  EXPECT_EQ(window.control(1051).text, "");
}

TEST_F(MainDialogTest, AnUnreadableRandomFolderWarnsAndKeepsTheNamesFoundBeforeIt) {
  MakeGameFolder(fs, kGame, {"z.rms", "y.rms", "x.rms"});
  fs.FailListing(std::string(kGame) + "\\random", FsError::kAccessDenied, 2);
  registry.game_path = kGame;
  dialog.Initialise();
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].text, "Warning: access denied. Launch as administrator");
  EXPECT_EQ(window.messages[0].caption, "Warning");
  EXPECT_EQ(window.messages[0].icon, MessageIcon::kWarning);
  EXPECT_FALSE(window.messages[0].owned);
  EXPECT_EQ(window.entries(1049), (std::vector<std::string>{"y.rms", "z.rms"}));
}

TEST_F(MainDialogTest, AccessDeniedFromTheStartLeavesTheChooserEmpty) {
  MakeGameFolder(fs, kGame, {"x.rms"});
  fs.FailListing(std::string(kGame) + "\\random", FsError::kAccessDenied, 0);
  registry.game_path = kGame;
  dialog.Initialise();
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].text, kAccessDeniedWarning);
  EXPECT_TRUE(window.entries(1049).empty());
}

TEST_F(MainDialogTest, OtherListingErrorsAreSilentAndKeepWhatWasFound) {
  for (FsError error : {FsError::kIo, FsError::kNoSpace, FsError::kTooLarge, FsError::kIsFolder}) {
    SCOPED_TRACE(int(error));
    FakeFileSystem fs;
    MakeGameFolder(fs, kGame, {"b.rms", "a.rms", "c.rms"});
    fs.FailListing(std::string(kGame) + "\\random", error, 2);
    FakeDialogWindow window;
    MainDialog dialog{DialogSeams{window, fs, registry, browser, jobs}};
    registry.game_path = kGame;
    dialog.Initialise();
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.entries(1049), (std::vector<std::string>{"a.rms", "b.rms"}));
  }
}

TEST_F(MainDialogTest, TheChooserListsOnlyRmsNamesAndFoldersNamedLikeThem) {
  MakeGameFolder(fs, kGame, {"one.RMS", "notes.txt", "two.rms.bak", "three.rms"});
  fs.AddFolder(std::string(kGame) + "\\random\\folder.rms");
  registry.game_path = kGame;
  dialog.Initialise();
  EXPECT_EQ(window.entries(1049), (std::vector<std::string>{"folder.rms", "one.RMS", "three.rms"}));
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(MainDialogTest, AnEmptyRandomFolderGivesAnEmptyChooserAndNoMessage) {
  StartWithGame({});
  EXPECT_TRUE(window.entries(1049).empty());
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(MainDialogTest, TwentyFiveScriptsAreAllListed) {
  std::vector<std::string> names;
  for (int i = 25; i >= 1; --i) names.push_back("map" + std::to_string(100 + i) + ".rms");
  StartWithGame(names);
  ASSERT_EQ(window.entries(1049).size(), 25u);
  EXPECT_EQ(window.entries(1049).front(), "map101.rms");
  EXPECT_EQ(window.entries(1049).back(), "map125.rms");
}

// ---- Check/uncheck all ----

TEST_F(MainDialogTest, CheckAllSetsAndClearsExactlyItsGroup) {
  StartWithGame();
  struct Case {
    const char* group;
    int box, first, last;
    int other_box;            // the other group's box, never touched
    std::vector<int> others;  // boxes outside the group, checked before
  } cases[] = {
      {"Blind Random", 1047, 1001, 1023, 1055, {1030, 1044}},
      {"Star Wars Locale", 1055, 1024, 1042, 1047, {1005, 1046}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    for (int id = 1001; id <= 1046; ++id) window.control(id).checked = false;
    window.control(c.other_box).checked = false;
    for (int id : c.others) window.control(id).checked = true;
    const auto outside = [&](int id) {
      return std::find(c.others.begin(), c.others.end(), id) != c.others.end();
    };
    window.control(c.box).checked = true;  // the platform flipped it before the click
    EXPECT_EQ(Click(c.box), 0);
    for (int id = 1001; id <= 1046; ++id) {
      EXPECT_EQ(window.control(id).checked, (id >= c.first && id <= c.last) || outside(id)) << id;
    }
    EXPECT_FALSE(window.control(c.other_box).checked);
    window.control(c.box).checked = false;
    Click(c.box);
    for (int id = 1001; id <= 1046; ++id) EXPECT_EQ(window.control(id).checked, outside(id)) << id;
  }
}

TEST_F(MainDialogTest, UncheckingOneMapLeavesTheGroupBoxCheckedUntilItIsClicked) {
  StartWithGame();
  window.control(1047).checked = true;
  Click(1047);
  window.control(1010).checked = false;
  Click(1010);  // a map box's click runs nothing
  EXPECT_TRUE(window.control(1047).checked);
  EXPECT_FALSE(window.control(1010).checked);
  window.control(1047).checked = false;
  Click(1047);
  for (int id = 1001; id <= 1023; ++id) EXPECT_FALSE(window.control(id).checked) << id;
}

TEST_F(MainDialogTest, NotificationsOtherThanAClickRunNoCommand) {
  StartWithGame();
  jobs.must_not_be_called = true;
  browser.must_not_be_called = true;
  window.control(1047).checked = true;
  for (int id : {1, 2, 1047, 1050, 1054, 1055, 1048, 1049, 1051}) {
    EXPECT_EQ(dialog.Command(id, 5), 5) << id;  // e.g. LBN_DBLCLK, CBN_SELENDOK
  }
  EXPECT_FALSE(window.control(1001).checked);
  EXPECT_FALSE(window.ended);
  EXPECT_TRUE(window.entries(1048).empty());
  EXPECT_TRUE(window.control(1).enabled);
  EXPECT_EQ(Click(9999), 0);  // an unknown id does nothing
}

// ---- Generate script ----

TEST_F(MainDialogTest, GenerateDisarmsTheButtonAndCapturesOneValue) {
  StartWithGame({"b.rms", "a.rms", "c.rms"});
  window.control(1049).text = "c.rms";
  Click(1050);
  window.control(1049).text = "a.rms";
  Click(1050);
  window.control(1001).checked = true;
  window.control(1024).checked = true;
  window.control(1046).checked = true;
  window.control(1052).text = "pack.rms";
  bool seen_disarmed = false;
  jobs.on_start = [&](const PackJob&) {
    seen_disarmed = !window.control(1).enabled && window.control(1).text == "Generating...";
  };
  EXPECT_EQ(Click(1), 0);
  EXPECT_TRUE(seen_disarmed);
  ASSERT_EQ(jobs.started.size(), 1u);
  const PackJob& inputs = jobs.started[0];
  for (int i = 0; i < kBuiltinMapCount; ++i) {
    EXPECT_EQ(inputs.selection[size_t(i)], i == 0 || i == 23 || i == 45) << i;
  }
  EXPECT_EQ(inputs.custom_names, (std::vector<std::string>{"a.rms", "c.rms"}));
  EXPECT_EQ(inputs.output_name, "pack.rms");
  EXPECT_EQ(inputs.game_folder, kGame);
  EXPECT_TRUE(dialog.job_running());
  EXPECT_FALSE(window.control(1).enabled);
  EXPECT_EQ(window.control(1).text, "Generating...");
  // Every other control stays usable while the job runs.
  for (int id : {2, 1047, 1048, 1049, 1050, 1051, 1052, 1054, 1055}) {
    EXPECT_TRUE(window.control(id).enabled) << id;
  }
}

// The player's own script at the output name is replaced only after a Yes;
// packs of ours, empty files and absent targets are not asked about.
TEST_F(MainDialogTest, GenerateAsksBeforeReplacingAFileThatIsNotAPack) {
  StartWithGame({"beach_duel.rms"});
  const std::string question =
      "random\\Beach_Duel.RMS already exists and is not a pack made by Tolvenek. Replace it?";
  window.control(1001).checked = true;
  window.control(1052).text = "Beach_Duel.RMS";  // any letter case names the file

  window.answers = {false};
  EXPECT_EQ(Click(1), 0);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].text, question);
  EXPECT_EQ(window.messages[0].caption, "Tolvenek");
  EXPECT_TRUE(window.messages[0].owned);
  EXPECT_TRUE(jobs.started.empty()) << "No starts nothing";
  EXPECT_FALSE(dialog.job_running());
  EXPECT_TRUE(window.control(1).enabled);
  EXPECT_EQ(window.control(1).text, "Generate script");

  window.answers = {true};
  Click(1);
  EXPECT_EQ(window.messages.size(), 2u);
  ASSERT_EQ(jobs.started.size(), 1u);
  EXPECT_TRUE(jobs.started[0].replace_any);
  EXPECT_FALSE(window.control(1).enabled);
  const JobOutcome outcome = RunGenerationJob(fs, jobs.started[0]);
  EXPECT_FALSE(outcome.failed) << outcome.message;
  EXPECT_TRUE(
      fs.Contents(std::string(kGame) + "\\random\\beach_duel.rms").starts_with(kPackBannerStart));
}

TEST_F(MainDialogTest, GenerateReplacesPacksOfOursAndEmptyFilesWithoutAsking) {
  StartWithGame();
  fs.AddFile(std::string(kGame) + "\\random\\old.rms",
             "/* This script was generated by Tolvenek v1.0 */\r\n");
  fs.AddFile(std::string(kGame) + "\\random\\empty.rms", "");
  // Not a script of the player's: the job says what is wrong with it.
  fs.AddFolder(std::string(kGame) + "\\random\\folder.rms");
  window.control(1001).checked = true;
  for (const char* name : {"old.rms", "empty.rms", "new.rms", "bad*.rms", "folder.rms"}) {
    window.control(1052).text = name;
    Click(1);
    ASSERT_FALSE(jobs.started.empty()) << name;
    EXPECT_FALSE(jobs.started.back().replace_any) << name;
    dialog.FinishJob(JobOutcome{false, "Script generated", "", ""});
  }
  for (const auto& message : window.messages) EXPECT_EQ(message.text, "Script generated");
}

TEST_F(MainDialogTest, ChangesAfterTheClickDoNotReachTheCapturedInputs) {
  StartWithGame({"b.rms", "a.rms"});
  window.control(1049).text = "b.rms";
  Click(1050);
  window.control(1002).checked = true;
  Click(1);
  ASSERT_EQ(jobs.started.size(), 1u);
  // Add, Browse, the check boxes and the fields while the job runs.
  window.control(1049).text = "a.rms";
  Click(1050);
  MakeGameFolder(fs, kOther, {"other.rms"});
  browser.choice = kOther;
  Click(1054);
  window.control(1003).checked = true;
  window.control(1052).text = "changed.rms";
  const PackJob& inputs = jobs.started[0];
  EXPECT_EQ(inputs.custom_names, std::vector<std::string>{"b.rms"});
  EXPECT_TRUE(inputs.selection[1]);
  EXPECT_FALSE(inputs.selection[2]);
  EXPECT_EQ(inputs.output_name, "sample.rms");
  EXPECT_EQ(inputs.game_folder, kGame);

  // The job builds exactly those inputs, in its own folder.
  const JobOutcome outcome = RunGenerationJob(fs, inputs);
  EXPECT_FALSE(outcome.failed) << outcome.message;
  EXPECT_TRUE(fs.FileExists(std::string(kGame) + "\\random\\sample.rms"));
  EXPECT_FALSE(fs.FileExists(std::string(kOther) + "\\random\\sample.rms"));
  EXPECT_NE(fs.Contents(std::string(kGame) + "\\random\\sample.rms").find("b.rms"),
            std::string::npos);
  EXPECT_EQ(fs.Contents(std::string(kGame) + "\\random\\sample.rms").find("a.rms"),
            std::string::npos);
}

TEST_F(MainDialogTest, ASecondGenerateWhileAJobRunsStartsNothing) {
  StartWithGame();
  window.control(1001).checked = true;
  Click(1);
  window.control(1).enabled = true;  // as if Enter reached the dialog regardless
  Click(1);
  EXPECT_EQ(jobs.started.size(), 1u);
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(MainDialogTest, ASuccessfulJobReArmsTheButtonAndReportsScriptGenerated) {
  StartWithGame();
  window.control(1001).checked = true;
  Click(1);
  ASSERT_EQ(jobs.started.size(), 1u);
  bool armed_while_open = false;
  window.on_message = [&](const FakeDialogWindow::Message&) {
    armed_while_open = window.control(1).enabled && window.control(1).text == "Generate script";
  };
  dialog.FinishJob(RunGenerationJob(fs, jobs.started[0]));
  EXPECT_TRUE(armed_while_open);  // the Reporting state
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].text, "Script generated");
  EXPECT_EQ(window.messages[0].caption, "Tolvenek");
  EXPECT_EQ(window.messages[0].icon, MessageIcon::kInformation);
  EXPECT_TRUE(window.messages[0].owned);
  EXPECT_FALSE(dialog.job_running());
  EXPECT_TRUE(fs.FileExists(std::string(kGame) + "\\random\\sample.rms"));
}

TEST_F(MainDialogTest, FailedJobsReportTheirMessageAndTheNextSuccessReportsSuccess) {
  StartWithGame();
  // Nothing selected: the builder's own message.
  Click(1);
  dialog.FinishJob(RunGenerationJob(fs, jobs.started.back()));
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].text, "Select at least one map");
  EXPECT_EQ(window.messages[0].caption, "Error");
  EXPECT_EQ(window.messages[0].icon, MessageIcon::kError);
  EXPECT_TRUE(window.messages[0].owned);
  EXPECT_TRUE(window.control(1).enabled);
  EXPECT_EQ(window.control(1).text, "Generate script");

  // A folder without the archive.
  fs.AddFolder("C:\\Empty\\random");
  window.control(1051).text = "C:\\Empty";
  window.control(1001).checked = true;
  Click(1);
  EXPECT_EQ(jobs.started.back().game_folder, "C:\\Empty");
  dialog.FinishJob(RunGenerationJob(fs, jobs.started.back()));
  ASSERT_EQ(window.messages.size(), 2u);
  EXPECT_EQ(window.messages[1].text, "Cannot open gamedata_x1.drs. Make sure game path is correct");
  EXPECT_EQ(window.messages[1].caption, "Error");

  window.control(1051).text = kGame;
  Click(1);
  dialog.FinishJob(RunGenerationJob(fs, jobs.started.back()));
  ASSERT_EQ(window.messages.size(), 3u);
  EXPECT_EQ(window.messages[2].text, "Script generated");
  EXPECT_EQ(window.messages[2].caption, "Tolvenek");
  EXPECT_EQ(window.messages[2].icon, MessageIcon::kInformation);
}

TEST_F(MainDialogTest, AGameFolderThatCannotBeEnteredLeavesTheJobInTheCurrentFolder) {
  StartWithGame();
  window.control(1051).text = "C:\\No Such Folder";
  window.control(1001).checked = true;
  Click(1);
  ASSERT_EQ(jobs.started.size(), 1u);
  EXPECT_EQ(jobs.started[0].game_folder, kGame);  // where detection left it
  EXPECT_EQ(dialog.game_folder(), "C:\\No Such Folder");
}

TEST_F(MainDialogTest, ARelativeGameFolderIsResolvedOnceToAnAbsoluteOne) {
  MakeGameFolder(fs, "C:\\Games\\Second", {});
  StartWithGame();
  window.control(1051).text = "..\\Second";
  window.control(1001).checked = true;
  Click(1);
  ASSERT_EQ(jobs.started.size(), 1u);
  EXPECT_EQ(jobs.started[0].game_folder, "C:\\Games\\Second");
}

TEST_F(MainDialogTest, FieldsLongerThan254CharactersAreCut) {
  StartWithGame();
  window.control(1052).text = std::string(300, 'n');
  window.control(1051).text = std::string(300, 'f');
  window.control(1001).checked = true;
  Click(1);
  ASSERT_EQ(jobs.started.size(), 1u);
  EXPECT_EQ(jobs.started[0].output_name, std::string(254, 'n'));
  EXPECT_EQ(dialog.game_folder(), std::string(254, 'f'));
}

TEST_F(MainDialogTest, AThreadThatCannotStartReArmsTheButtonAndSaysSo) {
  StartWithGame();
  window.control(1001).checked = true;
  jobs.refuse = true;
  Click(1);
  EXPECT_TRUE(jobs.started.empty());
  EXPECT_TRUE(window.control(1).enabled);
  EXPECT_EQ(window.control(1).text, "Generate script");
  EXPECT_FALSE(dialog.job_running());
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].text, kCannotStartJob);
  EXPECT_EQ(window.messages[0].caption, "Error");
  EXPECT_EQ(window.messages[0].icon, MessageIcon::kError);
  EXPECT_TRUE(window.messages[0].owned);
  // And the next click tries again.
  jobs.refuse = false;
  Click(1);
  EXPECT_EQ(jobs.started.size(), 1u);
}

// ---- Exit, Escape and the close box ----

TEST_F(MainDialogTest, ExitDeletesTheTemporaryPackInTheRandomFolderAndEnds) {
  StartWithGame();
  fs.AddFile(std::string(kGame) + "\\random\\ZOQ_TMP_FILE.tmp", "half a pack");
  fs.AddFile(std::string(kGame) + "\\random\\sample.rms", "an older pack");
  EXPECT_EQ(Click(2), 0);
  EXPECT_TRUE(window.ended);
  EXPECT_FALSE(fs.FileExists(std::string(kGame) + "\\random\\ZOQ_TMP_FILE.tmp"));
  EXPECT_TRUE(fs.FileExists(std::string(kGame) + "\\random\\sample.rms"));
  EXPECT_EQ(fs.removed,
            std::vector<std::string>{std::string(kGame) + "\\random\\ZOQ_TMP_FILE.tmp"});
  EXPECT_EQ(fs.CurrentFolder(), std::string(kGame) + "\\random");  // not changed back
  EXPECT_EQ(fs.folder_changes.back(), "Random");
}

TEST_F(MainDialogTest, CloseWithoutARandomFolderTriesTheCurrentFolderAndStillEnds) {
  fs.AddFile("C:\\Bare\\battlegrounds_x1.exe", "MZ");
  fs.AddFile("C:\\Bare\\ZOQ_TMP_FILE.tmp", "x");
  registry.game_path = "C:\\Bare";
  dialog.Initialise();
  dialog.Close();
  EXPECT_TRUE(window.ended);
  EXPECT_FALSE(fs.FileExists("C:\\Bare\\ZOQ_TMP_FILE.tmp"));
  EXPECT_EQ(fs.CurrentFolder(), "C:\\Bare");
}

TEST_F(MainDialogTest, ExitWithoutATemporaryFileJustEnds) {
  StartWithGame();
  dialog.Close();
  EXPECT_TRUE(window.ended);
  EXPECT_TRUE(fs.removed.empty());
}

TEST_F(MainDialogTest, ExitLeavesATemporaryFileThatAnotherRunIsWriting) {
  StartWithGame();
  fs.AddFile(std::string(kGame) + "\\random\\ZOQ_TMP_FILE.tmp", "another run's half pack");
  FsError error = FsError::kOk;
  // Another run (a second dialog, tolvenek-cli) holds the folder.
  const std::unique_ptr<FolderLock> other = fs.LockFolder(std::string(kGame) + "\\random", &error);
  ASSERT_TRUE(other);
  Click(2);
  EXPECT_TRUE(window.ended);
  EXPECT_EQ(fs.Contents(std::string(kGame) + "\\random\\ZOQ_TMP_FILE.tmp"),
            "another run's half pack");
  EXPECT_TRUE(fs.removed.empty());
}

TEST_F(MainDialogTest, ExitDuringAJobKeepsTargetsThatExistedOrAreWhole) {
  StartWithGame();
  fs.AddFile(std::string(kGame) + "\\random\\old.rms", "");  // there before the job
  window.control(1001).checked = true;
  window.control(1052).text = "old.rms";
  Click(1);
  Click(2);
  EXPECT_TRUE(fs.FileExists(std::string(kGame) + "\\random\\old.rms"));

  FakeFileSystem fs2;
  MakeGameFolder(fs2, kGame, {});
  FakeRegistry registry2;
  registry2.game_path = kGame;
  FakeDialogWindow window2;
  MainDialog dialog2{DialogSeams{window2, fs2, registry2, browser, jobs}};
  dialog2.Initialise();
  window2.control(1001).checked = true;
  dialog2.Command(1, 0);
  fs2.AddFile(std::string(kGame) + "\\random\\sample.rms", "a whole pack");  // renamed in
  dialog2.Command(2, 0);
  EXPECT_EQ(fs2.Contents(std::string(kGame) + "\\random\\sample.rms"), "a whole pack");
}

TEST_F(MainDialogTest, ExitWithoutAJobLeavesEmptyFilesAlone) {
  StartWithGame();
  fs.AddFile(std::string(kGame) + "\\random\\sample.rms", "");
  Click(2);
  EXPECT_TRUE(fs.FileExists(std::string(kGame) + "\\random\\sample.rms"));
}

TEST_F(MainDialogTest, ExitCancelsARunningJobAndIgnoresItsLateOutcome) {
  StartWithGame();
  window.control(1001).checked = true;
  Click(1);
  Click(2);
  EXPECT_EQ(jobs.cancelled, 1);
  dialog.FinishJob(JobOutcome{true, "Cannot write file", "", ""});
  EXPECT_TRUE(window.messages.empty());  // and no box after the end (the fake checks)
}

TEST_F(MainDialogTest, ExitWithoutAJobCancelsNothing) {
  StartWithGame();
  window.control(1001).checked = true;
  Click(1);
  dialog.FinishJob(RunGenerationJob(fs, jobs.started[0]));
  Click(2);
  EXPECT_EQ(jobs.cancelled, 0);
}

TEST(CancellableFileSystemTest, AfterCancelNothingIsOpenedReadCreatedWrittenOrMoved) {
  FakeFileSystem base;
  MakeGameFolder(base, kGame, {"a.rms"});
  CancellableFileSystem fs(base);
  FsError error = FsError::kOk;
  std::unique_ptr<WritableFile> early =
      fs.CreateForWriting("C:\\Games\\SWGB\\random\\early.tmp", &error);
  ASSERT_TRUE(early);
  EXPECT_EQ(early->Write("before"), FsError::kOk);
  std::unique_ptr<ReadableFile> open = fs.OpenForReading("C:\\Games\\SWGB\\random\\a.rms", &error);
  ASSERT_TRUE(open);
  fs.Cancel();
  EXPECT_TRUE(fs.cancelled());
  EXPECT_EQ(early->Write(" after"), FsError::kIo);
  EXPECT_EQ(early->Sync(), FsError::kIo);
  EXPECT_EQ(base.Contents("C:\\Games\\SWGB\\random\\early.tmp"), "before");
  char byte = 0;
  size_t got = 1;
  EXPECT_EQ(open->ReadAt(0, 1, &byte, &got), FsError::kIo);
  EXPECT_EQ(got, 0u);
  bool exists = true;
  EXPECT_EQ(fs.ProbeWritable("C:\\Games\\SWGB\\random\\new.rms", &exists), FsError::kIo);
  EXPECT_FALSE(exists);
  EXPECT_FALSE(base.FileExists("C:\\Games\\SWGB\\random\\new.rms"));
  EXPECT_EQ(fs.CreateForWriting("C:\\Games\\SWGB\\random\\x.tmp", &error), nullptr);
  EXPECT_EQ(fs.MoveFileOver("C:\\Games\\SWGB\\random\\early.tmp", "C:\\Games\\SWGB\\random\\a.rms"),
            FsError::kIo);
  EXPECT_EQ(fs.OpenForReading("C:\\Games\\SWGB\\random\\a.rms", &error), nullptr);
  std::vector<FolderEntry> entries;
  EXPECT_EQ(fs.ListFolder("C:\\Games\\SWGB\\random", &entries), FsError::kIo);
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(fs.IsFolder("C:\\Games\\SWGB\\random"));
  EXPECT_EQ(fs.RemoveFile("C:\\Games\\SWGB\\random\\early.tmp"), FsError::kOk);
  EXPECT_EQ(fs.LockFolder("C:\\Games\\SWGB\\random", &error), nullptr);

  // A whole job on a cancelled file system fails and leaves no pack.
  PackJob inputs;
  inputs.game_folder = kGame;
  inputs.selection[0] = true;
  inputs.output_name = "sample.rms";
  const JobOutcome outcome = RunGenerationJob(fs, inputs);
  EXPECT_TRUE(outcome.failed);
  EXPECT_FALSE(base.FileExists("C:\\Games\\SWGB\\random\\sample.rms"));
  EXPECT_FALSE(base.FileExists("C:\\Games\\SWGB\\random\\ZOQ_TMP_FILE.tmp"));
}

// ---- Browse ----

TEST_F(MainDialogTest, BrowseCancelledKeepsTheFieldAndRefillsTheChooser) {
  StartWithGame({"a.rms"});
  fs.AddFile(std::string(kGame) + "\\random\\new.rms", "");
  window.control(1049).text = "typed";
  Click(1054);
  ASSERT_EQ(browser.calls.size(), 1u);
  EXPECT_EQ(browser.calls[0], kGame);
  EXPECT_EQ(window.control(1051).text, kGame);
  EXPECT_EQ(dialog.game_folder(), kGame);
  EXPECT_EQ(window.entries(1049), (std::vector<std::string>{"a.rms", "new.rms"}));
  EXPECT_EQ(window.control(1049).text, "typed");
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(MainDialogTest, BrowseCancelledWithALongFieldKeepsItsFirst254Characters) {
  StartWithGame();
  window.control(1051).text = std::string(300, 'x');
  Click(1054);
  ASSERT_EQ(browser.calls.size(), 1u);
  EXPECT_EQ(browser.calls[0], std::string(254, 'x'));
  EXPECT_EQ(window.control(1051).text, std::string(254, 'x'));
  EXPECT_EQ(dialog.game_folder(), std::string(254, 'x'));
}

TEST_F(MainDialogTest, BrowseToAnotherFolderReplacesFieldFolderAndChooser) {
  StartWithGame({"a.rms", "b.rms"});
  MakeGameFolder(fs, kOther, {"z.rms", "other.rms"});
  window.control(1051).text = "C:\\Typed";  // Browse starts from the field
  browser.choice = kOther;
  Click(1054);
  EXPECT_EQ(browser.calls.at(0), "C:\\Typed");
  EXPECT_EQ(window.control(1051).text, kOther);
  EXPECT_EQ(dialog.game_folder(), kOther);
  EXPECT_EQ(window.entries(1049), (std::vector<std::string>{"other.rms", "z.rms"}));
  EXPECT_EQ(fs.CurrentFolder(), kOther);
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(MainDialogTest, BrowseToAFolderWithoutTheGameTakesItAndWarns) {
  StartWithGame();
  fs.AddFolder("C:\\Somewhere");
  browser.choice = "C:\\Somewhere";
  Click(1054);
  EXPECT_EQ(window.control(1051).text, "C:\\Somewhere");
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].text, kGameNotFoundWarning);
  EXPECT_FALSE(window.messages[0].owned);
  EXPECT_TRUE(window.entries(1049).empty());
}

TEST_F(MainDialogTest, TwoBrowsesOpenTheBrowserTwice) {
  StartWithGame();
  Click(1054);
  Click(1054);
  EXPECT_EQ(browser.calls.size(), 2u);
}

// ---- Add ----

TEST_F(MainDialogTest, AddPutsAListedScriptIntoTheSortedList) {
  StartWithGame({"x.rms", "a.rms"});
  window.control(1049).text = "x.rms";
  EXPECT_EQ(Click(1050), 0);
  window.control(1049).text = "a.rms";
  Click(1050);
  EXPECT_EQ(window.entries(1048), (std::vector<std::string>{"a.rms", "x.rms"}));
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(fs.CurrentFolder(), kGame);  // back where it was
}

TEST_F(MainDialogTest, AddTheSameNameTwiceKeepsBoth) {
  StartWithGame({"a.rms"});
  window.control(1049).text = "a.rms";
  Click(1050);
  Click(1050);
  EXPECT_EQ(window.entries(1048), (std::vector<std::string>{"a.rms", "a.rms"}));
}

TEST_F(MainDialogTest, AddOfATypedNameThatExistsButIsNotOffered) {
  StartWithGame({"a.rms"});
  fs.AddFile(std::string(kGame) + "\\random\\later.rms", "");  // after the fill
  window.control(1049).text = "LATER.rms";                     // letter case does not matter
  Click(1050);
  EXPECT_EQ(window.entries(1048), std::vector<std::string>{"LATER.rms"});  // as typed
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(MainDialogTest, AddOfAMissingOrEmptyNameSaysFileNotFound) {
  StartWithGame({"a.rms"});
  fs.AddFile(std::string(kGame) + "\\outside.rms", "");  // in the game folder, not in random
  for (const char* name : {"missing.rms", "", "outside.rms"}) {
    SCOPED_TRACE(name);
    window.messages.clear();
    window.control(1049).text = name;
    Click(1050);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].text, "File not found");
    EXPECT_EQ(window.messages[0].caption, "Error");
    EXPECT_EQ(window.messages[0].icon, MessageIcon::kError);
    EXPECT_TRUE(window.messages[0].owned);
  }
  EXPECT_TRUE(window.entries(1048).empty());
  EXPECT_EQ(fs.CurrentFolder(), kGame);
}

TEST_F(MainDialogTest, AddReadsOnlyTheChoosersText) {
  StartWithGame({"a.rms"});
  window.control(1051).text = "C:\\Elsewhere";  // not read by Add
  window.control(1049).text = "a.rms";
  Click(1050);
  EXPECT_EQ(window.entries(1048), std::vector<std::string>{"a.rms"});
}

}  // namespace
}  // namespace tolvenek
