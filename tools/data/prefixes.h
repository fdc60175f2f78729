#pragma once
// The prefix list "prefix.dat" from the DXCC country file (cty.dat): one
// line per entity with its primary prefix and one per alias prefix.
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"

namespace vornel::data {

// Where Debian's hamradio-files package puts the country file.
inline constexpr const char* kDebianCtyPath = "/usr/share/hamradio-files/cty.dat";

struct CtyAlias {
  std::string Prefix;
  bool HasPosition = false;  // the alias carries a position of its own
  double Lat = 0, Lon = 0;   // degrees, east positive
};

struct CtyEntity {
  std::string Name;
  std::string Prefix;      // primary prefix, without the award mark
  bool AwardOnly = false;  // marked '*': an entity of one award, not of DXCC
  double Lat = 0, Lon = 0;  // degrees, east positive
  std::vector<CtyAlias> Aliases;  // prefixes only: single calls are left out
};

// The entities of the country file as dx/country_file.h reads it, with
// their prefix aliases (single calls are left out). False with a message
// when anything of the file is malformed or out of range.
Status ParseCty(std::string_view text, std::vector<CtyEntity>& entities);

struct PrefixLine {
  std::string Prefix;
  std::string Name;
  double Lat = 0, Lon = 0;
  bool operator==(const PrefixLine&) const = default;
};

// Sorted by prefix, so that type-ahead meets an entity's primary prefix
// before its longer aliases; a prefix shared by a DXCC entity and an award
// entity lists the DXCC one first. Repeated prefixes of an entity appear once.
std::vector<PrefixLine> BuildPrefixLines(const std::vector<CtyEntity>& entities);

// "prefix,name,lat,lon" lines, degrees with two decimals, east positive.
// A name holding a comma is put in double quotes; double quotes in a name
// (which the field format cannot hold) become single quotes.
std::string FormatPrefixLine(const PrefixLine& line);
std::string FormatPrefixFile(const std::vector<PrefixLine>& lines);

}  // namespace vornel::data
