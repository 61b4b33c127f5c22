#include "wall_nodes.h"

#include "checks_common.h"
#include "emit.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace quz::checks {

namespace {

// The kernels' grid in metres, one node past the written X_MAX and Y_MAX.
struct Grid {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0, delta = 0;
    int nX = 0, nY = 0;
    // The check's own node numbers, for the rectangle frame: the written domain's last line.
    int lastX = 0, lastY = 0;
};

constexpr double kMetre = 0.001;  // the task's lengths are written in mm
// Walls longer than this many grid steps are left to the kernel (the check would stall).
constexpr double kMostSteps = 4e6;

std::optional<Grid> wallGrid(const Project& p)
{
    const KernelGrid k = kernelGrid(p);
    Grid g;
    g.delta = k.step;
    g.xmin = k.xMin, g.xmax = k.xMax;
    g.ymin = k.yMin, g.ymax = k.yMax;
    // The steps between the box's sides, less the one the grid adds past the written far sides.
    const double dx = std::round((k.xMax - k.xMin) / k.step) - 1, dy = std::round((k.yMax - k.yMin) / k.step) - 1;
    if (!(g.delta > 0) || !(dx >= 1 && dx < 1e8) || !(dy >= 1 && dy < 1e8))
        return std::nullopt;
    g.nX = int(dx) + 2;
    g.nY = int(dy) + 2;
    const double d = asWritten(p.delta);
    g.lastX = int(std::floor((asWritten(p.box.xMax) - asWritten(p.box.xMin)) / d + 1e-9));
    g.lastY = int(std::floor((asWritten(p.box.yMax) - asWritten(p.box.yMin)) / d + 1e-9));
    return g;
}

struct WallPoint {
    double x = 0, y = 0;
    int i = 0, j = 0;
};

bool samePoint(const WallPoint& a, const WallPoint& b)
{
    return a.i == b.i && a.j == b.j;
}

// True when p is the end an edge to q is walked from: its left end, its lower end when upright.
bool nearEnd(const WallPoint& p, const WallPoint& q)
{
    return p.i < q.i || (p.i == q.i && p.j <= q.j);
}

// The vertices without those on the straight line between their neighbours (within a
// ten-thousandth of a grid step): the kernels walk a line straight through such a vertex.
std::vector<WallPoint> straightThrough(const std::vector<WallPoint>& v, double delta)
{
    std::vector<WallPoint> out;
    for (size_t k = 0; k < v.size(); ++k) {
        if (!out.empty() && k + 1 < v.size()) {
            const WallPoint &a = out.back(), &b = v[k], &z = v[k + 1];
            const double ux = z.x - a.x, uy = z.y - a.y, len = std::hypot(ux, uy);
            const double along = (b.x - a.x) * ux + (b.y - a.y) * uy;
            if (len > 0 && std::fabs((b.x - a.x) * uy - (b.y - a.y) * ux) <= 1e-4 * delta * len && along > 0
                && along < len * len)
                continue;
        }
        out.push_back(v[k]);
    }
    return out;
}

// One wall outline walked as the kernels walk it: the entries are the nodes of the squares in
// the order the kernel lists them, four a marked point.
class Raster {
public:
    explicit Raster(const Grid& g) : g_(g) {}

    std::optional<WallPoint> point(double x, double y) const
    {
        WallPoint p{x, y, 0, 0};
        const double vi = (x - g_.xmin) / g_.delta + 0.5, vj = (y - g_.ymin) / g_.delta + 0.5;
        if (!(std::fabs(vi) < 2147483647.0) || !(std::fabs(vj) < 2147483647.0))
            return std::nullopt;
        p.i = int(vi);
        p.j = int(vj);
        return p;
    }

