#include "dx/country_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "dx/ansi_text.h"
#include "io/files.h"
#include "core/text.h"

namespace vornel {

namespace {

bool IsCallChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/';
}

// What the file says, quoted for a message: control characters and long
// texts would make the message itself unreadable.
std::string Quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s.substr(0, 40)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  if (s.size() > 40) out += "...";
  return out + "\"";
}

bool ToDouble(std::string_view s, double& v) {
  s = TrimSpace(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars takes "nan" and "inf" too: only finite numbers are positions.
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(v);
}

bool ToInt(std::string_view s, int& v) {
  s = TrimSpace(s);
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

// Empty when the value is in range, else why not.
std::string CheckCq(int v) { return v >= 1 && v <= 40 ? "" : "CQ zone " + std::to_string(v) + " is not 1..40"; }
std::string CheckItu(int v) { return v >= 1 && v <= 90 ? "" : "ITU zone " + std::to_string(v) + " is not 1..90"; }
std::string CheckContinent(std::string_view c) {
  for (const char* known : {"AF", "AN", "AS", "EU", "NA", "OC", "SA"})
    if (c == known) return "";
  return "continent " + Quoted(c) + " is not one of AF, AN, AS, EU, NA, OC, SA";
}

// The file's west-positive longitude and time offset, turned east-positive
// (never -0).
double East(double west) { return west == 0 ? 0.0 : -west; }

std::string NumberText(std::string_view s) { return Quoted(TrimSpace(s)); }

// Reads "(CQ)", "[ITU]", "<lat/lon>", "{continent}" and "~offset~" after an
// alias's text into `data`. Empty when all is well, else why not.
std::string ReadOverrides(std::string_view rest, CountryData& data) {
  std::string seen;
  while (!rest.empty()) {
    const char open = rest.front();
    const char close = open == '(' ? ')' : open == '[' ? ']' : open == '<' ? '>' : open == '{' ? '}' : open == '~' ? '~' : 0;
    if (!close) return "unexpected " + Quoted(rest.substr(0, 1)) + " after the alias";
    const size_t end = rest.find(close, 1);
    if (end == std::string_view::npos) return "an override " + Quoted(rest) + " is not closed";
    if (seen.find(open) != std::string::npos) return "the override " + Quoted(rest.substr(0, 1)) + " is given twice";
    seen += open;
    const std::string_view inner = rest.substr(1, end - 1);
    rest.remove_prefix(end + 1);
    int zone;
    double a, b;
    std::string why;
    switch (open) {
      case '(':
        if (!ToInt(inner, zone)) return "CQ zone " + NumberText(inner) + " is not a number";
        if (!(why = CheckCq(zone)).empty()) return why;
        data.cqZone = zone;
        break;
      case '[':
        if (!ToInt(inner, zone)) return "ITU zone " + NumberText(inner) + " is not a number";
        if (!(why = CheckItu(zone)).empty()) return why;
        data.ituZone = zone;
        break;
      case '<': {
        const size_t slash = inner.find('/');
        if (slash == std::string_view::npos || !ToDouble(inner.substr(0, slash), a) ||
            !ToDouble(inner.substr(slash + 1), b))
          return "position " + Quoted(inner) + " is not lat/lon in degrees";
        if (std::fabs(a) > 90 || std::fabs(b) > 180) return "position " + Quoted(inner) + " is not on the globe";
        data.lat = a;
        data.lon = East(b);
        break;
      }
      case '{':
        if (!(why = CheckContinent(TrimSpace(inner))).empty()) return why;
        data.continent = std::string(TrimSpace(inner));
        break;
      case '~':
        if (!ToDouble(inner, a)) return "time offset " + NumberText(inner) + " is not a number";
        if (std::fabs(a) > 14) return "time offset " + NumberText(inner) + " is not within 14 hours";
        data.utcOffset = East(a);
        break;
    }
  }
  return "";
}

}  // namespace

void CountryFile::Clear() {
  countries_.clear();
  aliases_.clear();
  exact_.clear();
  prefixes_.clear();
  problems_.clear();
  refused_ = 0;
}

void CountryFile::Problem(int line, const std::string& why) {
  ++refused_;
  if (static_cast<int>(problems_.size()) < kMaxProblems) problems_.push_back("line " + std::to_string(line) + ": " + why);
}

void CountryFile::AddAlias(CountryAlias alias) {
  auto& index = alias.exactCall ? exact_ : prefixes_;
  const int at = static_cast<int>(aliases_.size());
  auto [it, added] = index.emplace(alias.text, at);
  // A text listed by two countries belongs to the DXCC one; between equals
  // the first one wins.
  if (!added && countries_[aliases_[it->second].country].otherList && !countries_[alias.country].otherList)
    it->second = at;
  aliases_.push_back(std::move(alias));
}

Status CountryFile::Parse(std::string_view text) {
  Clear();
  size_t pos = 0;
  int line = 1;  // the line at `pos`
  while (pos < text.size()) {
    size_t end = text.find(';', pos);
    const bool closed = end != std::string_view::npos;
    if (!closed) end = text.size();
    const std::string_view record = text.substr(pos, end - pos);
    const size_t lead = std::min(record.find_first_not_of(" \t\r\n"), record.size());
    const int recordLine = line + static_cast<int>(std::count(record.begin(), record.begin() + static_cast<long>(lead), '\n'));
    const int nextLine = line + static_cast<int>(std::count(record.begin(), record.end(), '\n'));
    pos = closed ? end + 1 : end;
    line = nextLine;
    if (TrimSpace(record).empty()) continue;

    // The eight header fields.
    std::string_view fields[8];
    std::string_view rest = record;
    bool complete = true;
    for (auto& f : fields) {
      const size_t colon = rest.find(':');
      if (colon == std::string_view::npos) {
        complete = false;
        break;
      }
      f = TrimSpace(rest.substr(0, colon));
      rest.remove_prefix(colon + 1);
    }
    if (!complete) {
      Problem(recordLine, "a country needs eight fields ending in ':' (Name: CQ: ITU: Continent: Lat: Lon: TZ: Prefix:)");
      continue;
    }
    Country c;
    c.name = std::string(fields[0]);
    std::string why;
    double lat, lon, tz;
    int cq, itu;
    if (c.name.empty()) why = "a country without a name";
    else if (!IsUtf8(c.name) || std::any_of(c.name.begin(), c.name.end(), [](char ch) {
               return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F;
             }))
      why = "the name " + Quoted(c.name) + " is not text";
    else if (!ToInt(fields[1], cq)) why = "CQ zone " + NumberText(fields[1]) + " is not a number";
    else if (!(why = CheckCq(cq)).empty()) {
    } else if (!ToInt(fields[2], itu)) why = "ITU zone " + NumberText(fields[2]) + " is not a number";
    else if (!(why = CheckItu(itu)).empty()) {
    } else if (!(why = CheckContinent(fields[3])).empty()) {
    } else if (!ToDouble(fields[4], lat)) why = "latitude " + NumberText(fields[4]) + " is not a number";
    else if (std::fabs(lat) > 90) why = "latitude " + NumberText(fields[4]) + " is not within 90 degrees";
    else if (!ToDouble(fields[5], lon)) why = "longitude " + NumberText(fields[5]) + " is not a number";
    else if (std::fabs(lon) > 180) why = "longitude " + NumberText(fields[5]) + " is not within 180 degrees";
    else if (!ToDouble(fields[6], tz)) why = "time offset " + NumberText(fields[6]) + " is not a number";
    else if (std::fabs(tz) > 14) why = "time offset " + NumberText(fields[6]) + " is not within 14 hours";
    if (!why.empty()) {
      Problem(recordLine, (c.name.empty() || why.rfind("the name", 0) == 0 ? "" : c.name + ": ") + why);
      continue;
    }
    std::string_view primary = fields[7];
    if (!primary.empty() && primary.front() == '*') {
      c.otherList = true;
      primary.remove_prefix(1);
    }
    if (primary.empty() || !std::all_of(primary.begin(), primary.end(), IsCallChar)) {
      Problem(recordLine, c.name + ": the primary prefix " + Quoted(fields[7]) + " is not a prefix");
      continue;
    }
    if (rest.find(':') != std::string_view::npos) {
      Problem(recordLine, c.name + ": its aliases hold a ':' (is the ';' after them missing?)");
      continue;
    }
    if (!closed) {
      Problem(recordLine, c.name + ": the file ends before the ';' after its aliases");
      continue;
    }
    c.prefix = std::string(primary);
    c.data = {cq, itu, std::string(fields[3]), lat, East(lon), East(tz)};
    const int index = static_cast<int>(countries_.size());
    countries_.push_back(c);

    // The aliases, with the line each starts on.
    int aliasLine = recordLine;
    for (size_t at = record.size() - rest.size(); at <= record.size();) {
      size_t comma = record.find(',', at);
      if (comma == std::string_view::npos) comma = record.size();
      const std::string_view raw = record.substr(at, comma - at);
      const size_t lead = raw.find_first_not_of(" \t\r\n");
      const int entryLine =
          aliasLine + static_cast<int>(std::count(raw.begin(), raw.begin() + static_cast<long>(lead == std::string_view::npos ? raw.size() : lead), '\n'));
      aliasLine += static_cast<int>(std::count(raw.begin(), raw.end(), '\n'));
      at = comma + 1;
      std::string_view entry = TrimSpace(raw);
      if (entry.empty()) {
        // A trailing comma before the ';' is harmless; an empty alias
        // between two is not.
        if (comma < record.size()) Problem(entryLine, c.name + ": an empty alias");
        continue;
      }
      CountryAlias alias;
      alias.country = index;
      alias.data = c.data;
      if (entry.front() == '=') {
        alias.exactCall = true;
        entry.remove_prefix(1);
      }
      const size_t textEnd = std::find_if_not(entry.begin(), entry.end(), IsCallChar) - entry.begin();
      alias.text = AsciiUpper(entry.substr(0, textEnd));
      if (alias.text.empty() || alias.text.front() == '/' || alias.text.back() == '/') {
        Problem(entryLine, c.name + ": the alias " + Quoted(entry) + " is not a prefix or call sign");
        continue;
      }
      if (std::string bad = ReadOverrides(TrimSpace(entry.substr(textEnd)), alias.data); !bad.empty()) {
        Problem(entryLine, c.name + ": alias " + Quoted(entry) + ": " + bad);
        continue;
      }
      AddAlias(std::move(alias));
    }
  }
  if (countries_.empty())
    return Failure(problems_.empty() ? "no country in the file" : "no country in the file; " + problems_.front());
  if (refused_ > 0)
    return Failure(std::to_string(refused_) + (refused_ == 1 ? " entry" : " entries") + " left out: " + problems_.front());
  return {};
}

Status CountryFile::Read(const std::string& path) {
  Clear();
  auto fail = [&](const std::string& why) { return Failure(path + ": " + why); };
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec) return fail(ec.message());
  if (!std::filesystem::is_regular_file(status)) return fail("not a regular file");
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return fail(ec.message());
  const std::string tooBig = "more than " + std::to_string(kMaxCountryFileBytes) + " bytes: not a country file";
  if (size > static_cast<std::uintmax_t>(kMaxCountryFileBytes)) return fail(tooBig);
  const Expected<std::string> read = ReadTextFile(path);
  if (!read) return fail(read.message());
  const std::string& text = *read;
  // It may have grown since.
  if (text.size() > static_cast<size_t>(kMaxCountryFileBytes)) return fail(tooBig);
  int line = 1;
  for (size_t at = 0; at < text.size(); ++line) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end - at > kMaxCountryLineChars)
      return fail("line " + std::to_string(line) + " is longer than " + std::to_string(kMaxCountryLineChars) +
                  " characters: not a country file");
    at = end + 1;
  }
  const Status parsed = Parse(text);
  return parsed ? parsed : fail(parsed.message);
}

const CountryAlias* CountryFile::FindExactCall(std::string_view call) const {
  const auto it = exact_.find(std::string(call));
  return it == exact_.end() ? nullptr : &aliases_[it->second];
}

const CountryAlias* CountryFile::LongestPrefix(std::string_view text) const {
  std::string key(text);
  for (; !key.empty(); key.pop_back())
    if (const auto it = prefixes_.find(key); it != prefixes_.end()) return &aliases_[it->second];
  return nullptr;
}

}  // namespace vornel
