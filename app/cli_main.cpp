// tolvenek-cli: the dialog's "Generate script" from the command line, for
// players on Linux, for scripts and for tests.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli_diagnostics.h"
#include "app/generation_job.h"
#include "base/letter_case.h"
#include "gamedata/catalogue.h"
#include "install/custom_scripts.h"
#include "install/game_folder.h"
#include "install/game_search.h"
#include "pack/build_pack.h"
#include "pack/pack_header.h"
#include "pack/pack_paths.h"
#include "platform/file_system.h"
#include "platform/registry.h"

namespace tolvenek {
namespace {

constexpr std::string_view kVersion = "1.3";
constexpr std::string_view kUsage =
    "usage: tolvenek-cli [OPTION]... {--map=LABEL | --group=NAME | --all |\n"
    "                                 --custom=NAME}...\n"
    "       tolvenek-cli [--game-folder=DIR] --list\n"
    "       tolvenek-cli [--game-folder=DIR] --show=NAME\n"
    "       tolvenek-cli --help | --version";

constexpr std::string_view kHelpIntro =
    "Writes one pack script into the game's random folder. When the game runs it,\n"
    "the pack picks one of the chosen maps, each with a near-equal chance.\n"
    "\n"
    "An option with a value takes it as --opt=VALUE or --opt VALUE; a value that\n"
    "starts with '-' only as --opt=VALUE or --opt -- VALUE. -- ends the options.";

constexpr std::string_view kHelpOutro =
    "Exit codes: 0 written (or listed), 1 the pack could not be written (the\n"
    "reason on standard error), 2 the command line is wrong. One run at a time\n"
    "writes into a random folder; a second one meanwhile fails at once.";

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Everything the command line asks for.
struct CliRequest {
  std::string game_folder;
  bool folder_given = false;
  bool list = false;
  bool help = false;
  bool version = false;
  SelectionFlags selection{};
  std::vector<std::string> custom;
  std::string output = "sample.rms";
  bool force = false;
  bool dry_run = false;
  bool strict = false;
  std::string show;  // --show's pack: a name in the random folder, or a path
  bool show_given = false;
  std::string first_pack_option;  // the first option given that makes a pack
};

// One option of the command line. A new option is one more row of CliOptions;
// --help is printed from the rows, and the man page must list it too.
struct CliOption {
  std::string_view name;        // "--map"
  char short_name;              // 'V' for -V, or 0
  std::string_view value_name;  // "LABEL"; empty for an option without a value
  bool makes_pack;              // refused beside --list
  std::string_view help;        // for --help; '\n' starts another line
  // Takes the option into `request`; "" or the problem, a usage error.
  std::string (*apply)(CliRequest& request, const std::string& value);
};

size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Up to three of `names` nearest to `wanted` (letter case ignored), nearest
// first, quoted and joined with ", ". Names further off than `limit` edits
// and `excluded` itself are left out.
std::string ClosestNames(std::string_view wanted, const std::vector<std::string_view>& names,
                         size_t limit, std::string_view excluded = {}) {
  std::vector<std::pair<size_t, std::string_view>> scored;
  for (std::string_view name : names) {
    const size_t distance = EditDistance(AsciiLowered(wanted), AsciiLowered(name));
    if (distance <= limit && !EqualIgnoringCase(name, excluded)) scored.push_back({distance, name});
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text;
  for (size_t i = 0; i < scored.size() && i < 3; ++i) {
    text += (i ? ", \"" : "\"") + std::string(scored[i].second) + "\"";
  }
  return text;
}

std::string ApplyMap(CliRequest& request, const std::string& value) {
  const std::string wanted = AsciiLowered(value);
  const auto& rows = BuiltinCatalogue();
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const CatalogueRow& r) {
    return AsciiLowered(r.label) == wanted;
  });
  if (row == rows.end()) {
    std::vector<std::string_view> labels;
    for (const CatalogueRow& r : rows) labels.push_back(r.label);
    return "no built-in map \"" + value + "\"; closest: " + ClosestNames(value, labels, SIZE_MAX);
  }
  request.selection[size_t(row - rows.begin())] = true;
  return "";
}

std::string ApplyGroup(CliRequest& request, const std::string& value) {
  const std::string wanted = AsciiLowered(value);
  bool known = false;
  for (size_t r = 0; r < BuiltinCatalogue().size(); ++r) {
    if (AsciiLowered(GroupName(BuiltinCatalogue()[r].group)) == wanted) {
      request.selection[r] = true;
      known = true;
    }
  }
  if (known) return "";
  return "no group \"" + value +
         "\"; the groups are \"Blind Random\", \"Star Wars Locale\" and \"Miscellaneous\"";
}

const std::vector<CliOption>& CliOptions() {
  static const std::vector<CliOption> options = {
      {"--game-folder", 0, "DIR", false,
       "the game's folder, the one holding\n"
       "battlegrounds_x1.exe; found by itself when left out",
       [](CliRequest& r, const std::string& value) {
         r.game_folder = value;
         r.folder_given = true;
         return std::string();
       }},
      {"--map", 0, "LABEL", true, "a built-in map by its label, letter case ignored;\nrepeatable",
       ApplyMap},
      {"--group", 0, "NAME", true,
       "every map of a group: \"Blind Random\",\n"
       "\"Star Wars Locale\" or \"Miscellaneous\"; repeatable",
       ApplyGroup},
      {"--all", 0, "", true, "all 46 built-in maps",
       [](CliRequest& r, const std::string&) {
         r.selection.fill(true);
         return std::string();
       }},
      {"--custom", 0, "NAME", true, "a script of the random folder; repeatable",
       [](CliRequest& r, const std::string& value) {
         r.custom.push_back(value);
         return std::string();
       }},
      {"--output", 0, "NAME", true,
       "the pack's file name in the random folder\n(default sample.rms)",
       [](CliRequest& r, const std::string& value) {
         r.output = value;
         return std::string();
       }},
      {"--force", 0, "", true,
       "replace a file at the output name even when it is\n"
       "not a pack made by Tolvenek (a script of your own)",
       [](CliRequest& r, const std::string&) {
         r.force = true;
         return std::string();
       }},
      {"--dry-run", 0, "", true,
       "everything but writing: the pool in order with\n"
       "its chances, then the warnings; nothing changes",
       [](CliRequest& r, const std::string&) {
         r.dry_run = true;
         return std::string();
       }},
      {"--strict", 0, "", true, "refuse a pool with any warning: nothing is\nwritten, exit 1",
       [](CliRequest& r, const std::string&) {
         r.strict = true;
         return std::string();
       }},
      {"--show", 0, "NAME", false,
       "read a pack back (a name in the random folder,\n"
       "or a path): its maps, their chances, and whether\n"
       "it is intact; exit 1 when damaged or no pack",
       [](CliRequest& r, const std::string& value) {
         r.show = value;
         r.show_given = true;
         return std::string();
       }},
      {"--list", 0, "", false,
       "the game folder in use and how it was found, the\n"
       "built-in maps and the random folder's scripts\n"
       "(packs made by Tolvenek marked as such)",
       [](CliRequest& r, const std::string&) {
         r.list = true;
         return std::string();
       }},
      {"--help", 'h', "", false, "this help",
       [](CliRequest& r, const std::string&) {
         r.help = true;
         return std::string();
       }},
      {"--version", 'V', "", false, "the version, and the one packs name in their\nbanner",
       [](CliRequest& r, const std::string&) {
         r.version = true;
         return std::string();
       }},
  };
  return options;
}

std::string HelpText() {
  constexpr size_t kColumn = 26;
  std::string text = std::string(kUsage) + "\n\n" + std::string(kHelpIntro) + "\n\n";
  for (const CliOption& option : CliOptions()) {
    std::string left = "  ";
    if (option.short_name) {
      left += '-';
      left += option.short_name;
      left += ", ";
    } else {
      left += "    ";
    }
    left += option.name;
    if (!option.value_name.empty()) {
      left += '=';
      left += option.value_name;
    }
    if (left.size() + 2 > kColumn) {  // too long: the help starts on the next line
      text += left + "\n";
      left.clear();
    }
    left.resize(kColumn, ' ');
    std::string_view help = option.help;
    for (size_t start = 0; start <= help.size();) {
      size_t end = help.find('\n', start);
      if (end == std::string_view::npos) end = help.size();
      text += (start == 0 ? left : std::string(kColumn, ' '));
      text += std::string(help.substr(start, end - start)) + "\n";
      start = end + 1;
    }
  }
  return text + "\n" + std::string(kHelpOutro) + "\n";
}

int UsageError(const std::string& problem) {
  std::cerr << "tolvenek-cli: " << problem << "\n" << kUsage << "\n";
  return kExitUsage;
}

bool LooksLikeOption(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

const CliOption* FindOption(std::string_view arg) {
  for (const CliOption& option : CliOptions()) {
    if (arg == option.name) return &option;
    if (option.short_name && arg.size() == 2 && arg[0] == '-' && arg[1] == option.short_name) {
      return &option;
    }
  }
  return nullptr;
}

// Fills `request` from `args` by GNU habits. "" or the problem (a usage error).
std::string ParseCommandLine(const std::vector<std::string>& args, CliRequest* request) {
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || !LooksLikeOption(arg)) {
      return "unexpected argument \"" + arg + "\"";
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const CliOption* option = FindOption(name);
    if (!option) return "unknown option \"" + name + "\"";

    std::string value;
    if (option->value_name.empty()) {
      if (equals != std::string::npos) return name + " takes no value";
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 2 < args.size() && args[i + 1] == "--") {
      value = args[i + 2];
      i += 2;
      options_ended = true;
    } else if (i + 1 < args.size() && !LooksLikeOption(args[i + 1])) {
      value = args[++i];
    } else if (i + 1 < args.size()) {
      return name + " needs a value (one that starts with '-' as " + name + "=" +
             std::string(option->value_name) + ")";
    } else {
      return name + " needs a value";
    }
    if (std::string problem = option->apply(*request, value); !problem.empty()) return problem;
    if (option->makes_pack && request->first_pack_option.empty()) {
      request->first_pack_option = name;
    }
  }
  return "";
}

// Rows of cells: on a terminal in columns padded with blanks below an indent,
// otherwise (piped) the cells of a row joined by tabs, for cut and awk.
void PrintRows(const std::vector<std::vector<std::string>>& rows, bool aligned) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const auto& row : rows) {
    std::string line = aligned ? "  " : "";
    for (size_t c = 0; c < row.size(); ++c) {
      if (c > 0) line += aligned ? std::string(widths[c - 1] - row[c - 1].size() + 2, ' ') : "\t";
      line += row[c];
    }
    std::cout << line << "\n";
  }
}

