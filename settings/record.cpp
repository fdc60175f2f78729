#include "settings/record.h"

#include <charconv>
#include <cstring>

namespace vornel {

namespace {

// Writes and reads fields in order, little-endian, without gaps.
class Writer {
 public:
  explicit Writer(RecordBytes& out) : out_(out) {}
  void i16(int16_t v) { u(static_cast<uint16_t>(v), 2); }
  void i32(int32_t v) { u(static_cast<uint32_t>(v), 4); }
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u(bits, 4);
  }
  void text(const std::array<char, 6>& t) {
    for (char c : t) out_[pos_++] = static_cast<uint8_t>(c);
  }
  size_t pos() const { return pos_; }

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
  void i16(int16_t& v) { v = static_cast<int16_t>(u(2)); }
  void i32(int32_t& v) { v = static_cast<int32_t>(u(4)); }
  void f32(float& v) {
    uint32_t bits = u(4);
    std::memcpy(&v, &bits, 4);
  }
  void text(std::array<char, 6>& t) {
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

// One field list serves both directions so the layout is written down once.
template <typename IO, typename Rec>
void Fields(IO& io, Rec& r) {
  io.f32(r.CenterLat);
  io.f32(r.CenterLon);
  io.i16(r.PrefixFontSize);
  io.i16(r.TextFontSize);
  io.i16(r.WindowTop);
  io.i16(r.WindowLeft);
  io.i16(r.WindowWidth);
  io.i16(r.WindowHeight);
  io.f32(r.Spare1);
  io.f32(r.Spare2);
  io.f32(r.Spare3);
  io.f32(r.Spare4);
  io.text(r.CenterLocator);
  io.text(r.SpareText);
  io.i16(r.LinesMeridians);
  io.i16(r.LinesFields);
  io.i16(r.LinesNone);
  io.i16(r.RangeKm);
  io.i16(r.LinesFieldsSquares);
  io.i16(r.BeamHeadings);
  io.i16(r.HeadingLines);
  io.i16(r.FieldLetters);
  io.i16(r.SquareFigures);
  io.i16(r.SquareFontSize);
  io.i16(r.BeamHeadingStep);
  io.i16(r.HeadingLineStep);
  io.i16(r.FieldFontSize);
  io.i16(r.RangeInKm);
  io.i16(r.MapWindowSize);
  io.i16(r.OutlineDatabase);
  io.i16(r.OutlineDetail);
  io.i16(r.ShowBorders);
  io.i16(r.ShowStates);
  io.i16(r.ShowIslands);
  io.i16(r.ShowLakes);
  io.i16(r.ShowRivers);
  io.i16(r.SpareInt);
  io.i32(r.MeridianColor);
  io.i32(r.SquareLineColor);
  io.i32(r.FieldLineColor);
  io.i32(r.SquareFontColor);
  io.i32(r.FieldFontColor);
  io.i32(r.CoastColor);
  io.i32(r.BackgroundColor);
  io.i32(r.BorderColor);
  io.i32(r.StateColor);
  io.i32(r.IslandColor);
  io.i32(r.RiverColor);
  io.i32(r.LakeColor);
  io.i32(r.PointColor);
  io.i32(r.PrefixColor);
  io.i32(r.TextColor);
  for (auto& c : r.SpareColor) io.i32(c);
}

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
