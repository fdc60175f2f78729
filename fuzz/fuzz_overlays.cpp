// Overlay files: any bytes as a point file and as a line file, at a detail
// level and a stop point chosen by the input. Every record handed on is a
// place on the globe (or, for lines, flagged as none), and reading ends.
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/overlay_files.h"
#include "fuzz/fuzz_util.h"

using namespace vornel;
using vornel::fuzz::Check;

namespace {
bool OnGlobe(double lat, double lon) {
  return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90 && std::fabs(lon) <= 180;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The lines of the text, for the record line numbers.
  int lines = 1;
  for (char c : text) lines += c == '\n' || c == '\r';

  int seen = 0, lastLine = 0;
  const PointReadResult points = ReadPointText(text, [&](const PointRecord& p) {
    ++seen;
    Check(OnGlobe(p.lat, p.lon), "a point off the globe is handed on");
    Check(p.line >= 1 && p.line <= lines && p.line >= lastLine, "a point's line is out of order");
    lastLine = p.line;
  });
  Check(points.status.ok && points.points == seen, "the point count differs from the records handed on");
  Check(points.offMap >= 0 && points.badLine >= 0 && points.badLine <= lines, "point counters out of range");

  // Detail levels around those of real files and the extremes, and a stop
  // after a number of points, both from the first bytes.
  const int8_t pick = size > 0 ? static_cast<int8_t>(data[0]) : 0;
  const int detail = pick == INT8_MAX ? INT_MAX : pick == INT8_MIN ? INT_MIN : pick * 16;
  const int stopAfter = size > 1 ? data[1] : 0;  // 0: read to the end
  int handed = 0, offMap = 0;
  lastLine = 0;
  const LineReadResult line = ReadLineText(text, detail, [&](const LinePoint& p) {
    ++handed;
    Check(std::isfinite(p.code) && std::isfinite(p.lon) && std::isfinite(p.lat), "a line point is not finite");
    Check(p.code > detail, "a point below the detail level is handed on");
    Check(p.startsLine == (p.code > 1000), "the line start flag differs from the code");
    Check(p.onMap == OnGlobe(p.lat, p.lon), "the map flag differs from the position");
    Check(p.line >= 1 && p.line <= lines && p.line >= lastLine, "a line point's line is out of order");
    lastLine = p.line;
    offMap += !p.onMap;
    return stopAfter == 0 || handed < stopAfter;
  });
  Check(line.status.ok && line.points == handed && line.offMap == offMap, "the line counts differ from the points");
  Check(line.stopped == (stopAfter != 0 && handed == stopAfter), "the stop request was not kept");
  Check(line.detailSkipped >= 0 && line.badRecords >= 0, "line counters out of range");
  return 0;
}
