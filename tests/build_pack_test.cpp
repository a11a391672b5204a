// The builder on a real (temporary) game folder.
#include "pack/build_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/status_record.h"
#include "pack/pack_header.h"
#include "tests/support/drs_writer.h"
#include "tests/support/temp_folder.h"

namespace tolvenek {
namespace {

const BuiltinMap kDesert = {54201, "Desert"};
const BuiltinMap kMissingMap = {54228, "Team Space Satellites"};

class BuildPackTest : public ::testing::Test {
 protected:
  BuildPackTest() {
    game_.Write("data/gamedata_x1.drs",
                BuildDrsArchive({{54201, "<PLAYER_SETUP>\r\ndesert\r\n"}, {54103, "land"}}));
    game_.Write("random/a.rms", "<PLAYER_SETUP>\r\ncustom a\r\n");
  }

  // Runs one build.
  Status Run(std::vector<BuiltinMap> builtin, std::vector<std::string> custom,
             std::string output = "pack.rms", const StopFlag* stop = nullptr) {
    PackJob job;
    job.game_folder = game_.path();
    for (const BuiltinMap& map : builtin) {
      const auto& rows = BuiltinCatalogue();
      const auto row = std::find_if(rows.begin(), rows.end(),
                                    [&](const CatalogueRow& r) { return r.id == map.id; });
      job.selection[size_t(row - rows.begin())] = true;
    }
    job.custom_names = std::move(custom);
    job.output_name = std::move(output);
    return BuildPackScript(SystemFileSystem(), job, LoadedArchive{nullptr, "land"}, stop);
  }

  // Runs one build and returns the failure's text as the player's box holds
  // it ("" when it succeeded).
  std::string Build(std::vector<BuiltinMap> builtin, std::vector<std::string> custom,
                    std::string output = "pack.rms") {
    const Status status = Run(std::move(builtin), std::move(custom), std::move(output));
    if (status.ok()) return "";
    StatusRecord record;
    SetStatus(record, status.message);
    return std::string(record.Text());
  }

