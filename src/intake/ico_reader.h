// Reads the images of an icon file (the ICO format) as one icon group.
#pragma once

#include <optional>

#include "intake/icon_byte_source.h"
#include "intake/icon_image.h"

namespace intake {

// The images an icon file's directory lists, in directory order, each read from the offset
// and with the byte size its entry gives. The directory's other fields are not used: the
// values written later are computed from the images themselves.
// nullopt for a wrong header (reserved word not 0, type not 1), an entry whose image lies
// outside the file, an image without a readable header, images that together exceed the
// file or kMaxIconSetBytes, and a file without images.
std::optional<IconSet> ReadIconFile(const ByteSource& file);

}  // namespace intake
