// What the reputation service knows about one file, and the small value types its parts share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace reputation {

using Md5 = std::array<std::uint8_t, 16>;
using Sha1 = std::array<std::uint8_t, 20>;

// The numbers are the status codes the program reads from a reply.
enum class Verdict : int { kGood = 2, kBad = 3 };

struct HashRecord {
  Md5 md5{};
  std::optional<Sha1> sha1;
  Verdict verdict = Verdict::kBad;
  std::string name;    // a file name or a signature name, as the source gives it
  std::string source;  // where the record came from: a package, a signature file, a list
};

// An operation's outcome: ok, or one line that says what went wrong.
struct Status {
  bool ok = true;
  std::string message;

  static Status Ok() { return {}; }
  static Status Error(std::string text) { return {false, std::move(text)}; }
};

struct LookupResult {
  enum class Kind { kFound, kUnknown, kError };
  Kind kind = Kind::kUnknown;
  HashRecord record;  // when found
  std::string error;  // when the store failed
};

// The MD5 of the EICAR anti-malware test file, known bad in every new database.
inline constexpr const char* kEicarMd5Hex = "44d88612fea8a8f36de82e1278abb02f";

}  // namespace reputation
