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
      t.Lat = centre->lat;
      t.Lon = centre->lon;
      return t;
    }
  }
  if (prefixes) {
    for (const PrefixRecord& rec : *prefixes) {
      if (AsciiUpper(std::string(TrimSpace(rec.PrefixText()))) != wanted) continue;
      t.kind = DxTarget::Kind::Prefix;
      t.Record = rec;
      t.Lat = rec.PrefixLat;
      t.Lon = rec.PrefixLon;
      return t;
    }
  }
  if (!countries || countries->Countries().empty())
    return Failure(std::string(TrimSpace(text)) + ": neither a locator nor a prefix of the prefix list, and no country file (" +
                   kCountryFileName + ") for call signs");
  t.Call = ResolveCall(*countries, wanted);
  if (!t.Call.Found) return Failure(t.Call.Error);
  t.kind = DxTarget::Kind::Call;
  t.Country = countries->Countries()[t.Call.Country].Name;
  t.Lat = t.Call.Data.Lat;
  t.Lon = t.Call.Data.Lon;
  return t;
}

std::string CallCountryLine(const DxTarget& target) {
  return target.Country + ", CQ " + std::to_string(target.Call.Data.CqZone) + ", ITU " +
         std::to_string(target.Call.Data.ItuZone);
}

std::string DxTargetReadout(const DxHome& home, const DxTarget& target) {
  std::string text;
  switch (target.kind) {
    case DxTarget::Kind::Locator:
      text = DxPositionReadout(home, target.Lat, target.Lon);
      break;
    case DxTarget::Kind::Prefix:
      text = ShowDxInfo(home, target.Record).readout;
      break;
    case DxTarget::Kind::Call:
      text = DxPositionReadout(home, target.Lat, target.Lon) + "\n" + CallCountryLine(target);
      break;
  }
  return text + "\n" + LongPathText(home, target.Lat, target.Lon);
}

}  // namespace vornel
