/*
 * Provides the designer's whole style sheet as one raw string, forwards dialog fitting to the
 * shared theme, and implements WheelGuard, an event filter on the application object. Many rules
 * select widgets by dynamic boolean properties, so a label becomes a heading or muted text, or a
 * button an accent button, by setting such a property to true before the widget is polished.
 * WheelGuard is installed once and sees the events of every object in the application's thread;
 * for spin boxes, combo boxes and sliders, but not scroll bars, it replaces wheel focus with
 * strong focus and refuses wheel events while the control lacks focus, so turning the wheel over a
 * form scrolls the page instead of changing a value.
 */
#include "dtheme.h"

#include "theme.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>

namespace dtheme {
namespace {

// Property selectors such as [h1="true"] are matched when a widget is polished, so a property
// changed on a widget already shown takes effect only after its style is polished again. The font
// list is tried left to right and the first family present on the system is used. The arrow images
// of spin boxes and combo boxes are loaded from resource paths, so those resources must be built
// into the program or the arrows stay blank. Labels inside cards get a transparent background so
// that they show the card's background rather than the general widget background.
const char kStyleSheet[] = R"QSS(
QWidget { background: #0a0e16; color: #e7eef7; font-family: 'Inter', 'Segoe UI', -apple-system, 'SF Pro Text', 'Helvetica Neue', 'Cantarell', 'Noto Sans', 'DejaVu Sans', sans-serif; font-size: 10pt; }
QLabel { background: transparent; }
QLabel[h1="true"] { font-size: 22pt; font-weight: 700; }
QLabel[h2="true"] { font-size: 13pt; font-weight: 600; color: #e7eef7; }
QLabel[dim="true"] { color: #9fb0c8; }
QLabel[mute="true"] { color: #6c7d97; }
QLabel:disabled { color: #6c7d97; }

QFrame[card="true"] { background: #131a28; border: 1px solid #243049; border-radius: 12px; }
QFrame[card="true"] QLabel { background: transparent; }
QFrame[hline="true"] { background: #243049; max-height: 1px; border: none; }

QMenuBar { background: #131a28; border-bottom: 1px solid #243049; }
QMenuBar::item { padding: 5px 10px; background: transparent; }
QMenuBar::item:selected { background: #1b2436; color: #34e3c4; }
QMenu { background: #131a28; border: 1px solid #243049; padding: 4px; }
QMenu::item { padding: 5px 26px 5px 22px; }
QMenu::item:selected { background: #1b2436; color: #34e3c4; }
QMenu::item:disabled { color: #6c7d97; }
QMenu::separator { height: 1px; background: #243049; margin: 4px 8px; }
QToolBar { background: #131a28; border: 1px solid #243049; border-radius: 8px; padding: 3px; spacing: 3px; }
QToolBar::separator { background: #243049; width: 1px; margin: 3px 5px; }
QStatusBar { background: #131a28; border-top: 1px solid #243049; color: #9fb0c8; }

QGroupBox { background: transparent; border: 1px solid #243049; border-radius: 12px; margin-top: 18px; padding: 12px 10px 10px 10px; }
QGroupBox::title { subcontrol-origin: margin; left: 12px; padding: 0 6px; color: #34e3c4; }

QLineEdit, QAbstractSpinBox, QComboBox, QPlainTextEdit, QTextEdit, QTextBrowser, QListWidget, QTreeWidget, QTableWidget { background: #0a0e16; border: 1px solid #243049; border-radius: 8px; padding: 4px 6px; selection-background-color: #34e3c4; selection-color: #06231e; }
QLineEdit:focus, QAbstractSpinBox:focus, QComboBox:focus, QPlainTextEdit:focus, QTextEdit:focus, QListWidget:focus, QTreeWidget:focus, QTableWidget:focus { border: 1px solid #34e3c4; }
QLineEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: #6c7d97; background: #10151f; }
QListWidget::item, QTreeWidget::item { padding: 3px 2px; border-radius: 6px; }
QListWidget::item:hover, QTreeWidget::item:hover { background: #1b2436; }
QListWidget::item:selected, QTreeWidget::item:selected { background: #1b2436; color: #34e3c4; }
QAbstractSpinBox { padding-right: 22px; }
QAbstractSpinBox::up-button { subcontrol-origin: border; subcontrol-position: top right; width: 20px; background: #131a28; border-left: 1px solid #243049; border-top-right-radius: 8px; }
QAbstractSpinBox::down-button { subcontrol-origin: border; subcontrol-position: bottom right; width: 20px; background: #131a28; border-left: 1px solid #243049; border-bottom-right-radius: 8px; }
QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover { background: #1b2436; }
QAbstractSpinBox::up-button:pressed, QAbstractSpinBox::down-button:pressed { background: #34e3c4; }
QAbstractSpinBox::up-arrow { image: url(:/icons/resources/arrow_up.svg); width: 9px; height: 6px; }
QAbstractSpinBox::down-arrow { image: url(:/icons/resources/arrow_down.svg); width: 9px; height: 6px; }
QComboBox::drop-down { border: none; width: 22px; }
QComboBox::down-arrow { image: url(:/icons/resources/arrow_down.svg); width: 9px; height: 6px; }
QComboBox QAbstractItemView { background: #131a28; border: 1px solid #243049; selection-background-color: #1b2436; selection-color: #34e3c4; }
QTableWidget { alternate-background-color: #111827; gridline-color: #1b2436; }
QHeaderView::section { background: #131a28; color: #9fb0c8; border: none; border-right: 1px solid #243049; border-bottom: 1px solid #243049; padding: 4px 6px; }

QPushButton { background: #1b2436; border: 1px solid #243049; border-radius: 8px; padding: 6px 14px; min-width: 76px; }
QPushButton:hover, QPushButton:default { border: 1px solid #34e3c4; }
QPushButton:pressed { background: #243049; }
QPushButton:disabled { color: #6c7d97; background: #10151f; }
QPushButton[accent="true"] { background: #34e3c4; color: #06231e; border: 1px solid #34e3c4; font-weight: 700; }
QPushButton[accent="true"]:hover { background: #5cebd1; }
QPushButton[accent="true"]:disabled { background: #1e3f39; border: 1px solid #1e3f39; color: #4d6b66; }

QToolButton { background: transparent; border: 1px solid transparent; border-radius: 7px; padding: 3px; }
QToolButton:hover { border: 1px solid #34e3c4; }
QToolButton:checked { background: #1b2436; border: 1px solid #34e3c4; color: #34e3c4; }
QToolButton:disabled { color: #6c7d97; }
QToolButton[tool="true"] { background: #1b2436; border: 1px solid #243049; border-radius: 8px; padding: 5px 8px; text-align: left; }
QToolButton[tool="true"]:hover { border: 1px solid #34e3c4; }
QToolButton[tool="true"]:checked { background: #34e3c4; border: 1px solid #34e3c4; color: #06231e; }

QCheckBox, QRadioButton { background: transparent; spacing: 7px; }
QCheckBox::indicator, QRadioButton::indicator { width: 15px; height: 15px; }
QCheckBox::indicator { background: #0a0e16; border: 1px solid #6c7d97; border-radius: 4px; }
QCheckBox::indicator:checked { background: #34e3c4; border: 1px solid #34e3c4; }
QRadioButton::indicator { background: #0a0e16; border: 1px solid #6c7d97; border-radius: 8px; }
QRadioButton::indicator:checked { background: #34e3c4; border: 3px solid #0a0e16; width: 11px; height: 11px; }
QCheckBox:disabled, QRadioButton:disabled { color: #6c7d97; }
QAbstractItemView::indicator { width: 14px; height: 14px; background: #0a0e16; border: 1px solid #9fb0c8; border-radius: 4px; }
QAbstractItemView::indicator:checked { background: #34e3c4; border: 1px solid #34e3c4; }
QAbstractItemView::indicator:indeterminate { background: #1e3f39; border: 1px solid #34e3c4; }

QScrollArea { border: none; background: transparent; }
QScrollBar:vertical { background: #0a0e16; width: 12px; margin: 0; }
QScrollBar:horizontal { background: #0a0e16; height: 12px; margin: 0; }
QScrollBar::handle { background: #243049; border-radius: 6px; }
QScrollBar::handle:vertical { min-height: 26px; }
QScrollBar::handle:horizontal { min-width: 26px; }
QScrollBar::handle:hover { background: #34506b; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QSplitter::handle { background: #243049; }

QTabBar::tab { background: #131a28; border: 1px solid #243049; padding: 5px 12px; margin-right: 2px; border-top-left-radius: 8px; border-top-right-radius: 8px; }
QTabBar::tab:selected { color: #34e3c4; }

QPlainTextEdit#previewText { font-family: 'JetBrains Mono', 'Consolas', monospace; font-size: 9pt; }

QToolTip { background: #131a28; color: #e7eef7; border: 1px solid #34e3c4; border-radius: 6px; padding: 5px; }
)QSS";

}  // namespace

// A new QString is built on each call; qMain calls it once and sets the result on the application.
QString styleSheet() { return QString::fromUtf8(kStyleSheet); }

// The suite's fitting already follows the designer's rule; one place keeps them alike.
void fitToScreen(QWidget* w) { theme::fitToScreen(w); }

}  // namespace dtheme

void WheelGuard::install()
{
    // The static pointer makes later calls return at once; a call made before the application
    // object exists also returns, but leaves the guard uninstalled so a later call can still put
    // it in place.
    static WheelGuard* guard = nullptr;
    if (guard || !QCoreApplication::instance())
        return;
    // Parented to the application object, so the guard lives exactly as long as the application
    // does.
    guard = new WheelGuard(QCoreApplication::instance());
    // A filter on the application object receives events for all objects before they are
    // delivered, which is what lets one guard cover every control without being installed on each.
    QCoreApplication::instance()->installEventFilter(guard);
}

bool WheelGuard::eventFilter(QObject* obj, QEvent* ev)
{
    // QScrollBar derives from QAbstractSlider, so it is excluded explicitly; without that, scroll
    // bars would stop reacting to the wheel until clicked.
    const bool valueControl = (qobject_cast<QAbstractSpinBox*>(obj) || qobject_cast<QComboBox*>(obj) ||
                               qobject_cast<QAbstractSlider*>(obj)) &&
                              !qobject_cast<QScrollBar*>(obj);
    if (valueControl) {
        auto* w = static_cast<QWidget*>(obj);
        // Polish comes before a widget is first shown. With wheel focus, a wheel turn over the
        // control would give it focus and it would then take the scroll; strong focus still allows
        // focusing by click and Tab. Controls with any other policy keep it.
        if (ev->type() == QEvent::Polish && w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        // Returning true keeps the event from the control, and ignoring it lets the application
        // pass it on to the parents; both are needed, because an accepted event would stop there
        // and the page would not scroll.
        if (ev->type() == QEvent::Wheel && !w->hasFocus()) {
            // Not accepted: the scroll area around it scrolls instead.
            ev->ignore();
            return true;
        }
    }
    // Every other event, and every event of other objects, takes the default path.
    return QObject::eventFilter(obj, ev);
}
