#pragma once
// Outline files (*.pnt): flat sequences of 6-byte records, three signed
// 16-bit little-endian integers each: Code, LatMin, LonMin.
#include <cstdint>
#include <string>
#include <vector>

namespace vornel {

// Code above this starts a new line; otherwise it is the point's detail level.
inline constexpr int16_t kLineStartCode = 1000;
inline constexpr int kOutlineRecordSize = 6;

struct OutlinePoint {
  int16_t Code;
  int16_t LatMin;  // minutes of arc, north positive
  int16_t LonMin;  // minutes of arc, east positive
  bool StartsLine() const { return Code > kLineStartCode; }
  bool operator==(const OutlinePoint&) const = default;
};

// Decodes whole records; a trailing partial record (a damaged tail) is
// ignored rather than read as a made-up point.
std::vector<OutlinePoint> DecodeOutline(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeOutline(const std::vector<OutlinePoint>& points);

// Reads a whole file in one go. False when it cannot be opened or read.
bool ReadOutlineFile(const std::string& path, std::vector<OutlinePoint>& points, std::string* error = nullptr);
bool WriteOutlineFile(const std::string& path, const std::vector<OutlinePoint>& points,
                      std::string* error = nullptr);

}  // namespace vornel
