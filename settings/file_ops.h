#pragma once
// Replacing a small file whole. The new bytes go to a temporary file in the
// same folder, are flushed to the disk, and the temporary file is renamed
// over the old one: a write that fails part-way (a full disk, a file-size
// limit) leaves the last good file as it was and no half-written one.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/status.h"

namespace vornel {

// The system calls the settings files go through. An empty member means the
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

// Writes `size` bytes as the whole new content of `path`. Fails when any
// step fails; `path` is then untouched and the temporary file removed. A new file gets the mode 0644, a replaced one
// keeps its mode; a symbolic link is kept and the file it points to is
// replaced.
Status ReplaceFile(const std::string& path, const uint8_t* data, size_t size, const FileOps& ops = {});

// Reads up to `size` bytes from the start of an open file, going on after
// short reads. The count read, or -1 with errno set.
ssize_t ReadAt(int fd, uint8_t* data, size_t size, const FileOps& ops = {});

}  // namespace vornel
