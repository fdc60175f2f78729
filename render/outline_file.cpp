#include "render/outline_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vornel {

namespace {
int16_t Le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
void Put16(std::vector<uint8_t>& out, int16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
}
}  // namespace

std::vector<OutlinePoint> DecodeOutline(const uint8_t* data, size_t size) {
  std::vector<OutlinePoint> points(size / kOutlineRecordSize);
  for (size_t i = 0; i < points.size(); ++i) {
    const uint8_t* p = data + i * kOutlineRecordSize;
    points[i] = {Le16(p), Le16(p + 2), Le16(p + 4)};
  }
  return points;
}

std::vector<uint8_t> EncodeOutline(const std::vector<OutlinePoint>& points) {
  std::vector<uint8_t> out;
  out.reserve(points.size() * kOutlineRecordSize);
  for (const auto& p : points) {
    Put16(out, p.Code);
    Put16(out, p.LatMin);
    Put16(out, p.LonMin);
  }
  return out;
}

bool ReadOutlineFile(const std::string& path, std::vector<OutlinePoint>& points, std::string* error) {
  points.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  // Records are read straight into place, a block at a time; a trailing
  // partial record is dropped as DecodeOutline does.
  struct stat st;
  if (::fstat(::fileno(f), &st) == 0 && st.st_size > 0) points.reserve(size_t(st.st_size) / kOutlineRecordSize);
  uint8_t buf[kOutlineRecordSize * 8192];
  size_t have = 0, n;
  while ((n = std::fread(buf + have, 1, sizeof buf - have, f)) > 0) {
    have += n;
    const size_t whole = have / kOutlineRecordSize, first = points.size();
    points.resize(first + whole);
    OutlinePoint* out = points.data() + first;
    for (size_t i = 0; i < whole; ++i) {
      const uint8_t* p = buf + i * kOutlineRecordSize;
      out[i] = {Le16(p), Le16(p + 2), Le16(p + 4)};
    }
    const size_t used = whole * kOutlineRecordSize;
    std::memmove(buf, buf + used, have - used);
    have -= used;
  }
  const bool ok = !std::ferror(f);
  if (!ok && error) *error = std::strerror(errno);
  std::fclose(f);
  if (!ok) points.clear();
  return ok;
}

bool WriteOutlineFile(const std::string& path, const std::vector<OutlinePoint>& points,
                      std::string* error) {
  std::vector<uint8_t> bytes = EncodeOutline(points);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // An empty file is written without calling fwrite on an empty buffer.
  bool ok = f && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok && error) *error = std::strerror(errno);
  return ok;
}

}  // namespace vornel
