#pragma once
// Runs vornel-render of this build and collects what it says.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace vornel::test {

inline const QString kTool = QStringLiteral(VORNEL_BUILD_DIR "/vornel-render");

struct Result {
  int status;
  QString out, err;
};

inline Result RunTool(const QStringList& args, const QString& workingDir = {}) {
  QProcess p;
  if (!workingDir.isEmpty()) p.setWorkingDirectory(workingDir);
  p.start(kTool, args);
  if (!p.waitForFinished(60000)) return {-1, {}, "did not finish"};
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace vornel::test
