// The geometry canvas driven with the mouse and keys on its viewport at a fixed zoom; the
// project that results is checked, and its drawing through rendered images.
#include "geometry.h"
#include "geometry_view.h"
#include "ui_fixtures.h"

#include <QSignalSpy>
#include <QTest>
#include <QtMath>

#include <cmath>

namespace {

quz::Shape rect(int id, double x1, double y1, double x2, double y2, quz::Material m = quz::Metal)
{
    quz::Shape s;
    s.id = id;
    s.name = QStringLiteral("Rect %1").arg(id);
    s.kind = quz::Rect;
    s.material = m;
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    return s;
}

quz::Shape poly(int id, quz::ShapeKind kind, const QList<QPointF>& pts)
{
    quz::Shape s;
    s.id = id;
    s.name = QStringLiteral("Poly %1").arg(id);
    s.kind = kind;
    s.points = pts;
    return s;
}

quz::Shape ring(int id, QPointF c, double r1, double r2, quz::Material m)
{
    quz::Shape s;
    s.id = id;
    s.name = QStringLiteral("Ring %1").arg(id);
    s.kind = quz::Circle;
    s.material = m;
    s.center = c;
    s.r1 = r1;
    s.r2 = r2;
    s.a2 = 2 * M_PI;
    return s;
}

quz::Port port(int id, quz::PortSide side, double from, double to, bool active)
{
    quz::Port p;
    p.id = id;
    p.name = QStringLiteral("Port %1").arg(id);
    p.side = side;
    p.from = from;
    p.to = to;
    p.active = active;
    return p;
}

// A canvas of 800 x 400 px showing the default domain 0..240 x 0..80 mm at `scale` px per mm.
class Canvas : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::app();
        quz::setEnglish(true);
        view = std::make_unique<GeometryView>();
        view->resize(800, 400);
        view->setProject(&p);
        view->show();
        zoom(3);
        edits = std::make_unique<QSignalSpy>(view.get(), &GeometryView::aboutToEdit);
        done = std::make_unique<QSignalSpy>(view.get(), &GeometryView::projectEdited);
    }
    void zoom(double s)
    {
        view->setTransform(QTransform::fromScale(s, -s));
        view->centerOn(120, 40);
    }
    QPoint at(double x, double y) const { return view->mapFromScene(QPointF(x, y)); }
    QWidget* vp() const { return view->viewport(); }
    void click(double x, double y, Qt::KeyboardModifiers m = {})
    {
        QTest::mouseMove(vp(), at(x, y));
        QTest::mousePress(vp(), Qt::LeftButton, m, at(x, y));
        QTest::mouseRelease(vp(), Qt::LeftButton, m, at(x, y));
    }
    void drag(QPointF a, QPointF b, Qt::KeyboardModifiers m = {})
    {
        QTest::mouseMove(vp(), at(a.x(), a.y()));
        QTest::mousePress(vp(), Qt::LeftButton, m, at(a.x(), a.y()));
        QTest::mouseMove(vp(), at((a.x() + b.x()) / 2, (a.y() + b.y()) / 2));
        QTest::mouseMove(vp(), at(b.x(), b.y()));
        QTest::mouseRelease(vp(), Qt::LeftButton, m, at(b.x(), b.y()));
    }
    void key(Qt::Key k) { QTest::keyClick(view.get(), k); }

    quz::Project p;
    std::unique_ptr<GeometryView> view;
    std::unique_ptr<QSignalSpy> edits;
    std::unique_ptr<QSignalSpy> done;
};

