#include "tools/data/prefixes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <utility>

#include "dx/country_file.h"
#include "core/text.h"

namespace vornel::data {

namespace {

}  // namespace

Status ParseCty(std::string_view text, std::vector<CtyEntity>& entities) {
  CountryFile file;
  if (Status read = file.Parse(text); !read) return read;
  const size_t first = entities.size();
  for (const Country& c : file.Countries())
    entities.push_back({c.name, c.prefix, c.otherList, c.data.lat, c.data.lon, {}});
  for (const CountryAlias& a : file.Aliases()) {
    if (a.exactCall) continue;
    CtyEntity& e = entities[first + static_cast<size_t>(a.country)];
    const bool own = a.data.lat != e.Lat || a.data.lon != e.Lon;
    e.Aliases.push_back({a.text, own, own ? a.data.lat : 0.0, own ? a.data.lon : 0.0});
  }
  return {};
}

std::vector<PrefixLine> BuildPrefixLines(const std::vector<CtyEntity>& entities) {
  struct Entry {
    PrefixLine line;
    bool awardOnly;
  };
  std::vector<Entry> entries;
  for (const CtyEntity& e : entities) {
    std::set<std::string> seen{e.Prefix};
    entries.push_back({{e.Prefix, e.Name, e.Lat, e.Lon}, e.AwardOnly});
    for (const CtyAlias& a : e.Aliases) {
      if (!seen.insert(a.Prefix).second) continue;
      entries.push_back({{a.Prefix, e.Name, a.HasPosition ? a.Lat : e.Lat, a.HasPosition ? a.Lon : e.Lon},
                         e.AwardOnly});
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.line.Prefix != b.line.Prefix) return a.line.Prefix < b.line.Prefix;
    return !a.awardOnly && b.awardOnly;
  });
  std::vector<PrefixLine> lines;
  lines.reserve(entries.size());
  for (auto& en : entries) {
    if (!lines.empty() && lines.back() == en.line) continue;
    lines.push_back(std::move(en.line));
  }
  return lines;
}

namespace {
std::string Degrees(double v) {
  char buf[32];
  // Two decimals as the source has them; never "-0.00".
  double r = std::round(v * 100) / 100;
  if (r == 0) r = 0;
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 2);
  return ec == std::errc() ? std::string(buf, end) : std::string("0.00");
}
}  // namespace

std::string FormatPrefixLine(const PrefixLine& line) {
  std::string name = std::string(TrimSpace(line.Name));
  std::replace(name.begin(), name.end(), '"', '\'');
  if (name.find(',') != std::string::npos) name = '"' + name + '"';
  return line.Prefix + ',' + name + ',' + Degrees(line.Lat) + ',' + Degrees(line.Lon);
}

std::string FormatPrefixFile(const std::vector<PrefixLine>& lines) {
  std::string out;
  for (const PrefixLine& l : lines) out += FormatPrefixLine(l) + '\n';
  return out;
}

}  // namespace vornel::data
