#include "render/font_match_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

#include "io/file_ops.h"
#include "io/files.h"

namespace vornel {

namespace {

constexpr std::string_view kHeader = "vornel font matches 1";
// A record holds some hundred lines; anything far beyond is not one.
constexpr uint64_t kMaxRecordBytes = 256 * 1024;
constexpr size_t kMaxStamps = 10000;
constexpr size_t kMaxText = 4096;
// A path written this recently may still be changing while fontconfig
// reads it: such an answer is used but not recorded.
constexpr time_t kSettleSeconds = 2;

// The variables fontconfig reads for its configuration, folders and the
// default language of a match.
constexpr const char* kVariables[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG",
                                      "LC_ALL",          "LC_CTYPE",        "LANG",               "HOME",
                                      "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CACHE_HOME",     "XDG_DATA_DIRS"};

// Printable text of a line: no control characters (a tab or line break
// would split the record's lines).
bool PlainText(std::string_view s) {
  if (s.size() > kMaxText) return false;
  return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}
bool AbsolutePath(std::string_view s) { return !s.empty() && s.front() == '/' && PlainText(s); }
bool StampWord(std::string_view s) {
  if (s == "-") return true;
  if (s.size() < 2 || s.size() > 100 || (s[0] != 'f' && s[0] != 'd' && s[0] != 'o')) return false;
  return std::all_of(s.begin() + 1, s.end(), [](char c) { return (c >= '0' && c <= '9') || c == ':' || c == '.'; });
}

std::string Stamp(const struct stat& st) {
  const char kind = S_ISREG(st.st_mode) ? 'f' : S_ISDIR(st.st_mode) ? 'd' : 'o';
  auto time = [](const struct timespec& t) { return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec); };
  return kind + std::to_string(st.st_size) + ":" + time(st.st_mtim) + ":" + time(st.st_ctim) + ":" +
         std::to_string(st.st_ino) + ":" + std::to_string(st.st_dev);
}

// An absolute folder from a variable, as the XDG rules want it (a relative
// one is ignored).
std::string AbsoluteVariable(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] == '/' ? std::string(v) : std::string();
}

}  // namespace

std::string PathStamp(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "-";
  return Stamp(st);
}

std::vector<std::string> FontEnvironment() {
  std::vector<std::string> env;
  for (const char* name : kVariables) {
    const char* v = std::getenv(name);
    env.push_back(v ? std::string(name) + "=" + v : std::string(name));
  }
  return env;
}

std::string FontCacheText(const FontCacheRecord& r) {
  std::string text(kHeader);
  text += "\nfontconfig " + std::to_string(r.fontconfigVersion) + "\n";
  for (const std::string& e : r.environment) text += "env " + e + "\n";
  for (const auto& [path, stamp] : r.stamps) text += "stamp " + stamp + "\t" + path + "\n";
  text += "regular " + r.matches.regular.file + "\nregular-note " + r.matches.regular.note + "\n";
  text += "bold " + r.matches.bold.file + "\nbold-note " + r.matches.bold.note + "\nend\n";
  return text;
}

