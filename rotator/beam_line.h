#pragma once
// The rotator's heading drawn over the map as a beam line from home (the
// centre) to the rim, and while it turns a dashed line to the bearing it
// turns to. Drawn by the map widget over its picture, never into it.
#include <QPointF>

#include "rotator/rotator_client.h"

class QPainter;

namespace vornel {

// The point `radius` pixels from `centre` at `bearing` degrees (north up,
// clockwise).
QPointF BeamEnd(QPointF centre, double radius, double bearing);

// Nothing when the state has no heading; a grey line for the last heading
// known of a rotator that no longer answers.
void PaintBeam(QPainter& painter, QPointF centre, double radius, const RotatorState& state);

}  // namespace vornel
