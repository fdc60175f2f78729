#pragma once
// The window program's command line. Parsed before any window system is
// needed, so that --help, --version and a bad option are answered without
// a display.
#include <QString>
#include <QStringList>

namespace vornel {

struct CommandLine {
  enum Action { Run, Help, Version, Bad } action = Run;
  // --folder DIR: the folder for everything (empty: not given).
  QString folder;
  // Help: the usage; Version: the version line; Bad: what was wrong, then
  // the usage.
  QString text;
};

// `arguments` as main's argv, the program name first. Qt's own options
// (-platform NAME, -display DISPLAY, -style STYLE, ...) are accepted and
// left for QApplication.
CommandLine ParseCommandLine(const QStringList& arguments);

// Exit status of a bad command line.
inline constexpr int kBadArgumentsStatus = 2;

}  // namespace vornel
