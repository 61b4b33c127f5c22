// The canvas's changes to the project: handles and their drags, rotation, moving, deleting,
// fillets, joining lines into one shape, new shapes from clicked chains, duplicates and names.
#include "geometry_view.h"

#include "geometry.h"

#include <QLineF>
#include <QRegularExpression>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 2 * M_PI;
// A span counts as a full turn from 2π minus 1e-6, so a circle whose stored angles differ by 2π up
// to rounding gets no angle handles.
constexpr double kFullTurn = kTwoPi - 1e-6;

// Angle of the vector in radians, from -π to π. Callers that need 0 to 2π add a turn themselves.
double angleOf(const QPointF& v) { return std::atan2(v.y(), v.x()); }

// Moves every coordinate field whatever the kind, so rectangle corners, circle centre and outline
// points all shift by d.
void shiftShape(quz::Shape* s, const QPointF& d)
{
    s->x1 += d.x();
    s->x2 += d.x();
    s->y1 += d.y();
    s->y2 += d.y();
    s->center += d;
    for (QPointF& p : s->points)
        p += d;
}

// Replaces each edge with a default one. It is called where a rectangle turns into a polygon, so
// settings made for its four sides are not left on the new outline.
void resetEdges(quz::Shape* s)
{
    for (quz::Edge& e : s->edges)
        e = quz::Edge();
}

}  // namespace

namespace canvas {

// qFuzzyCompare is relative and fails against an exact zero whenever the other value is not zero.
// A zero on either side therefore falls back to an absolute tolerance of 1e-12, so fuzzyEqual(0,
// 1e-13) is true.
bool fuzzyEqual(double a, double b)
{
    if (a == 0 || b == 0)
        return std::abs(a - b) <= 1e-12;
    return qFuzzyCompare(a, b);
}

// Samples an arc from a0 to a1, in either direction, into k+1 points with both ends included. k is
// the arc length over step, with step floored at 0.1, then clamped to 3..96. Example: radius 10, a
// quarter turn and step 1.5 give 15.7/1.5, so k = 10 and eleven points.
QList<QPointF> arcPoints(const QPointF& centre, double radius, double a0, double a1, double step)
{
    int k = int(std::abs(a1 - a0) * radius / std::max(step, 0.1));
    k = std::clamp(k, 3, 96);
    QList<QPointF> out;
    out.reserve(k + 1);
    for (int j = 0; j <= k; ++j) {
        const double a = a0 + j * (a1 - a0) / k;
        out << centre + radius * QPointF(std::cos(a), std::sin(a));
    }
    return out;
}

QString nextName(const QList<QString>& names, const QString& base)
{
    const QRegularExpression re(QStringLiteral("^%1 (\\d+)$").arg(QRegularExpression::escape(base)));
    int largest = 0;
    for (const QString& n : names) {
        const QRegularExpressionMatch m = re.match(n);
        if (!m.hasMatch())
            continue;
        bool ok = false;
        const int v = m.captured(1).toInt(&ok);
        // A run of digits too long for int fails toInt and counts as 0.
        largest = std::max(largest, ok ? v : 0);
    }
    return QStringLiteral("%1 %2").arg(base, QString::number(largest + 1));
}

// Strips the given ids from every variant's disabled list, the excitation list and the sweep list;
// the shape and port lists themselves are not touched.
void forgetIds(quz::Project* p, const QList<int>& ids)
{
    auto drop = [&ids](QList<int>& list) {
        list.erase(std::remove_if(list.begin(), list.end(), [&ids](int id) { return ids.contains(id); }), list.end());
    };
    for (quz::Variant& v : p->variants)
        drop(v.disabled);
    drop(p->excitation);
    drop(p->sweepShapes);
}

// Brings a circle's angles into canonical form without changing its span. A negative inner radius
// becomes 0, a span of a full turn or more becomes exactly 0..2π, and otherwise a1 is moved into
// [0, 2π) with a2 following. Example: a1 = -π/2, a2 = 0 gives a1 = 3π/2, a2 = 2π.
void normalizeSector(quz::Shape* s)
{
    if (s->kind != quz::Circle)
        return;
    if (s->r1 < 0)
        s->r1 = 0;
    const double span = s->a2 - s->a1;
    // An infinite or NaN span leaves the angles as they are.
    if (!std::isfinite(span))
        return;
    if (span >= kTwoPi - 1e-9) {
        s->a1 = 0;
        s->a2 = kTwoPi;
        return;
    }
    double a = std::fmod(s->a1, kTwoPi);
    if (a < 0)
        a += kTwoPi;
    // Adding a turn to a tiny negative remainder can round up to exactly 2π, which would fall
    // outside [0, 2π).
    if (a >= kTwoPi)
        a = 0;
    s->a1 = a;
    s->a2 = a + span;
}

}  // namespace canvas

