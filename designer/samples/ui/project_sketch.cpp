/*
 * Draws a project's box, shapes and ports into a rectangle at one scale for both axes, centred,
 * with task y flipped to screen y. paintProject does all the drawing. The widget calls it from
 * paintEvent with the project given to setProject, and render calls it to fill an off-screen
 * pixmap. Shapes are drawn in list order, later ones over earlier ones, and ports come last, over
 * everything.
 */
#include "project_sketch.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Plasma overrides the material colour; materials not listed get the translucent default.
QColor fillOf(const quz::Shape& s)
{
    if (s.plasma.nOn)
        return QColor(199, 125, 255, 120);
    switch (s.material) {
    case quz::Metal: return QColor(0xb8, 0xc2, 0xd0);
    case quz::MagneticWall: return QColor(0x6f, 0xa8, 0xff);
    case quz::Absorber: return QColor(0x8a, 0x3b, 0x4e, 170);
    default: return QColor(52, 227, 196, 90);
    }
}

void paintProject(QPainter& p, const quz::Project& project, const QRectF& area)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(area, QColor(0x0a, 0x0e, 0x16));
    const quz::Box& b = project.box;
    const double w = b.xMax - b.xMin, h = b.yMax - b.yMin;
    // A zero, negative or NaN extent leaves only the background.
    if (!(w > 0) || !(h > 0))
        return;
    const QRectF inner = area.adjusted(6, 6, -6, -6);
    // E.g. a 212x132 area leaves 200x120 inside. A 100x40 box then takes scale min(2, 3) = 2 and
    // is drawn 200x80, with 20 px above and below.
    const double scale = std::min(inner.width() / w, inner.height() / h);
    const QPointF origin(inner.center().x() - w * scale / 2, inner.center().y() + h * scale / 2);
    // Task y runs upward, the screen's downward.
    const auto map = [&](double x, double y) { return QPointF(origin.x() + (x - b.xMin) * scale, origin.y() - (y - b.yMin) * scale); };
    p.setPen(QPen(QColor(0x24, 0x30, 0x49), 1));
    p.setBrush(QColor(0x0f, 0x15, 0x22));
    p.drawRect(QRectF(map(b.xMin, b.yMax), map(b.xMax, b.yMin)));
    // The clip runs one pixel beyond the box, so the outline stays visible and shapes outside the
    // box are cut.
    p.setClipRect(QRectF(map(b.xMin, b.yMax), map(b.xMax, b.yMin)).adjusted(-1, -1, 1, 1));

    for (const quz::Shape& s : project.shapes) {
        const QColor c = fillOf(s);
        p.setPen(QPen(c.lighter(120), 1));
        p.setBrush(c);
        switch (s.kind) {
        case quz::Rect:
            p.drawRect(QRectF(map(s.x1, s.y2), map(s.x2, s.y1)));
            break;
        case quz::Circle: {
            QPainterPath path;
            const QPointF c0 = map(s.center.x(), s.center.y());
            const double r2 = s.r2 * scale, r1 = s.r1 * scale;
            // Converts radians to degrees. Because map flips y, Qt's counter-clockwise angles
            // match the task's.
            const double start = s.a1 * 180 / M_PI, span = (s.a2 - s.a1) * 180 / M_PI;
            path.arcMoveTo(QRectF(c0.x() - r2, c0.y() - r2, 2 * r2, 2 * r2), start);
            path.arcTo(QRectF(c0.x() - r2, c0.y() - r2, 2 * r2, 2 * r2), start, span);
            // With an inner radius the outline returns along the inner arc, forming a ring.
            // Without one, a partial arc closes through the centre as a sector.
            if (r1 > 0)
                path.arcTo(QRectF(c0.x() - r1, c0.y() - r1, 2 * r1, 2 * r1), start + span, -span);
            else if (std::fabs(span) < 359.999)
                path.lineTo(c0);
            path.closeSubpath();
            p.drawPath(path);
            break;
        }
        case quz::Polygon:
        case quz::Polyline: {
            QPolygonF poly;
            for (const QPointF& pt : s.points)
                poly << map(pt.x(), pt.y());
            if (s.kind == quz::Polygon) {
                p.drawPolygon(poly);
            } else {
                // A polyline is drawn as a line at least 2 px wide, or one task unit wide when
                // that is wider.
                p.setPen(QPen(c, std::max(2.0, scale)));
                p.drawPolyline(poly);
            }
            break;
        }
        }
    }
    for (const quz::Port& port : project.ports) {
        p.setPen(QPen(port.active ? QColor(0xff, 0xb3, 0x47) : QColor(0x6c, 0x7d, 0x97), 3, Qt::SolidLine, Qt::FlatCap));
        double at = 0;
        switch (port.side) {
        // ownPlane moves the port line from the box edge to port.plane; from and to run along that
        // edge.
        case quz::Left: at = port.ownPlane ? port.plane : b.xMin; p.drawLine(map(at, port.from), map(at, port.to)); break;
        case quz::Right: at = port.ownPlane ? port.plane : b.xMax; p.drawLine(map(at, port.from), map(at, port.to)); break;
        case quz::Top: at = port.ownPlane ? port.plane : b.yMax; p.drawLine(map(port.from, at), map(port.to, at)); break;
        // Bottom and any other side value land here.
        default: at = port.ownPlane ? port.plane : b.yMin; p.drawLine(map(port.from, at), map(port.to, at)); break;
        }
    }
}

}  // namespace

ProjectSketch::ProjectSketch(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void ProjectSketch::setProject(const quz::Project* project)
{
    // Only the pointer is kept, and update() schedules a repaint with the new project.
    project_ = project;
    update();
}

QPixmap ProjectSketch::render(const quz::Project& project, QSize size)
{
    QPixmap pm(size);
    // paintProject may return early on an empty box, so the pixmap is filled first.
    pm.fill(QColor(0x0a, 0x0e, 0x16));
    QPainter p(&pm);
    paintProject(p, project, QRectF(QPointF(0, 0), QSizeF(size)));
    return pm;
}

void ProjectSketch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (project_)
        paintProject(p, *project_, rect());
    else
        p.fillRect(rect(), QColor(0x0a, 0x0e, 0x16));
}
