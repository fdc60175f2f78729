#pragma once
// Sequential reader of comma-separated fields, as "prefix.dat" and the user
// point files are written: fields end at a comma or a line end, wherever the
// line ends fall, so a record may span lines or share one. The text comes
// whole or from a source read a piece at a time, so a file of any size is
// read in the memory of a piece and one field.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vornel {

class FieldReader {
 public:
  // Fills `buffer` with up to `size` further bytes; 0 at the end.
  using Source = std::function<size_t(char* buffer, size_t size)>;
  // A field is cut to this many characters; the rest of it is passed over.
  static constexpr size_t kMaxFieldChars = 300;

  explicit FieldReader(std::string text) : buf_(std::move(text)) {}
  explicit FieldReader(Source source) : source_(std::move(source)) {}

  // True when no field is left (only blanks and line ends remain). Test it
  // before each record: an empty text has no records.
  bool AtEnd();

  // Reads the next field as text. Blanks before it are skipped; a field in
  // double quotes may hold commas and loses its quotes; an unquoted field
  // loses its trailing blanks. False only when no field is left.
  bool ReadText(std::string& value);

  // Reads the next field as a decimal number with a point ("36.5", "-138",
  // "1.5E3"). The field is consumed either way; false (and `value` 0) when
  // it is missing or is not a whole number.
  bool ReadNumber(double& value);

  // The 1-based line on which the next field starts, for messages.
  int Line() const { return line_; }

 private:
  // Whether `n` more characters are there to look at, reading on if needed.
  bool Have(size_t n = 1);
  char At(size_t k = 0) const { return buf_[pos_ + k]; }
  bool AtLineEnd();
  void SkipLineEnd();
  void SkipBlanks();

  std::string buf_;
  size_t pos_ = 0;
  Source source_;
  int line_ = 1;
  // The last field ended at a line end (or none has been read): an empty
  // line that follows is skipped rather than read as an empty field.
  bool afterLineEnd_ = true;
};

}  // namespace vornel
