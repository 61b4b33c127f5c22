/*
 * Answers geometric and model questions for the designer: unit conversion and labels, polygon area
 * and convexity, point-in-shape tests with a tolerance, rotation of shapes about a pivot, sample
 * grids for eps profiles, port planes and the permittivity under a port, excitation windows, sweep
 * pivots and file tags, and parsing of plasma edit fields. The functions keep no state of their
 * own and take the project and shapes by const reference. shapeCovers is the shared containment
 * test: portMediumEps builds on it. rotatePoint is the single rotation step that rotatedShape
 * applies to every coordinate it moves.
 */
#include "geometry.h"

#include "expression.h"

#include <algorithm>
#include <cmath>

namespace quz {

namespace {

const double kPi = 3.14159265358979323846;
const double kTwoPi = 2 * kPi;

// Projects p onto segment ab with the parameter s clamped to [0, 1], so the nearest point is never
// past an end. A zero-length segment keeps s = 0 and measures to a. Example: a = (0,0), b = (2,0),
// p = (3,1) gives s = clamp(6/4) = 1, so the distance to (2,0) is about 1.414.
double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    double s = 0;
    if (len2 > 0)
        s = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2, 0.0, 1.0);
    return std::hypot(p.x() - (a.x() + s * dx), p.y() - (a.y() + s * dy));
}

// Even-odd crossing test against the closed outline.
bool insidePolygon(const QList<QPointF>& pts, const QPointF& p)
{
    bool inside = false;
    const qsizetype n = pts.size();
    // j trails i and starts at the last vertex, so the closing edge from the last point back to
    // the first is tested as well.
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
        const QPointF& pi = pts[i];
        const QPointF& pj = pts[j];
        // Only edges that straddle the horizontal line through p are counted. A horizontal edge
        // never passes this test, so the division below never has a zero denominator.
        if ((pi.y() > p.y()) != (pj.y() > p.y())) {
            const double x = pi.x() + (pj.x() - pi.x()) * (p.y() - pi.y()) / (pj.y() - pi.y());
            // Counts the crossings to the right of p. A point lying exactly on an edge can land on
            // either side, which is why shapeCovers also checks the distance to each edge.
            if (x > p.x())
                inside = !inside;
        }
    }
    return inside;
}

}  // namespace

// Mm and any other value pass through unchanged. Example: 2.5 in Cm gives 25.
double toMillimeters(double value, LengthUnit unit)
{
    switch (unit) {
    case Cm: return value * 10;
    case M: return value * 1000;
    default: return value;
    }
}

// Returns an empty string for a value outside the three listed units.
QString unitSuffix(LengthUnit unit)
{
    switch (unit) {
    case Mm: return tr("мм", "mm");
    case Cm: return tr("см", "cm");
    case M: return tr("м", "m");
    }
    return QString();
}

bool isContourMaterial(Material material)
{
    // Depends on the enumerator values: only values 0, 1 and 2 pass. The unsigned cast also makes
    // any negative value fail.
    return unsigned(material) <= 2u;
}

QString materialName(Material material)
{
    switch (material) {
    case Metal: return tr("металл", "metal");
    case MagneticWall: return tr("магнитная стенка", "magnetic wall");
    case Absorber: return tr("поглотитель", "absorber");
    case Dielectric: return tr("диэлектрик", "dielectric");
    }
    return QString();
}

QString epsProfileFile(const Shape& shape)
{
    return shape.epsProfile.file.trimmed();
}

// Name built from the shape id, for example "eps7" for id 7.
QString epsProfileSuggestedFile(const Shape& shape)
{
    return QStringLiteral("eps%1").arg(shape.id);
}

// Shoelace formula: the sum of cross products over the edges, including the closing edge, halved.
// The sign follows the winding of the points. Fewer than three points give 0. Example: the unit
// square (0,0),(1,0),(1,1),(0,1) sums to 2, so the area is 1.
double signedArea(const QList<QPointF>& points)
{
    const qsizetype n = points.size();
    if (n < 3)
        return 0;
    double twice = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF& a = points[i];
        const QPointF& b = points[(i + 1) % n];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return twice / 2;
}

// Convex when no two turns have opposite signs. Cross products within 1e-9 of zero are collinear
// steps and are ignored. i runs from 1 to n so that, with the wrap, every vertex is the middle
// point once. Three or fewer points are always convex.
bool isConvex(const QList<QPointF>& points)
{
    const qsizetype n = points.size();
    if (n <= 3)
        return true;
    bool left = false, right = false;
    for (qsizetype i = 1; i <= n; ++i) {
        const QPointF& prev = points[(i - 1) % n];
        const QPointF& cur = points[i % n];
        const QPointF& next = points[(i + 1) % n];
        const double cross = (cur.x() - prev.x()) * (next.y() - cur.y()) - (cur.y() - prev.y()) * (next.x() - cur.x());
        if (cross > 1e-9)
            left = true;
        else if (cross < -1e-9)
            right = true;
        if (left && right)
            return false;
    }
    return true;
}

