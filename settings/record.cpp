#include "settings/record.h"

#include <charconv>
#include <cstring>

namespace vornel {

namespace {

// Writes and reads fields in order, little-endian, without gaps.
class Writer {
 public:
  explicit Writer(RecordBytes& out) : out_(out) {}
  void operator()(const char*, FieldKind, int16_t& v) { u(static_cast<uint16_t>(v), 2); }
  void operator()(const char*, FieldKind, int32_t& v) { u(static_cast<uint32_t>(v), 4); }
  void operator()(const char*, FieldKind, float& v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u(bits, 4);
  }
  void operator()(const char*, FieldKind, std::array<char, 6>& t) {
    for (char c : t) out_[pos_++] = static_cast<uint8_t>(c);
  }

 private:
  void u(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out_[pos_++] = static_cast<uint8_t>(v >> (8 * i));
  }
  RecordBytes& out_;
  size_t pos_ = 0;
};

class Reader {
 public:
  explicit Reader(const RecordBytes& in) : in_(in) {}
  void operator()(const char*, FieldKind, int16_t& v) { v = static_cast<int16_t>(u(2)); }
  void operator()(const char*, FieldKind, int32_t& v) { v = static_cast<int32_t>(u(4)); }
  void operator()(const char*, FieldKind, float& v) {
    uint32_t bits = u(4);
    std::memcpy(&v, &bits, 4);
  }
  void operator()(const char*, FieldKind, std::array<char, 6>& t) {
    for (char& c : t) c = static_cast<char>(in_[pos_++]);
  }

