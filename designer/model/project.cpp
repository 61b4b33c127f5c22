/*
 * Implements the queries of the value model: the language switch and its text picker, shape,
 * eps-profile and plasma predicates, shape geometry, project counts, and field-by-field equality.
 * setEnglish, english and tr share one file-scope flag, so every tr call after setEnglish returns
 * the newly chosen language. Each record's equality ties its fields into a tuple of const
 * references and compares two such tuples, so nested records such as a shape's EpsProfile, Plasma
 * and edges are compared through their own operator==.
 */
#include "project.h"

#include <algorithm>
#include <limits>
#include <cstring>
#include <tuple>

namespace quz {

namespace {
bool g_english = false;
}

void setEnglish(bool english)
{
    g_english = english;
}

bool english()
{
    return g_english;
}

QString tr(const char* ru, const char* en)
{
    const char* text = g_english ? en : ru;
    // No fallback: an empty or null literal in the chosen language gives an empty text even when
    // the other language has one.
    if (!text || !*text)
        return QString();
    return QString::fromUtf8(text);
}

bool EpsProfile::savesFile() const
{
    // Only a formula-driven profile that is on, with a formula and a file name both non-blank
    // after trimming, saves node values.
    return on && !fromFile && !formula.trimmed().isEmpty() && !file.trimmed().isEmpty();
}

bool Plasma::hasFile() const
{
    // A file name counts only while its own switch is on; sigma has no file.
    if (nOn && !nFile.trimmed().isEmpty())
        return true;
    if (bOn && !bFile.trimmed().isEmpty())
        return true;
    return yOn && !yFile.trimmed().isEmpty();
}

// ---- Shape --------------------------------------------------------------

bool Shape::isContour() const
{
    // Any plasma switch, a usable eps profile or a material past Absorber rules a contour out; the
    // unsigned cast sends negative materials read from files above 2, so they are not contours
    // either.
    const bool plasmaOn = plasma.nOn || plasma.bOn || plasma.yOn || plasma.sigmaOn;
    return !plasmaOn && !hasEpsProfile() && unsigned(material) <= 2u;
}

bool Shape::hasEpsProfile() const
{
    if (!epsProfile.on)
        return false;
    const QString& used = epsProfile.fromFile ? epsProfile.file : epsProfile.formula;
    return !used.trimmed().isEmpty();
}

QPointF Shape::epsOrigin() const
{
    // A circle always uses its centre, even with an own origin set; other kinds use the own origin
    // when set, else their bounding-box middle, and an empty polygon or unknown kind gives (0, 0).
    if (kind == Circle)
        return center;
    if (epsProfile.ownOrigin)
        return epsProfile.origin;
    if (kind == Rect)
        return QPointF((std::min(x1, x2) + std::max(x1, x2)) / 2, (std::min(y1, y2) + std::max(y1, y2)) / 2);
    if (kind == Polygon || kind == Polyline) {
        if (points.isEmpty())
            return QPointF(0, 0);
        double xl, xh, yl, yh;
        bounds(&xl, &xh, &yl, &yh);
        return QPointF((xl + xh) / 2, (yl + yh) / 2);
    }
    return QPointF(0, 0);
}

bool Shape::hasUniformEdges() const
{
    // Shapes that are not contours count as uniform; a contour is uniform only when all four edges
    // are present and none overrides the shape's material.
    if (!isContour())
        return true;
    for (const Edge& e : edges)
        if (!e.present || e.own)
            return false;
    return true;
}

Material Shape::edgeMaterial(int side) const
{
    if (side < 0 || side > 3)
        return material;
    return edges[side].own ? edges[side].material : material;
}

QPointF Shape::edgeFrom(int side) const
{
    // Sides walk the rectangle: 0 from (x1,y1) to (x2,y1), 1 up to (x2,y2), 2 back to (x1,y2), 3
    // down to (x1,y1); edgeTo gives the other end of the same side.
    switch (side) {
    case 0: return QPointF(x1, y1);
    case 1: return QPointF(x2, y1);
    case 2: return QPointF(x2, y2);
    case 3: return QPointF(x1, y2);
    default: return QPointF(0, 0);
    }
}

QPointF Shape::edgeTo(int side) const
{
    switch (side) {
    case 0: return QPointF(x2, y1);
    case 1: return QPointF(x2, y2);
    case 2: return QPointF(x1, y2);
    case 3: return QPointF(x1, y1);
    default: return QPointF(0, 0);
    }
}

void Shape::bounds(double* xMin, double* xMax, double* yMin, double* yMax) const
{
    // Unknown kinds and polygons without points leave every bound at 0; a circle's box uses r2
    // alone.
    double xl = 0, xh = 0, yl = 0, yh = 0;
    if (kind == Rect) {
        xl = std::min(x1, x2);
        xh = std::max(x1, x2);
        yl = std::min(y1, y2);
        yh = std::max(y1, y2);
    } else if (kind == Circle) {
        xl = center.x() - r2;
        xh = center.x() + r2;
        yl = center.y() - r2;
        yh = center.y() + r2;
    } else if ((kind == Polygon || kind == Polyline) && !points.isEmpty()) {
        xl = xh = points.first().x();
        yl = yh = points.first().y();
        for (const QPointF& p : points) {
            xl = std::min(xl, p.x());
            xh = std::max(xh, p.x());
            yl = std::min(yl, p.y());
            yh = std::max(yh, p.y());
        }
    }
    if (xMin)
        *xMin = xl;
    if (xMax)
        *xMax = xh;
    if (yMin)
        *yMin = yl;
    if (yMax)
        *yMax = yh;
}

// ---- Project ------------------------------------------------------------

QList<Port> Project::activePorts() const
{
    QList<Port> result;
    for (const Port& p : ports)
        if (p.active)
            result.append(p);
    return result;
}

int Project::portOrdinal(int id) const
{
    // The ordinal is the 1-based position in the full list, inactive ports included; an unknown id
    // gives 0.
    for (int i = 0; i < ports.size(); ++i)
        if (ports[i].id == id)
            return i + 1;
    return 0;
}

int Project::nextFreeId() const
{
    // Shapes and ports share one id space; starting at 0 gives an empty project id 1.
    int top = 0;
    for (const Shape& s : shapes)
        top = std::max(top, s.id);
    for (const Port& p : ports)
        top = std::max(top, p.id);
    // At INT_MAX adding 1 would overflow, so every taken id is collected and the smallest unused
    // positive number is searched.
    if (top < std::numeric_limits<int>::max())
        return top + 1;
    QSet<int> taken;
    for (const Shape& s : shapes)
        taken.insert(s.id);
    for (const Port& p : ports)
        taken.insert(p.id);
    return freeBlockNumber(top, taken);
}

int freeBlockNumber(int largest, const QSet<int>& taken)
{
    // Examples: largest -5 gives 1, largest 7 gives 8, and largest INT_MAX with taken {1, 2, 4}
    // gives 3.
    if (largest < std::numeric_limits<int>::max())
        return std::max(largest, 0) + 1;
    int n = 1;
    while (taken.contains(n))
        ++n;
    return n;
}

int Project::stepCount() const
{
    // A rotation sweep runs once per angle plus an optional reference run and ignores variants,
    // excitations and frequencies; otherwise an empty list counts as 1, so 2 variants, no
    // excitations and 5 frequencies give 10 steps.
    if (sweep && !sweepShapes.isEmpty() && !sweepAngles.isEmpty())
        return int(sweepAngles.size()) + (sweepReference ? 1 : 0);
    const int v = std::max(1, int(variants.size()));
    const int e = std::max(1, int(excitation.size()));
    const int f = std::max(1, int(freqs.size()));
    return v * e * f;
}

int Project::chunkCount() const
{
    const int n = int(freqs.size());
    // One chunk unless splitting is on with a positive chunk size below the frequency count; then
    // it rounds up, e.g. 25 frequencies at 10 per task give (10 + 24) / 10 = 3.
    if (!split || freqsPerTask <= 0 || freqsPerTask >= n)
        return 1;
    return (freqsPerTask + n - 1) / freqsPerTask;
}

namespace {

auto fields(const Box& v) { return std::tie(v.xMin, v.xMax, v.yMin, v.yMax); }
auto fields(const Edge& v) { return std::tie(v.present, v.own, v.material); }
auto fields(const EpsProfile& v) { return std::tie(v.on, v.fromFile, v.formula, v.file, v.ownOrigin, v.origin); }
auto fields(const Plasma& v)
{
    return std::tie(v.nOn, v.n, v.nFile, v.bFile, v.yFile, v.bOn, v.b, v.bExact, v.yOn, v.y, v.sigmaOn, v.sigma);
}
auto fields(const Shape& v)
{
    return std::tie(v.id, v.name, v.kind, v.material, v.eps, v.epsProfile, v.plasma, v.nText, v.bText, v.yText,
                    v.sigmaText, v.plasmaOwnOrigin, v.plasmaOrigin, v.x1, v.x2, v.y1, v.y2, v.edges, v.center, v.r1,
                    v.r2, v.a1, v.a2, v.points, v.vx, v.vy);
}
auto fields(const Signal& v) { return std::tie(v.source, v.kind, v.amp, v.phase, v.center, v.dur); }
auto fields(const Waveshape& v)
{
    return std::tie(v.kind, v.amp, v.start, v.dur, v.f1, v.f2, v.toneCount, v.periods, v.width, v.rise, v.fall,
                    v.expr, v.table, v.tones);
}
auto fields(const Port& v)
{
    return std::tie(v.id, v.name, v.side, v.from, v.to, v.plane, v.ownPlane, v.active, v.mode, v.signal, v.wave,
                    v.sigFile, v.eps, v.epsAuto);
}
auto fields(const Variant& v) { return std::tie(v.title, v.suffix, v.disabled); }
auto fields(const Project& v)
{
    return std::tie(v.name, v.description, v.kernel, v.lengthUnit, v.box, v.delta, v.time, v.freqs, v.shapes, v.ports,
                    v.outFile, v.topology, v.fields, v.sMatrix, v.sFile, v.sTMin, v.sTMax, v.sWindowAlways, v.pattern,
                    v.patternFile, v.patternTMin, v.patternTMax, v.timeReport, v.variants, v.excitation, v.sweep,
                    v.sweepShapes, v.pivotAuto, v.pivot, v.sweepAngles, v.sweepReference, v.split, v.freqsPerTask);
}

}  // namespace

bool operator==(const Box& a, const Box& b) { return fields(a) == fields(b); }
bool operator==(const Edge& a, const Edge& b) { return fields(a) == fields(b); }
bool operator==(const EpsProfile& a, const EpsProfile& b) { return fields(a) == fields(b); }
bool operator==(const Plasma& a, const Plasma& b) { return fields(a) == fields(b); }
bool operator==(const Shape& a, const Shape& b) { return fields(a) == fields(b); }
bool operator==(const Signal& a, const Signal& b) { return fields(a) == fields(b); }
bool operator==(const Waveshape& a, const Waveshape& b) { return fields(a) == fields(b); }
bool operator==(const Port& a, const Port& b) { return fields(a) == fields(b); }
bool operator==(const Variant& a, const Variant& b) { return fields(a) == fields(b); }
bool operator==(const Project& a, const Project& b) { return fields(a) == fields(b); }

}  // namespace quz
