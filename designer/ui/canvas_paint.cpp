// Painting of the canvas: domain and grid behind, then shapes, sweep, ports, dimensions,
// handles, the drawing in progress with its cursor tip, rulers, the permittivity colour field
// and bar. Fixed-size marks are painted in viewport pixels, geometry with cosmetic pens in mm.
#include "geometry_view.h"

#include "geometry.h"
#include "settings.h"
#include "timing.h"

#include <QFontMetrics>
#include <QGraphicsScene>
#include <QHelpEvent>
#include <QLineF>
#include <QPainter>
#include <QToolTip>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Paints the geometry editor's scene through the QGraphicsView background and foreground hooks.
// drawBackground fills the canvas and lays a grid under a translucent, dashed domain box.
// drawForeground then paints shapes, sweep ghosts and ports and, outside preview mode, the pattern
// margin, dimensions, handles, the drawing in progress with its tip, the rulers and the eps colour
// bar. Scene geometry is drawn in mm with cosmetic pens, while fixed-size marks reset the painter
// transform and work in viewport pixels after mapFromScene. Permittivity images are built on
// demand by epsField and kept in epsCache by shape id, shared by shape painting, the colour bar
// and epsAt.
const QColor kBack(0x0a, 0x0e, 0x16);
const QColor kGrid(0x24, 0x30, 0x49);
const QColor kMuted(0x6c, 0x7d, 0x97);
const QColor kPanel(0x13, 0x1a, 0x28);
const QColor kRuler(0x9f, 0xb0, 0xc8);
const QColor kAccent(0x34, 0xe3, 0xc4);
const QColor kAmber(0xe3, 0xb3, 0x41);
const QColor kText(0xe7, 0xee, 0xf7);
const QColor kActive(0x5c, 0xe0, 0x8a);
const QColor kPassive(0xff, 0x6b, 0x6b);

// Maps a material value to its outline colour; any value not listed falls back to kText.
QColor materialColor(int m)
{
    switch (m) {
    case quz::Metal: return QColor(0xd7, 0xe2, 0xf0);
    case quz::MagneticWall: return QColor(0x8f, 0x7a, 0xff);
    case quz::Absorber: return QColor(0xff, 0x9d, 0x5c);
    case quz::Dielectric: return kAccent;
    default: return kText;
    }
}

// A cosmetic pen keeps its width in device pixels whatever the view scale, so outlines drawn in mm
// keep their on-screen thickness while zooming.
QPen cosmetic(const QColor& c, double w, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(c, w, style);
    pen.setCosmetic(true);
    return pen;
}

// One and a half points smaller but never under 7 pt: a 9 pt font gives 7.5 pt, an 8 pt font gives
// 7 pt.
QFont smallFont(const QFont& f)
{
    QFont out = f;
    out.setPointSizeF(std::max(f.pointSizeF() - 1.5, 7.0));
    return out;
}

}  // namespace

void GeometryView::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, kBack);
    if (!project)
        return;
    const double a = pxPerMm();
    if (gridVisible && !preview && a > 0) {
        // The grid step starts at the mesh cell delta (1 mm if unset) and grows fivefold until
        // lines lie at least 7 px apart. For example, delta 0.1 mm at 10 px/mm gives 1 px, then 5
        // px, then 25 px, so the step becomes 2.5 mm.
        double s = project->delta > 0 ? project->delta : 1.0;
        while (s * a < 7)
            s *= 5;
        painter->setPen(cosmetic(kGrid, 1));
        QVector<QLineF> lines;
        // Starting at the multiple of s at or below the exposed rect's edge keeps lines aligned to
        // the scene origin across partial repaints.
        for (double x = std::floor(rect.left() / s) * s; x <= rect.right(); x += s)
            lines << QLineF(x, rect.top(), x, rect.top() + rect.height());
        for (double y = std::floor(rect.top() / s) * s; y <= rect.top() + rect.height(); y += s)
            lines << QLineF(rect.left(), y, rect.right(), y);
        painter->drawLines(lines);
    }
    const quz::Box& b = project->box;
    painter->setPen(cosmetic(kMuted, 1.5, Qt::DashLine));
    QColor fill = kPanel;
    fill.setAlpha(120);
    painter->setBrush(fill);
    // The domain box is drawn after the grid, so its translucent fill dims the grid inside the
    // domain.
    painter->drawRect(QRectF(b.xMin, b.yMin, b.xMax - b.xMin, b.yMax - b.yMin));
}

