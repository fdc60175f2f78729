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

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return Fail(error, std::strerror(errno));
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  std::string problem = ok ? "" : std::strerror(errno);
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    problem = std::strerror(errno);
  }
  return ok || Fail(error, problem);
}

}  // namespace

std::string MissingCompanionMessage(const std::string& companion) {
  return "Didn't find " + companion + ". You have to fill in\n" + kFillInLines;
}

bool SaveMapBitmap(const std::string& path, const SettingsRecord& rec, const uint32_t* pixels, int width,
                   int height, size_t strideBytes, std::string* error) {
  const std::string companion = CompanionName(path);
  if (strcasecmp(companion.c_str(), path.c_str()) == 0)
    return Fail(error, "Could not save " + path + ":\nthat name is kept for the settings file of a bitmap");
  const std::string bmpTemp = path + ".tmp", vrnTemp = companion + ".tmp";
  std::vector<uint8_t> bytes;
  std::string why;
  bool ok = EncodeBmp(pixels, width, height, strideBytes, bytes, &why) && WriteBytes(bmpTemp, bytes, &why);
  std::string failed = path;
  if (ok && !WriteCompanion(vrnTemp, rec, &why)) ok = false, failed = companion;
  if (ok && std::rename(bmpTemp.c_str(), path.c_str()) != 0) ok = false, why = std::strerror(errno);
  if (ok && std::rename(vrnTemp.c_str(), companion.c_str()) != 0) {
    ok = false, why = std::strerror(errno), failed = companion;
    std::remove(companion.c_str());  // an old companion would not match the new picture
  }
  std::remove(bmpTemp.c_str());
  std::remove(vrnTemp.c_str());
  return ok || Fail(error, "Could not save " + failed + ":\n" + why);
}

MapBitmapLoad LoadMapBitmap(const std::string& path) {
  MapBitmapLoad out;
  out.companion = CompanionName(path);
  std::string why;
  if (!ReadBmpFile(path, out.image, &why)) {
    out.message = "Could not load " + path + ":\n" + why;
    return out;
  }
  out.loaded = true;
  if (!Exists(out.companion)) {
    out.message = MissingCompanionMessage(out.companion);
  } else if (ReadCompanion(out.companion, out.settings, &why)) {
    out.hasSettings = true;
  } else {
    out.message = "Couldn't use " + out.companion + ": " + why + ".\nYou have to fill in\n" + kFillInLines;
  }
  return out;
}

}  // namespace vornel