// Lists the draggable handles of the selection with the codes applyHandleDrag interprets. They
// are: 300 rotation; 200 and 201 the port's from and to ends; 0 to 3 rectangle corners and 4 to 7
// side midpoints; 0 and 1 circle outer and inner radius; 2 and 3 sector start and end; 100 + i
// outline point i. The rotation handle is listed first.
QList<GeometryView::Handle> GeometryView::handles() const
{
    QList<Handle> out;
    if (!project || selection.kind == 0)
        return out;
    if (selection.kind == 4) {
        const quz::Port* port = portById(selection.id);
        if (!port)
            return out;
        out << Handle{rotateHandlePos(), 300};
        const double plane = quz::portPlane(*port, project->box);
        const bool alongY = quz::portAlongY(port->side);
        out << Handle{alongY ? QPointF(plane, port->from) : QPointF(port->from, plane), 200};
        out << Handle{alongY ? QPointF(plane, port->to) : QPointF(port->to, plane), 201};
        return out;
    }
    const quz::Shape* s = shapeById(selection.id);
    if (!s)
        return out;
    // Rotating a rectangle turns it into a polygon and resets its edges (see beginRotation), so a
    // rectangle shows the rotation handle only when hasUniformEdges holds.
    if (s->kind != quz::Rect || s->hasUniformEdges())
        out << Handle{rotateHandlePos(), 300};
    if (s->kind == quz::Rect) {
        out << Handle{{s->x1, s->y1}, 0} << Handle{{s->x2, s->y1}, 1} << Handle{{s->x2, s->y2}, 2}
            << Handle{{s->x1, s->y2}, 3};
        out << Handle{{(s->x1 + s->x2) / 2, s->y1}, 4} << Handle{{s->x2, (s->y1 + s->y2) / 2}, 5}
            << Handle{{(s->x1 + s->x2) / 2, s->y2}, 6} << Handle{{s->x1, (s->y1 + s->y2) / 2}, 7};
    } else if (s->kind == quz::Circle) {
        // Radius handles sit on the sector's mid-angle, so they stay on the drawn part of a
        // partial ring.
        const double m = (s->a1 + s->a2) / 2;
        const QPointF dir(std::cos(m), std::sin(m));
        out << Handle{s->center + s->r2 * dir, 0};
        if (s->r1 > 0)
            out << Handle{s->center + s->r1 * dir, 1};
        // Angle handles appear only for a sector that is short of a full turn.
        if (std::abs(s->a2 - s->a1) < kFullTurn) {
            out << Handle{s->center + s->r2 * QPointF(std::cos(s->a1), std::sin(s->a1)), 2};
            out << Handle{s->center + s->r2 * QPointF(std::cos(s->a2), std::sin(s->a2)), 3};
        }
    } else {
        for (int i = 0; i < s->points.size(); ++i)
            out << Handle{s->points[i], 100 + i};
    }
    return out;
}

// Returns the code of the first handle within 9 viewport pixels of the cursor, in the order
// handles() lists them, so the rotation handle wins where handles overlap. Returns -1 when none is
// near.
int GeometryView::handleAt(const QPoint& viewportPos) const
{
    for (const Handle& h : handles())
        if (QLineF(QPointF(mapFromScene(h.pos)), QPointF(viewportPos)).length() <= 9)
            return h.code;
    return -1;
}

// The anchor is found in scene units and the 34 offset is added in viewport pixels, so the
// rotation handle stays the same distance away on screen at every zoom. A port's handle points
// away from its side. A shape's handle is offset by -34 in viewport y from the midpoint of its
// bounds' y1 side. With nothing selected the origin is returned.
QPointF GeometryView::rotateHandlePos() const
{
    if (!project)
        return {};
    QPointF anchor;
    QPointF offset;
    if (selection.kind == 4) {
        const quz::Port* port = portById(selection.id);
        if (!port)
            return {};
        anchor = portCenter(*port);
        switch (port->side) {
        case quz::Left: offset = {-34, 0}; break;
        case quz::Right: offset = {34, 0}; break;
        case quz::Bottom: offset = {0, 34}; break;
        default: offset = {0, -34}; break;
        }
    } else if (selection.kind != 0) {
        const quz::Shape* s = shapeById(selection.id);
        if (!s)
            return {};
        double x0, x1, y0, y1;
        s->bounds(&x0, &x1, &y0, &y1);
        anchor = {(x0 + x1) / 2, y1};
        offset = {0, -34};
    } else {
        return {};
    }
    const QPointF v = QPointF(mapFromScene(anchor)) + offset;
    // toPoint rounds to a whole pixel before mapping back to scene units.
    return mapToScene(v.toPoint());
}

