/*
 * Keeps the recent-file list and window placement in the application profile and provides small
 * window helpers. QorRecentFiles holds the newest path first without duplicates, saves each path
 * with a utf8: prefix and mirrors the list as menu actions before an anchor. PlacementKeeper,
 * parented to its window, restores the saved rectangle on the first show and writes it on every
 * close.
 */
#include "recent_files.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "screen_fit.h"
#include "win_app.h"

namespace {
const char* const kRecentSection = "Recent File List";
const char* const kWindowSection = "Window";
const char* const kUtf8Prefix = "utf8:";

// Relative paths resolve against the current directory and dot segments are removed; symbolic
// links are not resolved.
QString absoluteClean(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

class PlacementKeeper : public QObject {
 public:
  PlacementKeeper(QWidget* window, const QString& key) : QObject(window), m_window(window), m_key(key) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* object, QEvent* event) override {
    if (object != m_window) return false;
    // Only the first show restores, so a window that is hidden and shown again stays where it is.
    if (event->type() == QEvent::Show && !m_shown) {
      m_shown = true;
      restore();
    } else if (event->type() == QEvent::Close) {
      const QRect g = m_window->geometry();
      char value[64];
      // The geometry without the frame is stored as "x y width height".
      std::snprintf(value, sizeof value, "%d %d %d %d", g.x(), g.y(), g.width(), g.height());
      AfxGetApp()->WriteProfileStringA(kWindowSection, m_key.toLocal8Bit().constData(), value);
    }
    return false;
  }

 private:
  void restore() {
    if (qEnvironmentVariableIsSet("QOR_NO_PLACEMENT")) return;
    const CString saved = AfxGetApp()->GetProfileStringA(kWindowSection, m_key.toLocal8Bit().constData(), "");
    int x = 0, y = 0, w = 0, h = 0;
    // A missing, malformed or small entry (width or height of 100 or less) centres the window
    // instead.
    if (std::sscanf(saved, "%d %d %d %d", &x, &y, &w, &h) != 4 || w <= 100 || h <= 100) {
      qorui::centerOnScreen(m_window);
      return;
    }
    // The screen is chosen by the saved centre, then the top-left corner, then the primary screen.
    QScreen* screen = QGuiApplication::screenAt(QPoint(x + w / 2, y + h / 2));
    if (!screen) screen = QGuiApplication::screenAt(QPoint(x, y));
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
      // Keep the window on a screen that exists, within its available area.
      const QRect a = screen->availableGeometry();
      w = std::min(w, a.width());
      h = std::min(h, a.height());
      // Example: with an area 1920 wide from 0, w 800 and x 1500 gives min(1500, 1120) = 1120, so
      // the right edge lands on the last pixel. A negative x is raised to the left edge.
      x = std::max(a.left(), std::min(x, a.right() + 1 - w));
      y = std::max(a.top(), std::min(y, a.bottom() + 1 - h));
    }
    m_window->setGeometry(x, y, w, h);
    // A minimum size or a window frame can still push it out.
    qorui::fitInsideScreen(m_window);
  }

  QWidget* m_window;
  QString m_key;
  bool m_shown = false;
};
}  // namespace

bool qorui::samePath(const QString& a, const QString& b) { return absoluteClean(a) == absoluteClean(b); }

QorRecentFiles::QorRecentFiles(QObject* parent) : QObject(parent) {}

void QorRecentFiles::load() {
  m_files.clear();
  for (int i = 1; i <= m_max; ++i) {
    const QByteArray key = QStringLiteral("File%1").arg(i).toLocal8Bit();
    const QByteArray value(AfxGetApp()->GetProfileStringA(kRecentSection, key.constData(), ""));
    // The five-byte utf8: prefix written by save is stripped; other values are read in the local
    // 8-bit encoding.
    const QString path = value.startsWith(kUtf8Prefix) ? QString::fromUtf8(value.mid(5)) : QString::fromLocal8Bit(value);
    // Empty and duplicate slots are skipped, so the list may end up shorter than m_max.
    if (path.isEmpty()) continue;
    bool known = false;
    for (const QString& f : m_files) known = known || qorui::samePath(f, path);
    if (!known) m_files << path;
  }
  rebuildMenu();
}

void QorRecentFiles::save() {
  for (int i = 1; i <= m_max; ++i) {
    const QByteArray key = QStringLiteral("File%1").arg(i).toLocal8Bit();
    const QByteArray value = i <= m_files.size() ? QByteArray(kUtf8Prefix) + m_files[i - 1].toUtf8() : QByteArray();
    AfxGetApp()->WriteProfileStringA(kRecentSection, key.constData(), value.constData());
  }
}

void QorRecentFiles::add(const QString& path) {
  if (path.isEmpty()) return;
  const QString absolute = absoluteClean(path);
  // Removing backwards keeps the indices valid while every equal path goes. The oldest entries
  // beyond m_max are then dropped.
  for (int i = m_files.size() - 1; i >= 0; --i)
    if (qorui::samePath(m_files[i], absolute)) m_files.removeAt(i);
  m_files.prepend(absolute);
  while (m_files.size() > m_max) m_files.removeLast();
  save();
  rebuildMenu();
}

void QorRecentFiles::attachToMenu(QMenu* menu, QAction* before) {
  m_menu = menu;
  m_anchor = before;
  rebuildMenu();
}

void QorRecentFiles::rebuildMenu() {
  if (!m_menu) return;
  for (QAction* a : m_entries) {
    m_menu->removeAction(a);
    delete a;
  }
  m_entries.clear();
  if (m_files.isEmpty()) {
    QAction* a = new QAction(QStringLiteral("Recent File"), m_menu);
    a->setEnabled(false);
    m_entries << a;
  }
  for (int i = 0; i < m_files.size(); ++i) {
    const QString path = m_files[i];
    QString name = QFileInfo(path).fileName();
    // Doubled ampersands show literally, so only the leading number acts as a mnemonic.
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* a = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name), m_menu);
    a->setToolTip(path);
    connect(a, &QAction::triggered, this, [this, path] { emit fileRequested(path); });
    m_entries << a;
  }
  // Inserting each action before the same anchor keeps their order; with a null anchor they are
  // appended.
  for (QAction* a : m_entries) m_menu->insertAction(m_anchor, a);
}

void qorui::keepPlacement(QWidget* window, const QString& key) {
  if (window) new PlacementKeeper(window, key);
}

void qorui::centerOnScreen(QWidget* window) {
  if (!window) return;
  QScreen* screen = window->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // A window larger than the screen is shrunk first: centring alone would push its edges out.
  qorui::fitInsideScreen(window);
  // The frame is what is centred.
  const QRect a = screen->availableGeometry();
  const QRect inner = window->geometry(), outer = qorui::frameGeometryOf(window);
  // Adding inner minus outer turns the centred frame position back into the widget position that
  // setGeometry expects.
  window->setGeometry(a.left() + (a.width() - outer.width()) / 2 + inner.x() - outer.x(),
                      a.top() + (a.height() - outer.height()) / 2 + inner.y() - outer.y(), inner.width(),
                      inner.height());
}

void qorui::installMouseGrabWatchdog(QObject* owner) {
  if (!owner) return;
  QTimer* timer = new QTimer(owner);
  QObject::connect(timer, &QTimer::timeout, timer, [] {
    QWidget* grabber = QWidget::mouseGrabber();
    // A grab is released only while no button is down, so a drag in progress keeps it.
    if (grabber && QGuiApplication::mouseButtons() == Qt::NoButton) grabber->releaseMouse();
  });
  timer->start(500);
}
