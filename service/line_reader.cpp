/*
 * Keeps unread bytes between begin_ and end_ of one buffer; Next scans them for a newline and
 * calls Fill, which compacts the buffer and reads once, only when no whole line is there yet.
 * Returned views point into the buffer and last only until the next call.
 */
#include "line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace reputation {

LineReader::LineReader(int fd, std::size_t maxLine)
    : fd_(fd), maxLine_(maxLine), buffer_(std::max<std::size_t>(maxLine + 1, 1 << 16)) {}

bool LineReader::Fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (end_ < buffer_.size()) {
    const ssize_t got = read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      error_ = std::strerror(errno);
      return false;
    }
    if (got == 0) {
      eof_ = true;
      return true;
    }
    end_ += static_cast<std::size_t>(got);
    return true;
  }
  return true;
}

LineReader::Result LineReader::Next(std::string_view& line) {
  std::size_t scanned = begin_;
  for (;;) {
    const void* found = std::memchr(buffer_.data() + scanned, '\n', end_ - scanned);
    std::size_t stop =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data()) : end_;
    // At end of file, remaining bytes without a newline are still returned as a last line.
    if (found || (eof_ && end_ > begin_)) {
      std::size_t length = stop - begin_;
      if (length > maxLine_) {
        error_ = "line " + std::to_string(lineNumber_ + 1) + " is too long";
        return Result::kError;
      }
      line = std::string_view(buffer_.data() + begin_, length);
      if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
      begin_ = found ? stop + 1 : end_;
      ++lineNumber_;
      return Result::kLine;
    }
    if (eof_)
      return Result::kEnd;
    if (end_ - begin_ > maxLine_) {
      error_ = "line " + std::to_string(lineNumber_ + 1) + " is too long";
      return Result::kError;
    }
    // The offset of the scanned part stays right after Fill's compaction, so memchr resumes where
    // it stopped instead of rescanning the partial line.
    scanned = end_ - begin_;
    if (!Fill())
      return Result::kError;
  }
}

}  // namespace reputation
