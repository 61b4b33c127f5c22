// Fills and rectangle sides as the kernels place the blocks the writer writes for them: which of
// those blocks they refuse while they build the grid. Each block is read back from its written
// text and placed in metres as the kernels place it, so the check and the kernels meet at the
// same bound to the last bit.
#include "checks_common.h"

#include "emit.h"
#include "geometry.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace quz::checks {

namespace {

// The node index the kernels give a coordinate: half a step up, truncated; false beyond an int.
bool nodeIndex(double c, double lo, double step, int* out)
{
    const double v = (c - lo) / step + 0.5;
    if (!(std::fabs(v) < 2147483647.0))
        return false;
    *out = int(v);
    return true;
}

// The kernels' test of a point against a triangle, their tolerance included.
bool inTriangle(double x1, double y1, double x2, double y2, double x3, double y3, double x, double y)
{
    const double a = std::fabs((x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1));
    const double s1 = std::fabs((y2 - y) * (x1 - x) - (x2 - x) * (y1 - y));
    const double s2 = std::fabs((x2 - x) * (y3 - y) - (y2 - y) * (x3 - x));
    const double s3 = std::fabs((y1 - y) * (x3 - x) - (x1 - x) * (y3 - y));
    return s1 + s2 + s3 <= a + 1e-10 * a;
}

// The numbers of a written line after its keyword: "KEY value; a; b; ..." gives a, b, ...; for a
// vertex line "L x; y;" the keyword is "L" and there is no value.
QList<double> lineNumbers(const QString& line, bool vertex, bool* ok)
{
    QStringList fields = line.trimmed().split(QLatin1Char(';'));
    if (!fields.isEmpty() && fields.last().trimmed().isEmpty())
        fields.removeLast();
    QList<double> out;
    *ok = !fields.isEmpty();
    if (vertex && *ok)
        fields.first() = fields.first().trimmed().mid(1);
    for (int i = vertex ? 0 : 1; i < fields.size() && *ok; ++i)
        out.append(fields[i].trimmed().toDouble(ok));
    return out;
}

// The vertices of a polygon block in metres, as written (the link point not added).
bool vertexLines(const writer::EmittedBlock& b, QList<QPointF>* out)
{
    bool ok = true;
    for (int i = 1; i < b.lines.size() && ok; ++i) {
        const QList<double> xy = lineNumbers(b.lines[i], true, &ok);
        ok = ok && xy.size() == 2;
        if (ok)
            out->append(QPointF(xy[0] * 0.001, xy[1] * 0.001));
    }
    return ok;
}

enum class Fill { Rect, Circle, Polygon, Wall, Unknown };

// What the kernels do with a block: fill a rectangle, a sector or a polygon with nodes, walk a
// wall, or something the check does not place (a file grid, a rotated block).
Fill fillOf(const Project& p, const writer::EmittedBlock& b, QString* keyword)
{
    if (b.lines.isEmpty() || b.rotates || !b.linkXText.isEmpty() || !b.linkYText.isEmpty())
        return Fill::Unknown;
    const QString head = b.lines.first().trimmed();
    *keyword = head.section(QLatin1Char(' '), 0, 0);
    const QString token = head.mid(keyword->size()).section(QLatin1Char(';'), 0, 0).trimmed();
    if (token == QLatin1String("METAL") || token == QLatin1String("ABSORBER") || token == QLatin1String("MAGNETIC"))
        return keyword->startsWith(QLatin1String("POLYGON_STAT")) ? Fill::Wall : Fill::Unknown;
    const QString base = keyword->section(QLatin1Char('_'), 0, 1);
    // The H kernel knows no plasma kinds: another rule refuses them.
    if (base != *keyword && p.kernel == H)
        return Fill::Unknown;
    // A moving block is placed where it is written, as a fixed one is.
    const auto is = [&](const char* kind) {
        return base == QLatin1String(kind) + QLatin1String("_STAT") || base == QLatin1String(kind) + QLatin1String("_MOVE");
    };
    return is("RECT") ? Fill::Rect : is("CIRCLE") ? Fill::Circle : is("POLYGON") ? Fill::Polygon : Fill::Unknown;
}

// The most points of a fill's box the check tests for a node inside it.
constexpr double kMostPoints = 1e7;

}  // namespace

bool oneNode(const QList<QPointF>& points, double xMin, double yMin, double step, QPointF* node)
{
    int column = 0, row = 0;
    for (int k = 0; k < points.size(); ++k) {
        int c = 0, w = 0;
        if (!nodeIndex(points[k].x(), xMin, step, &c) || !nodeIndex(points[k].y(), yMin, step, &w) ||
            (k > 0 && (c != column || w != row)))
            return false;
        column = c, row = w;
    }
    *node = QPointF((xMin + column * step) / 0.001, (yMin + row * step) / 0.001);
    return !points.isEmpty();
}

KernelGrid kernelGrid(const Project& p)
{
    KernelGrid g;
    const double step = asWritten(p.delta) * 0.001;
    const double xMin = asWritten(p.box.xMin) * 0.001, yMin = asWritten(p.box.yMin) * 0.001;
    const double xWritten = asWritten(p.box.xMax) * 0.001, yWritten = asWritten(p.box.yMax) * 0.001;
    if (!(step > 0) || !(xMin < xWritten) || !(yMin < yWritten))
        return g;  // errors of their own
    g.step = step;
    g.xMin = xMin, g.yMin = yMin;
    g.xMax = xMin + (std::trunc((xWritten - xMin) / step + 1e-7) + 1) * step;
    g.yMax = yMin + (std::trunc((yWritten - yMin) / step + 1e-7) + 1) * step;
    return g;
}