void GeometryView::drawForeground(QPainter* painter, const QRectF&)
{
    if (!project)
        return;
    // Filled shapes go first and contours second, so walls and partitions stay visible on top of
    // any fill.
    for (const quz::Shape& s : project->shapes)
        if (!s.isContour())
            drawShape(painter, s);
    for (const quz::Shape& s : project->shapes)
        if (s.isContour())
            drawShape(painter, s);
    drawSweep(painter);
    for (const quz::Port& p : project->ports)
        drawPort(painter, p);
    // Preview views stop after geometry and ports, so rendered pixmaps carry no editing aids.
    if (preview)
        return;
    if (project->pattern && project->delta > 0) {
        const double g = quz::patternContourMargin(*project);
        const quz::Box& b = project->box;
        // The inset rectangle is drawn only when the margin fits on both axes; with 2g at or above
        // a side, the corners would cross and the rectangle would turn inside out.
        if (2 * g < b.xMax - b.xMin && 2 * g < b.yMax - b.yMin) {
            painter->setPen(cosmetic(kAmber, 1.2, Qt::DashLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(QPointF(b.xMin + g, b.yMin + g), QPointF(b.xMax - g, b.yMax - g)));
        }
    }
    // Kinds 1 to 3 name a shape by id; kind 4 is matched against port ids in drawPort.
    if (selection.kind >= 1 && selection.kind <= 3)
        if (const quz::Shape* s = shapeById(selection.id))
            drawDimensions(painter, *s);
    drawHandles(painter);
    drawPreview(painter);
    drawRulers(painter);
    drawEpsColorBar(painter);
    // The hint is laid out in viewport pixels, so the transform is reset inside a save/restore
    // pair.
    if (blank()) {
        const EmptyHint hint = emptyHint();
        painter->save();
        painter->resetTransform();
        painter->setFont(hint.font);
        painter->setPen(kMuted);
        painter->drawText(hint.box, hint.flags, hint.shown);
        painter->restore();
    }
}

// Dereferences project, so callers check it first; chain is counted so the hint disappears as soon
// as a first vertex is placed.
bool GeometryView::blank() const
{
    return project->shapes.isEmpty() && project->ports.isEmpty() && chain.isEmpty();
}

// The hint shows the full text wrapped when it fits; otherwise it shows only its first line,
// elided on one line. viewportEvent compares shown with text to decide whether the full text is
// offered as a tool tip.
GeometryView::EmptyHint GeometryView::emptyHint() const
{
    EmptyHint h;
    h.text = quz::tr("Пусто. Возьмите инструмент слева и рисуйте мышью:\nпрямоугольник — стенки, линия — "
                     "перегородка,\nпорт — вход на границе пунктирной области.",
                     "Empty. Take a tool on the left and draw with the mouse:\nrectangle for walls, line for "
                     "a partition,\nport for an input on the border of the dashed domain.");
    h.font = font();
    h.font.setPointSizeF(h.font.pointSizeF() + 1);
    // A narrow canvas wraps the lines rather than cutting them at both ends; the rulers take 22 px.
    h.box = viewport()->rect().adjusted(22 + 12, 22 + 6, -12, -6);
    h.flags = Qt::AlignCenter | Qt::TextWordWrap;
    h.shown = h.text;
    const QFontMetrics fm(h.font);
    // boundingRect with the wrap flag measures the wrapped text; it escapes the box when there are
    // too many lines or a word is wider than the box.
    if (!h.box.contains(fm.boundingRect(h.box, h.flags, h.text))) {
        h.flags = Qt::AlignCenter;
        h.shown = fm.elidedText(h.text.section(QLatin1Char('\n'), 0, 0), Qt::ElideRight, h.box.width());
    }
    return h;
}

bool GeometryView::viewportEvent(QEvent* event)
{
    // The scene answers tool tips of its items; the cut hint of an empty canvas has none.
    if (event->type() == QEvent::ToolTip && project && blank()) {
        const EmptyHint hint = emptyHint();
        // The full text is shown only when the hint was cut; returning true consumes the event so
        // the scene shows no tool tip of its own.
        if (hint.shown != hint.text) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), hint.text, viewport());
            return true;
        }
    }
    return QGraphicsView::viewportEvent(event);
}

void GeometryView::drawShape(QPainter* painter, const quz::Shape& s) const
{
    const settings::Values& set = settings::values();
    QColor c;
    // Plasma flags override the material colour, checked in the order n, then b, then y or sigma.
    if (s.plasma.nOn)
        c = QColor(0xff, 0x5c, 0xd0);
    else if (s.plasma.bOn)
        c = QColor(0x5c, 0xa8, 0xff);
    else if (s.plasma.yOn || s.plasma.sigmaOn)
        c = QColor(0xc0, 0x5c, 0xff);
    else
        c = materialColor(s.material);
    // A port selection (kind 4) is never compared with shape ids; membership in the
    // multi-selection also counts as selected.
    const bool selected = (selection.kind != 4 && selection.id == s.id) || selectedIds.contains(s.id);
    const bool contour = s.isContour();
    // A computed eps image replaces the translucent fill; profiles read from file are not imaged
    // and keep the ordinary fill.
    const bool field = s.hasEpsProfile() && !s.epsProfile.fromFile && set.epsGradient;
    QPen outline;
    if (selected) {
        outline = cosmetic(c, 3.0);
    } else if (contour) {
        outline = cosmetic(c, 1.9);
    } else {
        QColor faint = c;
        faint.setAlpha(150);
        outline = cosmetic(faint, 1.0);
    }
    QBrush brush = Qt::NoBrush;
    if (!field && !contour) {
        QColor f = c;
        f.setAlpha(62);
        brush = f;
    }
    const QPainterPath path = shapePath(s);
    // Rectangular contours are drawn edge by edge, so each edge keeps its own material colour and
    // can be absent. Absent edges are traced afterwards with a thin dotted line.
    if (s.kind == quz::Rect && contour) {
        painter->setBrush(Qt::NoBrush);
        for (int i = 0; i < 4; ++i) {
            if (!s.edges[i].present)
                continue;
            double w = 1.9;
            // The single edge picked by a kind-2 selection is the thickest; the other edges of
            // that shape stay at 1.9, while a shape selected as a whole draws every edge at 3.0.
            if (selection.kind == 2 && selection.id == s.id && selection.index == i)
                w = 4.5;
            else if (selected)
                w = selection.kind == 2 && selection.id == s.id ? 1.9 : 3.0;
            painter->setPen(cosmetic(materialColor(s.edgeMaterial(i)), w));
            painter->drawLine(s.edgeFrom(i), s.edgeTo(i));
        }
        painter->setPen(cosmetic(kMuted, 1, Qt::DotLine));
        for (int i = 0; i < 4; ++i)
            if (!s.edges[i].present)
                painter->drawLine(s.edgeFrom(i), s.edgeTo(i));
    } else {
        painter->setPen(outline);
        painter->setBrush(brush);
        painter->drawPath(path);
    }
    if (field) {
        // epsField returns null for an invalid formula, degenerate bounds or a field defined
        // nowhere; the shape then keeps only the unfilled outline drawn above.
        if (const EpsField* f = epsField(s)) {
            painter->save();
            painter->setClipPath(path);
            // Image row 0 holds the top of the bounds (largest y), so the origin moves to y + h
            // and y is scaled negatively. Each image pixel then covers w/width by h/height mm.
            painter->translate(f->x, f->y + f->h);
            painter->scale(f->w / f->image.width(), -f->h / f->image.height());
            painter->drawImage(QPointF(0, 0), f->image);
            painter->restore();
            // The outline is drawn again because the image covered it.
            painter->setPen(outline);
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(path);
        }
    }
    if (s.plasma.bOn || s.plasma.yOn || s.plasma.sigmaOn) {
        double x0, x1, y0, y1;
        s.bounds(&x0, &x1, &y0, &y1);
        // Hatch spacing is one fourteenth of width plus height of the bounds: a 10 x 4 mm shape
        // gets 1 mm spacing. The 1e-6 floor keeps the loops finite for a degenerate shape.
        const double d = std::max(((x1 - x0) + (y1 - y0)) / 14, 1e-6);
        painter->save();
        painter->setClipPath(path);
        painter->setBrush(Qt::NoBrush);
        if (s.plasma.bOn) {
            painter->setPen(cosmetic(QColor(0x5c, 0xa8, 0xff), 1.2));
            // Each line is x + y = k, with k running from x0 + y0 to x1 + y1; both ends are
            // clamped onto the bounding box, and the clip path trims them to the shape.
            for (double k = x0 + y0; k <= x1 + y1; k += d)
                painter->drawLine(QPointF(std::max(k - y1, x0), std::min(k - x0, y1)),
                                  QPointF(std::min(k - y0, x1), std::max(k - x1, y0)));
        }
        if (s.plasma.yOn) {
            painter->setPen(cosmetic(QColor(0xc0, 0x5c, 0xff), 1.2));
            // Lines of constant x − y, with k running from x0 − y1 to x1 − y0 and both ends
            // clamped to the bounding box.
            for (double k = x0 - y1; k <= x1 - y0; k += d)
                painter->drawLine(QPointF(std::max(y0 + k, x0), std::max(x0 - k, y0)),
                                  QPointF(std::min(y1 + k, x1), std::min(x1 - k, y1)));
        }
        if (s.plasma.sigmaOn) {
            painter->setPen(cosmetic(QColor(0xff, 0x9f, 0x43), 1.2));
            // Horizontal lines start half a step above y0, so none lies on the bottom edge.
            for (double y = y0 + d / 2; y < y1; y += d)
                painter->drawLine(QPointF(x0, y), QPointF(x1, y));
        }
        painter->restore();
        painter->setPen(outline);
    }
    // The vector starts at the centre of the bounds and is drawn with its components taken
    // directly as a scene offset in mm.
    if (s.vx != 0 || s.vy != 0) {
        double x0, x1, y0, y1;
        s.bounds(&x0, &x1, &y0, &y1);
        const QPointF c0((x0 + x1) / 2, (y0 + y1) / 2);
        painter->setPen(cosmetic(kAmber, 2));
        painter->drawLine(c0, c0 + QPointF(s.vx, s.vy));
    }
}

