// Section of a triangle mesh by one axis-parallel plane, and thinning of the section outlines.
// Axes are numbered 0 = X, 1 = Y, 2 = Z.
#pragma once

#include "mesh3d.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <array>

namespace quz {

enum SlicePlane : int { XY = 0, YZ = 1, XZ = 2 };

struct SliceLoop {
    // (u, v) in the plane's own axes, in the mesh's length unit.
    QList<QPointF> points;
    // A closed loop does not repeat its first point.
    bool closed = false;
    // Closed loops of the same body that contain this one's first point; odd: a hole.
    int depth = 0;
};

struct SliceBody {
    int body = 0;
    QList<SliceLoop> loops;
};

struct SliceResult {
    QList<SliceBody> bodies;
    int openChains = 0;
    // Segment-list entries looked at while the segments were joined into loops: the chaining
    // work, a few per segment however many triangles share a cut edge.
    qint64 segmentLooks = 0;
};

// "XY", "YZ", "XZ"; empty for any other value.
QString slicePlaneName(SlicePlane plane);
// (u, v, n); any other value behaves as XY.
std::array<int, 3> planeAxes(SlicePlane plane);
double axisValue(const Vec3& p, int axis);
// The letter of the normal axis.
QString normalAxisName(SlicePlane plane);
// Crossing-number test; the polygon is taken as closed.
bool pointInPolygon(const QPointF& point, const QList<QPointF>& polygon);
// Section of every body by the plane on which the normal coordinate equals offset. Contours
// close only across shared vertex indices, so the mesh should be welded first.
SliceResult sliceMesh(const Mesh& mesh, SlicePlane plane, double offset);

// Drops repeated points and thins the outline with Douglas-Peucker at the tolerance; a closed
// loop that would lose its area keeps all its cleaned points.
QList<QPointF> simplifyPolyline(const QList<QPointF>& points, double tolerance, bool closed);
// Simplifies every loop in place; loops, flags, depths and counts stay.
void simplifySlice(SliceResult* result, double tolerance);

}  // namespace quz
