#pragma once
// The shared map state: the settings record and the state that the
// projection, the drawing primitives, the drawing run and the windows share.
// One instance lives in the application and is passed to whoever needs it.
#include <cstdint>

#include "settings/record.h"

namespace vornel {

struct MapState {
  SettingsRecord Settings;  // the settings record in memory

  // Projection (home in radians, 32-bit floats, derived from the record).
  float HomeLat = 0;
  float HomeLon = 0;
  double MapRadius = 0;
  double MaxDist = 32000;
  double CosLimit = -0.99;
  double ProjX = 0;
  double ProjY = 0;
  // Bearing of the last point drawn, radians clockwise from north, 0..2pi;
  // worked out from its cosine when asked for (drawing never needs it).
  double Azimuth() const;
  double BearingCos = 1;
  bool BearingWest = false;

  // Pen-lift flags of the screen and printer primitives. PenUp is also the
  // state of the DX path line: 0 shown, 1 none, 2 erase requested.
  int PenUp = 1;
  int PrnPenUp = 1;

  // Printing.
  int PrintToo = 0;
  double PageAspect = 1;
  int16_t ClipXMin = 0;
  int16_t ClipXMax = 0;
  int16_t ClipYMin = 0;
  int16_t ClipYMax = 0;

  // False while a drawing run or a line-file reading is in progress.
  bool StopDraw = false;
  // The range was moved in the settings dialog since the last run.
  int RangeChanged = 0;
  bool ToolbarLoaded = false;

  // HomeLat/HomeLon from the record's degrees.
  void SetHomeFromSettings();
};

}  // namespace vornel
