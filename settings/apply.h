#pragma once
// The settings dialog without its window: what its controls hold, how they
// are filled from the settings record, the steps that run while the user
// edits them, and ApplySettings, which stores them on Save.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "settings/record.h"

namespace vornel {

class SettingsFile;
class SettingsHost;

// The fifteen colour swatches, top to bottom as the dialog shows them.
enum class Swatch {
  Coast, Background, Borders, States, Islands, Lakes, Rivers, Meridians,
  FieldLines, FieldFont, SquareLines, SquareFont, Point, Prefix, Text
};
inline constexpr int kSwatchCount = 15;
// The record's field of a swatch's colour.
int32_t& SwatchColor(SettingsRecord& rec, Swatch s);
int32_t SwatchColor(const SettingsRecord& rec, Swatch s);

// The controls' contents, named for what they hold. Texts are UTF-8 as
// typed; check states are 0 (unchecked), 1 (checked), 2 (grey); an option
// is true when selected.
struct DialogControls {
  std::string latitude, longitude, locator;
  bool rangeInKm = true, rangeInMiles = false;
  int range = 100;
  std::string rangeLabel, rimLabel;
  bool mapper = true, mwdb = false;
  int detail = 1;
  std::string mapWindowSize;
  bool meridians = false, fields = false, fieldsAndSquares = false, noLines = false;
  int beamHeadings = 0, headingLines = 0, fieldLetters = 0, squareFigures = 0;
  std::string beamHeadingStep, headingLineStep;
  int borders = 0, states = 0, islands = 0, lakes = 0, rivers = 0;
  std::string fieldFontSize, squareFontSize, prefixFontSize, textFontSize;
  std::array<int32_t, kSwatchCount> swatches{};  // 0x00BBGGRR, by Swatch

  bool operator==(const DialogControls&) const = default;
};

// One control that holds a value: its name (the widget's object name), the
// record field it edits (null for the labels and "Range in miles") and
// where DialogControls keeps its value.
struct DialogControl {
  const char* control;
  const char* field;
  std::variant<std::string DialogControls::*, int DialogControls::*, bool DialogControls::*> value;
};
// Every such control, in the order the dialog's load fills them.
extern const std::array<DialogControl, 31> kDialogControls;
// The row of a control, or null.
const DialogControl* FindDialogControl(std::string_view control);

// Fills every control from the record, as the dialog's load does.
DialogControls LoadControls(const SettingsRecord& rec);

// "Borders" and "Islands" exist only in the Mwdb database.
constexpr bool BordersIslandsEnabled(bool mapperSelected) { return !mapperSelected; }

// The range label for a scroll position: "20000 km" or "12466 mi".
std::string RangeLabel(int rangeKm, bool km);
// "Rim at km x 1.2" or "Rim at mi x 1.2".
std::string RimLabel(bool km);

// The four font boxes: the whole part of the number the text begins with
// (0 without one), kept within 6 to 20.
std::string ClampFontSize(const std::string& text);
// The map window size box: below 1000 gives "1000", above 30000 "30000",
// anything else stays as typed.
std::string CheckMapWindowSize(const std::string& text);

// The position steps: each keeps the three position boxes describing one
// place and returns false (boxes untouched) when it rejects the value.
bool LatitudeStep(DialogControls& c);
bool LongitudeStep(DialogControls& c);
bool LocatorStep(DialogControls& c);

// Whether a text begins with a number as ParseNumber reads one (so that a
// typed 0 can be told from a text without a number).
bool BeginsWithNumber(const std::string& text);

struct ApplyResult {
  // Failed: a value was refused, nothing is stored and the dialog stays open.
  Status stored;
  // Failed: the file could not be written; the settings stay in memory.
  Status saved;
  // The projection's home position from the stored degrees, radians.
  float homeLat = 0, homeLon = 0;
  // The range was moved since the last run: the overlay and DX commands
  // switch off.
  bool switchOffCommands = false;
};

// Checks every control, then stores them into the record. Refused values
// (degrees without a locator, a locator box that holds no locator, font
// sizes outside 6 to 20, steps below 1) leave the record as it was; the
// stored locator is always the one of the stored degrees. The colours are
// not copied: the swatches store theirs at once.
ApplyResult StoreControls(const DialogControls& c, SettingsRecord& rec, bool rangeMoved);

// Save: StoreControls, then the home position to the host, the record to
// record 1 of the settings file and, when the range was moved, the command
// switching. A file that cannot be written keeps the settings in memory and
// reports it in `saved`.
ApplyResult ApplySettings(const DialogControls& c, SettingsRecord& rec, SettingsFile& file, SettingsHost& host);

}  // namespace vornel
