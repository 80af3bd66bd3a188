// chasha_app_icon <size> <out.png>: the program's icon for desktop menus, drawn at one size.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "pictures.h"

int main(int argc, char** argv) {
  // Any argument count other than two gives size 0, and so does a non-numeric size through atoi.
  // Both fail the range check below.
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < 8 || size > 1024) {
    std::cerr << "usage: chasha_app_icon <size 8..1024> <out.png>\n";
    return 2;
  }
  const artwork::Bytes png = artwork::AppIconPng(size);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // An empty PNG and a failed stream both exit with 1, while usage errors exit with 2.
  if (png.empty() || !out) {
    std::cerr << "chasha_app_icon: could not write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
