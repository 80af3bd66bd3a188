/*
 * Reads hash lists in four formats and writes each entry as a HashRecord into one import session
 * of the store, which RunImport opens and commits only after every input succeeds. Each format
 * parser reads its input through ReadLines, or through an SQLite query for NSRL. It fills one
 * reused HashRecord per entry and hands it to Writer, which stores it and bumps the shared
 * ImportStats. A parser stops at the first malformed entry or storage error, and that error
 * propagates up so RunImport returns before Commit. CleanText bounds and repairs every name and
 * source before it reaches the store.
 */
#include "importers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "hex.h"
#include "line_reader.h"

namespace reputation {
namespace {

constexpr const char* kDpkgInfo = "/var/lib/dpkg/info";
// Progress callbacks fire each time the stored count reaches a multiple of this, e.g. at 20000 and
// again at 40000.
constexpr std::int64_t kProgressEvery = 20000;

// Strips only spaces and tabs from both ends; other whitespace such as a trailing carriage return
// stays.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// Lowercases ASCII letters only, without regard to the locale; every other byte, including UTF-8
// bytes, passes through unchanged.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Writes records into the open import and counts them.
class Writer {
 public:
  Writer(ImportSession& session, ImportStats& stats, const ImportProgress& progress)
      : session_(session), stats_(stats), progress_(progress) {}

  // The session write comes first, so a failed write is neither counted nor reported as progress;
  // an empty callback is never called.
  Status Put(const HashRecord& record) {
    if (Status s = session_.Put(record); !s.ok)
      return s;
    if (++stats_.stored % kProgressEvery == 0 && progress_)
      progress_(stats_);
    return Status::Ok();
  }
  void Skip() { ++stats_.skipped; }

