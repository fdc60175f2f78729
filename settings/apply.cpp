#include "settings/apply.h"

#include <algorithm>
#include <cmath>

#include "geo/constants.h"
#include "geo/locator.h"
#include "geo/numbers.h"
#include "settings/home.h"
#include "settings/map_options.h"
#include "settings/settings_file.h"
#include "settings/settings_host.h"

namespace vornel {

namespace {

constexpr const char* kDegrees = "##0.0000";

// A pasted minus sign (U+2212) reads like the ASCII one.
std::string Typed(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "\xE2\x88\x92") == 0) {
      out += '-';
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

double Number(const std::string& text) {
  std::string t = Typed(text);
  return ParseNumber(t);
}

// The record's texts are 8-bit (Latin-1); the controls hold UTF-8.
std::string Latin1(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    bool ok = len > 0 && i + len <= utf8.size();
    for (int k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(utf8[i + k]) >> 6) == 0x2;
    if (!ok) {
      // Not UTF-8: the byte stands for itself.
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    uint32_t cp = len == 1 ? b : b & (0xFF >> (len + 1));
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += cp <= 0xFF ? static_cast<char>(cp) : '?';
    i += len;
  }
  return out;
}

std::string Utf8(const std::string& latin1) {
  std::string out;
  for (char ch : latin1) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

enum class Whole { Ok, NoNumber, TooBig };

// The text's number rounded to the nearest 16-bit integer, a half to the
// even neighbour; no number reads as 0.
Whole ReadWhole(const std::string& text, int16_t& out) {
  out = 0;
  if (!BeginsWithNumber(Typed(text))) return Whole::NoNumber;
  const double v = std::nearbyint(Number(text));  // ties to even
  if (!(v >= -32768 && v <= 32767)) return Whole::TooBig;
  out = static_cast<int16_t>(v);
  return Whole::Ok;
}

// A control's check state as the record stores it, and back.
int16_t StoredCheck(int v) { return static_cast<int16_t>(ReadCheckState(static_cast<int16_t>(v))); }
int ShownCheck(int16_t stored) { return static_cast<int>(ReadCheckState(stored)); }
int16_t OptionState(bool selected) { return selected ? kTrue : kFalse; }

}  // namespace

int32_t& SwatchColor(SettingsRecord& r, Swatch s) {
  switch (s) {
    case Swatch::Coast: return r.CoastColor;
    case Swatch::Background: return r.BackgroundColor;
    case Swatch::Borders: return r.BorderColor;
    case Swatch::States: return r.StateColor;
    case Swatch::Islands: return r.IslandColor;
    case Swatch::Lakes: return r.LakeColor;
    case Swatch::Rivers: return r.RiverColor;
    case Swatch::Meridians: return r.MeridianColor;
    case Swatch::FieldLines: return r.FieldLineColor;
    case Swatch::FieldFont: return r.FieldFontColor;
    case Swatch::SquareLines: return r.SquareLineColor;
    case Swatch::SquareFont: return r.SquareFontColor;
    case Swatch::Point: return r.PointColor;
    case Swatch::Prefix: return r.PrefixColor;
    case Swatch::Text: return r.TextColor;
  }
  return r.CoastColor;
}

int32_t SwatchColor(const SettingsRecord& rec, Swatch s) {
  return SwatchColor(const_cast<SettingsRecord&>(rec), s);
}

bool BeginsWithNumber(const std::string& t) {
  // The same blanks ParseNumber passes over.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  size_t i = 0;
  while (i < t.size() && blank(t[i])) ++i;
  if (i + 1 < t.size() && t[i] == '&') {
    const char k = t[i + 1];
    const bool hex = k == 'H' || k == 'h', oct = k == 'O' || k == 'o';
    if (hex || oct) {
      for (i += 2; i < t.size() && blank(t[i]); ++i) {
      }
      if (i >= t.size()) return false;
      const char c = t[i];
      if (oct) return c >= '0' && c <= '7';
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
  }
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool point = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (blank(c)) continue;
    if (c >= '0' && c <= '9') return true;
    if ((c == '.' || c == ',') && !point) {
      point = true;
      continue;
    }
    return false;
  }
  return false;
}

std::string RangeLabel(int rangeKm, bool km) {
  if (km) return std::to_string(rangeKm) + " km";
  return FormatNumber(rangeKm / RangeKmPerMile, "#####") + " mi";
}

std::string RimLabel(bool km) { return km ? "Rim at km x 1.2" : "Rim at mi x 1.2"; }

std::string ClampFontSize(const std::string& text) {
  const double v = BeginsWithNumber(Typed(text)) ? std::floor(Number(text)) : 0;
  if (!(v >= kMinFontSize)) return std::to_string(kMinFontSize);
  if (v > kMaxFontSize) return std::to_string(kMaxFontSize);
  return std::to_string(static_cast<int>(v));
}

std::string CheckMapWindowSize(const std::string& text) {
  const double v = Number(text);
  if (!(v >= 1000)) return "1000";
  if (v > 30000) return "30000";
  return text;
}

bool LatitudeStep(DialogControls& c) {
  // An emptied or lettered box is no latitude of 0.
  const auto lat = static_cast<float>(Number(c.latitude));
  if (!BeginsWithNumber(Typed(c.latitude)) || !LatitudeAccepted(lat)) return false;
  c.latitude = FormatNumber(lat, kDegrees);
  // The locator of the degrees as the boxes now show them, which Save
  // reads; a longitude box that holds no usable value leaves it alone.
  const double lon = Number(c.longitude);
  if (lon >= -180 && lon <= 180) c.locator = LatLonToLocator(Number(c.latitude), lon);
  return true;
}

bool LongitudeStep(DialogControls& c) {
  const auto lon = static_cast<float>(Number(c.longitude));
  if (!BeginsWithNumber(Typed(c.longitude)) || !LongitudeAccepted(lon)) return false;
  c.longitude = FormatNumber(lon, kDegrees);
  const double lat = Number(c.latitude);
  if (lat >= -90 && lat <= 90) c.locator = LatLonToLocator(lat, Number(c.longitude));
  return true;
}

bool LocatorStep(DialogControls& c) {
  std::string text = Latin1(c.locator);
  if (text.size() != 6) return false;
  const std::optional<GeoPoint> centre = LocatorCentre(text);
  if (!centre) return false;
  c.longitude = FormatNumber(centre->lon, kDegrees);
  c.latitude = FormatNumber(centre->lat, kDegrees);
  c.locator = LatLonToLocator(centre->lat, centre->lon);
  return true;
}

using C = DialogControls;
const std::array<DialogControl, 31> kDialogControls{{
    {"txtfontfield", "FieldFontSize", &C::fieldFontSize},
    {"txtfontsquare", "SquareFontSize", &C::squareFontSize},
    {"txtfontpfx", "PrefixFontSize", &C::prefixFontSize},
    {"txtfontcty", "TextFontSize", &C::textFontSize},
    {"chkBorders", "ShowBorders", &C::borders},
    {"chkStates", "ShowStates", &C::states},
    {"chkIslands", "ShowIslands", &C::islands},
    {"chkLakes", "ShowLakes", &C::lakes},
    {"chkRivers", "ShowRivers", &C::rivers},
    {"HScroll1", "OutlineDetail", &C::detail},
    {"Option1", "OutlineDatabase", &C::mapper},
    {"Option2", "OutlineDatabase", &C::mwdb},
    {"txtLatdec", "CenterLat", &C::latitude},
    {"txtLondec", "CenterLon", &C::longitude},
    {"txtLoc", "CenterLocator", &C::locator},
    {"optFieldSquare", "LinesFieldsSquares", &C::fieldsAndSquares},
    {"chkHead", "BeamHeadings", &C::beamHeadings},
    {"chkDegs", "HeadingLines", &C::headingLines},
    {"chkFiltr", "FieldLetters", &C::fieldLetters},
    {"chkSQfig", "SquareFigures", &C::squareFigures},
    {"txtHeadDeg", "BeamHeadingStep", &C::beamHeadingStep},
    {"txtDegs", "HeadingLineStep", &C::headingLineStep},
    {"optMer", "LinesMeridians", &C::meridians},
    {"optSquare", "LinesFields", &C::fields},
    {"optNone", "LinesNone", &C::noLines},
    {"hsbZoom", "RangeKm", &C::range},
    {"optkm", "RangeInKm", &C::rangeInKm},
    {"optmi", nullptr, &C::rangeInMiles},
    {"lblZoom", nullptr, &C::rangeLabel},
    {"lbllimit", nullptr, &C::rimLabel},
    {"txtviewportsize", "MapWindowSize", &C::mapWindowSize},
}};

const DialogControl* FindDialogControl(std::string_view control) {
  for (const DialogControl& row : kDialogControls)
    if (control == row.control) return &row;
  return nullptr;
}

DialogControls LoadControls(const SettingsRecord& r) {
  DialogControls c;
  SettingsRecord rec = r;
  // Check boxes and whole-number boxes read their fields as they stand.
  for (const DialogControl& row : kDialogControls) {
    const std::optional<FieldRef> field = row.field ? FindField(rec, row.field) : std::nullopt;
    if (!field) continue;
    if (auto* state = std::get_if<int C::*>(&row.value); state && field->kind == FieldKind::CheckState)
      c.*(*state) = ShownCheck(*std::get<int16_t*>(field->value));
    if (auto* text = std::get_if<std::string C::*>(&row.value); text && field->kind == FieldKind::Whole)
      c.*(*text) = std::to_string(*std::get<int16_t*>(field->value));
  }
  const MapOptions options = Options(r);
  c.detail = std::clamp<int>(r.OutlineDetail, 1, 5);
  c.mwdb = options.layers.mwdb;
  c.mapper = !c.mwdb;
  for (int i = 0; i < kSwatchCount; ++i) c.swatches[i] = SwatchColor(r, static_cast<Swatch>(i));
  c.latitude = FormatNumber(r.CenterLat, kDegrees);
  c.longitude = FormatNumber(r.CenterLon, kDegrees);
  c.locator = Utf8(r.Locator());
  // The record may select none of the four "Lines" options.
  c.meridians = options.lines == GridLines::Meridians;
  c.fields = options.lines == GridLines::Fields;
  c.fieldsAndSquares = options.lines == GridLines::FieldsAndSquares;
  c.noLines = options.lines == GridLines::None && IsTrue(r.LinesNone);
  c.range = std::clamp<int>(r.RangeKm, 100, 20000);
  c.rangeInKm = options.inKm;
  c.rangeInMiles = !c.rangeInKm;
  c.rangeLabel = RangeLabel(c.range, c.rangeInKm);
  c.rimLabel = RimLabel(c.rangeInKm);
  return c;
}

ApplyResult StoreControls(const DialogControls& c, SettingsRecord& rec, bool rangeMoved) {
  ApplyResult result;
  auto refuse = [&](std::string why) {
    result.stored = Failure(std::move(why));
    return result;
  };

  // Everything is checked before anything is stored. The degrees must be
  // numbers a locator exists for; the locator box, when it holds anything,
  // a locator. The record gets the degrees and the locator of the degrees,
  // so that the two always agree.
  const double lat = Number(c.latitude);
  if (!BeginsWithNumber(Typed(c.latitude)) || !LatitudeAccepted(lat))
    return refuse("The latitude must be a number from -89.9 to 89.9 degrees (south negative).");
  const double lon = Number(c.longitude);
  if (!BeginsWithNumber(Typed(c.longitude)) || !(lon >= -180 && lon <= 180))
    return refuse("The longitude must be a number from -180 to 180 degrees (west negative).");
  const std::string locator = LatLonToLocator(lat, lon);
  std::string typed = Latin1(c.locator);
  while (!typed.empty() && typed.back() == ' ') typed.pop_back();
  if (!typed.empty() && !(typed.size() >= 6 && LocatorCentre(typed)))
    return refuse("The locator \"" + c.locator +
                  "\" is not a locator of six characters such as JP83RG. Type one, or press Enter in the "
                  "latitude box to take the locator of the degrees.");

  struct FontBox {
    const std::string& text;
    const char* name;
    int16_t value;
  };
  FontBox fonts[] = {{c.squareFontSize, "Square font", 0},
                     {c.fieldFontSize, "Field font", 0},
                     {c.prefixFontSize, "Prefix", 0},
                     {c.textFontSize, "Text", 0}};
  for (FontBox& f : fonts) {
    if (ReadWhole(f.text, f.value) != Whole::Ok || f.value < kMinFontSize || f.value > kMaxFontSize)
      return refuse(std::string("The font size of \"") + f.name + "\" must be a whole number from " +
                    std::to_string(kMinFontSize) + " to " + std::to_string(kMaxFontSize) + ".");
  }

  struct StepBox {
    const std::string& text;
    const char* what;
    int16_t value;
  };
  StepBox steps[] = {{c.beamHeadingStep, "beam headings", 0}, {c.headingLineStep, "heading lines", 0}};
  for (StepBox& s : steps) {
    if (ReadWhole(s.text, s.value) != Whole::Ok || s.value < 1)
      return refuse(std::string("The step of the ") + s.what +
                    " must be a whole number of degrees, at least 1.");
  }

  const double size = Number(c.mapWindowSize);
  const int16_t windowSize =
      (size >= 1000 && size <= 30001) ? static_cast<int16_t>(std::nearbyint(size)) : int16_t{15000};

  rec.CenterLat = static_cast<float>(lat);
  result.homeLat = static_cast<float>(rec.CenterLat * RadPerDeg);
  rec.CenterLon = static_cast<float>(lon);
  result.homeLon = static_cast<float>(rec.CenterLon * RadPerDeg);
  rec.SquareFontSize = fonts[0].value;
  rec.FieldFontSize = fonts[1].value;
  rec.PrefixFontSize = fonts[2].value;
  rec.TextFontSize = fonts[3].value;
  // Check boxes and options store their states in their fields' own form.
  for (const DialogControl& row : kDialogControls) {
    const std::optional<FieldRef> field = row.field ? FindField(rec, row.field) : std::nullopt;
    if (!field) continue;
    if (auto* state = std::get_if<int C::*>(&row.value); state && field->kind == FieldKind::CheckState)
      *std::get<int16_t*>(field->value) = StoredCheck(c.*(*state));
    if (auto* option = std::get_if<bool C::*>(&row.value); option && field->kind == FieldKind::Boolean)
      *std::get<int16_t*>(field->value) = OptionState(c.*(*option));
  }
  rec.OutlineDatabase = c.mapper ? 0 : 1;
  rec.OutlineDetail = static_cast<int16_t>(std::clamp(c.detail, 1, 5));
  rec.BeamHeadingStep = steps[0].value;
  rec.HeadingLineStep = steps[1].value;
  rec.RangeKm = static_cast<int16_t>(std::clamp(c.range, 100, 20000));
  rec.MapWindowSize = windowSize;
  rec.SetLocator(locator);

  result.switchOffCommands = rangeMoved;
  return result;
}

ApplyResult ApplySettings(const DialogControls& c, SettingsRecord& rec, SettingsFile& file, SettingsHost& host) {
  ApplyResult result = StoreControls(c, rec, host.RangeWasMoved());
  if (!result.stored) return result;
  host.SetHome(result.homeLat, result.homeLon);
  if (const Status s = file.Save(rec); !s)
    result.saved = Failure("The settings could not be saved; they are used until the program ends.\n\n" + s.message);
  if (result.switchOffCommands) host.SwitchOffMapCommands();
  return result;
}

}  // namespace vornel
