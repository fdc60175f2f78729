#pragma once
// A station's log on the map: every QSO of an ADIF log at its place, with
// its band. The place is the centre of the QSO's GRIDSQUARE (2, 4, 6 or 8
// characters), else its LAT and LON, else the country of its CALL; a QSO
// with none of them usable is skipped and counted by its reason.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dx/country_file.h"
#include "dx/prefix_db.h"
#include "geo/projection.h"
#include "log/adif.h"

namespace vornel {

// The place of a call sign's country, or nothing.
using CallLookup = std::function<std::optional<GeoPoint>(std::string_view call)>;

// Call signs by the longest prefix of the prefix list ("prefix.dat") they
// begin with. Portable suffixes (/P, /M, /MM, /AM, /QRP) do not count; of
// a call with a country prefix added ("DL/K1ABC", "K1ABC/VE3") the shorter
// part is the prefix.
class PrefixCallLookup {
 public:
  explicit PrefixCallLookup(const PrefixList& list);
  std::optional<GeoPoint> operator()(std::string_view call) const;
  bool Empty() const { return prefixes_.empty(); }

 private:
  struct Entry {
    std::string prefix;
    GeoPoint place;
  };
  std::vector<Entry> prefixes_;  // sorted by prefix, first of equals kept
  size_t longest_ = 0;
};

// Call signs by the country file's rules (dx/call_sign.h): the place of
// the call's country, or of its area where the file has one.
CallLookup CountryCallLookup(std::shared_ptr<const CountryFile> file);

// The call-sign rules of the program's folder: its country file "cty.dat"
// when it has countries, else its prefix list "prefix.dat", else none (an
// empty lookup). `source` gets the file's name, or "" for none.
CallLookup FolderCallLookup(const std::string& folder, std::string& source);

// ADIF's location form "XDDD MM.MMM" (N051 30.000, W000 07.500): the
// degrees, or nothing when the text is not one (a latitude takes N or S
// and at most 90 degrees, a longitude E or W and at most 180).
std::optional<double> ParseAdifLocation(std::string_view text, bool latitude);

enum class QsoSource : uint8_t { Grid, LatLon, Call };
enum class QsoSkip : uint8_t { NoPlace, BadGrid, BadLatLon, UnknownCall, TooMany, Count };

struct LoggedQso {
  float lat, lon;  // degrees
  int16_t band;    // index into Bands(), -1 not known
  QsoSource source;
};

// A log holds at most this many QSOs; more are counted, not kept.
inline constexpr size_t kMaxLoggedQsos = 1000000;

struct QsoLog {
  std::vector<LoggedQso> qsos;
  std::array<long long, 3> bySource{};  // indexed by QsoSource
  std::array<long long, static_cast<size_t>(QsoSkip::Count)> skipped{};
  // The reading ended early (a field that runs past the end of the file).
  std::string stopped;
  long long badTags = 0;
  long long Skipped() const;
};

// Reads records fed to it from an ADIF parser into a log.
class QsoLogBuilder {
 public:
  // `calls` may be empty: call signs then place nothing.
  explicit QsoLogBuilder(CallLookup calls);
  QsoLog& Log() { return log_; }
  // Feeds `text` and finishes it.
  void ParseAll(std::string_view text);
  // Reads a file; fails when it cannot be read at all.
  Status ReadFile(const std::string& path);

 private:
  struct Fields {
    std::string call, grid, lat, lon, band, freq;
  };
  AdifParser::Sink Sink();
  void Field(std::string_view name, std::string_view value);
  void RecordEnd();
  void Finished(const AdifParser& parser);
  CallLookup calls_;
  Fields current_;
  QsoLog log_;
};

// "57 QSOs marked (40 by grid square, 9 by LAT/LON, 8 by call sign);
// 3 skipped (2 without a place, 1 with a bad grid square)" and, when the
// reading ended early, why: one line, its parts apart by "; ".
std::string QsoLogSummary(const QsoLog& log);

}  // namespace vornel
