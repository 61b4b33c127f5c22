#include "screen_fit.h"

#include "dictionary.h"
#include "probe_texts.h"
#include "qori18n.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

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

class ScreenKeeper : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show && object->isWidgetType()) {
      QWidget* w = static_cast<QWidget*>(object);
      if (isFramedWindow(w)) qorui::fitInsideScreen(w);
    }
    return false;
  }
};

// ---- The window probe ------------------------------------------------------------------------
// QOR_WINDOW_PROBE=<report file>: once the event loop runs, the program writes, one line each,
//   window <TAB> class <TAB> title <TAB> frame x y w h <TAB> available x y w h <TAB> minimum w h
//   command <TAB> path of the action in its menu or tool bar <TAB> text <TAB> tool tip
//   text <TAB> opener <TAB> kind <TAB> text (every text of a window, see probe_texts.h)
// for its main windows and every menu and tool bar action. With QOR_WINDOW_PROBE_OPEN set
// ("|"-separated texts without "&"; English ones also match their translation) it then opens
// every command whose text ends with "..." or "…" and every command named there, except those
// named in QOR_WINDOW_PROBE_SKIP, then clicks the push buttons of the main windows named there,
// in the order named. Every window that appears gets a line like the window line, after
// "dialog <TAB> command text", and is closed once seen. Then the program ends.
// QOR_WINDOW_PROBE_SHOT names a PNG file for pictures of the main window and of every dialog
// (numbered after the first).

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
  QString windowLine(QWidget* w) const {
    QScreen* screen = screenOf(w);
    const QRect area = screen ? screen->availableGeometry() : QRect();
    return QStringLiteral("%1\t%2\t%3\t%4\t%5 %6")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle().simplified(),
             rectText(w->frameGeometry()), rectText(area))
        .arg(w->minimumWidth())
        .arg(w->minimumHeight());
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
    for (QWidget* w : shownWindows()) {
      m_lines << QStringLiteral("window\t") + windowLine(w);
      m_lines << qorui::probeTextLines(w, QStringLiteral("(window)"));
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
        QPushButton* hit = nullptr;
        for (QPushButton* b : w->findChildren<QPushButton*>())
          if (b->isVisible() && b->isEnabled() && named({name}, plainText(b->text()))) hit = b;
        if (hit) {
          const QPointer<QPushButton> button(hit);
          open([button] { if (button) button->click(); }, plainText(hit->text()));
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
    QCoreApplication::exit(0);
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
      if (before.contains(w) || seen.contains(w)) return;
      seen.insert(w);
      m_lines << QStringLiteral("dialog\t") + text + QLatin1Char('\t') + windowLine(w);
      m_lines << qorui::probeTextLines(w, text);
      shoot(w);
    };
    // Modal windows are noted and closed from a timer, since the command waits for them.
    QTimer poll;
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      if (++ticks < 3) return;  // let its layout settle
      ticks = 0;
      note(modal);
      dismiss(modal);
    });
    poll.start(20);
    trigger();
    // Windows that stay open by themselves.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    poll.stop();
    for (QWidget* w : shownWindows()) {
      if (before.contains(w)) continue;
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
    w->grab().save(path);
  }

  QString m_path;
  QStringList m_open, m_skip, m_lines;
  int m_shots = 0;
};

}  // namespace

void qorui::fitInsideScreen(QWidget* window) {
  // A maximised or full-screen window is the window system's to place.
  if (!window || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
  QScreen* screen = screenOf(window);
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect inner = window->geometry();
  const QRect outer = window->frameGeometry();
  const int left = std::max(0, inner.left() - outer.left()), top = std::max(0, inner.top() - outer.top());
  const int right = std::max(0, outer.right() - inner.right()), bottom = std::max(0, outer.bottom() - inner.bottom());
  const int maxW = std::max(1, area.width() - left - right), maxH = std::max(1, area.height() - top - bottom);
  if (window->minimumWidth() > maxW) window->setMinimumWidth(maxW);
  if (window->minimumHeight() > maxH) window->setMinimumHeight(maxH);
  const int w = std::min(inner.width(), maxW), h = std::min(inner.height(), maxH);
  if (w != inner.width() || h != inner.height()) window->resize(w, h);
  const int x = std::clamp(inner.x(), area.left() + left, area.right() + 1 - right - w);
  const int y = std::clamp(inner.y(), area.top() + top, area.bottom() + 1 - bottom - h);
  if (x != inner.x() || y != inner.y()) window->move(x - left, y - top);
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
