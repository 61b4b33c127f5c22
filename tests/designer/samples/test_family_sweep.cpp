// Every catalogue sample and lesson, in both languages, at its defaults, at each parameter's
// minimum and maximum and at every pair of extremes of two parameters, gives a task the kernel
// can take: the designer's checks find no error, shapes and ports lie inside the domain, shapes
// that stand apart at the defaults stay apart, ids and references hold, output windows lie inside
// the run, every number of the task and of its texts is finite, and the build is quick.
#include "families_fixtures.h"

#include "validate.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

using namespace quz::samples;
using samplestest::Language;

namespace {

// Samples still being mended: the sweep builds them and prints what it finds, without failing.
// Empty this list as they are mended.
const std::set<std::string> kPending = {};

// Overlaps a sample means although its defaults do not show them (English shape names, numbers
// written as #).
const std::set<std::tuple<std::string, std::string, std::string>> kMeant = {
    // More absorber layers stand across the line, inside it.
    {"ms_load", "absorber, layer #", "line"},
    // A run's filling reaches one step past the wall along its top, which with an even number
    // of runs is this edge.
    {"ms_delay", "meander edge from the bottom of port #", "run #"},
};

constexpr double kTol = 1e-6;

// A shape's class: its name with the numbers taken out, so that "stub 1" and "stub 7" are alike.
QString shapeClass(const QString& name)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    return QString(name).replace(digits, QStringLiteral("#"));
}

struct Bounds {
    double x1, x2, y1, y2;
};

Bounds boundsOf(const quz::Shape& s)
{
    Bounds b{};
    s.bounds(&b.x1, &b.x2, &b.y1, &b.y2);
    return b;
}

// A shape as the grid sees it: an area (rectangle, circle or ring sector, polygon) or a wall
// along a polyline. Circles are traced by their outline points for the crossing tests.
struct Outline {
    const quz::Shape* shape;
    QList<QPointF> points;  // corners, vertices or outline points
    bool closed;            // the outline closes on itself (every kind but a polyline)
};

Outline outlineOf(const quz::Shape& s)
{
    Outline o{&s, {}, s.kind != quz::Polyline};
    if (s.kind == quz::Rect) {
        const Bounds b = boundsOf(s);
        o.points = {{b.x1, b.y1}, {b.x2, b.y1}, {b.x2, b.y2}, {b.x1, b.y2}};
    } else if (s.kind == quz::Circle) {
        const bool full = std::fabs(s.a2 - s.a1) >= 2 * 3.141592653589793 - 1e-9;
        const int n = 96;
        for (int i = 0; i <= n; ++i) {
            const double a = s.a1 + (s.a2 - s.a1) * i / n;
            o.points.append(s.center + QPointF(std::cos(a), std::sin(a)) * s.r2);
        }
        if (s.r1 > 0)
            for (int i = n; i >= 0; --i) {
                const double a = s.a1 + (s.a2 - s.a1) * i / n;
                o.points.append(s.center + QPointF(std::cos(a), std::sin(a)) * s.r1);
            }
        else if (!full)
            o.points.append(s.center);
    } else {
        o.points = s.points;
    }
    return o;
}

// Strictly inside the shape's area, kTol away from its edge.
bool strictlyInside(const quz::Shape& s, const QPointF& q)
{
    switch (s.kind) {
    case quz::Rect: {
        const Bounds b = boundsOf(s);
        return q.x() > b.x1 + kTol && q.x() < b.x2 - kTol && q.y() > b.y1 + kTol && q.y() < b.y2 - kTol;
    }
    case quz::Circle: {
        const double r = std::hypot(q.x() - s.center.x(), q.y() - s.center.y());
        if (!(r < s.r2 - kTol && (s.r1 <= 0 || r > s.r1 + kTol)))
            return false;
        if (std::fabs(s.a2 - s.a1) >= 2 * 3.141592653589793 - 1e-9)
            return true;
        double a = std::atan2(q.y() - s.center.y(), q.x() - s.center.x());
        while (a < s.a1)
            a += 2 * 3.141592653589793;
        return a < s.a2;
    }
    case quz::Polygon: {
        bool in = false;
        const QList<QPointF>& v = s.points;
        for (int i = 0, k = v.size() - 1; i < v.size(); k = i++) {
            // Near an edge counts as outside.
            const QPointF e = v[i] - v[k];
            const double len = std::hypot(e.x(), e.y());
            if (len > 0) {
                const double t = std::clamp(QPointF::dotProduct(q - v[k], e) / (len * len), 0.0, 1.0);
                const QPointF near = v[k] + e * t;
                if (std::hypot(q.x() - near.x(), q.y() - near.y()) <= kTol)
                    return false;
            }
            if ((v[i].y() > q.y()) != (v[k].y() > q.y())
                && q.x() < (v[k].x() - v[i].x()) * (q.y() - v[i].y()) / (v[k].y() - v[i].y()) + v[i].x())
                in = !in;
        }
        return in;
    }
    default:
        return false;
    }
}

