#include "document/companion.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "geo/locator.h"
#include "settings/settings_file.h"

namespace vornel {

namespace {

// Where the file name part of `path` starts.
size_t FileNameStart(const std::string& path) {
  size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? 0 : sep + 1;
}

// Position of the extension's dot in the file name part, or npos.
size_t ExtensionDot(const std::string& path) {
  const size_t start = FileNameStart(path);
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot <= start) return std::string::npos;  // none, or a hidden file's dot
  return dot;
}

bool IsLocator(const std::string& text) { return LocatorCentre(text).has_value(); }

}  // namespace

std::string CompanionName(const std::string& bitmapPath) {
  size_t dot = ExtensionDot(bitmapPath);
  return (dot == std::string::npos ? bitmapPath : bitmapPath.substr(0, dot)) + kCompanionExtension;
}

std::string WithDefaultExtension(const std::string& name, const std::string& extension) {
  if (name.empty() || FileNameStart(name) == name.size()) return name;  // no file name to extend
  return ExtensionDot(name) == std::string::npos ? name + "." + extension : name;
}

std::string SuggestedBitmapName(const SettingsRecord& rec) {
  const double lat = rec.CenterLat, lon = rec.CenterLon;
  std::string base;
  if (std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90 && std::fabs(lon) <= 180) {
    base = LatLonToLocator(lat, lon);
  } else if (IsLocator(rec.Locator())) {
    base = rec.Locator();
  } else {
    base = "MAP";
  }
  return base + "." + kBitmapDefaultExtension;
}

Status WriteCompanion(const std::string& path, const SettingsRecord& rec) {
  return WriteRecordFile(path, rec);
}

Status CheckCompanion(const SettingsRecord& rec) {
  // What the settings file accepts, a companion does too.
  return CheckRecord(rec);
}

Expected<SettingsRecord> ReadCompanion(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return Failure(std::strerror(errno));
  // One byte more than a record tells a longer file from an exact one.
  uint8_t bytes[kRecordSize + 1];
  size_t got = std::fread(bytes, 1, sizeof bytes, f);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return Failure(std::strerror(errno));
  if (got != static_cast<size_t>(kRecordSize))
    return Failure(got < static_cast<size_t>(kRecordSize)
                       ? "the file is " + std::to_string(got) + " bytes long, a settings record has " +
                             std::to_string(kRecordSize)
                       : "the file is longer than one settings record of " + std::to_string(kRecordSize) + " bytes");
  SettingsRecord loaded = DecodeRecord(bytes, got);
  if (Status s = CheckCompanion(loaded); !s) return s;
  return loaded;
}

}  // namespace vornel