TEST_F(Canvas, RectangleDragMakesOneOrderedShapeInOneUndoStep)
{
    view->setTool(Tool::Rectangle);
    drag({50, 40}, {20, 10});
    ASSERT_EQ(p.shapes.size(), 1);
    const quz::Shape& s = p.shapes[0];
    EXPECT_EQ(s.kind, quz::Rect);
    EXPECT_EQ(s.name, "Rectangle 1");
    EXPECT_DOUBLE_EQ(s.x1, 20);
    EXPECT_DOUBLE_EQ(s.y1, 10);
    EXPECT_DOUBLE_EQ(s.x2, 50);
    EXPECT_DOUBLE_EQ(s.y2, 40);
    EXPECT_EQ(edits->count(), 1);
    EXPECT_EQ(done->count(), 1);
    EXPECT_EQ(view->currentSelection(), (Selection{1, s.id, -1}));
    EXPECT_EQ(view->currentTool(), Tool::Rectangle);

    // One grid step each way is enough; less than one step in height makes nothing.
    drag({100, 10}, {101, 11});
    EXPECT_EQ(p.shapes.size(), 2);
    view->setSnapEnabled(false);
    p.delta = 2;
    drag({150, 10}, {152.2, 11.5});
    EXPECT_EQ(p.shapes.size(), 2);
}

TEST_F(Canvas, CircleAndSectorGesturesKeepSectorAnglesInRange)
{
    view->setTool(Tool::Circle);
    drag({60, 40}, {70, 40});
    ASSERT_EQ(p.shapes.size(), 1);
    EXPECT_DOUBLE_EQ(p.shapes[0].r2, 10);
    EXPECT_DOUBLE_EQ(p.shapes[0].a2 - p.shapes[0].a1, 2 * M_PI);

    // Radius dragged straight down, span clicked to the right: a quarter turn counter-clockwise
    // from -90°. The start is kept within 0..2π as the kernels require.
    view->setTool(Tool::Sector);
    drag({150, 40}, {150, 30});
    EXPECT_EQ(p.shapes.size(), 1);
    click(170, 40);
    ASSERT_EQ(p.shapes.size(), 2);
    const quz::Shape& s = p.shapes[1];
    EXPECT_EQ(s.name, "Sector 1");
    EXPECT_NEAR(s.a1, 1.5 * M_PI, 1e-9);
    EXPECT_NEAR(s.a2 - s.a1, 0.5 * M_PI, 1e-9);
    EXPECT_GE(s.a1, 0);
    EXPECT_LT(s.a1, 2 * M_PI);

    // Escape in the second stage drops the sector.
    drag({150, 40}, {160, 40});
    key(Qt::Key_Escape);
    click(150, 50);
    EXPECT_EQ(p.shapes.size(), 2);
}

TEST_F(Canvas, ChainsOfLinePolygonAndArc)
{
    view->setTool(Tool::Line);
    click(10, 10);
    click(30, 10);
    click(30, 30);
    key(Qt::Key_Return);
    ASSERT_EQ(p.shapes.size(), 1);
    EXPECT_EQ(p.shapes[0].kind, quz::Polyline);
    EXPECT_EQ(p.shapes[0].points, (QList<QPointF>{{10, 10}, {30, 10}, {30, 30}}));

    // A polygon of two points is refused at the right button.
    view->setTool(Tool::Polygon);
    click(100, 10);
    click(120, 10);
    QTest::mousePress(vp(), Qt::RightButton, {}, at(120, 20));
    EXPECT_EQ(p.shapes.size(), 1);

    view->setTool(Tool::Arc);
    click(150, 40);
    click(190, 40);
    click(170, 60);
    ASSERT_EQ(p.shapes.size(), 2);
    const quz::Shape& arc = p.shapes[1];
    EXPECT_EQ(arc.name, "Arc 1");
    EXPECT_EQ(arc.kind, quz::Polyline);
    EXPECT_NEAR(arc.points.first().x(), 150, 1e-9);
    EXPECT_NEAR(arc.points.last().x(), 190, 1e-9);
    double top = 0;
    for (const QPointF& q : arc.points)
        top = std::max(top, q.y());
    EXPECT_NEAR(top, 60, 0.5);  // bulges through the third click
}

