// Placement checks: arrangements that the kernels accept but compute wrongly.
#include "validate.h"
#include "plasma_rect.h"

#include "checks_common.h"
#include "expression.h"
#include "geometry.h"
#include "sigfile.h"
#include "timing.h"
#include "wall_nodes.h"

#include <QPointF>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace quz {

namespace {

using checks::hasConcentration;
using checks::plainDielectric;
using checks::plasmaOn;

// The same rectangle the writer uses for B blocks, so the checks judge what is written.
using RectArea = RectMm;

// One straight piece of a shape's wall. It carries its own material because a rectangle's sides
// may differ.
struct Segment {
    QPointF a;
    QPointF b;
    Material material = Metal;
};

RectArea boundsOf(const Shape& s)
{
    RectArea r;
    s.bounds(&r.x0, &r.x1, &r.y0, &r.y1);
    return r;
}

// Strict overlap: rectangles that only touch do not overlap.
bool overlaps(const RectArea& a, const RectArea& b)
{
    // The 1e-9 margin keeps rectangles that share an edge from counting as overlapping.
    return a.x1 - 1e-9 > b.x0 && b.x1 - 1e-9 > a.x0 && a.y1 - 1e-9 > b.y0 && b.y1 - 1e-9 > a.y0;
}

QString titleOf(const Shape& s)
{
    return checks::shapeLabel(s);
}

QString num(double v)
{
    // Six significant digits for numbers shown in messages.
    return QString::number(v, 'g', 6);
}

// Number of intervals needed so that samples lie at most step apart, capped at most. NaN, zero or
// negative spans give 1. Example: span 10, step 3 → ceil(3.33) = 4.
int sampleCount(double span, double step, int most)
{
    const double n = std::ceil(span / step);
    if (!(n >= 1))
        return 1;
    return n > most ? most : int(n);
}


QList<Segment> segmentsOf(const Shape& s)
{
    QList<Segment> segs;
    if (s.kind == Rect) {
        // A rectangle with differing sides is written side by side.
        for (int side = 0; side < 4; ++side)
            if (s.edges[side].present)
                segs.append({s.edgeFrom(side), s.edgeTo(side), s.edgeMaterial(side)});
    } else if (s.kind == Circle) {
        const QPointF c = s.center;
        auto at = [&](double radius, double angle) {
            return c + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        };
        // Each positive radius, outer first, becomes 64 chords over a1..a2.
        for (double radius : {s.r2, s.r1}) {
            if (!(radius > 0))
                continue;
            for (int j = 0; j < 64; ++j)
                segs.append({at(radius, s.a1 + (s.a2 - s.a1) * j / 64), at(radius, s.a1 + (s.a2 - s.a1) * (j + 1) / 64),
                             s.material});
        }
        // The constant is 2π. Only a partial sector gets the two radial edges at a1 and a2.
        if (s.a2 - s.a1 < 6.283185306179586) {
            segs.append({at(s.r1, s.a1), at(s.r2, s.a1), s.material});
            segs.append({at(s.r1, s.a2), at(s.r2, s.a2), s.material});
        }
    } else if ((s.kind == Polygon || s.kind == Polyline) && s.points.size() >= 2) {
        for (int i = 0; i + 1 < s.points.size(); ++i)
            segs.append({s.points[i], s.points[i + 1], s.material});
        if (s.kind == Polygon && s.points.size() >= 3)
            segs.append({s.points.last(), s.points.first(), s.material});
    }
    return segs;
}

// Points along the wall segments of the given material, at most `step` apart.
QList<QPointF> outlinePoints(const Shape& s, Material material, double step)
{
    QList<QPointF> points;
    if (!s.isContour())
        return points;
    for (const Segment& seg : segmentsOf(s)) {
        if (seg.material != material)
            continue;
        const QPointF d = seg.b - seg.a;
        const int n = sampleCount(std::hypot(d.x(), d.y()), step, 2000);
        for (int i = 0; i <= n; ++i)
            points.append(seg.a + d * (double(i) / n));
    }
    return points;
}

// A plane-wave port as the kernel places it on the grid, with node numbers along its aperture
// (0 at the domain's lower edge there): the port line and the line one step inside, on which the
// kernel looks for magnetic walls, and the port's end records before and after the kernel ends
// them on the walls' faces.
struct PortGrid {
    double lo = 0;  // mm, node 0 along the aperture
    // Grid step as written to the task file.
    double step = 0;
    int across = 0;  // the port line's node number across the aperture
    int inner = 0;   // the next line inwards
    // End node numbers of the port along the aperture. The default last = -1 with first = 0 is an
    // empty span.
    int first = 0, last = -1;
    // Converts a node number back to millimetres.
    double at(int k) const { return lo + k * step; }
};

int nodeNumber(double c, double lo, double step)
{
    // Rounds to the nearest node, with halves rounding up. Example: c = 1.25, lo = 0, step = 0.5 →
    // floor(3.0) = 3.
    return int(std::floor((c - lo) / step + 0.5));
}

PortGrid portGrid(const Project& project, const Port& port)
{
    const Box& box = project.box;
    const bool alongY = portAlongY(port.side);
    PortGrid g;
    // Values go through checks::asWritten, so the node numbers come from the numbers the task file
    // holds.
    g.step = checks::asWritten(project.delta);
    g.lo = checks::asWritten(alongY ? box.yMin : box.xMin);
    const double acrossLo = checks::asWritten(alongY ? box.xMin : box.yMin);
    const double acrossHi = checks::asWritten(alongY ? box.xMax : box.yMax);
    // The 1e-9 keeps floor from dropping a node when the span is a whole number of steps minus a
    // rounding error.
    const int lastAcross = int(std::floor((acrossHi - acrossLo) / g.step + 1e-9));
    // The plane is clamped into the domain and its node into [0, lastAcross], so a port outside
    // the box still maps to an edge line.
    const double plane = std::clamp(portPlane(port, box), acrossLo, acrossHi);
    g.across = std::clamp(nodeNumber(plane, acrossLo, g.step), 0, lastAcross);
    g.inner = g.across + (port.side == Left || port.side == Bottom ? 1 : -1);
    const checks::NodeSpan nodes = checks::portNodes(project, port);
    g.first = nodeNumber(nodes.first, g.lo, g.step);
    g.last = nodeNumber(nodes.last, g.lo, g.step);
    return g;
}

// The nodes of a shape's magnetic walls (as the kernels place them) on the port's two lines, as
// node numbers along the aperture.
QSet<int> wallsOnPortLines(const Port& port, const PortGrid& g, const QSet<QPoint>& wall)
{
    QSet<int> on;
    const bool alongY = portAlongY(port.side);
    for (const QPoint& n : wall) {
        const int across = alongY ? n.x() : n.y();
        if (across == g.across || across == g.inner)
            on.insert(alongY ? n.y() : n.x());
    }
    return on;
}

// Grid points over the bounding box that lie in the shape.
QList<QPointF> areaPoints(const Shape& s, double step)
{
    QList<QPointF> points;
    const RectArea b = boundsOf(s);
    const int nx = sampleCount(b.x1 - b.x0, step, 60);
    const int ny = sampleCount(b.y1 - b.y0, step, 60);
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j <= ny; ++j) {
            const QPointF p(b.x0 + (b.x1 - b.x0) * i / nx, b.y0 + (b.y1 - b.y0) * j / ny);
            if (shapeCovers(s, p, 0))
                points.append(p);
        }
    return points;
}

