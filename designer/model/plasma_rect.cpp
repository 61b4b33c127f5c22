/*
 * Computes the rectangle over which a shape's plasma is laid out. It starts from the shape's
 * bounds and tries to push each side outward by twice the project's delta, clamped to the domain
 * box. A side is kept only if the added strip avoids other density-carrying shapes and, when a B
 * expression is set, the expression gives a finite value across that strip. Accepted sides grow
 * the rectangle that later sides start from.
 */
#include "plasma_rect.h"

#include "expression.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace quz {
namespace {

// A shape carries a plasma density; shared with the placement checks.
bool hasConcentration(const Shape& s)
{
    // A shape whose density is switched off never counts, whatever its values.
    if (!s.plasma.nOn)
        return false;
    // A NaN density counts as set, as does any density file or text.
    return s.plasma.n != 0 || std::isnan(s.plasma.n) || !s.plasma.nFile.trimmed().isEmpty()
           || !s.nText.trimmed().isEmpty();
}

bool overlaps(const RectMm& a, const RectMm& b)
{
    // Strict test with 1e-9 slack, so rectangles that only share an edge do not overlap.
    return a.x1 - 1e-9 > b.x0 && b.x1 - 1e-9 > a.x0 && a.y1 - 1e-9 > b.y0 && b.y1 - 1e-9 > a.y0;
}

RectMm boundsOf(const Shape& s)
{
    RectMm r;
    s.bounds(&r.x0, &r.x1, &r.y0, &r.y1);
    return r;
}

bool finiteValue(double v)
{
    // Rejects NaN and both infinities, which exceed the largest double.
    return !std::isnan(v) && std::fabs(v) <= 1.7976931348623157e308;
}

}  // namespace

// widened may be null; it reports whether any side grew.
RectMm plasmaBRect(const Project& p, const Shape& s, bool* widened)
{
    RectMm r = boundsOf(s);
    if (widened)
        *widened = false;
    // A non-positive or NaN delta, or the exact flag, returns the plain shape bounds.
    if (!(p.delta > 0) || s.plasma.bExact)
        return r;
    const double m2 = 2 * p.delta;

    QList<RectMm> obstacles;
    for (const Shape& o : p.shapes) {
        if (o.id == s.id || !hasConcentration(o))
            continue;
        const RectMm ob = boundsOf(o);
        // Obstacles are filtered against the shape's own bounds, before any widening.
        if (!overlaps(ob, r))  // an overlapping plasma is part of the same plasma
            obstacles.append(ob);
    }

    const QString bText = s.bText.trimmed();
    ExprProgram prog;
    QPointF origin(0, 0);
    // The expression is compiled only when given; its origin shifts only for an own origin on a
    // non-circle.
    if (!bText.isEmpty()) {
        prog = ExprProgram::compile(bText, AngleUnit::Radian);
        if (s.plasmaOwnOrigin && s.kind != Circle)
            origin = s.plasmaOrigin;
    }

    // Sides run left, right, bottom, top. Example: delta 0.5, r.x0 = 0, box xMin = -3 gives q.x0 =
    // -1 and a strip from -1 to 0.
    for (int side = 0; side < 4; ++side) {
        RectMm q = r;
        RectMm strip = r;
        switch (side) {
        case 0:
            q.x0 = std::max(r.x0 - m2, p.box.xMin);
            strip.x0 = q.x0;
            strip.x1 = r.x0;
            break;
        case 1:
            q.x1 = std::min(r.x1 + m2, p.box.xMax);
            strip.x0 = r.x1;
            strip.x1 = q.x1;
            break;
        case 2:
            q.y0 = std::max(r.y0 - m2, p.box.yMin);
            strip.y0 = q.y0;
            strip.y1 = r.y0;
            break;
        default:
            q.y1 = std::min(r.y1 + m2, p.box.yMax);
            strip.y0 = r.y1;
            strip.y1 = q.y1;
            break;
        }
        if (std::fabs(q.x0 - r.x0) <= 1e-12 && std::fabs(q.x1 - r.x1) <= 1e-12
            && std::fabs(q.y0 - r.y0) <= 1e-12 && std::fabs(q.y1 - r.y1) <= 1e-12)
            continue;  // the side already lies on the domain edge
        // A plasma beyond the domain's side would be turned over by the pull to that side: the
        // kernels refuse such a block as they read the task.
        if (!(q.x0 < q.x1) || !(q.y0 < q.y1))
            continue;

        bool blocked = false;
        if (!bText.isEmpty()) {
            // An expression that fails to compile blocks every side.
            if (!prog.valid) {
                blocked = true;
            } else {
                // Samples a 9 by 9 grid that includes the strip's edges; a missing or non-finite
                // value blocks the side.
                for (int i = 0; i <= 8 && !blocked; ++i) {
                    for (int j = 0; j <= 8 && !blocked; ++j) {
                        const double x = strip.x0 + (strip.x1 - strip.x0) * i / 8.0;
                        const double y = strip.y0 + (strip.y1 - strip.y0) * j / 8.0;
                        const auto v = prog.evalEps(x - origin.x(), y - origin.y());
                        if (!v || !finiteValue(*v))
                            blocked = true;
                    }
                }
            }
        }
        // Obstacles are tested against the whole widened rectangle, not just the strip.
        for (const RectMm& ob : obstacles) {
            if (blocked)
                break;
            blocked = overlaps(q, ob);
        }
        if (!blocked) {
            r = q;
            if (widened)
                *widened = true;
        }
    }
    return r;
}

}  // namespace quz