TEST_F(Canvas, PortsFromApertureDrags)
{
    view->setTool(Tool::Port);
    drag({230, 20}, {230, 60});  // right half, vertical
    ASSERT_EQ(p.ports.size(), 1);
    EXPECT_EQ(p.ports[0].side, quz::Right);
    EXPECT_TRUE(p.ports[0].ownPlane);
    EXPECT_DOUBLE_EQ(p.ports[0].plane, 230);
    EXPECT_TRUE(p.ports[0].active);
    EXPECT_EQ(p.ports[0].name, "Port 1");

    drag({-10, 20}, {-10, 60});  // starts outside: plane clamped to X_MIN
    ASSERT_EQ(p.ports.size(), 2);
    EXPECT_EQ(p.ports[1].side, quz::Left);
    EXPECT_DOUBLE_EQ(p.ports[1].plane, 0);
    EXPECT_FALSE(p.ports[1].active);

    drag({100, 5}, {140, 5});  // horizontal near the bottom
    ASSERT_EQ(p.ports.size(), 3);
    EXPECT_EQ(p.ports[2].side, quz::Bottom);
    EXPECT_DOUBLE_EQ(p.ports[2].from, 100);
    EXPECT_DOUBLE_EQ(p.ports[2].to, 140);
    EXPECT_EQ(edits->count(), 3);
}

TEST_F(Canvas, SelectMoveAndMultiSelection)
{
    p.shapes << rect(1, 20, 20, 40, 40) << rect(2, 100, 20, 120, 40);
    drag({30, 30}, {35, 25});
    EXPECT_DOUBLE_EQ(p.shapes[0].x1, 25);
    EXPECT_DOUBLE_EQ(p.shapes[0].y1, 15);
    EXPECT_EQ(edits->count(), 1);
    EXPECT_EQ(done->count(), 1);

    click(110, 30, Qt::ControlModifier);
    EXPECT_EQ(view->selectedShapeIds(), (QList<int>{1, 2}));
    EXPECT_EQ(edits->count(), 1);  // a Ctrl-click edits nothing
    drag({110, 30}, {110, 35});
    EXPECT_DOUBLE_EQ(p.shapes[0].y1, 20);
    EXPECT_DOUBLE_EQ(p.shapes[1].y1, 25);
    click(110, 35, Qt::ControlModifier);
    EXPECT_EQ(view->selectedShapeIds(), (QList<int>{1}));

    key(Qt::Key_Escape);
    EXPECT_EQ(view->currentSelection().kind, 0);
    view->setSelectedIds({5, 2, 2, 1});
    EXPECT_EQ(view->selectedShapeIds(), (QList<int>{2, 1}));
    EXPECT_EQ(view->currentSelection().id, 1);
}

// Pressed near a line or a side, the cursor snaps onto it, off the grid; a move is still the
// difference of two grid points, so a shape on the grid stays on it.
TEST_F(Canvas, AMoveKeepsShapesOnTheGrid)
{
    p.shapes << poly(1, quz::Polyline, {{0, 40}, {150, 40}}) << rect(2, 170, 20, 190, 60);
    drag({37.4, 41.2}, {37.4, 51.2});  // a vertical drag of the wall line
    ASSERT_EQ(p.shapes[0].points.size(), 2);
    EXPECT_EQ(p.shapes[0].points[0].x(), 0.0);
    EXPECT_EQ(p.shapes[0].points[0].y(), 50.0);
    EXPECT_EQ(p.shapes[0].points[1].x(), 150.0);
    EXPECT_EQ(p.shapes[0].points[1].y(), 50.0);

    p.delta = 0.5;
    drag({171.1, 30.4}, {181.1, 35.4});  // the rectangle taken by its left side
    EXPECT_EQ(p.shapes[1].x1, 180.0);
    EXPECT_EQ(p.shapes[1].x2, 200.0);
    EXPECT_EQ(p.shapes[1].y1, 25.0);
    EXPECT_EQ(p.shapes[1].y2, 65.0);
    EXPECT_EQ(edits->count(), 2);
    EXPECT_EQ(done->count(), 2);
}

