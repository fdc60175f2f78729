#pragma once
// Writing an output through a temporary name, so that a failed run never
// leaves a half-written file in the program's folder.
#include <cstdio>
#include <string>

namespace vornel::data {

template <class WriteFn>
bool ReplaceFile(const std::string& path, WriteFn write, std::string& error) {
  const std::string temp = path + ".part";
  if (!write(temp, error)) {
    std::remove(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path;
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace vornel::data