// Applies a drag of handle activeHandle to the scene point p, with each code meaning what
// handles() assigns. Rectangle corners set both coordinates, side midpoints set only one, and
// outline points take p directly.
void GeometryView::applyHandleDrag(const QPointF& p)
{
    if (!project)
        return;
    const int code = activeHandle;
    if (selection.kind == 4) {
        quz::Port* port = portById(selection.id);
        if (!port || (code != 200 && code != 201))
            return;
        const double v = quz::portAlongY(port->side) ? p.y() : p.x();
        (code == 200 ? port->from : port->to) = v;
        // Keeps from <= to when one end is dragged past the other.
        if (port->to < port->from)
            std::swap(port->from, port->to);
        return;
    }
    quz::Shape* s = shapeById(selection.id);
    if (!s)
        return;
    // The grid step is used as the smallest ring thickness, so the outer radius stays at least one
    // step beyond the inner one and the inner one at least one step inside.
    const double g = gridStep();
    if (s->kind == quz::Rect) {
        switch (code) {
        case 0: s->x1 = p.x(); s->y1 = p.y(); break;
        case 1: s->x2 = p.x(); s->y1 = p.y(); break;
        case 2: s->x2 = p.x(); s->y2 = p.y(); break;
        case 3: s->x1 = p.x(); s->y2 = p.y(); break;
        case 4: s->y1 = p.y(); break;
        case 5: s->x2 = p.x(); break;
        case 6: s->y2 = p.y(); break;
        case 7: s->x1 = p.x(); break;
        default: break;
        }
    } else if (s->kind == quz::Circle) {
        const double c = QLineF(s->center, p).length();
        // Angles here are in [0, 2π).
        double a = angleOf(p - s->center);
        if (a < 0)
            a += kTwoPi;
        if (code == 0) {
            s->r2 = std::max(s->r1 + g, c);
        } else if (code == 1) {
            // The kernels refuse a negative inner radius.
            s->r1 = std::max(0.0, std::min(s->r2 - g, c));
        } else if (code == 2) {
            // The end stays where it is; the span stays within one turn.
            s->a1 = a;
            // Example: a1 dragged to 5.0 with a2 = 1.0 gives a2 = 1 + 2π ≈ 7.28, a span of about
            // 2.28.
            while (s->a2 <= s->a1)
                s->a2 += kTwoPi;
            while (s->a2 - s->a1 > kTwoPi)
                s->a2 -= kTwoPi;
        } else if (code == 3) {
            // The end angle is lifted by a turn when it would not lie after a1, so the span stays
            // positive. For example, a1 = 5.0 and a cursor at angle 1.0 give a2 ≈ 7.28.
            double e = a;
            if (e <= s->a1)
                e += kTwoPi;
            s->a2 = e;
        }
    } else if (code >= 100 && code - 100 < s->points.size()) {
        s->points[code - 100] = p;
    }
}

// Must run before applyRotation. It fixes the pivot, snapshots the shape in rotationOriginal and
// records the angle of the rotation handle from the pivot, so the drag starts at zero rotation.
// For a port only the pivot is set.
void GeometryView::beginRotation()
{
    notice.clear();
    if (!project)
        return;
    if (selection.kind == 4) {
        if (const quz::Port* port = portById(selection.id))
            rotationPivot = portCenter(*port);
        return;
    }
    quz::Shape* s = shapeById(selection.id);
    if (!s)
        return;
    if (s->kind == quz::Rect) {
        // The corners are listed in order around the rectangle, so the polygon keeps the same
        // outline.
        s->points = {{s->x1, s->y1}, {s->x2, s->y1}, {s->x2, s->y2}, {s->x1, s->y2}};
        s->kind = quz::Polygon;
        resetEdges(s);
        notice = quz::tr("прямоугольник стал контуром: по осям его держит язык задания",
                         "the rectangle became a polygon: the task language keeps it axis-aligned");
    }
    if (s->kind == quz::Circle) {
        rotationPivot = s->center;
    } else {
        double x0, x1, y0, y1;
        s->bounds(&x0, &x1, &y0, &y1);
        // Non-circular shapes turn about the centre of their bounds, and a circle turns about its
        // own centre.
        rotationPivot = {(x0 + x1) / 2, (y0 + y1) / 2};
    }
    // The snapshot is taken after any conversion, so applyRotation rotates polygon points and
    // never sees the rectangle.
    rotationOriginal = *s;
    rotationStartAngle = angleOf(rotateHandlePos() - rotationPivot);
}

