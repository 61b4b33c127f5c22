/*
 * Cuts each body of a mesh by one axis-parallel plane and joins the cut into polylines, then thins
 * them. sliceMesh finds each vertex's signed distance to the plane and turns every triangle that
 * straddles the plane into one segment. The segment's ends are keys of the two cut edges, and each
 * key has one interpolated in-plane point. chain maps each key to the segments touching it. walk
 * then follows unused segments, starting from loose ends and then from any segment still unused,
 * so open chains come out whole and the rest close into loops. simplifyPolyline drops
 * near-duplicate points and applies Douglas-Peucker, and simplifySlice runs it over every loop of
 * a result.
 */
#include "meshslice.h"

#include "convexsplit.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace quz {

namespace {

using Key = quint64;
// One cut triangle: the keys of its two cut edges, which are also the two loop points it joins.
struct Segment {
    Key a = 0;
    Key b = 0;
};

// Keys name cut edges, not positions: the smaller vertex index in the upper half.
Key edgeKey(int i, int j)
{
    const quint32 lo = quint32(i < j ? i : j);
    const quint32 hi = quint32(i < j ? j : i);
    // Edges (7, 3) and (3, 7) both give 3 << 32 | 7, so the two triangles beside an edge meet at
    // one key and one point.
    return (quint64(lo) << 32) | quint64(hi);
}

// Where the search for an unused segment of a key resumes: segments only ever become used, so
// the ones before the cursor stay used. Without it, thousands of triangles on one cut edge
// would make every visit re-scan the same list.
struct Adjacent {
    // Indices of every segment with this key at either end: one at a loose end, two where two cut
    // triangles share the edge, more on an edge shared by more triangles.
    QList<int> segments;
    qsizetype cursor = 0;
};

// Follows segments from start, marking each one used and stepping to its other end, until the key
// reached has no unused segment left. Every key reached adds its point, and looks counts each
// adjacency entry examined.
SliceLoop walk(Key start, int startSegment, const QList<Segment>& segments, const QHash<Key, QPointF>& points,
               QHash<Key, Adjacent>& adjacency, QList<bool>& used, qint64* looks)
{
    SliceLoop loop;
    loop.points.append(points.value(start));
    Key current = start;
    int s = startSegment;
    Key next = start;
    for (;;) {
        used[s] = true;
        // Takes the end of the segment that is not the key the walk came from.
        next = segments[s].a != current ? segments[s].a : segments[s].b;
        loop.points.append(points.value(next));
        int found = -1;
        const auto it = adjacency.find(next);
        if (it != adjacency.end()) {
            Adjacent& a = *it;
            for (; a.cursor < a.segments.size(); ++a.cursor) {
                ++*looks;
                if (!used[a.segments[a.cursor]]) {
                    found = a.segments[a.cursor];
                    break;
                }
            }
        }
        if (found < 0)
            break;
        s = found;
        current = next;
    }
    // For segments A-B, B-C and C-A the points are A, B, C, A: there are four and the walk is back
    // at A, so the loop closes and the repeated A is dropped. Two segments A-B and B-A give only
    // A, B, A, which stays open.
    if (next == start && loop.points.size() >= 4) {
        loop.closed = true;
        loop.points.removeLast();
    }
    return loop;
}

// Walks start at keys with exactly one segment, so an open chain is walked from one end instead of
// being split in its middle. Each segment still unused afterwards starts a walk at its a key.
QList<SliceLoop> chain(const QList<Segment>& segments, const QHash<Key, QPointF>& points, qint64* looks)
{
    QHash<Key, Adjacent> adjacency;
    // Each segment adds at most two new keys.
    adjacency.reserve(2 * segments.size());
    for (int i = 0; i < segments.size(); ++i) {
        adjacency[segments[i].a].segments.append(i);
        adjacency[segments[i].b].segments.append(i);
    }
    QList<bool> used(segments.size(), false);
    QList<SliceLoop> loops;
    // The loose ends first, in the table's order; the walks only move cursors, never keys.
    QList<std::pair<Key, int>> ends;
    for (auto it = adjacency.constBegin(); it != adjacency.constEnd(); ++it) {
        if (it->segments.size() == 1)
            ends.append({it.key(), it->segments.first()});
    }
    for (const auto& end : ends) {
        if (!used[end.second])
            loops.append(walk(end.first, end.second, segments, points, adjacency, used, looks));
    }
    for (int i = 0; i < segments.size(); ++i) {
        if (!used[i])
            loops.append(walk(segments[i].a, i, segments, points, adjacency, used, looks));
    }
    return loops;
}

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Marks in keep the points between first and last that must stay. It finds the point farthest from
// the segment first-last and, if that point is beyond tolerance, keeps it and treats both halves.
void douglasPeucker(const QList<QPointF>& points, qsizetype first, qsizetype last, double tolerance, QList<bool>& keep)
{
    // Recurses on the left part and loops on the right one.
    while (last > first + 1) {
        const QPointF a = points[first];
        const QPointF d = points[last] - a;
        const double len2 = QPointF::dotProduct(d, d);
        double best = -1;
        qsizetype index = -1;
        for (qsizetype i = first + 1; i < last; ++i) {
            const QPointF& p = points[i];
            double dist;
            if (len2 > 0) {
                double s = QPointF::dotProduct(p - a, d) / len2;
                // The projection is clamped so that points beyond either end are measured to that
                // end point, not to the infinite line.
                s = s < 0 ? 0 : (s > 1 ? 1 : s);
                dist = distance(a + s * d, p);
            } else {
                dist = distance(a, p);
            }
            if (dist > best) {
                best = dist;
                index = i;
            }
        }
        // Also stops when the distance is NaN, since the comparison is then false.
        if (!(best > tolerance))
            return;
        keep[index] = true;
        douglasPeucker(points, first, index, tolerance, keep);
        first = index;
    }
}

}  // namespace

