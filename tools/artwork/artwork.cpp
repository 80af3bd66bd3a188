/*
 * Builds the list of every resource file the program ships, pairing each file name with the bytes
 * of the picture drawn for it, in one fixed order of twelve entries.
 */
#include "artwork.h"

#include "pictures.h"

namespace artwork {

// Each name maps to the bytes of one drawing function, and the two button pairs differ only by
// their hot flag.
std::vector<ArtworkFile> MakeArtwork() {
  return {
      {"WindowBackground.jpg", WindowBackground()}, {"ScanButtonNormal.jpg", ScanButton(false)},
      {"ScanButtonHot.jpg", ScanButton(true)},      {"CloseButtonNormal.jpg", CloseButton(false)},
      {"CloseButtonHot.jpg", CloseButton(true)},    {"FigureStill.gif", FigureStill()},
      {"WalkingFigure.gif", WalkingFigure()},       {"UnknownVerdict.gif", UnknownVerdict()},
      {"SafeVerdict.gif", SafeVerdict()},           {"VirusVerdict.gif", VirusVerdict()},
      {"DefaultIcon.ico", DefaultIcon()},           {"ProgramIcon.ico", ProgramIcon()},
  };
}

}  // namespace artwork
