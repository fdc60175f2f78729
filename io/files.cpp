#include "io/files.h"

#include "io/file_ops.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

namespace vornel {

namespace fs = std::filesystem;

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string FindFileInFolder(const std::string& folder, const std::string& name) {
  std::error_code ec;
  const std::string exact = JoinPath(folder, name);
  if (fs::is_regular_file(exact, ec)) return exact;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (::strcasecmp(entry.c_str(), name.c_str()) != 0) continue;
    const std::string candidate = JoinPath(folder, entry);
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

Expected<std::string> ReadTextFile(const std::string& path) {
  // A pipe or a device in a file's place would block the window or never
  // end: only regular files are read, and the open does not wait.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Failure(std::strerror(errno));
  struct stat st;
  std::FILE* f = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::fdopen(fd, "rb") : nullptr;
  if (!f) {
    ::close(fd);
    return Failure("not a regular file");
  }
  std::string text;
  char buf[1 << 16];
  size_t n;
  bool ok = true;
  try {
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    ok = !std::ferror(f);
  } catch (const std::exception&) {  // a file bigger than the memory
    std::fclose(f);
    return Failure("the file does not fit in memory");
  }
  const std::string why = ok ? std::string() : std::strerror(errno);
  std::fclose(f);
  if (!ok) return Failure(why);
  return text;
}

Expected<std::vector<uint8_t>> ReadFileBytes(const std::string& path, uint64_t maxBytes) {
  const Expected<int> fd = OpenRegularFile(path);
  if (!fd) return fd.status();
  struct stat st;
  if (::fstat(*fd, &st) != 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(*fd);
    return Failure("the file is larger than " + std::to_string(maxBytes) + " bytes");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  const ssize_t got = ReadAt(*fd, bytes.data(), bytes.size());
  const int err = errno;
  ::close(*fd);
  if (got < 0) return Failure(std::strerror(err));
  bytes.resize(static_cast<size_t>(got));  // a file that shrank meanwhile
  return bytes;
}

}  // namespace vornel
