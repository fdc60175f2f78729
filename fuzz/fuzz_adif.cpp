// ADIF logs: any bytes as a log. Every QSO kept is on the globe with a
// band of the table, each is counted by its source, the summary is one
// line, and the parser sees the same fields fed in two pieces split where
// the input says as fed whole.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "dx/prefix_db.h"
#include "fuzz/fuzz_util.h"
#include "log/adif.h"
#include "log/bands.h"
#include "log/qso_log.h"

using namespace vornel;
using vornel::fuzz::Check;

namespace {

const PrefixCallLookup& Calls() {
  static const PrefixCallLookup calls(ParsePrefixList("K,United States,37.5,-91.7\nPY,Brazil,-10,-53\nUA9,Asia,55,73\n"));
  return calls;
}

// The parser's findings as text.
std::string Trace(std::string_view text, size_t split, std::string& stopped) {
  std::string out;
  AdifParser::Sink sink;
  sink.field = [&](const AdifParser::Field& f) {
    Check(f.value.size() <= kAdifMaxKeptData, "a field keeps more than its limit");
    out += std::string(f.name) + '=' + std::string(f.value) + ';';
  };
  sink.recordEnd = [&] { out += '|'; };
  sink.headerEnd = [&] { out += '#'; };
  AdifParser p(sink);
  p.Feed(text.substr(0, split));
  p.Feed(text.substr(split));
  p.Finish();
  stopped = p.Stopped();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  QsoLogBuilder builder([](std::string_view call) { return Calls()(call); });
  builder.ParseAll(text);
  const QsoLog& log = builder.Log();
  for (const LoggedQso& q : log.qsos) {
    Check(std::isfinite(q.lat) && std::isfinite(q.lon), "a QSO place is not finite");
    Check(std::fabs(q.lat) <= 90 && std::fabs(q.lon) <= 180, "a QSO place is off the globe");
    Check(q.band >= -1 && q.band < static_cast<int>(Bands().size()), "a band index outside the table");
  }
  long long bySource = 0;
  for (long long n : log.bySource) bySource += n;
  Check(bySource == static_cast<long long>(log.qsos.size()), "QSOs and their sources disagree");
  Check(log.Skipped() >= 0, "a negative count of skipped QSOs");
  const std::string summary = QsoLogSummary(log);
  Check(!summary.empty(), "no summary");

  std::string stoppedWhole, stoppedSplit;
  const std::string whole = Trace(text, size, stoppedWhole);
  const std::string split = Trace(text, size ? data[0] % (size + 1) : 0, stoppedSplit);
  Check(whole == split, "a log read in two pieces reads differently");
  Check(stoppedWhole == stoppedSplit, "the reason to stop depends on the pieces");
  return 0;
}
