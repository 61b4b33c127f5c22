/*
 * Tests MeshView's camera, plane handling, picking and draw-pass split by sending synthetic mouse
 * and wheel events straight to the widget, then reading back yaw, pitch, distance, projected
 * points and emitted signals. The fixture's model is one 20 × 10 × 4 box with its centre at (10,
 * 5, 2). The QApplication is created before the view through member order. Only the disabled
 * render test needs a real OpenGL display.
 */
#include "mesh_ui_app.h"
#include "meshview.h"

#include "project.h"

#include <QApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QWheelEvent>

#include <cmath>

#include <gtest/gtest.h>

using namespace quz;

namespace {


// A body per box, each a closed box of 12 triangles.
Mesh boxes(const QList<std::pair<Vec3, Vec3>>& spans)
{
    // Vertices of all boxes go into one shared list. base offsets each box's indices to its own
    // eight corners, and firstTriangle with triangleCount mark the body's run in the shared
    // triangle list.
    Mesh m;
    for (const auto& span : spans) {
        const Vec3 lo = span.first, hi = span.second;
        const int base = int(m.vertices.size());
        for (int k = 0; k < 8; ++k)
            m.vertices.append(Vec3{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z});
        MeshBody b;
        b.firstTriangle = int(m.triangles.size());
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& f : faces) {
            m.triangles.append({base + f[0], base + f[1], base + f[2]});
            m.triangles.append({base + f[0], base + f[2], base + f[3]});
        }
        b.triangleCount = 12;
        m.bodies.append(b);
    }
    return m;
}

void mouse(MeshView& view, QEvent::Type type, Qt::MouseButton button, const QPoint& at,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // On release the button is no longer held, matching what Qt reports for a real release.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), view.mapToGlobal(QPointF(at)), button, held, modifiers);
    QCoreApplication::sendEvent(&view, &e);
}

void wheel(MeshView& view, int delta)
{
    // The angle delta (0, delta) is a vertical wheel turn; 120 is one notch in Qt's units.
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &e);
}

class MeshViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        meshUiApplication();
        setEnglish(true);
        view.resize(800, 600);
    }
    // Members are built in declaration order, so this runs before view is constructed; SetUp would
    // run too late for MeshView's constructor.
    QApplication& application = meshUiApplication();  // before any widget
    Mesh mesh = boxes({{Vec3{0, 0, 0}, Vec3{20, 10, 4}}});
    MeshView view;
};

}  // namespace

TEST_F(MeshViewTest, PlanesSitAtTheMiddleUntilOneIsSet)
{
    EXPECT_EQ(MeshView::planeColor(YZ), QColor(255, 107, 107));
    // A plane value outside the known ones gets white.
    EXPECT_EQ(MeshView::planeColor(SlicePlane(7)), QColor(Qt::white));
    view.setMesh(&mesh, {});
    EXPECT_FALSE(view.planeSet());
    // With no plane set, each plane sits at the middle of its axis: z 0 to 4 gives 2, and x 0 to
    // 20 gives 10.
    EXPECT_DOUBLE_EQ(view.planeOffsetShown(XY), 2);
    EXPECT_DOUBLE_EQ(view.planeOffsetShown(YZ), 10);
    // The plane rectangle reaches past the model bounds by 8% of bounds().size() on each side.
    const double margin = 0.08 * mesh.bounds().size();
    const auto quad = view.planeQuad(YZ, 12.5);
    EXPECT_FLOAT_EQ(quad[0].x(), 12.5f);
    EXPECT_FLOAT_EQ(quad[0].y(), float(-margin));
    EXPECT_FLOAT_EQ(quad[2].y(), float(10 + margin));
    EXPECT_FLOAT_EQ(quad[2].z(), float(4 + margin));

    view.setPlane(YZ, 12.5);
    EXPECT_TRUE(view.planeSet());
    EXPECT_DOUBLE_EQ(view.planeOffsetShown(YZ), 12.5);
    // Setting YZ moves only YZ; XY stays at its middle.
    EXPECT_DOUBLE_EQ(view.planeOffsetShown(XY), 2);
    // A new mesh forgets the plane and the section.
    SliceResult s;
    s.openChains = 2;
    view.setSection(s);
    // Reloading clears both the plane and the section, so openChains is back to 0.
    view.setMesh(&mesh, {});
    EXPECT_FALSE(view.planeSet());
    EXPECT_EQ(view.section().openChains, 0);
}

