/*
 * Reads map scripts and packs through the given FileSystem and prints what the command line
 * reports about them. ReadWholeFile is the one reader behind custom scripts, --show and the pack
 * mark of --list. PoolPlaces fixes the pool order: selected built-in maps first, then custom
 * names. LoadPoolScripts, or the job's inspect callback, fills those same slots by index.
 * PrintPoolWarnings and PrintPool then read the filled entries, and PrintRows lays out every
 * table.
 */
#include "app/cli_diagnostics.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/status.h"
#include "gamedata/drs_archive.h"
#include "pack/chances.h"
#include "pack/map_sections.h"
#include "pack/pack_paths.h"
#include "pack/pack_reading.h"
#include "pack/random_block.h"
#include "pack/script_analysis.h"

namespace tolvenek {

namespace {

// The whole file at `path` (shown as `shown`) into `*text`; a failure says
// "Cannot open SHOWN: REASON".
Status ReadWholeFile(FileSystem& fs, const std::string& path, const std::string& shown,
                     std::string* text) {
  // The failure keeps the bare reason as its detail, while the message adds "Cannot open" and the
  // shown name.
  const auto fail = [&](std::string why) {
    return Failed(StatusKind::kFileFailed, "Cannot open " + shown + ": " + why, "", why);
  };
  FsError error = FsError::kOk;
  std::unique_ptr<ReadableFile> file = fs.OpenForReading(path, &error);
  if (!file) return fail(std::string(DescribeFsError(error)));
  const uint64_t size = file->Size();
  // The size is checked before the buffer is sized, so an oversized file fails without any
  // allocation or read.
  if (size > kMaxScriptSize) return fail(TooLargeText());
  text->assign(static_cast<size_t>(size), '\0');
  size_t got = 0;
  // A single read must return every byte; a short count fails like an error. An empty file skips
  // the read and gives empty text.
  if (size > 0 &&
      (file->ReadAt(0, text->size(), text->data(), &got) != FsError::kOk || got != text->size())) {
    return fail("cannot be read whole");
  }
  return {};
}

// Each column's width is its widest cell over all rows; rows may differ in length. For
// {"map","chance"} and {"0","50"} the widths are 3 and 6, and the second row prints as "  0
// 50".
void PrintRows(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const auto& row : rows) {
    std::string line = " ";
    for (size_t c = 0; c < row.size(); ++c) {
      line += " " + row[c];
      // The pad is the width's shortfall plus one, and the next cell brings its own blank. Columns
      // are therefore at least two blanks apart, and the last cell gets no trailing blanks.
      if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 1, ' ');
    }
    out << line << "\n";
  }
}

}  // namespace

std::vector<PoolScript> PoolPlaces(FileSystem& fs, const std::string& folder,
                                   const SelectionFlags& selection,
                                   const std::vector<std::string>& custom_names) {
  std::vector<PoolScript> places;
  const std::string archive = fs.DisplayPath(JoinPath(folder, kDrsArchivePath));
  for (const BuiltinMap& map : SelectBuiltinMaps(selection)) {
    // A built-in map is shown as the archive's display path, '#', then its resource id.
    places.push_back({archive + "#" + std::to_string(map.id), std::string(map.label), {}});
  }
  const PackPaths paths = MakePackPaths(folder);
  for (const std::string& name : custom_names) {
    places.push_back({fs.DisplayPath(paths.Script(name)), name, {}});
  }
  return places;
}

void AnalysePoolScript(const MapSections& map, PoolScript* script) {
  script->hazards = AnalyseMapScript(map);          // the job's own cut
  script->land_resources = UsesLandResources(map);  // as the random block decides it
}

Status LoadPoolScripts(FileSystem& fs, const std::string& folder, const SelectionFlags& selection,
                       const std::vector<std::string>& custom_names,
                       std::vector<PoolScript>* scripts) {
  *scripts = PoolPlaces(fs, folder, selection, custom_names);
  // This must be the same list and order that PoolPlaces used, since entry n of `scripts` is taken
  // as built-in n.
  const std::vector<BuiltinMap> builtin = SelectBuiltinMaps(selection);
  if (!builtin.empty()) {
    // One open and one scan of the archive for all of them, as the job does.
    std::vector<ResourceId> ids;
    for (const BuiltinMap& map : builtin) ids.push_back(map.id);
    DrsArchive archive;
    // On an early return, `scripts` already holds every place, and entries not yet reached keep no
    // hazards and land_resources false.
    if (Status opened = archive.Open(fs, folder, ids); !opened.ok()) return opened;
    for (size_t n = 0; n < builtin.size(); ++n) {
      std::string_view text;
      if (Status read = archive.Read(builtin[n].id, &text); !read.ok()) return read;
      AnalysePoolScript(SplitMapScript(text), &(*scripts)[n]);
    }
  }
  const PackPaths paths = MakePackPaths(folder);
  for (size_t j = 0; j < custom_names.size(); ++j) {
    const std::string& name = custom_names[j];
    std::string text;
    if (Status read = ReadWholeFile(fs, paths.Script(name), ShownInRandom(name), &text);
        !read.ok()) {
      return read;
    }
    // Custom entries sit after every built-in one, hence the offset.
    AnalysePoolScript(SplitMapScript(text), &(*scripts)[builtin.size() + j]);
  }
  return {};
}

