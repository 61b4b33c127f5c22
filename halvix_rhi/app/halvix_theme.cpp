/*
 * Sets up the viewer's look on top of the shared theme: a dark Qt style sheet held as one raw
 * string, the Fusion style, a pixel-sized application font, and a palette whose colours repeat the
 * sheet's own. apply() must run once the QApplication exists, and it calls the shared apply()
 * first, because uiFont and monoFont ask for families that the shared set-up makes available. The
 * style sheet is set last. Its rules win for every widget part they match, and the palette still
 * serves whatever the sheet leaves unstyled, such as disabled text roles and painting that reads
 * palette roles directly.
 */
#include "halvix_theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "theme.h"

namespace theme {

namespace {

// One sheet covers the whole application. Variants keyed on dynamic properties (textButton, dim,
// mute, mono, h1, accent) apply only while the widget's property is true, and in Qt a property
// changed after polishing needs a re-polish to show. Pictures come from the :/ui resource prefix.
// The indicator sizes are balanced: an unchecked radio indicator is 16 px plus a 1 px border on
// each side (18 px), and a checked one is 10 px plus a 4 px border of the window colour on each
// side (also 18 px). It therefore turns into a ring with a dot without changing size. The 22 px
// spin box padding leaves room for its 20 px buttons, and the zero-sized add-line and sub-line
// hide the scroll bar arrows.
const char kStyleSheet[] = R"QSS(
QWidget { background: #0a0e16; color: #e7eef7; font-family: 'Inter'; font-size: 13px; }
QMainWindow::separator { background: #243049; width: 1px; height: 1px; }
QMenuBar { background: #0e1320; border-bottom: 1px solid #243049; padding: 2px 4px; }
QMenuBar::item { background: transparent; padding: 6px 12px; border-radius: 8px; }
QMenuBar::item:selected { background: #1a2335; color: #34e3c4; }
QMenuBar::item:pressed { background: #243049; color: #34e3c4; }
QMenu { background: #131a28; border: 1px solid #243049; border-radius: 10px; padding: 6px; }
QMenu::item { padding: 7px 28px 7px 30px; border-radius: 6px; background: transparent; }
QMenu::item:selected { background: #243049; color: #34e3c4; }
QMenu::item:disabled { color: #4a5568; }
QMenu::separator { height: 1px; background: #243049; margin: 4px 8px; }
QMenu::icon { padding-left: 8px; }
QMenu::indicator { width: 14px; height: 14px; left: 8px; }
QMenu::indicator:non-exclusive:unchecked { border: 1px solid #3a4a6b; border-radius: 4px; background: #0a0e16; }
QMenu::indicator:non-exclusive:checked { border: 1px solid #34e3c4; border-radius: 4px; background: #34e3c4; image: url(:/ui/check.svg); }
QMenu::indicator:exclusive:unchecked { border: 1px solid #3a4a6b; border-radius: 7px; background: #0a0e16; }
QMenu::indicator:exclusive:checked { border: 4px solid #0a0e16; border-radius: 7px; background: #34e3c4; }
QToolBar { background: #0e1320; border: none; border-bottom: 1px solid #243049; spacing: 3px; padding: 5px 6px; }
QToolBar::separator { background: #243049; width: 1px; margin: 4px 6px; }
QToolButton { background: #131a28; border: 1px solid #1d2740; border-radius: 8px; padding: 4px; color: #e7eef7; }
QToolButton:hover { border-color: #34e3c4; background: #1a2335; }
QToolButton:pressed { background: #243049; }
QToolButton:checked { background: #173a37; border-color: #34e3c4; }
QToolButton:disabled { background: #10151f; border-color: #151c2b; }
QToolButton[textButton="true"] { padding: 4px 10px; }
QStatusBar { background: #0e1320; border-top: 1px solid #243049; color: #9fb0c8; }
QStatusBar::item { border: none; }
QStatusBar QLabel { color: #9fb0c8; padding: 0 8px; font-family: 'JetBrains Mono'; font-size: 12px; }
QMdiArea { background: #0a0e16; }
QMdiSubWindow { background: #0a0e16; border: 1px solid #243049; }
QTabWidget::pane { border: 1px solid #243049; border-radius: 12px; top: -1px; background: #0e1320; }
QTabBar::tab { background: #131a28; border: 1px solid #243049; border-bottom: none; padding: 8px 16px; margin-right: 4px; border-top-left-radius: 10px; border-top-right-radius: 10px; color: #9fb0c8; }
QTabBar::tab:selected { background: #0e1320; color: #34e3c4; font-weight: 600; }
QTabBar::tab:hover { color: #e7eef7; }
QGroupBox { background: #131a28; border: 1px solid #243049; border-radius: 12px; margin-top: 18px; padding: 12px 10px 10px 10px; font-weight: 600; }
QGroupBox::title { subcontrol-origin: margin; left: 12px; top: 0px; padding: 0 6px; color: #34e3c4; background: transparent; }
QGroupBox * { background: transparent; }
QGroupBox QLineEdit, QGroupBox QDoubleSpinBox, QGroupBox QSpinBox, QGroupBox QComboBox { background: #0a0e16; }
QGroupBox QPushButton { background: #1a2335; }
QLabel { background: transparent; }
QLabel[dim="true"] { color: #9fb0c8; }
QLabel[mute="true"] { color: #6c7d97; }
QLabel[mono="true"] { font-family: 'JetBrains Mono'; }
QLabel[h1="true"] { font-size: 22px; font-weight: 800; }
QLineEdit, QDoubleSpinBox, QSpinBox, QComboBox, QPlainTextEdit, QTextEdit { background: #0a0e16; border: 1px solid #243049; border-radius: 10px; padding: 5px 8px; selection-background-color: #34e3c4; selection-color: #0a0e16; }
QLineEdit:focus, QDoubleSpinBox:focus, QSpinBox:focus, QComboBox:focus { border: 1px solid #34e3c4; }
QLineEdit:disabled, QDoubleSpinBox:disabled, QSpinBox:disabled, QComboBox:disabled { color: #6c7d97; background: #10151f; }
QLineEdit[readOnly="true"] { color: #9fb0c8; background: #10151f; }
QAbstractSpinBox { padding-right: 22px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: border; background: #131a28; border-left: 1px solid #243049; width: 20px; }
QAbstractSpinBox::up-button { subcontrol-position: top right; border-top-right-radius: 10px; border-bottom: 1px solid #243049; margin: 1px 1px 0 0; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; border-bottom-right-radius: 10px; margin: 0 1px 1px 0; }
QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover { background: #1b2436; }
QAbstractSpinBox::up-arrow { image: url(:/ui/arrow_up.svg); width: 9px; height: 6px; }
QAbstractSpinBox::down-arrow { image: url(:/ui/arrow_down.svg); width: 9px; height: 6px; }
QComboBox::drop-down { border: none; width: 22px; }
QComboBox::down-arrow { image: url(:/ui/arrow_down.svg); width: 9px; height: 6px; margin-right: 8px; }
QComboBox QAbstractItemView { background: #131a28; border: 1px solid #243049; selection-background-color: #243049; outline: none; }
QPushButton { background: #131a28; border: 1px solid #243049; border-radius: 10px; padding: 7px 16px; color: #e7eef7; }
QPushButton:hover { border-color: #34e3c4; }
QPushButton:pressed { background: #0f1520; }
QPushButton:disabled { color: #6c7d97; border-color: #1a2233; }
QPushButton:default, QPushButton[accent="true"] { background: #34e3c4; color: #06231e; border: none; font-weight: 700; }
QPushButton:default:hover, QPushButton[accent="true"]:hover { background: #5cebd1; }
QCheckBox, QRadioButton { spacing: 8px; background: transparent; }
QCheckBox:disabled, QRadioButton:disabled { color: #6c7d97; }
QCheckBox::indicator, QRadioButton::indicator { width: 16px; height: 16px; }
QCheckBox::indicator { border: 1px solid #3a4a6b; border-radius: 4px; background: #0a0e16; }
QCheckBox::indicator:checked { background: #34e3c4; border-color: #34e3c4; image: url(:/ui/check.svg); }
QRadioButton::indicator { border: 1px solid #3a4a6b; border-radius: 8px; background: #0a0e16; }
QRadioButton::indicator:checked { background: #34e3c4; border: 4px solid #0a0e16; border-radius: 9px; width: 10px; height: 10px; }
QSlider::groove:horizontal { height: 4px; background: #243049; border-radius: 2px; }
QSlider::sub-page:horizontal { background: #34e3c4; border-radius: 2px; }
QSlider::sub-page:horizontal:disabled { background: #3a4a6b; }
QSlider::handle:horizontal { background: #e7eef7; border: 2px solid #34e3c4; width: 12px; height: 12px; margin: -6px 0; border-radius: 8px; }
QSlider::handle:horizontal:disabled { background: #3a4a6b; border-color: #3a4a6b; }
QScrollBar:vertical, QScrollBar:horizontal { background: transparent; width: 10px; height: 10px; margin: 0; }
QScrollBar::handle:vertical, QScrollBar::handle:horizontal { background: #243049; border-radius: 5px; min-height: 30px; min-width: 30px; }
QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover { background: #34e3c4; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QDockWidget { color: #e7eef7; titlebar-close-icon: none; }
QDockWidget::title { background: #0e1320; padding: 6px 10px; border-bottom: 1px solid #243049; text-align: left; }
QTableWidget, QListWidget, QTreeWidget { background: #0e1320; border: 1px solid #243049; border-radius: 10px; gridline-color: #1a2335; outline: none; }
QHeaderView::section { background: #131a28; color: #9fb0c8; border: none; border-bottom: 1px solid #243049; padding: 4px 6px; }
QToolTip { background: #131a28; color: #e7eef7; border: 1px solid #243049; padding: 6px 8px; }
QDialog { background: #0e1320; }
)QSS";

}  // namespace

// Builds a new QString from the UTF-8 array on every call, reading up to the array's terminating
// zero.
QString halvixStyleSheet() { return QString::fromUtf8(kStyleSheet); }

// setPixelSize overrides any point size, so text keeps the same size in logical pixels on every
// screen. The weight is cast straight to Qt 6's QFont::Weight scale (100..900), where 400 is
// Normal, 600 DemiBold and 700 Bold.
QFont uiFont(int pixelSize, int weight) {
  QFont f(uiFontFamily());
  f.setPixelSize(pixelSize);
  f.setWeight(QFont::Weight(weight));
  return f;
}

// The Monospace style hint lets font matching fall back to some fixed-width face when the
// requested family is missing, so columns of numbers stay aligned.
QFont monoFont(int pixelSize, int weight) {
  QFont f(monoFontFamily());
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(pixelSize);
  f.setWeight(QFont::Weight(weight));
  return f;
}

// The order matters: the shared set-up comes first, then the style, font and palette, and the
// sheet goes last so that its rules take precedence.
void apply(QApplication& app) {
  // The shared set-up registers the six fonts (their families are asked for below), sets the
  // number locale, the about box, the colour picker and the translated tool tips.
  apply();
  // Fusion draws widgets from palette roles, so the palette below shows wherever the style sheet
  // leaves a part unstyled.
  app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // Matches the sheet's 13 px base size, so widgets and text metrics the sheet does not reach use
  // the same size.
  app.setFont(uiFont(13, 400));
  // Starts from a default palette and overwrites only the roles listed below. Every other role
  // keeps Qt's default.
  QPalette pal;
  // These are the same values as the sheet's window background, main text, panel, accent and muted
  // colours, so palette-painted and sheet-painted parts match.
  const QColor window(0x0a, 0x0e, 0x16), text(0xe7, 0xee, 0xf7), panel(0x13, 0x1a, 0x28),
      accent(0x34, 0xe3, 0xc4), dim(0x6c, 0x7d, 0x97);
  // A local table of role and colour pairs lets a single loop set every listed role.
  const struct {
    QPalette::ColorRole role;
    QColor colour;
  } brushes[] = {{QPalette::Window, window},       {QPalette::WindowText, text},
                 {QPalette::Base, window},         {QPalette::AlternateBase, QColor(0x0e, 0x13, 0x20)},
                 {QPalette::Text, text},           {QPalette::Button, panel},
                 {QPalette::ButtonText, text},     {QPalette::Highlight, accent},
                 {QPalette::HighlightedText, window}, {QPalette::ToolTipBase, panel},
                 {QPalette::ToolTipText, text},    {QPalette::PlaceholderText, dim},
                 {QPalette::Link, accent}};
  // QPalette::All writes the Active, Inactive and Disabled groups at once. The next loop then
  // overrides only the disabled text roles, so it must run after this one.
  for (const auto& b : brushes) pal.setBrush(QPalette::All, b.role, b.colour);
  // Disabled text, window text and button text take the muted colour. A greyed control whose sheet
  // rule has no :disabled colour therefore still looks disabled.
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    pal.setBrush(QPalette::Disabled, role, dim);
  // Set before the sheet, so sheet rules override these colours where they match.
  app.setPalette(pal);
  app.setStyleSheet(halvixStyleSheet());
}

}  // namespace theme
