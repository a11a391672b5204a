#include "gamedata/drs_archive.h"

#include <algorithm>
#include <new>

namespace tolvenek {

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
      return "gamedata_x1.drs is damaged: " + name + " is larger than " +
             std::to_string(kMaxScriptSize / (1024 * 1024)) + " MB";
    case DrsLookup::kOutOfMemory:
      return std::string(kNotEnoughMemory);
  }
  return "";
}

}  // namespace

std::vector<DrsScan> ScanDrsArchive(ReadableFile& archive, const std::vector<ResourceId>& ids) {
  std::vector<DrsScan> results(ids.size());
  if (ids.empty()) return results;
  std::vector<ResourceId> wanted = ids;
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::vector<DrsScan> met(wanted.size());
  size_t unmet = wanted.size();
  // Most words lie outside the ids' range and are passed over in blocks.
  const uint32_t low = wanted.front();
  const uint32_t span = wanted.back() - low;

  constexpr size_t kChunk = 64 * 1024;  // a multiple of 4, so words never straddle chunks
  constexpr size_t kBlock = 16;
  const auto chunk = std::make_unique_for_overwrite<char[]>(kChunk);
  const uint64_t size = archive.Size();
  for (uint64_t start = 0; start + 4 <= size && unmet > 0; start += kChunk) {
    size_t got = 0;
    const size_t needed = size - start < kChunk ? static_cast<size_t>(size - start) : kChunk;
    if (archive.ReadAt(start, kChunk, chunk.get(), &got) != FsError::kOk || got < needed) {
      for (DrsScan& scan : met) {
        if (scan.result == DrsLookup::kMissing) scan.result = DrsLookup::kReadFailed;
      }
      break;
    }
    const size_t words = got / 4;
    for (size_t block = 0; block < words && unmet > 0; block += kBlock) {
      const size_t end = std::min(words, block + kBlock);
      bool near = false;
      for (size_t w = block; w < end; ++w) {
        near |= LoadLittleEndian32(chunk.get() + 4 * w) - low <= span;
      }
      if (!near) continue;
      for (size_t w = block; w < end; ++w) {
        const uint32_t word = LoadLittleEndian32(chunk.get() + 4 * w);
        const auto at = std::lower_bound(wanted.begin(), wanted.end(), word);
        if (at == wanted.end() || *at != word) continue;
        DrsScan& scan = met[size_t(at - wanted.begin())];
        if (scan.result == DrsLookup::kFound) continue;
        scan = {DrsLookup::kFound, start + 4 * w};
        if (--unmet == 0) break;
      }
    }
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    results[i] =
        met[size_t(std::lower_bound(wanted.begin(), wanted.end(), ids[i]) - wanted.begin())];
  }
  return results;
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

bool DrsArchive::Open(FileSystem& fs, std::string_view game_folder,
                      const std::vector<ResourceId>& ids, StatusRecord& status) {
  FsError error = FsError::kOk;
  const std::string path = JoinPath(game_folder, kDrsArchivePath);
  shown_path_ = fs.DisplayPath(path);
  file_ = fs.OpenForReading(path, &error);
  if (!file_) {
    SetStatus(status,
              error == FsError::kNotRegular
                  ? "Cannot open gamedata_x1.drs: " + std::string(DescribeFsError(error))
                  : std::string(kCannotOpenArchive),
              shown_path_, DescribeFsError(error));
    return false;
  }
  ids_ = ids;
  scans_ = ScanDrsArchive(*file_, ids_);
  return true;
}

std::optional<ByteBuffer> DrsArchive::Read(ResourceId id, StatusRecord& status) {
  const auto known = std::find(ids_.begin(), ids_.end(), id);
  DrsLookup result = DrsLookup::kMissing;
  ByteBuffer data;
  if (file_ && known != ids_.end()) {
    const DrsScan& scan = scans_[size_t(known - ids_.begin())];
    uint64_t offset = 0, size = 0;
    result = scan.result;
    if (result == DrsLookup::kFound) result = LocateEntry(*file_, scan.where, &offset, &size);
    if (result == DrsLookup::kFound && !AllocateBuffer(static_cast<size_t>(size), &data)) {
      result = DrsLookup::kOutOfMemory;
    }
    if (result == DrsLookup::kFound) {
      result = ReadWhole(*file_, offset, data.size, data.data.get());
    }
  }
  if (result == DrsLookup::kFound) return data;
  SetStatus(status, Describe(result, id), shown_path_);
  return std::nullopt;
}

std::optional<std::string> LookupDrsResource(FileSystem& fs, std::string_view game_folder,
                                             ResourceId id, StatusRecord& status) {
  DrsArchive archive;
  if (!archive.Open(fs, game_folder, {id}, status)) return std::nullopt;
  std::optional<ByteBuffer> data = archive.Read(id, status);
  if (!data) return std::nullopt;
  return std::string(data->view());
}

}  // namespace tolvenek
