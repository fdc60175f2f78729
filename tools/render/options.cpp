#include "tools/render/options.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>

#include <ctime>

#include "document/overlay_files.h"
#include "geo/sun.h"
#include "settings/record.h"

namespace vornel {

namespace {

// "FILE:RRGGBB" into the file and the colour; a plain FILE keeps `color`.
bool SplitColor(std::string& arg, int32_t& color) {
  const size_t colon = arg.rfind(':');
  if (colon == std::string::npos || arg.size() - colon - 1 != 6) return true;
  const std::string hex = arg.substr(colon + 1);
  if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const long rgb = std::strtol(hex.c_str(), nullptr, 16);
  color = Rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  arg.resize(colon);
  return true;
}

std::string Add(ToolArgs& a, Addition::Kind kind, const std::string& value) {
  Addition add{kind, value, kLineColorInitial, 0, 0, false, {}, {}};
  if (kind == Addition::Lines && !SplitColor(add.arg, add.color))
    return "--lines: a line colour is six hex digits RRGGBB: " + value;
  a.additions.push_back(add);
  return {};
}

// A UTC time, or now when none is given.
std::string GreyLine(ToolArgs& a, const std::string& value) {
  if (value.empty()) {
    a.greyLine = static_cast<int64_t>(std::time(nullptr));
    return {};
  }
  const Expected<int64_t> t = ParseUtcTime(value);
  if (!t) return "--greyline: " + t.message();
  a.greyLine = *t;
  return {};
}

std::string Setting(ToolArgs& a, const char* option, const std::string& value) {
  a.settings.push_back({option, value});
  return {};
}

}  // namespace

// One row an option; the usage lists them in this order.
const std::vector<ToolOption> kToolOptions = {
    {"folder", "DIR", "the map data and VRN.SET (default: beside the program, or the installed data)",
     [](ToolArgs& a, const std::string& v) { return a.folder = v, std::string(); }},
    {"out", "FILE", "the picture, .png or .bmp (with its companion FILE.VRN); default map.png",
     [](ToolArgs& a, const std::string& v) { return a.out = v, std::string(); }},
    {"pdf", "FILE", "the print run on an A4 page of a PDF file",
     [](ToolArgs& a, const std::string& v) { return a.pdf = v, std::string(); }},
    {"landscape", nullptr, "the PDF page in landscape",
     [](ToolArgs& a, const std::string&) { return a.landscape = true, std::string(); }},
    {"timings", nullptr, "print how long each step of the run took",
     [](ToolArgs& a, const std::string&) { return a.timings = true, std::string(); }},
    {"points", "FILE", "markers from a point file",
     [](ToolArgs& a, const std::string& v) { return Add(a, Addition::Points, v); }},
    {"prefixes", "FILE", "markers with prefixes from a point file",
     [](ToolArgs& a, const std::string& v) { return Add(a, Addition::Prefixes, v); }},
    {"texts", "FILE", "markers with texts from a point file",
     [](ToolArgs& a, const std::string& v) { return Add(a, Addition::Texts, v); }},
    {"lines", "FILE[:RRGGBB]", "lines from a line file (black unless a colour is given)",
     [](ToolArgs& a, const std::string& v) { return Add(a, Addition::Lines, v); }},
    {"dx", "LOCATOR|PREFIX|CALL", "the path to a DX position (a locator, a prefix of the list or a call sign by cty.dat), kept; prints its readout and long path",
     [](ToolArgs& a, const std::string& v) { return Add(a, Addition::Dx, v); }},
    {"home", "LAT,LON|LOCATOR", "home in decimal degrees (south, west negative) or a 6- or 4-character locator",
     [](ToolArgs& a, const std::string& v) { return Setting(a, "--home", v); }},
    {"range", "KM", "the range of the map, 100 to 20000 km",
     [](ToolArgs& a, const std::string& v) { return Setting(a, "--range", v); }},
    {"set", "FIELD=VALUE", "a field of the settings by its name, as --show-settings prints it (repeatable)",
     [](ToolArgs& a, const std::string& v) { return Setting(a, "--set", v); }},
    {"show-settings", nullptr, "print the settings in force as FIELD=VALUE lines and draw nothing",
     [](ToolArgs& a, const std::string&) { return a.showSettings = true, std::string(); }},
    {"long-path", nullptr, "with --dx: the long path drawn too",
     [](ToolArgs& a, const std::string&) { return a.longPath = true, std::string(); }},
    {"headings", nullptr, "print the beam headings of every country of cty.dat, short and long path, instead of a map",
     [](ToolArgs& a, const std::string&) { return a.headings = true, std::string(); }},
    {"csv", nullptr, "with --headings: as CSV",
     [](ToolArgs& a, const std::string&) { return a.csv = true, std::string(); }},
    {"rotator", "HOST:PORT|MODEL:DEVICE",
     "turn the antenna rotator (rotctld, or a Hamlib model on its device) to the last --dx target; draws nothing",
     [](ToolArgs& a, const std::string& v) { return a.rotator = v, std::string(); }},
    {"turn", "short|long", "the path --rotator turns to (default short)",
     [](ToolArgs& a, const std::string& v) {
       return v == "short" || v == "long" ? (a.turn = v, std::string()) : "--turn is short or long: " + v;
     }},
    {"log", "FILE.adi", "the QSOs of an ADIF log in their bands' colours, a summary on standard error (repeatable)",
     [](ToolArgs& a, const std::string& v) { return Add(a, Addition::Log, v); }},
    {"greyline", "[=TIME]", "night over the map at TIME in UTC (2026-06-21T12:00:00Z), or now; TIME may be the next word",
     // A next word that begins like a date is the time, good or bad.
     GreyLine, [](const std::string& w) { return !w.empty() && w[0] >= '0' && w[0] <= '9'; }},
};

std::string Usage() {
  std::string text = "usage: vornel-render [OPTION]...\nDraws the map of the settings (VRN.SET, or the defaults, changed by --home, --range\nand --set in the order given), then the additions in the order given.\n";
  for (const ToolOption& o : kToolOptions) {
    std::string left = std::string("  --") + o.name +
                       (o.argument ? std::string(o.takesWord ? "" : " ") + o.argument : "");
    if (left.size() < 28) left.resize(28, ' ');
    else left += "\n" + std::string(28, ' ');
    text += left + o.help + "\n";
  }
  text += "  --help                    this text\n  --version                 the program's version\n";
  return text;
}

std::optional<int> ParseArguments(int argc, char** argv, ToolArgs& args) {
  enum { kHelp = 1, kVersion = 2, kFirstRow = 256 };
  std::vector<option> longOptions;
  for (size_t i = 0; i < kToolOptions.size(); ++i)
    longOptions.push_back({kToolOptions[i].name,
                           kToolOptions[i].takesWord  ? optional_argument
                           : kToolOptions[i].argument ? required_argument
                                                      : no_argument,
                           nullptr, static_cast<int>(kFirstRow + i)});
  longOptions.push_back({"help", no_argument, nullptr, kHelp});
  longOptions.push_back({"version", no_argument, nullptr, kVersion});
  longOptions.push_back({nullptr, 0, nullptr, 0});

  auto refuse = [](const std::string& problem, bool usage = true) {
    if (usage) std::fputs(Usage().c_str(), stderr);
    std::fprintf(stderr, "vornel-render: %s\n", problem.c_str());
    return 2;
  };
  opterr = 0;  // the messages are ours
  optind = 1;
  // "+": the options end at the first word that is none.
  for (int c; (c = getopt_long(argc, argv, "+:h", longOptions.data(), nullptr)) != -1;) {
    const std::string given = argv[optind - 1];
    if (c == kHelp || c == 'h') {
      std::fputs(Usage().c_str(), stdout);
      return 0;
    }
    if (c == kVersion) {
      std::puts("vornel-render " VORNEL_VERSION);
      return 0;
    }
    if (c == ':') return refuse(given + " needs a value");
    if (c == '?') return refuse("unknown option " + given);
    const ToolOption& row = kToolOptions[c - kFirstRow];
    std::string value = optarg ? optarg : "";
    // An optional value given as the next word ("--greyline 2026-06-21T12:00Z").
    if (row.takesWord && !optarg && optind < argc && row.takesWord(argv[optind])) value = argv[optind++];
    // A bad value is told in one line.
    if (std::string problem = row.take(args, value); !problem.empty()) return refuse(problem, false);
  }
  if (optind < argc) return refuse(std::string("unexpected argument ") + argv[optind]);
  return std::nullopt;
}

}  // namespace vornel
