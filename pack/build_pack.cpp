#include "pack/build_pack.h"

#include <atomic>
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

// Why Windows cannot hold `part` (one name, no separators) as a file name, if
// it cannot. Such a name would fail there, or name a device, or alias another
// file.
std::optional<std::string> WindowsNameProblem(std::string_view part) {
  for (const char c : part) {
    if (static_cast<unsigned char>(c) < 32) return "it holds a control character";
    switch (c) {
      case '<':
      case '>':
      case ':':
      case '"':
      case '|':
      case '?':
      case '*':
        return std::string("it holds the character '") + c + "'";
      default:
        break;
    }
  }
  if (!part.empty() && (part.back() == '.' || part.back() == ' ')) {
    return "it ends in a dot or a space";
  }
  std::string_view base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  // Every device name has three letters, or four with a digit.
  const auto is = [&](std::string_view name) { return EqualIgnoringCase(base.substr(0, 3), name); };
  const bool numbered =
      base.size() == 4 && (is("com") || is("lpt")) && base[3] >= '1' && base[3] <= '9';
  if ((base.size() == 3 && (is("con") || is("prn") || is("aux") || is("nul"))) || numbered) {
    return std::string(base) + " is a device name";
  }
  // ZOQ_TM~1.TMP and the like: a short name that may be our own files'.
  if (part.find('~') != std::string_view::npos && AsciiLowered(part).ends_with(".tmp")) {
    return "it may be the short name of Tolvenek's temporary file";
  }
  return std::nullopt;
}

bool IsOwnFileName(std::string_view name) {
  return EqualIgnoringCase(name, kTempPackName) || EqualIgnoringCase(name, kFolderLockName);
}

// Reads a custom script whole into `*text`.
Status ReadCustomScript(FileSystem& fs, const PackPaths& paths, const std::string& name,
                        std::unique_ptr<HeldBytes>* text) {
  const std::string path = paths.Script(name);
  const auto fail = [&](std::string message, std::string_view why) {
    return Failed(StatusKind::kFileFailed, std::move(message), fs.DisplayPath(path),
                  std::string(why));
  };
  FsError error = FsError::kOk;
  std::unique_ptr<ReadableFile> file = fs.OpenForReading(path, &error);
  // A FIFO or a device is worth naming in the dialog's box too.
  if (!file && error == FsError::kNotRegular) {
    return fail("Cannot open " + ShownInRandom(name) + ": " + std::string(DescribeFsError(error)),
                DescribeFsError(error));
  }
  if (!file) return fail("Cannot open " + ShownInRandom(name), DescribeFsError(error));
  const uint64_t size = file->Size();
  if (size > kMaxScriptSize) {
    return fail("Cannot open " + ShownInRandom(name) + ": " + TooLargeText(), "");
  }
  *text = HoldWhole(*file, &error);  // std::bad_alloc ends the build
  if (!*text) {
    return fail("Cannot read " + ShownInRandom(name) + " whole",
                error != FsError::kOk ? DescribeFsError(error) : "the file shrank");
  }
  return {};
}

// Each map is cut as soon as it is read, and looked at as soon as it is cut.
// Once the pool holds more than a few hundred kilobytes of script, both go on
// on a thread of its own, just behind the reading: the job's thread then only
// opens and reads, and the bytes the cutting touches first are still in that
// thread's cache for the look. Before that, and for small pools throughout,
// both run on the job's thread: there a thread would cost more than it saves.
// The writing waits for the last cut; the look's verdict is waited for before
// the target is replaced, and always before the maps are let go.
class CutAndLook {
 public:
  // `maps` holds a place for every map of the job and is not resized while
  // the maps are cut.
  CutAndLook(const InspectMaps& inspect, std::vector<MapSections>& maps)
      : inspect_(inspect), maps_(maps) {}
  CutAndLook(const CutAndLook&) = delete;
  CutAndLook& operator=(const CutAndLook&) = delete;
  // A job that fails before every map is read leaves the thread's work
  // unfinished; one that fails later still hears its verdict.
  ~CutAndLook() {
    if (!thread_.joinable()) return;
    if (!all_read_) {
      ready_.store(kAbandoned, std::memory_order_release);
      Wake();
    }
    thread_.join();
  }