 private:
  ImportSession& session_;
  ImportStats& stats_;
  const ImportProgress& progress_;
};

// Reads `path` ("-": standard input) line by line; `onLine` returns an error text for a bad line.
template <typename OnLine>
Status ReadLines(const std::string& path, OnLine onLine) {
  // Standard input is read from descriptor 0 and is left open afterwards.
  const bool isStdin = path == "-";
  const int fd = isStdin ? 0 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return Status::Error(path + ": " + std::strerror(errno));
  struct stat info {};
  // Opening a directory read-only succeeds, so fstat catches it here with a clearer message than a
  // later read error.
  if (!isStdin && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    return Status::Error(path + ": is a folder");
  }
  LineReader reader(fd);
  Status result = Status::Ok();
  std::string_view line;
  for (;;) {
    const LineReader::Result got = reader.Next(line);
    if (got == LineReader::Result::kEnd)
      break;
    if (got == LineReader::Result::kError) {
      result = Status::Error(path + ": " + reader.error());
      break;
    }
    // An empty string from onLine means the line was accepted; any text ends the read and is
    // prefixed with the path and line number, e.g. "list.csv:12: the md5 is not 32 hexadecimal
    // digits".
    if (std::string problem = onLine(line); !problem.empty()) {
      result = Status::Error(path + ":" + std::to_string(reader.lineNumber()) + ": " + problem);
      break;
    }
  }
  if (!isStdin)
    close(fd);
  return result;
}

// The package of a .md5sums file: "coreutils.md5sums" and "libc6:amd64.md5sums" give
// "coreutils" and "libc6".
std::string PackageOf(const std::string& path) {
  std::string name = BaseName(path);
  // 8 is the length of ".md5sums"; everything from the first colon is then dropped.
  if (name.ends_with(".md5sums"))
    name.resize(name.size() - 8);
  if (const auto colon = name.find(':'); colon != std::string::npos)
    name.resize(colon);
  return name;
}

// Every line of one .md5sums file shares the verdict good and one source, the package name unless
// options.source overrides it; only md5 and name change per line.
Status ImportDpkgFile(const std::string& path, const ImportOptions& options, Writer& writer) {
  HashRecord record;
  record.verdict = Verdict::kGood;
  record.source = CleanText(options.source.empty() ? PackageOf(path) : options.source);
  return ReadLines(path, [&](std::string_view line) -> std::string {
    if (Trim(line).empty())
      return {};
    const auto md5 = ParseHex<16>(line.substr(0, 32));
    // The 32 hex digits must be followed by a space or tab, and lines shorter than 34 characters
    // are rejected so at least one path byte follows.
    if (!md5 || line.size() < 34 || (line[32] != ' ' && line[32] != '\t')) {
      return "expected \"<md5>  <path>\"";
    }
    // Starting at index 33 and trimming accepts both one and two separator characters: "<md5>
    // usr/bin/ls" yields "usr/bin/ls".
    std::string_view file = Trim(line.substr(33));
    if (!file.empty() && file.front() == '*')
      file.remove_prefix(1);  // md5sum's binary mark
    record.md5 = *md5;
    // Paths in these lines have no leading slash, so one is prepended: "usr/bin/ls" is stored as
    // "/usr/bin/ls".
    record.name = CleanText("/" + std::string(file));
    if (Status s = writer.Put(record); !s.ok)
      return s.message;
    return {};
  });
}

// Each input is either a directory, expanded to its .md5sums files, or a single file; with no
// paths the dpkg info directory is read.
Status ImportDpkg(const ImportOptions& options, Writer& writer, ImportStats& stats) {
  std::vector<std::string> inputs = options.paths;
  if (inputs.empty())
    inputs.push_back(kDpkgInfo);
  for (const std::string& input : inputs) {
    struct stat info {};
    if (stat(input.c_str(), &info) != 0)
      return Status::Error(input + ": " + std::strerror(errno));
    std::vector<std::string> files;
    if (S_ISDIR(info.st_mode)) {
      DIR* dir = opendir(input.c_str());
      if (!dir)
        return Status::Error(input + ": " + std::strerror(errno));
      while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Requiring more than 8 characters excludes an entry named exactly ".md5sums", which would
        // give an empty package name.
        if (name.size() > 8 && name.ends_with(".md5sums"))
          files.push_back(input + "/" + name);
      }
      closedir(dir);
      // readdir returns entries in no set order; sorting makes the import order, and so which bad
      // file is reported first, repeatable.
      std::sort(files.begin(), files.end());
      // An empty directory is an error rather than an import of nothing.
      if (files.empty())
        return Status::Error(input + ": holds no .md5sums files");
    } else {
      files.push_back(input);
    }
    for (const std::string& file : files) {
      if (Status s = ImportDpkgFile(file, options, writer); !s.ok)
        return s;
      // Inputs counts files, not named paths, so a directory holding 300 .md5sums files adds 300.
      ++stats.inputs;
    }
  }
  return Status::Ok();
}

Status ImportClamav(const std::string& path, const ImportOptions& options, Writer& writer) {
  HashRecord record;
  record.verdict = Verdict::kBad;
  // The source defaults to "clamav:" plus the base name, e.g. "clamav:main.hsb"; every record is
  // marked bad.
  record.source = CleanText(options.source.empty() ? "clamav:" + BaseName(path) : options.source);
  return ReadLines(path, [&](std::string_view line) -> std::string {
    if (Trim(line).empty())
      return {};
    const auto first = line.find(':');
    // second stays npos when there is no first colon, so a line without two colons is rejected
    // before any substr.
    const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos)
      return "expected \"<hash>:<size>:<name>\"";
    const std::string_view hash = line.substr(0, first);
    if (hash.size() != 32) {
      // .hsb files also hold SHA-1 and SHA-256 signatures, which no MD5 query can match.
      if ((hash.size() == 40 || hash.size() == 64) && IsHex(hash)) {
        // Skipped signatures are counted but not stored, and the line is still accepted.
        writer.Skip();
        return {};
      }
      // Any other length, or a 40- or 64-character field holding a non-hex character, fails the
      // whole import.
      return "the hash is not 32, 40 or 64 hexadecimal digits";
    }
    const auto md5 = ParseHex<16>(hash);
    if (!md5)
      return "the hash is not 32 hexadecimal digits";
    // The size field between the first two colons is passed over without being checked.
    std::string_view name = line.substr(second + 1);
    // A fourth field, when present, is the engine's functionality level, not part of the name.
    if (const auto third = name.find(':'); third != std::string_view::npos) {
      name = name.substr(0, third);
    }
    record.md5 = *md5;
    record.name = CleanText(name);
    if (Status s = writer.Put(record); !s.ok)
      return s.message;
    return {};
  });
}

