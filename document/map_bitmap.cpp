#include "document/map_bitmap.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "document/companion.h"
#include "io/file_ops.h"
#include "io/files.h"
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

}  // namespace

std::string MissingCompanionMessage(const std::string& companion) {
  return "Didn't find " + companion + ". You have to fill in\n" + kFillInLines;
}

Status SaveMapBitmap(const std::string& path, const SettingsRecord& rec, const uint32_t* pixels, int width,
                     int height, size_t strideBytes) {
  const std::string companion = CompanionName(path);
  if (strcasecmp(companion.c_str(), path.c_str()) == 0)
    return Failure("Could not save " + path + ":\nthat name is kept for the settings file of a bitmap");
  std::vector<uint8_t> bytes;
  if (Status s = EncodeBmp(pixels, width, height, strideBytes, bytes); !s)
    return Failure("Could not save " + path + ":\n" + s.message);
  const std::vector<uint8_t> settings = EncodeCompanion(rec, IdentifyBitmap(bytes.data(), bytes.size()));

  // Both files are written whole before either is put in place. Should the
  // run end between the two renames, the companion names another picture
  // than the bitmap beside it, and the load says so.
  FileReplacement bmp, vrn;
  auto fail = [&](const std::string& name, const Status& s) { return Failure("Could not save " + name + ":\n" + s.message); };
  if (Status s = bmp.Begin(path); !s) return fail(path, s);
  if (Status s = bmp.Write(bytes.data(), bytes.size()); !s) return fail(path, s);
  if (Status s = vrn.Begin(companion); !s) return fail(companion, s);
  if (Status s = vrn.Write(settings.data(), settings.size()); !s) return fail(companion, s);
  if (Status s = bmp.Commit(); !s) return fail(path, s);
  if (Status s = vrn.Commit(); !s) {
    // An old companion would not describe the new picture.
    ::unlink(companion.c_str());
    return fail(companion, s);
  }
  return {};
}

MapBitmapLoad LoadMapBitmap(const std::string& path) {
  MapBitmapLoad out;
  out.companion = CompanionName(path);
  const Expected<std::vector<uint8_t>> bytes = ReadFileBytes(path, kBmpMaxFileBytes);
  Expected<BmpImage> image = bytes ? DecodeBmp(bytes->data(), bytes->size()) : Expected<BmpImage>(bytes.status());
  if (!image) {
    out.status = Failure("Could not load " + path + ":\n" + image.message());
    return out;
  }
  out.image = std::move(*image);
  auto unusable = [&](const std::string& why) {
    out.notice = "Couldn't use " + out.companion + ": " + why + ".\nYou have to fill in\n" + kFillInLines;
  };
  if (!Exists(out.companion)) {
    out.notice = MissingCompanionMessage(out.companion);
  } else if (const Expected<Companion> companion = ReadCompanion(out.companion); !companion) {
    unusable(companion.message());
  } else if (companion->bitmap && *companion->bitmap != IdentifyBitmap(bytes->data(), bytes->size())) {
    unusable("it was saved with another picture than " + path);
  } else {
    out.settings = companion->settings;
    out.hasSettings = true;
  }
  return out;
}

}  // namespace vornel
