// Basic value types shared by the whole core.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bytes in the system's code page (GB18030). The absent text is the empty string.
using Text = std::string;

// A counted byte buffer that may hold NUL bytes: file contents, reply bodies, image data.
using Bytes = std::vector<std::uint8_t>;
