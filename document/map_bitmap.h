#pragma once
// Saving the map picture as a bitmap with its settings companion, and
// loading one back, as the "&File" commands need them: file work and the
// texts of the message boxes, without the dialogs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "io/bitmap_file.h"
#include "settings/record.h"

namespace vornel {

// The message when a loaded bitmap has no companion: six lines joined by
// line feeds, naming the missing file.
std::string MissingCompanionMessage(const std::string& companion);

// Writes the bitmap under `path` and its companion (the settings `rec`)
// beside it. Both are written to temporary files first and put in place
// only when both succeeded, so a failure never leaves a bitmap paired
// with the companion of another map. The message is a message box text.
Status SaveMapBitmap(const std::string& path, const SettingsRecord& rec, const uint32_t* pixels, int width,
                     int height, size_t strideBytes);

struct MapBitmapLoad {
  Status status;               // failed: nothing loaded; the message box text
  BmpImage image;
  bool hasSettings = false;    // `settings` is the companion's record, to take over
  SettingsRecord settings;
  std::string companion;       // the companion's name
  std::string notice;          // loaded, but the companion is missing or unusable: why
};

// Reads the bitmap, then its companion. A bitmap that cannot be read is
// not loaded at all (and its companion not taken over); a missing or
// unusable companion leaves the settings as they are, with the message.
MapBitmapLoad LoadMapBitmap(const std::string& path);

}  // namespace vornel