  // Map `n`, the next in order, is read: maps[n] holds its script (and the
  // bytes, when it owns them) and nothing else yet.
  void Read(size_t n) {
    bytes_ += maps_[n].script.size();
    if (thread_.joinable()) {
      ready_.store(n + 1, std::memory_order_release);
      // Woken a batch at a time: each wake costs the system a switch on the
      // other core, more than cutting and looking at a small script.
      if (bytes_ - woken_at_ >= kBatch) {
        woken_at_ = bytes_;
        Wake();
      }
      return;
    }
    if (inspect_ && bytes_ >= kBesideFrom && StartThread(n)) return;
    Cut(n);
    Guarded([&] { Look(n); });
    done_ = n + 1;
  }

  // Every map is read. Returns once every map is cut; the verdict may still
  // be reached beside the writing.
  void AllRead() {
    if (all_read_) return;
    all_read_ = true;
    if (!thread_.joinable()) {
      if (inspect_) Guarded([&] { Decide(); });
      return;
    }
    ready_.store(kAllRead, std::memory_order_release);
    Wake();
    for (size_t cut = cut_.load(std::memory_order_acquire); cut < maps_.size();
         cut = cut_.load(std::memory_order_acquire)) {
      cut_.wait(cut, std::memory_order_acquire);
    }
  }

  // Ok to go on, else what the build fails with. Called once every map is read.
  const Status& Verdict() {
    AllRead();
    if (thread_.joinable()) thread_.join();
    return verdict_;
  }

 private:
  static constexpr size_t kBesideFrom = 256 * 1024;  // bytes of script
  static constexpr size_t kBatch = 1024 * 1024;
  static constexpr size_t kAllRead = SIZE_MAX - 1;
  static constexpr size_t kAbandoned = SIZE_MAX;

  // Cuts in place: the views point into the script's bytes, which a move of
  // the bytes' owner keeps where they are.
  void Cut(size_t n) {
    MapSections& map = maps_[n];
    std::unique_ptr<HeldBytes> owned = std::move(map.owned_text);
    map = SplitMapScript(map.script);
    map.owned_text = std::move(owned);
  }
  void Look(size_t n) {
    if (inspect_.map && verdict_.ok()) inspect_.map(n, maps_[n]);
  }
  void Decide() {
    if (inspect_.verdict && verdict_.ok()) verdict_ = inspect_.verdict();
  }
  // Runs `step`; running out of memory is the verdict.
  template <typename Step>
  void Guarded(const Step& step) {
    try {
      step();
    } catch (const std::bad_alloc&) {
      verdict_ = Failed(StatusKind::kOutOfMemory, std::string(kNotEnoughMemory));
    }
  }
  // Map `n` is read, and the maps before it cut and looked at.
  bool StartThread(size_t n) {
    ready_.store(n + 1, std::memory_order_relaxed);
    cut_.store(done_, std::memory_order_relaxed);
    woken_at_ = bytes_;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      return false;  // no thread to be had: both stay on the job's thread
    }
    return true;
  }
  void Wake() {
    wakes_.fetch_add(1, std::memory_order_release);
    wakes_.notify_one();
  }
  // Sleeps from one batch to the next. It waits on the count of wakes, not on
  // the count of maps read: that one moves with every map, so a wait on it
  // would return at once and keep this thread spinning beside the reading.
  void Run() {
    size_t next = done_;
    for (;;) {
      const unsigned wakes = wakes_.load(std::memory_order_acquire);
      const size_t ready = ready_.load(std::memory_order_acquire);
      if (ready == kAbandoned) return;
      if (ready == kAllRead) break;
      // Each map looked at straight after its cut, while its bytes are hot;
      // once every map is read, the cuts go first.
      for (; next < ready && ready_.load(std::memory_order_relaxed) < kAllRead; ++next) {
        Cut(next);
        cut_.store(next + 1, std::memory_order_release);
        cut_.notify_one();  // the job may wait for it; a system call only then
        Guarded([&] { Look(next); });
      }
      wakes_.wait(wakes, std::memory_order_acquire);
    }
    // The writing waits for the last cuts, not for the looks.
    const size_t looked = next;
    for (; next < maps_.size(); ++next) Cut(next);
    cut_.store(next, std::memory_order_release);
    cut_.notify_one();
    Guarded([&] {
      for (size_t n = looked; n < maps_.size(); ++n) Look(n);
      Decide();
    });
  }

  const InspectMaps& inspect_;
  std::vector<MapSections>& maps_;
  std::thread thread_;
  std::atomic<size_t> ready_{0};    // maps read, or kAllRead, or kAbandoned
  std::atomic<unsigned> wakes_{0};  // moves only when the thread is to go on
  std::atomic<size_t> cut_{0};      // maps cut, once the thread runs
  size_t done_ = 0;                 // on the job's thread, before the thread starts
  size_t bytes_ = 0;                // of the maps read
  size_t woken_at_ = 0;             // bytes_ when the thread was last woken
  bool all_read_ = false;
  Status verdict_;
};

