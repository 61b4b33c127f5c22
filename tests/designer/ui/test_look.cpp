// The designer's look: dialog fitting and the wheel filter, driven through real events.
#include "dtheme.h"
#include "ui_fixtures.h"

#include <cmath>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace {

// The size hint of 10000 by 10000 is larger than any screen, which forces fitToScreen to cut the
// dialog.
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
    // Width is 95 % and height 88 % of the available area, truncated by int. For example, an area
    // 1920 wide gives 1824.
    EXPECT_EQ(d.width(), int(area.width() * 0.95));
    EXPECT_EQ(d.height(), int(area.height() * 0.88));
    EXPECT_GE(d.x(), area.left());
    EXPECT_GE(d.y(), area.top());
    dtheme::fitToScreen(nullptr);  // ignored
}

// WCAG contrast ratio of two colours.
double contrast(QColor a, QColor b)
{
    const auto lum = [](QColor c) {
        // Turns an sRGB channel in 0..1 into linear light. Values at or below 0.03928 are divided
        // by 12.92; the rest go through ((v + 0.055) / 1.055)^2.4.
        const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    // Lighter over darker, each plus 0.05, so the ratio runs from 1 for equal colours to 21: white
    // against black gives 1.05 / 0.05 = 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

TEST(Look, CheckBoxesOfListsStandOutOnTheDarkList)
{
    uitest::app();
    QListWidget list;
    list.setStyleSheet(dtheme::styleSheet());
    for (const Qt::CheckState state : {Qt::Unchecked, Qt::Checked}) {
        auto* item = new QListWidgetItem(QString(), &list);  // no text: only the box is drawn
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(state);
    }
    // No focus and no current item, so no focus frame or selection colour is drawn over the boxes
    // being measured.
    list.setFocusPolicy(Qt::NoFocus);
    list.setCurrentItem(nullptr);
    list.resize(240, 120);
    list.show();
    QCoreApplication::processEvents();
    const QImage picture = list.viewport()->grab().toImage();
    for (int row = 0; row < list.count(); ++row) {
        const QRect r = list.visualItemRect(list.item(row));
        // The background is sampled at the middle of the viewport's bottom edge, below the two
        // short rows in a list 120 high.
        const QColor background = picture.pixelColor(picture.width() / 2, picture.height() - 4);
        double best = 1.0;
        // Scans the leftmost 40 pixels of the row, where the check box is drawn, and keeps the
        // highest contrast of any pixel. The row passes at the WCAG text level of 4.5.
        for (int x = r.left(); x < r.left() + 40 && x < picture.width(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                best = std::max(best, contrast(picture.pixelColor(x, y), background));
        EXPECT_GE(best, 4.5) << "row " << row;
    }
}

TEST(Look, TheProgramIconIsAResourceOfItsOwn)
{
    uitest::app();
    // The application icon must load into a real 32 by 32 pixmap. The two arrows only need to be
    // present among the resources.
    EXPECT_FALSE(QIcon(QStringLiteral(":/icons/resources/app.ico")).pixmap(32, 32).isNull());
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/resources/arrow_up.svg")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/resources/arrow_down.svg")));
}

// True when the event came back accepted.
bool wheel(QWidget* w, int delta)
{
    // The centre of the widget in its own coordinates, also mapped to global for the event.
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    // Vertical delta only. A delta of 120 is one notch, and a negative delta scrolls down.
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
    // A 3000 px gap makes the content far taller than the 200 px area, so the scroll bar gets a
    // range, as asserted below.
    layout->addSpacing(3000);
    area.setWidget(content);
    area.resize(300, 200);
    area.show();
    QCoreApplication::processEvents();
    first->setFocus();
    QCoreApplication::processEvents();
    ASSERT_FALSE(spin->hasFocus());
    ASSERT_GT(area.verticalScrollBar()->maximum(), 0);
    // StrongFocus takes focus by tab or click but not by wheel, so the wheel alone cannot give the
    // spin box focus.
    EXPECT_EQ(spin->focusPolicy(), Qt::StrongFocus);

    // Left unaccepted, the event goes on to the scrolled page.
    EXPECT_FALSE(wheel(spin, -120));
    // The unfocused spin box must not turn the wheel into a value change.
    EXPECT_EQ(spin->value(), 50);

    const int scrolled = area.verticalScrollBar()->value();
    wheel(area.verticalScrollBar(), -120);  // scroll bars are never held back
    // The bar's value must rise, both from the bar itself and from the viewport below.
    EXPECT_GT(area.verticalScrollBar()->value(), scrolled);
    wheel(area.viewport(), -120);
    EXPECT_GT(area.verticalScrollBar()->value(), scrolled + 1);

    area.activateWindow();
    spin->setFocus();
    QCoreApplication::processEvents();
    // The focused case is checked only when setFocus actually took effect, since activating the
    // window may not hand over focus.
    if (spin->hasFocus()) {
        wheel(spin, 120);
        EXPECT_NE(spin->value(), 50);
    }
}


// Unchecked check boxes and radio buttons stand out from the page and from a card: their
// outline has at least 3 : 1 contrast against what is behind them.
TEST(Look, UncheckedBoxesAndRadioButtonsCanBeSeen)
{
    uitest::app();
    // Two backgrounds are tried, for the page and for a card, as the comment above says.
    for (const char* behind : {"#0a0e16", "#131a28"}) {
        QWidget page;
        // The extra rule paints the page's background by its object name, set on the next line.
        page.setStyleSheet(dtheme::styleSheet() + QStringLiteral("QWidget#page { background: %1; }").arg(behind));
        page.setObjectName("page");
        auto* layout = new QVBoxLayout(&page);
        auto* box = new QCheckBox;
        auto* radio = new QRadioButton;
        layout->addWidget(box);
        layout->addWidget(radio);
        page.resize(120, 80);
        page.show();
        QCoreApplication::processEvents();
        for (QAbstractButton* b : {static_cast<QAbstractButton*>(box), static_cast<QAbstractButton*>(radio)}) {
            // Grabs only the button's own rectangle, so the scan starts at its indicator.
            const QImage picture = page.grab(b->geometry()).toImage();
            const QColor background(behind);
            double best = 1.0;
            // Scans at most the leftmost 24 pixels, where the indicator sits. The WCAG level for
            // non-text parts is 3 : 1.
            for (int x = 0; x < std::min(24, picture.width()); ++x)
                for (int y = 0; y < picture.height(); ++y)
                    best = std::max(best, contrast(picture.pixelColor(x, y), background));
            EXPECT_GE(best, 3.0) << b->metaObject()->className() << " on " << behind;
        }
    }
}

}  // namespace
