#pragma once
// "VRN.SET": a file of 186-byte records of which only record 1 is used.
// It is opened at start-up and kept open on one channel until the exit.
#include <cstdint>
#include <string>
#include <vector>

#include "io/file_ops.h"
#include "settings/record.h"

namespace vornel {

inline constexpr const char* kSettingsFileName = "VRN.SET";
// A settings file is one record, perhaps with a few more another program
// keeps there; a file beyond this size is read but never rewritten.
inline constexpr long long kMaxSettingsFileBytes = 1LL << 20;

// Every write replaces the whole file through a temporary file (see
// ReplaceFile), so a failed save leaves the last good record whole; the
// channel is opened again on the new file after each save. A save keeps
// the bytes after record 1, and a "VRN.SET" that is a link is replaced by
// a file of its own: the link's target is never written.
class SettingsFile {
 public:
  SettingsFile() = default;
  explicit SettingsFile(FileOps ops) : ops_(std::move(ops)) {}
  ~SettingsFile();
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  // Creates the file with the defaults when it is missing, then opens it and
  // reads record 1 into `rec`. Never fails hard: when the file cannot be
  // created, opened or read, `rec` holds the defaults (or what could be
  // read, completed with defaults) and the failure says what went wrong.
  // A file that could not be created
  // is created by the next successful Save.
  Status Open(const std::string& folder, SettingsRecord& rec);

  // Writes the whole record as record 1. Fails (naming the file and the
  // reason) when the file is read-only or the write fails; the file then
  // keeps its last saved record.
  Status Save(const SettingsRecord& rec);
  // Reads record 1 again; `rec` is unchanged when the file cannot be read.
  Status Reload(SettingsRecord& rec);
  // Reads record 1 back, replaces the window geometry, writes it. When the
  // record cannot be read back nothing is written (the in-memory record
  // may hold changes that were never saved) and `rec` is unchanged.
  Status StoreWindow(SettingsRecord& rec, int16_t top, int16_t left, int16_t width, int16_t height);

  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // False when the file exists but may not be written, or the folder could
  // not be used at all.
  bool IsWritable() const { return writable_; }
  const std::string& Path() const { return path_; }

 private:
  bool Reopen();
  // Appends what the open file holds after record 1.
  Status ReadRest(std::vector<uint8_t>& bytes) const;

  FileOps ops_;
  int fd_ = -1;
  bool writable_ = false;
  // The file exists but may not be written (or is no file at all): saves
  // are refused rather than put over it.
  bool readOnly_ = false;
  std::string path_;
};

// A one-record file of the same layout (the companion file of a bitmap),
// written whole through a temporary file as the settings file is.
Status WriteRecordFile(const std::string& path, const SettingsRecord& rec, const FileOps& ops = {});
// Reads record 1 of a regular file; a short file is completed with the
// defaults.
Expected<SettingsRecord> ReadRecordFile(const std::string& path);

}  // namespace vornel
