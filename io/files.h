#pragma once
// File helpers shared by every reader and writer. Failures are told as
// everywhere else (core/status.h): the reason comes with the result.
#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"

namespace vornel {

// Joins a folder and a file name with the platform's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

// The path of `name` in `folder`: the exact name when it exists, else a file
// whose name differs only in letter case (files copied from other systems
// often come in capitals). Empty when there is none.
std::string FindFileInFolder(const std::string& folder, const std::string& name);

// The whole content of a regular file.
Expected<std::string> ReadTextFile(const std::string& path);
// The whole content of a regular file of at most `maxBytes` bytes. Pipes
// and devices are refused without waiting on them.
Expected<std::vector<uint8_t>> ReadFileBytes(const std::string& path, uint64_t maxBytes);

}  // namespace vornel
