#pragma once
// The settings record: every user setting in one fixed 186-byte layout,
// stored as record 1 of "VRN.SET" and beside every saved bitmap.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/status.h"

namespace vornel {

constexpr int kRecordSize = 186;
using RecordBytes = std::array<uint8_t, kRecordSize>;

// Booleans are 16-bit: written as True = -1, False = 0. Read, any value
// but 0 is true (a record written elsewhere may hold 1).
constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;
constexpr bool IsTrue(int16_t boolean) { return boolean != kFalse; }
// Check states: 0 unchecked, 1 checked, 2 grey. Only 1 is on; grey and any
// other value are off. The dialog shows 2 as grey and any other value but
// 1 as unchecked, so that it shows what the map draws.
enum class CheckState : int16_t { Unchecked = 0, Checked = 1, Grey = 2 };
constexpr CheckState ReadCheckState(int16_t stored) {
  return stored == 1 ? CheckState::Checked : stored == 2 ? CheckState::Grey : CheckState::Unchecked;
}
constexpr bool IsOn(int16_t checkState) { return ReadCheckState(checkState) == CheckState::Checked; }
// OutlineDatabase: 0 is "Mapper", any other value "Mwdb".
constexpr bool IsMwdb(int16_t database) { return database != 0; }

// Colours are 0x00BBGGRR, red in the lowest byte.
constexpr int32_t Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

struct SettingsRecord {
  float CenterLat = 63.27f;
  float CenterLon = 17.46f;
  int16_t PrefixFontSize = 6;
  int16_t TextFontSize = 6;
  int16_t WindowTop = 1080;
  int16_t WindowLeft = 3840;
  int16_t WindowWidth = 5865;
  int16_t WindowHeight = 5865;
  float Spare1 = 10;
  float Spare2 = 110;
  float Spare3 = 1110;
  float Spare4 = 11110;
  std::array<char, 6> CenterLocator{'J', 'P', '8', '3', 'R', 'G'};
  std::array<char, 6> SpareText{' ', ' ', ' ', ' ', ' ', ' '};
  int16_t LinesMeridians = kTrue;
  int16_t LinesFields = kFalse;
  int16_t LinesNone = kFalse;
  int16_t RangeKm = 20000;
  int16_t LinesFieldsSquares = kFalse;
  int16_t BeamHeadings = 1;
  int16_t HeadingLines = 1;
  int16_t FieldLetters = 1;
  int16_t SquareFigures = 0;
  int16_t SquareFontSize = 6;
  int16_t BeamHeadingStep = 10;
  int16_t HeadingLineStep = 30;
  int16_t FieldFontSize = 6;
  int16_t RangeInKm = kTrue;
  int16_t MapWindowSize = 15000;
  int16_t OutlineDatabase = 0;  // 0 = "Mapper", 1 = "Mwdb"
  int16_t OutlineDetail = 1;    // 1 = "More" ... 5 = "Less"
  int16_t ShowBorders = 1;
  int16_t ShowStates = 1;
  int16_t ShowIslands = 1;
  int16_t ShowLakes = 1;
  int16_t ShowRivers = 1;
  int16_t SpareInt = 110;
  int32_t MeridianColor = 0x00C0C0C0;
  int32_t SquareLineColor = 0x00C0C0C0;
  int32_t FieldLineColor = 0x00828282;
  int32_t SquareFontColor = 0x00FF0000;
  int32_t FieldFontColor = 0x000080FF;
  int32_t CoastColor = 0x000F0F0F;
  int32_t BackgroundColor = 0x00FFFFFF;
  int32_t BorderColor = 0x00008000;
  int32_t StateColor = 0x000000FF;
  int32_t IslandColor = 0x000F0F0F;
  int32_t RiverColor = 0x00FF0000;
  int32_t LakeColor = 0x00800040;
  int32_t PointColor = 0x00008000;
  int32_t PrefixColor = 0x00008000;
  int32_t TextColor = 0x00008000;
  std::array<int32_t, 8> SpareColor{0x00C0C0C0, 0x00C0C0C0, 0x00C0C0C0, 0x00C0C0C0,
                                    0x00C0C0C0, 0x00C0C0C0, 0x00C0C0C0, 0x00C0C0C0};

  bool operator==(const SettingsRecord&) const = default;

  // The home locator as text (all 6 characters, trailing blanks included).
  std::string Locator() const { return std::string(CenterLocator.begin(), CenterLocator.end()); }
  // Store a locator: padded with blanks on the right, cut after 6 characters.
  void SetLocator(const std::string& text);
};

// What a field holds: a 32-bit float, a 16-bit whole number, a boolean, a
// check state, a colour (0x00BBGGRR) or 6 characters of text.
enum class FieldKind { Number, Whole, Boolean, CheckState, Color, Text };
// A field of one record by its name ("RangeKm", "SpareColor1", ...).
struct FieldRef {
  const char* name;
  FieldKind kind;
  std::variant<float*, int16_t*, int32_t*, std::array<char, 6>*> value;
};
// Every field of `rec`, in the record's order.
std::vector<FieldRef> RecordFields(SettingsRecord& rec);
// The field of that name (as the record's layout names it); none if unknown.
std::optional<FieldRef> FindField(SettingsRecord& rec, std::string_view name);

// Little-endian, packed encoding of the record.
RecordBytes EncodeRecord(const SettingsRecord& rec);
// Decodes `size` bytes; bytes missing from a short input take the defaults.
SettingsRecord DecodeRecord(const uint8_t* data, size_t size);

// The font sizes the settings dialog keeps its boxes within, points.
constexpr int kMinFontSize = 6;
constexpr int kMaxFontSize = 20;

// The smallest map picture worth drawing, twips (a square of 20 pixels at
// 96 dpi).
constexpr int kMinMapWindowSize = 300;

// Names the first field that makes a map impossible: a home position that is
// not a number or lies beyond +-90 / +-180 degrees, a range of 0 km or less,
// a map picture smaller than kMinMapWindowSize. The record is not changed;
// values are used as they stand.
Status CheckRecord(const SettingsRecord& rec);
// Puts the default in place of every field CheckRecord would name, so that a
// map can be drawn; returns CheckRecord's text for each field replaced.
std::vector<std::string> DefaultImpossibleFields(SettingsRecord& rec);

// Fixed-length text fields: blanks on the right, cut when longer.
template <size_t N>
std::array<char, N> FixedText(const std::string& text) {
  std::array<char, N> out;
  out.fill(' ');
  for (size_t i = 0; i < N && i < text.size(); ++i) out[i] = text[i];
  return out;
}

}  // namespace vornel