TEST_F(Canvas, HandleDragsNormaliseAndStop)
{
    quz::Shape r = rect(1, 20, 20, 40, 40);
    r.edges[1].present = false;  // the right side
    p.shapes << r << ring(2, {150, 40}, 5, 20, quz::Dielectric);
    view->setSelection({1, 1, -1});
    drag({40, 40}, {10, 10});  // top-right corner past the bottom-left one
    const quz::Shape& s = p.shapes[0];
    EXPECT_DOUBLE_EQ(s.x1, 10);
    EXPECT_DOUBLE_EQ(s.x2, 20);
    EXPECT_DOUBLE_EQ(s.y1, 10);
    EXPECT_DOUBLE_EQ(s.y2, 20);
    EXPECT_FALSE(s.edges[3].present);  // the switched-off side followed to the left
    EXPECT_TRUE(s.edges[1].present);

    view->setSelection({1, 2, -1});
    view->setTool(Tool::Select);
    // The inner-radius handle at the middle angle (π: to the left) pulled outward stops one step
    // inside the outer radius.
    drag({145, 40}, {120, 40});
    EXPECT_DOUBLE_EQ(p.shapes[1].r1, 19);

    // A ring thinner than one grid step: the inner radius pulled in stops at 0, never below,
    // which the kernels would refuse.
    p.shapes << ring(3, {120, 40}, 0.3, 0.8, quz::Dielectric);
    zoom(40);
    view->setSelection({1, 3, -1});
    drag({119.7, 40}, {120, 40});
    EXPECT_DOUBLE_EQ(p.shapes[2].r1, 0);
}

TEST_F(Canvas, SnapAndPickTables)
{
    p.shapes << poly(1, quz::Polygon, {{50, 50}, {60, 50}, {60, 60}}) << ring(2, {150, 40}, 0, 10, quz::Metal);
    zoom(10);
    view->setSnapEnabled(false);
    EXPECT_EQ(view->findSnap({30.3, 20}, true).point, QPointF(30.3, 20));
    view->setSnapEnabled(true);
    EXPECT_EQ(view->findSnap({30.3, 20}, true).point, QPointF(30, 20));
    p.delta = 0.5;
    EXPECT_EQ(view->findSnap({30.3, 20.2}, true).point, QPointF(30.5, 20));
    p.delta = 1;

    GeometryView::Snap s = view->findSnap({51.0, 50}, true);  // 1.0 mm < 11 px / 10 px/mm
    EXPECT_TRUE(s.hit);
    EXPECT_EQ(s.point, QPointF(50, 50));
    EXPECT_EQ(s.label, "vertex \"Poly 1\"");
    EXPECT_FALSE(view->findSnap({48.8, 50}, true).point == QPointF(50, 50) &&
                 view->findSnap({48.8, 50}, true).label.startsWith("vertex"));
    EXPECT_EQ(view->findSnap({150.5, 40}, true).label, "center");
    EXPECT_EQ(view->findSnap({55, 50.4}, true).label, "on line \"Poly 1\"");
    EXPECT_EQ(view->findSnap({0.5, 0.5}, true).label, "domain corner");

    // Picking: a port marker wins over the shape beneath; inside a polygon, inside a ring.
    p.ports << port(3, quz::Left, 45, 65, true);
    p.ports[0].ownPlane = true;
    p.ports[0].plane = 55;
    EXPECT_EQ(view->pick(at(55, 55)), (Selection{4, 3, -1}));
    EXPECT_EQ(view->pick(at(58, 52)), (Selection{1, 1, -1}));
    EXPECT_EQ(view->pick(at(150, 40)), (Selection{1, 2, -1}));  // metal disc: hit anywhere
    p.shapes[1] = ring(2, {150, 40}, 5, 10, quz::Dielectric);
    EXPECT_EQ(view->pick(at(150, 40)).kind, 0);  // the hole of a dielectric ring
    p.shapes << poly(4, quz::Polyline, {{100, 10}, {120, 10}, {120, 30}});
    EXPECT_EQ(view->pick(at(115, 15)).kind, 0);
    p.shapes << rect(5, 200, 10, 220, 30);
    EXPECT_EQ(view->pick(at(210, 10.3)), (Selection{2, 5, 0}));
    EXPECT_EQ(view->pick(at(210, 20)), (Selection{1, 5, -1}));
    EXPECT_EQ(view->sideForDrag({100, 40}, {110, 50}), quz::Left);
    EXPECT_EQ(view->nearestSide({120, 40}), quz::Bottom);  // as near the top as the bottom
    p.box = {0, 80, 0, 80};
    EXPECT_EQ(view->nearestSide({40, 40}), quz::Left);
}