  TempFolder game_;
};

TEST_F(BuildPackTest, WritesThePackAndReplacesAnOldOneWhole) {
  game_.Write("random/pack.rms", std::string(kPackBannerStart) + std::string(100000, 'x'));
  EXPECT_EQ(Build({kDesert}, {"a.rms"}), "");
  const std::string pack = game_.Read("random/pack.rms");
  EXPECT_EQ(pack.rfind(std::string(kPackBanner) + "\r\n", 0), 0u);
  EXPECT_NE(pack.find("Maps included in this pack: Desert, a.rms"), std::string::npos);
  EXPECT_NE(pack.find("\r\nif ZOQ_MAP1\r\n\r\ncustom a\r\n\r\nendif\r\n"), std::string::npos);
  EXPECT_EQ(pack.find('x'), std::string::npos);
  EXPECT_EQ(pack.substr(pack.size() - 9), "\r\nendif\r\n");
  EXPECT_FALSE(std::filesystem::exists(game_ / "random/ZOQ_TMP_FILE.tmp"));
}

TEST_F(BuildPackTest, RefusesBadChoicesBeforeTouchingAnything) {
  const std::string name24(20, 'n');
  struct Case {
    const char* what;
    std::vector<BuiltinMap> builtin;
    std::vector<std::string> custom;
    std::string output;
    std::string message;
  };
  // Desert alone into a pack named `output`, refused with `message`.
  const auto named = [](const char* what, std::string output, std::string message) {
    return Case{what, {kDesert}, {}, std::move(output), std::move(message)};
  };
  const auto windows = [&](const char* what, std::string output, std::string why) {
    return named(what, std::move(output), "File name cannot be used on Windows: " + why);
  };
  // Desert and the custom script `name` into pack.rms, refused with `message`.
  const auto custom = [](const char* what, std::string name, std::string message) {
    return Case{what, {kDesert}, {std::move(name)}, "pack.rms", std::move(message)};
  };
  const std::string plain = "File name must be a plain file name inside the random folder";
  const Case cases[] = {
      {"empty pool", {}, {}, "pack.rms", "Select at least one map"},
      {"empty pool wins over a long name", {}, {}, std::string(30, 'n'), "Select at least one map"},
      named("25 characters", name24 + "x.rms", "File name exceeds 20 characters"),
      named("empty name", "", "Cannot write file"),
      named("a folder part", "..\\up.rms", plain),
      named("a drive", "C:up.rms", plain),
      named("dot dot", "..", plain),
      named("the temporary file's name", "zoq_tmp_file.TMP",
            "ZOQ_TMP_FILE.tmp is Tolvenek's own temporary file; choose another name"),
      named("the lock file's name", "ZOQ_TMP_LOCK.TMP",
            "ZOQ_TMP_LOCK.tmp is Tolvenek's own temporary file; choose another name"),
      // Names Windows cannot hold: the pack would be unreachable there.
      windows("a star", "a*.rms", "it holds the character '*'"),
      windows("a question mark", "a?.rms", "it holds the character '?'"),
      windows("a quote", "a\".rms", "it holds the character '\"'"),
      windows("a bar", "a|b.rms", "it holds the character '|'"),
      windows("less than", "<a.rms", "it holds the character '<'"),
      windows("greater than", "a>.rms", "it holds the character '>'"),
      windows("a tab", "a\tb.rms", "it holds a control character"),
      windows("a line feed", "a\n.rms", "it holds a control character"),
      windows("a trailing dot", "pack.rms.", "it ends in a dot or a space"),
      windows("a trailing space", "pack.rms ", "it ends in a dot or a space"),
      windows("the temporary file with a trailing dot", "ZOQ_TMP_FILE.tmp.",
              "it ends in a dot or a space"),
      windows("CON", "CON", "CON is a device name"),
      windows("nul.rms", "nul.rms", "nul is a device name"),
      windows("Com1 with a space", "Com1 .rms", "Com1 is a device name"),
      windows("LPT9", "LPT9.txt", "LPT9 is a device name"),
      windows("aux", "aux.a.b", "aux is a device name"),
      windows("the temporary file's short name", "ZOQ_TM~1.TMP",
              "it may be the short name of Tolvenek's temporary file"),
      custom("a custom name closing the header's comment", "sub/*/x.rms",
             "Script name random\\sub/*/x.rms cannot be used on Windows: it holds the character "
             "'*'"),
      custom("a custom name that is a device", "prn.rms",
             "Script name random\\prn.rms cannot be used on Windows: prn is a device name"),
      custom("a custom name aliasing the temporary file", "zoq_tm~1.tmp",
             "Script name random\\zoq_tm~1.tmp cannot be used on Windows: it may be the short "
             "name of Tolvenek's temporary file"),
      custom("a custom name in a folder named like the temporary file", "ZOQ_TMP_FILE.tmp/a.rms",
             "Cannot open random\\ZOQ_TMP_FILE.tmp/a.rms"),
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Build(c.builtin, c.custom, c.output), c.message) << c.what;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(game_ / "random"), {}), 1)
        << c.what;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(game_.path()), {}), 2) << c.what;
  }
  // 24 characters is the longest name taken; names close to the refused ones
  // are fine.
  for (const std::string& name :
       {name24 + ".rms", std::string("CONSOLE.rms"), std::string("COM10"), std::string("a~1.rms"),
        std::string(".rms"), std::string("con-2.rms")}) {
    EXPECT_EQ(Build({kDesert}, {}, name), "") << name;
  }
}

