// tolvenek_bench: how close a pack job comes to merely copying its input.
//
// For each row it builds a game folder in a temporary place and then, in
// pairs and alternating which goes first, runs
//   pack - one whole tolvenek-cli process writing the row's pack;
//   copy - one `cat` process writing the same input bytes (the archive and
//          the custom scripts) into one file, then an fsync of that file and
//          of its folder, as the pack is flushed before it replaces the target.
// It prints, per row, the medians over the pairs of both times and of the
// wall-time ratio and the CPU-time ratio (user + system), and tolvenek-cli's
// largest peak resident memory against the input's size, each beside its aim.
//
//   tolvenek_bench [PAIRS] [ROW...]   (default 7 pairs, every row)
//
// TOLVENEK_CLI=PATH in the environment measures another build of the program;
// TOLVENEK_BENCH_KEEP=1 keeps each row's game folder and prints its command,
// to profile one row by hand.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gamedata/catalogue.h"
#include "tests/support/drs_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr double kWallAim = 1.2;
constexpr double kCpuAim = 1.5;
constexpr double kMemoryAllowance = 8e6;  // bytes above the input's size

// A script shaped like the game's: a preamble with the definitions include,
// seven sections, the land-resources include in some objects sections, and
// enough object and terrain blocks to reach about `size` bytes.
std::string MakeScript(int seed, size_t size, bool land_resources) {
  std::string preamble = "/* benchmark map " + std::to_string(seed) + " */\r\n" +
                         "#include_drs random_map.def 54000\r\n#const BENCH_TERRAIN " +
                         std::to_string(seed % 40) + "\r\n\r\n";
  std::string land = "<LAND_GENERATION>\r\nbase_terrain GRASS\r\n";
  std::string terrain = "<TERRAIN_GENERATION>\r\n";
  std::string objects = "<OBJECTS_GENERATION>\r\n";
  if (land_resources) objects += "#include_drs GBG_land_resources.inc 54103\r\n";
  const std::string tail =
      "<ELEVATION_GENERATION>\r\ncreate_elevation 4\r\n{\r\n  base_terrain GRASS\r\n}\r\n"
      "<CLIFF_GENERATION>\r\nmin_number_of_cliffs 2\r\n"
      "<CONNECTION_GENERATION>\r\ncreate_connect_all_players_land\r\n{\r\n"
      "  replace_terrain WATER SHALLOWS\r\n}\r\n";
  const std::string player = "<PLAYER_SETUP>\r\n  random_placement\r\n";
  size_t total =
      preamble.size() + player.size() + land.size() + terrain.size() + objects.size() + tail.size();
  for (int block = 0; total < size; ++block) {
    const std::string n = std::to_string((seed * 31 + block) % 97);
    std::string* part = nullptr;
    std::string text;
    switch (block % 4) {
      case 0:
        part = &land;
        text = "create_land\r\n{\r\n  terrain_type DIRT\r\n  number_of_tiles " + n +
               "0\r\n  land_position " + n + " 50\r\n}\r\n";
        break;
      case 1:
        part = &terrain;
        text = "create_terrain FOREST\r\n{\r\n  base_terrain GRASS\r\n  number_of_clumps " + n +
               "\r\n  set_avoid_player_start_areas\r\n}\r\n";
        break;
      default:
        part = &objects;
        text = "create_object ORE_MINE\r\n{\r\n  number_of_objects " + n +
               "\r\n  set_place_for_every_player\r\n  min_distance_to_players 7\r\n"
               "  max_distance_to_players 12\r\n}\r\n";
        break;
    }
    *part += text;
    total += text.size();
  }
  return preamble + player + land + terrain + objects + tail;
}

// A script of about `size` bytes whose preamble is a comment made of `count`
// '<' between spaces and short words, the worst case for cutting at '<'.
std::string MakeLessThanScript(size_t size, size_t count) {
  std::string preamble = "/* ";
  preamble.reserve(size);
  for (size_t i = 0; i < count; ++i) preamble += (i % 16 == 15) ? "<\r\n" : (i % 3 ? "< " : "<a");
  preamble += " */\r\n";
  const size_t rest = size > preamble.size() ? size - preamble.size() : 1024;
  return preamble + MakeScript(7, rest, true);
}