TEST_F(Canvas, DeletingForgetsRolesAndSides)
{
    p.shapes << poly(1, quz::Polygon, {{0, 0}, {10, 0}, {5, 10}}) << rect(2, 20, 20, 40, 40)
             << rect(3, 60, 20, 80, 40, quz::Dielectric) << poly(4, quz::Polygon, {{100, 0}, {110, 0}, {110, 10}, {100, 10}});
    p.ports << port(5, quz::Left, 10, 30, true);
    p.variants << quz::Variant{QStringLiteral("v"), QStringLiteral("a"), {2, 3}};
    p.excitation = {5};
    p.sweep = true;
    p.sweepShapes = {2, 3};

    view->setSelection({3, 4, 1});
    view->deleteSelected();
    EXPECT_EQ(p.shapes[3].points.size(), 3);
    view->setSelection({3, 1, 0});
    view->deleteSelected();  // a triangle cannot lose a vertex: it goes
    EXPECT_EQ(p.shapes.size(), 3);
    view->setSelection({2, 2, 2});
    view->deleteSelected();  // a wall's side is switched off
    EXPECT_FALSE(p.shapes[0].edges[2].present);
    view->setSelection({2, 3, 2});
    view->deleteSelected();  // a dielectric goes as a whole
    EXPECT_EQ(p.shapes.size(), 2);
    view->setSelection({4, 5, -1});
    view->deleteSelected();
    EXPECT_TRUE(p.ports.isEmpty());

    // The freed ids left every list; a new shape with a freed id starts without roles.
    EXPECT_EQ(p.variants[0].disabled, (QList<int>{2}));
    EXPECT_EQ(p.sweepShapes, (QList<int>{2}));
    EXPECT_TRUE(p.excitation.isEmpty());
    p.variants[0].disabled << 5;
    view->setTool(Tool::Rectangle);
    drag({150, 10}, {170, 30});
    ASSERT_EQ(p.shapes.last().id, 5);
    EXPECT_EQ(p.variants[0].disabled, (QList<int>{2}));
}