std::optional<Verdict> ParseVerdict(std::string_view text) {
  // Matching is case-insensitive after trimming; anything else yields nullopt, which ImportList
  // reports as an unknown verdict.
  const std::string word = Lower(Trim(text));
  if (word == "2" || word == "good" || word == "safe" || word == "clean")
    return Verdict::kGood;
  if (word == "3" || word == "bad" || word == "malware" || word == "virus")
    return Verdict::kBad;
  return std::nullopt;
}

// A CSV field that may be quoted ("a ""b"" c").
std::string Unquote(std::string_view field) {
  // Trimming comes before the quote check, so ' "x" ' unquotes to x; a field shorter than 2 or not
  // quoted at both ends is returned as it stands.
  field = Trim(field);
  if (field.size() < 2 || field.front() != '"' || field.back() != '"')
    return std::string(field);
  std::string out;
  field = field.substr(1, field.size() - 2);
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The first quote of a doubled pair is appended and the second skipped; a single inner quote
    // is kept.
    out += field[i];
    if (field[i] == '"' && i + 1 < field.size() && field[i + 1] == '"')
      ++i;
  }
  return out;
}

Status ImportList(const std::string& path, const ImportOptions& options, Writer& writer) {
  HashRecord record;
  const std::string source =
      CleanText(options.source.empty() ? "list:" + BaseName(path) : options.source);
  // Only the first line that is neither blank nor a comment may be a header, and only if its first
  // field is "md5" in any case.
  bool firstData = true;
  return ReadLines(path, [&](std::string_view line) -> std::string {
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#')
      return {};
    // Only the first two commas split fields: everything after the second, commas included,
    // becomes the name.
    const auto comma = line.find(',');
    const std::string_view hashField = Trim(line.substr(0, comma));
    const bool header = firstData && Lower(Unquote(hashField)) == "md5";
    firstData = false;
    if (header)
      return {};
    const auto md5 = ParseHex<16>(Unquote(hashField));
    if (!md5)
      return "the md5 is not 32 hexadecimal digits";
    record.md5 = *md5;
    // The record is reused across lines, so verdict and name are reset each time; no verdict field
    // keeps options.listVerdict.
    record.verdict = options.listVerdict;
    record.name.clear();
    record.source = source;
    if (comma != std::string_view::npos) {
      const std::string_view rest = line.substr(comma + 1);
      const auto next = rest.find(',');
      const std::string_view verdictField = Trim(rest.substr(0, next));
      // An empty verdict field, as in "<md5>,,name", also falls back to the default verdict.
      if (!verdictField.empty()) {
        const auto verdict = ParseVerdict(Unquote(verdictField));
        if (!verdict)
          return "unknown verdict \"" + std::string(verdictField) + "\"";
        record.verdict = *verdict;
      }
      if (next != std::string_view::npos)
        record.name = CleanText(Unquote(rest.substr(next + 1)));
    }
    if (Status s = writer.Put(record); !s.ok)
      return s.message;
    return {};
  });
}

// NSRL RDS v3 publishes its files in an SQLite database whose FILE view (and METADATA table)
// carry md5, sha1 and file_name columns as hexadecimal text.
Status ImportNsrl(const std::string& path, const ImportOptions& options, Writer& writer) {
  // The access check reports a missing or unreadable file with the system's error text before
  // SQLite is involved.
  if (access(path.c_str(), R_OK) != 0)
    return Status::Error(path + ": " + std::strerror(errno));
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // The guard is built before rc is checked, so a handle returned by a failed open is closed on
  // that path too.
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close_v2);
  if (rc != SQLITE_OK)
    return Status::Error(path + ": " + sqlite3_errmsg(raw));
  sqlite3_stmt* stmt = nullptr;
  // The FILE view is tried first, then the METADATA table; if neither prepares, stmt stays null
  // and the error of the last attempt is reported.
  for (const char* sql :
       {"SELECT md5, sha1, file_name FROM FILE", "SELECT md5, sha1, file_name FROM METADATA"}) {
    if (sqlite3_prepare_v2(db.get(), sql, -1, &stmt, nullptr) == SQLITE_OK)
      break;
  }
  if (!stmt) {
    return Status::Error(path + ": not an NSRL RDS v3 database (" + sqlite3_errmsg(db.get()) + ")");
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
  HashRecord record;
  record.verdict = Verdict::kGood;
  record.source = CleanText(options.source.empty() ? "nsrl" : options.source);
  int step;
  std::int64_t row = 0;
  // row counts from 1, so an error names rows as a person counts them.
  while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
    ++row;
    const auto text = [&](int column) {
      // A NULL column gives a null pointer, read here as an empty view.
      const auto* bytes = sqlite3_column_text(stmt, column);
      return bytes ? std::string_view(reinterpret_cast<const char*>(bytes),
                                      static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                   : std::string_view();
    };
    const auto md5 = ParseHex<16>(Trim(text(0)));
    if (!md5) {
      return Status::Error(path + ": row " + std::to_string(row) +
                           ": the md5 is not 32 hexadecimal digits");
    }
    record.md5 = *md5;
    // sha1 is reset on each row because the record is reused; a sha1 that does not parse is left
    // unset rather than failing the row.
    record.sha1.reset();
    if (const auto sha1 = ParseHex<20>(Trim(text(1))))
      record.sha1 = *sha1;
    record.name = CleanText(text(2));
    if (Status s = writer.Put(record); !s.ok)
      return s;
  }
  // Any step result other than SQLITE_DONE ended the loop on an error, which fails the import.
  if (step != SQLITE_DONE)
    return Status::Error(path + ": " + sqlite3_errmsg(db.get()));
  return Status::Ok();
}

}  // namespace

