#include "render/outline_file.h"

#include "io/file_ops.h"

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace vornel {

namespace {
// On a little-endian machine a record in memory is its six file bytes.
constexpr bool kRecordsAsStored = std::endian::native == std::endian::little && sizeof(OutlinePoint) == kOutlineRecordSize;
int16_t Le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
void Put16(std::vector<uint8_t>& out, int16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
}
}  // namespace

std::vector<OutlinePoint> DecodeOutline(const uint8_t* data, size_t size) {
  std::vector<OutlinePoint> points(size / kOutlineRecordSize);
  for (size_t i = 0; i < points.size(); ++i) {
    const uint8_t* p = data + i * kOutlineRecordSize;
    points[i] = {Le16(p), Le16(p + 2), Le16(p + 4)};
  }
  return points;
}

std::vector<uint8_t> EncodeOutline(const std::vector<OutlinePoint>& points) {
  std::vector<uint8_t> out;
  out.reserve(points.size() * kOutlineRecordSize);
  for (const auto& p : points) {
    Put16(out, p.Code);
    Put16(out, p.LatMin);
    Put16(out, p.LonMin);
  }
  return out;
}

OutlineReader::~OutlineReader() { Close(); }

void OutlineReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  count_ = position_ = 0;
  error_.clear();
  buffer_.clear();
  buffer_.shrink_to_fit();
}

Status OutlineReader::Open(const std::string& path) {
  Close();
  auto fail = [&](const std::string& why) {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    return Failure(path + ": " + why);
  };
  // Opened without waiting, so that a pipe put in a file's place is turned
  // away instead of blocking until someone writes to it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st;
  const bool statted = ::fstat(fd, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    const std::string why = statted ? "not a regular file" : std::strerror(errno);
    ::close(fd);
    return fail(why);
  }
  file_ = ::fdopen(fd, "rb");
  if (!file_) {
    const std::string why = std::strerror(errno);
    ::close(fd);
    return fail(why);
  }
  path_ = path;
  count_ = static_cast<uint64_t>(st.st_size) / kOutlineRecordSize;
  return {};
}

size_t OutlineReader::Read(OutlinePoint* out, size_t max) {
  if (!file_ || !error_.empty()) return 0;
  if (!kRecordsAsStored && buffer_.empty()) buffer_.resize(kChunkRecords * kOutlineRecordSize);
  size_t done = 0;
  while (done < max && position_ < count_) {
    const uint64_t left = count_ - position_;
    size_t want = max - done;
    if (want > kChunkRecords) want = kChunkRecords;
    if (want > left) want = static_cast<size_t>(left);
    const size_t bytes = want * kOutlineRecordSize;
    size_t got;
    if constexpr (kRecordsAsStored) {
      // The records land where they are wanted; a partial one is
      // overwritten by the next read or ignored.
      got = std::fread(out + done, 1, bytes, file_);
    } else {
      got = std::fread(buffer_.data(), 1, bytes, file_);
      for (size_t i = 0; i < got / kOutlineRecordSize; ++i) {
        const uint8_t* p = buffer_.data() + i * kOutlineRecordSize;
        out[done + i] = {Le16(p), Le16(p + 2), Le16(p + 4)};
      }
    }
    const size_t whole = got / kOutlineRecordSize;
    done += whole;
    position_ += whole;
    if (got < bytes) {
      // A file cut shorter since it was opened ends its records here.
      if (std::ferror(file_)) error_ = path_ + ": " + std::strerror(errno);
      count_ = position_;
      break;
    }
  }
  return done;
}

Expected<std::vector<OutlinePoint>> ReadOutlineFile(const std::string& path) {
  OutlineReader reader;
  if (Status s = reader.Open(path); !s) return s;
  std::vector<OutlinePoint> points;
  try {
    points.resize(static_cast<size_t>(reader.RecordCount()));
  } catch (const std::exception&) {  // bad_alloc, length_error
    return Failure(path + ": the records do not fit in memory");
  }
  points.resize(reader.Read(points.data(), points.size()));
  if (reader.Failed()) return Failure(reader.Error());
  return points;
}

Status WriteOutlineFile(const std::string& path, const std::vector<OutlinePoint>& points) {
  const std::vector<uint8_t> bytes = EncodeOutline(points);
  return ReplaceFile(path, bytes.data(), bytes.size());
}

}  // namespace vornel
