#pragma once
// The settings companion of a saved bitmap: a record of the settings
// layout beside the bitmap, named like it with the extension ".VRN", that
// brings back the centre, range and picture size the bitmap was drawn
// with, followed by what identifies the bitmap.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// What identifies the bitmap a companion belongs to: the length and the
// CRC-32 of the bitmap file. It follows the record in the companion file
// ("VBMP", then both as 32-bit little-endian numbers), so that a bitmap
// and a companion of two different saves are told apart even when a save
// was cut off between the two files.
struct BitmapIdentity {
  uint32_t size = 0;
  uint32_t crc = 0;
  bool operator==(const BitmapIdentity&) const = default;
};
inline constexpr size_t kCompanionTrailerSize = 12;
BitmapIdentity IdentifyBitmap(const uint8_t* data, size_t size);

struct Companion {
  SettingsRecord settings;
  std::optional<BitmapIdentity> bitmap;  // none in a companion of the record alone
};

// The companion file's bytes: the record, then the bitmap's identity.
std::vector<uint8_t> EncodeCompanion(const SettingsRecord& rec, const std::optional<BitmapIdentity>& bitmap);
// Writes the companion file at `path` (see io/file_ops.h).
Status WriteCompanion(const std::string& path, const SettingsRecord& rec,
                      const std::optional<BitmapIdentity>& bitmap = std::nullopt);

// Reads a companion strictly: the file must be one record long, or one
// record and the identity trailer, and its centre, range and picture size
// usable as the settings file takes them. A pipe or a device of that name
// is refused without waiting on it.
Expected<Companion> ReadCompanion(const std::string& path);

// Whether a decoded companion record can be used, and why not.
Status CheckCompanion(const SettingsRecord& rec);

}  // namespace vornel
