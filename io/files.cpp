#include "io/files.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

bool ReadTextFile(const std::string& path, std::string& text, std::string* error) {
  text.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  const bool ok = !std::ferror(f);
  if (!ok && error) *error = std::strerror(errno);
  std::fclose(f);
  return ok;
}

}  // namespace vornel
