/*
 * Hosts one CScrollView inside a Qt scroll area and serves as its MfcQtHost. Paint events run the
 * view's OnPrepareDC and OnDraw on a CDC bound to a QPainter, and mouse and timer events reach the
 * view's handlers in scrolled document coordinates. The view calls back through the host methods
 * to repaint, run timers, size the scroll bars, show message boxes and post status texts. Calls
 * that may come from worker threads are queued to the widget's own thread, and status texts are
 * throttled under a mutex.
 */
#include "view_host.h"

#include "dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QToolTip>
#include <QTimer>

#include <atomic>
#include <climits>
#include <cmath>

namespace {
void defaultMessageBox(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
  qorRunModal(&box);
}

// Loaded at the moment each box is shown, on the GUI thread, so a replacement also takes effect
// for boxes already queued.
std::atomic<QorViewMessageBoxFn> g_messageBox{defaultMessageBox};

// Clamps before rounding, since converting an out-of-range double to int is undefined; 12.5 gives
// 13 because lround rounds halves away from zero.
int roundToInt(double v) {
  if (v >= (double)INT_MAX) return INT_MAX;
  if (v <= (double)INT_MIN) return INT_MIN;
  return (int)std::lround(v);
}

// Builds the key-state word for the view's mouse handlers from every button currently held, so a
// move with the left button down reports 1, and the release of that button no longer includes it.
unsigned mouseFlags(const QMouseEvent* e) {
  unsigned flags = 0;
  if (e->buttons() & Qt::LeftButton) flags |= 1;
  if (e->buttons() & Qt::RightButton) flags |= 2;
  if (e->modifiers() & Qt::ShiftModifier) flags |= 4;
  if (e->modifiers() & Qt::ControlModifier) flags |= 8;
  if (e->buttons() & Qt::MiddleButton) flags |= 16;
  return flags;
}

// One clock for every widget, started by the first status text.
qint64 statusClockMs() {
  // A function-local static is initialised exactly once, even when several threads reach it first
  // together.
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}
}  // namespace

void qorSetViewMessageBox(QorViewMessageBoxFn fn) { g_messageBox = fn ? fn : defaultMessageBox; }

MfcViewWidget::MfcViewWidget(QWidget* parent) : QAbstractScrollArea(parent) {
  // Mouse tracking lets moves without a held button reach mouseMoveEvent, so the view's
  // OnMouseMove also sees hovering.
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

MfcViewWidget::~MfcViewWidget() {
  // The view outlives its widget; from now on its window operations do nothing.
  if (m_view) m_view->qorSetHost(nullptr);
}

void MfcViewWidget::setView(CScrollView* view) {
  m_view = view;
  if (m_view) m_view->qorSetHost(this);
}

void MfcViewWidget::initialUpdate() {
  // Runs OnInitialUpdate at most once; without a view it returns without marking, so a call after
  // setView still runs it.
  if (!m_view || m_initialUpdateDone) return;
  m_initialUpdateDone = true;
  m_view->OnInitialUpdate();
  scheduleRepaint();
}

void MfcViewWidget::setDocumentBackground(const QColor& c) {
  // Alpha is dropped before comparing; pure white or black is replaced by one fixed colour,
  // 0xc0c0c0 by another, and any other colour is used as given.
  const QRgb rgb = c.rgb() & 0xffffff;
  if (rgb == 0xffffff || rgb == 0)
    m_background = QColor(0x0a, 0x0e, 0x16);
  else if (rgb == 0xc0c0c0)
    m_background = QColor(0x13, 0x1a, 0x28);
  else
    m_background = c;
  scheduleRepaint();
}

bool MfcViewWidget::inOwnThread() const { return QThread::currentThread() == thread(); }

void MfcViewWidget::scheduleRepaint() { viewport()->update(); }

void MfcViewWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  // Filled before the view draws, even with no view, so whatever the view leaves undrawn shows the
  // background.
  painter.fillRect(event->rect(), m_background);
  if (!m_view) return;
  CDC dc;
  dc.Attach(&painter, viewport());
  // Tells hostUpdateWindow that the view is inside its own OnDraw, where a synchronous repaint
  // would recurse.
  m_painting = true;
  // OnPrepareDC shifts the viewport origin by the scroll position before OnDraw, so the view draws
  // in document coordinates.
  m_view->OnPrepareDC(&dc, nullptr);
  m_view->OnDraw(&dc);
  m_painting = false;
  m_shortened.clear();
  // CDC rectangles exclude their right and bottom edges, while QRect(QPoint, QPoint) includes its
  // corner, hence the minus one: a text from left 10 to right 50 gives a QRect 40 pixels wide.
  for (const CDC::ElidedText& t : dc.elidedTexts())
    m_shortened.append(ShortenedText{QRect(QPoint(t.rect.left, t.rect.top), QPoint(t.rect.right - 1, t.rect.bottom - 1)),
                                     qorFromCp1251(t.text.data(), (int)t.text.size())});
}

