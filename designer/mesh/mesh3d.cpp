/*
 * Provides a triangle mesh's geometry operations: bounding box, uniform scaling and welding of
 * coincident vertices, plus packing of colour channels. weld hashes each vertex into a grid of
 * cubes whose side equals the tolerance. It looks for an earlier kept vertex in the 27 surrounding
 * cubes, then rewrites every body's triangle range against the reduced vertex list.
 */
#include "mesh3d.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quz {

namespace {

struct Cell {
    qint64 x = 0;
    qint64 y = 0;
    qint64 z = 0;
    bool operator==(const Cell& o) const { return x == o.x && y == o.y && z == o.z; }
};

size_t qHash(const Cell& c, size_t seed = 0)
{
    // Wrap-around products of the classic spatial-hash primes.
    const quint64 h = (quint64(c.x) * 73856093ull) ^ (quint64(c.y) * 19349663ull) ^ (quint64(c.z) * 83492791ull);
    return ::qHash(h, seed);
}

// Cell index along one axis, clamped so that far or non-finite coordinates never reach an
// undefined conversion; clamped points share edge cells and still meet the distance test.
qint64 cellIndex(double v, double tol)
{
    const double c = std::floor(v / tol);
    // 4e18 lies below the qint64 limit of about 9.2e18, which leaves room for the plus-or-minus
    // one neighbour offsets in weld.
    constexpr double kEdge = 4.0e18;
    if (std::isnan(c))
        return 0;
    return qint64(std::clamp(c, -kEdge, kEdge));
}

Cell cellOf(const Vec3& p, double tol)
{
    return Cell{cellIndex(p.x, tol), cellIndex(p.y, tol), cellIndex(p.z, tol)};
}

// Maps 0..1 onto 0..255, rounding half up: 0.5 gives 127.5 + 0.5 = 128.
int channel(double v)
{
    if (std::isnan(v))
        return 0;  // an unreadable channel counts as dark rather than undefined
    if (v < 0)
        return 0;
    if (v > 1)
        return 255;
    return int(v * 255 + 0.5);
}

}  // namespace

// Example: a box of 3 by 4 by 0 has a diagonal of 5.
double Bounds3::size() const
{
    if (!valid)
        return 0;
    const double dx = max.x - min.x;
    const double dy = max.y - min.y;
    const double dz = max.z - min.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Bounds3 Mesh::bounds() const
{
    Bounds3 b;
    if (vertices.isEmpty())
        return b;
    // Starting from the first vertex rather than from infinities keeps the box within real
    // coordinates.
    b.min = b.max = vertices.first();
    for (const Vec3& v : vertices) {
        b.min.x = std::min(b.min.x, v.x);
        b.min.y = std::min(b.min.y, v.y);
        b.min.z = std::min(b.min.z, v.z);
        b.max.x = std::max(b.max.x, v.x);
        b.max.y = std::max(b.max.y, v.y);
        b.max.z = std::max(b.max.z, v.z);
    }
    b.valid = true;
    return b;
}

void Mesh::scale(double factor)
{
    for (Vec3& v : vertices) {
        v.x *= factor;
        v.y *= factor;
        v.z *= factor;
    }
}

void Mesh::weld(double tolerance)
{
    if (vertices.isEmpty())
        return;
    double tol = tolerance;
    // !(tol > 0) also catches NaN. Example: a diagonal of 100 gives an automatic tolerance of
    // 1e-5.
    if (!(tol > 0))
        tol = std::max(1e-7 * bounds().size(), 1e-12);
    const double tol2 = tol * tol;

    QHash<Cell, QList<int>> grid;
    grid.reserve(vertices.size());
    QList<int> map(vertices.size(), -1);
    QList<Vec3> kept;
    kept.reserve(vertices.size());

    // Any point within tol of a kept vertex lies in the same cube or an adjacent one, so the 27
    // cubes cover every candidate. The first candidate found wins, not the nearest.
    for (qsizetype i = 0; i < vertices.size(); ++i) {
        const Vec3& p = vertices.at(i);
        const Cell c = cellOf(p, tol);
        int match = -1;
        for (qint64 dx = -1; dx <= 1 && match < 0; ++dx)
            for (qint64 dy = -1; dy <= 1 && match < 0; ++dy)
                for (qint64 dz = -1; dz <= 1 && match < 0; ++dz) {
                    const auto it = grid.constFind(Cell{c.x + dx, c.y + dy, c.z + dz});
                    if (it == grid.constEnd())
                        continue;
                    for (int k : *it) {
                        const Vec3& q = kept.at(k);
                        const double ex = q.x - p.x, ey = q.y - p.y, ez = q.z - p.z;
                        if (ex * ex + ey * ey + ez * ez <= tol2) {
                            match = k;
                            break;
                        }
                    }
                }
        // Only kept vertices enter the grid, so each point is compared with the positions of kept
        // vertices and merges cannot drift along a chain of close points.
        if (match < 0) {
            match = int(kept.size());
            kept.append(p);
            grid[c].append(match);
        }
        map[i] = match;
    }

    QList<std::array<int, 3>> tris;
    tris.reserve(triangles.size());
    // Bodies are rebuilt in order, each over its old range, so their ranges stay contiguous in the
    // new list. A triangle whose corners collapse onto a shared vertex is dropped.
    for (MeshBody& body : bodies) {
        const int start = int(tris.size());
        for (int t = body.firstTriangle; t < body.firstTriangle + body.triangleCount; ++t) {
            const std::array<int, 3>& old = triangles.at(t);
            const std::array<int, 3> n{map.at(old[0]), map.at(old[1]), map.at(old[2])};
            if (n[0] == n[1] || n[1] == n[2] || n[0] == n[2])
                continue;
            tris.append(n);
        }
        body.firstTriangle = start;
        body.triangleCount = int(tris.size()) - start;
    }
    vertices = kept;
    triangles = tris;
}

// Example: (1, 0.5, 0) gives 255 * 65536 + 128 * 256, which is 0xFF8000.
unsigned int packColor(double red, double green, double blue)
{
    return unsigned(channel(red)) * 65536u + unsigned(channel(green)) * 256u + unsigned(channel(blue));
}

}  // namespace quz