QString slicePlaneName(SlicePlane plane)
{
    switch (plane) {
    case XY: return QStringLiteral("XY");
    case YZ: return QStringLiteral("YZ");
    case XZ: return QStringLiteral("XZ");
    }
    return QString();
}

// For example, YZ gives u = Y, v = Z and n = X.
std::array<int, 3> planeAxes(SlicePlane plane)
{
    switch (plane) {
    case YZ: return {1, 2, 0};
    case XZ: return {0, 2, 1};
    default: return {0, 1, 2};
    }
}

double axisValue(const Vec3& p, int axis)
{
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

QString normalAxisName(SlicePlane plane)
{
    switch (plane) {
    case YZ: return QStringLiteral("X");
    case XZ: return QStringLiteral("Y");
    default: return QStringLiteral("Z");
    }
}

bool pointInPolygon(const QPointF& point, const QList<QPointF>& polygon)
{
    bool inside = false;
    const qsizetype n = polygon.size();
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
        const QPointF& pi = polygon[i];
        const QPointF& pj = polygon[j];
        // The half-open test counts a vertex lying on the ray only once and skips horizontal
        // edges, so the division below never has pj.y equal to pi.y.
        if ((pi.y() > point.y()) != (pj.y() > point.y())) {
            const double x = (point.y() - pi.y()) * (pj.x() - pi.x()) / (pj.y() - pi.y()) + pi.x();
            if (point.x() < x)
                inside = !inside;
        }
    }
    return inside;
}

