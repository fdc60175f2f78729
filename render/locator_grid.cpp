// The Maidenhead grid: field lines every 20 by 10 degrees, square lines
// every 2 by 1, and the field letters and square figures at their centres.
#include <string>

#include "render/layers.h"
#include "settings/map_options.h"

namespace vornel {

namespace {

struct GridPen {
  int32_t color;
  int screenWidth;
  PenStyle pageStyle;
};

// Field lines stand out by width on the picture and by style on paper.
void SelectPen(MapPainter& painter, const GridPen& pen) {
  painter.Screen().SetPenWidth(pen.screenWidth);
  if (Surface* page = painter.Page()) page->SetPenStyle(pen.pageStyle);
  painter.SetForeColor(pen.color);
}

// One grid line of samples at one-degree steps; false once a stop is seen.
bool NorthSouth(DrawContext& ctx, int lon) {
  for (int lat = -85; lat <= 86; ++lat) {
    if (ctx.Stopped()) return false;
    ctx.painter.LineTo(lat, lon);
  }
  return true;
}

bool EastWest(DrawContext& ctx, int lat) {
  for (int lon = -180; lon <= 180; ++lon) {
    if (ctx.Stopped()) return false;
    ctx.painter.LineTo(lat, lon);
  }
  return true;
}

}  // namespace

void DrawLocatorLines(DrawContext& ctx) {
  const SettingsRecord& set = ctx.set;
  MapPainter& painter = ctx.painter;
  ctx.ProcessEvents();
  painter.Screen().SetPenWidth(1);
  if (Surface* page = painter.Page()) page->SetPenStyle(PenStyle::Dot);

  const GridLines lines = Options(set).lines;
  if (lines == GridLines::FieldsAndSquares) {
    const GridPen field{set.FieldLineColor, 2, PenStyle::Solid};
    const GridPen square{set.SquareLineColor, 1, PenStyle::Dot};
    // 180 + 171 lines counted as 349 steps.
    for (int lon = -180; lon <= 178; lon += 2) {
      painter.StartLine();
      ctx.Status(ProgressText("Squares ", ((lon + 180) / 2.0) / 349 * 100));
      SelectPen(painter, lon % 20 == 0 ? field : square);
      if (!NorthSouth(ctx, lon)) return;
      ctx.ProcessEvents();
    }
    for (int lat = -85; lat <= 85; ++lat) {
      painter.StartLine();
      ctx.Status(ProgressText("Squares ", (179.0 + (lat + 85)) / 349 * 100));
      SelectPen(painter, lat % 10 == 0 ? field : square);
      if (!EastWest(ctx, lat)) return;
      ctx.ProcessEvents();
    }
  }

  if (lines == GridLines::Fields) {
    if (Surface* page = painter.Page()) page->SetPenStyle(PenStyle::Dot);
    painter.SetForeColor(set.FieldLineColor);
    // 18 + 17 lines counted as 33 steps.
    for (int lon = -160; lon <= 180; lon += 20) {
      painter.StartLine();
      ctx.Status(ProgressText("Fields ", ((lon + 160) / 20.0) / 33 * 100));
      if (!NorthSouth(ctx, lon)) return;
      ctx.ProcessEvents();
    }
    for (int lat = -80; lat <= 80; lat += 10) {
      painter.StartLine();
      ctx.Status(ProgressText("Fields ", (17 + (lat + 80) / 10.0) / 33 * 100));
      if (!EastWest(ctx, lat)) return;
      ctx.ProcessEvents();
    }
  }

  painter.SetPenWidth(1);
  ctx.Status("");
  if (Surface* page = painter.Page()) page->SetPenStyle(PenStyle::Solid);
}

void DrawLocatorLabels(DrawContext& ctx) {
  const SettingsRecord& set = ctx.set;
  MapPainter& painter = ctx.painter;
  const MapOptions options = Options(set);

  if (options.fieldLetters) {
    painter.SetForeColor(set.FieldFontColor);
    painter.SetFont("Arial", set.FieldFontSize, false);
    // The outermost rows (second letters A and R) get no name. The divisor
    // 17.5 keeps the last column at 97 %.
    std::string name(2, ' ');
    for (int lon = -170; lon <= 170; lon += 20) {
      painter.StartLine();
      name[0] = static_cast<char>('A' + (lon + 180) / 20);
      ctx.Status(ProgressText("Fields ", ((lon + 170) / 20.0) / 17.5 * 100));
      for (int lat = -75; lat <= 75; lat += 10) {
        if (ctx.Stopped()) return;
        const Projected p = painter.ProjectPoint(lat, lon);
        name[1] = static_cast<char>('A' + (lat + 90) / 10);
        if (p.drawn) painter.CentredText(p.x, p.y, name);
      }
      ctx.ProcessEvents();
    }
  }

  if (options.squareFigures && options.lines == GridLines::FieldsAndSquares) {
    painter.SetForeColor(set.SquareFontColor);
    painter.SetFont("Arial", set.SquareFontSize, false);
    // Runs to its end whatever a stop request says. The southernmost row of
    // fields gets no figures, the northernmost does.
    std::string name(2, ' ');
    for (int west = -180; west <= 160; west += 20) {
      ctx.Status(ProgressText("Squares ", ((west + 180) / 20.0) / 17 * 100));
      for (int south = -80; south <= 80; south += 10) {
        for (int j = 0; j <= 9; ++j) {
          name[1] = static_cast<char>('0' + j);
          for (int i = 0; i <= 9; ++i) {
            const Projected p = painter.ProjectPoint(south + j + 0.5, west + 2 * i + 1);
            if (p.drawn) {
              name[0] = static_cast<char>('0' + i);
              painter.CentredText(p.x, p.y, name);
            }
          }
        }
      }
      ctx.ProcessEvents();
    }
  }
}

}  // namespace vornel
