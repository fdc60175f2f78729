// The prefix list: any bytes as "prefix.dat", every record it keeps through
// the index encoding and the DX readouts, and any bytes as index records.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "dx/ansi_text.h"
#include "dx/dx_info.h"
#include "dx/prefix_db.h"
#include "fuzz/fuzz_util.h"
#include "geo/constants.h"

using namespace vornel;
using vornel::fuzz::Check;

namespace {

// A readout of numbers has no spelled-out NaN or infinity in it.
bool Finite(const std::string& text) {
  for (const char* bad : {"nan", "NaN", "NAN", "inf", "Inf", "INF"})
    if (text.find(bad) != std::string::npos) return false;
  return true;
}

bool LocatorShape(const std::string& loc) {
  if (loc.size() != 6) return false;
  const auto in = [](char c, char lo, char hi) { return c >= lo && c <= hi; };
  return in(loc[0], 'A', 'R') && in(loc[1], 'A', 'R') && in(loc[2], '0', '9') && in(loc[3], '0', '9') &&
         in(loc[4], 'A', 'X') && in(loc[5], 'A', 'X');
}

void CheckReadouts(const DxHome& home, const PrefixRecord& rec) {
  const DxInfo info = ShowDxInfo(home, rec);
  Check(LocatorShape(info.locator), "a record on the globe has no proper locator");
  Check(IsUtf8(info.readout), "the readout is not UTF-8");
  // The position part ends at the second line feed; the name follows.
  const size_t first = info.readout.find('\n');
  const size_t second = first == std::string::npos ? first : info.readout.find('\n', first + 1);
  Check(second != std::string::npos, "the readout has no name line");
  const std::string position = info.readout.substr(0, second);
  Check(Finite(position), "the position readout is not finite");
  Check(position.find(home.inKm ? " Km\r" : " mi\r") != std::string::npos, "the distance has no unit");
  Check(info.readout.substr(second + 1) == AnsiToUtf8(rec.NameText()), "the name line is not the record's name");

  const std::string longPath = LongPathText(home, rec.PrefixLat, rec.PrefixLon);
  Check(Finite(longPath) && longPath.rfind("Long path: ", 0) == 0, "the long path text is not finite");
  const size_t slash = longPath.rfind(" / ");
  Check(slash != std::string::npos, "the long path has no bearing");
  const int bearing = std::atoi(longPath.c_str() + slash + 3);
  Check(bearing >= 0 && bearing <= 359, "the long path bearing is not 0..359");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PrefixList list = ParsePrefixList(text);
  Check(list.refused >= 0 && list.problems.size() == static_cast<size_t>(std::min(list.refused, PrefixList::kMaxProblems)),
        "the problems do not match the refused count");

  // Home at the default station, then at each record before the current
  // one: poles, antipodes and home itself come up as the input has them.
  // Each readout builds the projection tables of its home, so only the
  // first records get readouts; the fuzzer moves what matters to the front.
  constexpr size_t kReadoutRecords = 4;
  DxHome home{static_cast<float>(63.27 * RadPerDeg), static_cast<float>(17.46 * RadPerDeg), true};
  for (size_t i = 0; i < list.records.size(); ++i) {
    const PrefixRecord& rec = list.records[i];
    Check(CheckPosition(rec.PrefixLat, rec.PrefixLon).ok, "a record off the globe is kept");
    Check(rec.PrefixNameLen >= 0, "a negative name length");
    Check(rec.NameText().size() == static_cast<size_t>(std::min<int>(rec.PrefixNameLen, kPrefixNameChars)),
          "the name is not cut to its length");
    const PrefixRecordBytes bytes = EncodePrefixRecord(rec);
    Check(DecodePrefixRecord(bytes.data()) == rec, "a record does not decode to itself");
    if (i >= kReadoutRecords) continue;
    CheckReadouts(home, rec);
    home = {static_cast<float>(rec.PrefixLat * RadPerDeg), static_cast<float>(rec.PrefixLon * RadPerDeg),
            !home.inKm};
  }

  // The same bytes as records of the index: every byte comes back.
  for (size_t at = 0; at + kPrefixRecordSize <= size; at += kPrefixRecordSize) {
    const PrefixRecord rec = DecodePrefixRecord(data + at);
    const PrefixRecordBytes bytes = EncodePrefixRecord(rec);
    Check(std::memcmp(bytes.data(), data + at, kPrefixRecordSize) == 0, "index bytes do not encode back");
    Check(rec.NameText().size() <= static_cast<size_t>(kPrefixNameChars), "a name beyond its field");
  }
  return 0;
}
