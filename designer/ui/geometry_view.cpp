// The canvas as a widget: project attachment, zoom and pan, the eight tools with their mouse
// gestures, keys, selection rules, hints and the context menu.
#include "geometry_view.h"

#include "geometry.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QLineF>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtMath>

#include <cmath>

// The model's y axis points up on screen because the constructor ends by flipping the view's
// vertical scale. Every zoom step scales both axes by the same factor.
GeometryView::GeometryView(QWidget* parent) : QGraphicsView(parent)
{
    scene = new QGraphicsScene(this);
    setScene(scene);
    setRenderHint(QPainter::Antialiasing, true);
    setDragMode(QGraphicsView::NoDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    // The scroll bars stay hidden but still hold the scroll position. Panning in mouseMoveEvent
    // moves the picture by changing their values.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tracking on both the view and the viewport delivers mouseMoveEvent with no button held, so
    // hover position, snap marker and rubber-band previews follow the pointer.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(QColor(0x0a, 0x0e, 0x16));
    setFocusPolicy(Qt::StrongFocus);
    // With an ignored size policy the layout can shrink or grow the canvas freely, down to the
    // minimum size set on the next line.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumSize(240, 180);
    // The whole picture is painted from the model; a full repaint keeps the overlays clean.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // Flipping only the y scale leaves m11 positive and makes m22 negative. pxPerMm therefore
    // reads the zoom from m11.
    scale(1, -1);
}

GeometryView::~GeometryView() = default;

// Attaching a project refits the view only for the first project or in preview mode. Swapping
// projects while editing keeps the current zoom and pan.
void GeometryView::setProject(quz::Project* p)
{
    const bool first = project == nullptr;
    project = p;
    // Cached data tied to the previous project is dropped before anything repaints with the new
    // one.
    epsCache.clear();
    updateSceneRect();
    if ((first || preview) && !sceneRect().isEmpty())
        zoomToFit();
    viewport()->update();
    updateHint();
}

// Preview turns off tracking, focus and interaction. Every mouse, wheel, key and context-menu
// handler below then ignores its event, so events pass to the parent widget.
void GeometryView::setPreview(bool on)
{
    preview = on;
    setMouseTracking(!on);
    viewport()->setMouseTracking(!on);
    setFocusPolicy(on ? Qt::NoFocus : Qt::StrongFocus);
    setInteractive(!on);
    updateSceneRect();
    if (!sceneRect().isEmpty())
        zoomToFit();
    viewport()->update();
}

void GeometryView::setGridVisible(bool on)
{
    gridVisible = on;
    viewport()->update();
}

void GeometryView::setSnapEnabled(bool on)
{
    snapEnabled = on;
    updateHint();
}

void GeometryView::setDisplayUnit(quz::LengthUnit unit)
{
    displayUnit = unit;
    viewport()->update();
}

// The factors 1.25 and 0.8 are inverses, so one zoomIn followed by one zoomOut restores the
// previous scale exactly.
void GeometryView::zoomIn()
{
    scale(1.25, 1.25);
    viewport()->update();
}

void GeometryView::zoomOut()
{
    scale(0.8, 0.8);
    viewport()->update();
}

// fitInView is skipped for a degenerate rectangle, e.g. before any project is attached or for a
// zero-size box.
void GeometryView::zoomToFit()
{
    const QRectF r = sceneRect();
    if (r.width() <= 0 || r.height() <= 0)
        return;
    fitInView(r, Qt::KeepAspectRatio);
    viewport()->update();
}

void GeometryView::updateSceneRect()
{
    if (!project)
        return;
    const quz::Box& b = project->box;
    const double w = b.xMax - b.xMin, h = b.yMax - b.yMin;
    const double m = preview ? std::max(w, h) * 0.03 : std::max(w, h) * 0.14 + 5;
    setSceneRect(QRectF(b.xMin - m, b.yMin - m, w + 2 * m, h + 2 * m));
}

// Falls back to 1 when there is no project or delta is not positive. The same value is the
// smallest size finishDrag accepts for a new shape or port.
double GeometryView::gridStep() const { return project && project->delta > 0 ? project->delta : 1.0; }

// All zoom paths scale x and y equally, so the horizontal factor alone gives screen pixels per
// model unit.
double GeometryView::pxPerMm() const { return std::abs(transform().m11()); }

// Without a project the first id handed out is 1.
int GeometryView::nextId() const { return project ? project->nextFreeId() : 1; }

// Re-selecting the current tool returns early, so a half-built chain or pending sector survives. A
// real switch cancels the gesture first, because the new tool would read chain and drag state
// differently.
void GeometryView::setTool(Tool t)
{
    if (t == tool)
        return;
    cancelDrawing();
    tool = t;
    restoreCursor();
    emit toolChanged(t);
    updateHint();
    viewport()->update();
}

void GeometryView::restoreCursor()
{
    viewport()->setCursor(tool == Tool::Select ? Qt::ArrowCursor : Qt::CrossCursor);
}

// Always drops any multi-selection. The signal is skipped only when the single selection is
// unchanged and there was no group to clear.
void GeometryView::setSelection(const Selection& s)
{
    const bool hadMulti = !selectedIds.isEmpty();
    selectedIds.clear();
    if (s == selection && !hadMulti)
        return;
    selection = s;
    viewport()->update();
    emit selectionChanged();
}

// Duplicates and ids with no shape are dropped, keeping first-seen order. Example: [5,7,5,99] with
// no shape 99 keeps [5,7]: selectedIds becomes [5,7] and the primary selection becomes shape 7. A
// single survivor is held only in selection, with selectedIds empty.
void GeometryView::setSelectedIds(const QList<int>& ids)
{
    QList<int> kept;
    for (int id : ids)
        if (!kept.contains(id) && shapeById(id))
            kept << id;
    if (kept.isEmpty()) {
        setSelection({});
        return;
    }
    if (kept.size() == 1)
        selectedIds.clear();
    else
        selectedIds = kept;
    selection = {1, kept.last(), -1};
    viewport()->update();
    emit selectionChanged();
}

// A group wins over the single selection. Kinds 1 to 3 refer to shapes; any other kind, such as a
// port (4), yields an empty list.
QList<int> GeometryView::selectedShapeIds() const
{
    if (!selectedIds.isEmpty())
        return selectedIds;
    if (selection.kind >= 1 && selection.kind <= 3 && shapeById(selection.id))
        return {selection.id};
    return {};
}

// Linear search by id. The result points into the project's own shape container and is null when
// there is no project or no match.
quz::Shape* GeometryView::shapeById(int id) const
{
    if (!project)
        return nullptr;
    for (quz::Shape& s : project->shapes)
        if (s.id == id)
            return &s;
    return nullptr;
}

quz::Port* GeometryView::portById(int id) const
{
    if (!project)
        return nullptr;
    for (quz::Port& p : project->ports)
        if (p.id == id)
            return &p;
    return nullptr;
}

// aboutToEdit must be emitted before the model changes and projectEdited after. The editing paths
// below keep that order around every change.
void GeometryView::beginEdit() { emit aboutToEdit(); }

void GeometryView::finishEdit()
{
    viewport()->update();
    emit projectEdited();
}

// Resets every gesture in progress: chain, drag, pending sector, move and handle drag. It leaves
// the selection alone.
void GeometryView::cancelDrawing()
{
    chain.clear();
    dragging = false;
    sectorPending = false;
    moving = false;
    activeHandle = -1;
    dragExcludeId = -1;
    notice.clear();
    updateHint();
    viewport()->update();
}

// The text depends on tool, chain length, sectorPending and group size. Any change to these must
// be followed by updateHint, or the hint goes stale.
QString GeometryView::hintText() const
{
    switch (tool) {
    case Tool::Select:
        if (selectedIds.size() >= 2)
            return quz::tr("Выделено фигур: %1. Тянуть — двигать все сразу, Del — удалить все. Правая кнопка — соединить "
                           "в одну фигуру. Ctrl+клик снимает лишнюю.",
                           "Shapes selected: %1. Drag to move them all, Del to delete them all. Right button: join into "
                           "one shape. Ctrl+click deselects one.")
                .arg(selectedIds.size());
        return quz::tr("Клик — выделить, Ctrl+клик — набрать несколько. Тянуть — двигать, квадратики — размер, стрелка — "
                       "поворот. Del — удалить.",
                       "Click to select, Ctrl+click to pick several. Drag to move, squares to resize, arrow to rotate. "
                       "Del to delete.");
    case Tool::Rectangle:
        return quz::tr("Нажмите и протяните прямоугольник.", "Press and drag a rectangle.");
    case Tool::Line:
        return chain.isEmpty() ? quz::tr("Клик — первая точка линии.", "Click: first point of the line.")
                               : quz::tr("Клик — следующая точка. Двойной клик, Enter или правая кнопка — закончить.",
                                         "Click: next point. Double-click, Enter or right button to finish.");
    case Tool::Polygon:
        return chain.isEmpty()
                   ? quz::tr("Клик — первая вершина замкнутого контура.", "Click: first vertex of the closed polygon.")
                   : quz::tr("Клик — следующая вершина. Двойной клик или Enter замыкает.",
                             "Click: next vertex. Double-click or Enter closes it.");
    case Tool::Circle:
        return quz::tr("Нажмите в центре и протяните радиус.", "Press at the center and drag the radius.");
    case Tool::Sector:
        return sectorPending ? quz::tr("Ведите мышь — набирается раскрыв сектора. Клик закрывает, Esc — бросить.",
                                       "Move the mouse to set the sector span. Click closes it, Esc discards.")
                             : quz::tr("Нажмите в центре и протяните радиус: это будет начало дуги.",
                                       "Press at the center and drag the radius: this will be the start of the arc.");
    case Tool::Arc:
        if (chain.isEmpty())
            return quz::tr("Клик — начало дуги.", "Click: start of the arc.");
        if (chain.size() == 1)
            return quz::tr("Клик — конец дуги.", "Click: end of the arc.");
        return quz::tr("Ведите мышь — дуга выгибается за ней. Клик или Enter закрепляет, Esc — бросить.",
                       "Move the mouse: the arc bends after it. Click or Enter fixes it, Esc discards.");
    case Tool::Port:
        return quz::tr("Протяните апертуру — где угодно внутри области, не только по краю. Направление волны задаёт "
                       "половина области.",
                       "Drag the aperture anywhere inside the domain, not only along the edge. The half of the domain "
                       "sets the wave direction.");
    }
    return QString();
}

void GeometryView::updateHint() { emit hintChanged(hintText()); }

// Zooms 15% per wheel step. The AnchorUnderMouse transformation anchor set in the constructor
// keeps the model point under the pointer fixed.
void GeometryView::wheelEvent(QWheelEvent* event)
{
    if (preview) {
        event->ignore();
        return;
    }
    const double f = event->angleDelta().y() > 0 ? 1.15 : 1 / 1.15;
    scale(f, f);
    viewport()->update();
    event->accept();
}

// A press moves keyboard focus to the canvas, so Esc, Delete and Enter reach keyPressEvent.
void GeometryView::mousePressEvent(QMouseEvent* event)
{
    if (preview) {
        event->ignore();
        return;
    }
    if (!project) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    shiftHeld = event->modifiers() & Qt::ShiftModifier;
    const QPoint pos = event->position().toPoint();
    // Middle button or Alt+left starts a pan before any tool sees the press, so panning works in
    // every tool.
    if (event->button() == Qt::MiddleButton ||
        (event->button() == Qt::LeftButton && (event->modifiers() & Qt::AltModifier))) {
        panning = true;
        panLast = pos;
        viewport()->setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    // With a chain in progress the right button ends it. Otherwise the base class handles it, and
    // the context menu arrives separately through contextMenuEvent.
    if (event->button() == Qt::RightButton) {
        if (!chain.isEmpty()) {
            finishChain();
            event->accept();
            return;
        }
        QGraphicsView::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const QPointF p = toScene(pos);
    hoverValid = true;
    hoverPos = pointerPos = p;
    notice.clear();
    switch (tool) {
    case Tool::Select: {
        // A handle hit takes priority over picking a shape. Codes 100 to 199 select vertex
        // code-100 as a kind-3 selection, and 300 starts a rotation. Any other code is resized by
        // applyHandleDrag on each move.
        const int code = handleAt(pos);
        if (code >= 0) {
            activeHandle = code;
            dragExcludeId = selection.id;
            if (code >= 100 && code < 200)
                setSelection({3, selection.id, code - 100});
            emit aboutToEdit();
            if (code == 300)
                beginRotation();
            break;
        }
        const Selection picked = pick(pos);
        // Ctrl+click toggles one shape in or out of the group. Example: shape 4 selected,
        // Ctrl+click 9 gives [4,9]; Ctrl+click 4 then leaves [9], which falls back to a single
        // selection.
        if (event->modifiers() & Qt::ControlModifier) {
            if (picked.kind != 0 && shapeById(picked.id)) {
                QList<int> ids = selectedShapeIds();
                if (ids.contains(picked.id))
                    ids.removeAll(picked.id);
                else
                    ids << picked.id;
                setSelectedIds(ids);
                updateHint();
            }
            break;
        }
        // A plain click with fewer than two shapes selected replaces the selection. A click on
        // empty space only deselects and starts no move.
        if (selectedIds.size() < 2) {
            setSelection(picked);
            if (picked.kind == 0)
                break;
        } else if (picked.kind == 0) {
            setSelection({});
            updateHint();
            break;
        } else if (!selectedIds.contains(picked.id)) {
            setSelection(picked);
            updateHint();
        } else {
            selection = picked;
            emit selectionChanged();
        }
        moving = true;
        // A move is the difference of two grid points: the press may have snapped to a line or a
        // vertex off the grid, which would carry the shape off it.
        moveLast = findSnap(mapToScene(pos), false).point;
        // The picked id is held only for the drag and is reset to -1 on release or cancel.
        dragExcludeId = picked.id;
        emit aboutToEdit();
        break;
    }
    case Tool::Rectangle:
    case Tool::Circle:
    case Tool::Port:
        dragging = true;
        dragStart = p;
        break;
    // The Sector tool takes two gestures: a drag sets center, radius and start angle, then a later
    // click commits the span through commitSector.
    case Tool::Sector:
        if (sectorPending) {
            commitSector(p);
        } else {
            dragging = true;
            dragStart = p;
        }
        break;
    case Tool::Arc:
        // A third Arc click finishes the arc. The first two clicks fall through and add the start
        // and end points to the chain like Line and Polygon do.
        if (chain.size() >= 2) {
            finishChain();
            break;
        }
        [[fallthrough]];
    case Tool::Line:
    case Tool::Polygon:
        chain << p;
        updateHint();
        break;
    }
    viewport()->update();
    event->accept();
}

// The span runs counterclockwise from the start angle to the pointer and is wrapped into (0, 2π].
// Example: start π/2 and a click at angle 0 give a=-π/2, wrapped to 3π/2, so the sector runs from
// π/2 to 2π.
void GeometryView::commitSector(const QPointF& p)
{
    double a = std::atan2(p.y() - sectorCenter.y(), p.x() - sectorCenter.x()) - sectorStart;
    while (a <= 0)
        a += 2 * M_PI;
    quz::Shape s;
    s.id = nextId();
    s.name = freshShapeName(quz::tr("Сектор", "Sector"));
    s.kind = quz::Circle;
    s.center = sectorCenter;
    s.r2 = sectorRadius;
    // atan2 returns angles in (-π, π]. The start is moved into [0, 2π) before a1 and a2 are
    // stored; e.g. -π/2 becomes 3π/2.
    const double start = sectorStart < 0 ? sectorStart + 2 * M_PI : sectorStart;
    s.a1 = start;
    s.a2 = start + a;
    canvas::normalizeSector(&s);
    sectorPending = false;
    commitNewShape(s);
    updateHint();
}

void GeometryView::mouseMoveEvent(QMouseEvent* event)
{
    if (preview) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    // Subtracting the pointer delta from the scroll values makes the content follow the hand.
    if (panning) {
        const QPoint d = pos - panLast;
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - d.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - d.y());
        panLast = pos;
        viewport()->update();
        event->accept();
        return;
    }
    if (!project) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    shiftHeld = event->modifiers() & Qt::ShiftModifier;
    QPointF p = toScene(pos);
    pointerPos = p;
    // Shift constrains the direction from the anchor to the nearest multiple of 45° and keeps the
    // distance. Example: anchor (0,0), pointer (10,3): 16.7°/45° rounds to 0, giving (10.44,0),
    // which findSnap then adjusts. Without a chain point or drag start there is no anchor, so the
    // point is left as is.
    if (shiftHeld) {
        const bool hasAnchor = !chain.isEmpty() || dragging;
        if (hasAnchor) {
            const QPointF anchor = !chain.isEmpty() ? chain.last() : dragStart;
            const QPointF d = p - anchor;
            const double len = std::hypot(d.x(), d.y());
            const double a = std::round(std::atan2(d.y(), d.x()) / (M_PI / 4)) * (M_PI / 4);
            p = findSnap(anchor + len * QPointF(std::cos(a), std::sin(a)), true).point;
        }
    }
    hoverPos = p;
    hoverValid = true;
    emit cursorMoved(hoverPos);
    // Handle and move drags use the constrained hoverPos. moveLast advances each time, so each
    // event applies only the latest increment.
    if (activeHandle >= 0) {
        if (activeHandle == 300)
            applyRotation(hoverPos);
        else
            applyHandleDrag(hoverPos);
    } else if (moving) {
        moveSelection(hoverPos - moveLast);
        moveLast = hoverPos;
    } else {
        viewport()->update();
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    viewport()->update();
    event->accept();
}

void GeometryView::mouseReleaseEvent(QMouseEvent* event)
{
    if (preview) {
        event->ignore();
        return;
    }
    if (panning) {
        panning = false;
        restoreCursor();
        event->accept();
        return;
    }
    if (!project || event->button() != Qt::LeftButton) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    // A corner dragged past its opposite side leaves x1>x2 or y1>y2. The coordinates are swapped
    // back and the edge entries swapped with them, so each entry stays with the same side of the
    // rectangle. Port selections (kind 4) are skipped.
    if (activeHandle >= 0) {
        if (quz::Shape* s = selection.kind != 4 ? shapeById(selection.id) : nullptr; s && s->kind == quz::Rect) {
            if (s->x1 > s->x2) {
                std::swap(s->x1, s->x2);
                std::swap(s->edges[1], s->edges[3]);
            }
            if (s->y1 > s->y2) {
                std::swap(s->y1, s->y2);
                std::swap(s->edges[0], s->edges[2]);
            }
        }
        activeHandle = -1;
        dragExcludeId = -1;
        finishEdit();
        // selectionChanged follows the edit, so listeners read the final geometry of the selected
        // shape.
        emit selectionChanged();
        event->accept();
        return;
    }
    if (moving) {
        moving = false;
        dragExcludeId = -1;
        finishEdit();
        event->accept();
        return;
    }
    if (!dragging) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    finishDrag();
    viewport()->update();
    event->accept();
}

// The end point is hoverPos, which may be snapped or Shift-constrained, not the raw release
// position.
void GeometryView::finishDrag()
{
    dragging = false;
    const double step = gridStep();
    const QPointF e = hoverPos;
    if (tool == Tool::Rectangle) {
        const QRectF r = QRectF(dragStart, e).normalized();
        // Drags smaller than one grid step in either direction are discarded. Example: with step
        // 0.5, a 3 by 0.2 drag creates nothing.
        if (r.width() < step || r.height() < step)
            return;
        quz::Shape s;
        s.id = nextId();
        s.name = freshShapeName(quz::tr("Прямоугольник", "Rectangle"));
        s.kind = quz::Rect;
        s.x1 = r.left();
        s.y1 = r.top();
        s.x2 = s.x1 + r.width();
        s.y2 = s.y1 + r.height();
        commitNewShape(s);
    } else if (tool == Tool::Circle || tool == Tool::Sector) {
        const double r = QLineF(dragStart, e).length();
        if (r < step)
            return;
        // For a sector the first drag only records center, radius and start angle. No shape exists
        // until commitSector.
        if (tool == Tool::Sector) {
            sectorCenter = dragStart;
            sectorRadius = r;
            sectorStart = std::atan2(e.y() - dragStart.y(), e.x() - dragStart.x());
            sectorPending = true;
            updateHint();
            return;
        }
        quz::Shape s;
        s.id = nextId();
        s.name = freshShapeName(quz::tr("Круг", "Circle"));
        s.kind = quz::Circle;
        s.center = dragStart;
        s.r2 = r;
        s.a1 = 0;
        s.a2 = 2 * M_PI;
        commitNewShape(s);
    } else if (tool == Tool::Port) {
        newPortFromDrag(e, step);
    }
}

// The aperture spans the drag along the axis chosen from sideForDrag. Its plane is the drag
// start's other coordinate clamped into the box, so a drag begun outside the domain still lands on
// it. Drags shorter than one grid step are dropped.
void GeometryView::newPortFromDrag(const QPointF& e, double step)
{
    const bool alongY = quz::portAlongY(quz::PortSide(sideForDrag(dragStart, e)));
    const double lo = alongY ? std::min(dragStart.y(), e.y()) : std::min(dragStart.x(), e.x());
    const double hi = alongY ? std::max(dragStart.y(), e.y()) : std::max(dragStart.x(), e.x());
    if (hi - lo < step)
        return;
    const quz::Box& b = project->box;
    quz::Port port;
    port.id = project->nextFreeId();
    port.name = freshPortName();
    port.plane = alongY ? std::clamp(dragStart.x(), b.xMin, b.xMax) : std::clamp(dragStart.y(), b.yMin, b.yMax);
    port.ownPlane = true;
    port.side = quz::directionForPlane(alongY, port.plane, b);
    port.from = lo;
    port.to = hi;
    // A new port is made active only when the project has no active port yet, so the first port
    // drawn becomes active.
    port.active = project->activePorts().isEmpty();
    emit aboutToEdit();
    canvas::forgetIds(project, {port.id});
    project->ports << port;
    // The new port becomes the only selection. It is assigned directly, like other kind-4
    // selections.
    selectedIds.clear();
    selection = {4, port.id, -1};
    finishEdit();
    emit selectionChanged();
}

void GeometryView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (preview) {
        event->ignore();
        return;
    }
    // A double-click during Line, Polygon or Arc drawing ends the chain before anything else.
    // Otherwise, in Select it opens the editor for the shape or port under the pointer.
    if (project && !chain.isEmpty()) {
        finishChain();
        event->accept();
        return;
    }
    if (project && tool == Tool::Select && event->button() == Qt::LeftButton) {
        const Selection picked = pick(event->position().toPoint());
        if (picked.kind != 0) {
            setSelection(picked);
            emit editRequested(picked.id);
            event->accept();
            return;
        }
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

void GeometryView::keyPressEvent(QKeyEvent* event)
{
    if (preview) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    // Esc first abandons a drawing in progress. Only a press with nothing in progress clears the
    // selection.
    case Qt::Key_Escape:
        if (!chain.isEmpty() || sectorPending || dragging)
            cancelDrawing();
        else
            setSelection({});
        event->accept();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        deleteSelected();
        event->accept();
        return;
    // Enter ends a chain. Without one, the key goes to the base class.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!chain.isEmpty()) {
            finishChain();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QGraphicsView::keyPressEvent(event);
}

// Clearing the hover and snap state stops a stale snap marker from being painted after the pointer
// leaves.
void GeometryView::leaveEvent(QEvent* event)
{
    hoverValid = false;
    snapPos = QPointF();
    snapHit = false;
    snapLabel.clear();
    viewport()->update();
    QGraphicsView::leaveEvent(event);
}

// Only preview refits on resize. While editing, the zoom is kept and the view stays centered
// through the resize anchor.
void GeometryView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    if (preview && !sceneRect().isEmpty()) {
        zoomToFit();
        viewport()->update();
    }
}

void GeometryView::contextMenuEvent(QContextMenuEvent* event)
{
    if (preview) {
        event->ignore();
        return;
    }
    // While a chain is in progress the right button ends the chain in mousePressEvent, so no menu
    // opens.
    if (!project || !chain.isEmpty())
        return;
    const Selection picked = pick(event->pos());
    // Right-click selects like a left click. Inside a group the group is kept and only the primary
    // changes. On empty space with a group selected, the menu acts on the whole group.
    if (selectedIds.size() < 2) {
        if (picked.kind == 0)
            return;
        setSelection(picked);
    } else if (picked.kind != 0) {
        if (!selectedIds.contains(picked.id))
            setSelection(picked);
        else
            selection = picked;
    }
    const QList<int> ids = selectedShapeIds();
    const int n = ids.size();
    // j counts polygons and polylines. Join is enabled only when every selected shape is one of
    // them; e.g. two lines and a circle give j=2, n=3, and the item is disabled with a tooltip.
    int j = 0;
    for (int id : ids)
        if (const quz::Shape* s = shapeById(id); s && (s->kind == quz::Polygon || s->kind == quz::Polyline))
            ++j;
    QMenu menu(this);
    QAction* props = nullptr;
    QAction* join = nullptr;
    QAction* dup = nullptr;
    QAction* del = nullptr;
    // With fewer than two shapes, Properties edits the primary selection and Join is shown
    // disabled.
    if (n < 2) {
        props = menu.addAction(quz::tr("Свойства...", "Properties..."));
        menu.addAction(quz::tr("Соединить в одну фигуру", "Join into one shape"))->setEnabled(false);
        dup = menu.addAction(quz::tr("Дублировать", "Duplicate"));
        menu.addSeparator();
        del = menu.addAction(quz::tr("Удалить", "Delete"));
    } else {
        join = menu.addAction(quz::tr("Соединить в одну фигуру (%1)", "Join into one shape (%1)").arg(n));
        join->setEnabled(j == n);
        if (j != n) {
            join->setToolTip(quz::tr("Соединять можно только линии, дуги и контуры",
                                     "Only lines, arcs and polygons can be joined"));
            menu.setToolTipsVisible(true);
        }
        dup = menu.addAction(quz::tr("Дублировать (%1)", "Duplicate (%1)").arg(n));
        menu.addSeparator();
        del = menu.addAction(quz::tr("Удалить (%1)", "Delete (%1)").arg(n));
    }
    // exec blocks until the menu closes. A null result means it was dismissed and nothing runs.
    QAction* chosen = menu.exec(event->globalPos());
    if (!chosen)
        return;
    if (chosen == props)
        emit editRequested(selection.id);
    else if (chosen == join)
        emit mergeRequested();
    else if (chosen == dup)
        duplicateSelected();
    else if (chosen == del)
        deleteSelected();
}
