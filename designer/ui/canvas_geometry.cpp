// Snapping of the cursor to the drawing and the grid, picking of the element under the mouse,
// and the small port geometry. Tolerances are screen pixels, so they feel alike at every zoom.
#include "geometry_view.h"

#include "geometry.h"

#include <QLineF>
#include <QtMath>

#include <cmath>

namespace {

// These tolerances are in viewport pixels: for snapping the cursor, for clicks on a port's centre
// marker, and for clicks on lines and outlines.
constexpr double kSnapPx = 11;
constexpr double kMarkerPx = 13;
constexpr double kLinePx = 7;
// Sector spans at least this large are drawn as full rings.
constexpr double kFullTurn = 2 * M_PI - 1e-6;

// Distance from p to the closest point of segment a-b. The projection parameter is clamped to [0,
// 1], and a segment with squared length up to 1e-12 counts as the point a.
double distToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF d = b - a;
    const double len = QPointF::dotProduct(d, d);
    if (len <= 1e-12)
        return QLineF(p, a).length();
    const double t = std::clamp(QPointF::dotProduct(p - a, d) / len, 0.0, 1.0);
    return QLineF(p, a + t * d).length();
}

// Same projection as distToSegment, but returning the point itself.
QPointF nearestOnSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF d = b - a;
    const double len = QPointF::dotProduct(d, d);
    if (len <= 1e-12)
        return a;
    const double t = std::clamp(QPointF::dotProduct(p - a, d) / len, 0.0, 1.0);
    return a + t * d;
}

// Straight segments of a shape's outline: the four rectangle sides, or consecutive outline points
// plus the closing side of a polygon with three or more points. Circles give none; findSnap
// handles them on their own.
QList<QLineF> shapeSegments(const quz::Shape& s)
{
    QList<QLineF> out;
    if (s.kind == quz::Rect) {
        for (int i = 0; i < 4; ++i)
            out << QLineF(s.edgeFrom(i), s.edgeTo(i));
    } else if (s.kind == quz::Polygon || s.kind == quz::Polyline) {
        for (int i = 0; i + 1 < s.points.size(); ++i)
            out << QLineF(s.points[i], s.points[i + 1]);
        if (s.kind == quz::Polygon && s.points.size() >= 3)
            out << QLineF(s.points.last(), s.points.first());
    }
    return out;
}

}  // namespace

// Snaps a scene point in three tiers: to a feature point within kSnapPx on screen, else to the
// nearest point of an outline within the same distance, else to the grid. With no project or with
// snapping off, p comes back unchanged. When objects is false or the scale is degenerate, only the
// grid applies.
GeometryView::Snap GeometryView::findSnap(const QPointF& p, bool objects) const
{
    Snap r{p, false, QString()};
    if (!project || !snapEnabled)
        return r;
    const double s = pxPerMm();
    if (objects && s > 1e-9) {
        // The screen tolerance is turned into millimetres: at 2 pixels per mm, 11 pixels is 5.5
        // mm.
        const double t = kSnapPx / s;
        double best = t;
        for (const quz::Shape& sh : project->shapes) {
            // The shape being dragged is skipped, so it cannot snap to its own points.
            if (sh.id == dragExcludeId)
                continue;
            QList<QPointF> cands;
            if (sh.kind == quz::Rect) {
                cands << QPointF(sh.x1, sh.y1) << QPointF(sh.x2, sh.y1) << QPointF(sh.x2, sh.y2) << QPointF(sh.x1, sh.y2);
                for (int i = 0; i < 4; ++i)
                    cands << (sh.edgeFrom(i) + sh.edgeTo(i)) / 2;
                cands << QPointF((sh.x1 + sh.x2) / 2, (sh.y1 + sh.y2) / 2);
            } else if (sh.kind == quz::Circle) {
                cands << sh.center;
                // A circle offers its centre, the four points of its outer circle on the axes, and
                // both sector ends.
                for (int k = 0; k < 4; ++k)
                    cands << sh.center + sh.r2 * QPointF(std::cos(k * M_PI / 2), std::sin(k * M_PI / 2));
                cands << sh.center + sh.r2 * QPointF(std::cos(sh.a1), std::sin(sh.a1));
                cands << sh.center + sh.r2 * QPointF(std::cos(sh.a2), std::sin(sh.a2));
            } else {
                cands = sh.points;
            }
            for (const QPointF& c : cands) {
                const double d = QLineF(p, c).length();
                if (d < best) {
                    best = d;
                    r = {c, true, QString()};
                    if (sh.kind == quz::Circle && canvas::fuzzyEqual(c.x(), sh.center.x()) && canvas::fuzzyEqual(c.y(), sh.center.y()))
                        r.label = quz::tr("центр", "center");
                    else
                        r.label = quz::tr("вершина «%1»", "vertex \"%1\"").arg(sh.name);
                }
            }
        }
        // Domain corners compete with the shape points under the same best distance.
        const quz::Box& b = project->box;
        for (const QPointF& c : {QPointF(b.xMin, b.yMin), QPointF(b.xMax, b.yMin), QPointF(b.xMax, b.yMax),
                                 QPointF(b.xMin, b.yMax)}) {
            const double d = QLineF(p, c).length();
            if (d < best) {
                best = d;
                r = {c, true, quz::tr("угол области", "domain corner")};
            }
        }
        if (r.hit)
            return r;
        // Outlines are tried only when no point was in range, so a vertex in range wins even over
        // a closer line.
        best = t;
        for (const quz::Shape& sh : project->shapes) {
            if (sh.id == dragExcludeId)
                continue;
            for (const QLineF& seg : shapeSegments(sh)) {
                const QPointF q = nearestOnSegment(p, seg.p1(), seg.p2());
                const double d = QLineF(p, q).length();
                if (d < best) {
                    best = d;
                    r = {q, true, quz::tr("на линии «%1»", "on line \"%1\"").arg(sh.name)};
                }
            }
            // p is projected radially onto the outer circle. A point at the centre has no
            // direction and is skipped.
            if (sh.kind == quz::Circle && sh.r2 > 0) {
                const double d = QLineF(sh.center, p).length();
                if (d > 1e-9) {
                    const QPointF q = sh.center + (p - sh.center) * (sh.r2 / d);
                    const double dq = QLineF(p, q).length();
                    if (dq < best) {
                        best = dq;
                        r = {q, true, quz::tr("на окружности «%1»", "on circle \"%1\"").arg(sh.name)};
                    }
                }
            }
        }
        if (r.hit)
            return r;
    }
    // The grid step is the task's delta, or 1 when delta is not positive. Example: delta 0.5 and p
    // = (1.3, 0.9) give (1.5, 1.0).
    const double g = project->delta > 0 ? project->delta : 1.0;
    r.point = QPointF(std::round(p.x() / g) * g, std::round(p.y() / g) * g);
    return r;
}