std::string WriteFailure(FsError error) {
  return "Cannot write temp file: " + std::string(DescribeFsError(error));
}

// Steps after the target probe: the temporary pack, every map, the replace.
// Ends at the first failure; `*temp_made` tells whether the temporary file
// made here still stands at its name.
Status WritePackThroughTemp(FileSystem& fs, const PackJob& job, const LoadedArchive& loaded,
                            const std::vector<BuiltinMap>& builtin_maps,
                            const std::vector<std::string>& header_names, const PackPaths& paths,
                            bool* temp_made, const StopFlag* stop) {
  const size_t map_count = builtin_maps.size() + job.custom_names.size();
  const std::vector<int> chances = SplitChances(static_cast<int>(map_count));

  const std::string& temp = paths.temp;
  FsError error = FsError::kOk;
  std::unique_ptr<WritableFile> file = fs.CreateForWriting(temp, &error);
  if (!file) {
    return Failed(StatusKind::kFileFailed, "Cannot write temp file", fs.DisplayPath(temp),
                  std::string(DescribeFsError(error)));
  }
  *temp_made = true;
  ByteSink out(file.get());
  const auto write_failed = [&](FsError error) {
    file->Close();
    return Failed(StatusKind::kFileFailed, WriteFailure(error), fs.DisplayPath(temp),
                  std::string(DescribeFsError(error)));
  };
  // Any other failure closes the temporary file first.
  const auto failed = [&](Status status) {
    file->Close();
    return status;
  };

  std::vector<std::string_view> names;
  for (const BuiltinMap& map : builtin_maps) names.push_back(map.label);
  for (const std::string& name : header_names) names.push_back(name);
  WritePackHeader(out, names);
  if (out.Flush() != FsError::kOk) return write_failed(out.error());

  // Each map's pieces are views into its script's bytes, which stay held
  // until the last block is written.
  std::vector<MapSections> maps(map_count);
  CutAndLook cut_and_look(job.inspect, maps);
  size_t next = 0;  // the next map to read
  DrsArchive own_archive;
  DrsArchive* archive = loaded.archive;
  if (!archive && !builtin_maps.empty()) {
    std::vector<ResourceId> ids;
    for (const BuiltinMap& builtin : builtin_maps) ids.push_back(builtin.id);
    if (Status opened = own_archive.Open(fs, job.game_folder, ids); !opened.ok()) {
      return failed(std::move(opened));
    }
    archive = &own_archive;
  }
  // Every custom script may stay open while it is held, and the look at the
  // maps may soon run beside this thread.
  fs.ExpectOpenFiles(job.custom_names.size() + 1);
  const auto stopped = [&] { return stop != nullptr && stop->load(); };
  const Status stop_status = Failed(StatusKind::kStopped, std::string(kBuildStopped));
  for (const BuiltinMap& builtin : builtin_maps) {
    if (stopped()) return failed(stop_status);
    std::string_view text;
    if (Status read = archive->Read(builtin.id, &text); !read.ok()) return failed(std::move(read));
    maps[next].script = text;
    cut_and_look.Read(next++);
  }
  for (const std::string& name : job.custom_names) {
    if (stopped()) return failed(stop_status);
    std::unique_ptr<HeldBytes> text;
    if (Status read = ReadCustomScript(fs, paths, name, &text); !read.ok()) {
      return failed(std::move(read));
    }
    maps[next].script = text->bytes();
    maps[next].owned_text = std::move(text);
    cut_and_look.Read(next++);
  }
  cut_and_look.AllRead();
  fs.DoneReading();
  WriteRandomBlock(out, chances, maps);
  WriteSectionBlocks(out, maps, loaded.land_resources);
  // The last pieces go out before the scripts they point into are let go.
  const FsError flushed = out.Flush();
  // A mapped file that shrank meanwhile reads as zero bytes where it lost
  // some: such a pack must not replace the target.
  for (size_t j = 0; j < job.custom_names.size(); ++j) {
    const std::unique_ptr<HeldBytes>& bytes = maps[builtin_maps.size() + j].owned_text;
    if (bytes && !bytes->Intact()) {
      return failed(Failed(
          StatusKind::kFileFailed, "Cannot read " + ShownInRandom(job.custom_names[j]) + " whole",
          fs.DisplayPath(paths.Script(job.custom_names[j])), "the file shrank while it was read"));
    }
  }
  if (archive && !archive->Intact()) {
    return failed(Failed(StatusKind::kFileFailed, "Cannot read gamedata_x1.drs whole",
                         fs.DisplayPath(JoinPath(job.game_folder, kDrsArchivePath)),
                         "the file shrank while it was read"));
  }
  if (flushed != FsError::kOk) return write_failed(flushed);

  // The target is replaced only by a complete pack that is on the disk.
  if ((error = out.Flush()) != FsError::kOk || (error = file->Sync()) != FsError::kOk ||
      (error = file->Close()) != FsError::kOk) {
    return write_failed(error);
  }
  file.reset();
  if (const Status& verdict = cut_and_look.Verdict(); !verdict.ok()) return verdict;
  maps.clear();
  if ((error = fs.MoveFileOver(temp, paths.target)) != FsError::kOk) {
    const std::string why(DescribeFsError(error));
    return Failed(StatusKind::kFileFailed, "Cannot replace " + job.output_name + ": " + why,
                  fs.DisplayPath(paths.target), why);
  }
  *temp_made = false;
  // Until the folder is on the disk, a crash may bring the old file back.
  if ((error = fs.SyncFolder(paths.random_folder)) != FsError::kOk) {
    const std::string why(DescribeFsError(error));
    return Failed(StatusKind::kFileFailed,
                  "Cannot make sure " + paths.shown_target + " is on the disk: " + why,
                  fs.DisplayPath(paths.random_folder), why);
  }
  return {};
}

}  // namespace

