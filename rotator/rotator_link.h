#pragma once
// The window's side of the rotator: the client for the settings in use,
// its state read a few times a second on the window's thread. Nothing here
// waits on the rotator; a client being replaced finishes on its own thread.
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

#include "rotator/rotator_client.h"
#include "rotator/rotator_settings.h"

namespace vornel {

class RotatorLink : public QObject {
  Q_OBJECT
 public:
  explicit RotatorLink(QObject* parent = nullptr);
  ~RotatorLink() override;

  // Talks to the rotator of `settings` from now on (none when it is not in
  // use); `timing` gives the time limits and reading intervals.
  void Configure(const RotatorSettings& settings, const RotatorOptions& timing = {});
  const RotatorSettings& Settings() const { return settings_; }
  bool InUse() const { return client_ != nullptr; }

  // Queues a turn to `bearing` (degrees); false when no rotator is in use.
  bool TurnTo(double bearing);
  void Stop();

  const RotatorState& State() const { return state_; }
  // The line of the status box: "Rotator: at 47°" (before the first
  // answer "Rotator: connecting to localhost:4533"); empty when not in use.
  QString StatusText() const;

 signals:
  // The state changed: a new heading, phase or text.
  void Changed();

 private:
  void Poll();

  RotatorSettings settings_;
  std::unique_ptr<RotatorClient> client_;
  RotatorState state_;
  QTimer timer_;
};

}  // namespace vornel