TEST_F(MeshViewTest, CameraFollowsTheMouseAndTheWheelWithinLimits)
{
    view.setMesh(&mesh, {});
    const double diagonal = mesh.bounds().size();
    // The start distance is 1.9 times the bounds size, aimed at the box centre.
    EXPECT_DOUBLE_EQ(view.distance(), 1.9 * diagonal);
    EXPECT_EQ(view.center(), QVector3D(10, 5, 2));
    // The model's centre projects to the middle of the widget.
    const QPointF mid = view.project(QVector3D(10, 5, 2));
    EXPECT_NEAR(mid.x(), 400, 1e-3);
    EXPECT_NEAR(mid.y(), 300, 1e-3);

    mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, {100, 100});
    QMouseEvent drag(QEvent::MouseMove, QPointF(200, 100), view.mapToGlobal(QPointF(200, 100)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &drag);
    // A 100 px drag to the right turns yaw from -35 to 5, which is 0.4 degrees per pixel.
    EXPECT_DOUBLE_EQ(view.yaw(), -35 + 40);
    QMouseEvent down(QEvent::MouseMove, QPointF(200, 2000), view.mapToGlobal(QPointF(200, 2000)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &down);
    // The 1900 px drag down would go far past vertical; pitch is clamped at 89.
    EXPECT_DOUBLE_EQ(view.pitch(), 89);
    mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, {200, 2000});

    // A right-button drag changes nothing.
    mouse(view, QEvent::MouseButtonPress, Qt::RightButton, {100, 100});
    QMouseEvent right(QEvent::MouseMove, QPointF(300, 300), view.mapToGlobal(QPointF(300, 300)), Qt::NoButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &right);
    // Yaw is still 5 from the left drag above, because the right button does not rotate.
    EXPECT_DOUBLE_EQ(view.yaw(), 5);

    // Panning moves the centre so that the model follows the pointer.
    view.resetCamera();
    mouse(view, QEvent::MouseButtonPress, Qt::MiddleButton, {400, 300});
    QMouseEvent pan(QEvent::MouseMove, QPointF(450, 300), view.mapToGlobal(QPointF(450, 300)), Qt::NoButton,
                    Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &pan);
    const QPointF moved = view.project(QVector3D(10, 5, 2));
    // A 50 px middle-button drag moves the projected centre by the same 50 px, within one pixel.
    EXPECT_NEAR(moved.x(), 450, 1.0);
    EXPECT_NEAR(moved.y(), 300, 1.0);

    view.resetCamera();
    wheel(view, 120);
    // One notch in multiplies the distance by 0.87.
    EXPECT_NEAR(view.distance(), 1.9 * diagonal * 0.87, 1e-9);
    for (int i = 0; i < 100; ++i)
        wheel(view, 120);
    // 0.87 raised to the 101st power is far below 0.05, so the distance stops at the 0.05 × size
    // limit; 100 notches out stop at the 20 × size limit.
    EXPECT_DOUBLE_EQ(view.distance(), 0.05 * diagonal);
    for (int i = 0; i < 100; ++i)
        wheel(view, -120);
    EXPECT_DOUBLE_EQ(view.distance(), 20 * diagonal);
}