TEST_F(Canvas, JoiningLines)
{
    struct Case {
        QList<QList<QPointF>> lines;
        quz::ShapeKind kind;
        int points;
        bool warns;
    };
    const Case cases[] = {
        {{{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}}, quz::Polyline, 3, false},
        {{{{0, 0}, {10, 0}}, {{12, 0}, {20, 0}}}, quz::Polyline, 4, true},
        {{{{0, 0}, {10, 0}}, {{10, 0}, {5, 8}}, {{0, 0}, {5, 8}}}, quz::Polygon, 3, false},
    };
    for (const Case& c : cases) {
        p.shapes.clear();
        QList<int> ids;
        for (const QList<QPointF>& l : c.lines) {
            p.shapes << poly(ids.size() + 1, quz::Polyline, l);
            ids << ids.size() + 1;
        }
        QString report;
        ASSERT_TRUE(view->mergeShapes(ids, &report));
        ASSERT_EQ(p.shapes.size(), 1);
        EXPECT_EQ(p.shapes[0].kind, c.kind);
        EXPECT_EQ(p.shapes[0].points.size(), c.points);
        EXPECT_EQ(report.contains(QChar(0x26A0)), c.warns) << report.toStdString();
        if (c.warns)
            EXPECT_TRUE(report.contains("2 mm"));
        if (c.kind == quz::Polygon)
            EXPECT_TRUE(report.contains("the polygon closed"));
    }
    p.shapes = {rect(1, 0, 0, 10, 10), poly(2, quz::Polyline, {{0, 0}, {5, 5}})};
    QString report;
    EXPECT_FALSE(view->mergeShapes({1, 2}, &report));
    EXPECT_EQ(report, "\"Rect 1\" is neither a line nor a polygon: only lines, arcs and polygons can be joined");
    EXPECT_EQ(p.shapes.size(), 2);
}

TEST_F(Canvas, FilletDuplicateAndNames)
{
    p.shapes << rect(1, 0, 0, 10, 4);
    view->setSelection({1, 1, -1});
    view->filletSelected(5);  // limited to half the height
    ASSERT_EQ(p.shapes[0].kind, quz::Polygon);
    double x0, x1, y0, y1;
    p.shapes[0].bounds(&x0, &x1, &y0, &y1);
    EXPECT_NEAR(x1 - x0, 10, 1e-9);
    EXPECT_NEAR(y1 - y0, 4, 1e-9);
    EXPECT_NEAR(p.shapes[0].points.first().x(), 8, 1e-9);

    p.delta = 0.5;
    view->duplicateSelected();
    ASSERT_EQ(p.shapes.size(), 2);
    EXPECT_EQ(p.shapes[1].name, "Rect 1 (copy)");
    EXPECT_NEAR(p.shapes[1].points.first().x() - p.shapes[0].points.first().x(), 2, 1e-9);
    p.ports << port(7, quz::Left, 10, 20, true);
    view->setSelection({4, 7, -1});
    view->duplicateSelected();
    ASSERT_EQ(p.ports.size(), 2);
    EXPECT_FALSE(p.ports[1].active);
    EXPECT_DOUBLE_EQ(p.ports[1].from, 12);

    EXPECT_EQ(canvas::nextName({"Line 1", "Line 7", "line 9"}, "Line"), "Line 8");
    EXPECT_EQ(canvas::nextName({"Line 07"}, "Line"), "Line 8");
    EXPECT_EQ(canvas::nextName({"Arc 1"}, "Line"), "Line 1");
    EXPECT_EQ(canvas::nextName({"a.b 3"}, "a.b"), "a.b 4");
}

TEST_F(Canvas, RotationTurnsRectangleAndKeepsSectorInRange)
{
    p.shapes << rect(1, 20, 20, 40, 30);
    view->setSelection({1, 1, -1});
    const QPointF h = view->rotateHandlePos();
    const QPointF pivot(30, 25);
    // Turn by a quarter counter-clockwise: the handle goes from above the pivot to its left.
    const double r = QLineF(pivot, h).length();
    drag(h, pivot + QPointF(-r, 0));
    ASSERT_EQ(p.shapes[0].kind, quz::Polygon);
    double x0, x1, y0, y1;
    p.shapes[0].bounds(&x0, &x1, &y0, &y1);
    EXPECT_NEAR(x1 - x0, 10, 0.3);
    EXPECT_NEAR(y1 - y0, 20, 0.3);
    EXPECT_EQ(edits->count(), 1);

    quz::Shape sector = ring(2, {150, 40}, 0, 20, quz::Metal);
    sector.a1 = 0.2;
    sector.a2 = 1.2;
    p.shapes << sector;
    view->setSelection({1, 2, -1});
    const QPointF hs = view->rotateHandlePos();
    const double rs = QLineF(sector.center, hs).length();
    drag(hs, sector.center + QPointF(rs, 0));  // a quarter turn clockwise
    const quz::Shape& s = p.shapes[1];
    EXPECT_GE(s.a1, 0);
    EXPECT_LT(s.a1, 2 * M_PI);
    EXPECT_NEAR(s.a2 - s.a1, 1.0, 1e-9);
}