bool shapeCovers(const Shape& shape, const QPointF& point, double tolerance)
{
    const double t = tolerance;
    // A circle shape is an annular sector: radii r1..r2 and angles a1..a2 in radians. The
    // tolerance widens the radial band by t and the angular band by the arc-length slack t/r.
    if (shape.kind == Circle) {
        const double dx = point.x() - shape.center.x();
        const double dy = point.y() - shape.center.y();
        const double r = std::hypot(dx, dy);
        if (r < shape.r1 - t || r > shape.r2 + t)
            return false;
        // A full ring needs no angle test. When t >= r the point is within tolerance of the
        // centre, so every direction is accepted.
        if (shape.a2 - shape.a1 >= kTwoPi - 1e-9 || t >= r)
            return true;
        // phi is the angle measured from a1, brought into [0, 2π).
        double phi = std::fmod(std::atan2(dy, dx) - shape.a1, kTwoPi);
        if (phi < 0)
            phi += kTwoPi;
        const double slack = r > 0 ? t / r : 0;
        // The second clause catches points just before a1 after wrapping. Example: a1 = 0, a2 =
        // π/2, r = 1, t = 0.02, point at -0.01 rad: phi = 2π - 0.01 >= 2π - 0.02, so the point is
        // covered.
        return phi <= (shape.a2 - shape.a1) + slack || phi >= kTwoPi - slack;
    }
    // x1 and y1 act as the lower bounds here, each widened by t.
    if (shape.kind == Rect)
        return point.x() >= shape.x1 - t && point.x() <= shape.x2 + t && point.y() >= shape.y1 - t
               && point.y() <= shape.y2 + t;
    const QList<QPointF>& pts = shape.points;
    // A closed polygon covers its interior plus a band of width t around every edge, including the
    // closing edge.
    if (shape.kind == Polygon && pts.size() >= 3) {
        if (insidePolygon(pts, point))
            return true;
        for (qsizetype i = 0; i < pts.size(); ++i)
            if (segmentDistance(point, pts[i], pts[(i + 1) % pts.size()]) <= t)
                return true;
        return false;
    }
    // Polylines, and polygons with fewer than three points, are open chains with no closing edge.
    // A single point covers a disc of radius t.
    if (pts.isEmpty())
        return false;
    if (pts.size() == 1)
        return std::hypot(point.x() - pts[0].x(), point.y() - pts[0].y()) <= t;
    for (qsizetype i = 0; i + 1 < pts.size(); ++i)
        if (segmentDistance(point, pts[i], pts[i + 1]) <= t)
            return true;
    return false;
}

QPointF rotatePoint(const QPointF& point, const QPointF& pivot, double angleDeg)
{
    const double th = angleDeg * kPi / 180;
    const double c = std::cos(th), s = std::sin(th);
    const double dx = point.x() - pivot.x(), dy = point.y() - pivot.y();
    return QPointF(pivot.x() + c * dx - s * dy, pivot.y() + s * dx + c * dy);
}

Shape rotatedShape(const Shape& shape, const QPointF& pivot, double angleDeg)
{
    Shape out = shape;
    // A rotated rectangle is no longer axis-aligned, so it becomes a four-corner Polygon.
    if (shape.kind == Rect) {
        out.kind = Polygon;
        out.points = {rotatePoint(QPointF(shape.x1, shape.y1), pivot, angleDeg),
                      rotatePoint(QPointF(shape.x2, shape.y1), pivot, angleDeg),
                      rotatePoint(QPointF(shape.x2, shape.y2), pivot, angleDeg),
                      rotatePoint(QPointF(shape.x1, shape.y2), pivot, angleDeg)};
    } else if (shape.kind == Circle) {
        // Radii are kept. For a partial sector, the start and end angles (in radians) shift by the
        // rotation. A full ring is unchanged apart from its centre.
        out.center = rotatePoint(shape.center, pivot, angleDeg);
        if (shape.a2 - shape.a1 < kTwoPi - 1e-9) {
            const double th = angleDeg * kPi / 180;
            out.a1 = shape.a1 + th;
            out.a2 = shape.a2 + th;
        }
    } else if (shape.kind == Polygon || shape.kind == Polyline) {
        for (QPointF& p : out.points)
            p = rotatePoint(p, pivot, angleDeg);
    }
    // The plasma origin is moved only when the shape carries its own origin.
    if (shape.plasmaOwnOrigin)
        out.plasmaOrigin = rotatePoint(shape.plasmaOrigin, pivot, angleDeg);
    return out;
}

