#include "tools/data/prefixes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <utility>

namespace vornel::data {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool ToDouble(std::string_view s, double& v) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(v) && !s.empty();
}

// One alias entry such as "VE3(4)[4]" or "KG4<19.9/75.2>": the prefix and
// the position override, if any.
bool ParseAlias(std::string_view entry, CtyAlias& alias) {
  static constexpr std::string_view kOverrideOpeners = "([<{~";
  const size_t cut = entry.find_first_of(kOverrideOpeners);
  alias.Prefix = std::string(Trim(entry.substr(0, cut)));
  alias.HasPosition = false;
  if (cut == std::string_view::npos) return !alias.Prefix.empty();
  const size_t open = entry.find('<', cut);
  if (open != std::string_view::npos) {
    const size_t close = entry.find('>', open);
    const size_t slash = entry.find('/', open);
    double lat, westLon;
    if (close != std::string_view::npos && slash < close &&
        ToDouble(entry.substr(open + 1, slash - open - 1), lat) &&
        ToDouble(entry.substr(slash + 1, close - slash - 1), westLon) && std::fabs(lat) <= 90 &&
        std::fabs(westLon) <= 180) {
      alias.HasPosition = true;
      alias.Lat = lat;
      alias.Lon = westLon == 0 ? 0.0 : -westLon;
    }
  }
  return !alias.Prefix.empty();
}

}  // namespace

bool ParseCty(std::string_view text, std::vector<CtyEntity>& entities, std::string* error) {
  size_t pos = 0;
  auto lineAt = [&](size_t at) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
  };
  while (pos < text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view record = text.substr(pos, end - pos);
    const size_t start = pos;
    pos = end + 1;
    if (Trim(record).empty()) continue;
    const size_t lead = record.find_first_not_of(" \t\r\n");
    auto fail = [&](const std::string& why) {
      if (error) *error = "line " + std::to_string(lineAt(start + lead)) + ": " + why;
      return false;
    };
    std::string_view fields[8];
    std::string_view rest = record;
    for (auto& f : fields) {
      const size_t colon = rest.find(':');
      if (colon == std::string_view::npos) return fail("an entity needs eight fields ending in ':'");
      f = Trim(rest.substr(0, colon));
      rest.remove_prefix(colon + 1);
    }
    CtyEntity e;
    e.Name = std::string(fields[0]);
    double westLon;
    if (e.Name.empty()) return fail("entity without a name");
    if (!ToDouble(fields[4], e.Lat) || !ToDouble(fields[5], westLon) || std::fabs(e.Lat) > 90 ||
        std::fabs(westLon) > 180)
      return fail(e.Name + ": bad latitude or longitude");
    e.Lon = westLon == 0 ? 0.0 : -westLon;
    std::string_view primary = fields[7];
    if (!primary.empty() && primary.front() == '*') {
      e.AwardOnly = true;
      primary.remove_prefix(1);
    }
    e.Prefix = std::string(Trim(primary));
    if (e.Prefix.empty()) return fail(e.Name + ": no primary prefix");
    while (!rest.empty()) {
      const size_t comma = rest.find(',');
      std::string_view entry = Trim(rest.substr(0, comma));
      rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
      if (entry.empty() || entry.front() == '=') continue;  // a single call sign
      CtyAlias alias;
      if (ParseAlias(entry, alias)) e.Aliases.push_back(std::move(alias));
    }
    entities.push_back(std::move(e));
  }
  return true;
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
  std::string name = std::string(Trim(line.Name));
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