TEST_F(BuildPackTest, AFailedBuildLeavesTheTargetAsItWas) {
  struct Case {
    const char* what;
    std::vector<BuiltinMap> builtin;
    std::vector<std::string> custom;
    std::string message;
  } cases[] = {
      {"custom script missing", {kDesert}, {"gone.rms"}, "Cannot open random\\gone.rms"},
      {"custom script outside the random folder",
       {},
       {"..\\random\\a.rms"},
       "Cannot open random\\..\\random\\a.rms"},
      {"the temporary pack itself",
       {},
       {"zoq_tmp_file.tmp"},
       "Cannot open random\\zoq_tmp_file.tmp"},
      {"built-in map missing from the archive",
       {kMissingMap},
       {},
       "gamedata_x1.drs has no resource 54228. Make sure game path is correct"},
      {"a long name stays terminated",
       {},
       {std::string(250, 'q')},
       "Cannot open random\\" + std::string(232, 'q') + "..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Build(c.builtin, c.custom), c.message) << c.what;
    EXPECT_FALSE(std::filesystem::exists(game_ / "random/pack.rms")) << c.what;
    const std::string old_pack = std::string(kPackBannerStart) + " old pack";
    game_.Write("random/pack.rms", old_pack);
    EXPECT_EQ(Build(c.builtin, c.custom), c.message) << c.what;
    EXPECT_EQ(game_.Read("random/pack.rms"), old_pack) << c.what;
    std::filesystem::remove(game_ / "random/pack.rms");
    // The run removed the temporary file it had made.
    EXPECT_FALSE(std::filesystem::exists(game_ / "random/ZOQ_TMP_FILE.tmp")) << c.what;
  }
}

TEST_F(BuildPackTest, AFailureSaysItsKindAndKeepsTheSystemsDetail) {
  FileSystem& fs = SystemFileSystem();
  const std::string random = JoinPath(game_.path(), "random");
  const StopFlag raised{true};
  struct Case {
    const char* what;
    Status status;
    StatusKind kind;
    std::string message, where, why;
  };
  std::vector<Case> cases = {
      {"no map", Run({}, {}), StatusKind::kRefused, "Select at least one map", "", ""},
      {"a bad name", Run({kDesert}, {}, "a:b.rms"), StatusKind::kRefused,
       "File name must be a plain file name inside the random folder", "", ""},
      {"a missing script", Run({}, {"gone.rms"}), StatusKind::kFileFailed,
       "Cannot open random\\gone.rms", fs.DisplayPath(JoinPath(random, "gone.rms")),
       "file not found"},
      {"stopped", Run({kDesert}, {}, "pack.rms", &raised), StatusKind::kStopped,
       std::string(kBuildStopped), "", ""},
  };
  FsError error = FsError::kOk;
  const std::unique_ptr<FolderLock> lock = fs.LockFolder(random, &error);
  ASSERT_NE(lock, nullptr);
  cases.push_back({"another run writes", Run({kDesert}, {}), StatusKind::kBusy,
                   std::string(kAnotherRunIsWriting), fs.DisplayPath(random), ""});
  for (const Case& c : cases) {
    EXPECT_EQ(c.status.kind, c.kind) << c.what;
    EXPECT_EQ(c.status.message, c.message) << c.what;
    EXPECT_EQ(c.status.where, c.where) << c.what;
    EXPECT_EQ(c.status.why, c.why) << c.what;
  }
}

TEST_F(BuildPackTest, AMissingRandomFolderEndsTheBuildInsideTheGameFolder) {
  std::filesystem::remove_all(game_ / "random");
  EXPECT_EQ(Build({kDesert}, {}), "Cannot write file");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(game_.path()), {}), 1);
}

TEST_F(BuildPackTest, ATargetThatIsAFolderCannotBeWritten) {
  std::filesystem::create_directories(game_ / "random/pack.rms");
  EXPECT_EQ(Build({kDesert}, {}), "Cannot write file");
  EXPECT_TRUE(std::filesystem::is_directory(game_ / "random/pack.rms"));
}