bool anyCovered(const Shape& s, const QList<QPointF>& points, double tolerance)
{
    return std::any_of(points.begin(), points.end(), [&](const QPointF& p) { return shapeCovers(s, p, tolerance); });
}

// Edge-layer resonances of a magnetised plasma given by plain numbers: w with
// only N halved at the block edge (B wider than the plasma), v with N and B halved.
bool edgeFrequencies(const Shape& s, double* w, double* v)
{
    const Plasma& p = s.plasma;
    *w = *v = 0;
    const bool fileUsed = (p.nOn && !p.nFile.trimmed().isEmpty()) || (p.bOn && !p.bFile.trimmed().isEmpty()) ||
                          (p.yOn && !p.yFile.trimmed().isEmpty());
    if (!p.nOn || !p.bOn || !s.nText.trimmed().isEmpty() || !s.bText.trimmed().isEmpty() || fileUsed || !(p.n > 0))
        return false;
    const double fp = 8.9788 * std::sqrt(p.n) / 1e9;
    const double fc = 2.79925e10 * p.b / 1e9;
    *w = std::sqrt(fc * fc + fp * fp / 2);
    *v = std::sqrt(fc * fc / 4 + fp * fp / 2);
    return true;
}

// Without a profile, the constant eps decides. A file profile is not inspected and gives false. A
// formula is evaluated at the 25×25 profile samples, and failed evaluations are skipped.
bool epsAboveOneSomewhere(const Shape& s)
{
    if (!s.hasEpsProfile())
        return s.eps > 1;
    if (s.epsProfile.fromFile)
        return false;
    const ExprProgram program = ExprProgram::compile(s.epsProfile.formula.trimmed(), Radian);
    for (const QPointF& p : epsSamplePoints(s)) {
        const std::optional<double> v = program.evalEps(p.x(), p.y());
        if (v && *v > 1)
            return true;
    }
    return false;
}