Status CheckOutputName(std::string_view name) {
  const auto refused = [](std::string message) {
    return Failed(StatusKind::kRefused, std::move(message));
  };
  const bool has_folder = name.find_first_of("\\/:") != std::string_view::npos;
  if (has_folder || name == "." || name == "..") {
    return refused("File name must be a plain file name inside the random folder");
  }
  if (IsOwnFileName(name)) {
    const std::string_view own =
        EqualIgnoringCase(name, kTempPackName) ? kTempPackName : kFolderLockName;
    return refused(std::string(own) + " is Tolvenek's own temporary file; choose another name");
  }
  if (std::optional<std::string> problem = WindowsNameProblem(name)) {
    return refused("File name cannot be used on Windows: " + *problem);
  }
  return {};
}

Status CheckCustomName(std::string_view name) {
  const auto cannot_open = [&] {
    return Failed(StatusKind::kRefused, "Cannot open " + ShownInRandom(name));
  };
  // Only scripts inside the random folder belong in a pack; nor the pack
  // being written, which would end up inside itself.
  if (!StaysInsideFolder(name)) return cannot_open();
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && name[end] != '\\' && name[end] != '/') ++end;
    const std::string_view part = name.substr(start, end - start);
    if (IsOwnFileName(part)) return cannot_open();
    if (std::optional<std::string> problem = WindowsNameProblem(part)) {
      return Failed(StatusKind::kRefused, "Script name " + ShownInRandom(name) +
                                              " cannot be used on Windows: " + *problem);
    }
    start = end + 1;
  }
  return {};
}