int PrintPoolWarnings(std::ostream& err, const std::vector<PoolScript>& scripts,
                      const std::string& pack_shown) {
  // Gathered a chunk at a time: standard error writes each piece at once, and
  // a pool of thousands of maps would cost thousands of writes.
  constexpr size_t kChunk = 64 * 1024;
  std::string text;
  // Lines build up in `text` and are written only once it reaches kChunk; whatever is left goes
  // out at the end.
  const auto put = [&](std::string_view where, std::string_view kind, std::string_view message) {
    text.append(where).append(": ").append(kind).append(message).append("\n");
    if (text.size() < kChunk) return;
    err << text;
    text.clear();
  };
  int warnings = 0;
  for (const PoolScript& script : scripts) {
    for (const ScriptHazard& hazard : script.hazards) {
      put(script.shown + ":" + std::to_string(hazard.line), "warning: ", hazard.message);
      ++warnings;
    }
  }
  if (!scripts.empty()) {
    // A notice with a negative map_number concerns the whole pack, so it is shown under the pack's
    // name.
    ForEachChanceNotice(
        SplitChances(static_cast<int>(scripts.size())), [&](const PoolNotice& notice) {
          put(notice.map_number >= 0 ? scripts[notice.map_number].shown : pack_shown,
              notice.warning ? "warning: " : "note: ", notice.message);
          // The bool adds one for a warning and nothing for a note.
          warnings += notice.warning;
        });
  }
  err << text;
  return warnings;
}

void PrintPool(std::ostream& out, const std::vector<PoolScript>& scripts) {
  const std::vector<int> chances = SplitChances(static_cast<int>(scripts.size()));
  std::vector<std::vector<std::string>> rows = {{"map", "chance", "land resources", "name"}};
  for (size_t n = 0; n < scripts.size(); ++n) {
    rows.push_back({std::to_string(n), std::to_string(chances[n]),
                    scripts[n].land_resources ? "yes" : "no", scripts[n].name});
  }
  PrintRows(out, rows);
}

int ShowPack(FileSystem& fs, const std::string& path, const std::string& shown, std::ostream& out,
             std::ostream& err) {
  std::string text;
  if (Status read = ReadWholeFile(fs, path, shown, &text); !read.ok()) {
    err << "tolvenek-cli: " << read.message << "\n";
    return 1;
  }
  const PackReading reading = ReadPackBack(text);
  // A file that fails this test stops here with exit 1, before any map is listed.
  if (!reading.made_by_tolvenek) {
    err << "tolvenek-cli: " << shown
        << " is not a pack made by Tolvenek: it has neither the banner nor ZOQ_MAP blocks\n";
    return 1;
  }
  out << shown << ": a pack made by Tolvenek, " << reading.maps.size()
      << (reading.maps.size() == 1 ? " map" : " maps") << "\n";
  std::vector<std::vector<std::string>> rows = {{"map", "chance", "land resources", "name"}};
  for (size_t n = 0; n < reading.maps.size(); ++n) {
    const PackedMap& map = reading.maps[n];
    rows.push_back({std::to_string(n), std::to_string(map.chance),
                    map.land_resources ? "yes" : "no",
                    map.name.empty() ? "(not in the header)" : map.name});
  }
  PrintRows(out, rows);
  // Only an intact pack returns 0. Otherwise each fault goes to `err` with its line, and a count
  // goes to `out`.
  if (reading.Intact()) {
    out << "intact: its header, its random block and every block are as Tolvenek wrote them\n";
    return 0;
  }
  for (const PackDamage& damage : reading.damage) {
    err << shown << ":" << damage.line << ": error: " << damage.what << "\n";
  }
  out << "damaged or edited: " << reading.damage.size()
      << (reading.damage.size() == 1 ? " fault" : " faults") << " (on standard error)\n";
  return 1;
}

bool IsPackFile(FileSystem& fs, const std::string& path) {
  std::string text;
  // Any read failure, a file too large included, counts as not a pack.
  return ReadWholeFile(fs, path, path, &text).ok() && IsTolvenekPack(text);
}

}  // namespace tolvenek
