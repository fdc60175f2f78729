#include "log/qso_log.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "dx/call_sign.h"
#include "geo/locator.h"
#include "io/files.h"
#include "log/bands.h"
#include "core/text.h"

namespace vornel {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The part of a call sign that names its country.
std::string CountryPart(std::string_view call) {
  std::string c = AsciiUpper(TrimSpace(call));
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t slash = c.find('/', start);
    std::string part = c.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  static const char* const kSuffixes[] = {"P", "M", "MM", "AM", "QRP", "QRPP", "A", "B", "LH"};
  auto isSuffix = [](const std::string& p) {
    if (p.size() == 1 && IsDigit(p[0])) return true;  // a call area moved to
    for (const char* s : kSuffixes)
      if (p == s) return true;
    return false;
  };
  std::vector<std::string> kept;
  for (size_t i = 0; i < parts.size(); ++i)
    if (i == 0 || !isSuffix(parts[i])) kept.push_back(parts[i]);
  if (kept.empty()) return {};
  if (kept.size() == 1) return kept[0];
  // A country prefix added before or after the home call: the shorter part.
  return kept[0].size() <= kept[1].size() ? kept[0] : kept[1];
}

}  // namespace

PrefixCallLookup::PrefixCallLookup(const PrefixList& list) {
  for (const PrefixRecord& rec : list.records) {
    const std::string p = AsciiUpper(TrimSpace(std::string_view(rec.Prefix.data(), rec.Prefix.size())));
    if (p.empty() || !std::isfinite(rec.PrefixLat) || !std::isfinite(rec.PrefixLon)) continue;
    prefixes_.push_back({p, {rec.PrefixLat, rec.PrefixLon}});
  }
  std::stable_sort(prefixes_.begin(), prefixes_.end(),
                   [](const Entry& a, const Entry& b) { return a.prefix < b.prefix; });
  prefixes_.erase(std::unique(prefixes_.begin(), prefixes_.end(),
                              [](const Entry& a, const Entry& b) { return a.prefix == b.prefix; }),
                  prefixes_.end());
  for (const Entry& e : prefixes_) longest_ = std::max(longest_, e.prefix.size());
}

std::optional<GeoPoint> PrefixCallLookup::operator()(std::string_view call) const {
  const std::string c = CountryPart(call);
  for (size_t n = std::min(c.size(), longest_); n > 0; --n) {
    const std::string_view want(c.data(), n);
    const auto it = std::lower_bound(prefixes_.begin(), prefixes_.end(), want,
                                     [](const Entry& e, std::string_view w) { return e.prefix < w; });
    if (it != prefixes_.end() && it->prefix == want) return it->place;
  }
  return std::nullopt;
}

CallLookup CountryCallLookup(std::shared_ptr<const CountryFile> file) {
  return [file](std::string_view call) -> std::optional<GeoPoint> {
    const CallCountry c = ResolveCall(*file, call);
    if (!c.found || !(std::fabs(c.data.lat) <= 90 && std::fabs(c.data.lon) <= 180)) return std::nullopt;
    return GeoPoint{c.data.lat, c.data.lon};
  };
}

CallLookup FolderCallLookup(const std::string& folder, std::string& source) {
  source.clear();
  if (const std::string path = FindFileInFolder(folder, kCountryFileName); !path.empty()) {
    auto file = std::make_shared<CountryFile>();
    // A file with some damaged entries still places the calls of the rest.
    (void)file->Read(path);
    if (!file->Countries().empty()) {
      source = kCountryFileName;
      return CountryCallLookup(file);
    }
  }
  if (const std::string path = FindFileInFolder(folder, kPrefixListFileName); !path.empty()) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > static_cast<unsigned long long>(kMaxPrefixListBytes)) return nullptr;
    const Expected<std::string> text = ReadTextFile(path);
    if (!text) return nullptr;
    auto lookup = std::make_shared<const PrefixCallLookup>(ParsePrefixList(*text));
    if (lookup->Empty()) return nullptr;
    source = kPrefixListFileName;
    return [lookup](std::string_view call) { return (*lookup)(call); };
  }
  return nullptr;
}

std::optional<double> ParseAdifLocation(std::string_view text, bool latitude) {
  text = TrimSpace(text);
  if (text.empty()) return std::nullopt;
  const char hemi = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  int sign;
  if (latitude && (hemi == 'N' || hemi == 'S'))
    sign = hemi == 'N' ? 1 : -1;
  else if (!latitude && (hemi == 'E' || hemi == 'W'))
    sign = hemi == 'E' ? 1 : -1;
  else
    return std::nullopt;
  size_t i = 1;
  int deg = 0, digits = 0;
  while (i < text.size() && IsDigit(text[i]) && digits < 3) deg = deg * 10 + (text[i++] - '0'), ++digits;
  if (digits == 0 || i >= text.size() || text[i] != ' ') return std::nullopt;
  ++i;
  if (i + 2 > text.size() || !IsDigit(text[i]) || !IsDigit(text[i + 1])) return std::nullopt;
  double minutes = (text[i] - '0') * 10 + (text[i + 1] - '0');
  i += 2;
  if (i < text.size()) {
    if (text[i] != '.' || i + 1 >= text.size() || text.size() - i - 1 > 6) return std::nullopt;
    double scale = 0.1;
    for (++i; i < text.size(); ++i) {
      if (!IsDigit(text[i])) return std::nullopt;
      minutes += (text[i] - '0') * scale;
      scale /= 10;
    }
  }
  if (minutes >= 60) return std::nullopt;
  const double value = deg + minutes / 60;
  if (value > (latitude ? 90 : 180)) return std::nullopt;
  return sign * value;
}