// Returns a 25×25 sample grid for evaluating an eps profile, as offsets from the profile origin. A
// circle uses a polar grid over r1..r2 and a1..a2 around its centre: 625 points. Other shapes use
// their bounding box.
QList<QPointF> epsSamplePoints(const Shape& shape)
{
    QList<QPointF> result;
    if (shape.kind == Circle) {
        result.reserve(625);
        for (int i = 0; i <= 24; ++i) {
            const double rho = shape.r1 + (shape.r2 - shape.r1) * i / 24;
            for (int k = 0; k <= 24; ++k) {
                const double alpha = shape.a1 + (shape.a2 - shape.a1) * k / 24;
                result.append(QPointF(rho * std::cos(alpha), rho * std::sin(alpha)));
            }
        }
        return result;
    }
    double xl, xh, yl, yh;
    shape.bounds(&xl, &xh, &yl, &yh);
    // The offset origin is the profile's own origin if set, otherwise the centre of the bounding
    // box.
    const QPointF o = shape.epsProfile.ownOrigin ? shape.epsProfile.origin : QPointF((xl + xh) / 2, (yl + yh) / 2);
    // Only polygons and polylines with more than two points are filtered. A rectangle fills its
    // bounding box, so every grid point is kept.
    const bool filter = (shape.kind == Polygon || shape.kind == Polyline) && shape.points.size() > 2;
    for (int j = 0; j <= 24; ++j) {
        for (int i = 0; i <= 24; ++i) {
            const QPointF p(xl + (xh - xl) * j / 24, yl + (yh - yl) * i / 24);
            if (filter && !insidePolygon(shape.points, p))
                continue;
            result.append(p - o);
        }
    }
    // A shape too thin for any grid point to fall inside falls back to its vertices, so a profile
    // can still be sampled.
    if (result.isEmpty())
        for (const QPointF& p : shape.points)
            result.append(p - o);
    return result;
}

bool portAlongY(PortSide side)
{
    // Only enumerator values 0 and 1 count. directionForPlane pairs alongY with Left and Right.
    return unsigned(side) <= 1u;
}

// An explicit plane wins. Otherwise the port sits on the box edge of its side, and Left or any
// other value maps to xMin.
double portPlane(const Port& port, const Box& box)
{
    if (port.ownPlane)
        return port.plane;
    switch (port.side) {
    case Right: return box.xMax;
    case Top: return box.yMax;
    case Bottom: return box.yMin;
    default: return box.xMin;
    }
}

// Picks the side nearer to the coordinate. A coordinate exactly at the midpoint goes to Left or
// Bottom.
PortSide directionForPlane(bool alongY, double coordinate, const Box& box)
{
    if (alongY)
        return coordinate <= (box.xMin + box.xMax) / 2 ? Left : Right;
    return coordinate <= (box.yMin + box.yMax) / 2 ? Bottom : Top;
}

bool portHasEps(const Port& port)
{
    // Any value other than exactly 1.0 counts, NaN included.
    return !(port.eps == 1.0);
}

double portMediumEps(const Project& project, const Port& port, const Variant* variant)
{
    // The probe is the middle of the aperture, placed on the port plane or on the box edge of the
    // port's side.
    const double m = (port.from + port.to) / 2;
    QPointF probe;
    if (port.ownPlane) {
        probe = (port.side == Left || port.side == Right) ? QPointF(port.plane, m) : QPointF(m, port.plane);
    } else {
        switch (port.side) {
        case Top: probe = QPointF(m, project.box.yMax); break;
        case Bottom: probe = QPointF(m, project.box.yMin); break;
        case Right: probe = QPointF(project.box.xMax, m); break;
        default: probe = QPointF(project.box.xMin, m); break;
        }
    }
    // Shapes are scanned in project order and each match overwrites eps, so the last covering
    // dielectric wins. With no match the result stays 1.
    double eps = 1.0;
    for (const Shape& s : project.shapes) {
        if (variant && variant->disabled.contains(s.id))
            continue;
        // Skipped: shapes disabled in the variant, non-dielectrics, polylines, any plasma, and
        // moving shapes.
        if (s.material != Dielectric || s.kind == Polyline)
            continue;
        if (s.plasma.nOn || s.plasma.bOn || s.plasma.yOn || s.plasma.sigmaOn)
            continue;
        if (s.vx != 0 || s.vy != 0)
            continue;
        // The 1e-9 tolerance lets a probe on a shape's boundary count as covered.
        if (!shapeCovers(s, probe, 1e-9))
            continue;
        const EpsProfile& prof = s.epsProfile;
        // With the profile off, or with an empty source, the constant eps applies.
        if (!prof.on || (prof.fromFile ? prof.file : prof.formula).trimmed().isEmpty()) {
            eps = s.eps;
            continue;
        }
        // A file profile is not read here, so it leaves the previous value in place.
        if (prof.fromFile)
            continue;
        const QPointF rel = probe - s.epsOrigin();
        // The formula is evaluated at the probe relative to the shape's eps origin. A failed or
        // non-finite result is ignored.
        const std::optional<double> v = ExprProgram::compile(prof.formula, Radian).evalEps(rel.x(), rel.y());
        if (v && std::isfinite(*v))
            eps = *v;
    }
    return eps;
}

