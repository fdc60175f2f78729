#include "log/adif.h"
#include "core/text.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace vornel {

namespace {

// A field name: not empty, none of the characters ADIF keeps out of names.
bool GoodName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (c == ',' || c == ':' || c == '{' || c == '}' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// Digits only, saturating far beyond any file.
bool ParseLength(std::string_view s, unsigned long long& value) {
  s = TrimSpace(s);
  if (s.empty()) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    if (value < (1ULL << 60)) value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

constexpr unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};

}  // namespace

void AdifParser::Feed(std::string_view bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n && stopped_.empty()) {
    switch (state_) {
      case State::Start: {
        // A UTF-8 byte-order mark is not text; then a log that does not
        // begin with a tag begins with its header.
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (bomSeen_ < 3 && c == kBom[bomSeen_]) {
          ++bomSeen_;
          ++i;
          break;
        }
        hadHeader_ = c != '<';
        state_ = State::Text;
        break;
      }
      case State::Text: {
        const void* lt = std::memchr(bytes.data() + i, '<', n - i);
        if (!lt) {
          i = n;
          break;
        }
        i = static_cast<size_t>(static_cast<const char*>(lt) - bytes.data()) + 1;
        tag_.clear();
        state_ = State::Tag;
        break;
      }
      case State::Tag: {
        const char c = bytes[i++];
        if (c == '>') {
          Tag();
        } else if (c == '<') {
          // What came before was text with a '<' in it; a tag starts here.
          ++badTags_;
          tag_.clear();
        } else if (tag_.size() >= kAdifMaxTag) {
          ++badTags_;
          state_ = State::Text;
        } else {
          tag_.push_back(c);
        }
        break;
      }
      case State::Data: {
        const size_t take = static_cast<size_t>(std::min<unsigned long long>(remaining_, n - i));
        const size_t room = kAdifMaxKeptData - value_.size();
        if (take > room) cut_ = true;
        value_.append(bytes.data() + i, std::min(take, room));
        i += take;
        remaining_ -= take;
        if (remaining_ == 0) EndField();
        break;
      }
    }
  }
}

void AdifParser::Tag() {
  state_ = State::Text;
  const std::string_view tag(tag_);
  const size_t colon = tag.find(':');
  const std::string name = AsciiUpper(TrimSpace(tag.substr(0, colon)));
  unsigned long long length = 0;
  char type = 0;
  if (colon != std::string_view::npos) {
    const std::string_view rest = tag.substr(colon + 1);
    const size_t colon2 = rest.find(':');
    if (!ParseLength(rest.substr(0, colon2), length) || !GoodName(name)) {
      ++badTags_;
      return;
    }
    if (colon2 != std::string_view::npos) {
      const std::string_view t = TrimSpace(rest.substr(colon2 + 1));
      if (!t.empty()) type = static_cast<char>(std::toupper(static_cast<unsigned char>(t.front())));
    }
  }
  if ((name == "EOR" || name == "EOH") && length == 0) {
    if (name == "EOH") {
      // A second <EOH>, or one after records, closes nothing.
      if (headerDone_ || records_ > 0) return;
      headerDone_ = true;
      fieldsPending_ = false;
      if (sink_.headerEnd) sink_.headerEnd();
      return;
    }
    // A log without a header whose first record does not begin at its
    // first byte reads as one that opens with free text: its fields so far
    // were the record's.
    headerDone_ = true;
    fieldsPending_ = false;
    ++records_;
    if (sink_.recordEnd) sink_.recordEnd();
    return;
  }
  if (colon == std::string_view::npos) {
    ++badTags_;  // a tag without a length that is no marker
    return;
  }
  name_ = name;
  type_ = type;
  value_.clear();
  cut_ = false;
  length_ = remaining_ = length;
  if (length == 0) {
    EndField();
  } else {
    state_ = State::Data;
  }
}

void AdifParser::EndField() {
  state_ = State::Text;
  fieldsPending_ = true;
  if (sink_.field) sink_.field(Field{name_, value_, type_, cut_});
}

void AdifParser::Finish() {
  if (!stopped_.empty()) return;
  if (state_ == State::Data) {
    stopped_ = "record " + std::to_string(records_ + 1) + ": " + name_ + " gives " + std::to_string(length_) +
               " characters, the file ends after " + std::to_string(length_ - remaining_);
    return;
  }
  if (state_ == State::Tag) ++badTags_;
  // Fields after the last record; in a log that opens with free text and
  // has no <EOH> they are the header's.
  if (fieldsPending_ && (headerDone_ || !hadHeader_)) {
    ++records_;
    if (sink_.recordEnd) sink_.recordEnd();
  }
  fieldsPending_ = false;
  state_ = State::Text;
}

Status ParseAdifFile(const std::string& path, AdifParser& parser) {
  auto fail = [](const std::string& why) { return Failure(why); };
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return fail("no such file: " + path);
  if (!std::filesystem::is_regular_file(status)) return fail("not a regular file: " + path);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return fail("cannot open " + path + ": " + std::strerror(errno));
  std::vector<char> buf(1 << 16);
  for (;;) {
    const size_t got = std::fread(buf.data(), 1, buf.size(), f.get());
    if (got > 0) parser.Feed(std::string_view(buf.data(), got));
    if (got < buf.size()) break;
    if (!parser.Stopped().empty()) break;
  }
  if (std::ferror(f.get())) return fail("cannot read " + path);
  parser.Finish();
  return {};
}

}  // namespace vornel
