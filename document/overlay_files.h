#pragma once
// The user's overlay files and the fixed parts of the four overlay
// commands of the "&File" menu. Readers hand each record to a callback as
// they read it, so a file of any length needs no list of its records.
#include <cstdint>
#include <functional>
#include <string>

#include "core/status.h"
#include "render/markers.h"
#include "settings/record.h"

namespace vornel {

// Point files (*.DAT): prefix, text, latitude, longitude per record.
struct PointRecord {
  std::string prefix;  // field 1, the label of "Add pre&fix"
  std::string text;    // field 2, the label of "Add &text"
  double lat = 0;      // degrees, north positive
  double lon = 0;      // degrees, east positive
  int line = 0;        // where the record starts, 1-based
};

struct PointReadResult {
  Status status;       // failed: the file could not be read at all
  int points = 0;      // records handed on
  int offMap = 0;      // readable records whose position is no place on Earth
  int badLine = 0;     // the record that ended the reading (0: none did)
};

// Reads the records of a point file's text. An unreadable record ends the
// reading; a position that is not finite or lies beyond 90/180 degrees is
// counted in `offMap` and not handed on. Files are read a piece at a time
// and each field is cut to FieldReader::kMaxFieldChars characters, so the
// memory taken does not grow with the file or its labels.
PointReadResult ReadPointText(std::string text, const std::function<void(const PointRecord&)>& visit);
PointReadResult ReadPointFile(const std::string& path, const std::function<void(const PointRecord&)>& visit);
// What the user is told of a reading that an unreadable record ended: how
// many records were drawn and the line that stopped it. "" when the whole
// file was read.
std::string PointReadReport(const PointReadResult& r, const std::string& path);

// Line files (*.LIN): code, longitude, latitude per record.
struct LinePoint {
  double code = 0;
  double lon = 0;
  double lat = 0;
  bool startsLine = false;  // code above 1000: the first point of a new line
  bool onMap = true;        // false: no place on Earth; it breaks the line
  bool afterSkipped = false;  // unreadable records came just before: the line breaks
  int line = 0;
};

struct LineReadResult {
  Status status;       // failed: the file could not be read at all
  int points = 0;      // records handed on (onMap or not)
  int detailSkipped = 0;
  int badRecords = 0;  // unreadable records, passed over
  int offMap = 0;      // handed on with onMap false
  bool stopped = false;  // the callback asked to stop
};

// Reads the records of a line file's text. Records whose code is not above
// `detail` are skipped. An unreadable record is passed over together with
// the rest of its line and the reading goes on; the point after it has
// `afterSkipped`, so that no segment joins the points around it. The callback returns false
// to stop the reading (a stop request seen at a line start).
LineReadResult ReadLineText(std::string text, int detail, const std::function<bool(const LinePoint&)>& visit);
LineReadResult ReadLineFile(const std::string& path, int detail, const std::function<bool(const LinePoint&)>& visit);

// Files beyond this size are refused rather than read into memory.
inline constexpr long long kMaxOverlayFileBytes = 256LL << 20;

// The open-file dialogs of the overlay commands: the filter as
// "description|pattern" and the initial file name.
struct OverlayFileDialog {
  const char* filter;
  const char* initialName;
};
inline constexpr OverlayFileDialog kPointFileDialog{"Point data (*.DAT)|*.DAT", "*.DAT"};
inline constexpr OverlayFileDialog kLineFileDialog{"Line data (*.LIN)|*.LIN", "*.LIN"};
// The description part of a filter, which names its pattern ("Point data
// (*.DAT)"), as a Qt file dialog takes it.
std::string NameFilter(const OverlayFileDialog& d);
// The colour dialog of "Add l&ines" opens on black.
inline constexpr int32_t kLineColorInitial = 0x00000000;

enum class OverlayCommand { Points, Prefix, Text, Lines };

struct OverlayStyle {
  LabelSide side = LabelSide::None;
  int32_t color = 0;         // the pen colour (lines: chosen in the dialog)
  bool setsFont = false;      // "Arial", not bold, at `fontSize`
  int16_t fontSize = 0;
  double rimLimitFactor = 0;  // x RangeKm, the limit in rim mode
};
OverlayStyle StyleOf(OverlayCommand cmd, const SettingsRecord& rec);

// The label a point command writes for a record ("" for "Add &points").
std::string LabelOf(OverlayCommand cmd, const PointRecord& p);

// The distance limit (MaxDist) a command sets before it draws: in rim mode
// (BeamHeadings on) the command's fraction of the range, otherwise
// `current` stays.
double OverlayMaxDist(OverlayCommand cmd, const SettingsRecord& rec, double current);

}  // namespace vornel
