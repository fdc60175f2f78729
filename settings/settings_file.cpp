#include "settings/settings_file.h"

#include "io/files.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace vornel {

namespace {

std::string ErrnoText() { return std::strerror(errno); }

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Reads record 1; a short file is completed with the defaults.
bool ReadFirst(std::FILE* f, SettingsRecord& rec) {
  RecordBytes bytes{};
  if (std::fseek(f, 0, SEEK_SET) != 0) return false;
  size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  if (std::ferror(f)) {
    std::clearerr(f);
    return false;
  }
  rec = DecodeRecord(bytes.data(), n);
  return true;
}

bool WriteFirst(std::FILE* f, const SettingsRecord& rec) {
  RecordBytes bytes = EncodeRecord(rec);
  if (std::fseek(f, 0, SEEK_SET) != 0) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return false;
  return std::fflush(f) == 0;
}

}  // namespace

SettingsFile::~SettingsFile() { Close(); }

void SettingsFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  writable_ = false;
}

std::string SettingsFile::Open(const std::string& folder, SettingsRecord& rec) {
  Close();
  path_ = JoinPath(folder, kSettingsFileName);
  rec = SettingsRecord{};
  if (!Exists(path_)) {
    std::string error;
    if (!WriteRecordFile(path_, rec, &error)) return path_ + ": " + error;
  }
  file_ = std::fopen(path_.c_str(), "r+b");
  writable_ = file_ != nullptr;
  std::string problem;
  if (!file_) {
    problem = path_ + ": " + ErrnoText();
    file_ = std::fopen(path_.c_str(), "rb");  // still use what it holds
  }
  if (!file_) return problem;
  if (!ReadFirst(file_, rec)) {
    rec = SettingsRecord{};
    if (problem.empty()) problem = path_ + ": " + ErrnoText();
  }
  return problem;
}

bool SettingsFile::Save(const SettingsRecord& rec, std::string* error) {
  if (!file_ || !writable_) {
    if (error) *error = path_ + ": the file is not open for writing";
    return false;
  }
  if (!WriteFirst(file_, rec)) {
    if (error) *error = path_ + ": " + ErrnoText();
    return false;
  }
  return true;
}

bool SettingsFile::Reload(SettingsRecord& rec) { return file_ && ReadFirst(file_, rec); }

bool SettingsFile::StoreWindow(SettingsRecord& rec, int16_t top, int16_t left, int16_t width,
                               int16_t height, std::string* error) {
  Reload(rec);
  rec.WindowTop = top;
  rec.WindowLeft = left;
  rec.WindowWidth = width;
  rec.WindowHeight = height;
  return Save(rec, error);
}

bool WriteRecordFile(const std::string& path, const SettingsRecord& rec, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = ErrnoText();
    return false;
  }
  bool ok = WriteFirst(f, rec);
  if (!ok && error) *error = ErrnoText();
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    if (error) *error = ErrnoText();
  }
  return ok;
}

bool ReadRecordFile(const std::string& path, SettingsRecord& rec, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = ErrnoText();
    return false;
  }
  bool ok = ReadFirst(f, rec);
  if (!ok && error) *error = ErrnoText();
  std::fclose(f);
  return ok;
}

}  // namespace vornel