// Rotates the selection to follow p about the pivot set in beginRotation. Each call starts again
// from rotationOriginal, so rounding errors do not pile up over a long drag.
void GeometryView::applyRotation(const QPointF& p)
{
    if (!project)
        return;
    if (selection.kind == 4) {
        quz::Port* port = portById(selection.id);
        if (!port)
            return;
        // A port cannot tilt. It flips between along-X and along-Y according to whether the cursor
        // is farther from the pivot in y or in x, keeping its length and centre. Example: a port
        // along X from 10 to 30 at plane y = 0, pivot (20, 0), cursor at (21, 15) becomes a port
        // along Y from -10 to 10 at plane x = 20.
        const bool alongY = std::abs(p.y() - rotationPivot.y()) >= std::abs(p.x() - rotationPivot.x());
        if (alongY == quz::portAlongY(port->side))
            return;
        const double half = (port->to - port->from) / 2;
        const quz::Box& b = project->box;
        double plane;
        if (alongY) {
            plane = std::clamp(rotationPivot.x(), b.xMin, b.xMax);
            port->from = rotationPivot.y() - half;
            port->to = rotationPivot.y() + half;
        } else {
            plane = std::clamp(rotationPivot.y(), b.yMin, b.yMax);
            port->from = rotationPivot.x() - half;
            port->to = rotationPivot.x() + half;
        }
        port->plane = plane;
        port->ownPlane = true;
        port->side = quz::directionForPlane(alongY, plane, b);
        notice = quz::tr("апертура входа бывает только вдоль X или вдоль Y — наклонных входов язык задания не знает",
                         "a port aperture can only run along X or along Y: the task language has no oblique ports");
        return;
    }
    quz::Shape* s = shapeById(selection.id);
    if (!s)
        return;
    double angle = angleOf(p - rotationPivot) - rotationStartAngle;
    // With Shift held the angle snaps to multiples of 15 degrees (π/12).
    if (shiftHeld)
        angle = std::round(angle / (M_PI / 12)) * (M_PI / 12);
    if (s->kind == quz::Circle) {
        // A circle is rotated by shifting both sector angles. Its centre is the pivot, so it does
        // not move.
        s->a1 = rotationOriginal.a1 + angle;
        s->a2 = rotationOriginal.a2 + angle;
        canvas::normalizeSector(s);
        return;
    }
    const double c = std::cos(angle), sn = std::sin(angle);
    s->points = rotationOriginal.points;
    for (QPointF& q : s->points) {
        const QPointF d = q - rotationPivot;
        q = QPointF(c * d.x() - sn * d.y(), sn * d.x() + c * d.y()) + rotationPivot;
    }
}

// Moves the selection by d in scene units. With two or more selected ids, all those shapes shift
// and no port moves; otherwise the single selected port or shape moves.
void GeometryView::moveSelection(const QPointF& d)
{
    if (!project)
        return;
    if (selectedIds.size() >= 2) {
        for (int id : selectedIds)
            if (quz::Shape* s = shapeById(id))
                shiftShape(s, d);
        epsCache.clear();
        return;
    }
    if (selection.kind == 4) {
        quz::Port* port = portById(selection.id);
        if (!port)
            return;
        const bool alongY = quz::portAlongY(port->side);
        // The shift is split into a part along the aperture, which moves both ends, and a part
        // across it, which moves the plane.
        const double along = alongY ? d.y() : d.x();
        const double across = alongY ? d.x() : d.y();
        port->from += along;
        port->to += along;
        const quz::Box& b = project->box;
        const double plane = quz::portPlane(*port, b) + across;
        // The plane is clamped into the box and the side recomputed from it, so a port dragged
        // across the box can change sides.
        port->plane = alongY ? std::clamp(plane, b.xMin, b.xMax) : std::clamp(plane, b.yMin, b.yMax);
        port->ownPlane = true;
        port->side = quz::directionForPlane(alongY, port->plane, b);
        return;
    }
    if (quz::Shape* s = shapeById(selection.id))
        shiftShape(s, d);
}

