#include "app/command_line.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace vornel {

namespace {

// The options QGuiApplication and QApplication take from argv themselves.
const char* const kQtValueOptions[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                       "qwindowgeometry", "qwindowicon", "qwindowtitle", "display",
                                       "geometry", "style", "stylesheet", "session", "qmljsdebugger"};
const char* const kQtFlagOptions[] = {"reverse", "nograb", "dograb", "sync", "widgetcount", "testability"};

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Vornel: an azimuthal-equidistant map centred on your station, for radio amateurs."));
  // One dash before a word is a long option, as Qt's own options are given.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version and exit."));
  const QCommandLineOption folder(QStringLiteral("folder"),
                                  QStringLiteral("Use DIR for everything: settings, map data, prefix index."),
                                  QStringLiteral("DIR"));
  parser.addOption(help);
  parser.addOption(version);
  parser.addOption(folder);
  for (const char* name : kQtValueOptions) {
    QCommandLineOption o(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    o.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(o);
  }
  for (const char* name : kQtFlagOptions) {
    QCommandLineOption o(QString::fromLatin1(name));
    o.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(o);
  }

  // The usage names the program plainly, however it was started.
  const QString usage =
      parser.helpText().replace(QRegularExpression(QStringLiteral("^Usage: \\S+")), QStringLiteral("Usage: vornel"));
  CommandLine result;
  if (!parser.parse(arguments)) {
    result.action = CommandLine::Bad;
    result.text = QStringLiteral("vornel: %1\n%2").arg(parser.errorText(), usage);
    return result;
  }
  if (!parser.positionalArguments().isEmpty()) {
    result.action = CommandLine::Bad;
    result.text = QStringLiteral("vornel: unexpected argument '%1'\n%2").arg(parser.positionalArguments().first(), usage);
    return result;
  }
  if (parser.isSet(help)) {
    result.action = CommandLine::Help;
    result.text = usage;
  } else if (parser.isSet(version)) {
    result.action = CommandLine::Version;
    result.text = QStringLiteral("vornel " VORNEL_VERSION "\n");
  }
  result.folder = parser.value(folder);
  if (parser.isSet(folder) && result.folder.isEmpty() && result.action == CommandLine::Run) {
    result.action = CommandLine::Bad;
    result.text = QStringLiteral("vornel: --folder needs a folder\n%1").arg(usage);
  }
  return result;
}

}  // namespace vornel
