// Every picture of the program, drawn and encoded in memory.
#pragma once

#include <string>
#include <vector>

#include "encoders.h"

namespace artwork {

struct ArtworkFile {
  std::string name;  // file name under resources/
  Bytes bytes;       // empty when a picture could not be made
};

// The same bytes on every run.
std::vector<ArtworkFile> MakeArtwork();

}  // namespace artwork