// Names in the order of the dialog's sorted list, which sorts the names as
// the dialog sees them (in the Windows code page); a name that code page
// cannot hold sorts as it is.
class DialogOrder {
 public:
  explicit DialogOrder(FileSystem& fs) : fs_(fs) {}
  void Insert(std::string name) {
    ansi_.push_back(fs_.AnsiName(name).value_or(name));
    names_.push_back(std::move(name));
  }
  // Where each name would stand had it been added to the list in turn:
  // thousands of names given out of order would cost a square of inserts.
  std::vector<std::string> TakeNames() {
    std::vector<std::string> sorted;
    sorted.reserve(names_.size());
    for (const size_t n : SortedListOrder(ansi_)) sorted.push_back(std::move(names_[n]));
    names_.clear();
    ansi_.clear();
    return sorted;
  }

 private:
  FileSystem& fs_;
  std::vector<std::string> names_;  // as given
  std::vector<std::string> ansi_;   // as the dialog sees them
};

void PrintList(FileSystem& fs, const std::string& folder, const std::string& how) {
  const bool aligned = isatty(STDOUT_FILENO) == 1;
  std::cout << "Game folder: " << fs.DisplayPath(folder) << " (" << how << ")\n";
  std::cout << "Built-in maps (group, label, resource id):\n";
  std::vector<std::vector<std::string>> rows;
  for (const CatalogueRow& row : BuiltinCatalogue()) {
    rows.push_back(
        {std::string(GroupName(row.group)), std::string(row.label), std::to_string(row.id)});
  }
  PrintRows(rows, aligned);
  ScriptListing listing = ListCustomScripts(fs, folder);
  if (!listing.warning.empty()) std::cerr << "tolvenek-cli: " << listing.warning << "\n";
  DialogOrder sorted(fs);
  for (std::string& name : listing.names) sorted.Insert(std::move(name));
  const PackPaths paths = MakePackPaths(folder);
  std::cout << "Custom scripts in " << fs.DisplayPath(paths.random_folder) << ":\n";
  rows.clear();
  for (const std::string& name : sorted.TakeNames()) {
    // A pack offered as a map would collide with the pack it goes into.
    if (IsPackFile(fs, paths.Script(name))) {
      rows.push_back({name, "(pack made by Tolvenek)"});
    } else {
      rows.push_back({name});
    }
  }
  PrintRows(rows, aligned);
}

