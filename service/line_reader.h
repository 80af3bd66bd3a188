// Reads a file descriptor line by line in fixed memory, for importers that stream big lists.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace reputation {

class LineReader {
 public:
  // Lines longer than `maxLine` bytes are an error rather than a reason to grow without end.
  explicit LineReader(int fd, std::size_t maxLine = 1 << 20);

  enum class Result { kLine, kEnd, kError };
  // The next line without its "\n" (a "\r" before it is dropped too). kError: a read failed or
  // the line is too long; error() says which.
  Result Next(std::string_view& line);
  const std::string& error() const { return error_; }
  long long lineNumber() const { return lineNumber_; }

 private:
  bool Fill();

  int fd_;
  std::size_t maxLine_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  long long lineNumber_ = 0;
  std::string error_;
};

}  // namespace reputation
