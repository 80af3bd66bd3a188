// How a wrapped label keeps its first paragraph to a few lines: the name in "文件名：name\r\n\r\n
// 文件大小：size" must leave the size line above the verdict sentence below the label, whatever
// the name's length.
#pragma once

#include <functional>

#include "common/types.h"

namespace window {

// The width in pixels of one line of label text (GB18030), mnemonic prefixes processed.
using MeasureLine = std::function<int(const Text& line)>;

// `text` with its first paragraph (up to the first line break) laid out in at most `maxLines`
// lines of at most `width` pixels each, as "\r\n"-separated lines; the rest of `text` follows
// unchanged. Lines break after a space or beside a CJK character where one is on the line,
// otherwise anywhere. A paragraph that needs more lines keeps its first lines and, on the last,
// "…" and as much of its end as fits, so a name's extension stays visible. A character never
// splits from its mnemonic prefix. With maxLines < 1 or width < 1, `text` is returned as is.
Text FitFirstParagraph(const Text& text, int maxLines, int width, const MeasureLine& measure);

}  // namespace window
