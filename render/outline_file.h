#pragma once
// Outline files (*.pnt): flat sequences of 6-byte records, three signed
// 16-bit little-endian integers each: Code, LatMin, LonMin.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/status.h"

namespace vornel {

// Code above this starts a new line; otherwise it is the point's detail level.
inline constexpr int16_t kLineStartCode = 1000;
inline constexpr int kOutlineRecordSize = 6;

struct OutlinePoint {
  int16_t Code;
  int16_t LatMin;  // minutes of arc, north positive
  int16_t LonMin;  // minutes of arc, east positive
  bool StartsLine() const { return Code > kLineStartCode; }
  bool operator==(const OutlinePoint&) const = default;
};

// Whether a record's point lies on the globe: latitudes beyond +-90 degrees
// (5400 minutes) and longitudes beyond +-180 degrees (10800 minutes) come
// only from damaged files, and such points are not drawn.
constexpr bool OutlinePointValid(const OutlinePoint& p) {
  return (static_cast<unsigned>(p.LatMin + 5400) <= 10800) & (static_cast<unsigned>(p.LonMin + 10800) <= 21600);
}

// Reads an outline file front to back in bounded memory: whatever the file's
// size (one endless line of a gigabyte included) the reader holds one chunk
// of kChunkRecords records. The record count is taken when the file is
// opened and reading stops there, so a file that grows meanwhile cannot
// keep a layer busy. A trailing partial record is ignored.
class OutlineReader {
 public:
  static constexpr size_t kChunkRecords = 8192;

  OutlineReader() = default;
  ~OutlineReader();
  OutlineReader(const OutlineReader&) = delete;
  OutlineReader& operator=(const OutlineReader&) = delete;

  // Opens a regular file (devices and pipes have no record count). Fails,
  // naming the file, when it cannot be opened or is not a file.
  Status Open(const std::string& path);
  // Decodes up to `max` further records into `out`; returns how many. 0 at
  // the end of the records or after a read error (see Failed).
  size_t Read(OutlinePoint* out, size_t max);
  void Close();

  bool IsOpen() const { return file_ != nullptr; }
  // Whole records in the file when it was opened (its length / 6).
  uint64_t RecordCount() const { return count_; }
  // Records handed out so far; the next record read is number Position() + 1.
  uint64_t Position() const { return position_; }
  bool AtEnd() const { return position_ >= count_; }
  // A read error ended the records early; Error() says why.
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  // Bytes the reader holds for file data (never more than one chunk).
  size_t BufferBytes() const { return buffer_.size(); }

 private:
  std::FILE* file_ = nullptr;
  std::string path_, error_;
  uint64_t count_ = 0, position_ = 0;
  std::vector<uint8_t> buffer_;
};

// Decodes whole records; a trailing partial record (a damaged tail) is
// ignored rather than read as a made-up point.
std::vector<OutlinePoint> DecodeOutline(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeOutline(const std::vector<OutlinePoint>& points);

// Reads a whole file in one go. Fails when it cannot be opened or read, or
// its records do not fit in memory; OutlineReader draws big files without
// holding them.
Expected<std::vector<OutlinePoint>> ReadOutlineFile(const std::string& path);
Status WriteOutlineFile(const std::string& path, const std::vector<OutlinePoint>& points);

}  // namespace vornel
