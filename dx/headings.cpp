#include "dx/headings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dx/ansi_text.h"
#include "geo/constants.h"
#include "geo/numbers.h"

namespace vornel {

namespace {

size_t Width(const std::string& utf8) { return Utf8ToUnicode(utf8).size(); }

std::string PadRight(const std::string& s, size_t width) {
  const size_t w = Width(s);
  return w >= width ? s : s + std::string(width - w, ' ');
}

std::string PadLeft(const std::string& s, size_t width) {
  const size_t w = Width(s);
  return w >= width ? s : std::string(width - w, ' ') + s;
}

std::string Fixed2(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  // Never "-0.00".
  return std::string(buf) == "-0.00" ? "0.00" : buf;
}

std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

std::vector<HeadingRow> HeadingRows(const CountryFile& file, const DxHome& home) {
  std::vector<HeadingRow> rows;
  rows.reserve(file.Countries().size());
  const Projection projection(home.homeLat, home.homeLon);
  for (const Country& c : file.Countries()) {
    HeadingRow r;
    r.prefix = c.prefix;
    r.country = c.name;
    r.lat = c.data.lat;
    r.lon = c.data.lon;
    r.cqZone = c.data.cqZone;
    r.ituZone = c.data.ituZone;
    r.paths = PathsTo(projection, r.lat, r.lon);
    rows.push_back(std::move(r));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const HeadingRow& a, const HeadingRow& b) {
    const double da = a.paths.shortPath.bearingDeg, db = b.paths.shortPath.bearingDeg;
    if (da != db) return da < db;
    return a.prefix < b.prefix;
  });
  return rows;
}

long RowDistance(const DxHome& home, double km) { return std::lround(home.inKm ? km : km / KmPerMile); }

std::string HeadingTable(const std::vector<HeadingRow>& rows, const DxHome& home) {
  size_t prefixWidth = 6, nameWidth = 7;
  for (const HeadingRow& r : rows) {
    prefixWidth = std::max(prefixWidth, Width(r.prefix));
    nameWidth = std::max(nameWidth, Width(r.country));
  }
  const std::string unit = home.inKm ? "km" : "mi";
  const std::string gap = "  ";
  auto line = [&](const std::string& prefix, const std::string& name, const std::string& lat, const std::string& lon,
                  const std::string& sd, const std::string& sb, const std::string& ld, const std::string& lb) {
    std::string out = PadRight(prefix, prefixWidth) + gap + PadRight(name, nameWidth) + gap + PadLeft(lat, 8) +
                      gap + PadLeft(lon, 9) + gap + PadLeft(sd, 8) + gap + PadLeft(sb, 7) + gap +
                      PadLeft(ld, 8) + gap + PadLeft(lb, 7);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + "\n";
  };
  std::string out = line("", "", "", "", "Short", "path", "Long", "path");
  out += line("Prefix", "Country", "Latitude", "Longitude", unit, "deg", unit, "deg");
  for (const HeadingRow& r : rows)
    out += line(r.prefix, r.country, LatitudeText(r.lat), LongitudeText(r.lon),
                std::to_string(RowDistance(home, r.paths.shortPath.distanceKm)),
                std::to_string(WholeBearing(r.paths.shortPath.bearingDeg)),
                std::to_string(RowDistance(home, r.paths.longPath.distanceKm)),
                std::to_string(WholeBearing(r.paths.longPath.bearingDeg)));
  return out;
}

std::string HeadingCsv(const std::vector<HeadingRow>& rows, const DxHome& home) {
  const std::string unit = home.inKm ? "km" : "mi";
  std::string out = "prefix,country,lat,lon,short_" + unit + ",short_deg,long_" + unit + ",long_deg\n";
  for (const HeadingRow& r : rows) {
    out += CsvField(r.prefix) + ',' + CsvField(r.country) + ',' + Fixed2(r.lat) + ',' + Fixed2(r.lon) + ',' +
           std::to_string(RowDistance(home, r.paths.shortPath.distanceKm)) + ',' +
           std::to_string(WholeBearing(r.paths.shortPath.bearingDeg)) + ',' +
           std::to_string(RowDistance(home, r.paths.longPath.distanceKm)) + ',' +
           std::to_string(WholeBearing(r.paths.longPath.bearingDeg)) + '\n';
  }
  return out;
}

}  // namespace vornel
