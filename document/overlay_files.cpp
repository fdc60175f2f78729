#include "document/overlay_files.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/field_reader.h"
#include "io/file_ops.h"
#include "io/files.h"
#include "settings/map_options.h"

namespace vornel {

namespace {

// The overlay files' fields on top of FieldReader, which ends a field only
// at a comma or a line end: here a number also ends at a blank, and what
// follows the blank in the same field is read as the next field.
class OverlayFields {
 public:
  explicit OverlayFields(std::string text) : r_(std::move(text)) {}
  explicit OverlayFields(FieldReader::Source source) : r_(std::move(source)) {}

  bool AtEnd() { return pending_.empty() && r_.AtEnd(); }
  // The line of the next field.
  int Line() {
    if (!pending_.empty()) return pendingLine_;
    r_.AtEnd();  // passes over blank lines before it
    return r_.Line();
  }
  // The line of the field read last.
  int LastLine() const { return lastLine_; }

  bool ReadText(std::string& value) {
    lastLine_ = Line();
    if (!pending_.empty()) {
      value = std::move(pending_);
      pending_.clear();
      return true;
    }
    return r_.ReadText(value);
  }

  bool ReadNumber(double& value) {
    value = 0;
    std::string field;
    if (!ReadText(field)) return false;
    const size_t cut = field.find_first_of(" \t");
    if (cut != std::string::npos) {
      const size_t rest = field.find_first_not_of(" \t", cut);
      if (rest != std::string::npos) {
        pending_ = field.substr(rest);
        pendingLine_ = lastLine_;
      }
      field.resize(cut);
    }
    return FieldReader(std::move(field)).ReadNumber(value);
  }

  // Passes over what is left of `line`: the next record starts on a line
  // of its own, so one bad value does not shift every record after it.
  void SkipRestOf(int line) {
    if (pendingLine_ == line) pending_.clear();
    std::string f;
    while (pending_.empty() && !r_.AtEnd() && r_.Line() == line) r_.ReadText(f);
  }

 private:
  FieldReader r_;
  std::string pending_;
  int pendingLine_ = 0;
  int lastLine_ = 0;
};

bool OnEarth(double lat, double lon) {
  return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90 && std::fabs(lon) <= 180;
}

// An overlay file read a piece at a time: the memory it takes does not
// grow with the file, whatever its lines and fields hold.
class OverlayFile {
 public:
  ~OverlayFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  Status Open(const std::string& path) {
    Expected<int> fd = OpenRegularFile(path);
    if (!fd) return Failure(path + ": " + fd.message());
    fd_ = *fd;
    struct stat st;
    if (::fstat(fd_, &st) == 0 && st.st_size > kMaxOverlayFileBytes)
      return Failure(path + ": the file is too large (" + std::to_string(st.st_size) + " bytes; at most " +
                     std::to_string(kMaxOverlayFileBytes) + ")");
    return {};
  }
  FieldReader::Source Source() {
    return [this](char* buffer, size_t size) -> size_t {
      for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) return 0;  // a read error ends the records
      }
    };
  }

 private:
  int fd_ = -1;
};

template <class Visit>
PointReadResult ReadPoints(OverlayFields& f, const Visit& visit) {
  PointReadResult res;
  while (!f.AtEnd()) {
    PointRecord p;
    p.line = f.Line();
    if (!f.ReadText(p.prefix) || !f.ReadText(p.text) || !f.ReadNumber(p.lat) || !f.ReadNumber(p.lon)) {
      res.badLine = p.line;
      break;
    }
    if (!OnEarth(p.lat, p.lon)) {
      ++res.offMap;
      continue;
    }
    ++res.points;
    visit(p);
  }
  return res;
}

template <class Visit>
LineReadResult ReadLines(OverlayFields& f, int detail, const Visit& visit) {
  LineReadResult res;
  bool afterBad = false;
  while (!f.AtEnd()) {
    LinePoint p;
    p.line = f.Line();
    if (!f.ReadNumber(p.code) || !f.ReadNumber(p.lon) || !f.ReadNumber(p.lat)) {
      ++res.badRecords;
      f.SkipRestOf(f.LastLine());
      afterBad = true;
      continue;
    }
    if (p.code <= detail) {
      ++res.detailSkipped;
      continue;
    }
    p.startsLine = p.code > 1000;
    // What the skipped record would have started or continued is not known:
    // the line does not run through it.
    p.afterSkipped = afterBad;
    afterBad = false;
    p.onMap = OnEarth(p.lat, p.lon);
    if (!p.onMap) ++res.offMap;
    ++res.points;
    if (!visit(p)) {
      res.stopped = true;
      break;
    }
  }
  return res;
}

}  // namespace

PointReadResult ReadPointText(std::string text, const std::function<void(const PointRecord&)>& visit) {
  OverlayFields f(std::move(text));
  return ReadPoints(f, visit);
}

PointReadResult ReadPointFile(const std::string& path, const std::function<void(const PointRecord&)>& visit) {
  OverlayFile file;
  if (Status s = file.Open(path); !s) {
    PointReadResult res;
    res.status = s;
    return res;
  }
  OverlayFields f(file.Source());
  return ReadPoints(f, visit);
}

LineReadResult ReadLineText(std::string text, int detail, const std::function<bool(const LinePoint&)>& visit) {
  OverlayFields f(std::move(text));
  return ReadLines(f, detail, visit);
}

LineReadResult ReadLineFile(const std::string& path, int detail, const std::function<bool(const LinePoint&)>& visit) {
  OverlayFile file;
  if (Status s = file.Open(path); !s) {
    LineReadResult res;
    res.status = s;
    return res;
  }
  OverlayFields f(file.Source());
  return ReadLines(f, detail, visit);
}

std::string PointReadReport(const PointReadResult& r, const std::string& path) {
  if (!r.status || r.badLine == 0) return {};
  std::string text = path + ": " + std::to_string(r.points) + (r.points == 1 ? " record" : " records") +
                     " drawn; the reading stopped at line " + std::to_string(r.badLine) +
                     ", whose record cannot be read";
  if (r.offMap > 0)
    text += " (" + std::to_string(r.offMap) + (r.offMap == 1 ? " record" : " records") + " off the globe passed over)";
  return text;
}

std::string NameFilter(const OverlayFileDialog& d) {
  const std::string f = d.filter;
  return f.substr(0, f.find('|'));
}

OverlayStyle StyleOf(OverlayCommand cmd, const SettingsRecord& rec) {
  switch (cmd) {
    case OverlayCommand::Points:
      return {LabelSide::None, rec.PointColor, false, 0, 0.96};
    case OverlayCommand::Prefix:
      return {LabelSide::Left, rec.PrefixColor, true, rec.PrefixFontSize, 0.96};
    case OverlayCommand::Text:
      return {LabelSide::Right, rec.TextColor, true, rec.TextFontSize, 0.9};
    case OverlayCommand::Lines:
      return {LabelSide::None, kLineColorInitial, false, 0, 0.96};
  }
  return {};
}

std::string LabelOf(OverlayCommand cmd, const PointRecord& p) {
  switch (cmd) {
    case OverlayCommand::Prefix: return p.prefix;
    case OverlayCommand::Text: return p.text;
    default: return {};
  }
}

double OverlayMaxDist(OverlayCommand cmd, const SettingsRecord& rec, double current) {
  if (!Options(rec).rim) return current;
  return StyleOf(cmd, rec).rimLimitFactor * rec.RangeKm;
}

}  // namespace vornel