struct Band {
    double fMin = 0;
    double fMax = 0;
    // Widens the band by 2% on each side. Example: 10..20 GHz accepts 9.8..20.4.
    bool contains(double f) const { return f >= 0.98 * fMin && f <= 1.02 * fMax; }
};

void plasmaChecks(const Project& project, const Band& band, Diagnostics* d)
{
    // Half a grid step: the distance within which the checks treat an edge as lying on the plasma
    // edge or a point as on a line.
    const double u = project.delta / 2;
    const Box& box = project.box;

    // The B block whose side runs along a plasma edge gets a false resonant layer there.
    for (const Shape& s : project.shapes) {
        // Only B blocks given by value. A B from a file has no block rectangle to judge.
        if (!s.plasma.bOn || !s.plasma.bFile.trimmed().isEmpty())
            continue;
        // plasmaBRect returns the rectangle the writer emits for this B block.
        const RectArea r = plasmaBRect(project, s, nullptr);
        const Shape* along = nullptr;
        for (const Shape& p : project.shapes) {
            if (!hasConcentration(p))
                continue;
            const RectArea pb = boundsOf(p);
            if (!overlaps(pb, r))
                continue;
            const auto inX = [&](double x) {
                // A block side counts only if it lies strictly inside the domain (a side on the
                // domain edge is ignored) and within half a step of the plasma's extent. The first
                // matching plasma is reported.
                return box.xMin + 1e-9 < x && x < box.xMax - 1e-9 && pb.x0 - u <= x && x <= pb.x1 + u;
            };
            const auto inY = [&](double y) {
                return box.yMin + 1e-9 < y && y < box.yMax - 1e-9 && pb.y0 - u <= y && y <= pb.y1 + u;
            };
            if (inX(r.x0) || inX(r.x1) || inY(r.y0) || inY(r.y1)) {
                along = &p;
                break;
            }
        }
        if (!along)
            continue;
        double w, v;
        edgeFrequencies(s, &w, &v);
        // When the block belongs to the plasma shape itself, is set exactly over it, and exact
        // placement moves the edge resonance out of the band (w in, v out), a note explaining this
        // replaces the warning. edgeFrequencies leaves w = 0 for non-plain values, which falls
        // through to the warning.
        if (along == &s && s.plasma.bExact && w > 0 && band.fMax > 0 && band.contains(w) && !band.contains(v))
            d->warnings.append(tr("блок B у «%1» задан ровно по плазме: на её краю ядро ополовинивает и N, и B. Здесь это "
                                  "оправдано — при B шире плазмы краевой слой резонировал бы на %2 ГГц, внутри полосы "
                                  "расчёта, а так он на %3 ГГц, вне её",
                                  "the B block of '%1' is set exactly over the plasma: at its edge the kernel halves both "
                                  "N and B. Here this is justified - with B wider than the plasma the edge layer would "
                                  "resonate at %2 GHz, inside the computation band, whereas now it is at %3 GHz, outside "
                                  "it")
                                   .arg(titleOf(s), num(w), num(v)));
        else
            d->warnings.append(tr("граница подмагничивания B у «%1» совпадает с границей плазмы «%2» или проходит по ней. "
                                  "На границе блока ядро ополовинивает B, и на краю плазмы получится ложный резонансный "
                                  "слой. Задайте B шире плазмы — вне плазмы оно ни на что не влияет",
                                  "the boundary of the magnetization B of '%1' coincides with the boundary of plasma '%2' "
                                  "or runs along it. At a block boundary the kernel halves B, and a false resonant layer "
                                  "appears at the plasma edge. Make B wider than the plasma - outside the plasma it has "
                                  "no effect")
                                   .arg(titleOf(s), titleOf(*along)));
    }

    // Edge layers that resonate inside the band.
    for (const Shape& r : project.shapes) {
        double w, v;
        if (!edgeFrequencies(r, &w, &v) || !(w > 0))
            continue;
        bool widened = false;
        // widened reports whether the written B block is wider than the plasma. Then only N is
        // halved at the edge and the resonance is w; otherwise both are halved and it is v. a is
        // the frequency after toggling the option.
        plasmaBRect(project, r, &widened);
        const double e = widened ? w : v;
        const double a = widened ? v : w;
        // With no positive band there is nothing to compare.
        if (band.fMax <= 0 || !band.contains(e))
            continue;
        const QString toggle = widened ? tr("отметьте «B ровно по плазме»", "check \"B exactly over the plasma\"")
                                       : tr("снимите «B ровно по плазме»", "uncheck \"B exactly over the plasma\"");
        // If the alternative frequency is also in the band, toggling does not help, so the advice
        // changes.
        const QString advice = band.contains(a)
                                   ? tr("сдвиньте полосу или сгладьте край плазмы профилем N",
                                        "shift the band or smooth the plasma edge with an N profile")
                                   : tr("%1 — краевой слой уйдёт на %2 ГГц, вне полосы",
                                        "%1 - the edge layer will move to %2 GHz, outside the band")
                                         .arg(toggle, num(a));
        d->warnings.append(tr("у «%1» краевые узлы плазмы (на границе блока ядро ополовинивает N) с %2 B резонируют на %3 "
                              "ГГц — это внутри полосы расчёта %4...%5 ГГц. На частотах около резонанса счёт может дать "
                              "|S| > 1. Что поможет: %6",
                              "the edge plasma nodes of '%1' (at a block boundary the kernel halves N) resonate with %2 "
                              "B at %3 GHz - this is inside the computation band %4...%5 GHz. At frequencies near the "
                              "resonance the computation may give |S| > 1. What helps: %6")
                               .arg(titleOf(r), widened ? tr("полным", "full") : tr("половинным", "half"), num(e),
                                    num(band.fMin), num(band.fMax), advice));
    }

    // Plasma or magnetisation inside a dielectric.
    for (const Shape& r : project.shapes) {
        // Only still, plain dielectrics whose eps exceeds 1 somewhere are checked.
        if (!plainDielectric(r) || !(r.vx == 0 && r.vy == 0) || !epsAboveOneSomewhere(r))
            continue;
        const QList<QPointF> points = areaPoints(r, project.delta);
        if (points.isEmpty())
            continue;
        for (const Shape& p : project.shapes) {
            // A plasma or B shape is reported if it covers any sample point of the dielectric.
            if (p.id == r.id || !plasmaOn(p) || !anyCovered(p, points, 0))
                continue;
            if (hasConcentration(p))
                d->warnings.append(tr("плазма «%1» и диэлектрик «%2» (eps = %3) перекрываются. В одном узле ядро X держит "
                                      "либо положительную eps, либо плазму: добавка eps там верна только на частоте FREQ, "
                                      "а если она больше плазменной части, расчёт этих узлов расходится. Разнесите их по "
                                      "разным областям",
                                      "plasma '%1' and dielectric '%2' (eps = %3) overlap. In one node kernel X holds "
                                      "either a positive eps or plasma: the eps increment there is correct only at "
                                      "frequency FREQ, and if it exceeds the plasma part, the computation of these nodes "
                                      "diverges. Separate them into different regions")
                                       .arg(titleOf(p), titleOf(r), num(r.eps)));
            else if (p.plasma.bOn)
                d->warnings.append(tr("подмагничивание «%1» заходит в диэлектрик «%2» без плазмы — в узлах с положительной "
                                      "eps ядро поле B не использует",
                                      "magnetization '%1' extends into dielectric '%2' without plasma - in nodes with "
                                      "positive eps the kernel does not use the B field")
                                       .arg(titleOf(p), titleOf(r)));
        }
    }

    // Magnetised plasma at magnetic walls, absorbers in dense plasma.
    const bool allPlaneWave =
        !project.ports.isEmpty() && std::all_of(project.ports.begin(), project.ports.end(),
                                                [](const Port& p) { return p.mode == PlaneWave; });
    for (const Shape& r : project.shapes) {
        if (!hasConcentration(r))
            continue;
        const RectArea rb = boundsOf(r);
        // A plasma counts as magnetised by its own B or by any other B shape whose bounding box
        // strictly overlaps its own.
        bool magnetised = r.plasma.bOn;
        for (const Shape& o : project.shapes)
            magnetised = magnetised || (o.id != r.id && o.plasma.bOn && overlaps(boundsOf(o), rb));
        const Plasma& pl = r.plasma;
        // The dense-plasma test needs N as a plain number and at least one frequency.
        const bool denseByNumber = pl.nOn && pl.n > 0 && pl.nFile.trimmed().isEmpty() &&
                                   r.nText.trimmed().isEmpty() && !project.freqs.isEmpty();
        for (const Shape& p : project.shapes) {
            if (p.id == r.id || !p.isContour())
                continue;
            // The magnetic wall outline is sampled at half a step, and a plasma within one full
            // grid step counts as touching. This is skipped only when there are ports and every
            // one of them is a plane wave.
            if (magnetised && !allPlaneWave && anyCovered(r, outlinePoints(p, MagneticWall, u), project.delta))
                d->warnings.append(tr("подмагниченная плазма «%1» касается магнитной стенки «%2». В X-ядре MAGNETIC для "
                                      "волн E — это металл; для плазмы в поле B на нём нужно особое граничное условие "
                                      "(3.33 диссертации), которого в ядре нет: плоская волна вдоль стенки считается "
                                      "верно, а поле, меняющееся поперёк стенки, — неточно. Если это не плоская волна, "
                                      "отодвиньте плазму хотя бы на шаг сетки",
                                      "magnetized plasma '%1' touches magnetic wall '%2'. In the X kernel MAGNETIC is "
                                      "metal for E waves; plasma in a B field needs a special boundary condition there "
                                      "(3.33 of the dissertation) that the kernel lacks: a plane wave along the wall is "
                                      "computed correctly, a field varying across the wall is not. Unless it is a plane "
                                      "wave, move the plasma at least one grid step away")
                                       .arg(titleOf(r), titleOf(p)));
            if (!denseByNumber || !anyCovered(r, outlinePoints(p, Absorber, u), u))
                continue;
            // x is the ratio of the plasma's fp to the band's lowest frequency, and eps = 1 - x².
            // Example: n = 1e18 gives fp ≈ 8.98 GHz; with fMin = 5, x ≈ 1.80 and eps ≈ -2.22, so
            // the absorber is reported.
            const double x = 8.9788 * std::sqrt(pl.n) / 1e9 / band.fMin;
            const double eps = 1 - x * x;
            if (eps < 0)
                d->warnings.append(tr("поглотитель «%2» стоит в плотной плазме «%1» (eps = %3 на %4 ГГц): волна в ней не "
                                      "распространяется, и согласовать поглотитель нечем — ядро оставит в этих узлах "
                                      "нагрузку вакуума, и там он не поглощает. Вынесите поглотитель из плотной плазмы",
                                      "absorber '%2' lies in the dense plasma '%1' (eps = %3 at %4 GHz): no wave "
                                      "propagates there, so the absorber cannot be matched - the kernel keeps the vacuum "
                                      "load in these nodes and they do not absorb. Move the absorber out of the dense "
                                      "plasma")
                                       .arg(titleOf(r), titleOf(p), num(eps), num(band.fMin)));
        }
    }

    // The X kernel cannot hold a permittivity increment of exactly 4.
    for (const Shape& s : project.shapes) {
        if (!plainDielectric(s) || s.hasEpsProfile())
            continue;
        const double dEps = s.eps - 1;
        // The band is open at 0.004 as the user types it: eps 5.004 lands a rounding
        // error below 4.004 and must not count as inside.
        const double off = std::fabs(dEps - 4);
        // off > 0 leaves exact 4 to the else branch. Example: eps 5.002 gives dEps 4.002 and off
        // 0.002, so the warning reports a shift to 4.004.
        if (off > 0 && off < 0.004 - 1e-12)
            d->warnings.append(tr("«%1»: добавку eps-1 = %2 ядро X сдвинет до %3 — около 4 алгоритм иначе расходится",
                                  "'%1': kernel X will shift the eps-1 increment = %2 to %3 - near 4 the algorithm "
                                  "otherwise diverges")
                                   .arg(titleOf(s), num(dEps),
                                        dEps < 4 ? QStringLiteral("3.996") : QStringLiteral("4.004")));
        else if (dEps == 4)
            d->warnings.append(tr("«%1»: eps = 5 (добавка 4) ядро X считает как добавку 3.996 или 4.004 — ровно 4 "
                                  "алгоритм не держит",
                                  "'%1': kernel X treats eps = 5 (increment 4) as increment 3.996 or 4.004 - the "
                                  "algorithm cannot handle exactly 4")
                                   .arg(titleOf(s)));
    }
}

