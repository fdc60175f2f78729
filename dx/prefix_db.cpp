#include "dx/prefix_db.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dx/ansi_text.h"
#include "io/field_reader.h"
#include "io/files.h"

namespace vornel {

namespace {

constexpr int kPrefixNameLenOffset = kPrefixChars + kPrefixNameChars;  // 47
constexpr int kPrefixLatOffset = kPrefixNameLenOffset + 2;             // 49
constexpr int kPrefixLonOffset = kPrefixLatOffset + 4;                 // 53

std::string ErrnoText() { return std::strerror(errno); }

template <size_t N>
void FillField(std::array<char, N>& field, std::string_view text) {
  field.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), N), field.begin());
}

void Put16(uint8_t* p, int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  p[0] = static_cast<uint8_t>(u & 0xFF);
  p[1] = static_cast<uint8_t>(u >> 8);
}

int16_t Get16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

void PutFloat(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

float GetFloat(const uint8_t* p) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(p[i]) << (8 * i);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

std::string DegreesText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// The whole of a regular file, without blocking on anything else (a pipe of
// that name would hang a plain read).
enum class ReadResult { Ok, Missing, Failed };
ReadResult ReadListFile(const std::string& path, std::string& text, std::string& why) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ReadResult::Missing;
    why = ErrnoText();
    return ReadResult::Failed;
  }
  struct stat st;
  ReadResult result = ReadResult::Ok;
  if (::fstat(fd, &st) != 0) {
    why = ErrnoText();
    result = ReadResult::Failed;
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    result = ReadResult::Failed;
  } else if (st.st_size > kMaxPrefixListBytes) {
    why = std::to_string(st.st_size) + " bytes, more than a prefix list can hold (" +
          std::to_string(kMaxPrefixListBytes) + ")";
    result = ReadResult::Failed;
  } else {
    char buf[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = ErrnoText();
        result = ReadResult::Failed;
        break;
      }
      if (n == 0) break;
      text.append(buf, static_cast<size_t>(n));
      // The file may grow while it is read.
      if (static_cast<long long>(text.size()) > kMaxPrefixListBytes) {
        why = "more than " + std::to_string(kMaxPrefixListBytes) + " bytes";
        result = ReadResult::Failed;
        break;
      }
    }
  }
  ::close(fd);
  if (result != ReadResult::Ok) text.clear();
  return result;
}

}  // namespace

std::string PrefixRecord::NameText() const {
  const int n = std::clamp<int>(PrefixNameLen, 0, kPrefixNameChars);
  return std::string(PrefixName.begin(), PrefixName.begin() + n);
}

PrefixRecord MakePrefixRecord(std::string_view prefix, std::string_view name, float lat, float lon) {
  PrefixRecord rec;
  FillField(rec.Prefix, prefix);
  FillField(rec.PrefixName, name);
  rec.PrefixNameLen = static_cast<int16_t>(std::min<size_t>(name.size(), INT16_MAX));
  rec.PrefixLat = lat;
  rec.PrefixLon = lon;
  return rec;
}

PrefixRecordBytes EncodePrefixRecord(const PrefixRecord& rec) {
  PrefixRecordBytes b{};
  std::memcpy(b.data(), rec.Prefix.data(), kPrefixChars);
  std::memcpy(b.data() + kPrefixChars, rec.PrefixName.data(), kPrefixNameChars);
  Put16(b.data() + kPrefixNameLenOffset, rec.PrefixNameLen);
  PutFloat(b.data() + kPrefixLatOffset, rec.PrefixLat);
  PutFloat(b.data() + kPrefixLonOffset, rec.PrefixLon);
  return b;
}

PrefixRecord DecodePrefixRecord(const uint8_t* data) {
  PrefixRecord rec;
  std::memcpy(rec.Prefix.data(), data, kPrefixChars);
  std::memcpy(rec.PrefixName.data(), data + kPrefixChars, kPrefixNameChars);
  rec.PrefixNameLen = Get16(data + kPrefixNameLenOffset);
  rec.PrefixLat = GetFloat(data + kPrefixLatOffset);
  rec.PrefixLon = GetFloat(data + kPrefixLonOffset);
  return rec;
}