bool MfcViewWidget::viewportEvent(QEvent* event) {
  // Only tool tips are handled here: the first shortened text whose rectangle holds the cursor
  // shows in full while the cursor stays inside that rectangle; anywhere else any tip is hidden
  // and the event is still consumed.
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  auto* help = static_cast<QHelpEvent*>(event);
  for (const ShortenedText& t : m_shortened) {
    if (!t.rect.contains(help->pos())) continue;
    QToolTip::showText(help->globalPos(), t.text, viewport(), t.rect);
    return true;
  }
  QToolTip::hideText();
  event->ignore();
  return true;
}

// Viewport position plus scroll bar values gives document device pixels: scrolled down by 300, a
// click at y 20 reaches the view as y 320.
CPoint MfcViewWidget::viewPoint(const QMouseEvent* e) const {
  return CPoint(roundToInt(e->position().x()) + horizontalScrollBar()->value(),
                roundToInt(e->position().y()) + verticalScrollBar()->value());
}

void MfcViewWidget::mousePressEvent(QMouseEvent* e) {
  if (!m_view) {
    QAbstractScrollArea::mousePressEvent(e);
    return;
  }
  // Only left and right presses reach the view; any press still schedules a repaint so changes
  // made by the handler appear.
  if (e->button() == Qt::LeftButton)
    m_view->OnLButtonDown(mouseFlags(e), viewPoint(e));
  else if (e->button() == Qt::RightButton)
    m_view->OnRButtonDown(mouseFlags(e), viewPoint(e));
  scheduleRepaint();
}

void MfcViewWidget::mouseReleaseEvent(QMouseEvent* e) {
  // A grab must not outlive the buttons, whoever took it.
  if (QWidget* grabber = QWidget::mouseGrabber())
    if (e->buttons() == Qt::NoButton) grabber->releaseMouse();
  if (!m_view) return;
  if (e->button() == Qt::LeftButton) m_view->OnLButtonUp(mouseFlags(e), viewPoint(e));
  scheduleRepaint();
}

void MfcViewWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!m_view) return;
  if (e->button() == Qt::LeftButton) m_view->OnLButtonDblClk(mouseFlags(e), viewPoint(e));
  scheduleRepaint();
}

void MfcViewWidget::mouseMoveEvent(QMouseEvent* e) {
  if (m_view) m_view->OnMouseMove(mouseFlags(e), viewPoint(e));
}

void MfcViewWidget::timerEvent(QTimerEvent* e) {
  // Qt timer ids map to the ids the view chose; timers not started through hostSetTimer go to the
  // base class.
  auto it = m_timers.constFind(e->timerId());
  if (it == m_timers.constEnd()) {
    QAbstractScrollArea::timerEvent(e);
    return;
  }
  if (m_view) m_view->OnTimer(it.value());
}

void MfcViewWidget::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  scheduleRepaint();
}

void MfcViewWidget::hostInvalidate(const tagRECT*, int) {
  // The rectangle and erase flag are not used, so the whole viewport repaints; update() belongs to
  // the widget's thread, so other threads queue it.
  if (inOwnThread())
    scheduleRepaint();
  else
    QMetaObject::invokeMethod(this, [this] { scheduleRepaint(); }, Qt::QueuedConnection);
}

void MfcViewWidget::hostUpdateWindow() {
  // In its own thread and outside painting, the repaint finishes before this returns.
  if (!inOwnThread())
    QMetaObject::invokeMethod(this, [this] { scheduleRepaint(); }, Qt::QueuedConnection);
  else if (m_painting)
    scheduleRepaint();  // called from the view's own drawing: no recursion
  else
    viewport()->repaint();
}

void MfcViewWidget::hostGetClientRect(tagRECT* rect) const {
  // The viewport's size, which excludes the scroll bars.
  if (rect) *rect = tagRECT{0, 0, viewport()->width(), viewport()->height()};
}