    // The node of a point's square: none off the grid, near the borders moved in.
    std::optional<QPoint> node(double x, double y) const
    {
        const double d = g_.delta;
        if (x < g_.xmin - d / 2 || x > g_.xmax + d / 2 || y < g_.ymin - d / 2 || y > g_.ymax + d / 2)
            return std::nullopt;
        if (x >= g_.xmax - 2 * d)
            x = g_.xmax - 2.01 * d;
        if (y >= g_.ymax - 2 * d)
            y = g_.ymax - 2.01 * d;
        if (x <= g_.xmin + d)
            x = g_.xmin + 1.01 * d;
        if (y <= g_.ymin + d)
            y = g_.ymin + 1.01 * d;
        x = std::fmin(std::fmax(x, g_.xmin), g_.xmax);
        y = std::fmin(std::fmax(y, g_.ymin), g_.ymax);
        const int row = int(std::trunc((y - g_.ymin) / d + 0.5));
        int column = int(std::trunc((x - g_.xmin) / d + 0.5));
        if (x >= g_.xmax - d / 2)
            column = g_.nX - 1;
        else if (x < g_.xmin + d / 2)
            column = 0;
        return QPoint(column, row);
    }

    void mark(double x, double y)
    {
        const std::optional<QPoint> n = node(x, y);
        if (!n) {
            entries_.insert(entries_.end(), 4, std::nullopt);
            return;
        }
        for (const QPoint& o : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
            entries_.push_back(*n + o);
    }

    // The points of the edge between p and q from its near end; the far end is left to the
    // square of the point before it.
    void walk(const WallPoint& p, const WallPoint& q)
    {
        const WallPoint& a = nearEnd(p, q) ? p : q;
        const WallPoint& b = nearEnd(p, q) ? q : p;
        const long long dx = std::llabs((long long)b.i - a.i), dy = std::llabs((long long)b.j - a.j);
        const int sx = a.i < b.i ? 1 : -1, sy = a.j < b.j ? 1 : -1;
        long long u = 0, v = 0;
        for (long long n = 0; n < dx + dy; ++n) {
            mark(a.x + double(u * sx) * g_.delta, a.y + double(v * sy) * g_.delta);
            const bool yStep = dy < dx ? u * dy >= (v + 1) * dx : !(v * dx >= (u + 1) * dy);
            (yStep ? v : u) += 1;
        }
    }

    // A free end: its node, and which end it is (0 the first, 1 the last).
    struct End {
        std::optional<QPoint> node;
        int which = 0;
    };

    // An outline through the vertices: every edge walked, every corner marked (the first vertex
    // too when the outline closes). An end of an open outline that runs into the border's first
    // or last lines or onto its own outline joins there (marked when its walk leaves it to the
    // square before it); every other end is free and stays inside its edge's box: it takes its
    // own square, the squares of its edge that reach past it along an axis the edge runs along
    // towards it reach back instead, and a shallow edge walked down to it lowers its last row of
    // squares onto the end's row. The ends in `joining` (1 the first, 2 the last) join
    // as if they ran onto the outline. The free ends come back.
    std::vector<End> outline(const std::vector<WallPoint>& vertices, int joining = 0)
    {
        std::vector<WallPoint> c;
        for (const WallPoint& p : vertices)
            if (c.empty() || !samePoint(p, c.back()))
                c.push_back(p);
        std::vector<size_t> from;  // edge k's walk is the entries from[k] .. from[k + 1] - 1
        for (size_t k = 1; k < c.size(); ++k) {
            from.push_back(entries_.size());
            walk(c[k - 1], c[k]);
        }
        from.push_back(entries_.size());
        const bool closed = c.size() > 2 && samePoint(c.front(), c.back());
        for (size_t k = closed ? 0 : 1; k + 1 < c.size(); ++k)
            mark(c[k].x, c[k].y);  // vertex k at 4 (k - 1)
        std::vector<End> free;
        if (closed || c.size() < 2)
            return free;
        const size_t last = c.size() - 1, corners = from.back();
        struct Side {
            size_t end, next, edge;
            std::optional<QPoint> node, toward;
            std::vector<size_t> past;
            bool joins = false;
        } sides[] = {{0, 1, 0, {}, {}, {}, false}, {last, last - 1, last - 1, {}, {}, {}, false}};
        for (Side& e : sides) {
            e.node = node(c[e.end].x, c[e.end].y);
            e.toward = node(c[e.next].x, c[e.next].y);
            e.past = past(e.node, e.toward, from[e.edge], from[e.edge + 1]);
        }
        // Both ends are judged before either is marked or moves anything.
        for (Side& e : sides) {
            const Side& other = &e == &sides[0] ? sides[1] : sides[0];
            // Not its own edge, nor the square of that edge's other vertex, nor what the other
            // end moves.
            const auto own = [&](size_t i) {
                return (i >= from[e.edge] && i < from[e.edge + 1])
                    || (e.next > 0 && e.next < last && i >= corners + 4 * (e.next - 1) && i < corners + 4 * e.next)
                    || std::find(other.past.begin(), other.past.end(), i) != other.past.end();
            };
            e.joins = (joining & (&e == &sides[0] ? 1 : 2)) || (e.node && e.toward && atBorder(*e.node, *e.toward));
            for (size_t i = 0; i < entries_.size() && e.node && !e.joins; ++i)
                e.joins = entries_[i] == e.node && !own(i);
        }
        for (int k = 0; k < 2; ++k) {
            const Side& e = sides[k];
            const WallPoint& end = c[e.end];
            const bool walkStarts = nearEnd(end, c[e.next]);
            if (e.joins) {
                if (!walkStarts)
                    mark(end.x, end.y);
                continue;
            }
            for (size_t i : e.past)
                entries_[i] = back(*entries_[i], *e.node, *e.toward);
            if (!walkStarts && e.node)
                lower(end, c[e.next], *e.node, from[e.edge], from[e.edge + 1]);
            if (!walkStarts && e.node) {
                const size_t at = entries_.size();
                mark(end.x, end.y);
                for (size_t i = at; i < entries_.size(); ++i)
                    if (entries_[i])
                        entries_[i] = back(*entries_[i], *e.node, *e.toward);
            }
            free.push_back({e.node, k});
        }
        return free;
    }

    // A shallow edge walked down to its end stops in the row above it: the squares of its last
    // row of points (entries lo .. hi - 1, four a point) reach down to the end's row instead.
    void lower(const WallPoint& end, const WallPoint& from, const QPoint& node, size_t lo, size_t hi)
    {
        if (!(end.j < from.j && std::llabs((long long)end.i - from.i) > std::llabs((long long)end.j - from.j)))
            return;
        for (size_t g = lo; g + 3 < hi; g += 4)
            if (entries_[g] && entries_[g]->y() == node.y() + 1)
                for (size_t i = g; i < g + 4; ++i)
                    if (entries_[i] && entries_[i]->y() == node.y() + 2)
                        entries_[i]->ry() -= 2;
    }

    // True when an end on node n whose edge comes from node toward runs into the first or last
    // column or row a square starts on.
    bool atBorder(const QPoint& n, const QPoint& toward) const
    {
        return (n.x() > toward.x() && n.x() >= g_.nX - 3) || (n.y() > toward.y() && n.y() >= g_.nY - 3)
            || (n.x() < toward.x() && n.x() <= 1) || (n.y() < toward.y() && n.y() <= 1);
    }

    // The entries lo .. hi - 1 of the edge from node toward to node end that lie past the end
    // along an axis the edge runs along towards it. Squares reach right and up, so only an end
    // to the right or above has any.
    std::vector<size_t> past(const std::optional<QPoint>& end, const std::optional<QPoint>& toward, size_t lo,
                             size_t hi) const
    {
        std::vector<size_t> out;
        if (!end || !toward)
            return out;
        for (size_t i = lo; i < hi; ++i)
            if (entries_[i] && back(*entries_[i], *end, *toward) != *entries_[i])
                out.push_back(i);
        return out;
    }

    // Node n of a square reaching back by two along each axis on which it lies past the end of
    // an edge from toward: the square then reaches left or down from its point instead.
    static QPoint back(QPoint n, const QPoint& end, const QPoint& toward)
    {
        if (end.x() > toward.x() && n.x() > end.x())
            n.rx() -= 2;
        if (end.y() > toward.y() && n.y() > end.y())
            n.ry() -= 2;
        return n;
    }

    QSet<QPoint> nodes() const
    {
        QSet<QPoint> out;
        for (const std::optional<QPoint>& n : entries_)
            if (n)
                out.insert(*n);
        return out;
    }

    static double steps(const std::vector<WallPoint>& v)
    {
        double n = double(v.size());
        for (size_t k = 1; k < v.size(); ++k)
            n += std::fabs(double(v[k].i) - v[k - 1].i) + std::fabs(double(v[k].j) - v[k - 1].j);
        return n;
    }

private:
    const Grid& g_;
    std::vector<std::optional<QPoint>> entries_;
};

// The node of a coordinate (mm) in the check's own numbering, as the rectangle frame is judged.
int nodeNumber(double c, double lo, double step)
{
    return int(std::floor((c - lo) / step + 0.5));
}

// A whole wall rectangle is the kernels' frame two nodes thick, its top side one step above the
// drawn one.
QSet<QPoint> rectFrame(const Project& p, const Grid& g, const Shape& s)
{
    QSet<QPoint> out;
    const double d = asWritten(p.delta);
    const double x0 = asWritten(p.box.xMin), y0 = asWritten(p.box.yMin);
    const int i0 = std::max(1, nodeNumber(std::min(s.x1, s.x2), x0, d));
    const int i1 = std::min(g.lastX - 1, nodeNumber(std::max(s.x1, s.x2), x0, d));
    const int j0 = std::max(1, nodeNumber(std::min(s.y1, s.y2), y0, d));
    const int j1 = std::min(g.lastY - 1, nodeNumber(std::max(s.y1, s.y2), y0, d) + 1);
    if (double(i1 - i0) * (j1 - j0) > kMostSteps)
        return out;
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j)
            if (i <= i0 + 1 || i >= i1 - 1 || j <= j0 + 1 || j >= j1 - 1)
                out.insert(QPoint(i, j));
    return out;
}

// One written wall block and what became of it.
struct Block {
    int shape = 0;
    std::vector<WallPoint> outline;  // the vertices walked, of lines and sectors
    std::vector<Raster::End> ends;   // free ends, of open lines only
    QSet<QPoint> nodes;
};

// The vertex lists the writer writes for a shape's magnetic walls, one a block, as the kernels
// read them (m); `ok` false when a wall cannot be followed.
std::vector<std::vector<WallPoint>> wallOutlines(const Shape& s, const Raster& r, const Grid& g, bool* ok)
{
    std::vector<std::vector<WallPoint>> out;
    *ok = true;
    const auto put = [&](std::vector<WallPoint>& line, double x, double y) {
        const std::optional<WallPoint> p = r.point(x, y);
        *ok = *ok && p;
        if (p)
            line.push_back(*p);
    };
    const auto putMm = [&](std::vector<WallPoint>& line, const QPointF& mm) {
        put(line, asWritten(mm.x()) * kMetre, asWritten(mm.y()) * kMetre);
    };
    if (s.kind == Rect) {
        // A rectangle with sides of their own is written side by side.
        for (int side = 0; side < 4; ++side) {
            if (!s.edges[side].present || s.edgeMaterial(side) != MagneticWall)
                continue;
            const QPointF a = s.edgeFrom(side), z = s.edgeTo(side);
            out.emplace_back();
            for (const QPointF& mm : {a, (a + z) / 2, z})
                putMm(out.back(), mm);
        }
    } else if ((s.kind == Polygon || s.kind == Polyline) && s.material == MagneticWall && s.points.size() >= 2) {
        out.emplace_back();
        for (const QPointF& mm : writer::polygonPoints(s))
            putMm(out.back(), mm);
    } else if (s.kind == Circle && s.material == MagneticWall) {
        // One closed outline a sector piece: out along the start angle, round the outer arc with
        // ten points a grid step, back round the inner arc, each arc ending on the end angle.
        const double x0 = asWritten(s.center.x()) * kMetre, y0 = asWritten(s.center.y()) * kMetre;
        const double rmin = asWritten(s.r1) * kMetre, rmax = asWritten(s.r2) * kMetre;
        for (const auto& piece : writer::sectorPieces(s.a1, s.a2)) {
            const double fmin = asWritten(piece.first), fmax = asWritten(piece.second);
            const double a1 = (fmax - fmin) * rmin / g.delta + 1, a2 = (fmax - fmin) * rmax / g.delta + 1;
            if (!(a1 < kMostSteps) || !(a2 < kMostSteps)) {
                *ok = false;
                return out;
            }
            std::vector<WallPoint> line;
            const auto arc = [&](double radius, long long n, bool outwards) {
                for (long long i = 0; i < n; ++i) {
                    const long long k = outwards ? i : n - 1 - i;
                    const double f = k == n - 1 ? fmax : fmin + double(k) * (fmax - fmin) / double(n - 1);
                    put(line, x0 + radius * std::cos(f), y0 + radius * std::sin(f));
                }
            };
            put(line, x0 + rmin * std::cos(fmin), y0 + rmin * std::sin(fmin));
            arc(rmax, 10 * (long long)(int)a2, true);
            arc(rmin, 10 * (long long)(int)a1, false);
            put(line, x0 + rmin * std::cos(fmin), y0 + rmin * std::sin(fmin));
            out.push_back(line);
        }
    }
    return out;
}

}  // namespace

