/*
 * Turns a plane section of an imported model into task shapes. Points pass through a mirror,
 * quarter turns and a shift, and bodies become named shapes with consecutive ids, with notes in
 * the interface language for anything the user should check. Metal-like bodies keep their loops as
 * polygons or polylines. Dielectric bodies are filled, so their closed loops are combined under
 * the even-odd rule, cut into convex pieces and padded to at least four points. centeringShift
 * measures the turned section without any shift, so the caller can choose dx and dy.
 */
#include "meshimport.h"

#include "convexsplit.h"
#include "cp1251.h"
#include "numberformat.h"
#include "waveform.h"

#include <algorithm>
#include <limits>

namespace quz {

namespace {

// Names and notes go into the task file, which holds Windows-1251 text only.
QString cp1251Safe(const QString& text)
{
    // The round trip keeps only what that encoding can hold, then trims the result.
    return fromCp1251(toCp1251(text)).trimmed();
}

QPointF turned(const QPointF& point, const ImportPlacement& placement)
{
    const double x = placement.mirror ? -point.x() : point.x();
    const double y = point.y();
    // Normalises negative counts: -1 gives ((-1 % 4) + 4) % 4 = 3. One turn maps (x, y) to (-y,
    // x), so (2, 1) becomes (-1, 2).
    switch (((placement.quarterTurns % 4) + 4) % 4) {
    case 1: return QPointF(-y, x);
    case 2: return QPointF(-x, -y);
    case 3: return QPointF(y, -x);
    default: return QPointF(x, y);
    }
}

QList<QPointF> placed(const QList<QPointF>& points, const ImportPlacement& placement)
{
    QList<QPointF> out;
    out.reserve(points.size());
    for (const QPointF& p : points)
        out.append(placePoint(p, placement));
    return out;
}

// The int material is cast to Material; every other Shape field keeps its default.
Shape newShape(int id, const QString& name, ShapeKind kind, int material, double eps, const QList<QPointF>& points)
{
    Shape s;
    s.id = id;
    s.name = name;
    s.kind = kind;
    s.material = Material(material);
    s.eps = eps;
    s.points = points;
    return s;
}

}  // namespace

QPointF placePoint(const QPointF& point, const ImportPlacement& placement)
{
    return turned(point, placement) + QPointF(placement.dx, placement.dy);
}

QPointF centeringShift(const SliceResult& section, ImportPlacement placement, const Box& domain)
{
    // The extremes start at plus and minus the largest double, so the first point replaces them;
    // any records whether a point was seen.
    double xMin = std::numeric_limits<double>::max(), xMax = -xMin, yMin = xMin, yMax = -xMin;
    bool any = false;
    for (const SliceBody& body : section.bodies)
        for (const SliceLoop& loop : body.loops)
            for (const QPointF& p : loop.points) {
                const QPointF q = turned(p, placement);
                xMin = std::min(xMin, q.x());
                xMax = std::max(xMax, q.x());
                yMin = std::min(yMin, q.y());
                yMax = std::max(yMax, q.y());
                any = true;
            }
    if (!any)
        return QPointF(0, 0);
    // Example: a domain spanning x 0..100 and a section spanning x 10..30 give an x shift of 50 -
    // 20 = 30.
    return QPointF((domain.xMin + domain.xMax) / 2 - (xMin + xMax) / 2, (domain.yMin + domain.yMax) / 2 - (yMin + yMax) / 2);
}

QString sliceProvenance(const QString& fileName, SlicePlane plane, double offset)
{
    return cp1251Safe(tr("Геометрия: срез модели %1 плоскостью %2 при %3 = %4 мм",
                         "Geometry: slice of model %1 by plane %2 at %3 = %4 mm")
                          .arg(fileName, slicePlaneName(plane), normalAxisName(plane), formatCompact(offset)));
}

ImportShapes buildImportShapes(const Mesh& mesh, const SliceResult& section, const QList<BodyChoice>& choices,
                               const ImportPlacement& placement, int firstId)
{
    ImportShapes result;
    int id = firstId;
    for (const SliceBody& body : section.bodies) {
        const int b = body.body;
        // Bodies without a choice, or marked unused, are skipped; ids advance only for shapes
        // actually made.
        if (b < 0 || b >= choices.size() || !choices[b].use)
            continue;
        const BodyChoice& choice = choices[b];
        QString name = b < mesh.bodies.size() ? cp1251Safe(mesh.bodies[b].name) : QString();
        // A name that is empty after conversion falls back to "body N", numbered from 1.
        if (name.isEmpty())
            name = tr("тело %1", "body %1").arg(b + 1);

        if (choice.kind != Dielectric) {
            int made = 0;
            for (const SliceLoop& loop : body.loops) {
                ShapeKind kind;
                // A polygon needs a closed loop of at least 3 points; otherwise 2 or more points
                // give a polyline, and fewer are skipped.
                if (loop.closed && loop.points.size() > 2)
                    kind = Polygon;
                else if (loop.points.size() > 1)
                    kind = Polyline;
                else
                    continue;
                ++made;
                // The loop number counts only shapes made, but the single-loop test counts every
                // loop. A body with two loops, one of them skipped, therefore still gets "loop 1".
                const QString shapeName = body.loops.size() == 1
                                              ? name
                                              : tr("%1 — контур %2", "%1, loop %2").arg(name, QString::number(made));
                // Non-dielectric shapes always get eps 1.0.
                result.shapes.append(newShape(id++, shapeName, kind, choice.kind, 1.0, placed(loop.points, placement)));
            }
            continue;
        }

        QList<QList<QPointF>> area;
        int unclosed = 0;
        for (const SliceLoop& loop : body.loops) {
            // Open loops and loops of two points or fewer cannot bound an area, so they are
            // counted for the note instead of inserted.
            if (!loop.closed || loop.points.size() <= 2) {
                ++unclosed;
                continue;
            }
            area.append(placed(loop.points, placement));
        }
        if (unclosed > 0)
            result.notes.append(
                english() ? QStringLiteral("'%1': %2 not closed - such loops cannot be filled and were not inserted. The "
                                           "model is apparently not watertight: check in CAD that the body is solid")
                                .arg(name, plural(unclosed, QStringLiteral("loop"), QStringLiteral("loops"),
                                                  QStringLiteral("loops")))
                          : QString::fromUtf8("«%1»: %2 не замкнулось — залить такое нельзя, они не вставлены. Модель, "
                                              "видимо, «не герметична»: в CAD проверьте, что тело твёрдое")
                                .arg(name, plural(unclosed, QString::fromUtf8("контур"), QString::fromUtf8("контура"),
                                                  QString::fromUtf8("контуров"))));
        // All closed loops of a body go into one call, so an inner loop becomes a hole under the
        // even-odd rule rather than a piece of its own.
        const QList<QList<QPointF>> pieces = convexPieces(area);
        const int total = int(pieces.size());
        for (int i = 0; i < total; ++i) {
            const QString shapeName = total == 1 ? name
                                                 : tr("%1 — часть %2 из %3", "%1, part %2 of %3")
                                                       .arg(name, QString::number(i + 1), QString::number(total));
            // padTriangle gives triangular pieces a fourth point; every piece keeps the body's
            // eps.
            result.shapes.append(newShape(id++, shapeName, Polygon, Dielectric, choice.eps, padTriangle(pieces[i])));
        }
        // count includes only dielectric pieces.
        result.count += total;
        if (total > 1)
            result.notes.append(
                english() ? QStringLiteral("'%1' is not convex: the kernel fills only a convex polygon, so the section is "
                                           "split into %2 with the same eps")
                                .arg(name, plural(total, QStringLiteral("convex piece"), QStringLiteral("convex pieces"),
                                                  QStringLiteral("convex pieces")))
                          : QString::fromUtf8("«%1» невыпуклое: ядро заливает только выпуклый многоугольник, поэтому "
                                              "сечение разбито на %2 с той же eps")
                                .arg(name, plural(total, QString::fromUtf8("выпуклый кусок"),
                                                  QString::fromUtf8("выпуклых куска"),
                                                  QString::fromUtf8("выпуклых кусков"))));
    }
    // openChains is reported once for the whole section, apart from the per-body dielectric notes.
    if (section.openChains > 0)
        result.notes.append(tr("контуров, которые не замкнулись: %1. Металл и стенки вставлены ломаными — проверьте "
                               "разрывы на холсте",
                               "loops that did not close: %1. Metal and walls were inserted as polylines - check the "
                               "gaps on the canvas")
                                .arg(section.openChains));
    return result;
}

}  // namespace quz
