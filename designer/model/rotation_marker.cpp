/*
 * Reads the sweep marker line of a task and undoes what a rotation sweep did to shapes and output
 * names. readSweepMarker takes the rotated block numbers, pivot, angles and reference flag from
 * the first matching line. unrotateShape turns a shape back by the negated angle and, when the
 * result is an axis-aligned four-corner polygon, restores it as a Rect. The strip functions remove
 * tags appended to file names, and commonPrefix finds the start a set of names shares.
 */
#include "rotation_marker.h"

#include "geometry.h"

#include <QRegularExpression>

#include <cmath>

namespace quz {
namespace reader {

namespace {

double toNumber(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    // An unreadable number becomes 0 rather than failing the whole marker.
    return ok ? v : 0;
}

double roundTo(double v, double scale)
{
    const double r = std::round(v * scale) / scale;
    // Rounding -1e-13 at scale 1e11 gives -0.0, which compares equal to 0 and is replaced by +0.
    return r == 0 ? 0 : r;  // no negative zero
}

}  // namespace

SweepMarker readSweepMarker(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^!\\s*%1\\s+blocks=([0-9,]*);\\s*pivot=([-0-9.eE+]+),([-0-9.eE+]+);\\s*angles=([-0-9.eE+,]*);"
                       "\\s*ref=([01])")
            .arg(QRegularExpression::escape(QStringLiteral("@QUZD-SWEEP"))),
        QRegularExpression::MultilineOption);
    SweepMarker marker;
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return marker;
    for (const QString& part : m.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.toInt(&ok, 10);
        // A block entry that is not a decimal integer adds block 0 instead.
        marker.blocks.insert(ok ? n : 0);
    }
    marker.pivot = QPointF(toNumber(m.captured(2)), toNumber(m.captured(3)));
    for (const QString& part : m.captured(4).split(QLatin1Char(','), Qt::SkipEmptyParts))
        marker.angles.append(toNumber(part));
    marker.reference = m.captured(5) == QLatin1String("1");
    // A marker with no blocks or no angles counts as not found, even when the line matched.
    marker.found = !marker.blocks.isEmpty() && !marker.angles.isEmpty();
    return marker;
}

Shape unrotateShape(const Shape& shape, const QPointF& pivot, double angleDeg)
{
    Shape r = rotatedShape(shape, pivot, -angleDeg);
    // Rounding to 1e-11 removes the small error rotation leaves, so a corner that comes back as
    // 4.999999999999 lands on 5 for the corner test below.
    const double s11 = 1e11;
    r.center = QPointF(roundTo(r.center.x(), s11), roundTo(r.center.y(), s11));
    r.a1 = roundTo(r.a1, s11);
    r.a2 = roundTo(r.a2, s11);
    for (QPointF& p : r.points)
        p = QPointF(roundTo(p.x(), s11), roundTo(p.y(), s11));
    if (r.kind != Polygon || r.points.size() != 4)
        return r;
    double xl, xh, yl, yh;
    r.bounds(&xl, &xh, &yl, &yh);
    if (!(xh - xl > 1e-6 && yh - yl > 1e-6))
        return r;
    int corners = 0;  // one bit per corner: bit 0 right, bit 1 top
    for (const QPointF& p : r.points) {
        const bool left = std::fabs(p.x() - xl) <= 1e-8, right = std::fabs(p.x() - xh) <= 1e-8;
        const bool bottom = std::fabs(p.y() - yl) <= 1e-8, top = std::fabs(p.y() - yh) <= 1e-8;
        if (!(left || right) || !(bottom || top))
            return r;
        // Each point sets bit right + 2*top: (xl,yl) sets bit 0, (xh,yl) bit 1, (xl,yh) bit 2 and
        // (xh,yh) bit 3. A repeated corner leaves a bit unset, so only four distinct corners give
        // 0xF.
        corners |= 1 << ((right ? 1 : 0) + (top ? 2 : 0));
    }
    if (corners != 0xF)
        return r;
    r.kind = Rect;
    r.x1 = roundTo(xl, 1e9);
    r.x2 = roundTo(xh, 1e9);
    r.y1 = roundTo(yl, 1e9);
    r.y2 = roundTo(yh, 1e9);
    r.points.clear();
    return r;
}

QString stripSweepSuffix(const QString& name)
{
    // Removes a trailing _ref, or _a or _am followed by digits and p's: field_a30 and field_am15p5
    // both become field.
    static const QRegularExpression pattern(QStringLiteral("_(ref|am?[0-9p]+)$"));
    QString out = name;
    return out.remove(pattern);
}

QString stripFreqSuffix(const QString& name, double freqGHz)
{
    if (!(freqGHz > 0))
        return name;
    const QString tag = QLatin1Char('_') + freqFileTag(freqGHz);
    return name.endsWith(tag) ? name.left(name.size() - tag.size()) : name;
}

QString stripExciterSuffix(const QString& name)
{
    // Removes a trailing _p with digits: out_p2 becomes out, while out_p2x stays unchanged.
    static const QRegularExpression pattern(QStringLiteral("_p\\d+$"));
    QString out = name;
    return out.remove(pattern);
}

QString commonPrefix(const QStringList& names)
{
    if (names.isEmpty())
        return QString();
    QString prefix = names.first();
    // Each name cuts the prefix down to the characters it shares with it, so {"abc1", "abd"} gives
    // "ab".
    for (const QString& n : names) {
        qsizetype k = 0;
        while (k < prefix.size() && k < n.size() && prefix.at(k) == n.at(k))
            ++k;
        prefix.truncate(k);
    }
    return prefix;
}

}  // namespace reader
}  // namespace quz
