#include "rotator/rotator_control.h"

#include <cmath>

#include "rotator/frm_rotator.h"

namespace vornel {

RotatorControl::RotatorControl(QWidget* window, std::string folder, std::function<void(const QString&)> message,
                               const RotatorOptions& timing)
    : QObject(window), window_(window), folder_(std::move(folder)), message_(std::move(message)), timing_(timing) {
  connect(&link_, &RotatorLink::Changed, this, &RotatorControl::Changed);
}

void RotatorControl::Load() {
  const Expected<RotatorSettings> settings = ReadRotatorSettings(folder_);
  if (!settings) {
    message_(QString::fromStdString("The rotator settings were not read, no rotator is in use:\n" +
                                    settings.message()));
    return;
  }
  link_.Configure(*settings, timing_);
}

void RotatorControl::ShowSettings() {
  frmRotator box(link_.Settings(), window_);
  if (box.exec() != QDialog::Accepted) return;
  const RotatorSettings chosen = box.Settings();
  if (const Status saved = WriteRotatorSettings(folder_, chosen); !saved)
    message_(QString::fromStdString("The rotator settings were not saved:\n" + saved.message));
  // In force for this session either way: the user asked for it.
  if (!(chosen == link_.Settings()) || !link_.InUse()) link_.Configure(chosen, timing_);
}

void RotatorControl::SetDxTarget(std::optional<GeoPoint> target) {
  target_ = target;
  emit Changed();
}

void RotatorControl::TurnToDx(const Projection& home, bool longPath) {
  if (!target_) return;
  const double bearing = home.DistanceBearing(target_->lat, target_->lon).bearingDeg;
  link_.TurnTo(longPath ? BearingOf(bearing + 180) : bearing);
}

void RotatorControl::TurnToMapPoint(double xKm, double yKm) {
  if (xKm == 0 && yKm == 0) return;  // home: no direction
  link_.TurnTo(BearingOf(std::atan2(xKm, yKm) * 180.0 / M_PI));
}

}  // namespace vornel
