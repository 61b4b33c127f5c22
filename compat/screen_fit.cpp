#include "screen_fit.h"

#include "dictionary.h"
#include "probe_texts.h"
#include "qori18n.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSet>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

bool isFramedWindow(const QWidget* w) {
  if (!w || !w->isWindow() || w->testAttribute(Qt::WA_DontShowOnScreen)) return false;
  switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
      return true;
    default:
      return false;  // menus, tool tips and splash screens place themselves
  }
}

QScreen* screenOf(const QWidget* w) {
  QScreen* screen = QGuiApplication::screenAt(w->geometry().center());
  if (!screen) screen = w->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen;
}

// Only a window system with a window manager adds frames; these platforms draw windows nowhere.
bool framesCome() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// The margins the window manager gave the last window it framed: the frames of one desktop are
// alike, so a window that is not framed yet is fitted with them and does not jump once it is.
QMargins g_lastFrame;

// The window's frame margins, once its window manager has framed it. They are asked for only
// after the window is mapped: under X11 an earlier answer (no frame yet) is kept until the next
// configure notification. A platform without a window manager knows its own at once.
bool knownFrame(const QWidget* w, QMargins* margins) {
  QWindow* handle = w->windowHandle();
  if (!handle || (framesCome() && !handle->isExposed())) return false;
  const QMargins m = handle->frameMargins();
  if (m.isNull()) return false;
  *margins = g_lastFrame = m;
  return true;
}

QMargins frameGuess(const QWidget* w) {
  QMargins m;
  return knownFrame(w, &m) ? m : g_lastFrame;
}

