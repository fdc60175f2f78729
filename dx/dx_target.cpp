#include "dx/dx_target.h"

#include "dx/ansi_text.h"
#include "geo/locator.h"
#include "core/text.h"

namespace vornel {

namespace {

}  // namespace

Expected<DxTarget> ResolveDxTarget(std::string_view text, const std::vector<PrefixRecord>* prefixes,
                                   const CountryFile* countries) {
  const std::string wanted = AsciiUpper(std::string(TrimSpace(text)));
  if (wanted.empty()) return Failure("no locator, prefix or call sign");
  DxTarget t;
  if (wanted.size() == 6) {
    if (const std::optional<GeoPoint> centre = LocatorCentre(wanted)) {
      t.kind = DxTarget::Kind::Locator;
      t.lat = centre->lat;
      t.lon = centre->lon;
      return t;
    }
  }
  if (prefixes) {
    for (const PrefixRecord& rec : *prefixes) {
      if (AsciiUpper(std::string(TrimSpace(rec.PrefixText()))) != wanted) continue;
      t.kind = DxTarget::Kind::Prefix;
      t.record = rec;
      t.lat = rec.PrefixLat;
      t.lon = rec.PrefixLon;
      return t;
    }
  }
  if (!countries || countries->Countries().empty())
    return Failure(std::string(TrimSpace(text)) + ": neither a locator nor a prefix of the prefix list, and no country file (" +
                   kCountryFileName + ") for call signs");
  t.call = ResolveCall(*countries, wanted);
  if (!t.call.found) return Failure(t.call.error);
  t.kind = DxTarget::Kind::Call;
  t.country = countries->Countries()[t.call.country].name;
  t.lat = t.call.data.lat;
  t.lon = t.call.data.lon;
  return t;
}

std::string CallCountryLine(const DxTarget& target) {
  return target.country + ", CQ " + std::to_string(target.call.data.cqZone) + ", ITU " +
         std::to_string(target.call.data.ituZone);
}

std::string DxTargetReadout(const DxHome& home, const DxTarget& target) {
  std::string text;
  switch (target.kind) {
    case DxTarget::Kind::Locator:
      text = DxPositionReadout(home, target.lat, target.lon);
      break;
    case DxTarget::Kind::Prefix:
      text = ShowDxInfo(home, target.record).readout;
      break;
    case DxTarget::Kind::Call:
      text = DxPositionReadout(home, target.lat, target.lon) + "\n" + CallCountryLine(target);
      break;
  }
  return text + "\n" + LongPathText(home, target.lat, target.lon);
}

}  // namespace vornel
