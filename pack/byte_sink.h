// Where the pack's writers put their bytes: collected in memory, or passed on
// to an open file. Small pieces are gathered in a buffer; large pieces that
// the caller keeps alive go to the file from where they lie, in one gathered
// write with the buffered ones, so a script's bytes are never copied twice.
// The first failed write sticks, so writers need not check each piece; the
// builder checks once per stage.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace tolvenek {

class ByteSink {
 public:
  ByteSink() = default;  // collects everything in memory
  explicit ByteSink(WritableFile* file);
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  // Copies the bytes. A pack of thousands of maps puts a few hundred
  // thousand small pieces: the common case, room in the buffer, is inline.
  void Put(std::string_view bytes) {
    if (bytes.size() <= room_ && !bytes.empty()) {  // an empty view may hold no address
      std::memcpy(end_, bytes.data(), bytes.size());
      end_ += bytes.size();
      room_ -= bytes.size();
      return;
    }
    PutAside(bytes);
  }
  // The bytes followed by CR LF.
  void PutLine(std::string_view bytes) {
    Put(bytes);
    Put("\r\n");
  }
  // Like Put, but the bytes may be written from where they lie: the caller
  // keeps them alive and unchanged until the next Flush. Small ones are
  // copied, which costs less than gathering them.
  void PutKept(std::string_view bytes) {
    if (bytes.size() < kSmallPiece || !file_) return Put(bytes);
    Keep(bytes);
  }
  // Hands everything pending to the file; the first error from now on.
  FsError Flush();
  FsError error() const { return error_; }
  // In memory mode: everything put so far.
  const std::string& collected() const { return collected_; }

 private:
  // A pending piece: `size` bytes at `kept`, or at `offset` in the buffer
  // when `kept` is null.
  struct Piece {
    const char* kept;
    size_t offset;
    size_t size;
  };
  static constexpr size_t kSmallPiece = 256;
  void Keep(std::string_view bytes);
  // Put when the inline case does not apply: in memory mode, after a kept
  // piece or an error, or when the buffer is full.
  void PutAside(std::string_view bytes);
  // Ends the buffered piece being filled, if any, as a pending piece.
  void CloseBuffered();
  size_t Used() const { return size_t(end_ - buffer_.get()); }

  WritableFile* file_ = nullptr;
  std::string collected_;           // in memory mode
  std::unique_ptr<char[]> buffer_;  // in file mode
  char* end_ = nullptr;             // where the next buffered byte goes
  size_t room_ = 0;                 // what Put copies inline; 0 unless a piece is being filled
  size_t filling_from_ = 0;         // where in the buffer the piece being filled began
  bool filling_ = false;
  std::vector<Piece> pieces_;
  std::vector<std::string_view> gathered_;
  FsError error_ = FsError::kOk;
};

}  // namespace tolvenek
