#include "pack/byte_sink.h"

namespace tolvenek {

namespace {
// Buffered bytes that call for a write; also bounds the sink's own memory.
constexpr size_t kChunk = 256 * 1024;
// Pieces per gathered write, below every system's limit for one call.
constexpr size_t kMaxPieces = 512;
// Kept pieces shorter than this are cheaper to copy than to gather.
constexpr size_t kSmallPiece = 256;
}  // namespace

void ByteSink::Put(std::string_view bytes) {
  if (error_ != FsError::kOk || bytes.empty()) return;
  if (file_) {
    if (!pieces_.empty() && !pieces_.back().kept) {
      pieces_.back().size += bytes.size();
    } else {
      pieces_.push_back({nullptr, buffer_.size(), bytes.size()});
    }
  }
  buffer_.append(bytes);
  if (file_ && (buffer_.size() >= kChunk || pieces_.size() >= kMaxPieces)) Flush();
}

void ByteSink::PutLine(std::string_view bytes) {
  Put(bytes);
  Put("\r\n");
}

void ByteSink::PutKept(std::string_view bytes) {
  if (!file_ || bytes.size() < kSmallPiece) return Put(bytes);
  if (error_ != FsError::kOk) return;
  pieces_.push_back({bytes.data(), 0, bytes.size()});
  if (pieces_.size() >= kMaxPieces) Flush();
}

FsError ByteSink::Flush() {
  if (!file_ || error_ != FsError::kOk) return error_;
  if (!pieces_.empty()) {
    gathered_.clear();
    for (const Piece& piece : pieces_) {
      gathered_.emplace_back(piece.kept ? piece.kept : buffer_.data() + piece.offset, piece.size);
    }
    error_ = file_->WriteGathered(gathered_.data(), gathered_.size());
  }
  pieces_.clear();
  buffer_.clear();
  return error_;
}

}  // namespace tolvenek