TEST_F(Canvas, EpsFieldSamplingAndValue)
{
    quz::Shape a = rect(1, 0, 0, 100, 50, quz::Dielectric);
    a.epsProfile.on = true;
    a.epsProfile.formula = QStringLiteral("2 + x/100");
    p.shapes << a;
    const GeometryView::EpsField* f = view->epsField(p.shapes[0]);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->image.width(), 192);
    EXPECT_EQ(f->image.height(), 96);
    EXPECT_NEAR(f->minimum, 2 - 0.5 + 0.5 * 100.0 / 192 / 100, 1e-9);

    quz::Shape b = rect(2, 40, 0, 60, 50, quz::Dielectric);
    b.epsProfile.on = true;
    b.epsProfile.formula = QStringLiteral("5");
    p.shapes << b;
    EXPECT_EQ(view->epsResolution(), 135);
    QString name;
    EXPECT_EQ(view->epsAt({50, 25}, &name), 5.0);
    EXPECT_EQ(name, "Rect 2");
    EXPECT_NEAR(*view->epsAt({10, 25}), 2 + (10 - 50) / 100.0, 1e-12);

    p.shapes[1].x1 = 0;
    p.shapes[1].x2 = 200;
    p.shapes[1].y2 = 1;
    const GeometryView::EpsField* thin = view->epsField(p.shapes[1]);
    ASSERT_NE(thin, nullptr);
    EXPECT_EQ(thin->image.height(), 2);
    // A constant formula paints the middle colour of the palette.
    QColor mid = settings::paletteColor(settings::values().palette, 0.5);
    const QColor px = QColor::fromRgba(qUnpremultiply(thin->image.pixel(0, 0)));
    EXPECT_NEAR(px.red(), mid.red(), 2);
    EXPECT_EQ(px.alpha(), 190);

    p.shapes[0].epsProfile.fromFile = true;
    p.shapes[0].epsProfile.file = QStringLiteral("grid");
    EXPECT_EQ(view->epsField(p.shapes[0]), nullptr);
}

TEST_F(Canvas, TheEpsFieldFollowsThePaletteAndTheFormulaOrigin)
{
    quz::Shape a = rect(1, 0, 0, 100, 50, quz::Dielectric);
    a.epsProfile.on = true;
    a.epsProfile.formula = QStringLiteral("2 + x/100");
    p.shapes << a;
    // The leftmost cell against the low end of a palette, within rounding of the alpha blend.
    const auto lowEndIs = [&](settings::Palette pal) {
        const GeometryView::EpsField* f = view->epsField(p.shapes[0]);
        if (!f)
            return false;
        const QColor got = QColor::fromRgba(qUnpremultiply(f->image.pixel(0, 0)));
        const QColor want = settings::paletteColor(pal, 0);
        return std::abs(got.red() - want.red()) <= 3 && std::abs(got.green() - want.green()) <= 3 &&
               std::abs(got.blue() - want.blue()) <= 3;
    };
    const settings::Values saved = settings::values();
    settings::Values v = saved;
    v.palette = settings::Viridis;
    settings::setValues(v);
    EXPECT_TRUE(lowEndIs(settings::Viridis));
    // A new palette from the settings: the next paint shows it, with no edit of the shape.
    v.palette = settings::Heat;
    settings::setValues(v);
    EXPECT_TRUE(lowEndIs(settings::Heat));
    const double before = view->epsField(p.shapes[0])->minimum;
    p.shapes[0].epsProfile.ownOrigin = true;
    p.shapes[0].epsProfile.origin = {100, 0};
    EXPECT_NEAR(view->epsField(p.shapes[0])->minimum, before - 0.5, 1e-9);
    settings::setValues(saved);
}

