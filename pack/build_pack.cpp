#include "pack/build_pack.h"

#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "base/letter_case.h"
#include "pack/byte_sink.h"
#include "pack/chances.h"
#include "pack/map_sections.h"
#include "pack/pack_header.h"
#include "pack/random_block.h"
#include "pack/section_blocks.h"

namespace tolvenek {

namespace {

// Why Windows cannot hold `part` (one name, no separators) as a file name, or
// "". Such a name would fail there, or name a device, or alias another file.
std::string WindowsNameProblem(std::string_view part) {
  for (const char c : part) {
    if (static_cast<unsigned char>(c) < 32) return "it holds a control character";
    if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
      return std::string("it holds the character '") + c + "'";
    }
  }
  if (!part.empty() && (part.back() == '.' || part.back() == ' ')) {
    return "it ends in a dot or a space";
  }
  std::string_view base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  const std::string lower = AsciiLowered(base);
  const bool numbered = lower.size() == 4 &&
                        (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '1' &&
                        lower[3] <= '9';
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul" || numbered) {
    return std::string(base) + " is a device name";
  }
  // ZOQ_TM~1.TMP and the like: a short name that may be our own files'.
  if (part.find('~') != std::string_view::npos && AsciiLowered(part).ends_with(".tmp")) {
    return "it may be the short name of Tolvenek's temporary file";
  }
  return "";
}

bool IsOwnFileName(std::string_view name) {
  return EqualIgnoringCase(name, kTempPackName) || EqualIgnoringCase(name, kFolderLockName);
}

// Reads a custom script whole. False with `status` set when it cannot.
bool ReadCustomScript(FileSystem& fs, const PackPaths& paths, const std::string& name,
                      std::unique_ptr<HeldBytes>* text, StatusRecord& status) {
  const std::string shown = ShownInRandom(name);
  const std::string path = paths.Script(name);
  const auto fail = [&](const std::string& message, std::string_view why) {
    SetStatus(status, message, fs.DisplayPath(path), why);
    return false;
  };
  FsError error = FsError::kOk;
  std::unique_ptr<ReadableFile> file = fs.OpenForReading(path, &error);
  // A FIFO or a device is worth naming in the dialog's box too.
  if (!file && error == FsError::kNotRegular) {
    return fail("Cannot open " + shown + ": " + std::string(DescribeFsError(error)),
                DescribeFsError(error));
  }
  if (!file) return fail("Cannot open " + shown, DescribeFsError(error));
  const uint64_t size = file->Size();
  if (size > kMaxScriptSize) {
    return fail("Cannot open " + shown + ": larger than " +
                    std::to_string(kMaxScriptSize / (1024 * 1024)) + " MB",
                "");
  }
  *text = HoldWhole(*file, &error);  // std::bad_alloc ends the build
  if (!*text) {
    return fail("Cannot read " + shown + " whole",
                error != FsError::kOk ? DescribeFsError(error) : "the file shrank");
  }
  return true;
}

// The job's look at the maps, on a thread of its own while the blocks are
// written and flushed: its reading then costs no time beside theirs. Its
// verdict is waited for before the target is replaced, and always before
// the maps are let go.
class Inspection {
 public:
  Inspection(const InspectMaps& inspect, const std::vector<MapSections>& maps) {
    if (!inspect) return;
    const auto run = [this, &inspect, &maps] {
      try {
        verdict_ = inspect(maps);
      } catch (const std::bad_alloc&) {
        verdict_ = std::string(kNotEnoughMemory);
      }
    };
    try {
      thread_ = std::thread(run);
    } catch (const std::system_error&) {
      run();  // no thread to be had: look first, then write
    }
  }
  Inspection(const Inspection&) = delete;
  Inspection& operator=(const Inspection&) = delete;
  ~Inspection() { Wait(); }

  // "" to go on, else the message the build fails with.
  const std::string& Verdict() {
    Wait();
    return verdict_;
  }

 private:
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

