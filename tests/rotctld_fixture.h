#pragma once
// Hamlib's dummy rotator served by rotctld on a free loopback port, for the
// tests of everything that turns the antenna. The dummy turns 6 degrees a
// second from 0, so tests aim at bearings near north.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

namespace vornel_test {

// A loopback port nothing listens on at the moment: the system's pick for
// port 0.
inline quint16 FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  quint16 port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

// A connected socket to 127.0.0.1:port with a 2-second limit on reads and
// writes, or -1.
inline int ConnectLoopback(quint16 port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  timeval limit{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

class Rotctld {
 public:
  ~Rotctld() {
    if (process_.state() == QProcess::NotRunning) return;
    Resume();
    process_.kill();
    process_.waitForFinished(2000);
  }

  // Starts rotctld and waits (up to 3 s) until it takes connections.
  bool Start(QString* error) {
    const QString program = QStandardPaths::findExecutable("rotctld");
    if (program.isEmpty()) {
      *error = "rotctld not found (Debian package libhamlib-utils)";
      return false;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {  // another program may take the port first
      port_ = FreeLoopbackPort();
      process_.start(program, {"-m", "1", "-T", "127.0.0.1", "-t", QString::number(port_)});
      if (!process_.waitForStarted(3000)) break;
      QElapsedTimer wait;
      wait.start();
      while (process_.state() == QProcess::Running && wait.elapsed() < 3000) {
        if (const int fd = ConnectLoopback(port_); fd >= 0) {
          ::close(fd);
          return true;
        }
        QThread::msleep(20);
      }
      process_.kill();
      process_.waitForFinished(2000);
    }
    *error = "rotctld did not start: " + QString::fromLocal8Bit(process_.readAllStandardError());
    return false;
  }

  quint16 Port() const { return port_; }
  QString Address() const { return QString("127.0.0.1:%1").arg(port_); }
  void Pause() { ::kill(pid_t(process_.processId()), SIGSTOP); }
  void Resume() { ::kill(pid_t(process_.processId()), SIGCONT); }
  void Kill() {
    process_.kill();
    process_.waitForFinished(2000);
  }

  // The azimuth rotctld reports, asked over a connection of the test's
  // own; NaN when it does not answer.
  double Azimuth() const {
    const int fd = ConnectLoopback(port_);
    if (fd < 0) return qQNaN();
    QByteArray reply;
    if (::write(fd, "p\n", 2) == 2) {
      char buffer[256];
      ssize_t n;
      while (reply.count('\n') < 2 && (n = ::read(fd, buffer, sizeof buffer)) > 0) reply.append(buffer, int(n));
    }
    ::write(fd, "q\n", 2);
    ::close(fd);
    bool ok = false;
    const double az = reply.split('\n').value(0).toDouble(&ok);
    return ok ? az : qQNaN();
  }

 private:
  QProcess process_;
  quint16 port_ = 0;
};

}  // namespace vornel_test
