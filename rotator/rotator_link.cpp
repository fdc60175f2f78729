#include "rotator/rotator_link.h"

namespace vornel {

namespace {
constexpr int kReadMs = 200;  // how often the window looks at the client's state
}

RotatorLink::RotatorLink(QObject* parent) : QObject(parent) {
  timer_.setInterval(kReadMs);
  connect(&timer_, &QTimer::timeout, this, &RotatorLink::Poll);
}

RotatorLink::~RotatorLink() = default;

void RotatorLink::Configure(const RotatorSettings& settings, const RotatorOptions& timing) {
  settings_ = settings;
  client_.reset();
  state_ = RotatorState{};
  if (settings.InUse) {
    RotatorOptions options = timing;
    options.Address = settings.Address;
    client_ = std::make_unique<RotatorClient>(options);
    timer_.start();
  } else {
    timer_.stop();
  }
  emit Changed();
}

bool RotatorLink::TurnTo(double bearing) {
  if (!client_) return false;
  client_->TurnTo(bearing);
  return true;
}

void RotatorLink::Stop() {
  if (client_) client_->Stop();
}

QString RotatorLink::StatusText() const {
  if (!client_) return {};
  if (state_.Text.empty()) return "Rotator: connecting to " + QString::fromStdString(RotatorPlace(settings_.Address));
  return "Rotator: " + QString::fromStdString(state_.Text);
}

void RotatorLink::Poll() {
  if (!client_) return;
  RotatorState now = client_->State();
  if (now.Serial == state_.Serial) return;
  state_ = std::move(now);
  emit Changed();
}

}  // namespace vornel