// Deletes according to the selection, in this order. First, every shape of a multiple selection.
// Else a single vertex, if the outline keeps at least three polygon or two polyline points. Else
// one side of a contour rectangle, marked not present. Else the whole element by id. A vertex or
// side that fails its condition falls through to deleting the whole shape.
void GeometryView::deleteSelected()
{
    if (!project || selection.kind == 0)
        return;
    if (selectedIds.size() >= 2) {
        emit aboutToEdit();
        // Runs from the end so removeAt does not shift shapes still to be checked.
        for (int i = project->shapes.size() - 1; i >= 0; --i)
            if (selectedIds.contains(project->shapes[i].id))
                project->shapes.removeAt(i);
        canvas::forgetIds(project, selectedIds);
        selectedIds.clear();
        selection = {};
        epsCache.clear();
        viewport()->update();
        emit projectEdited();
        emit selectionChanged();
        return;
    }
    quz::Shape* s = shapeById(selection.id);
    if (s && selection.kind == 3 && selection.index >= 0 && selection.index < s->points.size() &&
        ((s->kind == quz::Polygon && s->points.size() > 3) || (s->kind == quz::Polyline && s->points.size() > 2))) {
        emit aboutToEdit();
        s->points.removeAt(selection.index);
        // The vertex index no longer exists, so the selection moves to the whole shape.
        selection = {1, s->id, -1};
        finishEdit();
        emit selectionChanged();
        return;
    }
    if (s && selection.kind == 2 && s->kind == quz::Rect && s->isContour() && selection.index >= 0 &&
        selection.index < 4) {
        emit aboutToEdit();
        // The side stays in the list, marked not present, so the other three keep their indexes.
        s->edges[selection.index].present = false;
        finishEdit();
        return;
    }
    emit aboutToEdit();
    const int id = selection.id;
    bool removed = false;
    // Shapes are searched before ports and the search stops at the first match, so at most one
    // element is removed.
    for (int i = 0; i < project->shapes.size() && !removed; ++i)
        if (project->shapes[i].id == id) {
            project->shapes.removeAt(i);
            removed = true;
        }
    for (int i = 0; i < project->ports.size() && !removed; ++i)
        if (project->ports[i].id == id) {
            project->ports.removeAt(i);
            removed = true;
        }
    if (!removed) {
        finishEdit();
        return;
    }
    // A deleted element leaves no role behind: its id may be handed out again.
    canvas::forgetIds(project, {id});
    selection = {};
    finishEdit();
    emit selectionChanged();
}

// Rounds a corner with radius r. A selected rectangle becomes a polygon with all four corners
// rounded. A selected outline vertex is replaced by an arc tangent to its two edges. Nothing
// changes for r <= 0, for a port, or for a corner that cannot take the arc.
void GeometryView::filletSelected(double r)
{
    quz::Shape* s = project ? shapeById(selection.id) : nullptr;
    if (!s || r <= 0 || selection.kind == 4)
        return;
    if (s->kind == quz::Rect) {
        // The radius is capped at half the width and half the height. A flipped or empty rectangle
        // gives rr <= 0 and nothing is done.
        const double rr = std::min({r, (s->x2 - s->x1) / 2, (s->y2 - s->y1) / 2});
        if (rr <= 0)
            return;
        emit aboutToEdit();
        QList<QPointF> pts;
        // Each arc is a quarter turn about a corner inset by rr, going round the rectangle. The
        // straight sides are the polygon edges joining one arc's end to the next arc's start.
        pts << canvas::arcPoints({s->x2 - rr, s->y1 + rr}, rr, -M_PI / 2, 0, 1.5);
        pts << canvas::arcPoints({s->x2 - rr, s->y2 - rr}, rr, 0, M_PI / 2, 1.5);
        pts << canvas::arcPoints({s->x1 + rr, s->y2 - rr}, rr, M_PI / 2, M_PI, 1.5);
        pts << canvas::arcPoints({s->x1 + rr, s->y1 + rr}, rr, M_PI, 3 * M_PI / 2, 1.5);
        s->kind = quz::Polygon;
        s->points = pts;
        resetEdges(s);
        finishEdit();
        return;
    }
    if (selection.kind != 3 || (s->kind != quz::Polygon && s->kind != quz::Polyline))
        return;
    const int n = s->points.size();
    const int i = selection.index;
    if (i < 0 || i >= n || n < 3)
        return;
    // The end points of a polyline have only one edge and cannot be rounded.
    if (s->kind == quz::Polyline && (i == 0 || i == n - 1))
        return;
    const QPointF V = s->points[i];
    // Neighbours wrap around, which matters only for a polygon's first and last vertex.
    const QPointF P = s->points[(i - 1 + n) % n];
    const QPointF N = s->points[(i + 1) % n];
    const double lp = QLineF(V, P).length(), ln = QLineF(V, N).length();
    // The tangent points may lie at most half of the shorter edge away, so the fillet never
    // reaches past the middle of either edge. A larger r is cut down to that.
    const double h = std::min(lp, ln) / 2;
    if (r > h) {
        if (h <= 0)
            return;
        r = h;
    }
    const double cosT = QPointF::dotProduct(N - V, P - V) / (ln * lp);
    if (!(cosT >= -1 && cosT <= 1))
        return;
    // t is the angle between the two edges at V. Nearly straight and fully folded corners are left
    // alone.
    const double t = std::acos(cosT);
    if (t < 1e-6 || t > M_PI - 1e-6)
        return;
    // q is the distance from V to each tangent point. Example: a right angle with r = 2 gives q =
    // 2 and a centre 2/sin(π/4) ≈ 2.83 from V along the bisector. Sharper corners need a longer q
    // (60 degrees gives q ≈ 1.73 r), and if q exceeds h the fillet is refused rather than shrunk.
    const double q = r / std::tan(t / 2);
    if (q > h)
        return;
    const QPointF T1 = V + q * (P - V) / lp;
    const QPointF T2 = V + q * (N - V) / ln;
    const QPointF bis = (T1 - V) + (T2 - V);
    const double bl = std::hypot(bis.x(), bis.y());
    const QPointF O = V + (r / std::sin(t / 2)) * bis / bl;
    const double a1 = angleOf(T1 - O);
    double a2 = angleOf(T2 - O);
    // a2 is brought within half a turn of a1, so the arc takes the short way between the tangent
    // points.
    while (a2 - a1 > M_PI)
        a2 -= kTwoPi;
    while (a1 - a2 > M_PI)
        a2 += kTwoPi;
    emit aboutToEdit();
    // The vertex is replaced by the arc points, which run from the P side to the N side.
    QList<QPointF> pts = s->points.mid(0, i);
    pts << canvas::arcPoints(O, r, a1, a2, 1.5);
    pts << s->points.mid(i + 1);
    s->points = pts;
    selection = {1, s->id, -1};
    finishEdit();
    emit selectionChanged();
}

