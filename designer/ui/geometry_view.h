// The drawing canvas of the wizard's geometry page: it paints the task (domain, grid, shapes,
// ports, rulers, handles, the drawing in progress) and edits the wizard's project in place with
// eight tools. Every change is framed by aboutToEdit (undo snapshot) and projectEdited. The same
// class, in preview mode, renders read-only thumbnails.
#pragma once

#include "canvas_types.h"
#include "expression.h"
#include "project.h"

#include <QFont>
#include <QGraphicsView>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QGraphicsScene;

namespace canvas {

// Qt's fuzzy equality, with a zero operand compared against 1e-12.
bool fuzzyEqual(double a, double b);

// k + 1 points of the arc about centre from a0 to a1 (radians), about `step` mm apart (3..96 pieces).
QList<QPointF> arcPoints(const QPointF& centre, double radius, double a0, double a1, double step);
// "base N" with N one above the largest number that a name "base N" already uses.
QString nextName(const QList<QString>& names, const QString& base);
// Removes ids from the variants, the excitation queue and the rotation list, so that no other
// element (one that later gets a freed id) takes over their roles.
void forgetIds(quz::Project* project, const QList<int>& ids);
// Start angle within [0, 2π), span kept; a full turn becomes 0..2π; inner radius not negative.
void normalizeSector(quz::Shape* shape);

}  // namespace canvas

class GeometryView : public QGraphicsView {
    Q_OBJECT
public:
    struct Handle {
        QPointF pos;
        int code = -1;
    };
    struct Snap {
        QPointF point;
        bool hit = false;
        QString label;
    };
    struct EpsField {
        QString formula;
        double x = 0, y = 0, w = 0, h = 0;
        QPointF origin;
        int resolution = 0;
        int palette = -1;
        QImage image;
        quz::ExprProgram program;
        double minimum = 0;
        double maximum = 0;
        bool valid = false;
    };

    explicit GeometryView(QWidget* parent = nullptr);
    ~GeometryView() override;

    void setProject(quz::Project* project);
    quz::Project* currentProject() const { return project; }
    void setPreview(bool on);
    void setGridVisible(bool on);
    void setSnapEnabled(bool on);
    void setDisplayUnit(quz::LengthUnit unit);
    void zoomIn();
    void zoomOut();
    void zoomToFit();
    void updateSceneRect();
    double gridStep() const;
    double pxPerMm() const;
    int nextId() const;

    Tool currentTool() const { return tool; }
    Selection currentSelection() const { return selection; }
    void setTool(Tool t);
    void setSelection(const Selection& s);
    void setSelectedIds(const QList<int>& ids);
    QList<int> selectedShapeIds() const;
    quz::Shape* shapeById(int id) const;
    quz::Port* portById(int id) const;
    void beginEdit();
    void finishEdit();
    void cancelDrawing();
    void updateHint();
    QString hintText() const;
    // The hint of an empty canvas, wrapped into the box it is drawn in (viewport pixels, clear of
    // the rulers). A canvas too small for all of it shows its first line, elided, and the whole
    // text as its tool tip.
    struct EmptyHint {
        QString text;
        QString shown;
        QFont font;
        QRect box;
        int flags = 0;
    };
    EmptyHint emptyHint() const;
    // A tick of the rulers: its position along the ruler (viewport pixels), its number and the
    // box its label takes in the viewport; labelled is false for a label left out because it
    // would not lie whole inside its ruler or would touch the label before it.
    struct RulerMark {
        bool vertical = false;
        double at = 0;
        QString text;
        QRectF box;
        bool labelled = false;
    };
    QList<RulerMark> rulerMarks() const;

    // Snapping and picking.
    Snap findSnap(const QPointF& p, bool objects) const;
    QPointF snapped(const QPointF& p) const;
    QPointF toScene(const QPoint& viewPos);
    Selection pick(const QPoint& viewPos) const;
    Selection hitShape(const quz::Shape& shape, const QPoint& viewPos) const;
    static QPainterPath shapePath(const quz::Shape& shape);
    int nearestSide(const QPointF& p, double* along = nullptr) const;
    int sideForDrag(const QPointF& a, const QPointF& b) const;
    QPointF portCenter(const quz::Port& port) const;

    // Editing operations.
    QList<Handle> handles() const;
    int handleAt(const QPoint& viewportPos) const;
    QPointF rotateHandlePos() const;
    void applyHandleDrag(const QPointF& mm);
    void beginRotation();
    void applyRotation(const QPointF& mm);
    void moveSelection(const QPointF& deltaMm);
    void deleteSelected();
    void filletSelected(double radius);
    bool mergeShapes(const QList<int>& ids, QString* report);
    void duplicateSelected();
    void commitNewShape(const quz::Shape& shape);
    void finishChain();
    QList<QPointF> arcThroughChain(const QPointF& mm) const;
    QString freshShapeName(const QString& base) const;
    QString freshPortName() const;

    // Permittivity colour field.
    int epsResolution() const;
    const EpsField* epsField(const quz::Shape& shape) const;
    void drawEpsColorBar(QPainter* painter) const;
    std::optional<double> epsAt(const QPointF& mm, QString* name = nullptr) const;

    // A thumbnail of the project: background, domain, shapes, sweep and ports.
    static QPixmap render(const quz::Project& project, const QSize& size);

signals:
    void aboutToEdit();
    void projectEdited();
    void selectionChanged();
    void toolChanged(Tool t);
    void cursorMoved(QPointF mmPos);
    void hintChanged(const QString& text);
    void editRequested(int id);
    void mergeRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Nothing drawn and nothing being drawn: the canvas shows its hint (a project is set).
    bool blank() const;
    void drawShape(QPainter* painter, const quz::Shape& shape) const;
    void drawPort(QPainter* painter, const quz::Port& port) const;
    void drawSweep(QPainter* painter) const;
    void drawDimensions(QPainter* painter, const quz::Shape& shape) const;
    void drawHandles(QPainter* painter) const;
    void drawPreview(QPainter* painter) const;
    void drawRulers(QPainter* painter) const;
    void drawTip(QPainter* painter, const QPoint& pos, const QString& text) const;
    void restoreCursor();
    void commitSector(const QPointF& p);
    void finishDrag();
    void newPortFromDrag(const QPointF& e, double step);

    quz::Project* project = nullptr;
    QGraphicsScene* scene = nullptr;
    Tool tool = Tool::Select;
    Selection selection;
    QList<int> selectedIds;
    bool gridVisible = true;
    bool snapEnabled = true;
    bool preview = false;
    quz::LengthUnit displayUnit = quz::Mm;
    QPointF hoverPos;
    QPointF pointerPos;
    bool hoverValid = false;
    bool panning = false;
    QPoint panLast;
    bool dragging = false;
    QPointF dragStart;
    bool moving = false;
    int activeHandle = -1;
    QPointF moveLast;
    QList<QPointF> chain;
    QPointF sectorCenter;
    double sectorRadius = 0;
    double sectorStart = 0;
    bool sectorPending = false;
    bool shiftHeld = false;
    quz::Shape rotationOriginal;
    QPointF rotationPivot;
    double rotationStartAngle = 0;
    mutable QHash<int, EpsField> epsCache;
    QPointF snapPos;
    bool snapHit = false;
    QString snapLabel;
    int dragExcludeId = -1;
    QString notice;
};
