// chasha_artwork <folder>: draws every picture of the program and writes it into the folder.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "artwork.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: chasha_artwork <output folder>\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  // Errors from create_directories go into ec and are not checked here; a folder that cannot be
  // made shows up as failed writes below.
  std::filesystem::create_directories(folder, ec);
  int status = 0;
  for (const artwork::ArtworkFile& file : artwork::MakeArtwork()) {
    // An empty byte vector counts as a picture that could not be drawn; the loop reports it, goes
    // on with the rest and makes the exit status 1.
    if (file.bytes.empty()) {
      std::cerr << "could not draw " << file.name << "\n";
      status = 1;
      continue;
    }
    std::ofstream out(folder / file.name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.bytes.data()),
              static_cast<std::streamsize>(file.bytes.size()));
    if (!out) {
      std::cerr << "could not write " << (folder / file.name) << "\n";
      status = 1;
    }
  }
  return status;
}