QList<QSet<QPoint>> magneticWallNodes(const Project& project)
{
    QList<QSet<QPoint>> walls;
    for (int k = 0; k < project.shapes.size(); ++k)
        walls.append(QSet<QPoint>());
    const std::optional<Grid> grid = wallGrid(project);
    if (!grid)
        return walls;
    std::vector<Block> blocks;
    for (int k = 0; k < project.shapes.size(); ++k) {
        const Shape& s = project.shapes[k];
        if (!s.isContour())
            continue;
        if (s.kind == Rect && s.hasUniformEdges()) {
            if (s.material == MagneticWall)
                blocks.push_back({k, {}, {}, rectFrame(project, *grid, s)});
            continue;
        }
        bool ok = true;
        const std::vector<std::vector<WallPoint>> outlines = wallOutlines(s, Raster(*grid), *grid, &ok);
        for (const std::vector<WallPoint>& v : outlines) {
            if (!ok || Raster::steps(v) > kMostSteps)
                break;
            Block b{k, s.kind == Circle ? v : straightThrough(v, grid->delta), {}, {}};
            Raster raster(*grid);
            b.ends = raster.outline(b.outline);
            b.nodes = raster.nodes();
            blocks.push_back(std::move(b));
        }
    }
    // In block order, a free end on a node another wall holds joins it: two walls meet at a
    // corner that needs its outer node, so the line is placed again with that end joined.
    QHash<QPoint, int> holders;
    for (const Block& b : blocks)
        for (const QPoint& n : b.nodes)
            ++holders[n];
    for (Block& b : blocks) {
        int joining = 0;
        for (const Raster::End& e : b.ends)
            if (e.node && holders.value(*e.node) - (b.nodes.contains(*e.node) ? 1 : 0) >= 1)
                joining |= 1 << e.which;
        if (!joining)
            continue;
        Raster raster(*grid);
        raster.outline(b.outline, joining);
        const QSet<QPoint> now = raster.nodes();
        for (const QPoint& n : b.nodes)
            if (!now.contains(n))
                --holders[n];
        for (const QPoint& n : now)
            if (!b.nodes.contains(n))
                ++holders[n];
        b.nodes = now;
    }
    for (const Block& b : blocks)
        walls[b.shape].unite(b.nodes);
    return walls;
}

}  // namespace quz::checks
