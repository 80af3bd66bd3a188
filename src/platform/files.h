// Replacing a file as a whole, and the private folder it lives in.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/types.h"

namespace intake {

// Makes the file at `nativePath` hold exactly `bytes`, or leaves it as it was.
//
// The bytes go to a new temporary file in the same folder (created exclusively, mode 0600),
// which is flushed to disk and then renamed over the path, so a reader sees the old file or
// the new one, never a part. A failure at any step (no such folder, a full disk, the path is
// a folder) removes the temporary file and leaves the old file untouched.
//
// A symbolic link at the path is never followed: the rename replaces the link itself with the
// new file, and whatever the link pointed to stays as it was.
bool ReplaceFileAtomically(const std::string& nativePath, std::span<const std::uint8_t> bytes);

// Makes sure the folder `path` (a GB18030 text) exists as a folder of the current user that
// only this user can enter: missing folders along the path are created with mode 0700, and
// the last one is set to 0700 if it is more open. false when the path cannot be created, or
// when it is not a real folder (a symbolic link, for instance) or belongs to someone else.
bool EnsurePrivateFolder(const Text& path);

}  // namespace intake
