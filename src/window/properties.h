// The control property model: handlers read and write what the window shows through these two
// calls, naming a property by window id, control id and kind. Addressing a window or control
// that does not exist is a fatal error of the window machinery (Ports::FatalError).
#pragma once

#include <cstdint>
#include <variant>

#include "common/types.h"

namespace window {

enum class PropertyKind { kText, kPicture, kLeft, kInterval };

// Text for kText, Bytes for kPicture, a 32-bit integer for kLeft and kInterval.
using PropertyValue = std::variant<Text, Bytes, std::int32_t>;

PropertyValue ReadProperty(std::int32_t windowId, std::int32_t controlId, PropertyKind kind);
void WriteProperty(std::int32_t windowId, std::int32_t controlId, PropertyKind kind,
                   const PropertyValue& value);

// Typed conveniences over the two calls above.
Text ReadText(std::int32_t windowId, std::int32_t controlId);
std::int32_t ReadLeft(std::int32_t windowId, std::int32_t controlId);

}  // namespace window
