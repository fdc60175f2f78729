#pragma once
// The command line of vornel-render: one table of options, read with
// getopt_long, so that "--opt value" and "--opt=value" both work and an
// option is added with one row.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dx/dx_target.h"
#include "dx/prefix_db.h"

namespace vornel {

// What is drawn on the map after the run, in the order given.
struct Addition {
  enum Kind { Points, Prefixes, Texts, Lines, Dx, Log } kind;
  std::string arg;  // the file, or the DX locator, prefix or call sign
  int32_t color;    // lines: 0x00BBGGRR
  // A DX position: where, its readout, and whether it was typed as a
  // locator (which opens the whole globe, as the toolbar's locator box does).
  double lat = 0, lon = 0;
  bool locator = false;
  PrefixRecord record;
  DxTarget target;  // what the DX text named
};

// A change to the settings read from VRN.SET: the option ("--home",
// "--set", ...) and its value, applied in the order given.
struct SettingChange {
  std::string option, value;
};

struct ToolArgs {
  std::string folder, out, pdf;
  bool timings = false, landscape = false, showSettings = false;
  bool longPath = false;            // --long-path: the DX paths' long way round too
  bool headings = false, csv = false;  // --headings [--csv]: the list instead of a map
  std::vector<Addition> additions;
  std::vector<SettingChange> settings;
  // --rotator: the rotator to turn to the last --dx target, and --turn's
  // path ("short" or "long"; empty: not given).
  std::string rotator, turn;
  // The grey line over the map for this moment (seconds since the epoch, UTC).
  std::optional<int64_t> greyLine;
};

struct ToolOption {
  const char* name;      // without the leading "--"
  const char* argument;  // its value as the usage names it; null for a switch
  const char* help;
  // Takes the value (empty for a switch) into the arguments; the problem,
  // or empty.
  std::string (*take)(ToolArgs& args, const std::string& value);
  // The value may be left out ("--greyline", "--greyline=TIME"); a next
  // word is taken as the value only when `takesWord` accepts it.
  bool (*takesWord)(const std::string& word) = nullptr;
};
extern const std::vector<ToolOption> kToolOptions;

// The usage text, from the table.
std::string Usage();

// Reads the command line. Without a value the program goes on; with one it
// ends at once with that status: 0 after --help or --version (printed on
// standard output), 2 after a bad option (the usage and one line naming it
// on standard error).
std::optional<int> ParseArguments(int argc, char** argv, ToolArgs& args);

}  // namespace vornel