void MfcViewWidget::hostSetCapture() {}

void MfcViewWidget::hostReleaseCapture() {
  if (QWidget::mouseGrabber() == this) releaseMouse();
}

unsigned MfcViewWidget::hostSetTimer(unsigned id, unsigned elapseMs) {
  // startTimer returns 0 on failure, and then nothing is recorded, yet the caller's id is returned
  // either way.
  const int qtId = startTimer((int)elapseMs, Qt::CoarseTimer);
  if (qtId) m_timers.insert(qtId, id);
  return id;
}

BOOL MfcViewWidget::hostKillTimer(unsigned id) {
  // Linear search by the view's id; only the first match is stopped.
  for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
    if (it.value() == id) {
      killTimer(it.key());
      m_timers.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

int MfcViewWidget::hostMessageBox(const char* text, const char* caption, unsigned) {
  // Texts are decoded with the local 8-bit codec; a null caption falls back to the title of the
  // top-level window.
  const QString t = QString::fromLocal8Bit(text ? text : "");
  const QString c = caption ? QString::fromLocal8Bit(caption) : window()->windowTitle();
  if (inOwnThread()) {
    g_messageBox.load()(this, c, t);
  } else {
    // The worker goes on at once; the box appears when the GUI thread gets to it.
    QMetaObject::invokeMethod(this, [this, c, t] { g_messageBox.load()(this, c, t); }, Qt::QueuedConnection);
  }
  return 1;  // IDOK
}

void MfcViewWidget::hostSetScrollSizes(const tagSIZE& total, const tagSIZE& page, const tagSIZE& line) {
  auto setAxis = [](QScrollBar* bar, LONG total, LONG page, LONG line, int v) {
    bar->setRange(0, std::max(0, std::abs((int)total) - v));
    bar->setPageStep(page ? std::abs((int)page) : v);
    bar->setSingleStep(line ? std::abs((int)line) : 20);
  };
  setAxis(horizontalScrollBar(), total.cx, page.cx, line.cx, viewport()->width());
  setAxis(verticalScrollBar(), total.cy, page.cy, line.cy, viewport()->height());
}

tagPOINT MfcViewWidget::hostScrollPosition() const {
  return tagPOINT{horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void MfcViewWidget::hostScrollToPosition(const tagPOINT& p) {
  // QScrollBar clamps each value into the range set by hostSetScrollSizes.
  horizontalScrollBar()->setValue(p.x);
  verticalScrollBar()->setValue(p.y);
}

void MfcViewWidget::hostSetStatusText(int pane, const char* text) {
  const QString t = QString::fromLocal8Bit(text ? text : "");
  QMap<int, QString> deliver;
  {
    // Keeps the newest text per pane and emits from here at most once per 50 ms; a text that comes
    // sooner waits for a single flush, queued to the GUI thread and run there 50 ms later.
    // m_lastDelivery starts at 0 on a clock that starts with the first call, so even the first
    // text waits for the flush.
    QMutexLocker lock(&m_statusLock);
    const qint64 now = statusClockMs();
    m_pendingStatus.insert(pane, t);
    if (now - m_lastDelivery >= 50) {
      m_lastDelivery = now;
      deliver.swap(m_pendingStatus);
    } else if (!m_flushScheduled) {
      m_flushScheduled = true;
      QMetaObject::invokeMethod(
          this, [this] { QTimer::singleShot(50, Qt::PreciseTimer, this, [this] { flushPendingStatus(); }); },
          Qt::QueuedConnection);
    }
  }
  // Emitted outside the lock, in the calling thread.
  for (auto it = deliver.cbegin(); it != deliver.cend(); ++it) emit statusTextChanged(it.key(), it.value());
}

// Runs on the GUI thread; clearing the flag lets the next throttled text schedule another flush,
// and m_lastDelivery is left as it is.
void MfcViewWidget::flushPendingStatus() {
  QMap<int, QString> deliver;
  {
    QMutexLocker lock(&m_statusLock);
    deliver.swap(m_pendingStatus);
    m_flushScheduled = false;
  }
  for (auto it = deliver.cbegin(); it != deliver.cend(); ++it) emit statusTextChanged(it.key(), it.value());
}

// These DPIs let CScrollView and CClientDC scale metric units into pixels.
int MfcViewWidget::hostLogicalDpiX() const { return logicalDpiX(); }
int MfcViewWidget::hostLogicalDpiY() const { return logicalDpiY(); }
