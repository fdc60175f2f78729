#pragma once
// "VRN.SET": a file of 186-byte records of which only record 1 is used.
// It is opened at start-up and kept open on one channel until the exit.
#include <cstdio>
#include <string>

#include "settings/record.h"

namespace vornel {

inline constexpr const char* kSettingsFileName = "VRN.SET";

class SettingsFile {
 public:
  SettingsFile() = default;
  ~SettingsFile();
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  // Creates the file with the defaults when it is missing, then opens it and
  // reads record 1 into `rec`. Never fails hard: when the file cannot be
  // created, opened or read, `rec` holds the defaults (or what could be
  // read, completed with defaults) and the returned text says what went
  // wrong; empty text means all is well.
  std::string Open(const std::string& folder, SettingsRecord& rec);

  // Writes the whole record as record 1. False (with `error` set) when the
  // file is not writable.
  bool Save(const SettingsRecord& rec, std::string* error = nullptr);
  // Reads record 1 again; false when there is no open file.
  bool Reload(SettingsRecord& rec);
  // Reads record 1 back, replaces the window geometry, writes it.
  bool StoreWindow(SettingsRecord& rec, int16_t top, int16_t left, int16_t width, int16_t height,
                   std::string* error = nullptr);

  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  bool IsWritable() const { return writable_; }
  const std::string& Path() const { return path_; }

 private:
  std::FILE* file_ = nullptr;
  bool writable_ = false;
  std::string path_;
};

// A one-record file of the same layout (the companion file of a bitmap).
bool WriteRecordFile(const std::string& path, const SettingsRecord& rec, std::string* error = nullptr);
bool ReadRecordFile(const std::string& path, SettingsRecord& rec, std::string* error = nullptr);

}  // namespace vornel
