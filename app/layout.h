#pragma once
// The main window's layout step as plain arithmetic: from the client area,
// the scroll-bar thickness and the map surface's size to the placement of
// the view, the bars and the surface, and the window caption.
#include <cstdint>
#include <string>

#include "settings/units.h"

namespace vornel {

// Caption of the main window when it is not minimized.
inline constexpr const char* kMainCaption = " Vornel - V2.1 - ";

// Pixels to twips (1/1440 inch) at a screen's logical resolution (the other
// way: TwipsToPixels), clamped to the 16-bit fields of the settings record.
int16_t PixelsToTwips(double pixels, double dpi);

struct LayoutInput {
  // All in pixels. The client area is the window below its menu bar.
  int clientWidth = 0;
  int clientHeight = 0;
  int vbarWidth = 0;    // thickness of the vertical scroll bar
  int hbarHeight = 0;   // thickness of the horizontal scroll bar
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  bool minimized = false;
  std::string locator;  // caption while minimized, as stored
};

struct LayoutRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const LayoutRect&) const = default;
};

// One scroll bar. The range runs from 0 to `max`, which is negative when
// the surface is smaller than the view; `value` is then negative too and
// the surface sits centred in the view.
struct ScrollLayout {
  int max = 0;
  int largeStep = 1;
  int smallStep = 1;
  int value = 0;
  bool visible = false;
};

struct LayoutResult {
  std::string caption;
  bool placed = false;  // false while minimized: only the caption applies
  LayoutRect view;      // picMap, in the client area
  LayoutRect hbar;      // HScroll1
  LayoutRect vbar;      // VScroll1
  ScrollLayout h, v;
  int surfaceLeft = 0;  // picMapChild inside the view
  int surfaceTop = 0;
};

// Scroll bars take room only when they are needed, so a view larger than
// the surface shows the whole map centred without an empty strip.
LayoutResult ComputeLayout(const LayoutInput& in);

// Position of a scroll bar to surface offset: the surface moves by minus
// the position.
inline int SurfaceOffset(int scrollValue) { return -scrollValue; }

}  // namespace vornel
