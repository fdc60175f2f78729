#pragma once
// Writing a file whole, the one way every file of the program is written
// (settings, companions, bitmaps, PNG and PDF files). The new bytes go to
// a new temporary file in the target's folder (a unique name, created
// exclusively, so never through a link someone put there), every write and
// the close are checked, the file is flushed to the disk, and only then is
// it renamed over the target. A write that fails part-way (a full disk, a
// size limit, a killed process) leaves the earlier file whole and no
// half-written one; a target that is a link is replaced by the file, and
// what the link pointed to is left alone.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/status.h"

namespace vornel {

// The system calls the writes go through. An empty member means the
// system's own call; tests put in failing ones.
struct FileOps {
  std::function<ssize_t(int fd, const void* data, size_t size)> write;
  std::function<ssize_t(int fd, void* data, size_t size, off_t offset)> pread;
  std::function<int(int fd)> fsync;
  std::function<int(const char* from, const char* to)> rename;

  ssize_t Write(int fd, const void* data, size_t size) const;
  ssize_t Pread(int fd, void* data, size_t size, off_t offset) const;
  int Fsync(int fd) const;
  int Rename(const char* from, const char* to) const;
};

// One replacement of a file. Begin creates the temporary file; Write adds
// bytes to it (or another writer fills it through Fd() or TempPath());
// Commit puts it in place. Destroyed without a Commit, it removes the
// temporary file and the target stays as it was.
class FileReplacement {
 public:
  explicit FileReplacement(FileOps ops = {}) : ops_(std::move(ops)) {}
  ~FileReplacement() { Abandon(); }
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // A new file gets the mode 0644, a replaced regular file keeps its mode.
  // A target that is a folder, a device or a pipe is refused.
  Status Begin(const std::string& target);
  Status Write(const void* data, size_t size);
  // Flushes the temporary file to the disk, closes it and renames it over
  // the target. Fails, removing the temporary file, when any step fails
  // or when the temporary name no longer is the file Begin made. A writer
  // that reports no errors of its own (a toolkit's PDF writer filling
  // TempPath()) is checked by what a complete file ends with: `tail`.
  Status Commit(std::string_view tail = {});
  // Removes the temporary file (nothing happens after a Commit).
  void Abandon();

  int Fd() const { return fd_; }
  const std::string& TempPath() const { return temp_; }
  const std::string& Target() const { return target_; }

 private:
  FileOps ops_;
  int fd_ = -1;
  std::string target_, temp_;
};

// Writes `size` bytes as the whole new content of `path` through a
// FileReplacement. The reason names no file; callers add the name.
Status ReplaceFile(const std::string& path, const uint8_t* data, size_t size, const FileOps& ops = {});

// Reads up to `size` bytes from the start of an open file, going on after
// short reads. The count read, or -1 with errno set.
ssize_t ReadAt(int fd, uint8_t* data, size_t size, const FileOps& ops = {});

// Opens a file for reading without waiting (a pipe or a device named like
// an input must not block the program) and accepts regular files only.
// The descriptor, or the reason (naming no file).
Expected<int> OpenRegularFile(const std::string& path);

}  // namespace vornel
