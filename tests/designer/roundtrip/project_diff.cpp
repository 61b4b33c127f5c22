/*
 * Compares two quz::Project values field by field and collects one text line per difference, so
 * that a round-trip failure names the exact field. Diff holds no data of its own: it appends each
 * mismatch to the caller's QStringList. shapeDiff, waveDiff and portDiff build dotted, indexed
 * paths such as "shapes[2].plasma.n" and pass each pair of values to Diff. projectDiff visits the
 * top-level fields in a fixed order and then pairs the shape, port and variant lists by index, so
 * the output order follows the project layout and is the same on every run.
 */
#include "project_diff.h"

#include <cmath>

namespace roundtrip {
namespace {

// Every method takes a path, the expected value and then the actual value, and records a line only
// when the two differ.
class Diff {
public:
    // The list must outlive the Diff; it is only appended to, never cleared.
    explicit Diff(QStringList* out) : m_out(out) {}

    void text(const QString& path, const QString& e, const QString& a)
    {
        // Both values are quoted in the message so that empty or space-padded strings stay
        // visible.
        if (e != a)
            add(path, QStringLiteral("'%1'").arg(e), QStringLiteral("'%1'").arg(a));
    }
    void number(const QString& path, double e, double a)
    {
        // Two NaNs count as equal, while a NaN against a number differs because the comparison
        // yields false. Otherwise the tolerance is 1e-9 relative to the expected value, but never
        // below 1e-9 absolute: for e = 240 the limit is 2.4e-7, and for e = 0.5 it is 1e-9.
        const bool same = (std::isnan(e) && std::isnan(a)) || std::fabs(e - a) <= 1e-9 * std::max(1.0, std::fabs(e));
        if (!same)
            add(path, QString::number(e, 'g', 17), QString::number(a, 'g', 17));
    }
    // Booleans and enum fields are compared through this method as numbers.
    void integer(const QString& path, long long e, long long a)
    {
        if (e != a)
            add(path, QString::number(e), QString::number(a));
    }
    void point(const QString& path, const QPointF& e, const QPointF& a)
    {
        // A point is compared as two numbers under the '.x' and '.y' paths.
        number(path + QStringLiteral(".x"), e.x(), a.x());
        number(path + QStringLiteral(".y"), e.y(), a.y());
    }
    void points(const QString& path, const QList<QPointF>& e, const QList<QPointF>& a)
    {
        // The size is reported first and then only the common prefix is compared: with 3 expected
        // and 2 actual points, the list holds the .size line plus any mismatch in [0] and [1], and
        // the extra point is not shown.
        integer(path + QStringLiteral(".size"), e.size(), a.size());
        for (qsizetype i = 0; i < std::min(e.size(), a.size()); ++i)
            point(QStringLiteral("%1[%2]").arg(path).arg(i), e.at(i), a.at(i));
    }
    void numbers(const QString& path, const QList<double>& e, const QList<double>& a)
    {
        integer(path + QStringLiteral(".size"), e.size(), a.size());
        for (qsizetype i = 0; i < std::min(e.size(), a.size()); ++i)
            number(QStringLiteral("%1[%2]").arg(path).arg(i), e.at(i), a.at(i));
    }
    void integers(const QString& path, const QList<int>& e, const QList<int>& a)
    {
        // Integer lists are compared as a whole and printed whole, for example expected [3,6] got
        // [6], without element paths.
        if (e == a)
            return;
        auto join = [](const QList<int>& l) {
            QStringList s;
            for (int v : l)
                s << QString::number(v);
            return QStringLiteral("[%1]").arg(s.join(QLatin1Char(',')));
        };
        add(path, join(e), join(a));
    }

private:
    void add(const QString& path, const QString& e, const QString& a)
    {
        // Every line has the form "path: expected X got Y".
        m_out->append(QStringLiteral("%1: expected %2 got %3").arg(path, e, a));
    }
    QStringList* m_out;
};

// Every Shape field is compared whatever the shape's kind, so fields that a kind does not use must
// match too.
void shapeDiff(Diff& d, const QString& at, const quz::Shape& e, const quz::Shape& a)
{
    d.integer(at + QStringLiteral(".id"), e.id, a.id);
    d.text(at + QStringLiteral(".name"), e.name, a.name);
    d.integer(at + QStringLiteral(".kind"), e.kind, a.kind);
    d.integer(at + QStringLiteral(".material"), e.material, a.material);
    d.number(at + QStringLiteral(".eps"), e.eps, a.eps);
    const QString ep = at + QStringLiteral(".epsProfile");
    d.integer(ep + QStringLiteral(".on"), e.epsProfile.on, a.epsProfile.on);
    d.integer(ep + QStringLiteral(".fromFile"), e.epsProfile.fromFile, a.epsProfile.fromFile);
    d.text(ep + QStringLiteral(".formula"), e.epsProfile.formula, a.epsProfile.formula);
    d.text(ep + QStringLiteral(".file"), e.epsProfile.file, a.epsProfile.file);
    d.integer(ep + QStringLiteral(".ownOrigin"), e.epsProfile.ownOrigin, a.epsProfile.ownOrigin);
    d.point(ep + QStringLiteral(".origin"), e.epsProfile.origin, a.epsProfile.origin);
    const QString pl = at + QStringLiteral(".plasma");
    const quz::Plasma& ea = e.plasma;
    const quz::Plasma& aa = a.plasma;
    d.integer(pl + QStringLiteral(".nOn"), ea.nOn, aa.nOn);
    d.number(pl + QStringLiteral(".n"), ea.n, aa.n);
    d.text(pl + QStringLiteral(".nFile"), ea.nFile, aa.nFile);
    d.integer(pl + QStringLiteral(".bOn"), ea.bOn, aa.bOn);
    d.number(pl + QStringLiteral(".b"), ea.b, aa.b);
    d.text(pl + QStringLiteral(".bFile"), ea.bFile, aa.bFile);
    d.integer(pl + QStringLiteral(".bExact"), ea.bExact, aa.bExact);
    d.integer(pl + QStringLiteral(".yOn"), ea.yOn, aa.yOn);
    d.number(pl + QStringLiteral(".y"), ea.y, aa.y);
    d.text(pl + QStringLiteral(".yFile"), ea.yFile, aa.yFile);
    d.integer(pl + QStringLiteral(".sigmaOn"), ea.sigmaOn, aa.sigmaOn);
    d.number(pl + QStringLiteral(".sigma"), ea.sigma, aa.sigma);
    d.text(at + QStringLiteral(".nText"), e.nText, a.nText);
    d.text(at + QStringLiteral(".bText"), e.bText, a.bText);
    d.text(at + QStringLiteral(".yText"), e.yText, a.yText);
    d.text(at + QStringLiteral(".sigmaText"), e.sigmaText, a.sigmaText);
    d.integer(at + QStringLiteral(".plasmaOwnOrigin"), e.plasmaOwnOrigin, a.plasmaOwnOrigin);
    d.point(at + QStringLiteral(".plasmaOrigin"), e.plasmaOrigin, a.plasmaOrigin);
    d.number(at + QStringLiteral(".x1"), e.x1, a.x1);
    d.number(at + QStringLiteral(".x2"), e.x2, a.x2);
    d.number(at + QStringLiteral(".y1"), e.y1, a.y1);
    d.number(at + QStringLiteral(".y2"), e.y2, a.y2);
    // Each shape has four edges, compared by index.
    for (int i = 0; i < 4; ++i) {
        const QString edge = QStringLiteral("%1.edges[%2]").arg(at).arg(i);
        d.integer(edge + QStringLiteral(".present"), e.edges[i].present, a.edges[i].present);
        d.integer(edge + QStringLiteral(".own"), e.edges[i].own, a.edges[i].own);
        d.integer(edge + QStringLiteral(".material"), e.edges[i].material, a.edges[i].material);
    }
    d.point(at + QStringLiteral(".center"), e.center, a.center);
    d.number(at + QStringLiteral(".r1"), e.r1, a.r1);
    d.number(at + QStringLiteral(".r2"), e.r2, a.r2);
    d.number(at + QStringLiteral(".a1"), e.a1, a.a1);
    d.number(at + QStringLiteral(".a2"), e.a2, a.a2);
    d.points(at + QStringLiteral(".points"), e.points, a.points);
    d.number(at + QStringLiteral(".vx"), e.vx, a.vx);
    d.number(at + QStringLiteral(".vy"), e.vy, a.vy);
}

// The table is compared as points and the tones as numbers, each with its size line first.
void waveDiff(Diff& d, const QString& at, const quz::Waveshape& e, const quz::Waveshape& a)
{
    d.integer(at + QStringLiteral(".kind"), e.kind, a.kind);
    d.number(at + QStringLiteral(".amp"), e.amp, a.amp);
    d.number(at + QStringLiteral(".start"), e.start, a.start);
    d.number(at + QStringLiteral(".dur"), e.dur, a.dur);
    d.number(at + QStringLiteral(".f1"), e.f1, a.f1);
    d.number(at + QStringLiteral(".f2"), e.f2, a.f2);
    d.integer(at + QStringLiteral(".toneCount"), e.toneCount, a.toneCount);
    d.integer(at + QStringLiteral(".periods"), e.periods, a.periods);
    d.number(at + QStringLiteral(".width"), e.width, a.width);
    d.number(at + QStringLiteral(".rise"), e.rise, a.rise);
    d.number(at + QStringLiteral(".fall"), e.fall, a.fall);
    d.text(at + QStringLiteral(".expr"), e.expr, a.expr);
    d.points(at + QStringLiteral(".table"), e.table, a.table);
    d.numbers(at + QStringLiteral(".tones"), e.tones, a.tones);
}

// The signal fields share the '.signal' prefix, and the waveshape is handed to waveDiff under
// '.wave'.
void portDiff(Diff& d, const QString& at, const quz::Port& e, const quz::Port& a)
{
    d.integer(at + QStringLiteral(".id"), e.id, a.id);
    d.text(at + QStringLiteral(".name"), e.name, a.name);
    d.integer(at + QStringLiteral(".side"), e.side, a.side);
    d.number(at + QStringLiteral(".from"), e.from, a.from);
    d.number(at + QStringLiteral(".to"), e.to, a.to);
    d.number(at + QStringLiteral(".plane"), e.plane, a.plane);
    d.integer(at + QStringLiteral(".ownPlane"), e.ownPlane, a.ownPlane);
    d.integer(at + QStringLiteral(".active"), e.active, a.active);
    d.integer(at + QStringLiteral(".mode"), e.mode, a.mode);
    const QString s = at + QStringLiteral(".signal");
    d.integer(s + QStringLiteral(".source"), e.signal.source, a.signal.source);
    d.integer(s + QStringLiteral(".kind"), e.signal.kind, a.signal.kind);
    d.number(s + QStringLiteral(".amp"), e.signal.amp, a.signal.amp);
    d.number(s + QStringLiteral(".phase"), e.signal.phase, a.signal.phase);
    d.number(s + QStringLiteral(".center"), e.signal.center, a.signal.center);
    d.number(s + QStringLiteral(".dur"), e.signal.dur, a.signal.dur);
    waveDiff(d, at + QStringLiteral(".wave"), e.wave, a.wave);
    d.text(at + QStringLiteral(".sigFile"), e.sigFile, a.sigFile);
    d.number(at + QStringLiteral(".eps"), e.eps, a.eps);
    d.integer(at + QStringLiteral(".epsAuto"), e.epsAuto, a.epsAuto);
}

}  // namespace

// Returns an empty list when the projects agree on every compared field.
QStringList projectDiff(const quz::Project& e, const quz::Project& a)
{
    QStringList out;
    Diff d(&out);
    d.text(QStringLiteral("name"), e.name, a.name);
    d.text(QStringLiteral("description"), e.description, a.description);
    d.integer(QStringLiteral("kernel"), e.kernel, a.kernel);
    d.integer(QStringLiteral("lengthUnit"), e.lengthUnit, a.lengthUnit);
    d.number(QStringLiteral("box.xMin"), e.box.xMin, a.box.xMin);
    d.number(QStringLiteral("box.xMax"), e.box.xMax, a.box.xMax);
    d.number(QStringLiteral("box.yMin"), e.box.yMin, a.box.yMin);
    d.number(QStringLiteral("box.yMax"), e.box.yMax, a.box.yMax);
    d.number(QStringLiteral("delta"), e.delta, a.delta);
    d.number(QStringLiteral("time"), e.time, a.time);
    d.numbers(QStringLiteral("freqs"), e.freqs, a.freqs);
    // Shapes, ports and variants are paired by position, not by id, so a reordered list shows up
    // as field mismatches after an equal size line.
    d.integer(QStringLiteral("shapes.size"), e.shapes.size(), a.shapes.size());
    for (qsizetype i = 0; i < std::min(e.shapes.size(), a.shapes.size()); ++i)
        shapeDiff(d, QStringLiteral("shapes[%1]").arg(i), e.shapes.at(i), a.shapes.at(i));
    d.integer(QStringLiteral("ports.size"), e.ports.size(), a.ports.size());
    for (qsizetype i = 0; i < std::min(e.ports.size(), a.ports.size()); ++i)
        portDiff(d, QStringLiteral("ports[%1]").arg(i), e.ports.at(i), a.ports.at(i));
    d.text(QStringLiteral("outFile"), e.outFile, a.outFile);
    d.integer(QStringLiteral("topology"), e.topology, a.topology);
    d.integer(QStringLiteral("fields"), e.fields, a.fields);
    d.integer(QStringLiteral("sMatrix"), e.sMatrix, a.sMatrix);
    d.text(QStringLiteral("sFile"), e.sFile, a.sFile);
    d.number(QStringLiteral("sTMin"), e.sTMin, a.sTMin);
    d.number(QStringLiteral("sTMax"), e.sTMax, a.sTMax);
    d.integer(QStringLiteral("sWindowAlways"), e.sWindowAlways, a.sWindowAlways);
    d.integer(QStringLiteral("pattern"), e.pattern, a.pattern);
    d.text(QStringLiteral("patternFile"), e.patternFile, a.patternFile);
    d.number(QStringLiteral("patternTMin"), e.patternTMin, a.patternTMin);
    d.number(QStringLiteral("patternTMax"), e.patternTMax, a.patternTMax);
    d.integer(QStringLiteral("timeReport"), e.timeReport, a.timeReport);
    d.integer(QStringLiteral("variants.size"), e.variants.size(), a.variants.size());
    for (qsizetype i = 0; i < std::min(e.variants.size(), a.variants.size()); ++i) {
        const QString at = QStringLiteral("variants[%1]").arg(i);
        d.text(at + QStringLiteral(".title"), e.variants.at(i).title, a.variants.at(i).title);
        d.text(at + QStringLiteral(".suffix"), e.variants.at(i).suffix, a.variants.at(i).suffix);
        d.integers(at + QStringLiteral(".disabled"), e.variants.at(i).disabled, a.variants.at(i).disabled);
    }
    // Excitation and sweep shapes are id lists, so each is compared as a whole.
    d.integers(QStringLiteral("excitation"), e.excitation, a.excitation);
    d.integer(QStringLiteral("sweep"), e.sweep, a.sweep);
    d.integers(QStringLiteral("sweepShapes"), e.sweepShapes, a.sweepShapes);
    d.integer(QStringLiteral("pivotAuto"), e.pivotAuto, a.pivotAuto);
    d.point(QStringLiteral("pivot"), e.pivot, a.pivot);
    d.numbers(QStringLiteral("sweepAngles"), e.sweepAngles, a.sweepAngles);
    d.integer(QStringLiteral("sweepReference"), e.sweepReference, a.sweepReference);
    d.integer(QStringLiteral("split"), e.split, a.split);
    d.integer(QStringLiteral("freqsPerTask"), e.freqsPerTask, a.freqsPerTask);
    return out;
}

}  // namespace roundtrip
