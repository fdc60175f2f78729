#include "io/field_reader.h"

#include <charconv>
#include <cstdio>

namespace vornel {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr size_t kPieceBytes = size_t(1) << 16;
}  // namespace

bool FieldReader::Have(size_t n) {
  while (buf_.size() - pos_ < n) {
    if (!source_) return false;
    // What has been read is dropped, so the buffer stays about a piece.
    if (pos_ > 0) {
      buf_.erase(0, pos_);
      pos_ = 0;
    }
    const size_t old = buf_.size();
    buf_.resize(old + kPieceBytes);
    const size_t got = source_(buf_.data() + old, kPieceBytes);
    buf_.resize(old + got);
    if (got == 0) source_ = nullptr;
  }
  return true;
}

bool FieldReader::AtLineEnd() { return Have() && (At() == '\n' || At() == '\r'); }

void FieldReader::SkipLineEnd() {
  if (At() == '\r' && Have(2) && At(1) == '\n') ++pos_;
  ++pos_;
  ++line_;
}

void FieldReader::SkipBlanks() {
  while (Have() && IsBlank(At())) ++pos_;
}

bool FieldReader::AtEnd() {
  // Blank lines between records are not fields.
  for (;;) {
    SkipBlanks();
    if (!Have()) return true;
    if (!AtLineEnd() || !afterLineEnd_) return false;
    SkipLineEnd();
  }
}

bool FieldReader::ReadText(std::string& value) {
  value.clear();
  if (afterLineEnd_ && AtEnd()) return false;
  SkipBlanks();
  // A comma at the very end of the text opens no field.
  if (!Have()) return false;
  auto keep = [&](char c) {
    if (value.size() < kMaxFieldChars) value += c;
  };
  if (At() == '"') {
    // A quoted field ends at its closing quote; an unclosed one at the line
    // end, so that a stray quote cannot swallow the rest of the file.
    ++pos_;
    while (Have() && At() != '"' && !AtLineEnd()) keep(buf_[pos_++]);
    if (Have() && At() == '"') ++pos_;
    // Anything after the closing quote up to the separator is not part of it.
    while (Have() && At() != ',' && !AtLineEnd()) ++pos_;
  } else {
    while (Have() && At() != ',' && !AtLineEnd()) keep(buf_[pos_++]);
    while (!value.empty() && IsBlank(value.back())) value.pop_back();
  }
  if (!Have()) {
    afterLineEnd_ = true;
  } else if (At() == ',') {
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