// The look at the maps sees each map once, in pool order, and gives its
// verdict after the last, whether it runs on the job's thread (a small pool)
// or beside it (a large one); a failing verdict keeps the old pack, and a
// job that fails while reading never asks for one.
TEST_F(BuildPackTest, TheLookSeesEveryMapOnceAndDecidesLast) {
  const std::string script = "<PLAYER_SETUP>\r\n" + std::string(100 * 1024, 'x') + "\r\n";
  std::vector<std::string> large;
  for (int i = 0; i < 8; ++i) {
    large.push_back("big" + std::to_string(i) + ".rms");
    game_.Write("random/" + large.back(), script);
  }
  std::vector<std::string> large_then_missing = large;
  large_then_missing.push_back("gone.rms");
  const Status refused = Failed(StatusKind::kRefused, "refused by the look");
  struct Case {
    const char* what;
    std::vector<std::string> custom;
    Status verdict;
    std::string failure;  // "" for none
    size_t verdicts;
  } cases[] = {
      {"small pool", {"a.rms"}, {}, "", 1},
      {"large pool", large, {}, "", 1},
      {"small pool, refused", {"a.rms"}, refused, "refused by the look", 1},
      {"large pool, refused", large, refused, "refused by the look", 1},
      {"large pool, a script missing", large_then_missing, {}, "Cannot open random\\gone.rms", 0},
  };
  const std::string old_pack = std::string(kPackBannerStart) + " old pack";
  for (const Case& c : cases) {
    game_.Write("random/pack.rms", old_pack);
    std::vector<size_t> looked;
    size_t verdicts = 0;
    bool looked_after_verdict = false;
    PackJob job;
    job.game_folder = game_.path();
    job.selection[0] = true;
    job.custom_names = c.custom;
    job.output_name = "pack.rms";
    job.inspect.map = [&](size_t n, const MapSections& map) {
      looked_after_verdict = looked_after_verdict || verdicts > 0;
      // Cut before it is looked at, on whichever thread.
      EXPECT_TRUE(map.Section(SectionKind::kPlayerSetup).has_value()) << c.what << " map " << n;
      looked.push_back(n);
    };
    job.inspect.verdict = [&] {
      ++verdicts;
      return c.verdict;
    };
    game_.Write("data/gamedata_x1.drs",
                BuildDrsArchive({{BuiltinCatalogue()[0].id, "<PLAYER_SETUP>\r\nfirst\r\n"}}));
    const Status status =
        BuildPackScript(SystemFileSystem(), job, LoadedArchive{nullptr, "land"}, nullptr);
    EXPECT_EQ(status.message, c.failure) << c.what;
    EXPECT_EQ(verdicts, c.verdicts) << c.what;
    EXPECT_FALSE(looked_after_verdict) << c.what;
    const size_t maps = 1 + c.custom.size();
    for (size_t n = 0; n < looked.size(); ++n) EXPECT_EQ(looked[n], n) << c.what;
    if (c.verdicts == 1) {
      EXPECT_EQ(looked.size(), maps) << c.what;
    }
    EXPECT_LT(looked.size(), c.verdicts == 1 ? maps + 1 : maps) << c.what;
    EXPECT_EQ(game_.Read("random/pack.rms") == old_pack, !c.failure.empty()) << c.what;
    EXPECT_FALSE(std::filesystem::exists(game_ / "random/ZOQ_TMP_FILE.tmp")) << c.what;
    if (c.failure.empty()) {
      // The maps cut beside the job make the pack they make on its thread.
      const std::string looked_at = game_.Read("random/pack.rms");
      job.inspect = {};
      EXPECT_TRUE(
          BuildPackScript(SystemFileSystem(), job, LoadedArchive{nullptr, "land"}, nullptr).ok());
      EXPECT_EQ(game_.Read("random/pack.rms"), looked_at) << c.what;
    }
  }
}

}  // namespace
}  // namespace tolvenek
