// The country file: any bytes as "cty.dat", then every call the input
// names resolved against what was kept, and the heading rows of it.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "dx/call_sign.h"
#include "dx/country_file.h"
#include "dx/dx_target.h"
#include "dx/headings.h"
#include "fuzz/fuzz_util.h"
#include "geo/constants.h"

using namespace vornel;
using vornel::fuzz::Check;

namespace {

bool InRange(const CountryData& d) {
  return d.cqZone >= 1 && d.cqZone <= 40 && d.ituZone >= 1 && d.ituZone <= 90 && d.continent.size() == 2 &&
         std::isfinite(d.lat) && std::isfinite(d.lon) && std::fabs(d.lat) <= 90 && std::fabs(d.lon) <= 180 &&
         std::isfinite(d.utcOffset) && std::fabs(d.utcOffset) <= 14;
}

void CheckCall(const CountryFile& file, std::string_view call) {
  const CallCountry r = ResolveCall(file, call);
  if (!r.found) {
    Check(r.country == -1 && !r.error.empty(), "no country without a reason");
    return;
  }
  Check(r.country >= 0 && r.country < static_cast<int>(file.Countries().size()), "a country outside the file");
  Check(InRange(r.data), "a call's data out of range");
  Check(!r.entry.empty(), "a country found by no entry");
}

// A word typed as a DX station: its readout has the position, the name
// line and the long path.
void CheckTarget(const CountryFile& file, std::string_view text, const DxHome& home) {
  const Expected<DxTarget> t = ResolveDxTarget(text, nullptr, &file);
  if (!t) {
    Check(!t.message().empty(), "a DX text refused without a reason");
    return;
  }
  const std::string readout = DxTargetReadout(home, *t);
  Check(readout.find("Long path: ") != std::string::npos, "a readout without its long path");
  const std::string numbers = readout.substr(0, readout.find('\n', readout.find('\n') + 1));
  Check(numbers.find("nan") == std::string::npos && numbers.find("inf") == std::string::npos,
        "a readout that is not finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CountryFile file;
  const Status read = file.Parse(text);
  const bool ok = read.ok;
  Check(ok == (file.RefusedCount() == 0 && !file.Countries().empty()), "the result does not match the problems");
  Check(ok || !read.message.empty(), "a refusal without a message");
  Check(file.Problems().size() <= static_cast<size_t>(CountryFile::kMaxProblems), "too many problems kept");

  for (const Country& c : file.Countries()) {
    Check(!c.name.empty() && !c.prefix.empty(), "a country without a name or prefix");
    Check(InRange(c.data), "a country's data out of range");
  }
  for (const CountryAlias& a : file.Aliases()) {
    Check(a.country >= 0 && a.country < static_cast<int>(file.Countries().size()), "an alias of no country");
    Check(!a.text.empty() && InRange(a.data), "an alias out of range");
  }

  // The input's own words as calls, and each alias with the suffixes that
  // take the rules' branches.
  const DxHome home{static_cast<float>(63.27 * RadPerDeg), static_cast<float>(17.46 * RadPerDeg), size % 2 == 0};
  size_t at = 0;
  for (int calls = 0; at < text.size() && calls < 64; ++calls) {
    const size_t end = std::min(text.find_first_of(",;\n", at), text.size());
    CheckCall(file, text.substr(at, end - at));
    if (calls < 4) CheckTarget(file, text.substr(at, end - at), home);
    at = end + 1;
  }
  size_t n = 0;
  for (const CountryAlias& a : file.Aliases()) {
    if (++n > 16) break;
    for (const char* form : {"", "/P", "/7", "/MM", "/QRP/3"}) CheckCall(file, a.text + "1AB" + form);
    CheckCall(file, "K1AB/" + a.text);
  }

  if (file.Countries().size() > 64) return 0;  // the rows cost a projection each
  const auto rows = HeadingRows(file, home);
  Check(rows.size() == file.Countries().size(), "not one row per country");
  for (size_t i = 0; i < rows.size(); ++i) {
    const DxPaths& p = rows[i].paths;
    Check(std::isfinite(p.shortPath.distanceKm) && std::isfinite(p.longPath.distanceKm) &&
              p.shortPath.bearingDeg >= 0 && p.shortPath.bearingDeg <= 360 && p.longPath.bearingDeg >= 0 &&
              p.longPath.bearingDeg < 360,
          "a row out of range");
    Check(i == 0 || rows[i - 1].paths.shortPath.bearingDeg <= p.shortPath.bearingDeg, "rows not in bearing order");
  }
  Check(!HeadingCsv(rows, home).empty() && !HeadingTable(rows, home).empty(), "no list");
  return 0;
}