void GeometryView::drawPort(QPainter* painter, const quz::Port& port) const
{
    const quz::Box& b = project->box;
    const double plane = quz::portPlane(port, b);
    // For ports where alongY is true, the segment runs in y from port.from to port.to at x =
    // plane; otherwise it runs in x at y = plane.
    const bool alongY = quz::portAlongY(port.side);
    const QPointF centre = portCenter(port);
    const bool selected = selection.kind == 4 && selection.id == port.id;
    const QColor c = port.active ? kActive : kPassive;
    painter->setBrush(Qt::NoBrush);
    painter->setPen(cosmetic(c, selected ? 6.5 : 4.0));
    painter->drawLine(alongY ? QLineF(plane, port.from, plane, port.to) : QLineF(port.from, plane, port.to, plane));
    if (port.active) {
        // The arrow is 5% of the larger domain side, so a 200 mm box gives a 10 mm arrow. Left
        // points along +x, Right along −x, Top along −y and Bottom along +y; any other side leaves
        // v at zero.
        const double L = 0.05 * std::max(b.yMax - b.yMin, b.xMax - b.xMin);
        QPointF v;
        switch (port.side) {
        case quz::Left: v = {L, 0}; break;
        case quz::Right: v = {-L, 0}; break;
        case quz::Top: v = {0, -L}; break;
        case quz::Bottom: v = {0, L}; break;
        default: break;
        }
        // w is v turned a quarter turn; the two barbs meet the shaft at 60% of its length and
        // reach out 30% to either side.
        const QPointF w(-v.y(), v.x());
        painter->setPen(cosmetic(kActive, 2));
        const QPointF tip = centre + v;
        painter->drawLine(centre, tip);
        painter->drawLine(tip, centre + 0.6 * v + 0.3 * w);
        painter->drawLine(tip, centre + 0.6 * v - 0.3 * w);
    }
    // The badge is a 22 px disc in viewport pixels with a tick for active ports and a cross for
    // passive ones, so its size does not change with zoom.
    painter->save();
    painter->resetTransform();
    const QPointF p = mapFromScene(centre);
    painter->setPen(QPen(kBack, 2));
    painter->setBrush(c);
    painter->drawEllipse(QRectF(p.x() - 11, p.y() - 11, 22, 22));
    QPen mark(Qt::black, 2.2);
    mark.setCapStyle(Qt::RoundCap);
    painter->setPen(mark);
    painter->setBrush(Qt::NoBrush);
    if (port.active) {
        const QPointF pts[3] = {{p.x() - 4.62, p.y()}, {p.x() - 1.1, p.y() + 3.96}, {p.x() + 4.95, p.y() - 4.18}};
        painter->drawPolyline(pts, 3);
    } else {
        painter->drawLine(QPointF(p.x() - 3.96, p.y() - 3.96), QPointF(p.x() + 3.96, p.y() + 3.96));
        painter->drawLine(QPointF(p.x() - 3.96, p.y() + 3.96), QPointF(p.x() + 3.96, p.y() - 3.96));
    }
    painter->restore();
}

