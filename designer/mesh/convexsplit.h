// Split of closed outlines (even-odd interior, holes included) into convex polygons that the
// kernel can fill.
#pragma once

#include <QList>
#include <QPointF>

namespace quz {

// Counter-clockwise convex pieces (y up) covering the even-odd interior of the outlines.
QList<QList<QPointF>> convexPieces(const QList<QList<QPointF>>& polygons);
// A triangle gets the midpoint of its longest side, since a filled polygon needs four points;
// anything else comes back as it is.
QList<QPointF> padTriangle(const QList<QPointF>& polygon);
// Signed area, positive for counter-clockwise order.
double polyArea(const QList<QPointF>& points);

}  // namespace quz
