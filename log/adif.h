#pragma once
// Reading ADIF logs (the .adi form): optional free text and header fields
// up to <EOH>, then records of fields, each record closed by <EOR>. An
// <EOH> before the first record ends the header even when the log opens
// with a tag. A
// field is <NAME:LENGTH> or <NAME:LENGTH:TYPE> followed by exactly LENGTH
// bytes of data, which may hold '<', '>' and line breaks; names and tags
// are in any case; text between fields is ignored. The parser takes its
// input in pieces of any size and keeps a bounded amount of it, so a log
// of any length streams through in fixed memory and linear time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/status.h"

namespace vornel {

// Longest tag (between '<' and '>') taken as one; a longer run is text.
inline constexpr size_t kAdifMaxTag = 128;
// The first this many bytes of a field's data are kept; the rest is
// passed over (a map needs short fields only).
inline constexpr size_t kAdifMaxKeptData = 1024;

class AdifParser {
 public:
  struct Field {
    std::string_view name;   // upper case
    std::string_view value;  // at most kAdifMaxKeptData bytes
    char type = 0;           // the type letter, upper case, or 0
    bool cut = false;        // the data was longer than what is kept
  };
  // Each field of a record as it completes; the record's end; the end of
  // the header (fields before it were the header's).
  struct Sink {
    std::function<void(const Field&)> field;
    std::function<void()> recordEnd;
    std::function<void()> headerEnd;
  };
  explicit AdifParser(Sink sink) : sink_(std::move(sink)) {}

  // The next piece of the input.
  void Feed(std::string_view bytes);
  // The input is over. Fields after the last <EOR> make one more record
  // (a log whose last <EOR> is missing); a field whose data runs past the
  // end of the input is lost and ends the reading with a reason.
  void Finish();

  // Why the reading ended early: empty while it has not.
  const std::string& Stopped() const { return stopped_; }
  // Tags that were neither a field nor <EOH>/<EOR>, or had a bad length.
  long long BadTags() const { return badTags_; }
  long long Records() const { return records_; }

 private:
  enum class State { Start, Text, Tag, Data };
  void Tag();
  void EndField();

  Sink sink_;
  State state_ = State::Start;
  std::string tag_;
  std::string name_;
  std::string value_;
  char type_ = 0;
  unsigned long long remaining_ = 0, length_ = 0;
  bool cut_ = false;
  bool hadHeader_ = false;   // the log opens with free text
  bool headerDone_ = false;  // <EOH> or a record was read
  bool fieldsPending_ = false;  // fields since the last record or header end
  size_t bomSeen_ = 0;
  long long badTags_ = 0, records_ = 0;
  std::string stopped_;
};

// Streams a file through `parser` (then Finish). Fails when it is not a
// regular file or cannot be read; the parser's own reasons are its
// Stopped().
Status ParseAdifFile(const std::string& path, AdifParser& parser);

}  // namespace vornel
