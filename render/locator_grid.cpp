// The Maidenhead grid: field lines every 20 by 10 degrees, square lines
// every 2 by 1, and the field letters and square figures at their centres.
#include <string>

#include "geo/projection.h"
#include "render/layers.h"
#include "render/primitives.h"

namespace vornel {

namespace {

struct GridPen {
  int32_t color;
  int screenWidth;
  PenStyle pageStyle;
};

void SelectPen(DrawContext& ctx, const GridPen& pen) {
  ctx.screen.SetForeColor(pen.color);
  ctx.screen.SetPenWidth(pen.screenWidth);
  if (Surface* page = ctx.Page()) {
    page->SetPenStyle(pen.pageStyle);
    page->SetForeColor(pen.color);
  }
}

// One grid line of samples at one-degree steps; false once a stop is seen.
bool NorthSouth(DrawContext& ctx, int lon) {
  for (int lat = -85; lat <= 86; ++lat) {
    if (ctx.s.StopDraw) return false;
    PlotVertex(ctx, lat, lon);
  }
  return true;
}

bool EastWest(DrawContext& ctx, int lat) {
  for (int lon = -180; lon <= 180; ++lon) {
    if (ctx.s.StopDraw) return false;
    PlotVertex(ctx, lat, lon);
  }
  return true;
}

void LabelFont(DrawContext& ctx, int32_t color, int size) {
  ctx.screen.SetForeColor(color);
  ctx.screen.SetFont("Arial", size, false);
  if (Surface* page = ctx.Page()) {
    page->SetForeColor(color);
    page->SetFont("Arial", size, false);
  }
}

}  // namespace

void DrawLocatorLines(DrawContext& ctx) {
  MapState& s = ctx.s;
  const SettingsRecord& set = s.Settings;
  ctx.ProcessEvents();
  ctx.screen.SetPenWidth(1);
  if (Surface* page = ctx.Page()) page->SetPenStyle(PenStyle::Dot);

  if (set.LinesFieldsSquares != kFalse) {
    const GridPen field{set.FieldLineColor, 2, PenStyle::Solid};
    const GridPen square{set.SquareLineColor, 1, PenStyle::Dot};
    // 180 + 171 lines counted as 349 steps.
    for (int lon = -180; lon <= 178; lon += 2) {
      StartLine(s);
      ctx.Status(ProgressText("Squares ", ((lon + 180) / 2.0) / 349 * 100));
      SelectPen(ctx, lon % 20 == 0 ? field : square);
      if (!NorthSouth(ctx, lon)) return;
      ctx.ProcessEvents();
    }
    for (int lat = -85; lat <= 85; ++lat) {
      StartLine(s);
      ctx.Status(ProgressText("Squares ", (179.0 + (lat + 85)) / 349 * 100));
      SelectPen(ctx, lat % 10 == 0 ? field : square);
      if (!EastWest(ctx, lat)) return;
      ctx.ProcessEvents();
    }
  }

  if (set.LinesFields != kFalse) {
    ctx.screen.SetForeColor(set.FieldLineColor);
    if (Surface* page = ctx.Page()) {
      page->SetForeColor(set.FieldLineColor);
      page->SetPenStyle(PenStyle::Dot);
    }
    // 18 + 17 lines counted as 33 steps.
    for (int lon = -160; lon <= 180; lon += 20) {
      StartLine(s);
      ctx.Status(ProgressText("Fields ", ((lon + 160) / 20.0) / 33 * 100));
      if (!NorthSouth(ctx, lon)) return;
      ctx.ProcessEvents();
    }
    for (int lat = -80; lat <= 80; lat += 10) {
      StartLine(s);
      ctx.Status(ProgressText("Fields ", (17 + (lat + 80) / 10.0) / 33 * 100));
      if (!EastWest(ctx, lat)) return;
      ctx.ProcessEvents();
    }
  }

  ctx.screen.SetPenWidth(1);
  ctx.Status("");
  if (Surface* page = ctx.Page()) {
    page->SetPenStyle(PenStyle::Solid);
    page->SetPenWidth(1);
  }
}

void DrawLocatorLabels(DrawContext& ctx) {
  MapState& s = ctx.s;
  const SettingsRecord& set = s.Settings;

  if (IsChecked(set.FieldLetters)) {
    LabelFont(ctx, set.FieldFontColor, set.FieldFontSize);
    // The outermost rows (second letters A and R) get no name. The divisor
    // 17.5 keeps the last column at 97 %.
    std::string name(2, ' ');
    for (int lon = -170; lon <= 170; lon += 20) {
      StartLine(s);
      name[0] = static_cast<char>('A' + (lon + 180) / 20);
      ctx.Status(ProgressText("Fields ", ((lon + 170) / 20.0) / 17.5 * 100));
      for (int lat = -75; lat <= 75; lat += 10) {
        if (s.StopDraw) return;
        int flag = 0;
        ProjectPoint(s, lat, lon, flag);
        name[1] = static_cast<char>('A' + (lat + 90) / 10);
        if (flag < 900) DrawCentredText(ctx, name);
      }
      ctx.ProcessEvents();
    }
  }

  if (IsChecked(set.SquareFigures) && set.LinesFieldsSquares != kFalse) {
    LabelFont(ctx, set.SquareFontColor, set.SquareFontSize);
    // Runs to its end whatever StopDraw says. The southernmost row of
    // fields gets no figures, the northernmost does.
    std::string name(2, ' ');
    for (int west = -180; west <= 160; west += 20) {
      ctx.Status(ProgressText("Squares ", ((west + 180) / 20.0) / 17 * 100));
      for (int south = -80; south <= 80; south += 10) {
        for (int j = 0; j <= 9; ++j) {
          name[1] = static_cast<char>('0' + j);
          for (int i = 0; i <= 9; ++i) {
            int flag = 0;
            ProjectPoint(s, south + j + 0.5, west + 2 * i + 1, flag);
            if (flag < 900) {
              name[0] = static_cast<char>('0' + i);
              DrawCentredText(ctx, name);
            }
          }
        }
      }
      ctx.ProcessEvents();
    }
  }
}

}  // namespace vornel
