// Importers: known-good and known-bad hash lists read into a store.
//
// An import is all or nothing: every record of every input named in one run goes into one
// transaction, committed only when every input was read to its end. A missing or unreadable
// input, a malformed line or a database error rolls the whole run back and leaves the database
// as it was. Running the same import again changes nothing (records are replaced by digest), so
// an interrupted import is simply run again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store.h"

namespace reputation {

enum class ImportFormat {
  kDpkg,    // Debian package lists: <md5>  <path> lines of /var/lib/dpkg/info/*.md5sums; good
  kClamav,  // ClamAV hash signatures (.hdb, .hsb): <hash>:<size>:<name>; bad
  kList,    // md5[,verdict[,name]] lines, "#" comments, an optional CSV header
  kNsrl,    // NSRL RDS v3 SQLite database: the md5 of every file; good
};

std::optional<ImportFormat> ParseImportFormat(const std::string& name);

struct ImportOptions {
  ImportFormat format = ImportFormat::kList;
  // Inputs; "-" is standard input. Empty for dpkg means /var/lib/dpkg/info.
  std::vector<std::string> paths;
  // The verdict of list lines that name none.
  Verdict listVerdict = Verdict::kBad;
  // Replaces the source each format derives from its input's name, when not empty.
  std::string source;
};

struct ImportStats {
  std::int64_t stored = 0;   // records written (added or replaced)
  std::int64_t skipped = 0;  // entries left out on purpose (SHA-1/SHA-256 signatures)
  std::int64_t inputs = 0;   // files read
};

// Called now and then while records are stored, with the totals so far.
using ImportProgress = std::function<void(const ImportStats&)>;

Status RunImport(Store& store, const ImportOptions& options, ImportStats& stats,
                 const ImportProgress& progress = {});

// `text` as valid UTF-8 without NUL bytes, at most `maxBytes` long: each byte that is not part
// of a valid sequence becomes U+FFFD, NUL bytes are dropped.
std::string CleanText(std::string_view text, std::size_t maxBytes = 1024);

}  // namespace reputation