BlockRefusal blockRefusal(const Project& p, const Shape& s, const QList<writer::EmittedBlock>& blocks)
{
    BlockRefusal r;
    const KernelGrid g = kernelGrid(p);
    if (!(g.step > 0) || blocks.isEmpty() || (writer::sweepActive(p) && p.sweepShapes.contains(s.id)))
        return r;
    // The sides a rectangle writes one by one, in writing order.
    QList<int> sides;
    if (s.kind == Rect && !s.hasUniformEdges())
        for (int side = 0; side < 4; ++side)
            if (s.edges[side].present && isContourMaterial(s.edgeMaterial(side)))
                sides.append(side);
    const auto refuse = [&](BlockRefusal::Kind kind, int block, const QString& axis, const QString& text) {
        r.kind = kind, r.block = block, r.axis = axis;
        r.kernel = QStringLiteral("%1 for block %2").arg(text).arg(block);
    };
    bool known = true;
    int side = 0;
    for (const writer::EmittedBlock& b : blocks) {
        QString keyword;
        const Fill fill = fillOf(p, b, &keyword);
        bool ok = false;
        const double x0 = asWritten(b.linkX) * 0.001, y0 = asWritten(b.linkY) * 0.001;
        if (fill == Fill::Wall) {
            // Only a rectangle's own sides: polygons and lines have their rule.
            if (sides.isEmpty()) {
                known = false;
                continue;
            }
            const int at = sides.value(side++, -1);
            QList<QPointF> vertices;
            if (!vertexLines(b, &vertices) || at < 0)
                return r;
            for (QPointF& pt : vertices)
                pt += QPointF(x0, y0);
            if (oneNode(vertices, g.xMin, g.yMin, g.step, &r.node)) {
                refuse(BlockRefusal::SideOnOneNode, b.number, QString(), QStringLiteral("nNumNode <= 0"));
                r.side = at;
                r.known = true;
                return r;
            }
            continue;
        }
        if (fill == Fill::Unknown) {
            known = false;
            continue;
        }
        // The box of the block: its extent from the link point, clipped to the grid.
        double lx, hx, ly, hy;
        QList<QPointF> vertices;
        QList<double> v;
        if (fill == Fill::Polygon) {
            if (!vertexLines(b, &vertices) || vertices.size() < 3)
                return r;  // an error of its own
            lx = hx = vertices.first().x(), ly = hy = vertices.first().y();
            for (const QPointF& pt : vertices) {
                lx = std::min(lx, pt.x()), hx = std::max(hx, pt.x());
                ly = std::min(ly, pt.y()), hy = std::max(hy, pt.y());
            }
        } else {
            v = lineNumbers(b.lines.first(), false, &ok);
            if (!ok || v.size() < 4)
                return r;
            v = v.mid(v.size() - 4);
            if (fill == Fill::Rect)
                lx = v[0] * 0.001, hx = v[1] * 0.001, ly = v[2] * 0.001, hy = v[3] * 0.001;
            else
                lx = ly = -v[1] * 0.001, hx = hy = v[1] * 0.001;
        }
        const double xa = std::max(g.xMin, x0 + lx), xb = std::min(g.xMax, x0 + hx);
        const double ya = std::max(g.yMin, y0 + ly), yb = std::min(g.yMax, y0 + hy);
        int i0, i1, j0, j1;
        if (!nodeIndex(xa, g.xMin, g.step, &i0) || !nodeIndex(xb, g.xMin, g.step, &i1) ||
            !nodeIndex(ya, g.yMin, g.step, &j0) || !nodeIndex(yb, g.yMin, g.step, &j1))
            return r;
        if (i1 < i0 || j1 < j0) {
            const bool x = i1 < i0;
            refuse(BlockRefusal::Outside, b.number, x ? QStringLiteral("X") : QStringLiteral("Y"),
                   x ? QStringLiteral("Xmax < Xmin") : QStringLiteral("Ymax < Ymin"));
            r.known = true;
            return r;
        }
        if (fill == Fill::Rect)
            continue;  // every node of its box
        const int nx = i1 - i0 + 1, ny = j1 - j0 + 1;
        if (double(nx) * double(ny) > kMostPoints) {
            known = false;
            continue;
        }
        const double rmin = v.value(0) * 0.001, rmax = v.value(1) * 0.001, fmin = v.value(2), fmax = v.value(3);
        const auto inside = [&](double dx, double dy) {
            if (fill == Fill::Circle) {
                const double r2 = dx * dx + dy * dy;
                if (r2 < rmin * rmin || r2 > rmax * rmax)
                    return false;
                double f = std::atan2(dy, dx);
                if (f < 0)
                    f += 6.283185307178;  // the kernels' own turn
                return fmin <= f && f <= fmax;
            }
            for (int k = 2; k < vertices.size(); ++k)
                if (inTriangle(vertices[0].x(), vertices[0].y(), vertices[k - 1].x(), vertices[k - 1].y(),
                               vertices[k].x(), vertices[k].y(), dx, dy))
                    return true;
            return false;
        };
        // The kernels step from the box's corner, not from the nodes, adding a step at a time.
        const double h = g.step / 2;
        bool any = false;
        double dx = xa - x0;
        for (int k = 0; k < nx && !any; ++k, dx += g.step) {
            double dy = ya - y0;
            for (int m = 0; m < ny && !any; ++m, dy += g.step) {
                const double x = x0 + dx, y = y0 + dy;
                any = inside(dx, dy) && x >= g.xMin - h && x <= g.xMax + h && y >= g.yMin - h && y <= g.yMax + h;
            }
        }
        if (!any) {
            refuse(BlockRefusal::NoNode, b.number, QString(), QStringLiteral("nNumNode <= 0"));
            r.known = true;
            return r;
        }
    }
    r.known = known && sides.isEmpty();
    return r;
}

}  // namespace quz::checks
