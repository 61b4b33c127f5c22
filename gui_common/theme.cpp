/*
 * Gives the program its dark look and provides a few helpers. apply loads the fonts and installs
 * the about box, colour picker, translation and on-screen hooks. It then sets the palette, the
 * tooltip font and filter, and the style sheet. The icon helpers look up SVG drawings under the
 * name set by setProgram and fall back to PNG files. fitToScreen sizes and centres a window on its
 * screen, and programRunning answers from a snapshot of /proc taken at most once a second.
 */
#include "theme.h"

#include "about.h"
#include "color_picker.h"
#include "common_dialogs.h"
#include "qori18n.h"
#include "screen_fit.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHelpEvent>
#include <QPalette>
#include <QScreen>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

#include <clocale>

namespace theme {

void loadFonts();  // program_identity.cpp

namespace {

// Shows every plain tooltip translated and on unwrapped lines.
class TipFilter : public QObject {
 public:
  using QObject::QObject;
  // Handles only tooltip events on widgets; all other events pass on unchanged. Empty and
  // rich-text tips also go to Qt's default handling. A plain tip is HTML-escaped, its newlines
  // become <br> and the text is wrapped in <nobr>. Returning true consumes the event, so the
  // default tooltip does not appear as well.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::ToolTip || !o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    const QString tip = qori18n::translate(w->toolTip());
    if (tip.isEmpty() || Qt::mightBeRichText(tip)) return false;
    QString html = tip.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(),
                       QStringLiteral("<nobr>") + html + QStringLiteral("</nobr>"), w, QRect(), -1);
    return true;
  }
};

