#pragma once
// The rotator commands of the map window: "&Rotator..." (the settings box,
// saved to "rotator.conf" in the settings folder), the turns to the DX
// target's short and long path and to a place clicked with Ctrl, and the
// rotator's line for the status box.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "geo/projection.h"
#include "rotator/rotator_link.h"

class QWidget;

namespace vornel {

class RotatorControl : public QObject {
  Q_OBJECT
 public:
  // `folder` keeps "rotator.conf"; `message` shows the window's message
  // boxes; `timing` the client's time limits (tests shorten them).
  RotatorControl(QWidget* window, std::string folder, std::function<void(const QString&)> message,
                 const RotatorOptions& timing = {});

  // Reads "rotator.conf" and talks to its rotator when one is in use; a
  // file that does not read is reported and the rotator left off.
  void Load();
  // The settings box; OK saves the file and applies it.
  void ShowSettings();

  // The DX target the toolbar shows (degrees), or none.
  void SetDxTarget(std::optional<GeoPoint> target);
  bool CanTurnToDx() const { return link_.InUse() && target_.has_value(); }
  // The short or long path's bearing of the DX target, seen from `home`.
  void TurnToDx(const Projection& home, bool longPath);
  // The bearing of a place (x, y) km from home on the map: east and north.
  void TurnToMapPoint(double xKm, double yKm);

  const RotatorLink& Link() const { return link_; }
  RotatorLink& Link() { return link_; }
  const std::string& Folder() const { return folder_; }

 signals:
  // The rotator's state, its settings or the DX target changed.
  void Changed();

 private:
  QWidget* window_;
  std::string folder_;
  std::function<void(const QString&)> message_;
  RotatorOptions timing_;
  RotatorLink link_;
  std::optional<GeoPoint> target_;
};

}  // namespace vornel
