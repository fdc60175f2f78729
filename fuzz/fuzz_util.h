#pragma once
// Shared bits of the fuzz targets: a failed expectation stops the run with a
// message (libFuzzer then keeps the input), and a scratch file for readers
// that take a path.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vornel::fuzz {

inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "expectation failed: %s\n", what);
  std::abort();
}

// A folder of this process in the system's temporary folder, made once.
inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    auto dir = std::filesystem::temp_directory_path() / ("vornel-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
  }();
  return folder;
}

inline void WriteScratch(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr, "cannot create the scratch file");
  if (size) Check(std::fwrite(data, 1, size, f) == size, "cannot write the scratch file");
  Check(std::fclose(f) == 0, "cannot close the scratch file");
}

}  // namespace vornel::fuzz
