#include "settings/settings_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "settings/home.h"

namespace vornel {

namespace {

// The values the settings dialog can store, by field; fields not named
// take anything their type holds.
struct Limits {
  const char* field;
  double low, high;
  const char* what;
};
constexpr Limits kLimits[] = {
    {"CenterLat", -90, 90, "a latitude from -90 to 90 degrees"},
    {"CenterLon", -180, 180, "a longitude from -180 to 180 degrees"},
    {"PrefixFontSize", kMinFontSize, kMaxFontSize, "a font size from 6 to 20 points"},
    {"TextFontSize", kMinFontSize, kMaxFontSize, "a font size from 6 to 20 points"},
    {"FieldFontSize", kMinFontSize, kMaxFontSize, "a font size from 6 to 20 points"},
    {"SquareFontSize", kMinFontSize, kMaxFontSize, "a font size from 6 to 20 points"},
    {"RangeKm", 100, 20000, "a range from 100 to 20000 km"},
    {"BeamHeadingStep", 1, 32767, "a whole number of degrees, at least 1"},
    {"HeadingLineStep", 1, 32767, "a whole number of degrees, at least 1"},
    {"MapWindowSize", 1000, 30001, "a map window size from 1000 to 30001 twips"},
    {"OutlineDatabase", 0, 1, "0 (Mapper) or 1 (Mwdb)"},
    {"OutlineDetail", 1, 5, "a detail from 1 (more) to 5 (less)"},
};

const Limits* LimitsOf(std::string_view field) {
  for (const Limits& l : kLimits)
    if (field == l.field) return &l;
  return nullptr;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// 1/0, true/false, on/off; a check state also 2.
std::optional<int> ReadSwitch(std::string_view text, bool grey) {
  const std::string t = Lower(text);
  if (t == "1" || t == "true" || t == "on") return 1;
  if (t == "0" || t == "false" || t == "off") return 0;
  if (grey && t == "2") return 2;
  return std::nullopt;
}

template <class T>
std::optional<T> ReadNumber(std::string_view text) {
  T v{};
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  if (text.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return v;
}

std::string Shortest(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}


}  // namespace

std::string FieldText(const FieldRef& field) {
  switch (field.kind) {
    case FieldKind::Number: return Shortest(*std::get<float*>(field.value));
    case FieldKind::Whole: return std::to_string(*std::get<int16_t*>(field.value));
    case FieldKind::Boolean: return IsTrue(*std::get<int16_t*>(field.value)) ? "1" : "0";
    case FieldKind::CheckState:
      return std::to_string(static_cast<int>(ReadCheckState(*std::get<int16_t*>(field.value))));
    case FieldKind::Color: {
      const int32_t bgr = *std::get<int32_t*>(field.value);
      char buf[8];
      std::snprintf(buf, sizeof buf, "#%02X%02X%02X", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
      return buf;
    }
    case FieldKind::Text: {
      const auto& t = *std::get<std::array<char, 6>*>(field.value);
      std::string s(t.begin(), t.end());
      return s.substr(0, s.find_last_not_of(' ') + 1);
    }
  }
  return {};
}

std::string SettingsText(const SettingsRecord& rec) {
  SettingsRecord copy = rec;
  std::string out;
  for (const FieldRef& f : RecordFields(copy)) out += std::string(f.name) + "=" + FieldText(f) + "\n";
  return out;
}

Status SetFieldText(SettingsRecord& rec, std::string_view name, std::string_view text) {
  const std::optional<FieldRef> field = FindField(rec, name);
  if (!field) return Failure("no such field of the settings");
  const Limits* limits = LimitsOf(name);
  auto inLimits = [&](double v) { return !limits || (v >= limits->low && v <= limits->high); };
  const std::string why = limits ? std::string("must be ") + limits->what : std::string();
  switch (field->kind) {
    case FieldKind::Number: {
      const std::optional<float> v = ReadNumber<float>(text);
      if (!v || !std::isfinite(*v)) return Failure("not a number");
      if (!inLimits(*v)) return Failure(why);
      *std::get<float*>(field->value) = *v;
      return {};
    }
    case FieldKind::Whole: {
      const std::optional<int16_t> v = ReadNumber<int16_t>(text);
      if (!v) return Failure("not a whole number from -32768 to 32767");
      if (!inLimits(*v)) return Failure(why);
      *std::get<int16_t*>(field->value) = *v;
      return {};
    }
    case FieldKind::Boolean:
    case FieldKind::CheckState: {
      const bool check = field->kind == FieldKind::CheckState;
      const std::optional<int> v = ReadSwitch(text, check);
      if (!v) return Failure(check ? "must be 1, 0 or 2 (grey), true/false or on/off" : "must be 1/0, true/false or on/off");
      *std::get<int16_t*>(field->value) = static_cast<int16_t>(check ? *v : *v ? kTrue : kFalse);
      return {};
    }
    case FieldKind::Color: {
      const bool hex = text.size() == 7 && text[0] == '#' &&
                       text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string_view::npos;
      if (!hex) return Failure("a colour is #RRGGBB");
      const long rgb = std::strtol(std::string(text.substr(1)).c_str(), nullptr, 16);
      *std::get<int32_t*>(field->value) = Rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
      return {};
    }
    case FieldKind::Text: {
      if (text.size() > 6) return Failure("at most 6 characters");
      for (char c : text)
        if (c < 0x20 || c > 0x7E) return Failure("letters, figures and signs only");
      *std::get<std::array<char, 6>*>(field->value) = FixedText<6>(std::string(text));
      return {};
    }
  }
  return {};
}

Status SetFieldLine(SettingsRecord& rec, std::string_view line) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return Failure(std::string(line) + ": FIELD=VALUE expected");
  Status s = SetFieldText(rec, line.substr(0, eq), line.substr(eq + 1));
  if (!s) s.message = std::string(line) + ": " + s.message;
  return s;
}

Status SetHomeText(SettingsRecord& rec, std::string_view text) {
  const size_t comma = text.find(',');
  Expected<Home> home = comma == std::string_view::npos
                            ? HomeFromLocator(text)
                            : HomeFromDegrees(text.substr(0, comma), text.substr(comma + 1));
  if (!home) return home.status();
  rec.CenterLat = home->lat;
  rec.CenterLon = home->lon;
  rec.SetLocator(home->locator);
  return {};
}

}  // namespace vornel