QPointF GeometryView::snapped(const QPointF& p) const { return findSnap(p, true).point; }

// Converts a viewport position and keeps the snap result for drawing the marker and its label.
// While something is moving, only the grid applies.
QPointF GeometryView::toScene(const QPoint& viewPos)
{
    const Snap s = findSnap(mapToScene(viewPos), !moving);
    snapPos = s.point;
    snapHit = s.hit;
    snapLabel = s.label;
    return s.point;
}

// Finds what lies under a viewport position, in priority order: a port's centre marker, then a
// port's aperture line, then the currently selected shape, then the shapes from the end of the
// list back. Returns an empty selection when nothing is hit.
Selection GeometryView::pick(const QPoint& viewPos) const
{
    if (!project)
        return {};
    auto px = [&](const QPointF& mm) { return QPointF(mapFromScene(mm)); };
    const QPointF v(viewPos);
    for (const quz::Port& port : project->ports)
        if (QLineF(v, px(portCenter(port))).length() <= kMarkerPx)
            return {4, port.id, -1};
    for (const quz::Port& port : project->ports) {
        const double plane = quz::portPlane(port, project->box);
        const bool alongY = quz::portAlongY(port.side);
        const QPointF a = alongY ? QPointF(plane, port.to) : QPointF(port.to, plane);
        const QPointF b = alongY ? QPointF(plane, port.from) : QPointF(port.from, plane);
        if (distToSegment(v, px(a), px(b)) <= kLinePx)
            return {4, port.id, -1};
    }
    // The selected shape is tested first, so a click on it keeps it even where other shapes
    // overlap.
    if (selection.kind >= 1 && selection.kind <= 3) {
        if (const quz::Shape* s = shapeById(selection.id)) {
            const Selection hit = hitShape(*s, viewPos);
            if (hit.kind != 0)
                return hit;
        }
    }
    for (int i = project->shapes.size() - 1; i >= 0; --i) {
        const Selection hit = hitShape(project->shapes[i], viewPos);
        if (hit.kind != 0)
            return hit;
    }
    return {};
}