// "File not found" as the dialog's "Add" says it, with the file and the
// nearest names of the random folder.
std::string MissingCustomScript(FileSystem& fs, const std::string& folder,
                                const std::string& name) {
  std::string message =
      std::string(kFileNotFound) + ": " + fs.DisplayPath(MakePackPaths(folder).Script(name));
  const ScriptListing listing = ListCustomScripts(fs, folder);
  std::vector<std::string_view> names(listing.names.begin(), listing.names.end());
  // Every name there ends in ".rms", so a name without it is compared with it.
  const std::string wanted = IsRmsName(name) ? name : name + ".rms";
  const std::string closest =
      ClosestNames(wanted, names, std::max<size_t>(wanted.size() / 4, 2), name);
  if (!closest.empty()) message += "; did you mean " + closest + "?";
  return message;
}

// The problem with `folder`, given with --game-folder, or "" when it is a game
// folder (it is then the current folder). Never the current folder instead: a
// typo there would write the pack into whatever game folder we stand in.
std::string CheckGameFolder(FileSystem& fs, const std::string& folder) {
  if (folder.empty()) return "No game folder given: --game-folder is empty";
  if (!fs.SetCurrentFolder(folder)) {
    FsError error = FsError::kOk;
    const bool file = fs.OpenForReading(folder, &error) != nullptr;
    return "Cannot enter the game folder: " + fs.DisplayPath(folder) + ": " +
           (file                  ? "not a folder"
            : fs.IsFolder(folder) ? "access denied"
                                  : "no such folder");
  }
  const std::string where = fs.DisplayPath(fs.CurrentFolder());
  FsError error = FsError::kOk;
  if (fs.OpenForReading(std::string(kGameExecutable), &error)) return "";
  if (error == FsError::kNotFound) {
    return "No " + std::string(kGameExecutable) + " in the game folder: " + where;
  }
  return "Cannot open " + std::string(kGameExecutable) + " in the game folder: " + where + ": " +
         std::string(DescribeFsError(error));
}

