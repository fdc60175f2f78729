#pragma once
// From user coordinates to device pixels, as every surface maps them: two
// corners set the scale, and the device's coordinates are signed 16-bit.
namespace vornel {

// A point on the device, in pixels (pixel centres are whole).
struct Pt {
  double x, y;
};

// Device coordinates are signed 16-bit; NaN fails every test.
inline bool InDeviceRange(double dx, double dy) { return dx >= -32768 && dx <= 32767 && dy >= -32768 && dy <= 32767; }

class UserScale {
 public:
  // (x1, y1) at the top-left corner, (x2, y2) at the bottom-right.
  void SetCorners(double x1, double y1, double x2, double y2) {
    x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
    Update();
  }
  // After any change of the device's size.
  void SetDeviceSize(int width, int height) {
    width_ = width, height_ = height;
    Update();
  }

  double DeviceX(double x) const { return (x - x1_) * sx_; }
  double DeviceY(double y) const { return (y - y1_) * sy_; }
  Pt ToDevice(double x, double y) const { return {DeviceX(x), DeviceY(y)}; }
  bool FitsDevice(double x, double y) const { return InDeviceRange(DeviceX(x), DeviceY(y)); }

  // Device pixels per user unit, and the top-left corner.
  double ScaleX() const { return sx_; }
  double ScaleY() const { return sy_; }
  double Left() const { return x1_; }
  double Top() const { return y1_; }

 private:
  void Update() {
    sx_ = width_ / (x2_ - x1_);
    sy_ = height_ / (y2_ - y1_);
  }
  double x1_ = 0, y1_ = 0, x2_ = 1, y2_ = 1;
  int width_ = 0, height_ = 0;
  double sx_ = 1, sy_ = 1;
};

}  // namespace vornel