TEST_F(MeshViewTest, ClicksPickTheNearestPlaneAndDragsDoNot)
{
    view.setMesh(&mesh, {});
    QSignalSpy spy(&view, &MeshView::planeClicked);
    // Seen from almost straight above, a point of the XY rectangle away from the other two
    // planes lies on XY alone.
    mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, {0, 0});
    QMouseEvent up(QEvent::MouseMove, QPointF(0, 1000), view.mapToGlobal(QPointF(0, 1000)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &up);
    mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, {0, 1000});
    ASSERT_DOUBLE_EQ(view.pitch(), 89);
    EXPECT_EQ(spy.count(), 0);  // that was a drag

    const QPoint onXY = view.project(QVector3D(16, 8, 2)).toPoint();
    EXPECT_EQ(view.pickPlane(onXY), XY);
    // 3 right and 1 down is still a click; 3 and 2 is a drag.
    mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, onXY - QPoint(3, 1));
    QMouseEvent small(QEvent::MouseMove, QPointF(onXY), view.mapToGlobal(QPointF(onXY)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &small);
    mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, onXY);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).value<SlicePlane>(), XY);
    mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, onXY - QPoint(3, 2));
    QCoreApplication::sendEvent(&view, &small);
    mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, onXY);
    EXPECT_EQ(spy.count(), 0);
    // Alt+left pans and never picks; a click beside every rectangle picks nothing.
    mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, onXY, Qt::AltModifier);
    mouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, onXY, Qt::AltModifier);
    EXPECT_EQ(spy.count(), 0);
    // A point beside every rectangle picks nothing, which is reported as -1.
    EXPECT_EQ(view.pickPlane(QPoint(2, 2)), -1);
}

TEST_F(MeshViewTest, TranslucentBodiesGoToTheSecondPass)
{
    Mesh three = boxes({{Vec3{0, 0, 0}, Vec3{1, 1, 1}}, {Vec3{2, 0, 0}, Vec3{3, 1, 1}}, {Vec3{4, 0, 0}, Vec3{5, 1, 1}}});
    // Two colours for three bodies: alpha 254 sends the first body to the translucent pass, while
    // the second body and the body with no colour go to the opaque pass. Each body has 12 × 3 = 36
    // vertices, giving 72 and 36.
    view.setMesh(&three, {QColor(255, 0, 0, 254), QColor(0, 255, 0, 255)});
    EXPECT_EQ(view.passVertexCounts(), (std::array<int, 2>{72, 36}));
    view.setBodyColors({QColor(255, 0, 0), QColor(0, 255, 0, 50), QColor(0, 0, 255, 10)});
    // New colours move bodies between passes without a new mesh: one opaque and two translucent
    // bodies give 36 and 72.
    EXPECT_EQ(view.passVertexCounts(), (std::array<int, 2>{36, 72}));
    view.setMesh(nullptr, {});
    EXPECT_EQ(view.passVertexCounts(), (std::array<int, 2>{0, 0}));
}

// Needs a display with OpenGL; CTest runs it under Xvfb.
TEST(MeshViewRender, DISABLED_DrawsTheModelOverTheBackground)
{
    meshUiApplication();
    // The offscreen platform has no display to draw on, so the test skips itself there.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no display";
    setEnglish(true);
    Mesh mesh = boxes({{Vec3{0, 0, 0}, Vec3{20, 10, 4}}});
    MeshView view;
    view.resize(400, 300);
    view.setMesh(&mesh, {QColor(255, 0, 0)});
    view.show();
    QCoreApplication::processEvents();
    const QImage image = view.grabFramebuffer();
    ASSERT_FALSE(image.isNull());
    const QColor corner = image.pixelColor(2, 2);
    // The corner shows only the background colour; the model's centre must be clearly red.
    EXPECT_EQ(corner, QColor(10, 14, 22));
    const QPoint middle = view.project(QVector3D(10, 5, 2)).toPoint();
    const QColor model = image.pixelColor(middle);
    EXPECT_GT(model.red(), 60);
    EXPECT_GT(model.red(), 2 * model.blue());
}