void GeometryView::drawSweep(QPainter* painter) const
{
    if (!project->sweep || project->sweepShapes.isEmpty() || project->sweepAngles.isEmpty())
        return;
    const QPointF P = quz::sweepPivot(*project);
    const int n = project->sweepAngles.size();
    // With 16 or more angles only about eight ghosts are drawn: 40 angles give stride 5, drawing
    // indices 0, 5, ..., 35.
    const int stride = n < 16 ? 1 : n / 8;
    painter->setPen(cosmetic(kAmber, 1, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    double R = 0;
    for (const quz::Shape& s : project->shapes) {
        if (!project->sweepShapes.contains(s.id))
            continue;
        for (int i = 0; i < n; i += stride) {
            const double angle = project->sweepAngles[i];
            // Angles of zero are skipped because the unrotated shape is already painted.
            if (std::abs(angle) >= 1e-9)
                painter->drawPath(shapePath(quz::rotatedShape(s, P, angle)));
        }
        double x0, x1, y0, y1;
        s.bounds(&x0, &x1, &y0, &y1);
        // R is the largest distance from the pivot to any bounding-box corner of a swept shape.
        // Rotation keeps distances, so the dotted circle encloses every rotated box. R stays 0
        // when no listed id matches a shape.
        for (const QPointF& c : {QPointF(x0, y0), QPointF(x1, y0), QPointF(x1, y1), QPointF(x0, y1)})
            R = std::max(R, QLineF(P, c).length());
    }
    painter->setPen(cosmetic(kAmber, 1, Qt::DotLine));
    painter->drawEllipse(P, R, R);
    painter->save();
    painter->resetTransform();
    const QPointF p = mapFromScene(P);
    painter->setPen(QPen(kAmber, 2));
    painter->drawLine(QPointF(p.x() - 7, p.y()), QPointF(p.x() + 7, p.y()));
    painter->drawLine(QPointF(p.x(), p.y() - 7), QPointF(p.x(), p.y() + 7));
    painter->drawEllipse(QRectF(p.x() - 3.5, p.y() - 3.5, 7, 7));
    painter->restore();
}

void GeometryView::drawDimensions(QPainter* painter, const quz::Shape& s) const
{
    // Lengths in mm are divided by f and labelled with the unit suffix, so each label reads in the
    // display unit.
    const double f = quz::toMillimeters(1, displayUnit);
    const QString u = quz::unitSuffix(displayUnit);
    painter->save();
    painter->resetTransform();
    painter->setPen(kAccent);
    auto label = [&](const QRectF& box, const QString& text) { painter->drawText(box, Qt::AlignCenter, text); };
    if (s.kind == quz::Rect) {
        // The width label is centred 6 px beyond the y1 edge; the height label sits to the left of
        // the x1 edge, with its 140 px box ending 8 px short of it.
        QPointF p = mapFromScene(QPointF((s.x1 + s.x2) / 2, s.y1));
        label(QRectF(p.x() - 70, p.y() + 6, 140, 20), QStringLiteral("%1 %2").arg((s.x2 - s.x1) / f, 0, 'g', 6).arg(u));
        p = mapFromScene(QPointF(s.x1, (s.y1 + s.y2) / 2));
        label(QRectF(p.x() - 148, p.y() - 10, 140, 20),
              QStringLiteral("%1 %2").arg((s.y2 - s.y1) / f, 0, 'g', 6).arg(u));
    } else if (s.kind == quz::Circle) {
        const QPointF p = mapFromScene(s.center);
        label(QRectF(p.x() - 70, p.y() - 10, 140, 20), QStringLiteral("R %1 %2").arg(s.r2 / f, 0, 'g', 6).arg(u));
    } else if (!s.points.isEmpty()) {
        // The label shows path length over consecutive points, plus the closing segment for
        // polygons with more than two points, along with the vertex count.
        double len = 0;
        for (int i = 0; i + 1 < s.points.size(); ++i)
            len += QLineF(s.points[i], s.points[i + 1]).length();
        if (s.kind == quz::Polygon && s.points.size() > 2)
            len += QLineF(s.points.last(), s.points.first()).length();
        const QPointF p = mapFromScene(s.points.first());
        label(QRectF(p.x() - 70, p.y() - 28, 140, 20),
              quz::tr("%1 %2, вершин %3", "%1 %2, %3 vertices").arg(len / f, 0, 'g', 6).arg(u).arg(s.points.size()));
    }
    painter->restore();
}

void GeometryView::drawHandles(QPainter* painter) const
{
    const QList<Handle> list = handles();
    if (list.isEmpty())
        return;
    painter->save();
    painter->resetTransform();
    for (const Handle& h : list) {
        const QPointF p = mapFromScene(h.pos);
        // Handle code 300 gets a curved-arrow glyph instead of a square.
        if (h.code == 300) {
            QPen pen(kAmber, 2.2);
            pen.setCapStyle(Qt::RoundCap);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            // Qt arc angles are in 1/16 degree: the arc starts at 30° and spans 240°.
            painter->drawArc(QRectF(p.x() - 9, p.y() - 9, 18, 18), 480, 3840);
            // A lies on the 9 px circle at 30°: 9·cos 30° ≈ 7.794 to the right and 9·sin 30° = 4.5
            // upward in pixel coordinates, which is where the arc starts.
            const QPointF A(p.x() + 7.794228634059948, p.y() - 4.5);
            painter->drawLine(A, QPointF(A.x() - 1, A.y() - 5.5));
            painter->drawLine(A, QPointF(A.x() + 5, A.y() - 2));
            continue;
        }
        painter->setPen(QPen(kBack, 1.5));
        // Vertex handles carry code 100 + index, so with a kind-3 selection the chosen vertex is
        // filled in the highlight colour.
        painter->setBrush(selection.kind == 3 && h.code == 100 + selection.index ? kAmber : kAccent);
        painter->drawRect(QRectF(p.x() - 4.5, p.y() - 4.5, 9, 9));
    }
    painter->restore();
}

// Exactly one drawing state fills the tip, with rectangle drag checked first and coordinates while
// moving last. The notice, snap label and eps reading are then appended, and the tip is drawn next
// to the cursor in viewport pixels.
void GeometryView::drawPreview(QPainter* painter) const
{
    if (!project || !hoverValid)
        return;
    const double f = quz::toMillimeters(1, displayUnit);
    const QString u = quz::unitSuffix(displayUnit);
    const double a = pxPerMm();
    QString tip;
    QPen pen = cosmetic(kAccent, 1.8, Qt::DashLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    auto g6 = [](double v) { return QString::number(v, 'g', 6); };
    if (dragging && tool == Tool::Rectangle) {
        const QRectF r = QRectF(dragStart, hoverPos).normalized();
        painter->drawRect(r);
        tip = QStringLiteral("%1 x %2 %3").arg(g6(r.width() / f), g6(r.height() / f), u);
    } else if (sectorPending) {
        // The span runs from sectorStart to the pointer's angle and is lifted by full turns until
        // it is not negative. With start 1.0 rad and the pointer at −0.5 rad, −1.5 becomes about
        // 4.78 rad.
        double s = std::atan2(hoverPos.y() - sectorCenter.y(), hoverPos.x() - sectorCenter.x()) - sectorStart;
        while (s < 0)
            s += 2 * M_PI;
        QPainterPath pie(sectorCenter);
        for (const QPointF& q : canvas::arcPoints(sectorCenter, sectorRadius, sectorStart, sectorStart + s, 1.5))
            pie.lineTo(q);
        pie.closeSubpath();
        painter->drawPath(pie);
        tip = quz::tr("R = %1 %2, раскрыв %3 град", "R = %1 %2, span %3 deg")
                  .arg(g6(sectorRadius / f), u, QString::number(qRadiansToDegrees(s), 'f', 1));
    } else if (dragging && (tool == Tool::Circle || tool == Tool::Sector)) {
        const double r = QLineF(dragStart, hoverPos).length();
        painter->drawEllipse(dragStart, r, r);
        painter->drawLine(dragStart, hoverPos);
        tip = QStringLiteral("R = %1 %2").arg(g6(r / f), u);
    } else if (dragging && tool == Tool::Port) {
        // Side codes 0 and 1 give a vertical segment; any other code gives a horizontal one. The
        // fixed coordinate is clamped onto the domain box, and k limits the code to the four text
        // entries.
        const int t = sideForDrag(dragStart, hoverPos);
        const quz::Box& b = project->box;
        double q;
        painter->setPen(cosmetic(kActive, 5));
        if (t == 0 || t == 1) {
            const double x = std::clamp(dragStart.x(), b.xMin, b.xMax);
            painter->drawLine(QPointF(x, dragStart.y()), QPointF(x, hoverPos.y()));
            q = std::abs(hoverPos.y() - dragStart.y());
        } else {
            const double y = std::clamp(dragStart.y(), b.yMin, b.yMax);
            painter->drawLine(QPointF(dragStart.x(), y), QPointF(hoverPos.x(), y));
            q = std::abs(hoverPos.x() - dragStart.x());
        }
        const char* ru[4] = {"волна пойдёт вправо", "волна пойдёт влево", "волна пойдёт вниз", "волна пойдёт вверх"};
        const char* en[4] = {"wave goes right", "wave goes left", "wave goes down", "wave goes up"};
        const int k = std::min(t, 3);
        tip = quz::tr("%1, апертура %2 %3", "%1, aperture %2 %3").arg(quz::tr(ru[k], en[k]), g6(q / f), u);
        // 299.792458 is the speed of light in mm·GHz, and the range runs from c/(2q) to c/q for an
        // aperture q in mm. A 20 mm aperture gives 7.49...14.99 GHz; it is skipped at zero width
        // to avoid dividing by zero.
        if (q > 0)
            tip += QLatin1Char('\n') + quz::tr("одномодовый диапазон %1...%2 ГГц", "single-mode range %1...%2 GHz")
                                           .arg(QString::number(299.792458 / (2 * q), 'f', 2),
                                                QString::number(299.792458 / q, 'f', 2));
    } else if (tool == Tool::Arc && !chain.isEmpty()) {
        // With one point, the preview shows the chord to the pointer; with two, it shows the arc
        // through the chain and the pointer, with both ends marked by 4 px dots whose radius is
        // turned into mm through a.
        if (chain.size() == 1) {
            painter->drawLine(chain[0], hoverPos);
            tip = quz::tr("хорда %1 %2 — клик ставит второй конец", "chord %1 %2: click sets the second end")
                      .arg(QString::number(QLineF(chain[0], hoverPos).length() / f, 'f', 1), u);
        } else {
            const QList<QPointF> pts = arcThroughChain(hoverPos);
            painter->drawPolyline(QPolygonF(pts));
            double len = 0;
            for (int i = 0; i + 1 < pts.size(); ++i)
                len += QLineF(pts[i], pts[i + 1]).length();
            painter->setBrush(kAccent);
            const double r = 4 / std::max(a, 1e-9);
            painter->drawEllipse(chain[0], r, r);
            painter->drawEllipse(chain[1], r, r);
            painter->setBrush(Qt::NoBrush);
            tip = quz::tr("дуга %1 %2, вершин %3", "arc %1 %2, %3 vertices")
                      .arg(QString::number(len / f, 'f', 1), u)
                      .arg(pts.size());
        }
    } else if (!chain.isEmpty()) {
        // The rubber band runs through the placed vertices to the pointer; a polygon also closes
        // back to its first vertex once two vertices exist.
        QPolygonF line(QVector<QPointF>(chain.begin(), chain.end()));
        line << hoverPos;
        if (tool == Tool::Polygon && chain.size() >= 2)
            line << chain[0];
        painter->drawPolyline(line);
        const QLineF seg(chain.last(), hoverPos);
        tip = quz::tr("%1 %2, %3 град", "%1 %2, %3 deg").arg(g6(seg.length() / f), u, QString::number(seg.angle(), 'f', 1));
        tip += QLatin1Char('\n') + quz::tr("вершин %1 — двойной клик или Enter завершает",
                                           "%1 vertices: double-click or Enter finishes")
                                       .arg(chain.size());
    } else if (moving || activeHandle >= 0) {
        tip = QStringLiteral("X %1   Y %2 %3").arg(g6(hoverPos.x() / f), g6(hoverPos.y() / f), u);
    }
    // Appended pieces are separated by newlines, with no leading newline when the tip is still
    // empty.
    auto append = [&tip](const QString& piece) {
        if (!tip.isEmpty())
            tip += QLatin1Char('\n');
        tip += piece;
    };
    if (!notice.isEmpty())
        append(notice);
    painter->save();
    painter->resetTransform();
    const QPoint anchor = mapFromScene(hoverPos);
    // A snapped point gets a boxed cross at the snap position; otherwise drawing tools show a
    // plain crosshair at the pointer.
    if (snapHit) {
        const QPointF p = mapFromScene(snapPos);
        painter->setPen(QPen(kAmber, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(p.x() - 6, p.y() - 6, 12, 12));
        painter->drawLine(QPointF(p.x() - 10, p.y()), QPointF(p.x() + 10, p.y()));
        painter->drawLine(QPointF(p.x(), p.y() - 10), QPointF(p.x(), p.y() + 10));
        if (!snapLabel.isEmpty())
            append(snapLabel);
    } else if (tool != Tool::Select) {
        painter->setPen(QPen(kAccent, 1));
        painter->drawLine(anchor.x() - 9, anchor.y(), anchor.x() + 9, anchor.y());
        painter->drawLine(anchor.x(), anchor.y() - 9, anchor.x(), anchor.y() + 9);
    }
    if (settings::values().epsTooltip) {
        QString name;
        // A line is added only when some profiled shape under pointerPos yields a value; epsAt
        // also supplies the shape's name.
        if (const std::optional<double> v = epsAt(pointerPos, &name))
            append(QStringLiteral("%1: eps = %2").arg(name, QString::asprintf("%.4g", *v)));
    }
    if (!tip.isEmpty())
        drawTip(painter, anchor, tip);
    painter->restore();
}

// The marks are shared by drawRulers. Labelling decisions are made here so that every tick is kept
// even when its label is dropped.
QList<GeometryView::RulerMark> GeometryView::rulerMarks() const
{
    QList<RulerMark> marks;
    const double a = pxPerMm();
    if (a <= 0)
        return marks;
    const double f = quz::toMillimeters(1, displayUnit);
    static const int steps[] = {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 5000};
    // The step is the first table entry that puts ticks at least 62 px apart, or 10000 if none
    // does. With mm as the unit at 3 px/mm, 20 gives 60 px and 25 gives 75 px, so 25 is chosen.
    double b = 10000;
    for (int s : steps)
        if (s * a >= 62) {
            b = s;
            break;
        }
    const double S = b * f;
    const QFontMetricsF fm(smallFont(font()));
    const int W = viewport()->width(), H = viewport()->height();
    // The visible scene range comes from the two viewport corners.
    const QPointF c0 = mapToScene(QPoint(0, 0)), c1 = mapToScene(QPoint(W, H));
    // A label is drawn whole inside its ruler, clear of the corner and of the label before it,
    // or not at all: a cut one would show another number ("100" for "-100").
    const auto place = [&](bool vertical, double at, double value, double* free) {
        RulerMark m;
        m.vertical = vertical;
        m.at = at;
        m.text = QString::number(value, 'g', 6);
        const double w = std::ceil(fm.horizontalAdvance(m.text)), h = fm.height();
        // A vertical label is laid out turned: its box is font-height wide and text-advance tall,
        // with its right edge at 15 px. Horizontal boxes span y 1 to 16.
        m.box = vertical ? QRectF(15 - h, at - w / 2, h, w) : QRectF(at - w / 2, 1, w, 15);
        const double lo = vertical ? m.box.top() : m.box.left(), hi = vertical ? m.box.bottom() : m.box.right();
        m.labelled = lo >= std::max(22.0, *free) && hi <= (vertical ? H : W);
        // The next label must start at least 4 px past this one's end.
        if (m.labelled)
            *free = hi + 4;
        marks << m;
    };
    for (const bool vertical : {false, true}) {
        // Labels are placed from the corner on, whichever way the scene's axis runs.
        const double lo = vertical ? std::min(c0.y(), c1.y()) : std::min(c0.x(), c1.x());
        const double hi = vertical ? std::max(c0.y(), c1.y()) : std::max(c0.x(), c1.x());
        QList<std::pair<double, double>> ticks;  // viewport pixel, value in the display unit
        for (double v = std::ceil(lo / S) * S; v <= hi; v += S) {
            const QPointF p = mapFromScene(vertical ? QPointF(0, v) : QPointF(v, 0));
            ticks.append({vertical ? p.y() : p.x(), v / f});
        }
        // Sorting by pixel keeps free increasing even when the scene axis runs against the
        // viewport.
        std::sort(ticks.begin(), ticks.end());
        double free = 22;
        for (const auto& [at, value] : ticks)
            if (at > 21)
                place(vertical, at, value, &free);
    }
    return marks;
}

void GeometryView::drawRulers(QPainter* painter) const
{
    if (pxPerMm() <= 0)
        return;
    painter->save();
    painter->resetTransform();
    painter->setFont(smallFont(this->font()));
    const int W = viewport()->width(), H = viewport()->height();
    QColor band = kPanel;
    band.setAlpha(232);
    painter->setPen(Qt::NoPen);
    painter->setBrush(band);
    // Two translucent bands 22 px deep along the top and left; every tick runs from 17 to 21 px,
    // just inside the band's edge.
    painter->drawRect(QRectF(0, 0, W, 22));
    painter->drawRect(QRectF(0, 22, 22, H - 22));
    painter->setPen(kRuler);
    painter->setBrush(Qt::NoBrush);
    for (const RulerMark& m : rulerMarks()) {
        if (m.vertical)
            painter->drawLine(QPointF(17, m.at), QPointF(21, m.at));
        else
            painter->drawLine(QPointF(m.at, 17), QPointF(m.at, 21));
        if (!m.labelled)
            continue;
        if (!m.vertical) {
            painter->drawText(m.box, Qt::AlignCenter, m.text);
            continue;
        }
        // Read from the bottom up: the box turned a quarter to the left about its centre.
        painter->save();
        painter->translate(m.box.center());
        painter->rotate(-90);
        painter->drawText(QRectF(-m.box.height() / 2, -m.box.width() / 2, m.box.height(), m.box.width()), Qt::AlignCenter,
                          m.text);
        painter->restore();
    }
    painter->setPen(kMuted);
    // The corner square shows the current unit suffix.
    painter->drawText(QRectF(QPointF(2, 2), QPointF(20, 20)), Qt::AlignCenter, quz::unitSuffix(displayUnit));
    painter->restore();
}

void GeometryView::drawTip(QPainter* painter, const QPoint& pos, const QString& text) const
{
    if (text.isEmpty())
        return;
    const QFontMetrics fm(font());
    const QStringList lines = text.split(QLatin1Char('\n'));
    int w = 0;
    for (const QString& l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    // The box is the widest line plus 16 px wide and line count times line height plus 10 px tall.
    const int h = fm.height() * lines.size();
    double x = pos.x() + 16, y = pos.y() - h - 16;
    // The tip normally sits 16 px right of and above the cursor; it flips to the left when it
    // would pass 4 px short of the right edge, and below the cursor when its top would rise above
    // 4 px.
    if (pos.x() + 16 + w + 16 > viewport()->width() - 4)
        x = pos.x() - 12 - (w + 16);
    if (y < 4)
        y = pos.y() + 18;
    const QRectF box(x, y, w + 16, h + 10);
    QColor fill = kBack;
    fill.setAlpha(235);
    painter->setFont(font());
    painter->setPen(QPen(kAccent, 1));
    painter->setBrush(fill);
    painter->drawRoundedRect(box, 7, 7);
    painter->setPen(kText);
    painter->drawText(box.adjusted(8, 5, -8, -5), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// The sample count per side shrinks with the square root of the number of computed profiles, so
// total pixel work stays near one 192 x 192 image: 4 shapes give 96, and 100 shapes give 19,
// clamped up to 24.
int GeometryView::epsResolution() const
{
    int n = 0;
    if (project)
        for (const quz::Shape& s : project->shapes)
            if (s.hasEpsProfile() && !s.epsProfile.fromFile)
                ++n;
    if (n <= 1)
        return 192;
    return std::clamp(int(192 / std::sqrt(double(n))), 24, 192);
}

// Returns the cached image when every input still matches; otherwise it rebuilds the entry in
// place. After a failed build valid stays false, so each later call tries again.
const GeometryView::EpsField* GeometryView::epsField(const quz::Shape& s) const
{
    if (!s.hasEpsProfile() || s.epsProfile.fromFile)
        return nullptr;
    const QString formula = s.epsProfile.formula.trimmed();
    double x0, x1, y0, y1;
    s.bounds(&x0, &x1, &y0, &y1);
    const double w = x1 - x0, h = y1 - y0;
    const int res = epsResolution();
    // Everything the picture is made of is in the key: a new palette or formula origin repaints
    // the field at once, not at the next edit of the shape.
    const settings::Palette pal = settings::values().palette;
    const QPointF o = s.epsOrigin();
    // operator[] creates an empty, invalid entry for a shape id seen for the first time.
    EpsField& e = epsCache[s.id];
    if (e.valid && e.formula == formula && canvas::fuzzyEqual(e.x, x0) && canvas::fuzzyEqual(e.y, y0) && canvas::fuzzyEqual(e.w, w) &&
        canvas::fuzzyEqual(e.h, h) && e.resolution == res && e.palette == int(pal) && e.origin == o)
        return &e;
    e = EpsField();
    e.formula = formula;
    e.x = x0;
    e.y = y0;
    e.w = w;
    e.h = h;
    e.origin = o;
    e.resolution = res;
    e.palette = int(pal);
    if (w <= 0 || h <= 0)
        return nullptr;
    e.program = quz::ExprProgram::compile(formula, quz::Radian);
    if (!e.program.valid)
        return nullptr;
    const double aspect = h / w;
    // The longer side gets res samples and the shorter side keeps the aspect, with at least 2
    // samples. At res 192, a 40 x 10 mm box (aspect 0.25) gives 192 x 48.
    const int nx = aspect <= 1 ? res : std::max(2, int(res / aspect));
    const int ny = aspect <= 1 ? std::max(2, int(aspect * res)) : res;
    QVector<double> values(nx * ny, qQNaN());
    bool any = false;
    for (int i = 0; i < ny; ++i)
        for (int j = 0; j < nx; ++j) {
            // Samples are taken at cell centres relative to the shape's eps origin, with rows
            // running down from the top edge to match image rows.
            const double x = x0 + (j + 0.5) * w / nx - o.x();
            const double y = (y0 + h) - (i + 0.5) * h / ny - o.y();
            const std::optional<double> v = e.program.evalEps(x, y);
            // Where evalEps gives no value, the sample stays NaN and later becomes a transparent
            // pixel.
            if (!v)
                continue;
            values[i * nx + j] = *v;
            if (!any) {
                e.minimum = e.maximum = *v;
                any = true;
            } else {
                e.minimum = std::min(e.minimum, *v);
                e.maximum = std::max(e.maximum, *v);
            }
        }
    if (!any)
        return nullptr;
    e.image = QImage(nx, ny, QImage::Format_ARGB32_Premultiplied);
    e.image.fill(Qt::transparent);
    const double range = e.maximum - e.minimum;
    for (int i = 0; i < ny; ++i)
        for (int j = 0; j < nx; ++j) {
            const double v = values[i * nx + j];
            if (std::isnan(v))
                continue;
            // Each field is normalised to its own minimum and maximum; a field with a range of
            // 1e-12 or less takes the palette's middle.
            QColor c = settings::paletteColor(pal, range > 1e-12 ? (v - e.minimum) / range : 0.5);
            c.setAlpha(190);
            // setPixel on a premultiplied format expects a premultiplied value, hence qPremultiply
            // after setting alpha 190.
            e.image.setPixel(j, i, qPremultiply(c.rgba()));
        }
    e.valid = true;
    return &e;
}

void GeometryView::drawEpsColorBar(QPainter* painter) const
{
    if (!project || !settings::values().epsColorBar)
        return;
    bool any = false;
    double lo = 0, hi = 0;
    // lo and hi span every field epsField can build, which may rebuild stale cache entries here.
    for (const quz::Shape& s : project->shapes)
        if (const EpsField* f = epsField(s)) {
            lo = any ? std::min(lo, f->minimum) : f->minimum;
            hi = any ? std::max(hi, f->maximum) : f->maximum;
            any = true;
        }
    if (!any)
        return;
    painter->save();
    painter->resetTransform();
    const QFont font = smallFont(this->font());
    painter->setFont(font);
    const QFontMetrics fm(font);
    const int lw = std::max(fm.horizontalAdvance(QStringLiteral("00.000")), 44);
    const int W = viewport()->width() - 1, H = viewport()->height() - 1;
    // The bar is skipped unless the viewport is tall enough (H − 25 above 107 px), with restore
    // balancing the save made above.
    if (!(H - 25 > 107)) {
        painter->restore();
        return;
    }
    // The 15 px bar is placed at the right, leaving lw + 12 px for the value labels; it runs from
    // y 48 down to 26 px above the bottom.
    const int xl = W - lw - 27, xr = W - lw - 12, yt = 48, yb = H - 26;
    QColor bg = kBack;
    bg.setAlpha(215);
    painter->setPen(Qt::NoPen);
    painter->setBrush(bg);
    painter->drawRoundedRect(QRectF(xl - 8, yt - 22, lw + 30, yb - yt + 35), 8, 8);
    const settings::Palette pal = settings::values().palette;
    // One crisp pixel row per colour: smoothing would blend each row with its neighbours.
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i <= yb - yt; ++i) {
        // The top row takes palette position 1.0 and the bottom row 0.0, matching labels that run
        // from lo at the bottom to hi at the top.
        painter->setPen(settings::paletteColor(pal, 1.0 - double(i) / std::max(1, yb - yt)));
        painter->drawLine(xl, yt + i, xr, yt + i);
    }
    QPen frame(kGrid, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(frame);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRect(QPoint(xl, yt), QPoint(xr, yb)));
    painter->setPen(kRuler);
    painter->drawText(QRect(QPoint(xl - 8, yt - 20), QPoint(xl + lw + 21, yt - 5)), Qt::AlignCenter,
                      QStringLiteral("eps"));
    painter->setPen(kText);
    for (int k = 0; k <= 4; ++k) {
        // Five labels at quarter steps, each centred vertically on its position along the bar.
        const int yk = yb - int((yb - yt) * k * 0.25) - fm.height() / 2;
        painter->drawText(QRect(xr + 5, yk, lw, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          QString::asprintf("%.3g", lo + (hi - lo) * k * 0.25));
    }
    painter->restore();
}

std::optional<double> GeometryView::epsAt(const QPointF& mm, QString* name) const
{
    if (!project || project->shapes.isEmpty())
        return std::nullopt;
    // Shapes are walked from last to first, so the one painted on top wins. A shape is passed over
    // when its field cannot be built or gives no value at the point.
    for (int i = project->shapes.size() - 1; i >= 0; --i) {
        const quz::Shape& s = project->shapes[i];
        if (!s.hasEpsProfile() || !shapePath(s).contains(mm))
            continue;
        const EpsField* f = epsField(s);
        if (!f)
            continue;
        const QPointF o = s.epsOrigin();
        // The compiled program is evaluated at the exact point rather than read from the sampled
        // image.
        const std::optional<double> v = f->program.evalEps(mm.x() - o.x(), mm.y() - o.y());
        if (!v)
            continue;
        if (name)
            *name = !s.name.isEmpty() ? s.name : quz::tr("фигура %1", "shape %1").arg(s.id);
        return v;
    }
    return std::nullopt;
}

QPixmap GeometryView::render(const quz::Project& project, const QSize& size)
{
    // The view keeps a pointer to this copy, which is declared before the view and so outlives it.
    quz::Project copy = project;
    GeometryView view;
    // WA_DontShowOnScreen lets grab paint the widget without showing a window; preview mode leaves
    // out grid and editing aids.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.setPreview(true);
    view.setProject(&copy);
    view.setMinimumSize(0, 0);
    view.resize(size);
    // Zooming is skipped for an empty scene rect, where fitting has no extent to fit.
    if (!view.sceneRect().isEmpty())
        view.zoomToFit();
    return view.grab();
}