std::optional<ImportFormat> ParseImportFormat(const std::string& name) {
  if (name == "dpkg")
    return ImportFormat::kDpkg;
  if (name == "clamav")
    return ImportFormat::kClamav;
  if (name == "list")
    return ImportFormat::kList;
  if (name == "nsrl")
    return ImportFormat::kNsrl;
  return std::nullopt;
}

// Decodes one sequence at a time from its lead byte and rejects overlong forms, surrogates and
// code points above U+10FFFF; for bytes C3 A9 the code is (0xC3 & 0x1F) << 6 | 0x29 = 0xE9, at
// least 0x80, so both bytes are kept.
std::string CleanText(std::string_view text, std::size_t maxBytes) {
  std::string out;
  out.reserve(std::min(text.size(), maxBytes));
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t min = 0;
    if (byte < 0x80) {
      length = 1;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      length = 2, min = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      length = 3, min = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4, min = 0x10000;
    }
    bool valid = length > 0 && i + length <= text.size();
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or four
    // bytes.
    char32_t code = length <= 1 ? byte : byte & (0x3Fu >> (length - 1));
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    valid = valid && code >= min && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    // A bad sequence consumes only its lead byte, so the bytes after it are examined again and
    // each bad one gets its own replacement.
    const std::string_view piece = valid ? text.substr(i, length) : "\xEF\xBF\xBD";
    // Output stops before a piece that would not fit, so a multi-byte character is never cut and
    // the result stays valid UTF-8.
    if (out.size() + piece.size() > maxBytes)
      break;
    // A NUL byte decodes as valid but is dropped, though its size was already checked against the
    // limit.
    if (!(valid && byte == 0))
      out += piece;
    i += valid ? length : 1;
  }
  return out;
}

Status RunImport(Store& store, const ImportOptions& options, ImportStats& stats,
                 const ImportProgress& progress) {
  // Stats are reset first, so they hold this run only even when it fails early.
  stats = {};
  // dpkg alone has a default input; the other formats need at least one path.
  if (options.paths.empty() && options.format != ImportFormat::kDpkg) {
    return Status::Error("no input named: give one or more files (\"-\" reads standard input)");
  }
  std::unique_ptr<ImportSession> session;
  // Every return between here and Commit leaves the session uncommitted.
  if (Status s = store.BeginImport(session); !s.ok)
    return s;
  Writer writer(*session, stats, progress);
  if (options.format == ImportFormat::kDpkg) {
    if (Status s = ImportDpkg(options, writer, stats); !s.ok)
      return s;
  } else {
    for (const std::string& path : options.paths) {
      Status s;
      switch (options.format) {
        case ImportFormat::kClamav:
          s = ImportClamav(path, options, writer);
          break;
        case ImportFormat::kList:
          s = ImportList(path, options, writer);
          break;
        case ImportFormat::kNsrl:
          s = ImportNsrl(path, options, writer);
          break;
        // dpkg was handled above; this case keeps the switch covering every format.
        case ImportFormat::kDpkg:
          break;
      }
      if (!s.ok)
        return s;
      // Here each named path counts as one input, whereas ImportDpkg counts files itself.
      ++stats.inputs;
    }
  }
  return session->Commit();
}

}  // namespace reputation
