// Writes the icon of an icon file, program or library to a file.
#pragma once

#include "common/types.h"

namespace intake {

struct IconSaveReport {
  int result = 0;        // what SaveFileIcon returns
  bool written = false;  // the output file was replaced
};

// Takes icon group `number` (counting from 1; below 1 counts as 1) of the file `source` and
// writes it to the file `output`. Both paths are GB18030 texts.
//
// The source's kind comes from its last three bytes, ASCII letters lowercased: "ico" is an
// icon file (one group), "exe", "dll" and "icl" a program or library whose RT_GROUP_ICON
// resources are the groups; anything else has no icon. `destination` 0 writes to `output`,
// whose last three bytes choose the form: "ico" an icon file of the whole group (see
// EncodeIconFile), "bmp" a bitmap file of its first image; other endings write nothing.
// Destination 1, or any value but 0, would put the first image on the clipboard.
//
// Returns the number of icon groups in the source (1 for an icon file), also when nothing
// could be written; 0 for an empty output path with destination 0, a source of another kind,
// a program that cannot be read or holds no icon groups, and a `number` above the count.
// The output is replaced as a whole (ReplaceFileAtomically) or left exactly as it was.
int SaveFileIcon(const Text& source, int destination = 1, const Text& output = {}, int number = 1);

// SaveFileIcon, telling also whether the output file was written.
IconSaveReport SaveFileIconReport(const Text& source, int destination, const Text& output,
                                  int number);

}  // namespace intake
