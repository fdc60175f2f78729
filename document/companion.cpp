#include "document/companion.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "geo/locator.h"
#include "io/file_ops.h"
#include "io/files.h"
#include "settings/settings_file.h"

namespace vornel {

namespace {

constexpr char kTrailerMagic[4] = {'V', 'B', 'M', 'P'};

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

BitmapIdentity IdentifyBitmap(const uint8_t* data, size_t size) {
  BitmapIdentity id;
  id.size = static_cast<uint32_t>(size);
  uLong crc = ::crc32(0L, Z_NULL, 0);
  // zlib takes at most 4 GiB a call; a bitmap is far smaller.
  for (size_t done = 0; done < size;) {
    const uInt n = static_cast<uInt>(std::min<size_t>(size - done, 1u << 30));
    crc = ::crc32(crc, data + done, n);
    done += n;
  }
  id.crc = static_cast<uint32_t>(crc);
  return id;
}

std::vector<uint8_t> EncodeCompanion(const SettingsRecord& rec, const std::optional<BitmapIdentity>& bitmap) {
  const RecordBytes record = EncodeRecord(rec);
  std::vector<uint8_t> out;
  out.reserve(record.size() + 12);
  for (uint8_t b : record) out.push_back(b);
  if (!bitmap) return out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(kTrailerMagic[i]));
  for (uint32_t v : {bitmap->size, bitmap->crc})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

Status WriteCompanion(const std::string& path, const SettingsRecord& rec, const std::optional<BitmapIdentity>& bitmap) {
  const std::vector<uint8_t> bytes = EncodeCompanion(rec, bitmap);
  return ReplaceFile(path, bytes.data(), bytes.size());
}

Status CheckCompanion(const SettingsRecord& rec) {
  // What the settings file accepts, a companion does too.
  return CheckRecord(rec);
}

Expected<Companion> ReadCompanion(const std::string& path) {
  // Anything far beyond a companion is not read into memory.
  const Expected<std::vector<uint8_t>> read = ReadFileBytes(path, kMaxSettingsFileBytes);
  if (!read) return read.status();
  const std::vector<uint8_t>& bytes = *read;
  const size_t got = bytes.size();
  const bool withTrailer = got == kRecordSize + kCompanionTrailerSize &&
                           std::equal(kTrailerMagic, kTrailerMagic + 4, bytes.begin() + kRecordSize);
  if (got != static_cast<size_t>(kRecordSize) && !withTrailer)
    return Failure(got < static_cast<size_t>(kRecordSize)
                       ? "the file is " + std::to_string(got) + " bytes long, a settings record has " +
                             std::to_string(kRecordSize)
                       : "the file is longer than one settings record of " + std::to_string(kRecordSize) + " bytes");
  Companion out;
  out.settings = DecodeRecord(bytes.data(), kRecordSize);
  if (Status s = CheckCompanion(out.settings); !s) return s;
  if (withTrailer) {
    auto u32 = [&](size_t at) {
      uint32_t v = 0;
      for (int i = 0; i < 4; ++i) v |= uint32_t{bytes[at + i]} << (8 * i);
      return v;
    };
    out.bitmap = BitmapIdentity{u32(kRecordSize + 4), u32(kRecordSize + 8)};
  }
  return out;
}

}  // namespace vornel
