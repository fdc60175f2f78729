#pragma once
// The beam-heading list: for every country of the country file the short
// and the long path from home, in the order of the short-path bearing, as
// a printable table or as CSV.
#include <string>
#include <vector>

#include "dx/country_file.h"
#include "dx/dx_info.h"

namespace vornel {

struct HeadingRow {
  std::string prefix;   // the primary prefix
  std::string country;  // UTF-8
  double lat = 0, lon = 0;  // degrees, east positive
  int cqZone = 0, ituZone = 0;
  DxPaths paths;  // km and degrees
};

// One row per country (not per alias), sorted by short-path bearing, then
// by prefix.
std::vector<HeadingRow> HeadingRows(const CountryFile& file, const DxHome& home);

// Distances of the rows in the units of `home` (km or miles), whole.
long RowDistance(const DxHome& home, double km);

// Columns aligned for printing under a heading line, one row a line.
std::string HeadingTable(const std::vector<HeadingRow>& rows, const DxHome& home);

// CSV with the header
//   prefix,country,lat,lon,short_km,short_deg,long_km,long_deg
// (short_mi and long_mi with miles): positions in signed degrees with two
// decimals, distances and bearings whole, a text with a comma or a quote in
// double quotes.
std::string HeadingCsv(const std::vector<HeadingRow>& rows, const DxHome& home);

}  // namespace vornel
