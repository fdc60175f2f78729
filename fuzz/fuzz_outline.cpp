// Outline files: the whole-file decoder and the streaming reader agree on
// any bytes, in any read sizes, and the reader stays within its chunk.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "io/files.h"
#include "render/outline_file.h"
#include "settings/settings_file.h"

using namespace vornel;
using vornel::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<OutlinePoint> points = DecodeOutline(data, size);
  Check(points.size() == size / kOutlineRecordSize, "wrong record count");
  const std::vector<uint8_t> again = EncodeOutline(points);
  Check(again.size() == points.size() * kOutlineRecordSize &&
            (again.empty() || std::memcmp(again.data(), data, again.size()) == 0),
        "records do not encode back to their bytes");
  for (const OutlinePoint& p : points) {
    const bool onGlobe = p.LatMin / 60.0 >= -90 && p.LatMin / 60.0 <= 90 && p.LonMin / 60.0 >= -180 &&
                         p.LonMin / 60.0 <= 180;
    Check(OutlinePointValid(p) == onGlobe, "validity differs from the degrees");
  }

  static const std::string path = JoinPath(vornel::fuzz::ScratchFolder(), "coast.pnt");
  vornel::fuzz::WriteScratch(path, data, size);
  OutlineReader reader;
  Check(reader.Open(path).ok, "the outline file cannot be opened");
  Check(reader.RecordCount() == points.size(), "the reader counts differently");
  // Read sizes from 1 to beyond a chunk, chosen by the input.
  const size_t max = size ? 1 + (size_t(data[0]) * 97) % (OutlineReader::kChunkRecords + 300) : 1;
  std::vector<OutlinePoint> buf(max), got;
  while (size_t k = reader.Read(buf.data(), buf.size())) {
    Check(k <= max, "more records than asked for");
    Check(reader.BufferBytes() <= OutlineReader::kChunkRecords * kOutlineRecordSize, "buffer beyond a chunk");
    got.insert(got.end(), buf.begin(), buf.begin() + static_cast<long>(k));
  }
  Check(!reader.Failed() && reader.AtEnd(), "the reader stopped early");
  Check(got == points, "the reader reads differently");
  const Expected<std::vector<OutlinePoint>> whole = ReadOutlineFile(path);
  Check(whole && *whole == points, "the whole-file read differs");
  return 0;
}
