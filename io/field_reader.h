#pragma once
// Sequential reader of comma-separated fields, as "prefix.dat" and the user
// point files are written: fields end at a comma or a line end, wherever the
// line ends fall, so a record may span lines or share one.
#include <string>
#include <string_view>

namespace vornel {

class FieldReader {
 public:
  explicit FieldReader(std::string text) : text_(std::move(text)) {}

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
  bool AtLineEnd() const;
  void SkipLineEnd();
  void SkipBlanks();

  std::string text_;
  size_t pos_ = 0;
  int line_ = 1;
  // The last field ended at a line end (or none has been read): an empty
  // line that follows is skipped rather than read as an empty field.
  bool afterLineEnd_ = true;
};

}  // namespace vornel