// Shrinks the window, frame included, to its screen's available area; with place also moves it
// inside.
void fitWindow(QWidget* window, bool place) {
  // A maximised or full-screen window is the window system's to place.
  if (!window || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
  QScreen* screen = screenOf(window);
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect inner = window->geometry();
  const QMargins m = frameGuess(window);
  const int maxW = std::max(1, area.width() - m.left() - m.right());
  const int maxH = std::max(1, area.height() - m.top() - m.bottom());
  if (window->minimumWidth() > maxW) window->setMinimumWidth(maxW);
  if (window->minimumHeight() > maxH) window->setMinimumHeight(maxH);
  const int w = std::min(inner.width(), maxW), h = std::min(inner.height(), maxH);
  const int x = std::clamp(inner.x(), area.left() + m.left(), area.right() + 1 - m.right() - w);
  const int y = std::clamp(inner.y(), area.top() + m.top(), area.bottom() + 1 - m.bottom() - h);
  // The client geometry is set, not the frame's position: Qt's own idea of the frame may be
  // older than the window manager's. A window that only shrinks is left where it is.
  if (place && (x != inner.x() || y != inner.y()))
    window->setGeometry(x, y, w, h);
  else if (w != inner.width() || h != inner.height())
    window->resize(w, h);
}

// Brings a window that is being shown to its final size before it is mapped: its texts in the
// interface language (the dictionary's own filter swaps them on the same show, but after this
// one), pages shown just before it that may have raised its minimum, and the layouts of its
// children, which ask for their sizes only now. Left to the event loop, a fixed-size dialog would
// resize itself while the window manager frames it, and under X11 that resize goes out with the
// passing position the window has while it is reparented (0, 0), which the window manager obeys.
void settleLayouts(QWidget* window) {
  qori18n::translateWidget(window);
  // Inner widgets first: each settled layout asks its parent's again.
  const QList<QWidget*> widgets = window->findChildren<QWidget*>();
  for (auto it = widgets.crbegin(); it != widgets.crend(); ++it)
    if ((*it)->window() == window) QCoreApplication::sendPostedEvents(*it, QEvent::LayoutRequest);
  QCoreApplication::sendPostedEvents(window, QEvent::LayoutRequest);
  if (QLayout* layout = window->layout()) layout->activate();
}

// Windows shown whose frame the window manager has not given yet, or whose refit it has not
// answered yet, with the refits left (a window manager that keeps its own placement is not
// fought for ever).
QHash<const QObject*, int> g_waiting;

class ScreenKeeper : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* object, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
        if (object->isWidgetType()) {
          QWidget* w = static_cast<QWidget*>(object);
          if (!isFramedWindow(w)) break;
          m_fitting = true;
          settleLayouts(w);
          m_fitting = false;
          // A window not placed yet is only shrunk: a dialog centres itself on its parent next,
          // the window manager places the others; the refit once framed keeps them inside.
          fit(w, w->testAttribute(Qt::WA_Moved));
          if (framesCome()) g_waiting.insert(w, 3);
        }
        break;
      case QEvent::Hide:
      case QEvent::Destroy:
        g_waiting.remove(object);
        break;
      // The frame is known once the window is mapped; the window manager answers a move or a
      // resize with the window's new geometry.
      case QEvent::Expose:
      case QEvent::Move:
        if (!g_waiting.isEmpty() && !m_fitting && object->isWindowType()) refit(static_cast<QWindow*>(object));
        break;
      case QEvent::Resize:
        if (m_fitting) break;
        if (object->isWindowType()) {
          if (!g_waiting.isEmpty()) refit(static_cast<QWindow*>(object));
        } else if (!event->spontaneous() && object->isWidgetType()) {
          // The program grew a shown window (its layout took a larger page, say): it stays
          // inside. What the user does with the window is the user's.
          QWidget* w = static_cast<QWidget*>(object);
          const auto* resize = static_cast<QResizeEvent*>(event);
          const bool grew = resize->size().width() > resize->oldSize().width() ||
                            resize->size().height() > resize->oldSize().height();
          if (grew && w->isVisible() && isFramedWindow(w))
            fit(w, w->testAttribute(Qt::WA_Moved) || (w->windowHandle() && w->windowHandle()->isExposed()));
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void fit(QWidget* w, bool place) {
    m_fitting = true;
    fitWindow(w, place);
    m_fitting = false;
  }

  void refit(QWindow* handle) {
    QWidget* w = nullptr;
    for (auto it = g_waiting.cbegin(); it != g_waiting.cend() && !w; ++it) {
      QWidget* candidate = static_cast<QWidget*>(const_cast<QObject*>(it.key()));
      if (candidate->windowHandle() == handle) w = candidate;
    }
    QMargins frame;
    if (!w || !knownFrame(w, &frame)) return;
    const QRect before = w->geometry();
    fit(w, true);
    if (w->geometry() == before || --g_waiting[w] <= 0) g_waiting.remove(w);
  }

  bool m_fitting = false;
};

// ---- The window probe ------------------------------------------------------------------------
// QOR_WINDOW_PROBE=<report file>: once the event loop runs, the program writes, one line each,
//   window <TAB> class <TAB> title <TAB> frame x y w h <TAB> available x y w h <TAB> minimum w h
//          <TAB> frame margins left top right bottom (zeros while the window is not framed)
//   command <TAB> path of the action in its menu or tool bar <TAB> text <TAB> tool tip
//   text <TAB> opener <TAB> kind <TAB> text (every text of a window, see probe_texts.h)
// for its main windows and every menu and tool bar action. With QOR_WINDOW_PROBE_OPEN set
// ("|"-separated texts without "&"; English ones also match their translation) it then opens
// every command whose text ends with "..." or "…" and every command named there, except those
// named in QOR_WINDOW_PROBE_SKIP, then clicks the push buttons of the main windows named there,
// in the order named, and in each modal window that comes up the push buttons named there whose
// texts end with "..." or "…" (each opens a window of its own). Every window that appears gets a
// line like the window line, after "dialog <TAB> command text", and is closed once seen.
//   cut <TAB> opener <TAB> button text
// names a button of a window that is shown in part only (a scroll area or the window's edge hides
// the rest). Then the main windows are closed (their
// placements are saved as on any close) and the program ends. A window is reported once the
// window manager, where there is one, has framed it and answered its refit.
// QOR_WINDOW_PROBE_SHOT names a PNG file for pictures of the main window and of every dialog
// (numbered after the first), frame included where there is one.

// A command's text without its shortcut and its mnemonic markers.
QString plainText(QString text) {
  const int tab = text.indexOf(QLatin1Char('\t'));
  if (tab >= 0) text.truncate(tab);
  return qori18n::stripAmp(text).replace(QStringLiteral("&&"), QStringLiteral("&")).trimmed();
}

QString rectText(const QRect& r) {
  return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class Probe : public QObject {
 public:
  explicit Probe(const QString& path) : QObject(qApp), m_path(path) {
    const auto list = [](const char* name) {
      return qEnvironmentVariable(name).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    };
    m_open = list("QOR_WINDOW_PROBE_OPEN");
    m_skip = list("QOR_WINDOW_PROBE_SKIP");
    QTimer::singleShot(500, this, [this] { run(); });
  }

 private:
  // What the window system shows: the client geometry with the frame it was given, if any.
  static QRect shownFrame(QWidget* w, QMargins* margins) {
    if (!knownFrame(w, margins)) *margins = QMargins();
    return w->geometry().marginsAdded(*margins);
  }

  QString windowLine(QWidget* w) const {
    QScreen* screen = screenOf(w);
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QMargins m;
    const QRect frame = shownFrame(w, &m);
    return QStringLiteral("%1\t%2\t%3\t%4\t%5 %6\t%7 %8 %9 %10")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle().simplified(), rectText(frame),
             rectText(area))
        .arg(w->minimumWidth())
        .arg(w->minimumHeight())
        .arg(m.left())
        .arg(m.top())
        .arg(m.right())
        .arg(m.bottom());
  }

  // Waits until the window manager has framed the windows and answered their refits; the bound
  // only guards against a window manager that never frames them.
  static void awaitFrames(const QList<QWidget*>& windows) {
    const auto pending = [&windows] {
      for (QWidget* w : windows)
        if (g_waiting.contains(w)) return true;
      return false;
    };
    if (!pending()) return;
    QElapsedTimer clock;
    clock.start();
    QTimer wake;  // the wait below returns at least this often
    wake.start(100);
    while (pending() && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }

  static QList<QWidget*> shownWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && isFramedWindow(w)) out << w;
    return out;
  }

  // Closes a modal window that came up before the probe (a start-up message) and tries later.
  bool closeModal(const QString& opener) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return false;
    awaitFrames({modal});
    m_lines << QStringLiteral("dialog\t") + opener + QLatin1Char('\t') + windowLine(modal);
    dismiss(modal);
    return true;
  }

  static void dismiss(QWidget* modal) {
    if (auto* d = qobject_cast<QDialog*>(modal))
      d->done(QDialog::Rejected);
    else
      modal->close();
  }

  void walk(const QString& path, const QList<QAction*>& actions, QList<QAction*>* all) {
    for (QAction* a : actions) {
      if (a->isSeparator()) continue;
      const QString here = path + QLatin1Char('/') + plainText(a->text());
      m_lines << QStringLiteral("command\t%1\t%2\t%3").arg(path, a->text(), a->toolTip());
      if (QMenu* sub = a->menu())
        walk(here, sub->actions(), all);
      else
        *all << a;
    }
  }

  void run() {
    if (closeModal(QStringLiteral("(start)"))) {
      QTimer::singleShot(300, this, [this] { run(); });
      return;
    }
    QList<QAction*> commands;
    awaitFrames(shownWindows());
    for (QWidget* w : shownWindows()) {
      m_lines << QStringLiteral("window\t") + windowLine(w);
      m_lines << qorui::probeTextLines(w, QStringLiteral("(window)"));
      m_lines << cutLines(w, QStringLiteral("(window)"));
      auto* main = qobject_cast<QMainWindow*>(w);
      if (!main) continue;
      shoot(main);
      if (QMenuBar* bar = main->menuBar()) walk(QStringLiteral("menu"), bar->actions(), &commands);
      for (QToolBar* tb : main->findChildren<QToolBar*>())
        walk(QStringLiteral("toolbar:") + tb->windowTitle(), tb->actions(), &commands);
    }
    QSet<QString> opened;
    for (const QPointer<QAction> a : commands) {
      if (!a) continue;
      const QString text = plainText(a->text());
      const bool dots = text.endsWith(QStringLiteral("...")) || text.endsWith(QChar(0x2026));
      if (m_open.isEmpty() || (!dots && !named(m_open, text)) || named(m_skip, text) || opened.contains(text))
        continue;
      opened.insert(text);
      open([a] { if (a && a->isEnabled()) a->trigger(); }, text);
    }
    // Then the push buttons named, in the order named, each as it is visible at its turn (a
    // button may bring up the page that holds the next one).
    for (const QString& name : m_open) {
      for (QWidget* w : shownWindows()) {
        if (QPushButton* hit = namedButton(w, name)) {
          click(hit);
          break;
        }
      }
    }
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      QTextStream out(&file);
      out.setEncoding(QStringConverter::Utf8);
      for (const QString& line : m_lines) out << line << '\n';
    }
    // Closed as a user closes them, a question on the way dismissed.
    for (QWidget* w : shownWindows()) {
      const QPointer<QWidget> window(w);
      if (qobject_cast<QMainWindow*>(w)) open([window] { if (window) window->close(); }, QString());
    }
    QCoreApplication::exit(0);
  }

  QPushButton* namedButton(QWidget* window, const QString& name) const {
    QPushButton* hit = nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>())
      if (b->isVisible() && b->isEnabled() && named({name}, plainText(b->text()))) hit = b;
    return hit;
  }

  void click(QPushButton* hit) {
    const QPointer<QPushButton> button(hit);
    open([button] { if (button) button->click(); }, plainText(hit->text()));
  }

  // The buttons of a modal window named to open windows of their own.
  void openFrom(QWidget* modal) {
    for (const QString& name : m_open) {
      if (!name.endsWith(QStringLiteral("...")) && !name.endsWith(QChar(0x2026))) continue;
      if (QPushButton* hit = namedButton(modal, name)) click(hit);
    }
  }

  // Buttons that their window shows in part: an ancestor (a scroll area's viewport, the window
  // itself) clips them. A button scrolled wholly out of a long page is the page's to show.
  QStringList cutLines(QWidget* window, const QString& opener) const {
    QStringList lines;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
      if (!b->isVisible() || qobject_cast<QToolButton*>(b) || b->window() != window) continue;
      const QRect shown = b->visibleRegion().boundingRect();
      if (!shown.isEmpty() && shown != b->rect())
        lines << QStringLiteral("cut\t%1\t%2").arg(opener, plainText(b->text()));
    }
    return lines;
  }

  // Names are English texts; in the Russian interface their translations count as well.
  static bool named(const QStringList& names, const QString& text) {
    for (const QString& n : names)
      if (n == text || plainText(qori18n::translate(n)) == text) return true;
    return false;
  }

  void open(const std::function<void()>& trigger, const QString& text) {
    const QList<QWidget*> before = shownWindows();
    QSet<QWidget*> seen;
    const auto note = [&](QWidget* w) {
      // A window that closed itself meanwhile (a progress window) shows nothing any more.
      if (before.contains(w) || seen.contains(w) || !w->isVisible()) return;
      seen.insert(w);
      m_lines << QStringLiteral("dialog\t") + text + QLatin1Char('\t') + windowLine(w);
      m_lines << qorui::probeTextLines(w, text);
      m_lines << cutLines(w, text);
      shoot(w);
    };
    // Modal windows are noted and closed from a timer, since the command waits for them. The
    // first tick that finds one notes it: this timer started before the window's own, so a window
    // that closes itself from a timer (a progress window) is seen however slow the machine is.
    // What its layout still has queued is delivered first.
    // A window opened from a modal one is this call's nested in it: the outer poll leaves it be.
    const int depth = ++m_depth;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* active = QApplication::activeModalWidget();
      if (!active || m_noting || depth != m_depth || before.contains(active)) return;
      m_noting = true;
      QCoreApplication::sendPostedEvents();
      const QPointer<QWidget> modal = QApplication::activeModalWidget();
      if (modal) awaitFrames({modal});
      if (modal) note(modal);
      m_noting = false;
      if (modal) openFrom(modal);
      if (modal) dismiss(modal);
    });
    poll.start(20);
    trigger();
    // Windows that stay open by themselves.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    poll.stop();
    --m_depth;
    QList<QWidget*> opened;
    for (QWidget* w : shownWindows())
      if (!before.contains(w)) opened << w;
    awaitFrames(opened);
    for (QWidget* w : opened) {
      note(w);
      w->close();
    }
  }

  // The n-th picture goes to the named file with "_n" before its extension (the first: as named).
  void shoot(QWidget* w) {
    const QString shot = qEnvironmentVariable("QOR_WINDOW_PROBE_SHOT");
    if (shot.isEmpty()) return;
    QString path = shot;
    if (m_shots > 0) {
      const int dot = shot.lastIndexOf(QLatin1Char('.'));
      path = shot.left(dot) + QStringLiteral("_%1").arg(m_shots) + shot.mid(dot);
    }
    ++m_shots;
    QMargins m;
    const QRect frame = shownFrame(w, &m);
    QScreen* screen = screenOf(w);
    // The screen's pixels show the frame too; without a window system only the window has any.
    const QPixmap shown =
        m.isNull() || !screen ? QPixmap() : screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    (shown.isNull() ? w->grab() : shown).save(path);
  }

  QString m_path;
  QStringList m_open, m_skip, m_lines;
  int m_shots = 0;
  bool m_noting = false;  // the poll waits for a frame: its own ticks meanwhile do nothing
  int m_depth = 0;        // windows being opened, one inside the other
};

}  // namespace

void qorui::fitInsideScreen(QWidget* window) { fitWindow(window, true); }

QRect qorui::frameGeometryOf(const QWidget* window) {
  return window ? window->geometry().marginsAdded(frameGuess(window)) : QRect();
}

void qorui::keepWindowsOnScreen() {
  static bool installed = false;
  if (installed || !qApp) return;
  installed = true;
  qApp->installEventFilter(new ScreenKeeper(qApp));
  const QString probe = qEnvironmentVariable("QOR_WINDOW_PROBE");
  if (!probe.isEmpty()) {
    // Programs this one starts are not probed.
    qunsetenv("QOR_WINDOW_PROBE");
    new Probe(probe);
  }
}