// Hit test of one shape. It returns kind 2 with the side index for a rectangle side, kind 1 for
// the shape, and an empty selection for a miss. Line distances are measured in viewport pixels,
// areas in scene units.
Selection GeometryView::hitShape(const quz::Shape& shape, const QPoint& viewPos) const
{
    const QPointF v(viewPos);
    const QPointF q = mapToScene(viewPos);
    auto px = [&](const QPointF& mm) { return QPointF(mapFromScene(mm)); };
    const Selection hit{1, shape.id, -1};
    if (shape.kind == quz::Rect) {
        for (int i = 0; i < 4; ++i)
            if (distToSegment(v, px(shape.edgeFrom(i)), px(shape.edgeTo(i))) <= kLinePx)
                return {2, shape.id, i};
        const double x0 = std::min(shape.x1, shape.x2), x1 = std::max(shape.x1, shape.x2);
        const double y0 = std::min(shape.y1, shape.y2), y1 = std::max(shape.y1, shape.y2);
        if (q.x() >= x0 && q.x() <= x1 && q.y() >= y0 && q.y() <= y1)
            return hit;
        return {};
    }
    if (shape.kind == quz::Circle) {
        const double s = pxPerMm();
        const double d = QLineF(shape.center, q).length();
        const bool contour = shape.isContour();
        // A circle is hit near its outer or inner radius. It is also hit inside the ring when it
        // is not a contour, or anywhere inside the outer radius when it is.
        if ((!contour && d >= shape.r1 && d <= shape.r2) || std::abs(d - shape.r2) * s <= kLinePx ||
            (shape.r1 > 0 && std::abs(d - shape.r1) * s <= kLinePx) || (contour && d <= shape.r2))
            return hit;
        return {};
    }
    const QList<QPointF>& pts = shape.points;
    for (int i = 0; i + 1 < pts.size(); ++i)
        if (distToSegment(v, px(pts[i]), px(pts[i + 1])) <= kLinePx)
            return hit;
    if (shape.kind == quz::Polygon && pts.size() >= 2) {
        if (distToSegment(v, px(pts.last()), px(pts.first())) <= kLinePx)
            return hit;
        // A polygon's interior counts as a hit; a polyline is hit only near its segments.
        if (shapePath(shape).contains(q))
            return hit;
    }
    return {};
}

// Builds the outline used for filling and for interior tests. Odd-even filling makes the inner
// circle of a full ring a hole.
QPainterPath GeometryView::shapePath(const quz::Shape& s)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    if (s.kind == quz::Rect) {
        path.addRect(QRectF(s.x1, s.y1, s.x2 - s.x1, s.y2 - s.y1));
    } else if (s.kind == quz::Circle) {
        if (std::abs(s.a2 - s.a1) >= kFullTurn) {
            path.addEllipse(s.center, s.r2, s.r2);
            if (s.r1 > 0)
                path.addEllipse(s.center, s.r1, s.r1);
        } else {
            // A sector goes along the outer arc from a1 to a2, then back along the inner arc from
            // a2 to a1, or to the centre when there is no inner radius.
            QList<QPointF> pts = canvas::arcPoints(s.center, s.r2, s.a1, s.a2, 1.5);
            if (s.r1 > 0) {
                const QList<QPointF> inner = canvas::arcPoints(s.center, s.r1, s.a2, s.a1, 1.5);
                pts << inner;
            } else {
                pts << s.center;
            }
            path.addPolygon(QPolygonF(pts));
            path.closeSubpath();
        }
    } else if (!s.points.isEmpty()) {
        path.moveTo(s.points.first());
        for (int i = 1; i < s.points.size(); ++i)
            path.lineTo(s.points[i]);
        if (s.kind == quz::Polygon)
            path.closeSubpath();
    }
    return path;
}

// Returns the side of the box nearest to p, with ties going to the side checked first, in the
// order left, right, bottom, top. along gets the coordinate of p that runs along that side.
int GeometryView::nearestSide(const QPointF& p, double* along) const
{
    const quz::Box b = project ? project->box : quz::Box();
    const double dl = std::abs(p.x() - b.xMin), dr = std::abs(p.x() - b.xMax);
    const double dt = std::abs(p.y() - b.yMax), db = std::abs(p.y() - b.yMin);
    int side = quz::Left;
    double best = dl;
    if (dr < best) {
        best = dr;
        side = quz::Right;
    }
    if (db < best) {
        best = db;
        side = quz::Bottom;
    }
    if (dt < best)
        side = quz::Top;
    if (along)
        *along = quz::portAlongY(quz::PortSide(side)) ? p.y() : p.x();
    return side;
}

// Picks the side for a port dragged from a to b. A mostly vertical drag gives the left or right
// wall, whichever is nearer a, with left on a tie. A mostly horizontal drag gives top when a is
// strictly nearer yMax, else bottom. A drag of no length falls back to nearestSide.
int GeometryView::sideForDrag(const QPointF& a, const QPointF& b) const
{
    const quz::Box box = project ? project->box : quz::Box();
    const double dx = std::abs(b.x() - a.x()), dy = std::abs(b.y() - a.y());
    if (dx < 1e-9 && dy < 1e-9)
        return nearestSide(a);
    if (dy >= dx)
        return std::abs(a.x() - box.xMax) < std::abs(a.x() - box.xMin) ? quz::Right : quz::Left;
    return std::abs(a.y() - box.yMax) >= std::abs(a.y() - box.yMin) ? quz::Bottom : quz::Top;
}

// Midpoint of the aperture on its plane, in scene units; the origin when there is no project.
QPointF GeometryView::portCenter(const quz::Port& port) const
{
    if (!project)
        return {};
    const double mid = (port.from + port.to) / 2;
    const double plane = quz::portPlane(port, project->box);
    return quz::portAlongY(port.side) ? QPointF(plane, mid) : QPointF(mid, plane);
}