Status CheckPosition(double lat, double lon) {
  if (!std::isfinite(lat)) return Failure("the latitude is not a finite number");
  if (!std::isfinite(lon)) return Failure("the longitude is not a finite number");
  if (std::fabs(lat) > 90) return Failure("the latitude " + DegreesText(lat) + " lies beyond 90 degrees");
  if (std::fabs(lon) > 180) return Failure("the longitude " + DegreesText(lon) + " lies beyond 180 degrees");
  return {};
}

Status ListStatus(const PrefixList& list, const std::string& listPath) {
  if (list.refused == 0) return {};
  const int refused = list.refused;
  std::string msg =
      std::to_string(refused) + (refused == 1 ? " record" : " records") + " of " + listPath + " left out:";
  const size_t shown = std::min<size_t>(list.problems.size(), 5);
  for (size_t i = 0; i < shown; ++i) msg += "\n" + list.problems[i];
  if (static_cast<size_t>(refused) > shown) msg += "\nand " + std::to_string(refused - shown) + " more";
  return Failure(msg);
}

PrefixList ParsePrefixList(std::string_view raw) {
  PrefixList out;
  std::string text(raw);
  // A byte-order mark is not part of the first prefix.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  if (IsUtf8(text)) text = Utf8ToAnsi(text);

  auto refuse = [&](int line, const std::string& why) {
    ++out.refused;
    if (static_cast<int>(out.problems.size()) < PrefixList::kMaxProblems)
      out.problems.push_back(std::string(kPrefixListFileName) + " line " + std::to_string(line) + ": " + why +
                             "; the record is left out");
  };
  // A record is one line: a damaged line costs only itself and the next
  // line starts the next record.
  const std::string_view all = text;
  int line = 0;
  for (size_t start = 0; start < all.size();) {
    ++line;
    size_t end = all.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view body = all.substr(start, end - start);
    start = end + (all.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (body.find_first_not_of(" \t") == std::string_view::npos) continue;

    FieldReader r{std::string(body)};
    std::string prefix, name, rest;
    double lat = 0, lon = 0;
    const bool hasName = r.ReadText(prefix) && r.ReadText(name);
    const bool hasLat = hasName && !r.AtEnd();
    const bool latOk = hasLat && r.ReadNumber(lat);
    const bool hasLon = hasLat && !r.AtEnd();
    const bool lonOk = hasLon && r.ReadNumber(lon);
    std::string why;
    if (!hasName) why = "the line ends after the prefix";
    else if (!hasLat) why = "the line ends after the name";
    else if (!hasLon) why = "the line ends after the latitude";
    else if (r.ReadText(rest)) why = "the line has more than four fields";
    else if (!latOk) why = "the latitude is not a number";
    else if (!lonOk) why = "the longitude is not a number";
    else if (prefix.empty()) why = "the prefix is empty";
    else why = CheckPosition(lat, lon).message;
    if (!why.empty()) {
      refuse(line, why);
      continue;
    }
    out.records.push_back(MakePrefixRecord(prefix, name, static_cast<float>(lat), static_cast<float>(lon)));
  }
  return out;
}

PrefixDatabase::~PrefixDatabase() { Close(); }

void PrefixDatabase::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void PrefixDatabase::Reset() {
  Close();
  prefixes_.clear();
  memory_.clear();
  problems_.clear();
  refused_ = 0;
  inMemory_ = false;
  indexNote_.clear();
}

bool PrefixDatabase::WriteIndex(const std::vector<PrefixRecord>& records) {
  // No O_TRUNC and no following of links: a link or a file with other
  // names would carry the writes out of the program's folder.
  const int fd = ::open(indexPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    indexNote_ = indexPath_ + ": " + ErrnoText();
    return false;
  }
  struct stat st;
  std::string why;
  if (::fstat(fd, &st) != 0) why = ErrnoText();
  else if (!S_ISREG(st.st_mode)) why = "not a regular file";
  else if (st.st_nlink > 1) why = "the file has other names";
  else if (::ftruncate(fd, 0) != 0) why = ErrnoText();
  std::FILE* f = why.empty() ? ::fdopen(fd, "r+b") : nullptr;
  if (!f) {
    if (why.empty()) why = ErrnoText();
    ::close(fd);
    indexNote_ = indexPath_ + ": " + why;
    return false;
  }
  for (const PrefixRecord& rec : records) {
    const PrefixRecordBytes b = EncodePrefixRecord(rec);
    if (std::fwrite(b.data(), 1, b.size(), f) != b.size()) {
      why = ErrnoText();
      break;
    }
  }
  if (why.empty() && std::fflush(f) != 0) why = ErrnoText();
  if (!why.empty()) {
    // A partial index is of no use; the file is ours to remove.
    std::fclose(f);
    ::unlink(indexPath_.c_str());
    indexNote_ = indexPath_ + ": " + why;
    return false;
  }
  file_ = f;
  return true;
}

Status PrefixDatabase::LoadPrefixDatabase(const std::string& folder) { return LoadPrefixDatabase(folder, folder); }

Status PrefixDatabase::LoadPrefixDatabase(const std::string& listFolder, const std::string& indexFolder) {
  Reset();
  const std::string listPath = JoinPath(listFolder, kPrefixListFileName);
  indexPath_ = JoinPath(indexFolder, kPrefixIndexFileName);

  std::string text, why;
  switch (ReadListFile(listPath, text, why)) {
    case ReadResult::Missing:
      return {};
    case ReadResult::Failed:
      return Failure(listPath + ": " + why);
    case ReadResult::Ok:
      break;
  }

  PrefixList list = ParsePrefixList(text);
  prefixes_.reserve(list.records.size());
  for (const PrefixRecord& rec : list.records) prefixes_.push_back(rec.PrefixText());
  Status status = ListStatus(list, listPath);
  problems_ = std::move(list.problems);
  refused_ = list.refused;

  if (!WriteIndex(list.records)) {
    inMemory_ = true;
    memory_.reserve(list.records.size());
    for (const PrefixRecord& rec : list.records) memory_.push_back(EncodePrefixRecord(rec));
  }
  return status;
}

Expected<PrefixRecord> PrefixDatabase::Lookup(int position) const {
  if (position == -1) return Failure("");
  auto fail = [&](const std::string& why) { return Failure(why); };
  if (position < 0 || position >= Count())
    return fail("no prefix at list position " + std::to_string(position));
  PrefixRecordBytes b{};
  if (inMemory_) {
    b = memory_[static_cast<size_t>(position)];
  } else {
    if (!file_) return fail(indexPath_ + ": the index is not open");
    const long offset = static_cast<long>(position) * kPrefixRecordSize;
    if (std::fseek(file_, offset, SEEK_SET) != 0 || std::fread(b.data(), 1, b.size(), file_) != b.size()) {
      std::clearerr(file_);
      return fail(indexPath_ + ": record " + std::to_string(position + 1) + " cannot be read");
    }
  }
  PrefixRecord read = DecodePrefixRecord(b.data());
  // The file may have been changed behind the program's back.
  std::string why = CheckPosition(read.PrefixLat, read.PrefixLon).message;
  if (why.empty() && read.PrefixText() != prefixes_[static_cast<size_t>(position)])
    why = "it holds another prefix than the list";
  if (!why.empty())
    return fail(indexPath_ + ": record " + std::to_string(position + 1) + " is damaged: " + why);
  return read;
}

Status DeletePrefixIndex(const std::string& folder) {
  const std::string path = JoinPath(folder, kPrefixIndexFileName);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return Failure(path + ": " + ErrnoText());
  }
  if (S_ISDIR(st.st_mode)) return Failure(path + ": a folder, not the index");
  if (::unlink(path.c_str()) != 0) return Failure(path + ": " + ErrnoText());
  return {};
}

}  // namespace vornel
