#include "io/field_reader.h"


#include <charconv>
#include <cstdio>

namespace vornel {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

bool FieldReader::AtLineEnd() const {
  return pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r');
}

void FieldReader::SkipLineEnd() {
  if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
  ++pos_;
  ++line_;
}

void FieldReader::SkipBlanks() {
  while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
}

bool FieldReader::AtEnd() {
  // Blank lines between records are not fields.
  for (;;) {
    SkipBlanks();
    if (pos_ >= text_.size()) return true;
    if (!AtLineEnd() || !afterLineEnd_) return false;
    SkipLineEnd();
  }
}

bool FieldReader::ReadText(std::string& value) {
  value.clear();
  if (afterLineEnd_ && AtEnd()) return false;
  SkipBlanks();
  // A comma at the very end of the text opens no field.
  if (pos_ >= text_.size()) return false;
  if (text_[pos_] == '"') {
    // A quoted field ends at its closing quote; an unclosed one at the line
    // end, so that a stray quote cannot swallow the rest of the file.
    ++pos_;
    while (pos_ < text_.size() && text_[pos_] != '"' && !AtLineEnd()) value += text_[pos_++];
    if (pos_ < text_.size() && text_[pos_] == '"') ++pos_;
    // Anything after the closing quote up to the separator is not part of it.
    while (pos_ < text_.size() && text_[pos_] != ',' && !AtLineEnd()) ++pos_;
  } else {
    while (pos_ < text_.size() && text_[pos_] != ',' && !AtLineEnd()) value += text_[pos_++];
    while (!value.empty() && IsBlank(value.back())) value.pop_back();
  }
  if (pos_ >= text_.size()) {
    afterLineEnd_ = true;
  } else if (text_[pos_] == ',') {
    ++pos_;
    afterLineEnd_ = false;
  } else {
    SkipLineEnd();
    afterLineEnd_ = true;
  }
  return true;
}

bool FieldReader::ReadNumber(double& value) {
  value = 0;
  std::string field;
  if (!ReadText(field)) return false;
  const char* p = field.data();
  const char* end = p + field.size();
  const bool plus = p != end && *p == '+';
  if (plus) ++p;
  // from_chars would also take "inf" and "nan"; a number starts with a
  // digit or a point after at most one sign.
  const char* q = (!plus && p != end && *p == '-') ? p + 1 : p;
  if (q == end || !(*q == '.' || (*q >= '0' && *q <= '9'))) return false;
  double v = 0;
  auto [stop, ec] = std::from_chars(p, end, v, std::chars_format::general);
  if (ec != std::errc() || stop != end) return false;
  value = v;
  return true;
}

}  // namespace vornel
