#include "gamedata/drs_archive.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvenek {

std::string TooLargeText() {
  // Appended piece by piece: one expression of "+"s sets off a false
  // warning about overlapping copies in the 32-bit cross build.
  std::string text = "larger than ";
  text += std::to_string(kMaxScriptSize / (1024 * 1024));
  text += " MB";
  return text;
}

namespace {

uint32_t LoadLittleEndian32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// The entry whose descriptor stands at `where`: its offset and size, checked
// against the archive's size.
DrsLookup LocateEntry(ReadableFile& archive, uint64_t where, uint64_t* offset, uint64_t* size) {
  const uint64_t archive_size = archive.Size();
  if (archive_size - where < 12) return DrsLookup::kCutOff;
  char words[8];
  size_t got = 0;
  if (archive.ReadAt(where + 4, sizeof words, words, &got) != FsError::kOk || got != sizeof words) {
    return DrsLookup::kReadFailed;
  }
  *offset = LoadLittleEndian32(words);
  *size = LoadLittleEndian32(words + 4);
  // Checked so that no sum can wrap, and so no allocation exceeds the archive.
  if (*offset > archive_size || *size > archive_size - *offset) return DrsLookup::kOutOfRange;
  // A damaged sparse archive can claim a gigabyte that is all holes.
  if (*size > kMaxScriptSize) return DrsLookup::kTooLarge;
  return DrsLookup::kFound;
}

DrsLookup ReadWhole(ReadableFile& archive, uint64_t offset, size_t size, char* out) {
  size_t got = 0;
  if (size == 0) return DrsLookup::kFound;
  if (archive.ReadAt(offset, size, out, &got) != FsError::kOk || got != size) {
    return DrsLookup::kReadFailed;
  }
  return DrsLookup::kFound;
}

std::string Describe(DrsLookup result, ResourceId id) {
  const std::string name = "resource " + std::to_string(id);
  switch (result) {
    case DrsLookup::kFound:
      break;
    case DrsLookup::kMissing:
      return "gamedata_x1.drs has no " + name + ". Make sure game path is correct";
    case DrsLookup::kCutOff:
      return "gamedata_x1.drs is damaged: the entry of " + name + " is cut off";
    case DrsLookup::kOutOfRange:
      return "gamedata_x1.drs is damaged: " + name + " lies past the end of the file";
    case DrsLookup::kReadFailed:
      return "Cannot read " + name + " from gamedata_x1.drs";
    case DrsLookup::kTooLarge:
      return "gamedata_x1.drs is damaged: " + name + " is " + TooLargeText();
    case DrsLookup::kOutOfMemory:
      return std::string(kNotEnoughMemory);
  }
  return "";
}

}  // namespace

namespace {

// The scan for many ids at once: the first 4-aligned word equal to each.
class IdScan {
 public:
  explicit IdScan(const std::vector<ResourceId>& ids) : wanted_(ids) {
    std::sort(wanted_.begin(), wanted_.end());
    wanted_.erase(std::unique(wanted_.begin(), wanted_.end()), wanted_.end());
    met_.resize(wanted_.size());
    unmet_ = wanted_.size();
    if (!wanted_.empty()) {
      low_ = wanted_.front();
      span_ = wanted_.back() - low_;
    }
  }

  bool done() const { return unmet_ == 0; }

  // The whole words of the `count` bytes at `bytes`, which stand at `base`
  // (a multiple of 4) in the archive.
  void Scan(const char* bytes, size_t count, uint64_t base) {
    // Most words lie outside the ids' range and are passed over in blocks.
    const size_t words = count / 4;
    const size_t blocks = words / kBlock;
    // Asked before each search for the next block, which would otherwise run
    // on through the rest of the bytes once the last id is met.
    for (size_t block = 0; unmet_ > 0; ++block) {
      block = NextNearBlock(bytes, block, blocks);
      if (block >= blocks) break;
      Match(bytes, base, block * kBlock, (block + 1) * kBlock);
    }
    Match(bytes, base, blocks * kBlock, words);
  }

  // Ids this scan has not met take what a scan of later bytes for the same
  // ids met: the earlier bytes hold no word equal to them.
  void Adopt(const IdScan& later) {
    for (size_t i = 0; i < met_.size(); ++i) {
      if (met_[i].result == DrsLookup::kFound || later.met_[i].result != DrsLookup::kFound)
        continue;
      met_[i] = later.met_[i];
      --unmet_;
    }
  }

  // The scan could not read on: every id not met yet is lost to it.
  void Fail() {
    for (DrsScan& scan : met_) {
      if (scan.result == DrsLookup::kMissing) scan.result = DrsLookup::kReadFailed;
    }
  }

  std::vector<DrsScan> Results(const std::vector<ResourceId>& ids) const {
    std::vector<DrsScan> results;
    for (const ResourceId id : ids) {
      results.push_back(
          met_[size_t(std::lower_bound(wanted_.begin(), wanted_.end(), id) - wanted_.begin())]);
    }
    return results;
  }

 private:
  static constexpr size_t kBlock = 16;  // words

