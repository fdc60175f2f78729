#include "render/title_block.h"

#include "geo/numbers.h"

namespace vornel {

namespace {
constexpr double kPortraitTops[3] = {1.3, 1.2, 1.15};
constexpr double kLandscapeTops[3] = {0.9, 0.8, 0.75};
}  // namespace

std::vector<TitleItem> TitleBlockItems(bool portrait, double R, double lat, double lon) {
  // Tops in R. A portrait page has room above the map circle; on a
  // landscape one the block stands in the circle's upper part.
  const double* top = portrait ? kPortraitTops : kLandscapeTops;
  const std::string centre = "Center at Lat: " + LatitudeText(lat) + "  Lon: " + LongitudeText(lon);
  return {
      {kTitleText, "Arial", 18, false, 0, top[0] * R},
      {centre, "Arial", 10, false, 0, top[1] * R},
      {kCreditLine, "Arial", 10, false, 0, top[2] * R},
  };
}

void DrawTitleBlock(Surface& page, double R, double lat, double lon) {
  page.SetForeColor(0);
  page.SetFontTransparent(true);  // on a landscape page it stands inside the rim
  const bool portrait = IsPortraitPage(page.DeviceWidth(), page.DeviceHeight());
  for (const TitleItem& item : TitleBlockItems(portrait, R, lat, lon)) {
    page.SetFont(item.font, item.sizePoints, item.bold);
    page.MoveTo(item.centreX - page.TextWidth(item.text) / 2, item.top);
    page.Print(item.text);
  }
}

}  // namespace vornel
