/*
 * Builds triangle lists for a box, a closed cylinder and a torus, and turns a list either into a
 * one-body Mesh with three fresh vertices per triangle or into a binary or ASCII STL image.
 * distanceToPolyline is a separate 2D helper that measures a point against an open or closed
 * outline.
 */
#include "meshfixtures.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace meshtest {

using quz::Vec3;

namespace {

// Splits along the diagonal a-c; both halves keep the corner order, so they face the same way.
void quad(QList<Tri>& out, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d)
{
    out.append(Tri{a, b, c});
    out.append(Tri{a, c, d});
}

void putFloat(QByteArray& out, float v)
{
    char buf[4];
    qToLittleEndian(v, buf);
    out.append(buf, 4);
}

}  // namespace

quz::Mesh soup(const QList<Tri>& tris, const QString& name)
{
    quz::Mesh m;
    for (const Tri& t : tris) {
        // Each triangle gets consecutive fresh indices (the second gets 3, 4, 5), so no vertex is
        // shared before a weld.
        const int n = int(m.vertices.size());
        m.vertices << t[0] << t[1] << t[2];
        m.triangles.append({n, n + 1, n + 2});
    }
    quz::MeshBody b;
    b.name = name;
    b.triangleCount = int(tris.size());
    m.bodies.append(b);
    return m;
}

QList<Tri> box(const Vec3& lo, const Vec3& hi)
{
    // p(1, 0, 1) is (hi.x, lo.y, hi.z); with lo below hi, each face's corner order gives an
    // outward right-hand normal, for example (0, 0, -1) for the bottom.
    auto p = [&](int i, int j, int k) { return Vec3{i ? hi.x : lo.x, j ? hi.y : lo.y, k ? hi.z : lo.z}; };
    QList<Tri> out;
    quad(out, p(0, 0, 0), p(0, 1, 0), p(1, 1, 0), p(1, 0, 0));  // bottom
    quad(out, p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1));  // top
    quad(out, p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1));  // front
    quad(out, p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1));  // right
    quad(out, p(1, 1, 0), p(0, 1, 0), p(0, 1, 1), p(1, 1, 1));  // back
    quad(out, p(0, 1, 0), p(0, 0, 0), p(0, 0, 1), p(0, 1, 1));  // left
    return out;
}

QList<Tri> cylinder(double radius, double z0, double z1, int n)
{
    QList<Tri> out;
    for (int i = 0; i < n; ++i) {
        const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
        const Vec3 b0{radius * std::cos(a0), radius * std::sin(a0), z0};
        const Vec3 b1{radius * std::cos(a1), radius * std::sin(a1), z0};
        const Vec3 t0{b0.x, b0.y, z1}, t1{b1.x, b1.y, z1};
        // Each segment adds one side quad and one fan triangle per cap, so the result has 4n
        // triangles.
        quad(out, b0, b1, t1, t0);
        out.append(Tri{Vec3{0, 0, z0}, b1, b0});
        out.append(Tri{Vec3{0, 0, z1}, t0, t1});
    }
    return out;
}

QList<Tri> torus(double major, double minor, int nMajor, int nMinor)
{
    auto p = [&](int i, int j) {
        const double a = 2 * M_PI * i / nMajor, b = 2 * M_PI * j / nMinor;
        const double r = major + minor * std::cos(b);
        return Vec3{r * std::cos(a), r * std::sin(a), minor * std::sin(b)};
    };
    QList<Tri> out;
    for (int i = 0; i < nMajor; ++i)
        for (int j = 0; j < nMinor; ++j)
            quad(out, p(i, j), p(i + 1, j), p(i + 1, j + 1), p(i, j + 1));
    return out;
}

QByteArray binaryStl(const QList<Tri>& tris)
{
    // 80 header bytes and a little-endian count come first, then 50 bytes per triangle (a zero
    // normal, nine floats and 2 attribute bytes): 12 triangles make 684 bytes.
    QByteArray out(80, ' ');
    char count[4];
    qToLittleEndian(quint32(tris.size()), count);
    out.append(count, 4);
    for (const Tri& t : tris) {
        for (int i = 0; i < 3; ++i)
            putFloat(out, 0.0f);
        for (const Vec3& v : t) {
            putFloat(out, float(v.x));
            putFloat(out, float(v.y));
            putFloat(out, float(v.z));
        }
        out.append(2, '\0');
    }
    return out;
}

QByteArray asciiStl(const QList<Tri>& tris, const QByteArray& solidName)
{
    QByteArray out = "solid " + solidName + "\n";
    for (const Tri& t : tris) {
        out += "  facet normal 0 0 0\n    outer loop\n";
        for (const Vec3& v : t)
            out += "      vertex " + QByteArray::number(v.x, 'g', 17) + " " + QByteArray::number(v.y, 'g', 17) + " "
                   + QByteArray::number(v.z, 'g', 17) + "\n";
        out += "    endloop\n  endfacet\n";
    }
    out += "endsolid " + solidName + "\n";
    return out;
}

double distanceToPolyline(const QPointF& p, const QList<QPointF>& line, bool closed)
{
    double best = INFINITY;
    const qsizetype n = line.size();
    // A closed outline has n segments, with (i + 1) % n wrapping the last point back to the first;
    // an open one has n - 1. With no points, the result stays infinite.
    const qsizetype segs = closed ? n : n - 1;
    for (qsizetype i = 0; i < segs; ++i) {
        const QPointF a = line[i], b = line[(i + 1) % n];
        const QPointF d = b - a;
        const double l2 = QPointF::dotProduct(d, d);
        // The projection is clamped onto the segment, and a zero-length segment uses a. For p (1,
        // 1) against (0, 0)-(2, 0), s is 0.5 and the distance is 1.
        double s = l2 > 0 ? QPointF::dotProduct(p - a, d) / l2 : 0;
        s = std::clamp(s, 0.0, 1.0);
        const QPointF q = a + s * d - p;
        best = std::min(best, std::hypot(q.x(), q.y()));
    }
    // An open single point has no segment, so p is measured to that point directly.
    if (n == 1)
        best = std::hypot(p.x() - line[0].x(), p.y() - line[0].y());
    return best;
}

}  // namespace meshtest
