#include "document/map_bitmap.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "document/companion.h"
#include "settings/settings_file.h"

namespace vornel {

namespace {

const char* const kFillInLines =
    "home QTH and range in the settings menu.\n"
    "Look in the lower left corner of the picture\n"
    "for locator and range !\n"
    "Afterwards you will have to reload the picture !\n"
    "Otherwise bearing and distance wont match.";

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

Status WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return Failure(std::strerror(errno));
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  std::string problem = ok ? "" : std::strerror(errno);
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    problem = std::strerror(errno);
  }
  if (!ok) return Failure(problem);
  return {};
}

}  // namespace

std::string MissingCompanionMessage(const std::string& companion) {
  return "Didn't find " + companion + ". You have to fill in\n" + kFillInLines;
}

Status SaveMapBitmap(const std::string& path, const SettingsRecord& rec, const uint32_t* pixels, int width,
                     int height, size_t strideBytes) {
  const std::string companion = CompanionName(path);
  if (strcasecmp(companion.c_str(), path.c_str()) == 0)
    return Failure("Could not save " + path + ":\nthat name is kept for the settings file of a bitmap");
  const std::string bmpTemp = path + ".tmp", vrnTemp = companion + ".tmp";
  std::vector<uint8_t> bytes;
  Status s = EncodeBmp(pixels, width, height, strideBytes, bytes);
  if (s) s = WriteBytes(bmpTemp, bytes);
  bool ok = s.ok;
  std::string why = s.message;
  std::string failed = path;
  if (ok) {
    if (Status c = WriteCompanion(vrnTemp, rec); !c) ok = false, why = c.message, failed = companion;
  }
  if (ok && std::rename(bmpTemp.c_str(), path.c_str()) != 0) ok = false, why = std::strerror(errno);
  if (ok && std::rename(vrnTemp.c_str(), companion.c_str()) != 0) {
    ok = false, why = std::strerror(errno), failed = companion;
    std::remove(companion.c_str());  // an old companion would not match the new picture
  }
  std::remove(bmpTemp.c_str());
  std::remove(vrnTemp.c_str());
  if (!ok) return Failure("Could not save " + failed + ":\n" + why);
  return {};
}

MapBitmapLoad LoadMapBitmap(const std::string& path) {
  MapBitmapLoad out;
  out.companion = CompanionName(path);
  Expected<BmpImage> image = ReadBmpFile(path);
  if (!image) {
    out.status = Failure("Could not load " + path + ":\n" + image.message());
    return out;
  }
  out.image = std::move(*image);
  if (!Exists(out.companion)) {
    out.notice = MissingCompanionMessage(out.companion);
  } else if (const Expected<SettingsRecord> settings = ReadCompanion(out.companion)) {
    out.settings = *settings;
    out.hasSettings = true;
  } else {
    out.notice = "Couldn't use " + out.companion + ": " + settings.message() + ".\nYou have to fill in\n" + kFillInLines;
  }
  return out;
}

}  // namespace vornel
