#include "settings/settings_file.h"

#include "io/files.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vornel {

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Opens without waiting (a pipe in the file's place must not block the
// start) and accepts regular files only. -1 with `why` set otherwise.
int OpenRegular(const std::string& path, int flags, std::string& why) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = ErrnoText(errno);
    return -1;
  }
  struct stat st;
  const bool statted = ::fstat(fd, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    why = !statted ? ErrnoText(errno) : S_ISDIR(st.st_mode) ? ErrnoText(EISDIR) : "not a regular file";
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads record 1; a short file is completed with the defaults. `rec` is
// changed only when the read succeeds.
bool ReadFirst(int fd, SettingsRecord& rec, const FileOps& ops, std::string& why) {
  RecordBytes bytes{};
  const ssize_t n = ReadAt(fd, bytes.data(), bytes.size(), ops);
  if (n < 0) {
    why = ErrnoText(errno);
    return false;
  }
  rec = DecodeRecord(bytes.data(), static_cast<size_t>(n));
  return true;
}

}  // namespace

SettingsFile::~SettingsFile() { Close(); }

void SettingsFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  writable_ = false;
}

bool SettingsFile::Reopen() {
  if (fd_ >= 0) ::close(fd_);
  std::string why;
  fd_ = OpenRegular(path_, O_RDWR, why);
  writable_ = fd_ >= 0;
  if (fd_ < 0) fd_ = OpenRegular(path_, O_RDONLY, why);
  return fd_ >= 0;
}

Status SettingsFile::Open(const std::string& folder, SettingsRecord& rec) {
  Close();
  path_ = JoinPath(folder, kSettingsFileName);
  readOnly_ = false;
  rec = SettingsRecord{};
  if (!Exists(path_)) {
    if (Status s = WriteRecordFile(path_, rec, ops_); !s) return Failure(path_ + ": " + s.message);
  }
  std::string why, problem;
  fd_ = OpenRegular(path_, O_RDWR, why);
  writable_ = fd_ >= 0;
  if (!writable_) {
    readOnly_ = true;
    problem = path_ + ": " + why;
    fd_ = OpenRegular(path_, O_RDONLY, why);  // still use what it holds
  }
  if (fd_ < 0) return Failure(problem);
  if (!ReadFirst(fd_, rec, ops_, why)) {
    rec = SettingsRecord{};
    if (problem.empty()) problem = path_ + ": " + why;
  }
  if (!problem.empty()) return Failure(problem);
  return {};
}

Status SettingsFile::Save(const SettingsRecord& rec) {
  if (path_.empty() || readOnly_)
    return Failure((path_.empty() ? std::string(kSettingsFileName) : path_) + ": the file is not open for writing");
  const RecordBytes record = EncodeRecord(rec);
  std::vector<uint8_t> bytes(record.begin(), record.end());
  // Records after the first are not the program's: they stay as they are.
  if (Status s = ReadRest(bytes); !s) return Failure(path_ + ": " + s.message);
  if (Status s = ReplaceFile(path_, bytes.data(), bytes.size(), ops_); !s) return Failure(path_ + ": " + s.message);
  // The channel still refers to the file that was replaced.
  Reopen();
  return {};
}

Status SettingsFile::ReadRest(std::vector<uint8_t>& bytes) const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size <= kRecordSize) return {};
  if (st.st_size > kMaxSettingsFileBytes)
    return Failure("the file is " + std::to_string(st.st_size) + " bytes long, more than a settings file can be (" +
                   std::to_string(kMaxSettingsFileBytes) + "); it is not rewritten");
  const size_t rest = static_cast<size_t>(st.st_size) - kRecordSize;
  const size_t start = bytes.size();
  bytes.resize(start + rest);
  size_t done = 0;
  while (done < rest) {
    const ssize_t n = ops_.Pread(fd_, bytes.data() + start + done, rest - done, static_cast<off_t>(kRecordSize + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure(ErrnoText(errno));
    if (n == 0) break;  // the file shrank meanwhile
    done += static_cast<size_t>(n);
  }
  bytes.resize(start + done);
  return {};
}

Status SettingsFile::Reload(SettingsRecord& rec) {
  if (fd_ < 0 && (path_.empty() || !Reopen()))
    return Failure((path_.empty() ? std::string(kSettingsFileName) : path_) + ": the file is not open");
  std::string why;
  if (!ReadFirst(fd_, rec, ops_, why)) return Failure(path_ + ": " + why);
  return {};
}

Status SettingsFile::StoreWindow(SettingsRecord& rec, int16_t top, int16_t left, int16_t width, int16_t height) {
  SettingsRecord stored;
  if (Status s = Reload(stored); !s) return s;
  stored.WindowTop = top;
  stored.WindowLeft = left;
  stored.WindowWidth = width;
  stored.WindowHeight = height;
  rec = stored;
  return Save(rec);
}

Status WriteRecordFile(const std::string& path, const SettingsRecord& rec, const FileOps& ops) {
  const RecordBytes bytes = EncodeRecord(rec);
  return ReplaceFile(path, bytes.data(), bytes.size(), ops);
}

Expected<SettingsRecord> ReadRecordFile(const std::string& path) {
  std::string why;
  SettingsRecord rec;
  const int fd = OpenRegular(path, O_RDONLY, why);
  const bool ok = fd >= 0 && ReadFirst(fd, rec, FileOps{}, why);
  if (fd >= 0) ::close(fd);
  if (!ok) return Failure(why);
  return rec;
}

}  // namespace vornel
