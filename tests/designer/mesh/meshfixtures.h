// Small solids for the mesh tests, built as triangle soup (three fresh vertices per triangle,
// as an STL file brings them) so that welding is part of every path that slices them.
#pragma once

#include "mesh3d.h"

#include <QByteArray>
#include <QPointF>

#include <array>
#include <functional>

namespace meshtest {

using Tri = std::array<quz::Vec3, 3>;

// One body over the triangles.
quz::Mesh soup(const QList<Tri>& tris, const QString& name = QStringLiteral("body"));
// Axis-aligned box from lo to hi, each face split along one diagonal (12 triangles).
QList<Tri> box(const quz::Vec3& lo, const quz::Vec3& hi);
// Closed cylinder around the z axis from z0 to z1 with n side segments.
QList<Tri> cylinder(double radius, double z0, double z1, int n);
// Torus around the z axis, centred at the origin.
QList<Tri> torus(double major, double minor, int nMajor, int nMinor);
// Binary and ASCII STL images of the triangles.
QByteArray binaryStl(const QList<Tri>& tris);
QByteArray asciiStl(const QList<Tri>& tris, const QByteArray& solidName);
// Shortest distance from p to the closed or open polyline.
double distanceToPolyline(const QPointF& p, const QList<QPointF>& line, bool closed);

}  // namespace meshtest