// Joins the listed polylines and polygons into one shape. Pieces are taken in project order, and
// the result keeps the first piece's id, other fields and place in the list; the other pieces are
// removed. On failure the shape list is untouched and report gets the reason; on success it gets a
// summary.
bool GeometryView::mergeShapes(const QList<int>& ids, QString* report)
{
    auto say = [report](const QString& text) {
        if (report)
            *report = text;
    };
    if (!project) {
        say(quz::tr("нет задания", "no task"));
        return false;
    }
    QList<int> order;  // project indexes of the listed shapes
    for (int i = 0; i < project->shapes.size(); ++i) {
        const quz::Shape& s = project->shapes[i];
        if (!ids.contains(s.id))
            continue;
        if (s.kind != quz::Polygon && s.kind != quz::Polyline) {
            say(quz::tr("«%1» — не линия и не контур: соединять можно линии, дуги и контуры",
                        "\"%1\" is neither a line nor a polygon: only lines, arcs and polygons can be joined")
                    .arg(s.name));
            return false;
        }
        if (s.points.size() < 2) {
            say(quz::tr("у «%1» меньше двух точек", "\"%1\" has fewer than two points").arg(s.name));
            return false;
        }
        order << i;
    }
    if (order.size() < 2) {
        say(quz::tr("выберите в списке объектов хотя бы две линии — с Ctrl или Shift",
                    "select at least two lines in the object list, with Ctrl or Shift"));
        return false;
    }
    QList<QList<QPointF>> pieces;
    for (int i : order) {
        QList<QPointF> pts = project->shapes[i].points;
        // A polygon gets its first point appended, so its closing edge survives as an ordinary
        // segment.
        if (project->shapes[i].kind == quz::Polygon && pts.last() != pts.first())
            pts << pts.first();
        pieces << pts;
    }
    // Ends closer than tol are treated as the same point. tol is the task's delta, at least 1e-6,
    // or 1 mm when delta is not positive.
    const double tol = project->delta > 0 ? std::max(project->delta, 1e-6) : 1.0;
    auto dist = [](const QPointF& a, const QPointF& b) { return QLineF(a, b).length(); };
    QList<QPointF> result = pieces.takeFirst();
    double gap = 0;
    while (!pieces.isEmpty()) {
        // The stitching is greedy: each round takes the remaining piece with an end nearest to
        // either end of the result. The cases are: 0 appends the piece as is, 1 appends it
        // reversed, 2 prepends it as is, 3 prepends it reversed.
        int bestPiece = -1, bestCase = 0;
        double best = 0;
        for (int k = 0; k < pieces.size(); ++k) {
            const QList<QPointF>& pc = pieces[k];
            const double d[4] = {dist(result.last(), pc.first()), dist(result.last(), pc.last()),
                                 dist(result.first(), pc.last()), dist(result.first(), pc.first())};
            for (int c = 0; c < 4; ++c)
                if (bestPiece < 0 || d[c] < best) {
                    bestPiece = k;
                    bestCase = c;
                    best = d[c];
                }
        }
        QList<QPointF> pc = pieces.takeAt(bestPiece);
        if (bestCase == 1 || bestCase == 3)
            std::reverse(pc.begin(), pc.end());
        gap = std::max(gap, best);
        // A duplicate point at the joint is dropped. A larger gap stays, and the two ends are
        // joined by a straight segment.
        if (bestCase <= 1) {
            if (dist(result.last(), pc.first()) <= tol)
                pc.removeFirst();
            result << pc;
        } else {
            if (dist(pc.last(), result.first()) <= tol)
                pc.removeLast();
            result = pc + result;
        }
    }
    if (result.size() < 2) {
        say(quz::tr("после сшивания не осталось точек", "no points left after stitching"));
        return false;
    }
    // Four points are needed so that a closed triangle A B C A is recognised; dropping the
    // repeated last point leaves the polygon A B C.
    const bool closed = result.size() >= 4 && dist(result.first(), result.last()) <= tol;
    if (closed)
        result.removeLast();
    emit aboutToEdit();
    quz::Shape joined = project->shapes[order.first()];
    joined.kind = closed ? quz::Polygon : quz::Polyline;
    joined.points = result;
    QList<int> removedIds;
    // Shapes are removed from the back so the stored indexes stay valid. The first piece's index
    // is then free for the joined shape, since no earlier index moved.
    for (int k = order.size() - 1; k >= 0; --k) {
        if (k > 0)
            removedIds << project->shapes[order[k]].id;
        project->shapes.removeAt(order[k]);
    }
    project->shapes.insert(order.first(), joined);
    // If any removed piece was disabled in a variant, the joined shape is disabled there too.
    for (quz::Variant& v : project->variants) {
        bool held = false;
        for (int id : removedIds)
            held = v.disabled.removeAll(id) > 0 || held;
        if (held && !v.disabled.contains(joined.id))
            v.disabled << joined.id;
    }
    // The joined shape keeps the rotation of its pieces; the freed ids keep no role.
    bool rotated = false;
    for (int id : removedIds)
        rotated = project->sweepShapes.removeAll(id) > 0 || rotated;
    if (rotated && !project->sweepShapes.contains(joined.id))
        project->sweepShapes << joined.id;
    canvas::forgetIds(project, removedIds);
    selectedIds.clear();
    selection = {1, joined.id, -1};
    epsCache.clear();
    finishEdit();
    emit selectionChanged();
    // gap is the largest distance met while stitching, and it is reported only when it exceeds
    // tol.
    if (gap <= tol)
        say(quz::tr("Соединено в одну фигуру: вершин %1%2.", "Joined into one shape: %1 vertices%2.")
                .arg(result.size())
                .arg(closed ? quz::tr(", контур замкнулся", ", the polygon closed") : QString()));
    else
        say(quz::tr("Соединено в одну фигуру: вершин %1. ⚠ Самый большой разрыв между кусками — %2 мм, он замкнут прямой.",
                    "Joined into one shape: %1 vertices. ⚠ The largest gap between the pieces is %2 mm, it is closed by "
                    "a straight line.")
                .arg(result.size())
                .arg(gap, 0, 'g', 3));
    return true;
}