  // Each block asks for the bytes a page further on: a large archive comes
  // from main memory, and the processor's own fetching ahead stops at each
  // page's end. Asking past the bytes' end is harmless.
  static void AskAhead(const char* at) {
#if defined(__GNUC__)
    __builtin_prefetch(at + 4096);
#else
    (void)at;
#endif
  }

  // The first block of kBlock words, from `block` on and before `blocks`,
  // that holds a word in the ids' range; `blocks` when there is none.
  size_t NextNearBlock(const char* bytes, size_t block, size_t blocks) const {
#if defined(__SSE2__)
    // Unsigned "word - low > span", as a signed compare with the top bit flipped.
    const __m128i low = _mm_set1_epi32(int(low_));
    const __m128i flip = _mm_set1_epi32(int(0x80000000u));
    const __m128i span = _mm_xor_si128(_mm_set1_epi32(int(span_)), flip);
    const auto far = [&](const char* at) {
      const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return _mm_cmpgt_epi32(_mm_xor_si128(_mm_sub_epi32(four, low), flip), span);
    };
    for (; block < blocks; ++block) {
      const char* at = bytes + 4 * kBlock * block;
      AskAhead(at);
      const __m128i all = _mm_and_si128(_mm_and_si128(far(at), far(at + 16)),
                                        _mm_and_si128(far(at + 32), far(at + 48)));
      if (_mm_movemask_epi8(all) != 0xFFFF) return block;
    }
#else
    for (; block < blocks; ++block) {
      AskAhead(bytes + 4 * kBlock * block);
      bool near = false;
      for (size_t w = 0; w < kBlock; ++w) {
        near |= LoadLittleEndian32(bytes + 4 * (kBlock * block + w)) - low_ <= span_;
      }
      if (near) return block;
    }
#endif
    return blocks;
  }

  // Words `from` to `to`, one by one.
  void Match(const char* bytes, uint64_t base, size_t from, size_t to) {
    for (size_t w = from; w < to && unmet_ > 0; ++w) {
      const uint32_t word = LoadLittleEndian32(bytes + 4 * w);
      if (word - low_ > span_) continue;
      const auto at = std::lower_bound(wanted_.begin(), wanted_.end(), word);
      if (at == wanted_.end() || *at != word) continue;
      DrsScan& scan = met_[size_t(at - wanted_.begin())];
      if (scan.result == DrsLookup::kFound) continue;
      scan = {DrsLookup::kFound, base + 4 * w};
      --unmet_;
    }
  }

