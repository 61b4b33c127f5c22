// The designer's look: dialog fitting and the wheel filter, driven through real events.
#include "dtheme.h"
#include "ui_fixtures.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace {

class Huge : public QDialog {
public:
    QSize sizeHint() const override { return QSize(10000, 10000); }
};

TEST(Look, ADialogLargerThanTheScreenIsCutAndKeptOnIt)
{
    uitest::app();
    Huge d;
    dtheme::fitToScreen(&d);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(d.width(), int(area.width() * 0.95));
    EXPECT_EQ(d.height(), int(area.height() * 0.88));
    EXPECT_GE(d.x(), area.left());
    EXPECT_GE(d.y(), area.top());
    dtheme::fitToScreen(nullptr);  // ignored
}

// True when the event came back accepted.
bool wheel(QWidget* w, int delta)
{
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // As from the window system: only such wheel events travel on to the parents.
    QSpontaneKeyEvent::setSpontaneous(&e);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

TEST(Look, TheWheelScrollsTheFormUntilTheSpinBoxHasFocus)
{
    uitest::app();
    WheelGuard::install();
    WheelGuard::install();  // a second call installs nothing more
    QScrollArea area;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* first = new QLineEdit;  // holds the focus, as another field of a form would
    layout->addWidget(first);
    auto* spin = new QDoubleSpinBox;
    spin->setRange(0, 100);
    spin->setValue(50);
    layout->addWidget(spin);
    layout->addSpacing(3000);
    area.setWidget(content);
    area.resize(300, 200);
    area.show();
    QCoreApplication::processEvents();
    first->setFocus();
    QCoreApplication::processEvents();
    ASSERT_FALSE(spin->hasFocus());
    ASSERT_GT(area.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(spin->focusPolicy(), Qt::StrongFocus);

    // Left unaccepted, the event goes on to the scrolled page.
    EXPECT_FALSE(wheel(spin, -120));
    EXPECT_EQ(spin->value(), 50);

    const int scrolled = area.verticalScrollBar()->value();
    wheel(area.verticalScrollBar(), -120);  // scroll bars are never held back
    EXPECT_GT(area.verticalScrollBar()->value(), scrolled);
    wheel(area.viewport(), -120);
    EXPECT_GT(area.verticalScrollBar()->value(), scrolled + 1);

    area.activateWindow();
    spin->setFocus();
    QCoreApplication::processEvents();
    if (spin->hasFocus()) {
        wheel(spin, 120);
        EXPECT_NE(spin->value(), 50);
    }
}

}  // namespace