// Adds a finished shape, makes it the only selection and signals the edit. The caller must already
// have set the shape's id.
void GeometryView::commitNewShape(const quz::Shape& shape)
{
    if (!project)
        return;
    emit aboutToEdit();
    // Stale ids in the lists (a loaded task, an element deleted elsewhere) must not pass their
    // roles on to the new shape.
    canvas::forgetIds(project, {shape.id});
    project->shapes << shape;
    selectedIds.clear();
    selection = {1, shape.id, -1};
    viewport()->update();
    emit projectEdited();
    emit selectionChanged();
}

// Turns the clicked chain into a new shape for the current tool and clears the chain. Too few
// distinct points cancel the drawing instead.
void GeometryView::finishChain()
{
    if (!project || chain.isEmpty())
        return;
    // Consecutive points closer than 1e-9 count as one click. They are removed from the back so
    // lower indexes stay valid.
    for (int i = chain.size() - 1; i >= 1; --i)
        if (QLineF(chain[i], chain[i - 1]).length() < 1e-9)
            chain.removeAt(i);
    quz::Shape s;
    s.id = nextId();
    if (tool == Tool::Arc) {
        if (chain.size() < 2) {
            cancelDrawing();
            return;
        }
        // An arc runs from the first clicked point to the second, through the current hover
        // position.
        const QList<QPointF> pts = arcThroughChain(hoverPos);
        chain.clear();
        if (pts.size() < 2) {
            cancelDrawing();
            return;
        }
        s.kind = quz::Polyline;
        s.name = freshShapeName(quz::tr("Дуга", "Arc"));
        s.points = pts;
    } else {
        const bool polygon = tool == Tool::Polygon;
        // A polygon needs three distinct points and a line two.
        if (chain.size() < (polygon ? 3 : 2)) {
            cancelDrawing();
            return;
        }
        s.kind = polygon ? quz::Polygon : quz::Polyline;
        s.name = freshShapeName(polygon ? quz::tr("Контур", "Polygon") : quz::tr("Линия", "Line"));
        s.points = chain;
        chain.clear();
    }
    commitNewShape(s);
    updateHint();
}