  std::thread thread_;
  std::string verdict_;
};

std::string WriteFailure(FsError error) {
  return "Cannot write temp file: " + std::string(DescribeFsError(error));
}

// Steps after the target probe: the temporary pack, every map, the replace.
// False with `status` set on the first failure; `*temp_made` tells whether the
// temporary file made here still stands at its name.
bool WritePackThroughTemp(FileSystem& fs, const PackJob& job,
                          const std::vector<std::string>& header_names, const PackPaths& paths,
                          StatusRecord& status, bool* temp_made, const StopFlag* stop) {
  const size_t map_count = job.builtin.size() + job.custom_names.size();
  const std::vector<int> chances = SplitChances(static_cast<int>(map_count));

  const std::string& temp = paths.temp;
  FsError error = FsError::kOk;
  std::unique_ptr<WritableFile> file = fs.CreateForWriting(temp, &error);
  if (!file) {
    SetStatus(status, "Cannot write temp file", fs.DisplayPath(temp), DescribeFsError(error));
    return false;
  }
  *temp_made = true;
  ByteSink out(file.get());
  const auto write_failed = [&](FsError error) {
    file->Close();
    SetStatus(status, WriteFailure(error), fs.DisplayPath(temp), DescribeFsError(error));
    return false;
  };

  std::vector<std::string_view> names;
  for (const BuiltinMap& map : job.builtin) names.push_back(map.label);
  for (const std::string& name : header_names) names.push_back(name);
  WritePackHeader(out, names);
  if (out.Flush() != FsError::kOk) return write_failed(out.error());

  // Each map's pieces are views into its script's bytes, which stay held
  // until the last block is written.
  std::vector<MapSections> maps;
  maps.reserve(map_count);
  DrsArchive own_archive;
  DrsArchive* archive = job.archive;
  if (!archive && !job.builtin.empty()) {
    std::vector<ResourceId> ids;
    for (const BuiltinMap& builtin : job.builtin) ids.push_back(builtin.id);
    if (!own_archive.Open(fs, job.game_folder, ids, status)) {
      file->Close();
      return false;
    }
    archive = &own_archive;
  }
  const auto stopped = [&] {
    if (stop == nullptr || !stop->load()) return false;
    file->Close();
    SetStatus(status, kBuildStopped);
    return true;
  };
  for (const BuiltinMap& builtin : job.builtin) {
    if (stopped()) return false;
    std::optional<std::string_view> text = archive->Read(builtin.id, status);
    if (!text) {
      file->Close();
      return false;  // the archive has set the status
    }
    maps.push_back(SplitMapScript(*text));
  }
  for (const std::string& name : job.custom_names) {
    if (stopped()) return false;
    std::unique_ptr<HeldBytes> text;
    if (!ReadCustomScript(fs, paths, name, &text, status)) {
      file->Close();
      return false;
    }
    maps.push_back(SplitOwnedScript(std::move(text)));
  }

  Inspection inspection(job.inspect, maps);
  WriteRandomBlock(out, chances, maps);
  WriteSectionBlocks(out, maps, job.land_resources);
  // The last pieces go out before the scripts they point into are let go.
  const FsError flushed = out.Flush();
  // A mapped file that shrank meanwhile reads as zero bytes where it lost
  // some: such a pack must not replace the target.
  for (size_t j = 0; j < job.custom_names.size(); ++j) {
    const std::unique_ptr<HeldBytes>& bytes = maps[job.builtin.size() + j].owned_text;
    if (bytes && !bytes->Intact()) {
      file->Close();
      SetStatus(status, "Cannot read random\\" + job.custom_names[j] + " whole",
                fs.DisplayPath(paths.Script(job.custom_names[j])),
                "the file shrank while it was read");
      return false;
    }
  }
  if (archive && !archive->Intact()) {
    file->Close();
    SetStatus(status, "Cannot read gamedata_x1.drs whole",
              fs.DisplayPath(JoinPath(job.game_folder, kDrsArchivePath)),
              "the file shrank while it was read");
    return false;
  }
  if (flushed != FsError::kOk) return write_failed(flushed);

  // The target is replaced only by a complete pack that is on the disk.
  if ((error = out.Flush()) != FsError::kOk || (error = file->Sync()) != FsError::kOk ||
      (error = file->Close()) != FsError::kOk) {
    return write_failed(error);
  }
  file.reset();
  if (const std::string& refusal = inspection.Verdict(); !refusal.empty()) {
    SetStatus(status, refusal);
    return false;
  }
  maps.clear();
  if ((error = fs.MoveFileOver(temp, paths.target)) != FsError::kOk) {
    SetStatus(status,
              "Cannot replace " + job.output_name + ": " + std::string(DescribeFsError(error)),
              fs.DisplayPath(paths.target), DescribeFsError(error));
    return false;
  }
  *temp_made = false;
  // Until the folder is on the disk, a crash may bring the old file back.
  if ((error = fs.SyncFolder(paths.random_folder)) != FsError::kOk) {
    SetStatus(status,
              "Cannot make sure random\\" + job.output_name +
                  " is on the disk: " + std::string(DescribeFsError(error)),
              fs.DisplayPath(paths.random_folder), DescribeFsError(error));
    return false;
  }
  return true;
}

}  // namespace

std::string CheckOutputName(std::string_view name) {
  const bool has_folder = name.find_first_of("\\/:") != std::string_view::npos;
  if (has_folder || name == "." || name == "..") {
    return "File name must be a plain file name inside the random folder";
  }
  if (IsOwnFileName(name)) {
    const std::string_view own =
        EqualIgnoringCase(name, kTempPackName) ? kTempPackName : kFolderLockName;
    return std::string(own) + " is Tolvenek's own temporary file; choose another name";
  }
  if (std::string problem = WindowsNameProblem(name); !problem.empty()) {
    return "File name cannot be used on Windows: " + problem;
  }
  return "";
}

