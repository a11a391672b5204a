// Where the pack's writers put their bytes: collected in memory, or passed on
// to an open file. Small pieces are gathered in a buffer; large pieces that
// the caller keeps alive go to the file from where they lie, in one gathered
// write with the buffered ones, so a script's bytes are never copied twice.
// The first failed write sticks, so writers need not check each piece; the
// builder checks once per stage.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace tolvenek {

class ByteSink {
 public:
  ByteSink() = default;  // collects everything in memory
  explicit ByteSink(WritableFile* file) : file_(file) {}
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  // Copies the bytes.
  void Put(std::string_view bytes);
  // The bytes followed by CR LF.
  void PutLine(std::string_view bytes);
  // Like Put, but the bytes may be written from where they lie: the caller
  // keeps them alive and unchanged until the next Flush.
  void PutKept(std::string_view bytes);

  // Hands everything pending to the file; the first error from now on.
  FsError Flush();
  FsError error() const { return error_; }

  // In memory mode: everything put so far.
  const std::string& collected() const { return buffer_; }

 private:
  // A pending piece: `size` bytes at `kept`, or at `offset` in buffer_ when
  // `kept` is null (an offset, since the buffer may move as it grows).
  struct Piece {
    const char* kept;
    size_t offset;
    size_t size;
  };

  WritableFile* file_ = nullptr;
  std::string buffer_;
  std::vector<Piece> pieces_;
  std::vector<std::string_view> gathered_;
  FsError error_ = FsError::kOk;
};

}  // namespace tolvenek
