#pragma once
// The settings companion of a saved bitmap: a one-record file of the
// settings layout beside the bitmap, named like it with the extension
// ".VRN", that brings back the centre, range and picture size the bitmap
// was drawn with.
#include <string>

#include "core/status.h"
#include "settings/record.h"

namespace vornel {

inline constexpr const char* kCompanionExtension = ".VRN";
inline constexpr const char* kBitmapDefaultExtension = "BMP";
// File dialog filters, in the form Qt's file dialogs take.
inline constexpr const char* kSaveBitmapFilter = "Bitmaps (*.BMP *.bmp);;All files (*)";
inline constexpr const char* kLoadBitmapFilter = "Bitmaps (*.BMP *.bmp)";
inline constexpr const char* kLoadBitmapInitialName = "*.BMP";

// The companion's name: the bitmap's extension (from its last dot on)
// replaced by ".VRN", or ".VRN" appended when the file name has none. Only
// the file name part counts: dots in folder names and a leading dot of a
// hidden file are not an extension. Both '/' and '\' separate folders.
std::string CompanionName(const std::string& bitmapPath);

// `name` with "." + `extension` appended when its file name part has no
// extension (what the save dialog does with a typed name).
std::string WithDefaultExtension(const std::string& name, const std::string& extension);

// The suggested save name: the locator of the record's centre and ".BMP"
// ("JP83RG.BMP"). A centre that is not a position falls back on the stored
// locator text, and that on "MAP.BMP".
std::string SuggestedBitmapName(const SettingsRecord& rec);

// Writes `rec` as the only record of the companion file at `path`.
Status WriteCompanion(const std::string& path, const SettingsRecord& rec);

// Reads a companion strictly: the file must be exactly one record long and
// its centre, range and picture size usable as the settings file takes them.
Expected<SettingsRecord> ReadCompanion(const std::string& path);

// Whether a decoded companion record can be used, and why not.
Status CheckCompanion(const SettingsRecord& rec);

}  // namespace vornel