bool IsPlayersOwnFile(FileSystem& fs, const std::string& target) {
  FsError error = FsError::kOk;
  std::unique_ptr<ReadableFile> file = fs.OpenForReading(target, &error);
  // A file that cannot be read might be anything; a folder, a FIFO or a
  // missing file is no script of the player's (the build says what it is).
  if (!file) {
    return error == FsError::kAccessDenied || error == FsError::kIo || error == FsError::kOther;
  }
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

Status BuildPackScript(FileSystem& fs, const PackJob& job, const LoadedArchive& loaded,
                       const StopFlag* stop) {
  const auto refused = [](std::string message) {
    return Failed(StatusKind::kRefused, std::move(message));
  };
  const std::vector<BuiltinMap> builtin_maps = SelectBuiltinMaps(job.selection);
  const size_t map_count = builtin_maps.size() + job.custom_names.size();
  if (map_count == 0) return refused("Select at least one map");
  if (job.output_name.size() > kMaxOutputNameLength) {
    return refused("File name exceeds 20 characters");
  }
  if (Status checked = CheckOutputName(job.output_name); !checked.ok()) return checked;
  // The header names the scripts as the game and the dialog spell them.
  std::vector<std::string> header_names;
  for (const std::string& name : job.custom_names) {
    if (Status checked = CheckCustomName(name); !checked.ok()) return checked;
    std::optional<std::string> ansi = fs.AnsiName(name);
    if (!ansi) {
      return refused("Script name " + ShownInRandom(name) +
                     " has a character the game cannot show (it reads Windows-1252); rename the "
                     "script");
    }
    header_names.push_back(std::move(*ansi));
  }

  // Nothing may be created outside the game folder, so a missing random folder
  // ends the build before any file is touched.
  const PackPaths paths = MakePackPaths(job.game_folder, job.output_name);
  const std::string& random_folder = paths.random_folder;
  if (!fs.IsFolder(random_folder)) {
    return Failed(StatusKind::kFileFailed, "Cannot write file", fs.DisplayPath(random_folder),
                  "no random folder");
  }
  if (job.output_name.empty()) {
    return Failed(StatusKind::kRefused, "Cannot write file", fs.DisplayPath(random_folder),
                  "no file name");
  }
  // One run at a time: the temporary name, the target's check and its
  // replacement belong to the holder of the lock alone.
  FsError error = FsError::kOk;
  const std::unique_ptr<FolderLock> lock = fs.LockFolder(random_folder, &error);
  if (!lock && error == FsError::kBusy) {
    return Failed(StatusKind::kBusy, std::string(kAnotherRunIsWriting),
                  fs.DisplayPath(random_folder));
  }
  if (!lock) {
    return Failed(StatusKind::kFileFailed,
                  "Cannot lock the random folder: " + std::string(DescribeFsError(error)),
                  fs.DisplayPath(random_folder));
  }
  const std::string& shown = paths.shown_target;
  const std::string& target = paths.target;
  bool exists = false;
  if ((error = fs.ProbeWritable(target, &exists)) != FsError::kOk) {
    const std::string why(DescribeFsError(error));
    return Failed(StatusKind::kFileFailed,
                  error == FsError::kNotRegular ? "Cannot write " + shown + ": " + why
                                                : std::string("Cannot write file"),
                  fs.DisplayPath(target), why);
  }
  if (exists && !job.replace_any && IsPlayersOwnFile(fs, target)) {
    return Failed(StatusKind::kRefused, NotAPackMessage(job.output_name), fs.DisplayPath(target));
  }

  // The pack it replaces is not read again: its cached pages go back to the
  // system now, so the new pack is written into them rather than into
  // memory the system must first clear.
  if (exists) fs.ForgetCachedBytes(target);

  bool temp_made = false;
  Status status;
  try {
    status =
        WritePackThroughTemp(fs, job, loaded, builtin_maps, header_names, paths, &temp_made, stop);
  } catch (const std::bad_alloc&) {
    status = Failed(StatusKind::kOutOfMemory, std::string(kNotEnoughMemory));
  }
  // Ours alone to remove: the lock has kept every other run away from it.
  if (!status.ok() && temp_made) fs.RemoveFile(paths.temp);
  return status;
}

}  // namespace tolvenek
