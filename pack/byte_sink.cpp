#include "pack/byte_sink.h"

#include <algorithm>

namespace tolvenek {

namespace {
// The buffer: filled, it calls for a write; it also bounds the sink's memory.
constexpr size_t kChunk = 256 * 1024;
// Pieces per gathered write, below every system's limit for one call.
constexpr size_t kMaxPieces = 512;
}  // namespace

ByteSink::ByteSink(WritableFile* file)
    : file_(file), buffer_(std::make_unique_for_overwrite<char[]>(kChunk)), end_(buffer_.get()) {}

void ByteSink::PutAside(std::string_view bytes) {
  if (error_ != FsError::kOk || bytes.empty()) return;
  if (!file_) {
    collected_.append(bytes);
    return;
  }
  while (!bytes.empty()) {
    if (Used() == kChunk) Flush();
    if (error_ != FsError::kOk) return;
    if (!filling_) {
      if (pieces_.size() + 1 >= kMaxPieces) Flush();
      if (error_ != FsError::kOk) return;
      filling_ = true;
      filling_from_ = Used();
    }
    const size_t count = std::min(bytes.size(), kChunk - Used());
    std::memcpy(end_, bytes.data(), count);
    end_ += count;
    bytes.remove_prefix(count);
  }
  room_ = kChunk - Used();
}

void ByteSink::CloseBuffered() {
  if (filling_ && Used() > filling_from_) {
    pieces_.push_back({nullptr, filling_from_, Used() - filling_from_});
  }
  filling_ = false;
  room_ = 0;
}

void ByteSink::Keep(std::string_view bytes) {
  if (error_ != FsError::kOk) return;
  CloseBuffered();
  pieces_.push_back({bytes.data(), 0, bytes.size()});
  if (pieces_.size() >= kMaxPieces) Flush();
}

FsError ByteSink::Flush() {
  if (!file_ || error_ != FsError::kOk) return error_;
  CloseBuffered();
  if (!pieces_.empty()) {
    gathered_.clear();
    for (const Piece& piece : pieces_) {
      gathered_.emplace_back(piece.kept ? piece.kept : buffer_.get() + piece.offset, piece.size);
    }
    error_ = file_->WriteGathered(gathered_.data(), gathered_.size());
  }
  pieces_.clear();
  end_ = buffer_.get();
  return error_;
}

}  // namespace tolvenek