std::string CheckCustomName(std::string_view name) {
  const std::string shown = ShownInRandom(name);
  // Only scripts inside the random folder belong in a pack; nor the pack
  // being written, which would end up inside itself.
  if (!StaysInsideFolder(name)) return "Cannot open " + shown;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (IsOwnFileName(part)) return "Cannot open " + shown;
    if (std::string problem = WindowsNameProblem(part); !problem.empty()) {
      return "Script name " + shown + " cannot be used on Windows: " + problem;
    }
    start = end + 1;
  }
  return "";
}

bool IsPlayersOwnFile(FileSystem& fs, const std::string& target) {
  FsError error = FsError::kOk;
  std::unique_ptr<ReadableFile> file = fs.OpenForReading(target, &error);
  // A file that cannot be read might be anything; a folder, a FIFO or a
  // missing file is no script of the player's (the build says what it is).
  if (!file) return error == FsError::kAccessDenied || error == FsError::kIo;
  // An empty file holds nothing to lose (earlier versions could leave one).
  if (file->Size() == 0) return false;
  std::string start(kPackBannerStart.size(), '\0');
  size_t got = 0;
  return file->ReadAt(0, start.size(), start.data(), &got) != FsError::kOk || got != start.size() ||
         start != kPackBannerStart;
}

std::string NotAPackMessage(std::string_view output_name) {
  return ShownInRandom(output_name) +
         " is not a pack made by Tolvenek; choose another name, or pass --force to replace it";
}

void BuildPackScript(FileSystem& fs, const PackJob& job, StatusRecord& status,
                     const StopFlag* stop) {
  const size_t map_count = job.builtin.size() + job.custom_names.size();
  if (map_count == 0) return SetStatus(status, "Select at least one map");
  if (job.output_name.size() > kMaxOutputNameLength) {
    return SetStatus(status, "File name exceeds 20 characters");
  }
  if (std::string problem = CheckOutputName(job.output_name); !problem.empty()) {
    return SetStatus(status, problem);
  }
  // The header names the scripts as the game and the dialog spell them.
  std::vector<std::string> header_names;
  for (const std::string& name : job.custom_names) {
    if (std::string problem = CheckCustomName(name); !problem.empty()) {
      return SetStatus(status, problem);
    }
    std::optional<std::string> ansi = fs.AnsiName(name);
    if (!ansi) {
      return SetStatus(status, "Script name " + ShownInRandom(name) +
                                   " has a character the game cannot show (it reads "
                                   "Windows-1252); rename the script");
    }
    header_names.push_back(std::move(*ansi));
  }

  // Nothing may be created outside the game folder, so a missing random folder
  // ends the build before any file is touched.
  const PackPaths paths = MakePackPaths(job.game_folder, job.output_name);
  const std::string& random_folder = paths.random_folder;
  if (!fs.IsFolder(random_folder)) {
    return SetStatus(status, "Cannot write file", fs.DisplayPath(random_folder),
                     "no random folder");
  }
  if (job.output_name.empty()) {
    return SetStatus(status, "Cannot write file", fs.DisplayPath(random_folder), "no file name");
  }
  // One run at a time: the temporary name, the target's check and its
  // replacement belong to the holder of the lock alone.
  FsError error = FsError::kOk;
  const std::unique_ptr<FolderLock> lock = fs.LockFolder(random_folder, &error);
  if (!lock) {
    return SetStatus(status,
                     error == FsError::kBusy
                         ? std::string(kAnotherRunIsWriting)
                         : "Cannot lock the random folder: " + std::string(DescribeFsError(error)),
                     fs.DisplayPath(random_folder));
  }
  const std::string& shown = paths.shown_target;
  const std::string& target = paths.target;
  bool exists = false;
  if ((error = fs.ProbeWritable(target, &exists)) != FsError::kOk) {
    return SetStatus(status,
                     error == FsError::kNotRegular
                         ? "Cannot write " + shown + ": " + std::string(DescribeFsError(error))
                         : std::string("Cannot write file"),
                     fs.DisplayPath(target), DescribeFsError(error));
  }
  if (exists && !job.replace_any && IsPlayersOwnFile(fs, target)) {
    return SetStatus(status, NotAPackMessage(job.output_name), fs.DisplayPath(target));
  }

  bool temp_made = false;
  bool written = false;
  try {
    written = WritePackThroughTemp(fs, job, header_names, paths, status, &temp_made, stop);
  } catch (const std::bad_alloc&) {
    SetStatus(status, kNotEnoughMemory);
  }
  // Ours alone to remove: the lock has kept every other run away from it.
  if (!written && temp_made) fs.RemoveFile(paths.temp);
}

}  // namespace tolvenek
