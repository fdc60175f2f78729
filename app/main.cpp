#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "app/frm_map.h"

namespace {

// Whether Qt has a window system to connect to: a display, or a platform
// named in the environment or on the command line.
bool HasWindowSystem(int argc, char** argv) {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (const char* v = std::getenv(var); v && *v) return true;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The command line is answered before any window system is needed.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const vornel::CommandLine line = vornel::ParseCommandLine(arguments);
  switch (line.action) {
    case vornel::CommandLine::Help:
    case vornel::CommandLine::Version:
      std::fputs(qPrintable(line.text), stdout);
      return 0;
    case vornel::CommandLine::Bad:
      std::fputs(qPrintable(line.text), stderr);
      return vornel::kBadArgumentsStatus;
    case vornel::CommandLine::Run:
      break;
  }
  if (!HasWindowSystem(argc, argv)) {
    std::fputs("vornel: no display found. Start it from a desktop session, or under a virtual display "
               "(Debian package xvfb): xvfb-run -s '-screen 0 1280x1024x24' vornel\n",
               stderr);
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vornel"));
  QApplication::setApplicationVersion(QStringLiteral(VORNEL_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("org.vornel.Vornel"));
  vornel::MapWindowOptions options;
  options.folder = line.folder;
  vornel::frmMap w(options);
  w.show();
  return app.exec();
}