// Returns points of the circular arc that starts at chain[0], ends at chain[1] and passes through
// q. The centre is the circumcentre of the three points, and D is zero when they are collinear.
QList<QPointF> GeometryView::arcThroughChain(const QPointF& q) const
{
    if (chain.size() < 2)
        return {};
    const QPointF A = chain[0], B = chain[1];
    const double D = 2 * (A.x() * (q.y() - B.y()) + q.x() * (B.y() - A.y()) + B.x() * (A.y() - q.y()));
    // Collinear points, or a radius beyond 1e9, give the straight segment A B.
    if (std::abs(D) < 1e-9)
        return {A, B};
    auto sq = [](const QPointF& p) { return p.x() * p.x() + p.y() * p.y(); };
    const QPointF O(((B.y() - A.y()) * sq(q) + (q.y() - B.y()) * sq(A) + (A.y() - q.y()) * sq(B)) / D,
                    ((A.x() - B.x()) * sq(q) + (B.x() - q.x()) * sq(A) + (q.x() - A.x()) * sq(B)) / D);
    const double R = QLineF(A, O).length();
    if (R <= 1e-9 || R > 1e9)
        return {A, B};
    auto wrap = [](double a) {
        a = std::fmod(a, kTwoPi);
        return a < 0 ? a + kTwoPi : a;
    };
    const double a0 = angleOf(A - O);
    // b and c are the counterclockwise angles from A to B and from A to q, both in [0, 2π).
    const double b = wrap(angleOf(B - O) - a0);
    const double c = wrap(angleOf(q - O) - a0);
    // If q lies on the counterclockwise way from A to B, the arc goes that way; otherwise it goes
    // clockwise. Example: with A at angle 0 and B at π/2, q at π/4 gives an end of π/2. With q at
    // π the end is -3π/2, passing through π.
    const double end = c <= b ? a0 + b : a0 - wrap(a0 - angleOf(B - O));
    return canvas::arcPoints(O, R, a0, end, gridStep());
}

// Copies the selection under fresh ids and names with the copy suffix, offset by four grid steps.
void GeometryView::duplicateSelected()
{
    if (!project || selection.kind == 0)
        return;
    const double o = 4 * gridStep();
    const QPointF off(o, o);
    auto copyName = [](const QString& name) { return quz::tr("%1 (копия)", "%1 (copy)").arg(name); };
    if (selectedIds.size() >= 2) {
        emit aboutToEdit();
        // Ids are counted up from nextFreeId, so the copies made in one call get distinct ids.
        // Selected ids with no shape are skipped.
        int next = project->nextFreeId();
        QList<int> made;
        for (int id : selectedIds) {
            const quz::Shape* src = shapeById(id);
            if (!src)
                continue;
            quz::Shape c = *src;
            c.id = next++;
            c.name = copyName(src->name);
            shiftShape(&c, off);
            canvas::forgetIds(project, {c.id});
            project->shapes << c;
            made << c.id;
        }
        // The copies become the new selection. A single copy is selected alone, without a multiple
        // selection.
        selectedIds = made.size() >= 2 ? made : QList<int>();
        if (!made.isEmpty())
            selection = {1, made.last(), -1};
        viewport()->update();
        emit projectEdited();
        emit selectionChanged();
        return;
    }
    if (const quz::Shape* src = shapeById(selection.id)) {
        quz::Shape c = *src;
        c.id = nextId();
        c.name = copyName(src->name);
        shiftShape(&c, off);
        commitNewShape(c);
        return;
    }
    if (const quz::Port* src = portById(selection.id)) {
        quz::Port c = *src;
        c.id = nextId();
        c.name = copyName(src->name);
        // A copied port starts inactive and is moved only along its aperture, on the same plane.
        c.active = false;
        c.from += o;
        c.to += o;
        emit aboutToEdit();
        canvas::forgetIds(project, {c.id});
        project->ports << c;
        selection = {4, c.id, -1};
        finishEdit();
        emit selectionChanged();
    }
}

// Returns the next numbered name for a shape, counting the names of all shapes in the task.
QString GeometryView::freshShapeName(const QString& base) const
{
    QList<QString> names;
    if (project)
        for (const quz::Shape& s : project->shapes)
            names << s.name;
    return canvas::nextName(names, base);
}

QString GeometryView::freshPortName() const
{
    QList<QString> names;
    if (project)
        for (const quz::Port& p : project->ports)
            names << p.name;
    // For ports the base word follows the interface language.
    return canvas::nextName(names, quz::english() ? QStringLiteral("Port") : QStringLiteral("Порт"));
}