std::optional<FontCacheRecord> ParseFontCache(std::string_view text) {
  if (text.size() > kMaxRecordBytes || text.empty() || text.back() != '\n') return std::nullopt;
  FontCacheRecord r;
  bool version = false, ended = false;
  bool seen[4] = {};  // regular, regular-note, bold, bold-note
  size_t at = 0;
  for (int n = 0; at < text.size(); ++n) {
    const size_t end = text.find('\n', at);
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (ended) return std::nullopt;  // nothing after the end
    if (n == 0) {
      if (line != kHeader) return std::nullopt;
      continue;
    }
    if (line == "end") {
      ended = true;
      continue;
    }
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, space), value = line.substr(space + 1);
    if (key == "fontconfig") {
      if (version || value.empty() || value.size() > 9) return std::nullopt;
      const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), r.fontconfigVersion);
      if (ec != std::errc() || p != value.data() + value.size() || r.fontconfigVersion < 0) return std::nullopt;
      version = true;
    } else if (key == "env") {
      if (value.empty() || !PlainText(value)) return std::nullopt;
      r.environment.emplace_back(value);
    } else if (key == "stamp") {
      const size_t tab = value.find('\t');
      if (tab == std::string_view::npos || r.stamps.size() >= kMaxStamps) return std::nullopt;
      const std::string_view stamp = value.substr(0, tab), path = value.substr(tab + 1);
      if (!StampWord(stamp) || !AbsolutePath(path)) return std::nullopt;
      r.stamps.emplace_back(std::string(path), std::string(stamp));
    } else {
      static constexpr std::string_view kFaces[4] = {"regular", "regular-note", "bold", "bold-note"};
      const auto* it = std::find(std::begin(kFaces), std::end(kFaces), key);
      if (it == std::end(kFaces)) return std::nullopt;
      const size_t k = size_t(it - std::begin(kFaces));
      if (seen[k] || !PlainText(value)) return std::nullopt;
      seen[k] = true;
      FontMatch& m = k < 2 ? r.matches.regular : r.matches.bold;
      (k % 2 ? m.note : m.file) = std::string(value);
    }
  }
  if (!ended || !version || !std::all_of(std::begin(seen), std::end(seen), [](bool b) { return b; }))
    return std::nullopt;
  // A face is a file the record watches.
  for (const FontMatch* m : {&r.matches.regular, &r.matches.bold}) {
    if (m->file.empty()) continue;
    if (!AbsolutePath(m->file) ||
        std::none_of(r.stamps.begin(), r.stamps.end(), [&](const auto& s) { return s.first == m->file; }))
      return std::nullopt;
  }
  return r;
}

bool StillHolds(const FontCacheRecord& r, int fontconfigVersion) {
  if (r.fontconfigVersion != fontconfigVersion || r.environment != FontEnvironment()) return false;
  return std::all_of(r.stamps.begin(), r.stamps.end(),
                     [](const auto& s) { return PathStamp(s.first) == s.second; });
}

std::string FontCachePath() {
  std::string base = AbsoluteVariable("XDG_CACHE_HOME");
  if (base.empty()) {
    const std::string home = AbsoluteVariable("HOME");
    if (home.empty()) return {};
    base = JoinPath(home, ".cache");
  }
  return JoinPath(JoinPath(base, "vornel"), "fonts");
}

FontMatches CachedFontMatches(const std::string& path, int fontconfigVersion, const FontResolver& resolve) {
  if (!path.empty()) {
    if (const Expected<std::vector<uint8_t>> bytes = ReadFileBytes(path, kMaxRecordBytes)) {
      const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
      if (const std::optional<FontCacheRecord> r = ParseFontCache(text); r && StillHolds(*r, fontconfigVersion))
        return r->matches;
    }
  }
  const time_t started = std::time(nullptr);
  std::vector<std::string> watched;
  FontCacheRecord r;
  r.fontconfigVersion = fontconfigVersion;
  r.environment = FontEnvironment();
  r.matches = resolve(watched);
  if (path.empty()) return r.matches;
  for (const FontMatch* m : {&r.matches.regular, &r.matches.bold})
    if (!m->file.empty()) watched.push_back(m->file);
  bool settled = true;
  for (const std::string& p : std::set<std::string>(watched.begin(), watched.end())) {
    if (!AbsolutePath(p)) return r.matches;  // a path the record cannot hold
    struct stat st;
    if (::stat(p.c_str(), &st) == 0) {
      settled = settled && st.st_mtim.tv_sec + kSettleSeconds < started;
      r.stamps.emplace_back(p, Stamp(st));
    } else {
      r.stamps.emplace_back(p, "-");
    }
  }
  const std::string text = FontCacheText(r);
  // Only a record that reads back as itself is kept (an environment value
  // with a line break in it cannot be recorded).
  if (!settled || !ParseFontCache(text)) return r.matches;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  (void)ReplaceFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return r.matches;
}

}  // namespace vornel