SliceResult sliceMesh(const Mesh& mesh, SlicePlane plane, double offset)
{
    const std::array<int, 3> axes = planeAxes(plane);
    const int u = axes[0], v = axes[1], n = axes[2];
    SliceResult result;
    QList<double> dist;
    // The distances are computed once for all vertices, since bodies index into the shared vertex
    // list.
    dist.reserve(mesh.vertices.size());
    for (const Vec3& p : mesh.vertices)
        dist.append(axisValue(p, n) - offset);

    for (int bi = 0; bi < mesh.bodies.size(); ++bi) {
        const MeshBody& body = mesh.bodies[bi];
        QHash<Key, QPointF> points;
        QList<Segment> segments;
        for (int t = body.firstTriangle; t < body.firstTriangle + body.triangleCount; ++t) {
            const std::array<int, 3>& tri = mesh.triangles[t];
            // A vertex on the plane counts with the positive side.
            const bool side[3] = {dist[tri[0]] >= 0, dist[tri[1]] >= 0, dist[tri[2]] >= 0};
            // A triangle wholly on one side, or touching the plane only at vertices counted as
            // positive, yields no segment.
            if (side[0] == side[1] && side[1] == side[2])
                continue;
            Key keys[2] = {0, 0};
            int recorded = 0;
            // With two sides, a straddling triangle has exactly two edges whose ends differ, e.g.
            // sides (+, +, -) cut edges 1-2 and 2-0.
            for (int e = 0; e < 3; ++e) {
                const int i = tri[e], j = tri[(e + 1) % 3];
                if (side[e] == side[(e + 1) % 3])
                    continue;
                const Key key = edgeKey(i, j);
                if (!points.contains(key)) {
                    // Always interpolated from the smaller index, so neighbours agree bit for bit.
                    const int lo = i < j ? i : j, hi = i < j ? j : i;
                    // The ends are on opposite sides, so the denominator is never zero. With
                    // dist[lo] = 2 and dist[hi] = -6, s = 0.25 and the point lies a quarter of the
                    // way from lo to hi.
                    const double s = dist[lo] / (dist[lo] - dist[hi]);
                    const Vec3& a = mesh.vertices[lo];
                    const Vec3& b = mesh.vertices[hi];
                    const double ua = axisValue(a, u), va = axisValue(a, v);
                    points.insert(key, QPointF(ua + (axisValue(b, u) - ua) * s, va + (axisValue(b, v) - va) * s));
                }
                if (recorded < 2)
                    keys[recorded++] = key;
            }
            // A triangle with a repeated vertex index can give the same key for both cut edges,
            // which would be a zero-length segment.
            if (recorded == 2 && keys[0] != keys[1])
                segments.append(Segment{keys[0], keys[1]});
        }
        if (segments.isEmpty())
            continue;
        SliceBody sb;
        sb.body = bi;
        sb.loops = chain(segments, points, &result.segmentLooks);
        for (int i = 0; i < sb.loops.size(); ++i) {
            SliceLoop& loop = sb.loops[i];
            // Open chains are only counted. Their depth stays 0, and they never count as
            // containing another loop.
            if (!loop.closed) {
                ++result.openChains;
                continue;
            }
            // Depth is the number of other closed loops of the same body that contain this loop's
            // first point; every pair is tested.
            for (int j = 0; j < sb.loops.size(); ++j) {
                if (j != i && sb.loops[j].closed && pointInPolygon(loop.points.first(), sb.loops[j].points))
                    ++loop.depth;
            }
        }
        result.bodies.append(sb);
    }
    return result;
}

QList<QPointF> simplifyPolyline(const QList<QPointF>& points, double tolerance, bool closed)
{
    // Points closer than this are merged: tolerance 0.1 gives 1e-7, and tolerance 0 gives the
    // floor 1e-12.
    const double merge = std::max(1e-6 * tolerance, 1e-12);
    QList<QPointF> clean;
    clean.reserve(points.size());
    for (const QPointF& p : points) {
        if (clean.isEmpty() || distance(p, clean.last()) > merge)
            clean.append(p);
    }
    if (closed) {
        if (clean.size() >= 2 && distance(clean.last(), clean.first()) <= merge)
            clean.removeLast();
        const qsizetype n = clean.size();
        if (tolerance <= 0 || n <= 2)
            return clean;
        // Douglas-Peucker needs two fixed ends. A loop is split at point 0 and at the point
        // farthest from it, and each arc is thinned separately.
        qsizetype split = -1;
        double far = -1;
        for (qsizetype i = 1; i < n; ++i) {
            const double d = distance(clean[i], clean[0]);
            if (d > far) {
                far = d;
                split = i;
            }
        }
        // The copy of point 0 at index n closes the second arc. keep[n] belongs to that copy and
        // is not output.
        QList<QPointF> work = clean;
        work.append(clean.first());
        QList<bool> keep(n + 1, false);
        keep[0] = keep[split] = keep[n] = true;
        douglasPeucker(work, 0, split, tolerance, keep);
        douglasPeucker(work, split, n, tolerance, keep);
        QList<QPointF> candidate;
        for (qsizetype i = 0; i < n; ++i) {
            if (keep[i])
                candidate.append(clean[i]);
        }
        // Two points, or a set of points with zero area, would no longer enclose anything, so the
        // cleaned loop is returned instead.
        if (candidate.size() > 2 && polyArea(candidate) != 0)
            return candidate;
        return clean;
    }
    if (tolerance <= 0 || clean.size() <= 2)
        return clean;
    QList<bool> keep(clean.size(), false);
    keep.first() = keep.last() = true;
    douglasPeucker(clean, 0, clean.size() - 1, tolerance, keep);
    QList<QPointF> out;
    for (qsizetype i = 0; i < clean.size(); ++i) {
        if (keep[i])
            out.append(clean[i]);
    }
    return out;
}

void simplifySlice(SliceResult* result, double tolerance)
{
    // A null result is ignored.
    if (!result)
        return;
    for (SliceBody& body : result->bodies)
        for (SliceLoop& loop : body.loops)
            loop.points = simplifyPolyline(loop.points, tolerance, loop.closed);
}

}  // namespace quz
