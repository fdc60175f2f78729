#pragma once
// The prefix database: the prefix list "prefix.dat" read into the list that
// the toolbar's combo box shows, and its index "pfx.tmp" of fixed 57-byte
// records in the program's folder, looked up by list position.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"

namespace vornel {

inline constexpr const char* kPrefixListFileName = "prefix.dat";
inline constexpr const char* kPrefixIndexFileName = "pfx.tmp";

constexpr int kPrefixRecordSize = 57;
constexpr int kPrefixChars = 12;
constexpr int kPrefixNameChars = 35;
// A prefix list is a few hundred kilobytes; anything far larger is not one.
constexpr long long kMaxPrefixListBytes = 8LL << 20;
using PrefixRecordBytes = std::array<uint8_t, kPrefixRecordSize>;

// One record of "pfx.tmp", little-endian and packed:
//   offset  0  12 chars  Prefix         blank-padded or cut
//   offset 12  35 chars  PrefixName     blank-padded or cut
//   offset 47  int16     PrefixNameLen  characters of the name as read
//   offset 49  float     PrefixLat      degrees, north positive
//   offset 53  float     PrefixLon      degrees, east positive
// Texts are bytes of the 8-bit code page (see dx/ansi_text.h).
struct PrefixRecord {
  std::array<char, kPrefixChars> Prefix;
  std::array<char, kPrefixNameChars> PrefixName;
  int16_t PrefixNameLen = 0;  // may exceed 35
  float PrefixLat = 0;
  float PrefixLon = 0;

  PrefixRecord() {
    Prefix.fill(' ');
    PrefixName.fill(' ');
  }
  // The 12-character field with its blanks, as the list shows it.
  std::string PrefixText() const { return std::string(Prefix.begin(), Prefix.end()); }
  // The name cut to its stored length: at most 35 characters, none for a
  // negative length.
  std::string NameText() const;
  bool operator==(const PrefixRecord&) const = default;
};

// A record from the fields as read: texts padded with blanks or cut, the
// name length as read (held at 32767, the most its field takes).
PrefixRecord MakePrefixRecord(std::string_view prefix, std::string_view name, float lat, float lon);
PrefixRecordBytes EncodePrefixRecord(const PrefixRecord& rec);
// `data` holds kPrefixRecordSize bytes.
PrefixRecord DecodePrefixRecord(const uint8_t* data);

// Whether (lat, lon) is a position on the globe (finite, |lat| <= 90,
// |lon| <= 180), and why not.
Status CheckPosition(double lat, double lon);

// The records of a prefix list's text, in file order, one a line: prefix,
// name, latitude, longitude. A line is left out, with a line in
// `problems`, when it has not four fields, when its latitude or longitude
// is not a number or not on the globe, or when its prefix is empty; the
// next line is read as the next record all the same. Trailing blanks of an unquoted text are not part of
// it. A text that is well-formed UTF-8 is converted to the 8-bit code page
// first (characters it lacks become '?'), any other is taken as that code
// page.
struct PrefixList {
  std::vector<PrefixRecord> records;
  std::vector<std::string> problems;  // at most kMaxProblems kept
  int refused = 0;                    // records left out, all counted
  static constexpr int kMaxProblems = 100;
};
PrefixList ParsePrefixList(std::string_view text);
// Fails when records were left out, naming how many and the first few
// with their lines (`listPath` names the file).
Status ListStatus(const PrefixList& list, const std::string& listPath);

class PrefixDatabase {
 public:
  PrefixDatabase() = default;
  // Closes the index and leaves the file; the exit deletes it.
  ~PrefixDatabase();
  PrefixDatabase(const PrefixDatabase&) = delete;
  PrefixDatabase& operator=(const PrefixDatabase&) = delete;

  // Reads `folder`/"prefix.dat" and writes every record into
  // `folder`/"pfx.tmp" (emptied first), which stays open for lookups.
  // - No "prefix.dat": an empty list, no index file, done.
  // - An empty one: an empty list and an empty index file, done.
  // - One that cannot be read, is not a regular file or is larger than
  //   kMaxPrefixListBytes: an empty list, no index file, failed.
  // - Records left out (see ParsePrefixList): the good ones are listed,
  //   and the failure names the first few (ListStatus).
  // When "pfx.tmp" cannot be written (folder not writable, the name taken
  // by a folder, a link or a file with other names) the records are kept
  // in memory instead and lookups work the same; that is not an error
  // (IndexInMemory, IndexNote). Nothing is written outside `folder`.
  Status LoadPrefixDatabase(const std::string& folder);
  // The same with "prefix.dat" from `listFolder` and "pfx.tmp" in
  // `indexFolder` (an installed program's data folder is not writable).
  Status LoadPrefixDatabase(const std::string& listFolder, const std::string& indexFolder);

  // The 12-character prefixes in file order: entry i is record i + 1.
  const std::vector<std::string>& Prefixes() const { return prefixes_; }
  int Count() const { return static_cast<int>(prefixes_.size()); }

  // Reads the record of list position `position` (from 0). Position -1
  // (nothing selected) reads nothing and fails with an empty message; a
  // position outside the list, an unreadable or damaged record fails with
  // the reason.
  Expected<PrefixRecord> Lookup(int position) const;

  bool IndexInMemory() const { return inMemory_; }
  // Why the index is in memory; empty when it is in "pfx.tmp".
  const std::string& IndexNote() const { return indexNote_; }
  const std::string& IndexPath() const { return indexPath_; }
  // Records left out by the last load.
  const std::vector<std::string>& Problems() const { return problems_; }
  int RefusedCount() const { return refused_; }

  // Closes "pfx.tmp" (the file stays); the list and the memory index stay.
  void Close();

 private:
  void Reset();
  bool WriteIndex(const std::vector<PrefixRecord>& records);

  std::vector<std::string> prefixes_;
  std::vector<PrefixRecordBytes> memory_;
  std::vector<std::string> problems_;
  int refused_ = 0;
  std::FILE* file_ = nullptr;
  bool inMemory_ = false;
  std::string indexPath_;
  std::string indexNote_;
};

// Deletes `folder`/"pfx.tmp" at the exit. Done when it is gone (or was not
// there); a folder of that name is left alone.
Status DeletePrefixIndex(const std::string& folder);

}  // namespace vornel