struct Contour {
    double x0, x1, y0, y1, u;
    // inside means more than u inside the contour, and outside means more than u outside it.
    // Points within u of the contour line are neither.
    bool inside(const QPointF& p) const { return x0 + u < p.x() && p.x() < x1 - u && y0 + u < p.y() && p.y() < y1 - u; }
    bool outside(const QPointF& p) const { return p.x() < x0 - u || p.x() > x1 + u || p.y() < y0 - u || p.y() > y1 + u; }
    // Crossed only with at least one sample clearly inside and one clearly outside.
    bool crossedBy(const QList<QPointF>& points) const
    {
        return std::any_of(points.begin(), points.end(), [&](const QPointF& p) { return inside(p); }) &&
               std::any_of(points.begin(), points.end(), [&](const QPointF& p) { return outside(p); });
    }
};

void contourChecks(const Project& project, Diagnostics* d)
{
    const double m = patternContourMargin(project);
    const Box& box = project.box;
    const Contour c{box.xMin + m, box.xMax - m, box.yMin + m, box.yMax - m, project.delta / 2};
    // A domain too small to leave room for the contour gets no contour checks.
    if (!(c.x1 > c.x0 && c.y1 > c.y0))
        return;
    for (const Shape& s : project.shapes) {
        if (s.isContour() && s.material == Absorber && c.crossedBy(outlinePoints(s, Absorber, c.u)))
            d->warnings.append(tr("поглотитель «%1» пересекает контур диаграммы направленности (%2 мм = 10 шагов сетки "
                                  "от края области). Снаружи контура должно быть свободное пространство: поглотитель "
                                  "делают тоньше отступа",
                                  "absorber '%1' crosses the radiation pattern contour (%2 mm = 10 grid steps from the "
                                  "domain edge). Outside the contour there must be free space: make the absorber thinner "
                                  "than the margin")
                                   .arg(titleOf(s), num(m)));
        if (hasConcentration(s)) {
            const RectArea b = boundsOf(s);
            // Plasma bounds are compared with the contour rectangle without tolerance.
            if (b.x0 < c.x0 || b.x1 > c.x1 || b.y0 < c.y0 || b.y1 > c.y1)
                d->warnings.append(tr("плазма «%1» ближе %2 мм (10 шагов сетки) к краю области — заходит за контур "
                                      "диаграммы направленности, и ДН посчитается неверно. Отодвиньте плазму от края или "
                                      "увеличьте область",
                                      "plasma '%1' is closer than %2 mm (10 grid steps) to the domain edge - it extends "
                                      "beyond the radiation pattern contour, and the pattern will be computed "
                                      "incorrectly. Move the plasma away from the edge or enlarge the domain")
                                       .arg(titleOf(s), num(m)));
        }
    }
    for (const Port& port : project.ports) {
        const double plane = portPlane(port, box);
        const bool alongY = portAlongY(port.side);
        QList<QPointF> samples;
        // 41 samples along the aperture on the port plane.
        for (int i = 0; i <= 40; ++i) {
            const double s = port.from + (port.to - port.from) * i / 40;
            samples.append(alongY ? QPointF(plane, s) : QPointF(s, plane));
        }
        const double l0 = alongY ? c.x0 : c.y0;
        const double l1 = alongY ? c.x1 : c.y1;
        const double c0 = alongY ? c.y0 : c.x0;
        const double c1 = alongY ? c.y1 : c.x1;
        // A port lying along a contour line, within u, is reported when its span overlaps the
        // contour's extent along that line, even though no sample is clearly on either side.
        const bool onLine = std::fabs(plane - l0) <= c.u || std::fabs(plane - l1) <= c.u;
        const bool reported = (onLine && port.to > c0 && port.from < c1) || c.crossedBy(samples);
        if (reported)
            d->warnings.append(tr("вход «%1» пересекает контур диаграммы направленности (%2 мм от края области): поле "
                                  "входа попадёт в ДН как излучение. Поставьте вход целиком внутри контура или целиком "
                                  "снаружи",
                                  "port '%1' crosses the radiation pattern contour (%2 mm from the domain edge): the port "
                                  "field will enter the pattern as radiation. Place the port entirely inside the contour "
                                  "or entirely outside")
                                   .arg(port.name, num(m)));
    }
}

}  // namespace

