#pragma once
// The title block of a printed map: the program's name, the centre and a
// credit line above the map circle (portrait) or in its upper part.
#include <string>
#include <vector>

#include "render/surface.h"

namespace vornel {

inline constexpr const char* kTitleText = "Vornel";
inline constexpr const char* kCreditLine = "Made with Vornel V2.1, written by the Vornel authors";

// One line of the block: centred horizontally on x = `centreX`, its top at
// y = `top`, both in map km on the page.
struct TitleItem {
  std::string text;
  std::string font;
  double sizePoints = 10;
  bool bold = false;
  double centreX = 0;
  double top = 0;
};

// A page is portrait when its height is at least its width.
inline bool IsPortraitPage(int width, int height) { return height >= width; }

// The lines of the block for a map of range `R` km centred on (lat, lon)
// degrees, in the order they are written.
std::vector<TitleItem> TitleBlockItems(bool portrait, double R, double lat, double lon);

// Writes the block in black on `page`, its orientation taken from the
// page's device size. The text keeps a filled background, so map lines do
// not run through it.
void DrawTitleBlock(Surface& page, double R, double lat, double lon);

}  // namespace vornel
