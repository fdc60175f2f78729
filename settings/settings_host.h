#pragma once
// What the settings dialog changes outside the settings record. The main
// window implements it; the dialog never reaches into the window itself.
namespace vornel {

class SettingsHost {
 public:
  virtual ~SettingsHost() = default;
  // The range scroll bar moved; the window remembers it until the next run.
  virtual void RangeMoved() = 0;
  // Whether the range was moved since the last drawing run.
  virtual bool RangeWasMoved() const = 0;
  // A key or a text change in a position box: a drawing run in progress
  // stops.
  virtual void PositionTyped() = 0;
  // The saved home position, radians, for the projection.
  virtual void SetHome(float latRad, float lonRad) = 0;
  // Save after the range was moved: "Add &points", "Add &text",
  // "Add pre&fix", "Add &lines" and "&DX pos" switch off until the next run.
  virtual void SwitchOffMapCommands() = 0;
};

}  // namespace vornel
