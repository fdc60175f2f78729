// The settings record: decoding any bytes, checking the record, the texts a
// window makes of it, and reading it back as a companion file and as
// "VRN.SET" with a window store.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_util.h"
#include "io/files.h"
#include "geo/locator.h"
#include "geo/numbers.h"
#include "settings/record.h"
#include "settings/settings_file.h"

using namespace vornel;
using vornel::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SettingsRecord rec = DecodeRecord(data, size);
  const RecordBytes bytes = EncodeRecord(rec);
  const RecordBytes defaults = EncodeRecord(SettingsRecord{});
  const size_t n = size < bytes.size() ? size : bytes.size();
  // Every byte comes back as it was read (reserved fields and NaN payloads
  // included); missing bytes are the defaults.
  Check(std::memcmp(bytes.data(), data, n) == 0, "the record does not encode back to its bytes");
  Check(std::memcmp(bytes.data() + n, defaults.data() + n, bytes.size() - n) == 0,
        "missing bytes are not the defaults");

  const std::string problem = CheckRecord(rec).message;
  const std::string locator = LatLonToLocator(rec.CenterLat, rec.CenterLon);
  if (problem.empty()) {
    Check(locator.size() == 6, "a drawable home has no locator");
  } else {
    Check(problem.find(" is ") != std::string::npos, "a problem without its field");
  }
  const std::string legend = LatitudeText(rec.CenterLat) + LongitudeText(rec.CenterLon) +
                             FormatNumber(rec.RangeKm / 1.6043, "#####") + FormatNumber(rec.RangeKm, "##### km/ ");
  Check(!legend.empty(), "no legend text");

  // The same bytes as a companion file and as the settings file.
  static const std::string folder = vornel::fuzz::ScratchFolder();
  const std::string companion = JoinPath(folder, "map.VRN");
  vornel::fuzz::WriteScratch(companion, data, size);
  const Expected<SettingsRecord> back = ReadRecordFile(companion);
  Check(back.ok(), "the companion file cannot be read");
  Check(*back == rec || EncodeRecord(*back) == bytes, "the companion file reads differently");

  const std::string setPath = JoinPath(folder, kSettingsFileName);
  vornel::fuzz::WriteScratch(setPath, data, size);
  FileOps ops;
  ops.fsync = [](int) { return 0; };  // the disk is not the subject here
  SettingsFile file(ops);
  SettingsRecord opened;
  Check(file.Open(folder, opened).ok, "the settings file cannot be opened");
  Check(EncodeRecord(opened) == bytes, "the settings file reads differently");
  Check(file.StoreWindow(opened, 1, 2, 3, 4).ok, "the window cannot be stored");
  SettingsRecord expect = rec;
  expect.WindowTop = 1;
  expect.WindowLeft = 2;
  expect.WindowWidth = 3;
  expect.WindowHeight = 4;
  const Expected<SettingsRecord> stored = ReadRecordFile(setPath);
  Check(stored && EncodeRecord(*stored) == EncodeRecord(expect),
        "the stored file is not the record with the new window");
  return 0;
}
