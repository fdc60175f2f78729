#include "settings/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vornel {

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

Status ReplaceFile(const std::string& givenPath, const uint8_t* data, size_t size, const FileOps& ops) {
  // A settings file that is a link to another place is replaced there, and
  // the link stays.
  std::string path = givenPath;
  struct stat lst;
  if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      path = real;
      std::free(real);
    }
  }
  // The temporary file lies beside the target so that the rename stays on
  // one file system and replaces the old file in one step.
  std::vector<char> name(path.begin(), path.end());
  for (char c : std::string(".XXXXXX")) name.push_back(c);
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return Failure(std::strerror(errno));
  const std::string tmp = name.data();
  auto abandon = [&](int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return Failure(std::strerror(err));
  };

  struct stat st;
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  if (::fchmod(fd, mode) != 0) return abandon(errno);

  // One call writes the record; the loop only carries on after a short
  // write, which a full disk or a size limit may give before it fails.
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ops.Write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return abandon(errno);
    if (n == 0) return abandon(ENOSPC);
    done += static_cast<size_t>(n);
  }
  if (ops.Fsync(fd) != 0) return abandon(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return abandon(errno);
  if (ops.Rename(tmp.c_str(), path.c_str()) != 0) return abandon(errno);

  // The rename itself reaches the disk with the folder. The new file is in
  // place either way, so a folder that cannot be synced is no failure.
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ops.Fsync(dir);
    ::close(dir);
  }
  return {};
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

}  // namespace vornel
