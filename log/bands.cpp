#include "log/bands.h"

#include <cctype>
#include <cmath>
#include <iterator>

#include "settings/record.h"

namespace vornel {

namespace {

// ADIF's band table (MHz).
const Band kBands[] = {
    {"2190m", 0.1357, 0.1378, Rgb(96, 96, 96)},     {"630m", 0.472, 0.479, Rgb(112, 80, 64)},
    {"560m", 0.501, 0.504, Rgb(112, 80, 64)},       {"160m", 1.8, 2.0, Rgb(128, 0, 0)},
    {"80m", 3.5, 4.0, Rgb(220, 20, 60)},            {"60m", 5.06, 5.45, Rgb(240, 120, 0)},
    {"40m", 7.0, 7.3, Rgb(170, 120, 0)},            {"30m", 10.1, 10.15, Rgb(110, 130, 0)},
    {"20m", 14.0, 14.35, Rgb(0, 150, 40)},          {"17m", 18.068, 18.168, Rgb(0, 140, 140)},
    {"15m", 21.0, 21.45, Rgb(30, 90, 220)},         {"12m", 24.89, 24.99, Rgb(0, 0, 140)},
    {"10m", 28.0, 29.7, Rgb(140, 30, 180)},         {"8m", 40, 45, Rgb(200, 0, 160)},
    {"6m", 50, 54, Rgb(230, 40, 200)},              {"5m", 54.000001, 69.9, Rgb(160, 90, 40)},
    {"4m", 70, 71, Rgb(150, 100, 30)},              {"2m", 144, 148, Rgb(120, 70, 20)},
    {"1.25m", 222, 225, Rgb(90, 110, 90)},          {"70cm", 420, 450, Rgb(60, 120, 120)},
    {"33cm", 902, 928, Rgb(70, 70, 150)},           {"23cm", 1240, 1300, Rgb(100, 60, 140)},
    {"13cm", 2300, 2450, Rgb(130, 60, 100)},        {"9cm", 3300, 3500, Rgb(60, 60, 60)},
    {"6cm", 5650, 5925, Rgb(60, 60, 60)},           {"3cm", 10000, 10500, Rgb(60, 60, 60)},
    {"1.25cm", 24000, 24250, Rgb(60, 60, 60)},      {"6mm", 47000, 47200, Rgb(60, 60, 60)},
    {"4mm", 75500, 81000, Rgb(60, 60, 60)},         {"2.5mm", 119980, 123000, Rgb(60, 60, 60)},
    {"2mm", 134000, 149000, Rgb(60, 60, 60)},       {"1mm", 241000, 250000, Rgb(60, 60, 60)},
    {"submm", 300000, 7500000, Rgb(60, 60, 60)},
};

bool SameName(std::string_view a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return i == a.size() && !b[i];
}

}  // namespace

std::span<const Band> Bands() { return kBands; }

int BandByName(std::string_view name) {
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  for (size_t i = 0; i < std::size(kBands); ++i)
    if (SameName(name, kBands[i].name)) return static_cast<int>(i);
  return -1;
}

int BandByFrequency(double mhz) {
  if (!std::isfinite(mhz)) return -1;
  for (size_t i = 0; i < std::size(kBands); ++i)
    if (mhz >= kBands[i].lowMHz && mhz <= kBands[i].highMHz) return static_cast<int>(i);
  return -1;
}

int32_t BandColor(int index) {
  return index >= 0 && index < static_cast<int>(std::size(kBands)) ? kBands[index].color : kUnknownBandColor;
}

const char* BandName(int index) {
  return index >= 0 && index < static_cast<int>(std::size(kBands)) ? kBands[index].name : kUnknownBandName;
}

}  // namespace vornel
