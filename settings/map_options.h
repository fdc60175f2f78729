#pragma once
// The settings record's switches as the map, the readouts, the DX tools and
// the settings dialog use them. Only the record code reads the stored -1,
// 0, 1 and 2; everything else asks these.
#include <cstdint>

#include "settings/record.h"

namespace vornel {

// The "Lines" group: the grid the map draws.
enum class GridLines { None, Meridians, Fields, FieldsAndSquares };

// The outline layers and their switches.
struct Layers {
  bool mwdb = false;  // "Mwdb" database; "Mapper" otherwise
  bool borders = false, states = false, islands = false, lakes = false, rivers = false;
  bool operator==(const Layers&) const = default;
};

struct MapOptions {
  bool inKm = true;            // distances in km, else in miles
  bool rim = false;            // rim circles with beam-heading numbers
  bool headingLines = false;   // heading lines through home
  bool fieldLetters = false;
  bool squareFigures = false;
  GridLines lines = GridLines::None;
  Layers layers;

  bool operator==(const MapOptions&) const = default;
};

MapOptions Options(const SettingsRecord& rec);

}  // namespace vornel
