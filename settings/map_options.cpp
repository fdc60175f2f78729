#include "settings/map_options.h"

#include <utility>

namespace vornel {

namespace {

GridLines SelectedLines(const SettingsRecord& rec) {
  // A damaged record may select several options; the last of this order
  // wins, as it does when the dialog selects them one after the other.
  GridLines lines = GridLines::None;
  const std::pair<int16_t, GridLines> order[] = {{rec.LinesFieldsSquares, GridLines::FieldsAndSquares},
                                                 {rec.LinesMeridians, GridLines::Meridians},
                                                 {rec.LinesFields, GridLines::Fields},
                                                 {rec.LinesNone, GridLines::None}};
  for (const auto& [value, option] : order)
    if (IsTrue(value)) lines = option;
  return lines;
}

}  // namespace

MapOptions Options(const SettingsRecord& rec) {
  MapOptions o;
  o.inKm = IsTrue(rec.RangeInKm);
  o.rim = IsOn(rec.BeamHeadings);
  o.headingLines = IsOn(rec.HeadingLines);
  o.fieldLetters = IsOn(rec.FieldLetters);
  o.squareFigures = IsOn(rec.SquareFigures);
  o.lines = SelectedLines(rec);
  o.layers.mwdb = IsMwdb(rec.OutlineDatabase);
  o.layers.borders = IsOn(rec.ShowBorders);
  o.layers.states = IsOn(rec.ShowStates);
  o.layers.islands = IsOn(rec.ShowIslands);
  o.layers.lakes = IsOn(rec.ShowLakes);
  o.layers.rivers = IsOn(rec.ShowRivers);
  return o;
}

}  // namespace vornel
