#pragma once
// A Surface for tests: records every drawing call in user coordinates, with
// simple fixed text metrics, and maps the user scale onto a device of a
// chosen pixel size so the 16-bit overflow rule can be exercised.
#include <cmath>
#include <string>
#include <vector>

#include "render/surface.h"

namespace vornel::test {

struct Op {
  enum Kind { Dot, Line, Circle, Text } kind;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // Circle: x2 = radius
  std::string text;
  int32_t color = 0;
  int penWidth = 1;
  PenStyle style = PenStyle::Solid;
  DrawMode mode = DrawMode::Copy;
  std::string font;
  double fontSize = 0;
  bool bold = false;
  bool transparent = false;
};

class RecordingSurface : public Surface {
 public:
  explicit RecordingSurface(int width = 1000, int height = 1000) : w_(width), h_(height) {}

  std::vector<Op> ops;
  int resizedTo = 0;
  int32_t backColor = 0xFFFFFF;
  // Text metrics in device pixels per character and per line.
  double charPixels = 6, linePixels = 10;

  void SetScale(double x1, double y1, double x2, double y2) override {
    x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
  }
  void ResizeTwips(int twips) override { resizedTo = twips; }
  int DeviceWidth() const override { return w_; }
  int DeviceHeight() const override { return h_; }
  bool FitsDevice(double x, double y) const override {
    double dx = (x - x1_) / (x2_ - x1_) * w_, dy = (y - y1_) / (y2_ - y1_) * h_;
    return dx >= -32768 && dx <= 32767 && dy >= -32768 && dy <= 32767;
  }
  void Dot(double x, double y) override {
    Add(Op::Dot, x, y, x, y);
    cx_ = x, cy_ = y;
  }
  void Line(double x1, double y1, double x2, double y2) override {
    Add(Op::Line, x1, y1, x2, y2);
    cx_ = x2, cy_ = y2;
  }
  void LineTo(double x, double y) override { Line(cx_, cy_, x, y); }
  void Circle(double x, double y, double r) override {
    Add(Op::Circle, x, y, r, 0);
    cx_ = x, cy_ = y;
  }
  void MoveTo(double x, double y) override { cx_ = x, cy_ = y; }
  double CurrentX() const override { return cx_; }
  double CurrentY() const override { return cy_; }
  void Print(const std::string& t) override {
    Op& op = Add(Op::Text, cx_, cy_, cx_, cy_);
    op.text = t;
    cy_ += TextHeight(t);
  }
  double TextWidth(const std::string& t) const override {
    return static_cast<double>(t.size()) * charPixels * (x2_ - x1_) / w_;
  }
  double TextHeight(const std::string&) const override { return linePixels * (y2_ - y1_) / h_; }
  void SetFont(const std::string& name, double size, bool bold) override {
    font_ = name, size_ = size, bold_ = bold;
  }
  void SetForeColor(int32_t c) override { color_ = c; }
  void SetBackColor(int32_t c) override {
    backColor = c;
    ops.clear();  // a new background wipes the picture
  }
  void SetFontTransparent(bool t) override { transparent_ = t; }
  void SetPenWidth(int w) override { width_ = w; }
  void SetPenStyle(PenStyle s) override { style_ = s; }
  void SetDrawMode(DrawMode m) override { mode_ = m; }

  std::vector<Op> Of(Op::Kind k) const {
    std::vector<Op> out;
    for (const Op& op : ops)
      if (op.kind == k) out.push_back(op);
    return out;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Op& op : ops)
      if (op.kind == Op::Text) out.push_back(op.text);
    return out;
  }

 private:
  Op& Add(Op::Kind k, double x1, double y1, double x2, double y2) {
    Op op;
    op.kind = k, op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2;
    op.color = color_, op.penWidth = width_, op.style = style_, op.mode = mode_;
    op.font = font_, op.fontSize = size_, op.bold = bold_, op.transparent = transparent_;
    ops.push_back(op);
    return ops.back();
  }
  int w_, h_;
  double x1_ = 0, y1_ = 0, x2_ = 1, y2_ = 1;
  double cx_ = 0, cy_ = 0;
  int32_t color_ = 0;
  int width_ = 1;
  PenStyle style_ = PenStyle::Solid;
  DrawMode mode_ = DrawMode::Copy;
  std::string font_;
  double size_ = 0;
  bool bold_ = false, transparent_ = false;
};

}  // namespace vornel::test
