#pragma once
// The country file "cty.dat": the DXCC countries with their zones,
// continent, position and time offset, and the prefixes and exact calls
// that belong to each. Call signs are resolved against it (dx/call_sign.h).
//
// Per country a header line of eight fields, each ending in ':'
//   Name: CQ: ITU: Continent: Lat: Lon: TZ: Prefix:
// (longitude and time offset positive to the WEST; a '*' before the
// primary prefix marks a country of another award list, not of DXCC),
// then its aliases, comma-separated, the last one ending in ';'. An alias
// "=CALL" is one exact call sign; any alias may carry the overrides (CQ),
// [ITU], <lat/lon>, {continent} and ~offset~.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/status.h"

namespace vornel {

inline constexpr const char* kCountryFileName = "cty.dat";
// The file is a few hundred kilobytes; anything far larger is not one.
inline constexpr long long kMaxCountryFileBytes = 8LL << 20;
// Its lines are about 100 characters long.
inline constexpr size_t kMaxCountryLineChars = 4096;

// What a country, or one of its aliases, says of a station.
struct CountryData {
  int cqZone = 0;          // 1..40
  int ituZone = 0;         // 1..90
  std::string continent;   // AF, AN, AS, EU, NA, OC or SA
  double lat = 0, lon = 0;  // degrees, north and EAST positive
  double utcOffset = 0;    // hours EAST of UTC (local time = UTC + offset)
  bool operator==(const CountryData&) const = default;
};

struct Country {
  std::string name;    // UTF-8
  std::string prefix;  // the primary prefix as the file writes it, no '*'
  bool otherList = false;  // marked '*': counts for another list, not DXCC
  CountryData data;
};

struct CountryAlias {
  std::string text;  // capitals; an exact call without its '='
  bool exactCall = false;
  int country = -1;  // index into Countries()
  CountryData data;  // the country's, with the alias's overrides
};

class CountryFile {
 public:
  // Reads the text of a country file. Countries whose header is malformed
  // or out of range, and aliases that are, are left out with a line in
  // Problems(); reading goes on after the next ';'. Done when nothing was
  // left out and at least one country was read; otherwise the message
  // names the first problem.
  Status Parse(std::string_view text);
  // Reads the file at `path`: a regular file of at most
  // kMaxCountryFileBytes with lines of at most kMaxCountryLineChars
  // characters, else nothing is read.
  Status Read(const std::string& path);

  const std::vector<Country>& Countries() const { return countries_; }
  const std::vector<CountryAlias>& Aliases() const { return aliases_; }
  // One line per alias or country left out ("line 12: ..."), at most
  // kMaxProblems kept; RefusedCount() counts all.
  const std::vector<std::string>& Problems() const { return problems_; }
  int RefusedCount() const { return refused_; }
  static constexpr int kMaxProblems = 100;

  // The exact-call entry for `call` (capitals), or null.
  const CountryAlias* FindExactCall(std::string_view call) const;
  // The prefix entry that is the longest beginning of `text` (capitals),
  // or null.
  const CountryAlias* LongestPrefix(std::string_view text) const;

 private:
  void Clear();
  void Problem(int line, const std::string& why);
  void AddAlias(CountryAlias alias);

  std::vector<Country> countries_;
  std::vector<CountryAlias> aliases_;
  std::unordered_map<std::string, int> exact_, prefixes_;
  std::vector<std::string> problems_;
  int refused_ = 0;
};

}  // namespace vornel