// The segments p1-p2 and q1-q2 cross each other: each one's ends lie strictly on both sides.
bool cross(const QPointF& p1, const QPointF& p2, const QPointF& q1, const QPointF& q2)
{
    const auto side = [](const QPointF& a, const QPointF& b, const QPointF& c) {
        const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
        const double v = ((b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x())) / std::max(len, 1e-300);
        return v > kTol ? 1 : (v < -kTol ? -1 : 0);
    };
    return side(p1, p2, q1) * side(p1, p2, q2) < 0 && side(q1, q2, p1) * side(q1, q2, p2) < 0;
}

QList<QPointF> segmentPoints(const Outline& o)
{
    // Vertices, and for a wall the middles of its segments too: a wall whose ends sit on the
    // other shape's edge still has its middle inside it. (A circle's chords cut inside its arc.)
    QList<QPointF> out = o.points;
    if (o.closed)
        return out;
    for (int i = 0; i + 1 < o.points.size(); ++i)
        out.append((o.points[i] + o.points[i + 1]) / 2);
    return out;
}

// Two shapes share area, or a wall runs through the other's area, or their outlines cross.
bool overlap(const Outline& a, const Outline& b)
{
    const Bounds ba = boundsOf(*a.shape), bb = boundsOf(*b.shape);
    if (std::min(ba.x2, bb.x2) - std::max(ba.x1, bb.x1) < -kTol || std::min(ba.y2, bb.y2) - std::max(ba.y1, bb.y1) < -kTol)
        return false;
    for (const QPointF& q : segmentPoints(a))
        if (strictlyInside(*b.shape, q))
            return true;
    for (const QPointF& q : segmentPoints(b))
        if (strictlyInside(*a.shape, q))
            return true;
    const int na = a.points.size(), nb = b.points.size();
    for (int i = 0; i + 1 < na + (a.closed ? 1 : 0); ++i)
        for (int k = 0; k + 1 < nb + (b.closed ? 1 : 0); ++k)
            if (cross(a.points[i], a.points[(i + 1) % na], b.points[k], b.points[(k + 1) % nb]))
                return true;
    return false;
}

using ClassPair = std::pair<QString, QString>;

ClassPair classPair(const quz::Shape& a, const quz::Shape& b)
{
    QString x = shapeClass(a.name), y = shapeClass(b.name);
    if (y < x)
        std::swap(x, y);
    return {x, y};
}

// Class pairs of shapes that overlap somewhere in the build.
std::set<ClassPair> overlappingPairs(const quz::Project& p)
{
    std::set<ClassPair> out;
    QList<Outline> outlines;
    for (const quz::Shape& s : p.shapes)
        outlines.append(outlineOf(s));
    for (int i = 0; i < p.shapes.size(); ++i)
        for (int k = i + 1; k < p.shapes.size(); ++k)
            if (overlap(outlines[i], outlines[k]))
                out.insert(classPair(p.shapes[i], p.shapes[k]));
    return out;
}

// Collects the faults of one build as texts.
struct Faults {
    QStringList list;
    void add(const QString& text) { list.append(text); }
    void check(bool ok, const QString& text)
    {
        if (!ok)
            add(text);
    }
};

QString num(double v)
{
    return QString::number(v, 'g', 8);
}

