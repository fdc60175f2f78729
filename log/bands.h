#pragma once
// The amateur bands of ADIF's band list with their edges, and the fixed
// colour each is marked in on the map: neighbouring bands get colours far
// apart, all dark enough to read on a white map and under the night shade.
#include <cstdint>
#include <span>
#include <string_view>

namespace vornel {

struct Band {
  const char* name;  // as ADIF writes it, lower case ("20m", "70cm")
  double lowMHz, highMHz;
  int32_t color;  // 0x00BBGGRR
};

// From the longest wave to the shortest.
std::span<const Band> Bands();
// A QSO whose band is not known is marked in this colour.
inline constexpr int32_t kUnknownBandColor = 0x00808080;
inline constexpr const char* kUnknownBandName = "other";

// The band of an ADIF BAND value ("20M", "70cm"), or -1.
int BandByName(std::string_view name);
// The band a frequency in MHz lies in, or -1.
int BandByFrequency(double mhz);
// The colour and name of band `index` (-1: the unknown band's).
int32_t BandColor(int index);
const char* BandName(int index);

}  // namespace vornel
