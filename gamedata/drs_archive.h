// Reading entries of the game's resource archive by Resource id.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_buffer.h"

#include "base/status.h"
#include "gamedata/catalogue.h"
#include "platform/file_system.h"

namespace tolvenek {

// The archive, relative to the game folder.
inline constexpr std::string_view kDrsArchivePath = "data\\gamedata_x1.drs";
inline constexpr std::string_view kCannotOpenArchive =
    "Cannot open gamedata_x1.drs. Make sure game path is correct";

// A map script, built-in or custom, larger than this is refused rather than
// read: no real one comes near it, and the shipped program is 32-bit.
constexpr uint64_t kMaxScriptSize = 128ull * 1024 * 1024;

// "larger than 128 MB", for the messages that refuse such a script.
std::string TooLargeText();

enum class DrsLookup {
  kFound,
  kMissing,     // no 4-aligned word equals the id
  kCutOff,      // the id's word is there, its offset or size is not
  kOutOfRange,  // offset and size point past the end of the archive
  kTooLarge,    // the entry is larger than kMaxScriptSize
  kReadFailed,  // the system failed to read, or delivered fewer bytes
  kOutOfMemory,
};

// Scans `archive` from its first byte one little-endian 32-bit word at a time,
// 4-aligned, for the first word equal to `id`; the two words after it are the
// entry's offset and size. On kFound `*data` holds exactly the entry's bytes.
// The archive's own layout beyond that rule is not interpreted, so an earlier
// word that happens to equal the id wins, as it does for the game.
DrsLookup FindDrsEntry(ReadableFile& archive, ResourceId id, std::string* data);

// Where one id's descriptor stands: `where` on kFound; else kMissing or
// kReadFailed (the scan could not read on before meeting it).
struct DrsScan {
  DrsLookup result = DrsLookup::kMissing;
  uint64_t where = 0;
};

// One scan of `archive` for every id of `ids` at once, in the same order and
// with the same answer as FindDrsEntry's scan for each: the first 4-aligned
// word equal to the id. Stops as soon as every id is met. One result per id.
std::vector<DrsScan> ScanDrsArchive(ReadableFile& archive, const std::vector<ResourceId>& ids);

// The archive of one job: opened once and scanned once for all the ids the
// job reads, whatever the archive's layout. Not for use by several threads.
class DrsArchive {
 public:
  // Opens kDrsArchivePath below `game_folder` and scans it for `ids`. Fails
  // (kCannotOpenArchive) when it cannot be opened.
  Status Open(FileSystem& fs, std::string_view game_folder, const std::vector<ResourceId>& ids);

  // Entry `id`, which must be one of the ids given to Open, into `*bytes`;
  // they stay held by the archive for as long as it lives. On failure the
  // message names the id.
  Status Read(ResourceId id, std::string_view* bytes);

  // False when the archive was mapped and shrank while it was read, so that
  // bytes read from it may be zeros (HeldBytes::Intact). Check after the last use.
  bool Intact() const;

 private:
  std::unique_ptr<ReadableFile> file_;
  std::unique_ptr<HeldBytes> mapped_;  // the whole archive, where it could be mapped
  std::vector<ByteBuffer> entries_;    // the entries read, where it could not
  std::string shown_path_;             // for messages
  std::vector<ResourceId> ids_;
  std::vector<DrsScan> scans_;
};

// Opens kDrsArchivePath below `game_folder`, reads entry `id` into `*text`
// and closes the archive again (a job reads through one DrsArchive instead).
// On failure the message names the id (or is kCannotOpenArchive, or
// kNotEnoughMemory) and `*text` is left alone.
Status LookupDrsResource(FileSystem& fs, std::string_view game_folder, ResourceId id,
                         std::string* text);

}  // namespace tolvenek