void checkTexts(const Build& b, Faults* f)
{
    static const QRegularExpression notFinite(QStringLiteral("\\b(nan|inf|infinity)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList texts{b.project.description};
    for (const Row& r : b.rows)
        texts << r.label << r.value;
    texts << b.notes;
    for (const quz::Variant& v : b.project.variants)
        texts << v.title;
    for (const QString& t : texts)
        f->check(!notFinite.match(t).hasMatch(), QStringLiteral("text with a number that is not finite: ") + t);
}

void checkNumbers(const quz::Project& p, Faults* f)
{
    QList<double> values{p.box.xMin, p.box.xMax, p.box.yMin, p.box.yMax, p.delta, p.time,
                         p.sTMin,    p.sTMax,    p.patternTMin, p.patternTMax, p.pivot.x(), p.pivot.y()};
    values << p.freqs << p.sweepAngles;
    for (const quz::Shape& s : p.shapes) {
        values << s.eps << s.x1 << s.x2 << s.y1 << s.y2 << s.center.x() << s.center.y() << s.r1 << s.r2 << s.a1
               << s.a2 << s.vx << s.vy << s.plasma.n << s.plasma.b << s.plasma.y << s.plasma.sigma;
        for (const QPointF& q : s.points)
            values << q.x() << q.y();
    }
    for (const quz::Port& port : p.ports)
        values << port.from << port.to << port.plane << port.eps << port.signal.amp << port.signal.phase;
    for (double v : values)
        if (!std::isfinite(v)) {
            f->add(QStringLiteral("a number of the task is not finite"));
            return;
        }
}

void checkPlacement(const quz::Project& p, Faults* f)
{
    const quz::Box& box = p.box;
    if (!(box.xMax > box.xMin && box.yMax > box.yMin && p.delta > 0)) {
        f->add(QStringLiteral("empty domain or grid step"));
        return;
    }
    const auto inside = [&](const Bounds& b) {
        return b.x1 >= box.xMin - kTol && b.x2 <= box.xMax + kTol && b.y1 >= box.yMin - kTol && b.y2 <= box.yMax + kTol;
    };
    for (const quz::Shape& s : p.shapes) {
        const Bounds b = boundsOf(s);
        f->check(inside(b), QStringLiteral("shape '%1' spans x %2 .. %3, y %4 .. %5 outside the domain %6 .. %7 x %8 .. %9")
                                .arg(s.name, num(b.x1), num(b.x2), num(b.y1), num(b.y2), num(box.xMin), num(box.xMax),
                                     num(box.yMin), num(box.yMax)));
        f->check(!s.name.isEmpty(), QStringLiteral("a shape without a name"));
    }
    for (const quz::Port& port : p.ports) {
        const bool alongY = port.side == quz::Left || port.side == quz::Right;
        const double lo = alongY ? box.yMin : box.xMin, hi = alongY ? box.yMax : box.xMax;
        f->check(port.from < port.to && port.from >= lo - kTol && port.to <= hi + kTol,
                 QStringLiteral("port '%1' spans %2 .. %3 outside %4 .. %5")
                     .arg(port.name, num(port.from), num(port.to), num(lo), num(hi)));
        if (port.ownPlane) {
            const double plo = alongY ? box.xMin : box.yMin, phi = alongY ? box.xMax : box.yMax;
            f->check(port.plane >= plo - kTol && port.plane <= phi + kTol,
                     QStringLiteral("port '%1' has its plane %2 outside the domain").arg(port.name, num(port.plane)));
        }
    }
    // A rotated body sweeps a circle about its pivot: the circle stays inside the domain.
    if (p.sweep && !p.sweepShapes.isEmpty()) {
        QList<QPointF> corners;
        Bounds all{1e300, -1e300, 1e300, -1e300};
        for (const quz::Shape& s : p.shapes) {
            if (!p.sweepShapes.contains(s.id))
                continue;
            const Bounds b = boundsOf(s);
            all = {std::min(all.x1, b.x1), std::max(all.x2, b.x2), std::min(all.y1, b.y1), std::max(all.y2, b.y2)};
            if (s.kind == quz::Polygon || s.kind == quz::Polyline)
                corners << s.points;
            else
                corners << QPointF(b.x1, b.y1) << QPointF(b.x1, b.y2) << QPointF(b.x2, b.y1) << QPointF(b.x2, b.y2);
        }
        const QPointF c = p.pivotAuto ? QPointF((all.x1 + all.x2) / 2, (all.y1 + all.y2) / 2) : p.pivot;
        double r = 0;
        for (const QPointF& q : corners)
            r = std::max(r, std::hypot(q.x() - c.x(), q.y() - c.y()));
        f->check(inside({c.x() - r, c.x() + r, c.y() - r, c.y() + r}),
                 QStringLiteral("the rotated body (radius %1 about %2, %3) leaves the domain").arg(num(r), num(c.x()), num(c.y())));
    }
}

void checkReferences(const quz::Project& p, bool builtByKit, Faults* f)
{
    bool anyActive = false;
    for (const quz::Port& port : p.ports)
        anyActive = anyActive || port.active;
    f->check(anyActive || !p.excitation.isEmpty(), QStringLiteral("no active port"));

    // Built tasks number their objects in creation order from 1: increasing within each list,
    // together 1..N. A lesson keeps the ids of its file.
    QList<int> ids, portIds;
    for (const quz::Shape& s : p.shapes)
        ids << s.id;
    for (const quz::Port& port : p.ports)
        portIds << port.id;
    f->check(!builtByKit || (std::is_sorted(ids.begin(), ids.end()) && std::is_sorted(portIds.begin(), portIds.end())),
             QStringLiteral("ids out of creation order"));
    QList<int> every = ids + portIds;
    std::sort(every.begin(), every.end());
    for (int i = 0; i < every.size() && builtByKit; ++i)
        if (every[i] != i + 1) {
            f->add(QStringLiteral("ids are not 1 .. %1").arg(every.size()));
            break;
        }
    const QSet<int> shapeIds(ids.begin(), ids.end());
    const QSet<int> ports(portIds.begin(), portIds.end());
    for (const quz::Variant& v : p.variants) {
        f->check(!v.suffix.isEmpty(), QStringLiteral("a variant without a suffix"));
        for (int id : v.disabled)
            f->check(shapeIds.contains(id), QStringLiteral("variant '%1' switches off a shape %2 that is not there").arg(v.title).arg(id));
    }
    for (int id : p.excitation)
        f->check(ports.contains(id), QStringLiteral("the excitation names a port %1 that is not there").arg(id));
    for (int id : p.sweepShapes)
        f->check(shapeIds.contains(id), QStringLiteral("the sweep rotates a shape %1 that is not there").arg(id));

    f->check(p.time > 0, QStringLiteral("no run time"));
    if (p.sMatrix)
        f->check(p.sTMin >= 0 && p.sTMin < p.sTMax && p.sTMax <= p.time,
                 QStringLiteral("S-matrix window %1 .. %2 outside the run of %3 ns").arg(num(p.sTMin), num(p.sTMax), num(p.time)));
    if (p.pattern)
        f->check(p.patternTMin >= 0 && p.patternTMin < p.patternTMax && p.patternTMax <= p.time,
                 QStringLiteral("pattern window outside the run"));
    // One ".s" file holds the points of one variant: its frequencies.
    f->check(!p.freqs.isEmpty() && p.freqs.size() <= 99, QStringLiteral("%1 frequencies").arg(p.freqs.size()));
    for (double fr : p.freqs)
        f->check(fr > 0, QStringLiteral("a frequency %1").arg(num(fr)));
}

// The value sets of the sweep: defaults, each parameter at each end, each pair of parameters
// at each pair of ends.
QList<Values> extremes(const Sample& s)
{
    QList<Values> out{Values{}};
    const QList<Param>& ps = s.params;
    for (int i = 0; i < ps.size(); ++i)
        for (double v : {ps[i].minimum, ps[i].maximum})
            out.append(Values{{ps[i].key, v}});
    for (int i = 0; i < ps.size(); ++i)
        for (int k = i + 1; k < ps.size(); ++k)
            for (double vi : {ps[i].minimum, ps[i].maximum})
                for (double vk : {ps[k].minimum, ps[k].maximum})
                    out.append(Values{{ps[i].key, vi}, {ps[k].key, vk}});
    return out;
}

QString describe(const Sample& s, const Values& v)
{
    QStringList parts;
    for (const Param& p : s.params)
        if (v.contains(p.key))
            parts << QStringLiteral("%1=%2").arg(p.key, num(v.value(p.key)));
    return s.id + QLatin1Char(' ') + (parts.isEmpty() ? QStringLiteral("defaults") : parts.join(QLatin1Char(' ')));
}

}  // namespace

TEST(ExtremesSweep, EverySampleAtEveryPairOfExtremesIsASoundTask)
{
    qint64 slowestNs = 0;
    QString slowest;
    int builds = 0;
    std::map<std::string, QStringList> pendingFaults;
    for (bool english : {true, false}) {
        const Language lang(english);
        const QList<Sample>& samples = all();
        ASSERT_GE(samples.size(), 46);
        for (const Sample& s : samples) {
            const bool pending = kPending.count(s.id.toStdString()) > 0;
            const std::set<ClassPair> apartAtDefaults = [&] {
                const quz::Project p = make(s, {}).project;
                std::set<ClassPair> every;
                for (int i = 0; i < p.shapes.size(); ++i)
                    for (int k = i + 1; k < p.shapes.size(); ++k)
                        every.insert(classPair(p.shapes[i], p.shapes[k]));
                const std::set<ClassPair> over = overlappingPairs(p);
                std::set<ClassPair> apart;
                std::set_difference(every.begin(), every.end(), over.begin(), over.end(),
                                    std::inserter(apart, apart.begin()));
                return apart;
            }();
            for (const Values& v : extremes(s)) {
                QElapsedTimer clock;
                clock.start();
                const Build b = make(s, v);
                const quz::Diagnostics d = quz::validate(b.project);
                const qint64 ns = clock.nsecsElapsed();
                ++builds;
                if (ns > slowestNs) {
                    slowestNs = ns;
                    slowest = describe(s, v);
                }

                Faults f;
                f.check(!b.project.description.isEmpty() && !b.rows.isEmpty(), QStringLiteral("no description or rows"));
                for (const QString& e : d.errors)
                    f.add(QStringLiteral("check: ") + e);
                checkNumbers(b.project, &f);
                checkPlacement(b.project, &f);
                checkReferences(b.project, s.section != QLatin1String("lesson"), &f);
                checkTexts(b, &f);
                // Geometry is the same in both languages; the names of the meant overlaps are English.
                if (english)
                    for (const ClassPair& c : overlappingPairs(b.project))
                        f.check(!apartAtDefaults.count(c)
                                    || kMeant.count({s.id.toStdString(), c.first.toStdString(), c.second.toStdString()}),
                                QStringLiteral("'%1' and '%2' overlap, apart at the defaults").arg(c.first, c.second));

                if (f.list.isEmpty())
                    continue;
                const QString where = describe(s, v) + (english ? QStringLiteral(" (en)") : QStringLiteral(" (ru)"));
                if (pending)
                    pendingFaults[s.id.toStdString()] << where + QStringLiteral(": ") + f.list.first();
                else
                    ADD_FAILURE() << where.toStdString() << ":\n  " << f.list.join(QStringLiteral("\n  ")).toStdString();
            }
        }
    }
    for (const auto& [id, faults] : pendingFaults)
        std::printf("[ pending  ] %s: %lld faulty builds, first: %s\n", id.c_str(), static_cast<long long>(faults.size()),
                    faults.first().toStdString().c_str());
    // A generous bound: every build takes milliseconds; a minute would mean a frozen library page.
    std::printf("[ sweep    ] %d builds, slowest %.1f ms: %s\n", builds, slowestNs / 1e6, slowest.toStdString().c_str());
    EXPECT_LT(slowestNs, 60'000'000'000LL) << slowest.toStdString();
}

TEST(ExtremesSweep, OverlapTellsTouchingFromCrossing)
{
    const auto rect = [](double x1, double x2, double y1, double y2) {
        quz::Shape s;
        s.kind = quz::Rect;
        s.x1 = x1, s.x2 = x2, s.y1 = y1, s.y2 = y2;
        return s;
    };
    const auto ring = [](double r1, double r2) {
        quz::Shape s;
        s.kind = quz::Circle;
        s.center = {50, 50};
        s.r1 = r1, s.r2 = r2, s.a1 = 0, s.a2 = 2 * 3.141592653589793;
        return s;
    };
    const auto line = [](QList<QPointF> pts) {
        quz::Shape s;
        s.kind = quz::Polyline;
        s.points = pts;
        return s;
    };
    struct Case {
        quz::Shape a, b;
        bool overlaps;
        const char* what;
    };
    const Case cases[] = {
        {rect(0, 10, 0, 10), rect(10, 20, 0, 10), false, "rectangles sharing an edge"},
        {rect(0, 10, 0, 10), rect(9, 20, 2, 3), true, "rectangles sharing area"},
        {rect(0, 30, 4, 6), rect(14, 16, 0, 10), true, "a cross whose corners lie outside each other"},
        {ring(0, 20), ring(20, 30), false, "a cylinder in its sheath"},
        {ring(0, 21), ring(20, 30), true, "a cylinder into its sheath"},
        {rect(60, 80, 0, 100), ring(0, 20), true, "an absorber cutting a cylinder"},
        {line({{0, 10}, {100, 10}}), rect(0, 100, 10, 20), false, "a wall along an edge"},
        {line({{50, 0}, {50, 100}}), rect(0, 100, 10, 20), true, "a wall across a line, ends outside"},
        {line({{50, 10}, {50, 20}}), rect(0, 100, 10, 20), true, "a wall across a line, ends on its edges"},
        {line({{0, 0}, {100, 100}}), ring(0, 5), true, "a wall through a cylinder"},
        {line({{0, 0}, {10, 10}}), line({{10, 10}, {20, 0}}), false, "two walls meeting at a corner"},
        {line({{0, 0}, {10, 10}}), line({{0, 10}, {10, 0}}), true, "two walls crossing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(overlap(outlineOf(c.a), outlineOf(c.b)), c.overlaps) << c.what;
}