 private:
  uint32_t u(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(in_[pos_++]) << (8 * i);
    return v;
  }
  const RecordBytes& in_;
  size_t pos_ = 0;
};

// Every field with its name and kind, in the record's order: the layout
// and the names are written down once.
template <typename Visit>
void Fields(Visit& io, SettingsRecord& r) {
  using K = FieldKind;
  io("CenterLat", K::Number, r.CenterLat);
  io("CenterLon", K::Number, r.CenterLon);
  io("PrefixFontSize", K::Whole, r.PrefixFontSize);
  io("TextFontSize", K::Whole, r.TextFontSize);
  io("WindowTop", K::Whole, r.WindowTop);
  io("WindowLeft", K::Whole, r.WindowLeft);
  io("WindowWidth", K::Whole, r.WindowWidth);
  io("WindowHeight", K::Whole, r.WindowHeight);
  io("Spare1", K::Number, r.Spare1);
  io("Spare2", K::Number, r.Spare2);
  io("Spare3", K::Number, r.Spare3);
  io("Spare4", K::Number, r.Spare4);
  io("CenterLocator", K::Text, r.CenterLocator);
  io("SpareText", K::Text, r.SpareText);
  io("LinesMeridians", K::Boolean, r.LinesMeridians);
  io("LinesFields", K::Boolean, r.LinesFields);
  io("LinesNone", K::Boolean, r.LinesNone);
  io("RangeKm", K::Whole, r.RangeKm);
  io("LinesFieldsSquares", K::Boolean, r.LinesFieldsSquares);
  io("BeamHeadings", K::CheckState, r.BeamHeadings);
  io("HeadingLines", K::CheckState, r.HeadingLines);
  io("FieldLetters", K::CheckState, r.FieldLetters);
  io("SquareFigures", K::CheckState, r.SquareFigures);
  io("SquareFontSize", K::Whole, r.SquareFontSize);
  io("BeamHeadingStep", K::Whole, r.BeamHeadingStep);
  io("HeadingLineStep", K::Whole, r.HeadingLineStep);
  io("FieldFontSize", K::Whole, r.FieldFontSize);
  io("RangeInKm", K::Boolean, r.RangeInKm);
  io("MapWindowSize", K::Whole, r.MapWindowSize);
  io("OutlineDatabase", K::Whole, r.OutlineDatabase);
  io("OutlineDetail", K::Whole, r.OutlineDetail);
  io("ShowBorders", K::CheckState, r.ShowBorders);
  io("ShowStates", K::CheckState, r.ShowStates);
  io("ShowIslands", K::CheckState, r.ShowIslands);
  io("ShowLakes", K::CheckState, r.ShowLakes);
  io("ShowRivers", K::CheckState, r.ShowRivers);
  io("SpareInt", K::Whole, r.SpareInt);
  io("MeridianColor", K::Color, r.MeridianColor);
  io("SquareLineColor", K::Color, r.SquareLineColor);
  io("FieldLineColor", K::Color, r.FieldLineColor);
  io("SquareFontColor", K::Color, r.SquareFontColor);
  io("FieldFontColor", K::Color, r.FieldFontColor);
  io("CoastColor", K::Color, r.CoastColor);
  io("BackgroundColor", K::Color, r.BackgroundColor);
  io("BorderColor", K::Color, r.BorderColor);
  io("StateColor", K::Color, r.StateColor);
  io("IslandColor", K::Color, r.IslandColor);
  io("RiverColor", K::Color, r.RiverColor);
  io("LakeColor", K::Color, r.LakeColor);
  io("PointColor", K::Color, r.PointColor);
  io("PrefixColor", K::Color, r.PrefixColor);
  io("TextColor", K::Color, r.TextColor);
  static constexpr const char* kSpareColors[8] = {"SpareColor1", "SpareColor2", "SpareColor3", "SpareColor4",
                                                   "SpareColor5", "SpareColor6", "SpareColor7", "SpareColor8"};
  for (size_t i = 0; i < r.SpareColor.size(); ++i) io(kSpareColors[i], K::Color, r.SpareColor[i]);
}

// Collects the fields as references.
struct Collect {
  std::vector<FieldRef> fields;
  template <typename T>
  void operator()(const char* name, FieldKind kind, T& value) {
    fields.push_back({name, kind, &value});
  }
};

}  // namespace

Status CheckRecord(const SettingsRecord& rec) {
  auto text = [](auto v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
  };
  // Written so that NaN fails the range tests.
  if (!(rec.CenterLat >= -90 && rec.CenterLat <= 90))
    return Failure("CenterLat (home latitude) is " + text(rec.CenterLat) + "; it must lie between -90 and 90 degrees");
  if (!(rec.CenterLon >= -180 && rec.CenterLon <= 180))
    return Failure("CenterLon (home longitude) is " + text(rec.CenterLon) +
                   "; it must lie between -180 and 180 degrees");
  if (rec.RangeKm <= 0) return Failure("RangeKm (range) is " + text(rec.RangeKm) + " km; it must be more than 0");
  if (rec.MapWindowSize < kMinMapWindowSize)
    return Failure("MapWindowSize (map picture side) is " + text(rec.MapWindowSize) + " twips; it must be at least " +
                   text(kMinMapWindowSize));
  return {};
}

std::vector<std::string> DefaultImpossibleFields(SettingsRecord& rec) {
  std::vector<std::string> replaced;
  const SettingsRecord defaults;
  // One field at a time, in CheckRecord's order, so each gets its own text.
  for (Status check = CheckRecord(rec); !check; check = CheckRecord(rec)) {
    replaced.push_back(check.message);
    if (!(rec.CenterLat >= -90 && rec.CenterLat <= 90)) {
      rec.CenterLat = defaults.CenterLat;
    } else if (!(rec.CenterLon >= -180 && rec.CenterLon <= 180)) {
      rec.CenterLon = defaults.CenterLon;
    } else if (rec.RangeKm <= 0) {
      rec.RangeKm = defaults.RangeKm;
    } else {
      rec.MapWindowSize = defaults.MapWindowSize;
    }
  }
  return replaced;
}

void SettingsRecord::SetLocator(const std::string& text) { CenterLocator = FixedText<6>(text); }

std::vector<FieldRef> RecordFields(SettingsRecord& rec) {
  Collect c;
  Fields(c, rec);
  return c.fields;
}

std::optional<FieldRef> FindField(SettingsRecord& rec, std::string_view name) {
  for (const FieldRef& f : RecordFields(rec))
    if (name == f.name) return f;
  return std::nullopt;
}

RecordBytes EncodeRecord(const SettingsRecord& rec) {
  RecordBytes out{};
  Writer w(out);
  SettingsRecord copy = rec;
  Fields(w, copy);
  return out;
}

SettingsRecord DecodeRecord(const uint8_t* data, size_t size) {
  RecordBytes bytes = EncodeRecord(SettingsRecord{});
  if (size > 0) std::memcpy(bytes.data(), data, size < bytes.size() ? size : bytes.size());
  SettingsRecord rec;
  Reader r(bytes);
  Fields(r, rec);
  return rec;
}

}  // namespace vornel
