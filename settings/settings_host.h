#pragma once
// What the settings dialog changes outside the settings record. The main
// window implements it; the dialog never reaches into the window itself.
#include <functional>
#include <utility>

#include "settings/map_state.h"

namespace vornel {

class SettingsHost {
 public:
  virtual ~SettingsHost() = default;
  // The range scroll bar moved (RangeChanged = 1).
  virtual void RangeMoved() = 0;
  // RangeChanged is 1: the range was moved since the last drawing run.
  virtual bool RangeWasMoved() const = 0;
  // A key or a text change in a position box (StopDraw = True).
  virtual void PositionTyped() = 0;
  // The saved home position, radians, for the projection.
  virtual void SetHome(float latRad, float lonRad) = 0;
  // Save after the range was moved: "Add &points", "Add &text",
  // "Add pre&fix", "Add &lines" and "&DX pos" switch off until the next run.
  virtual void SwitchOffMapCommands() = 0;
};

// The host over the shared map state; the command switching is handed on.
class StateSettingsHost : public SettingsHost {
 public:
  explicit StateSettingsHost(MapState& state, std::function<void()> switchOff = {})
      : s_(state), switchOff_(std::move(switchOff)) {}
  void RangeMoved() override { s_.RangeChanged = 1; }
  bool RangeWasMoved() const override { return s_.RangeChanged == 1; }
  void PositionTyped() override { s_.StopDraw = true; }
  void SetHome(float latRad, float lonRad) override {
    s_.HomeLat = latRad;
    s_.HomeLon = lonRad;
  }
  void SwitchOffMapCommands() override {
    if (switchOff_) switchOff_();
  }

 private:
  MapState& s_;
  std::function<void()> switchOff_;
};

}  // namespace vornel
