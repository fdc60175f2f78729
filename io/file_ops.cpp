#include "io/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vornel {

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

ssize_t FileOps::Write(int fd, const void* data, size_t size) const {
  return write ? write(fd, data, size) : ::write(fd, data, size);
}
ssize_t FileOps::Pread(int fd, void* data, size_t size, off_t offset) const {
  return pread ? pread(fd, data, size, offset) : ::pread(fd, data, size, offset);
}
int FileOps::Fsync(int fd) const { return fsync ? fsync(fd) : ::fsync(fd); }
int FileOps::Rename(const char* from, const char* to) const {
  return rename ? rename(from, to) : ::rename(from, to);
}

Status FileReplacement::Begin(const std::string& target) {
  Abandon();
  target_ = target;
  // A device, a pipe or a folder of that name is not replaced by a file.
  struct stat existing;
  if (::lstat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode))
    return Failure(S_ISDIR(existing.st_mode) ? ErrnoText(EISDIR) : "not a regular file");
  // The temporary file lies beside the target so that the rename stays on
  // one file system and replaces the old file in one step. mkostemp makes
  // a name nobody holds and creates it exclusively: a link planted under
  // any name is never followed.
  const std::string pattern = target + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return Failure(ErrnoText(errno));
  fd_ = fd;
  temp_ = name.data();

  // A regular file keeps its mode; a link or a new name gets 0644.
  struct stat st;
  const mode_t mode = ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : 0644;
  if (::fchmod(fd_, mode) != 0) {
    const int err = errno;
    Abandon();
    return Failure(ErrnoText(err));
  }
  return {};
}

Status FileReplacement::Write(const void* data, size_t size) {
  if (fd_ < 0) return Failure("the file is not open for writing");
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The loop carries on after a short write, which a full disk or a size
  // limit may give before it fails.
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ops_.Write(fd_, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    const int err = n < 0 ? errno : ENOSPC;
    if (n <= 0) {
      Abandon();
      return Failure(ErrnoText(err));
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

Status FileReplacement::Commit(std::string_view tail) {
  if (fd_ < 0) return Failure("the file is not open for writing");
  auto fail = [&](int err) {
    Abandon();
    return Failure(ErrnoText(err));
  };
  if (ops_.Fsync(fd_) != 0) return fail(errno);
  // Another writer may have filled the file by its name: the name must
  // still be the file made by Begin.
  struct stat mine, named;
  if (::fstat(fd_, &mine) != 0) return fail(errno);
  if (::lstat(temp_.c_str(), &named) != 0) return fail(errno);
  if (named.st_dev != mine.st_dev || named.st_ino != mine.st_ino) return fail(EEXIST);
  if (!tail.empty()) {
    // A writer cut short by a full disk leaves the end out; blanks after
    // the end mark are allowed.
    std::string end(std::min<off_t>(mine.st_size, static_cast<off_t>(tail.size() + 8)), '\0');
    const off_t at = mine.st_size - static_cast<off_t>(end.size());
    const ssize_t got = ops_.Pread(fd_, end.data(), end.size(), at);
    if (got != static_cast<ssize_t>(end.size())) return fail(got < 0 ? errno : EIO);
    while (!end.empty() && (end.back() == '\n' || end.back() == '\r' || end.back() == ' ')) end.pop_back();
    if (end.size() < tail.size() || end.compare(end.size() - tail.size(), tail.size(), tail) != 0) {
      Abandon();
      return Failure("the file was not written to its end (is the disk full?)");
    }
  }
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) return fail(errno);
  if (ops_.Rename(temp_.c_str(), target_.c_str()) != 0) return fail(errno);
  temp_.clear();

  // The rename itself reaches the disk with the folder. The new file is in
  // place either way, so a folder that cannot be synced is no failure.
  const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ops_.Fsync(dir);
    ::close(dir);
  }
  return {};
}

void FileReplacement::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

Status ReplaceFile(const std::string& path, const uint8_t* data, size_t size, const FileOps& ops) {
  FileReplacement file(ops);
  if (Status s = file.Begin(path); !s) return s;
  if (Status s = file.Write(data, size); !s) return s;
  return file.Commit();
}

ssize_t ReadAt(int fd, uint8_t* data, size_t size, const FileOps& ops) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ops.Pread(fd, data + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

Expected<int> OpenRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Failure(ErrnoText(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno;
    const bool statted = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!statted) return Failure(ErrnoText(err));
    return Failure(S_ISDIR(st.st_mode) ? ErrnoText(EISDIR) : "not a regular file");
  }
  // Reads block again as usual once the file is known to be a file.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace vornel
