#pragma once
// What the DX toolbar asks of the map. The toolbar never draws on the map
// itself: the main window implements this and does the drawing.
#include <string>

#include "dx/dx_info.h"

namespace vornel {

class DxHost {
 public:
  virtual ~DxHost() = default;

  // The map's home and whether the settings show distances in km, for
  // the readouts.
  virtual DxHome Home() const = 0;
  // The settings' CenterLocator, six capitals: typing it names no DX.
  virtual std::string HomeLocator() const = 0;
  // True while a drawing run or a line-file reading is in progress; the
  // toolbar then leaves the map alone.
  virtual bool Busy() const = 0;

  // Moves the rubber-band path line from home to the position (degrees),
  // or removes it when the position is not shown.
  virtual void DrawDxPath(double lat, double lon) = 0;
  // Lets every place on the globe pass the projection's visibility test;
  // the locator entry asks for it before it draws its path.
  virtual void OpenWholeGlobe() = 0;
  // The status box's text, as ShowDxInfo writes it (UTF-8, with its line
  // feeds and carriage return); the box is fitted to it. Empty clears it.
  virtual void ShowStatus(const std::string& text) = 0;
  // "Keep line": the shown line stays in the picture and on the page, and
  // the next DX position starts a new one.
  virtual void KeepLine() = 0;
  // The close picture: a shown line that was not kept is removed; kept
  // lines stay.
  virtual void ToolbarClosing() = 0;
  // The toolbar's "Long path": the path line shows the long way round too
  // (from home along the opposite bearing to the rim, and from the rim to
  // the station), now and for the positions that follow.
  virtual void SetLongPath(bool /*on*/) {}
  // After a drag of the toolbar or a release on its close picture: the main
  // window is repainted (or given the focus).
  virtual void RefreshMain() {}
};

}  // namespace vornel