// The style sheet keeps its comments in Russian: they are the house's notes to the designers.
const char kStyleSheet[] = R"QSS(
/* Основа: тёмный фон, светлый текст, шрифт интерфейса */
QWidget { background: #0a0e16; color: #e7eef7; font-family: 'Inter', 'Segoe UI', 'DejaVu Sans', sans-serif; font-size: 10pt; }

/* Главное окно: разделители, меню, панели инструментов */
QMainWindow::separator { background: #243049; width: 1px; height: 1px; }
QMenuBar { background: #131a28; border-bottom: 1px solid #243049; }
QMenuBar::item { padding: 5px 10px; background: transparent; }
QMenuBar::item:selected { background: #1b2436; color: #34e3c4; }
QMenu { background: #131a28; border: 1px solid #243049; padding: 4px; }
QMenu::item { padding: 5px 26px 5px 22px; }
QMenu::item:selected { background: #1b2436; color: #34e3c4; }
QMenu::item:disabled { color: #6c7d97; }
QMenu::separator { height: 1px; background: #243049; margin: 4px 8px; }
QToolBar { background: #131a28; border: none; border-bottom: 1px solid #243049; padding: 3px; spacing: 2px; }
QToolBar::separator { background: #243049; width: 1px; margin: 3px 5px; }

/* Кнопки панели: плитка нарисована в самой иконке, фон кнопки всегда прозрачный;
   при наведении только тонкая рамка, включённое состояние показывает рисунок "_on" */
QToolButton { background: transparent; border: 1px solid transparent; border-radius: 7px; padding: 1px; }
QToolButton:hover { border: 1px solid #34e3c4; }
QToolButton:pressed { background: #1b2436; border: 1px solid #34e3c4; }
QToolButton:checked, QToolButton:disabled { background: transparent; }

/* Строка состояния и многодокументная область */
QStatusBar { background: #131a28; border-top: 1px solid #243049; color: #9fb0c8; }
QStatusBar::item { border: none; }
QMdiArea { background: #070a10; }
QMdiSubWindow { background: #0a0e16; border: 1px solid #243049; }
QMdiSubWindow:!active { border: 1px solid #1b2436; }

/* Рамки групп прозрачны: в формах диалогов рамка создаётся после элементов внутри неё */
QGroupBox { background: transparent; border: 1px solid #243049; border-radius: 12px; margin-top: 18px; padding: 12px 10px 10px 10px; font-weight: 600; }
QGroupBox::title { subcontrol-origin: margin; left: 12px; top: 2px; padding: 0 6px; color: #34e3c4; }

/* Надписи; свойства dim и mute задают окна, которым нужен приглушённый текст */
QLabel { background: transparent; }
QLabel[dim="true"] { color: #9fb0c8; }
QLabel[mute="true"] { color: #6c7d97; }

/* Поля ввода, списки и таблицы */
QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox, QPlainTextEdit, QTextEdit, QListWidget, QTreeWidget, QTableWidget { background: #0a0e16; border: 1px solid #243049; border-radius: 8px; padding: 4px 6px; selection-background-color: #34e3c4; selection-color: #0a0e16; }
QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 1px solid #34e3c4; }
QLineEdit:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled, QComboBox:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: #6c7d97; background: #10151f; }
QComboBox::drop-down { border: none; width: 18px; }
QComboBox QAbstractItemView { background: #131a28; border: 1px solid #243049; selection-background-color: #1b2436; selection-color: #34e3c4; }
QHeaderView::section { background: #131a28; color: #9fb0c8; border: none; border-right: 1px solid #243049; border-bottom: 1px solid #243049; padding: 4px 6px; }

/* Кнопки */
QPushButton { background: #1b2436; border: 1px solid #243049; border-radius: 8px; padding: 6px 14px; min-width: 76px; }
QPushButton:hover, QPushButton:default { border: 1px solid #34e3c4; }
QPushButton:pressed { background: #243049; }
QPushButton:disabled { color: #6c7d97; background: #10151f; }

/* Флажки и переключатели */
QCheckBox, QRadioButton { background: transparent; spacing: 7px; }
QCheckBox::indicator, QRadioButton::indicator { width: 15px; height: 15px; }
QCheckBox::indicator { background: #0a0e16; border: 1px solid #243049; border-radius: 4px; }
QCheckBox::indicator:checked { background: #34e3c4; border: 1px solid #34e3c4; }
QRadioButton::indicator { background: #0a0e16; border: 1px solid #243049; border-radius: 8px; }
QRadioButton::indicator:checked { background: #34e3c4; border: 3px solid #0a0e16; }

/* Полосы прокрутки без стрелок */
QScrollBar:vertical { background: #0a0e16; width: 12px; margin: 0; }
QScrollBar:horizontal { background: #0a0e16; height: 12px; margin: 0; }
QScrollBar::handle { background: #243049; border-radius: 6px; }
QScrollBar::handle:vertical { min-height: 26px; }
QScrollBar::handle:horizontal { min-width: 26px; }
QScrollBar::handle:hover { background: #34506b; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

/* Вкладки */
QTabBar::tab { background: #131a28; border: 1px solid #243049; padding: 5px 12px; margin-right: 2px; border-top-left-radius: 8px; border-top-right-radius: 8px; }
QTabBar::tab:selected { color: #34e3c4; border-bottom: 1px solid #0a0e16; }

/* Диалоги из форм: элементы стоят по координатам, рассчитанным на шрифт 8 пунктов,
   поэтому внутри диалогов тот же размер и минимальные отступы, иначе подписи не помещаются.
   Классы перечислены поимённо: иначе общее правило QWidget 10pt перебьёт шрифт диалога */
QDialog, QDialog QWidget, QDialog QLabel, QDialog QPushButton, QDialog QCheckBox, QDialog QRadioButton, QDialog QGroupBox, QDialog QLineEdit, QDialog QComboBox, QDialog QListWidget, QDialog QSpinBox, QDialog QDoubleSpinBox, QDialog QTextEdit, QDialog QPlainTextEdit, QDialog QProgressBar, QDialog QTreeWidget, QDialog QTabWidget { font-family: 'Inter', 'Segoe UI', 'Liberation Sans', sans-serif; font-size: 8pt; }
QDialog QPushButton { min-width: 0; padding: 2px 6px; }
/* Стандартные диалоги раскладывают кнопки сами: им обычный размер */
QDialog QDialogButtonBox QPushButton, QMessageBox QPushButton { min-width: 88px; min-height: 26px; padding: 4px 14px; font-size: 9pt; }
QDialog QLineEdit, QDialog QComboBox, QDialog QSpinBox, QDialog QDoubleSpinBox { padding: 1px 4px; border-radius: 5px; }
/* Многострочные поля часто высотой в одну строку */
QDialog QTextEdit, QDialog QPlainTextEdit { padding: 0px 2px; border-radius: 5px; }
QDialog QGroupBox { margin-top: 14px; padding: 8px 6px 6px 6px; border-radius: 8px; }
QDialog QGroupBox::title { left: 6px; padding: 0 3px; }
QDialog QCheckBox, QDialog QRadioButton { spacing: 3px; }
QDialog QCheckBox::indicator, QDialog QRadioButton::indicator { width: 12px; height: 12px; }
/* Маленький переключатель остаётся круглым */
QDialog QRadioButton::indicator { border-radius: 6px; }
QDialog QRadioButton::indicator:checked { border: 1px solid #34e3c4; background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 #34e3c4, stop: 0.5 #34e3c4, stop: 0.56 #0a0e16, stop: 1 #0a0e16); }
QDialog QLabel { padding: 0; }

/* Ход расчёта в строке состояния */
QProgressBar#qorProgress { background: #243049; border: none; border-radius: 3px; margin: 0 6px; }
QProgressBar#qorProgress::chunk { background: #34e3c4; border-radius: 3px; }
QLabel#qorProgressStage { color: #34e3c4; padding: 0 4px; font-weight: 600; }
QLabel#qorProgressStage[state="ok"] { color: #5ce08a; }
QLabel#qorProgressStage[state="err"] { color: #ff6b6b; }
QLabel#qorProgressStage[state="warn"] { color: #ffd166; }
QLabel#qorComputeStatus { color: #9fb0c8; padding: 0 6px; }

/* Всплывающие подсказки */
QToolTip { font-family: 'Inter', 'Segoe UI', 'DejaVu Sans', sans-serif; font-size: 10pt; background: #131a28; color: #e7eef7; border: 1px solid #34e3c4; padding: 4px 6px; }
)QSS";

bool exists(const QString& path) { return QFile::exists(path); }

// Names of the running processes' executables, lower case and without ".exe".
QString processKey(QString name) {
  // "Solver.EXE" and "solver" both become "solver".
  name = name.toLower();
  if (name.endsWith(QStringLiteral(".exe"))) name.chop(4);
  return name;
}

// Records every process name found under /proc as a key of cache. It returns false only when /proc
// does not exist, and in that case programRunning finds nothing.
bool snapshotProcesses(QHash<QString, bool>& cache) {
  QDir proc(QStringLiteral("/proc"));
  if (!proc.exists()) return false;
  const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& pid : entries) {
    // Only directories with numeric names are processes.
    bool numeric = false;
    pid.toLongLong(&numeric);
    if (!numeric) continue;
    const QString base = QStringLiteral("/proc/") + pid;
    // The executable's own name; other users' processes hide it, their command line does not.
    QString name = QFileInfo(QFile::symLinkTarget(base + QStringLiteral("/exe"))).fileName();
    if (name.isEmpty()) {
      QFile cmd(base + QStringLiteral("/cmdline"));
      if (cmd.open(QIODevice::ReadOnly)) {
        // Reads at most 4096 bytes. argv0 is the text up to the first zero byte, reduced to its
        // file name.
        const QByteArray argv0 = cmd.read(4096).split('\0').value(0);
        name = QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
      }
    }
    // Linux appends " (deleted)" to the exe link of a program whose file has been removed; cutting
    // it off leaves the plain name.
    if (name.endsWith(QStringLiteral(" (deleted)"))) name.chop(10);
    // Names are cut to 260 characters before they become keys.
    if (!name.isEmpty()) cache.insert(processKey(name.left(260)), true);
  }
  return true;
}

}  // namespace

// Decoded as UTF-8 because the comments in the sheet are not ASCII.
QString styleSheet() { return QString::fromUtf8(kStyleSheet); }

void apply() {
  // Sets the C library's numeric locale to "C", so its number formatting and parsing use a point
  // as the decimal separator whatever the system locale.
  std::setlocale(LC_NUMERIC, "C");
  loadFonts();
  // The icon is looked up under the program name, so it is set only after setProgram has given a
  // name.
  if (!program().isEmpty()) QApplication::setWindowIcon(appIcon());
  qorabout::install();
  // The window layer's colour dialog cannot link this library (it links the layer): hook it in.
  qor_set_color_picker(&qorPickColor);
  qori18n::install();
  qorui::keepWindowsOnScreen();

  // Base uses the window colour, so edit fields blend with the background. In the disabled state,
  // text and button text use the muted colour; every other role has the same colour in all states.
  QPalette pal;
  const QColor window(0x0a, 0x0e, 0x16), text(0xe7, 0xee, 0xf7), panel(0x13, 0x1a, 0x28),
      accent(0x34, 0xe3, 0xc4), mute(0x6c, 0x7d, 0x97);
  pal.setBrush(QPalette::All, QPalette::Window, window);
  pal.setBrush(QPalette::All, QPalette::WindowText, text);
  pal.setBrush(QPalette::All, QPalette::Base, window);
  pal.setBrush(QPalette::All, QPalette::AlternateBase, panel);
  pal.setBrush(QPalette::All, QPalette::Text, text);
  pal.setBrush(QPalette::All, QPalette::Button, panel);
  pal.setBrush(QPalette::All, QPalette::ButtonText, text);
  pal.setBrush(QPalette::All, QPalette::Highlight, accent);
  pal.setBrush(QPalette::All, QPalette::HighlightedText, window);
  // Links in rich-text labels: Qt's default dark blue is unreadable on the dark panels.
  pal.setBrush(QPalette::All, QPalette::Link, accent);
  pal.setBrush(QPalette::All, QPalette::LinkVisited, QColor(0x5c, 0xeb, 0xd1));
  pal.setBrush(QPalette::All, QPalette::ToolTipBase, panel);
  pal.setBrush(QPalette::All, QPalette::ToolTipText, text);
  pal.setBrush(QPalette::Disabled, QPalette::Text, mute);
  pal.setBrush(QPalette::Disabled, QPalette::ButtonText, mute);
  QApplication::setPalette(pal);

  // The tooltip font uses the interface family that was actually loaded, which may differ from the
  // default name.
  QFont tipFont(uiFontFamily());
  tipFont.setPointSize(10);
  QToolTip::setFont(tipFont);

  // apply may be called more than once, and the static pointer keeps a single filter installed,
  // owned by the application object. Without a QApplication nothing is installed.
  static TipFilter* tipFilter = nullptr;
  if (!tipFilter && qApp) {
    tipFilter = new TipFilter(qApp);
    qApp->installEventFilter(tipFilter);
  }
  if (qApp) qApp->setStyleSheet(styleSheet());
}

QIcon appIcon() {
  QIcon icon;
  // The _sm drawing supplies the sizes 16, 24 and 32, and the full drawing supplies 48 and 256.
  // With neither file present the icon is empty.
  const QString base = QStringLiteral(":/qoricons/app/") + program();
  if (exists(base + QStringLiteral("_sm.svg")))
    for (int s : {16, 24, 32}) icon.addFile(base + QStringLiteral("_sm.svg"), QSize(s, s));
  if (exists(base + QStringLiteral(".svg")))
    for (int s : {48, 256}) icon.addFile(base + QStringLiteral(".svg"), QSize(s, s));
  return icon;
}

// Searches in this order: the program's own SVG, then an _off/_on pair, then a _dark PNG, then the
// plain PNG, which is returned without checking that it exists. With no program name, only the
// PNGs are tried.
QIcon commandIcon(const QString& id) {
  if (!program().isEmpty()) {
    const QString base = QStringLiteral(":/qoricons/toolbar/") + program() + QLatin1Char('/') + id;
    if (exists(base + QStringLiteral(".svg"))) return QIcon(base + QStringLiteral(".svg"));
    if (exists(base + QStringLiteral("_off.svg"))) {
      // A checkable toolbar button shows the "on" drawing while checked.
      QIcon icon;
      // Off and On drawings are added for the normal, disabled and active modes; no Selected mode
      // is added.
      for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
        icon.addFile(base + QStringLiteral("_off.svg"), QSize(), mode, QIcon::Off);
        icon.addFile(base + QStringLiteral("_on.svg"), QSize(), mode, QIcon::On);
      }
      return icon;
    }
  }
  const QString dark = QStringLiteral(":/icons/") + id + QStringLiteral("_dark.png");
  if (exists(dark)) return QIcon(dark);
  return QIcon(QStringLiteral(":/icons/") + id + QStringLiteral(".png"));
}

// Returns a null icon when the drawing for that state is missing.
QIcon commandIconState(const QString& id, bool on) {
  const QString path = QStringLiteral(":/qoricons/toolbar/") + program() + QLatin1Char('/') + id +
                       (on ? QStringLiteral("_on.svg") : QStringLiteral("_off.svg"));
  return exists(path) ? QIcon(path) : QIcon();
}

void fitToScreen(QWidget* widget) {
  if (!widget) return;
  QScreen* screen = widget->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // Clearing the minimum height and capping the maximum at the screen height lets the size hint
  // and the resize fit the screen.
  widget->setMinimumHeight(0);
  widget->setMaximumHeight(area.height());
  const QSize hint = widget->sizeHint();
  // For a 1920 by 1080 area at the origin and a hint of 800 by 1200, the height is capped at
  // int(950.4) = 950. That gives x = 1919 / 2 - 400 = 559 and y = 1079 / 2 - 475 = 64.
  const int w = qMin(hint.width(), int(area.width() * 0.95));
  const int h = qMin(hint.height(), int(area.height() * 0.88));
  widget->resize(w, h);
  const int x = (area.left() + area.right()) / 2 - widget->width() / 2;
  const int y = (area.top() + area.bottom()) / 2 - widget->height() / 2;
  // qMax keeps the top-left corner inside the available area.
  widget->move(qMax(x, area.left()), qMax(y, area.top()));
}

bool programRunning(const QString& exeName) {
  static QHash<QString, bool> cache;
  static qint64 stamp = 0;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // The snapshot is rebuilt when more than a second has passed since the last one. The first call
  // always rebuilds, because stamp starts at 0, and calls within the same second share the cached
  // answer.
  if (now - stamp > 1000) {
    stamp = now;
    cache.clear();
    // A failed snapshot leaves the cache empty, so every name reads as not running until the next
    // rebuild.
    if (!snapshotProcesses(cache)) cache.clear();
  }
  // The name also goes through processKey, so "Name.exe" matches a process recorded as "name".
  return cache.value(processKey(exeName), false);
}

}  // namespace theme
