#pragma once
// File helpers shared by every reader and writer. File operations report
// failure one way throughout the program: they return false and, when
// `error` is given, put the reason there.
#include <string>

namespace vornel {

// Joins a folder and a file name with the platform's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

// The path of `name` in `folder`: the exact name when it exists, else a file
// whose name differs only in letter case (files copied from other systems
// often come in capitals). Empty when there is none.
std::string FindFileInFolder(const std::string& folder, const std::string& name);

// Reads a whole file into `text`.
bool ReadTextFile(const std::string& path, std::string& text, std::string* error = nullptr);

}  // namespace vornel
