#include "render/outline_file.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "settings/settings_file.h"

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

bool ReadOutlineFile(const std::string& path, std::vector<OutlinePoint>& points) {
  points.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  uint8_t buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (ok) points = DecodeOutline(bytes.data(), bytes.size());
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

std::string FindFileInFolder(const std::string& folder, const std::string& name) {
  std::string exact = JoinPath(folder, name);
  struct stat st;
  if (::stat(exact.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return exact;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  std::string found;
  while (dirent* e = ::readdir(dir)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      std::string candidate = JoinPath(folder, e->d_name);
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        found = candidate;
        break;
      }
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace vornel