double portEps(const Project& project, const Port& port, const Variant* variant)
{
    return port.epsAuto ? portMediumEps(project, port, variant) : port.eps;
}

WaveSpan portWindow(const Port& port, double runTime)
{
    // An inactive port gets a window lying entirely after the run. Example: T = 10 gives [20, 30].
    if (!port.active)
        return WaveSpan{2 * runTime, 3 * runTime};
    // Source 1 uses the waveform's support clipped to [0, T]. Kind 2 is centred on center with
    // length dur, without clipping.
    if (port.signal.source == 1) {
        const WaveSpan s = waveSupport(port.wave);
        return WaveSpan{std::max(0.0, s.begin), std::min(runTime, s.end)};
    }
    if (port.signal.kind == 2)
        return WaveSpan{port.signal.center - port.signal.dur / 2, port.signal.center + port.signal.dur / 2};
    return WaveSpan{0, runTime};
}

QPointF sweepPivot(const Project& project)
{
    // The automatic pivot is the centre of the union of the swept shapes' bounding boxes. Example:
    // boxes [0,2]×[0,1] and [3,4]×[-1,0] give (2, 0). With no swept shape, the stored pivot is
    // used.
    if (!project.pivotAuto)
        return project.pivot;
    bool any = false;
    double xl = 0, xh = 0, yl = 0, yh = 0;
    for (const Shape& s : project.shapes) {
        if (!project.sweepShapes.contains(s.id))
            continue;
        double a, b, c, d;
        s.bounds(&a, &b, &c, &d);
        if (!any) {
            xl = a, xh = b, yl = c, yh = d;
            any = true;
        } else {
            xl = std::min(xl, a);
            xh = std::max(xh, b);
            yl = std::min(yl, c);
            yh = std::max(yh, d);
        }
    }
    if (!any)
        return project.pivot;
    return QPointF((xl + xh) / 2, (yl + yh) / 2);
}

// Maps the angle into (0, 360]. Example: 0 → 360, 720 → 360, -90 → 270 (fmod keeps the sign), 45 →
// 45.
double sweepLabel(double angleDeg)
{
    const double r = std::fmod(angleDeg, 360.0);
    return r <= 1e-9 ? r + 360 : r;
}

// Example: -12.5 gives "am12p5" and 30 gives "a30". The 'p' replaces the dot so that the tag can
// sit inside a file name.
QString sweepFileTag(double angleDeg)
{
    QString magnitude = QString::asprintf("%.6g", std::fabs(angleDeg));
    magnitude.replace(QLatin1Char('.'), QLatin1Char('p'));
    return (angleDeg < 0 ? QStringLiteral("am") : QStringLiteral("a")) + magnitude;
}

// Example: 2.45 gives "f2p45".
QString freqFileTag(double freqGHz)
{
    QString value = QString::asprintf("%.6g", freqGHz);
    value.replace(QLatin1Char('.'), QLatin1Char('p'));
    return QStringLiteral("f") + value;
}

// Shows the stored expression text if there is one, otherwise the number to six significant
// digits.
QString plasmaFieldText(const QString& text, double value)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QString::number(value, 'g', 6) : trimmed;
}

// Inverse of plasmaFieldText. Numeric text stores the value and clears the text member. Other
// text, including empty text, stores 0 and keeps the trimmed text as the expression. Example:
// "1e18" stores 1e18; "n0*2" stores 0 and "n0*2". A null pointer is simply skipped.
void setPlasmaField(const QString& text, double* value, QString* textMember)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const double v = trimmed.toDouble(&ok);
    if (ok) {
        if (value)
            *value = v;
        if (textMember)
            textMember->clear();
    } else {
        if (value)
            *value = 0;
        if (textMember)
            *textMember = trimmed;
    }
}

}  // namespace quz