long long QsoLog::Skipped() const {
  long long n = 0;
  for (long long s : skipped) n += s;
  return n;
}

QsoLogBuilder::QsoLogBuilder(CallLookup calls) : calls_(std::move(calls)) {}

void QsoLogBuilder::Field(std::string_view name, std::string_view value) {
  std::string* to = name == "CALL"         ? &current_.call
                    : name == "GRIDSQUARE" ? &current_.grid
                    : name == "LAT"        ? &current_.lat
                    : name == "LON"        ? &current_.lon
                    : name == "BAND"       ? &current_.band
                    : name == "FREQ"       ? &current_.freq
                                           : nullptr;
  if (to) to->assign(value);  // the last of repeated fields counts
}

void QsoLogBuilder::RecordEnd() {
  const Fields f = std::move(current_);
  current_ = Fields{};
  auto skip = [&](QsoSkip why) { ++log_.skipped[static_cast<size_t>(why)]; };

  std::optional<GeoPoint> place;
  QsoSource source = QsoSource::Grid;
  bool badGrid = false, badLatLon = false;
  if (const std::string_view grid = TrimSpace(f.grid); !grid.empty()) {
    place = GridSquareCentre(grid);
    badGrid = !place;
  }
  if (!place && (!TrimSpace(f.lat).empty() || !TrimSpace(f.lon).empty())) {
    const std::optional<double> lat = ParseAdifLocation(f.lat, true), lon = ParseAdifLocation(f.lon, false);
    if (lat && lon) {
      place = GeoPoint{*lat, *lon};
      source = QsoSource::LatLon;
    } else {
      badLatLon = true;
    }
  }
  const bool callGiven = !TrimSpace(f.call).empty();
  if (!place && callGiven && calls_) {
    place = calls_(f.call);
    source = QsoSource::Call;
  }
  if (!place) {
    skip(badGrid ? QsoSkip::BadGrid : badLatLon ? QsoSkip::BadLatLon : callGiven ? QsoSkip::UnknownCall
                                                                                 : QsoSkip::NoPlace);
    return;
  }
  if (log_.qsos.size() >= kMaxLoggedQsos) {
    skip(QsoSkip::TooMany);
    return;
  }
  int band = BandByName(f.band);
  if (band < 0) {
    double mhz = 0;
    const std::string_view freq = TrimSpace(f.freq);
    const auto r = std::from_chars(freq.data(), freq.data() + freq.size(), mhz);
    if (r.ec == std::errc() && r.ptr == freq.data() + freq.size()) band = BandByFrequency(mhz);
  }
  ++log_.bySource[static_cast<size_t>(source)];
  log_.qsos.push_back({static_cast<float>(place->lat), static_cast<float>(place->lon), static_cast<int16_t>(band),
                       source});
}

AdifParser::Sink QsoLogBuilder::Sink() {
  AdifParser::Sink sink;
  sink.field = [this](const AdifParser::Field& f) { Field(f.name, f.value); };
  sink.recordEnd = [this] { RecordEnd(); };
  // What came before <EOH> was the header's.
  sink.headerEnd = [this] { current_ = Fields{}; };
  return sink;
}

void QsoLogBuilder::Finished(const AdifParser& parser) {
  log_.stopped = parser.Stopped();
  log_.badTags += parser.BadTags();
}

void QsoLogBuilder::ParseAll(std::string_view text) {
  AdifParser parser(Sink());
  parser.Feed(text);
  parser.Finish();
  Finished(parser);
}

Status QsoLogBuilder::ReadFile(const std::string& path) {
  AdifParser parser(Sink());
  if (Status s = ParseAdifFile(path, parser); !s) return s;
  Finished(parser);
  return {};
}

std::string QsoLogSummary(const QsoLog& log) {
  auto n = [](long long v, const char* one, const char* many) {
    return std::to_string(v) + " " + (v == 1 ? one : many);
  };
  std::string s = n(static_cast<long long>(log.qsos.size()), "QSO marked", "QSOs marked");
  static const char* const kSources[] = {"by grid square", "by LAT/LON", "by call sign"};
  std::string by;
  for (size_t i = 0; i < log.bySource.size(); ++i) {
    if (log.bySource[i] == 0) continue;
    by += (by.empty() ? "" : ", ") + std::to_string(log.bySource[i]) + " " + kSources[i];
  }
  if (!by.empty()) s += " (" + by + ")";
  if (const long long skipped = log.Skipped(); skipped > 0) {
    static const char* const kWhy[] = {"without a place", "with a bad grid square", "with a bad LAT/LON",
                                       "with an unknown call", "beyond the most a map takes"};
    std::string why;
    for (size_t i = 0; i < log.skipped.size(); ++i) {
      if (log.skipped[i] == 0) continue;
      why += (why.empty() ? "" : ", ") + std::to_string(log.skipped[i]) + " " + kWhy[i];
    }
    s += "; " + std::to_string(skipped) + " skipped (" + why + ")";
  }
  if (log.badTags > 0) s += "; " + n(log.badTags, "damaged tag ignored", "damaged tags ignored");
  if (!log.stopped.empty()) s += "; reading stopped: " + log.stopped;
  return s;
}

}  // namespace vornel