// --dry-run: the checks of a build and the warnings, without writing.
int DryRun(const CliRequest& request, const std::vector<PoolScript>& scripts, const Status& loaded,
           const std::string& pack_shown) {
  std::string problem = loaded.message;
  if (scripts.empty() && problem.empty()) problem = "Select at least one map";
  if (problem.empty() && request.output.size() > kMaxOutputNameLength) {
    problem = "File name exceeds 20 characters";
  }
  if (problem.empty()) problem = CheckOutputName(request.output).message;
  if (!problem.empty()) {
    std::cerr << "tolvenek-cli: " << problem << "\n";
    return kExitFailed;
  }
  std::cout << "Pool of " << pack_shown << ":\n";
  PrintPool(std::cout, scripts);
  const int warnings = PrintPoolWarnings(std::cerr, scripts, pack_shown);
  std::cout << "Dry run: nothing written; " << warnings
            << (warnings == 1 ? " warning" : " warnings") << "\n";
  return request.strict && warnings > 0 ? kExitFailed : 0;
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::cerr << kUsage << "\nTry 'tolvenek-cli --help' for more.\n";
    return kExitUsage;
  }
  CliRequest request;
  if (std::string problem = ParseCommandLine(args, &request); !problem.empty()) {
    return UsageError(problem);
  }
  if (request.help) {
    std::cout << HelpText();
    return 0;
  }
  if (request.version) {
    constexpr std::string_view kBannerStart = "/* This script was generated by ";
    std::string_view banner = kPackBanner;
    banner.remove_prefix(kBannerStart.size());
    banner.remove_suffix(3);
    std::cout << "tolvenek-cli " << kVersion << "\npacks' banner: " << banner << "\n";
    return 0;
  }
  if (request.list && !request.first_pack_option.empty()) {
    return UsageError("--list cannot be combined with " + request.first_pack_option);
  }
  if (request.show_given && (request.list || !request.first_pack_option.empty())) {
    return UsageError("--show cannot be combined with " +
                      (request.list ? std::string("--list") : request.first_pack_option));
  }
  if (request.show_given && request.show.empty()) return UsageError("--show needs a name");

  FileSystem& fs = SystemFileSystem();
  // A path names the pack itself, read before any game folder is looked for.
  if (request.show_given && request.show.find_first_of("/\\") != std::string::npos) {
    return ShowPack(fs, request.show, fs.DisplayPath(request.show), std::cout, std::cerr);
  }

  std::string how = "given with --game-folder";
  if (!request.folder_given) {
#ifdef _WIN32
    // As the dialog finds it, else the current folder.
    request.game_folder = DetectGameFolder(fs, SystemRegistry());
    how = request.game_folder.empty() ? "the current folder" : "the registry or an install folder";
#else
    const GameSearch search = FindGameFolder(fs, SystemSearchEnvironment(fs));
    if (search.folder.empty()) {
      std::cerr << "tolvenek-cli: " << GameNotFoundMessage(search) << "\n";
      return kExitFailed;
    }
    request.game_folder = search.folder;
    how = search.how;
#endif
  } else if (std::string problem = CheckGameFolder(fs, request.game_folder); !problem.empty()) {
    std::cerr << "tolvenek-cli: " << problem << "\n";
    return kExitFailed;
  }
  const std::string folder = EnterGameFolder(fs, request.game_folder);
  const PackPaths paths = MakePackPaths(folder, request.output);
  if (request.list) {
    PrintList(fs, folder, how);
    return 0;
  }
  if (request.show_given) {
    const std::string path = paths.Script(request.show);
    return ShowPack(fs, path, fs.DisplayPath(path), std::cout, std::cerr);
  }

  // The names are checked here and read by the job: one listing of the random
  // folder serves both, whatever letter case the names are given in.
  const std::unique_ptr<FolderListingHold> hold = fs.HoldFolderListings();
  PackJob job;
  job.game_folder = folder;
  job.selection = request.selection;
  job.output_name = request.output;
  job.replace_any = request.force;
  {
    DialogOrder custom(fs);
    // The same place the dialog's sorted list would give each.
    for (const std::string& name : request.custom) custom.Insert(name);
    job.custom_names = custom.TakeNames();
  }
  // A missing or unusual script is told of before anything else, in the order
  // given. Looked for only when a run fails, so that a run that succeeds
  // opens each script once.
  const auto missing_script = [&]() -> std::string {
    for (const std::string& name : request.custom) {
      FsError error = FsError::kOk;
      if (CustomScriptExists(fs, folder, name, &error)) continue;
      // Only a missing script (or a folder, as "Add" finds none there) is "not
      // found"; anything else says what stands in the way.
      const bool missing = error == FsError::kNotFound || error == FsError::kPathNotFound ||
                           error == FsError::kIsFolder;
      return missing ? MissingCustomScript(fs, folder, name)
                     : "Cannot open " + ShownInRandom(name) + ": " +
                           fs.DisplayPath(paths.Script(name)) + ": " +
                           std::string(DescribeFsError(error));
    }
    return "";
  };

  // The player hears what a pack would lose or break before it is written.
  const std::string pack_shown = fs.DisplayPath(paths.target);
  if (request.dry_run) {
    if (const std::string missing = missing_script(); !missing.empty()) {
      std::cerr << "tolvenek-cli: " << missing << "\n";
      return kExitFailed;
    }
    std::vector<PoolScript> scripts;
    const Status loaded = LoadPoolScripts(fs, folder, job.selection, job.custom_names, &scripts);
    return DryRun(request, scripts, loaded, pack_shown);
  }
  // The job reads each script once; the warnings come from those same bytes.
  // Named here, under this thread's hold on the folder listings: the look
  // itself runs on a thread of its own and needs nothing but the maps.
  std::vector<PoolScript> scripts = PoolPlaces(fs, folder, job.selection, job.custom_names);
  job.inspect.map = [&](size_t n, const MapSections& map) {
    if (n < scripts.size()) AnalysePoolScript(map, &scripts[n]);
  };
  job.inspect.verdict = [&]() -> Status {
    const int warnings = PrintPoolWarnings(std::cerr, scripts, pack_shown);
    if (!request.strict || warnings == 0) return {};
    return Failed(StatusKind::kRefused, "--strict: " + std::to_string(warnings) +
                                            (warnings == 1 ? " warning" : " warnings") +
                                            "; nothing written");
  };

  const JobOutcome outcome = RunGenerationJob(fs, job);
  if (outcome.failed) {
    const std::string missing = missing_script();
    std::cerr << "tolvenek-cli: " << (missing.empty() ? outcome.detailed : missing) << "\n";
    return kExitFailed;
  }
  std::cout << outcome.message << "\n" << outcome.written_path << "\n";
  return 0;
}

}  // namespace
}  // namespace tolvenek

int main(int argc, char** argv) {
  int code = 0;
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    code = tolvenek::Run(args);
  } catch (const std::bad_alloc&) {
    std::cerr << "tolvenek-cli: " << tolvenek::kNotEnoughMemory << "\n";
    return tolvenek::kExitFailed;
  }
  // A full or closed standard output is a failure, not a silent success.
  if (!std::cout.flush()) {
    std::cerr << "tolvenek-cli: cannot write to standard output\n";
    return code == 0 ? tolvenek::kExitFailed : code;
  }
  return code;
}