TEST_F(Canvas, APortTurnsOnlyByQuarters)
{
    p.ports << port(1, quz::Left, 20, 40, true);
    p.ports[0].ownPlane = true;
    p.ports[0].plane = 100;
    view->setSelection({4, 1, -1});
    const QPointF h = view->rotateHandlePos();
    EXPECT_NEAR(h.x(), 100 - 34 / 3.0, 0.4);  // 34 px outward, on the wave's side
    drag(h, {100, 60});  // mostly up: stays along Y
    EXPECT_EQ(p.ports[0].side, quz::Left);
    drag(view->rotateHandlePos(), {125, 32});  // mostly sideways: along X
    const quz::Port& q = p.ports[0];
    EXPECT_EQ(q.side, quz::Bottom);
    EXPECT_DOUBLE_EQ(q.plane, 30);
    EXPECT_DOUBLE_EQ(q.from, 90);
    EXPECT_DOUBLE_EQ(q.to, 110);
}

// The colour bar needs more than 107 px of height for its ramp.
TEST_F(Canvas, EpsColorBarOnlyInATallEnoughView)
{
    quz::Shape a = rect(1, 100, 30, 140, 50, quz::Dielectric);
    a.epsProfile.on = true;
    a.epsProfile.formula = QStringLiteral("1 + x");
    p.shapes << a;
    view->setMinimumSize(0, 0);
    for (const int height : {134, 133}) {
        view->resize(800, height);
        QImage img(view->viewport()->size(), QImage::Format_ARGB32);
        view->viewport()->render(&img);
        const int H = img.height() - 1, yt = 48, yb = H - 26;
        const QColor ramp = settings::paletteColor(settings::values().palette, 1.0 - 10.0 / std::max(1, yb - yt));
        bool found = false;
        for (int x = img.width() / 2; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, yt + 10);
            found = found || (std::abs(c.red() - ramp.red()) <= 4 && std::abs(c.green() - ramp.green()) <= 4 &&
                              std::abs(c.blue() - ramp.blue()) <= 4);
        }
        EXPECT_EQ(found, height == 134) << height;
    }
}

TEST_F(Canvas, DrawingShowsPortsShapesAndThumbnail)
{
    p.shapes << rect(1, 20, 20, 60, 60, quz::Dielectric);
    p.ports << port(2, quz::Left, 10, 30, true) << port(3, quz::Right, 10, 30, false);
    QImage img(view->viewport()->size(), QImage::Format_ARGB32);
    view->viewport()->render(&img);
    auto colourAt = [&](QPointF mm) { return img.pixelColor(at(mm.x(), mm.y())); };
    // The marker discs, beside their check mark and cross.
    EXPECT_EQ(img.pixelColor(at(0, 20) + QPoint(-7, -5)).name(), "#5ce08a");
    EXPECT_EQ(img.pixelColor(at(240, 20) + QPoint(-7, -5)).name(), "#ff6b6b");
    const QColor inside = colourAt({40, 40});
    EXPECT_GT(inside.green(), inside.red() + 10);  // the dielectric's teal tint over the domain

    const QPixmap thumb = GeometryView::render(p, QSize(240, 120));
    ASSERT_EQ(thumb.size(), QSize(240, 120));
    const QImage t = thumb.toImage();
    EXPECT_EQ(t.pixelColor(1, 1).name(), "#0a0e16");
    bool green = false;
    for (int x = 0; x < t.width() && !green; ++x)
        for (int y = 0; y < t.height() && !green; ++y)
            green = t.pixelColor(x, y).name() == "#5ce08a";
    EXPECT_TRUE(green);
}

}  // namespace
