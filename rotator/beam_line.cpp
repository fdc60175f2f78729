#include "rotator/beam_line.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>

namespace vornel {

namespace {
const QColor kBeam(224, 80, 0);       // stands out from the map's own colours
const QColor kLost(128, 128, 128);
}  // namespace

QPointF BeamEnd(QPointF centre, double radius, double bearing) {
  const double a = bearing * M_PI / 180.0;
  return centre + QPointF(radius * std::sin(a), -radius * std::cos(a));
}

void PaintBeam(QPainter& painter, QPointF centre, double radius, const RotatorState& state) {
  if (!state.HasHeading || !(radius > 0)) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const bool lost = state.Phase == RotatorPhase::Failed;
  const QColor color = lost ? kLost : kBeam;
  if (state.Phase == RotatorPhase::Turning) {
    QPen target(color, 1.5, Qt::DashLine);
    painter.setPen(target);
    painter.drawLine(centre, BeamEnd(centre, radius, state.Target));
  }
  const QPointF end = BeamEnd(centre, radius, state.Heading);
  // A light edge keeps the line visible on dark land and sea alike.
  painter.setPen(QPen(QColor(255, 255, 255, 200), 6, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(centre, end);
  painter.setPen(QPen(color, 3, lost ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(centre, end);
  // An arrowhead at the rim says which way the antenna looks.
  const double size = std::min(14.0, radius / 6);
  QPainterPath head;
  head.moveTo(end);
  head.lineTo(BeamEnd(end, size, state.Heading + 180 - 20));
  head.lineTo(BeamEnd(end, size, state.Heading + 180 + 20));
  head.closeSubpath();
  painter.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
  painter.setBrush(color);
  painter.drawPath(head);
  painter.restore();
}

}  // namespace vornel