  std::vector<ResourceId> wanted_;
  std::vector<DrsScan> met_;
  size_t unmet_ = 0;
  uint32_t low_ = 0;
  uint32_t span_ = 0;
};

// The whole words of `bytes` from `from` to `to` (both multiples of 4), a
// step at a time, until every id is met or `stop` is set.
void ScanRange(IdScan& scan, std::string_view bytes, size_t from, size_t to,
               const std::atomic<bool>* stop = nullptr) {
  constexpr size_t kStep = 1 << 20;  // so that the scan stops soon after the last id
  for (size_t start = from; start < to && !scan.done(); start += kStep) {
    if (stop && stop->load(std::memory_order_relaxed)) return;
    scan.Scan(bytes.data() + start, std::min(kStep, to - start), start);
  }
}

// Scans mapped bytes for the ids. An archive's records usually stand at its
// start, so its first megabyte is scanned alone; when ids are left unmet in
// a large archive, its second half is scanned on a thread of its own beside
// the first half, and meets count only for the ids the first half lacks.
void ScanMapped(std::string_view bytes, const std::vector<ResourceId>& ids, IdScan& scan) {
  constexpr size_t kAlone = 1 << 20;
  constexpr size_t kSplitFrom = 16 << 20;
  const size_t first = std::min(kAlone, bytes.size());
  ScanRange(scan, bytes, 0, first);
  if (scan.done() || bytes.size() < kSplitFrom) return ScanRange(scan, bytes, first, bytes.size());
  const size_t middle = (first + (bytes.size() - first) / 2) & ~size_t{3};
  IdScan later(ids);
  std::atomic<bool> stop{false};
  std::thread helper;
  try {
    helper = std::thread([&] { ScanRange(later, bytes, middle, bytes.size(), &stop); });
  } catch (const std::system_error&) {
    return ScanRange(scan, bytes, first, bytes.size());
  }
  ScanRange(scan, bytes, first, middle);
  // All met in the first half: nothing later can change a result.
  if (scan.done()) stop.store(true, std::memory_order_relaxed);
  helper.join();
  scan.Adopt(later);
}

// Mapped bytes seen as a file, for the few words read around a descriptor.
class MappedView : public ReadableFile {
 public:
  explicit MappedView(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  FsError ReadAt(uint64_t offset, size_t count, char* out, size_t* got) override {
    *got = 0;
    if (offset < bytes_.size()) {
      *got = size_t(std::min<uint64_t>(count, bytes_.size() - offset));
      std::memcpy(out, bytes_.data() + offset, *got);
    }
    return FsError::kOk;
  }

 private:
  std::string_view bytes_;
};

}  // namespace

std::vector<DrsScan> ScanDrsArchive(ReadableFile& archive, const std::vector<ResourceId>& ids) {
  IdScan scan(ids);
  constexpr size_t kChunk = 64 * 1024;  // a multiple of 4, so words never straddle chunks
  const auto chunk = std::make_unique_for_overwrite<char[]>(kChunk);
  const uint64_t size = archive.Size();
  for (uint64_t start = 0; start + 4 <= size && !scan.done(); start += kChunk) {
    size_t got = 0;
    const size_t needed = size - start < kChunk ? static_cast<size_t>(size - start) : kChunk;
    if (archive.ReadAt(start, kChunk, chunk.get(), &got) != FsError::kOk || got < needed) {
      scan.Fail();
      break;
    }
    scan.Scan(chunk.get(), got, start);
  }
  return scan.Results(ids);
}

DrsLookup FindDrsEntry(ReadableFile& archive, ResourceId id, std::string* data) {
  const DrsScan scan = ScanDrsArchive(archive, {id})[0];
  if (scan.result != DrsLookup::kFound) return scan.result;
  uint64_t offset = 0, size = 0;
  if (const DrsLookup located = LocateEntry(archive, scan.where, &offset, &size);
      located != DrsLookup::kFound) {
    return located;
  }
  try {
    data->resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return DrsLookup::kOutOfMemory;
  }
  const DrsLookup read = ReadWhole(archive, offset, static_cast<size_t>(size), data->data());
  if (read != DrsLookup::kFound) data->clear();
  return read;
}

Status DrsArchive::Open(FileSystem& fs, std::string_view game_folder,
                        const std::vector<ResourceId>& ids) {
  FsError error = FsError::kOk;
  const std::string path = JoinPath(game_folder, kDrsArchivePath);
  shown_path_ = fs.DisplayPath(path);
  file_ = fs.OpenForReading(path, &error);
  if (!file_) {
    return Failed(StatusKind::kFileFailed,
                  error == FsError::kNotRegular
                      ? "Cannot open gamedata_x1.drs: " + std::string(DescribeFsError(error))
                      : std::string(kCannotOpenArchive),
                  shown_path_, std::string(DescribeFsError(error)));
  }
  ids_ = ids;
  // Mapped, the scan reads the archive where it lies and the entries are
  // taken from the same pages: each byte is read once, whatever the layout.
  if (file_->Size() > 0) mapped_ = file_->MapWhole(/*touch_all=*/false);
  if (mapped_) {
    file_ = std::make_unique<MappedView>(mapped_->bytes());
    IdScan scan(ids);
    ScanMapped(mapped_->bytes(), ids, scan);
    // Shrunk under the scan: what it did not meet may stand in the lost part.
    if (!mapped_->Intact()) scan.Fail();
    scans_ = scan.Results(ids);
  } else {
    scans_ = ScanDrsArchive(*file_, ids_);
  }
  return {};
}

Status DrsArchive::Read(ResourceId id, std::string_view* bytes) {
  const auto known = std::find(ids_.begin(), ids_.end(), id);
  DrsLookup result = DrsLookup::kMissing;
  if (file_ && known != ids_.end()) {
    const DrsScan& scan = scans_[size_t(known - ids_.begin())];
    uint64_t offset = 0, size = 0;
    result = scan.result;
    if (result == DrsLookup::kFound) result = LocateEntry(*file_, scan.where, &offset, &size);
    if (result == DrsLookup::kFound && mapped_) {
      *bytes = mapped_->bytes().substr(size_t(offset), size_t(size));
      return {};
    }
    ByteBuffer data;
    if (result == DrsLookup::kFound && !AllocateBuffer(static_cast<size_t>(size), &data)) {
      result = DrsLookup::kOutOfMemory;
    }
    if (result == DrsLookup::kFound) {
      result = ReadWhole(*file_, offset, data.size, data.data.get());
    }
    if (result == DrsLookup::kFound) {
      entries_.push_back(std::move(data));
      *bytes = entries_.back().view();
      return {};
    }
  }
  return Failed(
      result == DrsLookup::kOutOfMemory ? StatusKind::kOutOfMemory : StatusKind::kFileFailed,
      Describe(result, id), shown_path_);
}

bool DrsArchive::Intact() const { return !mapped_ || mapped_->Intact(); }

Status LookupDrsResource(FileSystem& fs, std::string_view game_folder, ResourceId id,
                         std::string* text) {
  DrsArchive archive;
  if (Status opened = archive.Open(fs, game_folder, {id}); !opened.ok()) return opened;
  std::string_view data;
  if (Status read = archive.Read(id, &data); !read.ok()) return read;
  std::string copy(data);
  // A mapped archive that shrank meanwhile gave zero bytes for what it lost.
  if (!archive.Intact()) {
    return Failed(StatusKind::kFileFailed,
                  "Cannot read resource " + std::to_string(id) + " from gamedata_x1.drs",
                  fs.DisplayPath(JoinPath(game_folder, kDrsArchivePath)));
  }
  *text = std::move(copy);
  return {};
}

}  // namespace tolvenek