std::string LandResources() {
  std::string text;
  for (int i = 0; i < 6; ++i) {
    text += "create_object CARBON_ROCK\r\n{\r\n  set_place_for_every_player\r\n}\r\n";
  }
  return text;
}

void PutWord(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += char((value >> shift) & 0xFF);
}

// The entries' data first and their records (id, offset, size) after it, so
// that finding any id means reading past all the data.
std::string BuildRecordsLastArchive(const std::vector<tolvenek::DrsEntry>& entries) {
  std::string out = "bench archive, records at the end";
  out.resize(64, '\0');
  std::vector<uint32_t> offsets;
  for (const tolvenek::DrsEntry& entry : entries) {
    offsets.push_back(uint32_t(out.size()));
    out += entry.data;
  }
  out.resize((out.size() + 3) & ~size_t{3}, '\0');
  for (size_t i = 0; i < entries.size(); ++i) {
    PutWord(out, entries[i].id);
    PutWord(out, offsets[i]);
    PutWord(out, uint32_t(entries[i].data.size()));
  }
  return out;
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double CpuSeconds(const rusage& usage) {
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Timing {
  double wall = 0;
  double cpu = 0;
  long peak = 0;  // bytes
  bool ok = false;
};

// Runs `args` with standard output into `out_fd`, and standard error too
// unless `err_fd` is -1; false when it cannot start or does not exit with 0.
bool RunChild(const std::vector<std::string>& args, int out_fd, int err_fd, rusage* usage) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(out_fd, 1);
    if (err_fd >= 0) dup2(err_fd, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  return child > 0 && wait4(child, &status, 0, usage) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

Timing TimePack(const std::vector<std::string>& args) {
  Timing timing;
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  rusage usage{};
  const auto start = std::chrono::steady_clock::now();
  // Its warnings go where its output goes: a pool of thousands of maps
  // warns of each, and this table is what is read here.
  timing.ok = RunChild(args, null, null, &usage);
  timing.wall = Seconds(std::chrono::steady_clock::now() - start);
  close(null);
  timing.cpu = CpuSeconds(usage);
  timing.peak = usage.ru_maxrss * 1024L;  // Linux reports kilobytes
  return timing;
}

Timing TimeCopy(const std::vector<fs::path>& inputs, const fs::path& output) {
  Timing timing;
  std::vector<std::string> args = {"cat"};
  for (const fs::path& input : inputs) args.push_back(input.string());
  // The copy's CPU counts its open too: truncating the last copy frees its
  // pages, as the pack's replace frees those of the last pack.
  rusage before_open{}, opened{}, before{}, after{};
  getrusage(RUSAGE_SELF, &before_open);
  const auto start = std::chrono::steady_clock::now();
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return timing;
  getrusage(RUSAGE_SELF, &opened);
  rusage usage{};
  timing.ok = RunChild(args, out, -1, &usage);
  getrusage(RUSAGE_SELF, &before);
  timing.ok = fsync(out) == 0 && timing.ok;
  timing.ok = close(out) == 0 && timing.ok;
  const int folder = open(output.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  timing.ok = folder >= 0 && fsync(folder) == 0 && timing.ok;
  if (folder >= 0) close(folder);
  getrusage(RUSAGE_SELF, &after);
  timing.wall = Seconds(std::chrono::steady_clock::now() - start);
  timing.cpu = CpuSeconds(usage) + CpuSeconds(opened) - CpuSeconds(before_open) +
               CpuSeconds(after) - CpuSeconds(before);
  timing.peak = usage.ru_maxrss * 1024L;
  return timing;
}

// One row: a game folder, the command that packs it and the bytes it reads.
struct Setup {
  std::vector<std::string> pack_args;  // tolvenek-cli's arguments after the game folder
  std::vector<fs::path> inputs;        // what `cat` copies: the same bytes
  uint64_t input_bytes = 0;
  // A second command to compare the pack with instead of the copy, if any.
  std::vector<std::string> twin_args;
  std::string twin_name;
};

struct Row {
  const char* key;
  const char* what;
  double wall_aim;
  std::function<bool(const fs::path& game, Setup* setup)> make;
};

// The game folder's marker and an archive holding `entries`.
bool MakeGame(const fs::path& game, const std::string& archive, Setup* setup) {
  fs::create_directories(game / "data");
  fs::create_directories(game / "random");
  setup->inputs.push_back(game / "data/gamedata_x1.drs");
  setup->input_bytes += archive.size();
  return WriteFile(game / "battlegrounds_x1.exe", "") && WriteFile(setup->inputs[0], archive);
}

std::vector<tolvenek::DrsEntry> BuiltinEntries(size_t script_size) {
  std::vector<tolvenek::DrsEntry> entries = {{tolvenek::kLandResourcesId, LandResources()}};
  int seed = 0;
  for (const tolvenek::CatalogueRow& row : tolvenek::BuiltinCatalogue()) {
    entries.push_back({row.id, MakeScript(seed, script_size, seed % 3 == 0)});
    ++seed;
  }
  return entries;
}

// Custom scripts made by `make`, written into the random folder and named
// on the command line as `spell` spells them.
bool AddCustoms(const fs::path& game, int count, const std::function<std::string(int)>& make,
                const std::function<std::string(const std::string&)>& spell, Setup* setup,
                std::vector<std::string>* args) {
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Bench_%04d.rms", i);
    const std::string text = make(i);
    setup->inputs.push_back(game / "random" / name);
    setup->input_bytes += text.size();
    if (!WriteFile(setup->inputs.back(), text)) return false;
    args->push_back("--custom");
    args->push_back(spell(name));
  }
  return true;
}

std::string AsSpelt(const std::string& name) { return name; }
std::string OtherCase(const std::string& name) {
  std::string other = name;
  for (char& c : other)
    c = std::isupper(uint8_t(c)) ? char(std::tolower(uint8_t(c))) : char(std::toupper(uint8_t(c)));
  return other;
}

std::vector<Row> Rows() {
  const std::string small_archive =
      tolvenek::BuildDrsArchive({{tolvenek::kLandResourcesId, LandResources()}});
  return {
      {"readme", "46 built-in + 200 custom scripts of 30 KB", kWallAim,
       [](const fs::path& game, Setup* s) {
         s->pack_args = {"--all"};
         return MakeGame(game, tolvenek::BuildDrsArchive(BuiltinEntries(30 * 1024)), s) &&
                AddCustoms(
                    game, 200, [](int i) { return MakeScript(100 + i, 30 * 1024, i % 3 == 0); },
                    AsSpelt, s, &s->pack_args);
       }},
      {"custom1000", "1000 custom scripts of 30 KB", kWallAim,
       [small_archive](const fs::path& game, Setup* s) {
         return MakeGame(game, small_archive, s) &&
                AddCustoms(
                    game, 1000, [](int i) { return MakeScript(i, 30 * 1024, i % 3 == 0); }, AsSpelt,
                    s, &s->pack_args);
       }},
      {"script10mb", "one 10 MB script", kWallAim,
       [small_archive](const fs::path& game, Setup* s) {
         return MakeGame(game, small_archive, s) &&
                AddCustoms(
                    game, 1, [](int) { return MakeScript(1, 10'000'000, true); }, AsSpelt, s,
                    &s->pack_args);
       }},
      {"script100mb", "one 100 MB script", kWallAim,
       [small_archive](const fs::path& game, Setup* s) {
         return MakeGame(game, small_archive, s) &&
                AddCustoms(
                    game, 1, [](int) { return MakeScript(1, 100'000'000, true); }, AsSpelt, s,
                    &s->pack_args);
       }},
      {"lessthan", "one 10 MB script, 5 M '<' in its preamble", 1.5,
       [small_archive](const fs::path& game, Setup* s) {
         return MakeGame(game, small_archive, s) &&
                AddCustoms(
                    game, 1, [](int) { return MakeLessThanScript(10'000'000, 5'000'000); }, AsSpelt,
                    s, &s->pack_args);
       }},
      {"names5000", "5000 custom names in another letter case than on disk", kWallAim,
       [small_archive](const fs::path& game, Setup* s) {
         std::vector<std::string> exact;
         if (!MakeGame(game, small_archive, s) ||
             !AddCustoms(
                 game, 5000, [](int i) { return MakeScript(i, 2 * 1024, i % 3 == 0); }, OtherCase,
                 s, &s->pack_args)) {
           return false;
         }
         for (size_t i = 0; i < s->pack_args.size(); ++i) {
           s->twin_args.push_back(i % 2 ? OtherCase(s->pack_args[i]) : s->pack_args[i]);
         }
         s->twin_name = "the same job with exact names";
         return true;
       }},
      {"archive50mb", "46 built-in maps, archive of 50 MB with its records after the data",
       kWallAim,
       [](const fs::path& game, Setup* s) {
         s->pack_args = {"--all"};
         return MakeGame(game, BuildRecordsLastArchive(BuiltinEntries(1'085'000)), s);
       }},
      {"tiny", "a tiny job: one custom script of 30 KB", kWallAim,
       [small_archive](const fs::path& game, Setup* s) {
         return MakeGame(game, small_archive, s) &&
                AddCustoms(
                    game, 1, [](int) { return MakeScript(1, 30 * 1024, true); }, AsSpelt, s,
                    &s->pack_args);
       }},
  };
}

std::vector<std::string> PackCommand(const fs::path& game, const std::vector<std::string>& rest) {
  const char* other = std::getenv("TOLVENEK_CLI");
  std::vector<std::string> args = {other && *other ? other : TOLVENEK_CLI, "--game-folder",
                                   game.string(), "--output", "bench.rms"};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

struct Result {
  double wall_ratio = 0, cpu_ratio = 0, pack_ms = 0, copy_ms = 0, twin_ratio = 0;
  double pack_cpu_ms = 0, copy_cpu_ms = 0;
  double peak = 0, input = 0;
};

// Writes the row's inputs in a child process, so that this one stays small:
// a forked child's peak memory starts from its parent's size.
bool MakeInChild(const Row& row, const fs::path& game, Setup* setup) {
  const fs::path list = game / "bench-setup";
  const pid_t child = fork();
  if (child == 0) {
    Setup made;
    if (!row.make(game, &made)) _exit(1);
    std::ofstream out(list);
    out << "bytes " << made.input_bytes << "\ntwin_name " << made.twin_name << "\n";
    for (const std::string& arg : made.pack_args) out << "pack " << arg << "\n";
    for (const fs::path& input : made.inputs) out << "input " << input.string() << "\n";
    for (const std::string& arg : made.twin_args) out << "twin " << arg << "\n";
    out.close();
    _exit(out ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return false;
  }
  std::ifstream in(list);
  std::string line;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "bytes") setup->input_bytes = std::stoull(value);
    if (key == "twin_name") setup->twin_name = value;
    if (key == "pack") setup->pack_args.push_back(value);
    if (key == "input") setup->inputs.push_back(value);
    if (key == "twin") setup->twin_args.push_back(value);
  }
  fs::remove(list);
  return true;
}

bool RunRow(const Row& row, const fs::path& game, int pairs, Result* result) {
  Setup setup;
  if (!MakeInChild(row, game, &setup)) {
    std::fprintf(stderr, "tolvenek_bench: cannot write the inputs of %s in %s\n", row.key,
                 game.c_str());
    return false;
  }
  // The inputs just written go to the disk now, not beside the timed runs.
  sync();
  const std::vector<std::string> pack = PackCommand(game, setup.pack_args);
  const std::vector<std::string> twin = PackCommand(game, setup.twin_args);
  const fs::path copy_out = game / "copy.out";
  if (const char* keep = std::getenv("TOLVENEK_BENCH_KEEP"); keep && *keep) {
    FILE* command = std::fopen((game / "pack-command").c_str(), "w");
    for (const std::string& arg : pack) std::fprintf(command, "'%s' ", arg.c_str());
    std::fclose(command);
  }
  // One of each first, so both read their input from the page cache.
  if (!TimePack(pack).ok || !TimeCopy(setup.inputs, copy_out).ok) {
    std::fprintf(stderr, "tolvenek_bench: %s: the pack or the copy failed\n", row.key);
    return false;
  }
  std::vector<double> wall, cpu, pack_ms, copy_ms, pack_cpu_ms, copy_cpu_ms, twin_ratio;
  long peak = 0;
  for (int pair = 0; pair < pairs; ++pair) {
    Timing p, c;
    if (pair % 2 == 0) {
      p = TimePack(pack);
      c = TimeCopy(setup.inputs, copy_out);
    } else {
      c = TimeCopy(setup.inputs, copy_out);
      p = TimePack(pack);
    }
    if (!p.ok || !c.ok) {
      std::fprintf(stderr, "tolvenek_bench: %s: a run failed\n", row.key);
      return false;
    }
    wall.push_back(p.wall / c.wall);
    cpu.push_back(p.cpu / c.cpu);
    pack_ms.push_back(p.wall * 1e3);
    copy_ms.push_back(c.wall * 1e3);
    pack_cpu_ms.push_back(p.cpu * 1e3);
    copy_cpu_ms.push_back(c.cpu * 1e3);
    peak = std::max(peak, p.peak);
    if (!setup.twin_args.empty()) {
      const Timing t = TimePack(twin);
      if (!t.ok) return false;
      twin_ratio.push_back(p.wall / t.wall);
    }
  }
  result->wall_ratio = Median(wall);
  result->cpu_ratio = Median(cpu);
  result->pack_ms = Median(pack_ms);
  result->copy_ms = Median(copy_ms);
  if (!twin_ratio.empty()) result->twin_ratio = Median(twin_ratio);
  result->peak = double(peak);
  result->input = double(setup.input_bytes);
  result->pack_cpu_ms = Median(pack_cpu_ms);
  result->copy_cpu_ms = Median(copy_cpu_ms);
  if (!setup.twin_name.empty()) {
    std::printf("  %s: %.2f x %s (aim: at most %.1f)\n", row.key, result->twin_ratio,
                setup.twin_name.c_str(), kWallAim);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
  std::vector<std::string> wanted(argv + std::min(argc, 2), argv + argc);

  std::printf("tolvenek-cli against cat + fsync of the same input, %d pairs per row, medians\n\n",
              pairs);
  std::vector<std::string> lines;
  bool all_met = true;
  for (const Row& row : Rows()) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), row.key) == wanted.end()) {
      continue;
    }
    std::string pattern = (fs::temp_directory_path() / "tolvenek-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      return 1;
    }
    Result r;
    const bool ok = RunRow(row, pattern, pairs, &r);
    if (const char* keep = std::getenv("TOLVENEK_BENCH_KEEP"); keep && *keep) {
      std::printf("  %s kept in %s\n", row.key, pattern.c_str());
    } else {
      std::error_code ignored;
      fs::remove_all(pattern, ignored);
    }
    if (!ok) return 1;
    const bool met = r.wall_ratio <= row.wall_aim && r.cpu_ratio <= kCpuAim &&
                     r.peak <= r.input + kMemoryAllowance &&
                     (r.twin_ratio == 0 || r.twin_ratio <= kWallAim);
    all_met = all_met && met;
    char line[512];
    std::snprintf(
        line, sizeof line,
        "| %s | %.1f MB | %.0f / %.0f ms | %.2f (≤ %.1f) | %.1f / %.1f ms | %.2f (≤ %.1f) "
        "| %.1f MB = input + %.1f MB (≤ + 8) | %s |",
        row.what, r.input / 1e6, r.pack_ms, r.copy_ms, r.wall_ratio, row.wall_aim, r.pack_cpu_ms,
        r.copy_cpu_ms, r.cpu_ratio, kCpuAim, r.peak / 1e6, (r.peak - r.input) / 1e6,
        met ? "met" : "MISSED");
    lines.push_back(line);
    std::printf("%s\n", line);
    std::fflush(stdout);
  }
  std::printf(
      "\n| job | input | pack / copy (wall) | wall ratio (aim) | pack / copy (CPU) | CPU ratio "
      "(aim) | peak memory (aim) | |\n|---|---|---|---|---|---|---|---|\n");
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return all_met ? 0 : 3;
}