// Appends placement diagnostics to d: out-of-domain shapes, undersized walls, plasma effects (X
// kernel only), S-matrix and pattern windows, the pattern contour, plane-wave port apertures and
// wideband port mismatches. A non-positive step or an empty box yields nothing.
void checkPlacement(const Project& project, Diagnostics* d)
{
    const Box& box = project.box;
    if (project.delta <= 0 || box.xMax - box.xMin <= 0 || box.yMax - box.yMin <= 0)
        return;
    const double u = project.delta / 2;

    for (const Shape& s : project.shapes) {
        const RectArea b = boundsOf(s);
        // Shapes entirely outside the domain are skipped, so only shapes partly outside get a
        // warning. Swept shapes are skipped too, because the sweep rotates them.
        if (box.xMin > b.x1 || b.x0 > box.xMax || box.yMin > b.y1 || b.y0 > box.yMax)
            continue;
        if (project.sweep && !project.sweepAngles.isEmpty() && project.sweepShapes.contains(s.id))
            continue;
        // Sticking out by up to half a step is tolerated.
        if (b.x0 < box.xMin - u || b.x1 > box.xMax + u || b.y0 < box.yMin - u || b.y1 > box.yMax + u)
            d->warnings.append(tr("часть «%1» выходит за счётную область — ядро отбросит её: точки дальше полушага за "
                                  "границей в расчёт не попадают",
                                  "part of '%1' lies outside the computational domain - the kernel will discard it: "
                                  "points more than half a step beyond the boundary do not enter the computation")
                                   .arg(titleOf(s)));
    }

    const double twoSteps = 2 * project.delta;
    for (const Shape& s : project.shapes) {
        if (!s.isContour() || (s.material != MagneticWall && s.material != Absorber))
            continue;
        const RectArea b = boundsOf(s);
        // A circle counts as small when its outer diameter is at most 2·delta, a polygon when both
        // extents are. Rectangles and polylines are never flagged.
        const bool small = (s.kind == Circle && twoSteps >= 2 * s.r2) ||
                           (s.kind == Polygon && twoSteps >= b.x1 - b.x0 && twoSteps >= b.y1 - b.y0);
        if (small)
            d->warnings.append(tr("«%1» меньше ячейки сетки: у магнитной стенки и поглотителя размер должен быть больше "
                                  "2*DELTA (%2 мм), иначе ядро не соберёт из узлов сплошную стенку",
                                  "'%1' is smaller than a grid cell: a magnetic wall or absorber must be larger than "
                                  "2*DELTA (%2 mm), otherwise the kernel cannot assemble a continuous wall from the nodes")
                                   .arg(titleOf(s), num(twoSteps)));
    }

    Band band;
    if (!project.freqs.isEmpty()) {
        band.fMin = *std::min_element(project.freqs.begin(), project.freqs.end());
        // fMax is clamped at 0, so a list with no positive frequency gives fMax = 0, which the
        // plasma checks read as no band.
        band.fMax = std::max(0.0, *std::max_element(project.freqs.begin(), project.freqs.end()));
    }
    if (project.kernel == X)
        plasmaChecks(project, band, d);

    const double settled = steadyStateTime(project);
    // Skipped when a file signal drives the run.
    if (project.sMatrix && !hasFileSignal(project) && settled > 0 && settled > project.sTMin)
        d->warnings.append(tr("окно S-матрицы начинается на %1 нс, а поле в области устанавливается не раньше %2 нс "
                              "(волна проходит область по диагонали): в окно попадёт переходный процесс. Начните окно "
                              "позже",
                              "the S-matrix window starts at %1 ns, but the field in the domain settles no earlier than "
                              "%2 ns (the wave crosses the domain along the diagonal): the transient will fall into the "
                              "window. Start the window later")
                               .arg(num(project.sTMin), num(settled)));

    if (project.pattern) {
        const double tMin = project.patternTMin;
        const double tMax = project.patternTMax;
        if (!project.freqs.isEmpty() && tMin < tMax) {
            for (double f : project.freqs) {
                if (!(f > 0))
                    continue;
                // patternWindowEnd is where the kernel closes the window. An end at or past the
                // run time is an error, and only the first such frequency is reported.
                const double end = patternWindowEnd(tMin, tMax, f);
                if (end >= project.time - 1e-9) {
                    d->errors.append(tr("окно диаграммы направленности %1...%2 нс ядро дотягивает до целого числа периодов "
                                        "частоты %3 ГГц — до %4 нс, а счёт кончается на %5 нс. Такое окно не закроется, и "
                                        "файлов ДН не будет. Кончите окно на %6 нс или раньше, либо увеличьте время счёта",
                                        "the kernel extends the radiation pattern window %1...%2 ns to a whole number of "
                                        "periods of frequency %3 GHz - up to %4 ns, but the run ends at %5 ns. Such a "
                                        "window will not close, and there will be no radiation pattern files. End the "
                                        "window at %6 ns or earlier, or increase the run time")
                                         .arg(num(tMin), num(tMax), num(f), num(end), num(project.time),
                                              num(patternWindowSafeEnd(project, tMin, tMax))));
                    break;
                }
            }
        }
        if (settled > 0 && settled > tMin)
            d->warnings.append(tr("окно диаграммы направленности начинается на %1 нс, а поле устанавливается не раньше %2 "
                                  "нс: в накопление попадёт переходный процесс. ДН снимают в установившемся режиме — "
                                  "начните окно позже",
                                  "the radiation pattern window starts at %1 ns, but the field settles no earlier than %2 "
                                  "ns: the transient will enter the accumulation. The radiation pattern is taken in the "
                                  "steady state - start the window later")
                                   .arg(num(tMin), num(settled)));
        contourChecks(project, d);
    }

    if (project.ports.isEmpty())
        return;
    const bool planeWave = std::any_of(project.ports.begin(), project.ports.end(),
                                       [](const Port& port) { return port.mode == PlaneWave; });
    // Wall nodes are built once, only if some port is a plane wave. The loop below reads one set
    // per shape index, in project order.
    const QList<QSet<QPoint>> wallNodes = planeWave ? checks::magneticWallNodes(project) : QList<QSet<QPoint>>();
    for (const Port& port : project.ports) {
        if (port.mode != PlaneWave)
            continue;
        const double lo = std::min(port.from, port.to);
        const double hi = std::max(port.from, port.to);
        PortGrid g = portGrid(project, port);
        QList<QSet<int>> walls;
        QSet<int> all;
        for (const QSet<QPoint>& wall : wallNodes) {
            walls.append(wallsOnPortLines(port, g, wall));
            all.unite(walls.last());
        }
        // The kernel ends the port on a wall's face: it drops each end record whose next record
        // inwards is a wall node, so a port drawn into a wall scatters as the port drawn to it.
        if (g.last - g.first >= 2) {
            while (g.last - g.first > 1 && all.contains(g.first + 1))
                ++g.first;
            while (g.last - g.first > 1 && all.contains(g.last - 1))
                --g.last;
        }
        bool covered = false;
        for (int k = 0; k < project.shapes.size(); ++k) {
            const QSet<int>& w = walls[k];
            // Only wall nodes strictly between the trimmed ends cover the port.
            if (!std::any_of(w.begin(), w.end(), [&](int n) { return n > g.first && n < g.last; }))
                continue;
            covered = true;
            d->warnings.append(tr("магнитная стенка «%2» заходит на апертуру входа плоской волны «%1» (%3...%4 мм) и "
                                  "закрывает часть входа. Стенки канала ставят у краёв апертуры, не заходя на неё "
                                  "(образец TEST025: верхняя от a/2 до a/2+DELTA, нижняя от -a/2-2*DELTA до "
                                  "-a/2-DELTA) — тогда вход согласован",
                                  "magnetic wall '%2' extends onto the aperture of plane-wave port '%1' (%3...%4 mm) "
                                  "and covers part of the port. Channel walls go at the aperture edges without "
                                  "entering it (sample TEST025: upper from a/2 to a/2+DELTA, lower from -a/2-2*DELTA "
                                  "to -a/2-DELTA) - then the port is matched")
                                   .arg(port.name, titleOf(project.shapes[k]), num(lo), num(hi)));
        }
        // A port that does not reach both faces of its channel drives only part of it: legal,
        // but S is not the channel's.
        if (covered || g.last <= g.first)
            continue;
        int c0 = 0, c1 = 0;
        bool below = false, above = false;
        // Finds the nearest wall node at or below first and at or above last: the channel's faces
        // as the grid has them.
        for (int n : all) {
            if (n <= g.first && (!below || n > c0))
                c0 = n, below = true;
            if (n >= g.last && (!above || n < c1))
                c1 = n, above = true;
        }
        // Example: walls at nodes 2 and 12 with the port on 4..12 → first > c0, so the port misses
        // part of the channel.
        if (below && above && (g.first > c0 || g.last < c1))
            d->warnings.append(tr("вход плоской волны «%1» (апертура %2...%3 мм) не покрывает свой канал %4...%5 мм "
                                  "между стенками, как их строит сетка: ядро ставит вход на %6...%7 мм, он возбуждает "
                                  "лишь часть канала, и S будет не канала, а этой части. Проведите апертуру по всему "
                                  "каналу, от %4 до %5 мм",
                                  "plane-wave port '%1' (aperture %2...%3 mm) does not cover its channel, %4...%5 mm "
                                  "between the walls as the grid builds them: the kernel places the port on %6...%7 "
                                  "mm, it drives only part of the channel, and S is that of the part, not of the "
                                  "channel. Draw the aperture over the whole channel, from %4 to %5 mm")
                                   .arg(port.name, num(lo), num(hi), num(g.at(c0)), num(g.at(c1)), num(g.at(g.first)),
                                        num(g.at(g.last))));
    }

    // Widths are compared with the first port within half a step, and modes must match. Only the
    // first mismatch is reported.
    if (hasFileSignal(project) && project.ports.size() >= 2) {
        const Port& first = project.ports.first();
        const double w0 = std::fabs(first.to - first.from);
        for (int k = 1; k < project.ports.size(); ++k) {
            const Port& port = project.ports[k];
            const double wk = std::fabs(port.to - port.from);
            if (std::fabs(w0 - wk) > u || port.mode != first.mode) {
                d->warnings.append(tr("многочастотный расчёт: входы «%1» (%2 мм) и «%3» (%4 мм) разные. Поправка порта в "
                                      "этом режиме верна для одинаковых входов и симметричного устройства — здесь ответ "
                                      "приближённый; для точного считайте свипом по частотам",
                                      "wideband computation: ports '%1' (%2 mm) and '%3' (%4 mm) differ. The port "
                                      "correction in this mode holds for identical ports and a symmetric device - here "
                                      "the answer is approximate; for an exact one use a frequency sweep")
                                       .arg(first.name, num(w0), port.name, num(wk)));
                break;
            }
        }
    }
}

}  // namespace quz
