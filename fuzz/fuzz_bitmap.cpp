// Bitmap files: any bytes through the decoder; a decoded picture is within
// the limits, encodes and decodes back to the same pixels. The same bytes
// as a settings companion: a record the companion check accepts can be
// drawn, and a companion file reads back as it was written.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "document/companion.h"
#include "fuzz/fuzz_util.h"
#include "io/bitmap_file.h"
#include "io/files.h"
#include "settings/record.h"

using namespace vornel;
using vornel::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Expected<BmpImage> decoded = DecodeBmp(data, size);
  if (decoded) {
    const BmpImage& img = *decoded;
    Check(img.width >= 1 && img.height >= 1 && img.width <= kBmpMaxSide && img.height <= kBmpMaxSide,
          "a decoded side out of range");
    Check(static_cast<int64_t>(img.width) * img.height <= kBmpMaxPixels, "a decoded picture beyond the pixel limit");
    Check(img.pixels.size() == static_cast<size_t>(img.width) * img.height, "pixels do not match the sides");
    for (uint32_t px : img.pixels) Check((px >> 24) == 0xFF, "a decoded pixel is not opaque");

    std::vector<uint8_t> file;
    Check(EncodeBmp(img.pixels.data(), img.width, img.height, 4 * static_cast<size_t>(img.width), file).ok,
          "a decoded picture cannot be encoded");
    const Expected<BmpImage> back = DecodeBmp(file.data(), file.size());
    Check(back.ok(), "an encoded picture cannot be decoded");
    Check(back->width == img.width && back->height == img.height && back->pixels == img.pixels,
          "the picture does not survive encoding");
  } else {
    Check(!decoded.message().empty(), "a refused bitmap without a reason");
  }

  const SettingsRecord rec = DecodeRecord(data, size);
  if (CheckCompanion(rec)) Check(CheckRecord(rec).ok, "an accepted companion cannot be drawn");

  // The same bytes as a companion file: one record, or a record and the
  // identity of its bitmap, which encodes back to the same bytes.
  static const std::string companion = JoinPath(vornel::fuzz::ScratchFolder(), "map.VRN");
  vornel::fuzz::WriteScratch(companion, data, size);
  if (const Expected<Companion> read = ReadCompanion(companion)) {
    Check(size == size_t(kRecordSize) || size == kRecordSize + kCompanionTrailerSize, "a companion of another length");
    Check(read->bitmap.has_value() == (size != size_t(kRecordSize)), "the identity read from nowhere");
    const std::vector<uint8_t> back = EncodeCompanion(read->settings, read->bitmap);
    Check(back.size() == size && std::equal(back.begin() + kRecordSize, back.end(), data + kRecordSize),
          "the identity does not encode back");
  } else {
    Check(!read.message().empty(), "a refused companion without a reason");
  }
  return 0;
}
