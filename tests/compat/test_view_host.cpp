/*
 * Tests the layer that hosts MFC-style views in Qt widgets, using a recording TestView placed in
 * an MfcViewWidget by the Hosted fixture. Events go in through synthetic Qt mouse events, timers,
 * worker threads and message-map calls, and the tests check what arrives in the view's overrides
 * or on screen. A view with no host is also checked: every call must be harmless and return zero
 * or empty. The Qt application must exist before any widget is built, which is why AppFirst is a
 * base of Hosted and why the message-map tests call qorTestApp() first.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "dialog.h"
#include "message_map.h"
#include "qt_app.h"
#include "view_host.h"

namespace {
// One recorded mouse handler call: which handler ran, the key-state flags it received and the
// point in scrolled view coordinates.
struct MouseCall {
  const char* what;
  unsigned flags;
  CPoint point;
};

// A view that fills a known rectangle and records what reaches it.
class TestView : public CScrollView {
 public:
  // Stores the viewport origin of the device context it is given, so tests can see the scroll
  // offset that the host applied before drawing.
  void OnDraw(CDC* dc) override {
    ++draws;
    origin = dc->GetViewportOrg();
    dc->FillSolidRect(100, 100, 10, 10, RGB(255, 0, 0));
    // Lets a test call UpdateWindow from inside a paint exactly once; the flag is cleared first so
    // the nested request cannot start another one.
    if (updateFromDraw) {
      updateFromDraw = false;
      UpdateWindow();
    }
  }
  void OnInitialUpdate() override { ++initialUpdates; }
  void OnLButtonDown(unsigned f, CPoint p) override { calls.push_back({"ldown", f, p}); }
  void OnLButtonUp(unsigned f, CPoint p) override { calls.push_back({"lup", f, p}); }
  void OnLButtonDblClk(unsigned f, CPoint p) override { calls.push_back({"ldbl", f, p}); }
  void OnRButtonDown(unsigned f, CPoint p) override { calls.push_back({"rdown", f, p}); }
  void OnMouseMove(unsigned f, CPoint p) override { calls.push_back({"move", f, p}); }
  void OnTimer(uint64_t id) override { timerIds.push_back(id); }
  void OnDestroy() override { destroyed = true; }

  // Counters and recordings that the tests read after sending events; they start at zero or empty
  // for each TestView.
  int draws = 0, initialUpdates = 0;
  bool updateFromDraw = false, destroyed = false;
  tagPOINT origin{0, 0};
  std::vector<MouseCall> calls;
  std::vector<uint64_t> timerIds;
};

// A base class is built before the members of the derived class, so the application exists before
// Hosted constructs its widget.
struct AppFirst {
  AppFirst() { qorTestApp(); }
};

// Members are destroyed in reverse order, so the widget goes before the view it hosts.
struct Hosted : AppFirst {
  Hosted() {
    widget.resize(300, 200);
    widget.setView(&view);
    widget.show();
  }
  TestView view;
  MfcViewWidget widget;
};

// sendEvent delivers the event at once, so the view's handlers have run by the time this returns.
void sendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, mods);
  QCoreApplication::sendEvent(target, &e);
}

struct BoxCall {
  QString caption, text;
  bool guiThread;
};
// Filled by recordBox while a test has installed it as the view message box; tests clear it before
// use.
std::vector<BoxCall> g_boxes;
void recordBox(QWidget*, const QString& caption, const QString& text) {
  // Records whether the box ran on the GUI thread, so tests can check that a worker's box was
  // moved there.
  g_boxes.push_back({caption, text, QThread::currentThread() == qApp->thread()});
}
}  // namespace

TEST(Window, WithoutHostEverythingIsANoOp) {
  TestView v;
  tagRECT r{1, 2, 3, 4};
  v.GetClientRect(&r);
  // An unhosted view sets the rectangle to all zeros, so the sum is 0 instead of 1+2+3+4.
  EXPECT_EQ(r.left + r.top + r.right + r.bottom, 0);
  v.GetClientRect(nullptr);
  EXPECT_EQ(v.GetSafeHwnd(), nullptr);
  EXPECT_EQ(v.SetTimer(1, 10, nullptr), 0u);
  EXPECT_EQ(v.MessageBoxA("x"), 0);
  v.Invalidate();
  v.UpdateWindow();
  v.SetStatusText(0, "x");
  EXPECT_EQ(v.GetDeviceScrollPosition(), CPoint(0, 0));
  // Scroll sizes and mapping mode are kept even without a host: the total size reads back, and
  // OnPrepareDC applies the mode.
  v.SetScrollSizes(MM_HIMETRIC, tagSIZE{10000, 5000});
  EXPECT_EQ(v.GetTotalSize().cx, 10000);
  CDC dc;
  v.OnPrepareDC(&dc);
  EXPECT_EQ(dc.GetMapMode(), MM_HIMETRIC);
  EXPECT_TRUE(v.DestroyWindow());
  EXPECT_TRUE(v.destroyed);
  CDocument doc;
  EXPECT_TRUE(doc.OnNewDocument());
  EXPECT_TRUE(doc.CanCloseFrame(nullptr));
  CClientDC cdc(&v);
  EXPECT_EQ(cdc.GetWindowExt().cx, 1);
}

TEST(Window, PostMessageHook) {
  // With no handler installed, posting fails and returns FALSE.
  EXPECT_EQ(QorPostMessage(reinterpret_cast<HWND>(1), WM_CLOSE, 0, 0), FALSE);
  // Static, because the handler is a lambda with no captures, and such a lambda can still reach a
  // static local.
  static std::vector<unsigned> posted;
  qor_set_post_message_handler([](HWND w, unsigned m, uint64_t wp, int64_t lp) -> int {
    posted.push_back(m + (unsigned)wp + (unsigned)lp + (w ? 1000 : 0));
    return 7;
  });
  EXPECT_EQ(QorPostMessage(reinterpret_cast<HWND>(1), WM_CLOSE, 2, 3), 7);
  // WM_CLOSE is 0x10 (16), so 16 + 2 + 3 + 1000 for the non-null handle gives 1021.
  EXPECT_EQ(posted, std::vector<unsigned>{1021});
  EXPECT_TRUE(QorIsWindow(reinterpret_cast<HWND>(1)));
  EXPECT_FALSE(QorIsWindow(nullptr));
  qor_set_post_message_handler(nullptr);
  EXPECT_EQ(QorPostMessage(nullptr, WM_CLOSE, 0, 0), FALSE);
}

TEST(ViewHost, ScrollSizesFollowTheMappingMode) {
  Hosted h;
  ASSERT_EQ(h.widget.hostLogicalDpiX(), 96);
  const int vw = h.widget.viewport()->width(), vh = h.widget.viewport()->height();
  struct Case {
    int mode;
    tagSIZE total, page, line;
    // page_ and single are the expected page step and single step of the horizontal bar; range is
    // its maximum before it is clamped at zero.
    int range, page_, single;
  } cases[] = {
      {MM_TEXT, {1000, 900}, {0, 0}, {0, 0}, 1000 - vw, vw, 20},
      {MM_HIMETRIC, {10000, 0}, {1000, 0}, {100, 0}, 378 - vw, 38, 4},  // 100 mm
      {MM_LOMETRIC, {1000, 0}, {100, 0}, {10, 0}, 378 - vw, 38, 4},     // also 100 mm, as drawn
      {MM_TEXT, {-50, 10}, {0, 0}, {0, 0}, 0, vw, 20},                  // smaller than the viewport
  };
  // At 96 DPI, 100 mm is 100 / 25.4 * 96 = 377.95 px, so it rounds to 378. A 10 mm page gives
  // 37.8, rounded to 38, and a 1 mm line gives 3.78, rounded to 4. A zero page falls back to the
  // viewport width and a zero line to 20.
  for (const Case& c : cases) {
    h.view.SetScrollSizes(c.mode, c.total, c.page, c.line);
    QScrollBar* hb = h.widget.horizontalScrollBar();
    EXPECT_EQ(hb->maximum(), std::max(0, c.range)) << c.mode;
    EXPECT_EQ(hb->pageStep(), c.page_) << c.mode;
    EXPECT_EQ(hb->singleStep(), c.single) << c.mode;
  }
  h.view.SetScrollSizes(MM_TEXT, tagSIZE{1000, 900});
  EXPECT_EQ(h.widget.verticalScrollBar()->maximum(), 900 - vh);

  // A client device context converts in hundredths of a millimetre, y up, and draws nothing.
  CClientDC client(&h.view);
  EXPECT_EQ(client.GetMapMode(), MM_TEXT);
  // The negative y extent flips the axis so logical y grows upward.
  EXPECT_EQ(client.GetViewportExt().cx, 3779);
  EXPECT_EQ(client.GetViewportExt().cy, -3779);
  tagRECT r{0, 0, 378, 189};
  client.DPtoLP(&r);
  // 378 px is slightly more than 100 mm, so it converts to 10003 hundredths rather than 10000; the
  // bottom edge of 189 px converts to -5001 because y points up.
  EXPECT_EQ(r.right, 10003);  // 378 px at 96 DPI
  EXPECT_EQ(r.bottom, -5001);
  // A client DC is only for conversions, so drawing on it reports failure.
  EXPECT_FALSE(client.Rectangle(0, 0, 10, 10));

  // What a MM_LOMETRIC view draws at its far edge lies at the end of the scroll range.
  h.view.SetScrollSizes(MM_LOMETRIC, tagSIZE{2000, 1000});
  CDC dc;
  dc.Attach(nullptr, h.widget.viewport());
  dc.SetMapMode(MM_LOMETRIC);
  // Here the total is 2000 tenth-millimetres by 1000, drawn with y pointing down the page as
  // negative logical values. The scroll maximum plus the viewport size must equal the device
  // coordinate of that far corner.
  EXPECT_EQ(h.widget.horizontalScrollBar()->maximum() + vw, dc.deviceX(2000));
  EXPECT_EQ(h.widget.verticalScrollBar()->maximum() + vh, dc.deviceY(-1000));  // y points up
}

TEST(ViewHost, PaintsTheViewScrolledOnTheDarkPage) {
  Hosted h;
  h.view.SetScrollSizes(MM_TEXT, tagSIZE{1000, 1000});
  // Scrolls to (30, 40) without moving any scroll bar by hand; the view must report the same
  // device position.
  h.widget.hostScrollToPosition(tagPOINT{30, 40});
  EXPECT_EQ(h.view.GetDeviceScrollPosition(), CPoint(30, 40));
  tagRECT client;
  h.view.GetClientRect(&client);
  EXPECT_EQ(client.right, h.widget.viewport()->width());
  // Grabbing the viewport triggers a paint, which records the viewport origin that the following
  // checks read.
  const QImage img = h.widget.viewport()->grab().toImage();
  EXPECT_EQ(h.view.origin.x, -30);
  EXPECT_EQ(h.view.origin.y, -40);
  // (100, 100)-(110, 110) scrolled by (30, 40)
  EXPECT_EQ(img.pixel(70, 60) & 0xffffff, 0xff6b6bu);
  EXPECT_EQ(img.pixel(80, 70) & 0xffffff, 0xff6b6bu);
  EXPECT_EQ(img.pixel(69, 65) & 0xffffff, 0x0a0e16u);
  EXPECT_EQ(img.pixel(81, 65) & 0xffffff, 0x0a0e16u);
  EXPECT_EQ(img.pixel(5, 5) & 0xffffff, 0x0a0e16u);

  // Light colours are replaced with the layer's own dark colours (grey and white give two
  // different ones), while a dark colour such as (1, 2, 3) is used exactly as given.
  h.widget.setDocumentBackground(QColor(192, 192, 192));
  EXPECT_EQ(h.widget.documentBackground(), QColor(0x13, 0x1a, 0x28));
  h.widget.setDocumentBackground(Qt::white);
  EXPECT_EQ(h.widget.documentBackground(), QColor(0x0a, 0x0e, 0x16));
  h.widget.setDocumentBackground(QColor(1, 2, 3));
  EXPECT_EQ(h.widget.viewport()->grab().toImage().pixel(5, 5) & 0xffffff, 0x010203u);

  // UpdateWindow repaints at once; from inside OnDraw it schedules a repaint instead of recursing.
  ASSERT_TRUE(qorWaitUntil([&] { return h.widget.windowHandle() && h.widget.windowHandle()->isExposed(); }));
  QCoreApplication::processEvents();
  h.view.updateFromDraw = true;
  const int before = h.view.draws;
  h.view.UpdateWindow();
  EXPECT_EQ(h.view.draws, before + 1);
  EXPECT_FALSE(h.view.updateFromDraw);
  // The nested UpdateWindow inside OnDraw did not draw again at once; its repaint comes later
  // through the event loop and adds the second draw.
  EXPECT_TRUE(qorWaitUntil([&] { return h.view.draws == before + 2; }));
}

TEST(ViewHost, InitialUpdateMouseAndTimers) {
  Hosted h;
  h.widget.initialUpdate();
  // A second initialUpdate must not reach the view again.
  h.widget.initialUpdate();
  EXPECT_EQ(h.view.initialUpdates, 1);

  h.view.SetScrollSizes(MM_TEXT, tagSIZE{1000, 1000});
  h.widget.hostScrollToPosition(tagPOINT{10, 20});
  QWidget* vp = h.widget.viewport();
  // Clicking at (5, 6) while scrolled by (10, 20) should reach the view as (15, 26).
  sendMouse(vp, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  sendMouse(vp, QEvent::MouseMove, {7, 8}, Qt::NoButton, Qt::LeftButton | Qt::MiddleButton, Qt::ControlModifier);
  sendMouse(vp, QEvent::MouseButtonRelease, {7, 8}, Qt::LeftButton, Qt::NoButton);
  sendMouse(vp, QEvent::MouseButtonDblClick, {1, 1}, Qt::LeftButton, Qt::LeftButton);
  sendMouse(vp, QEvent::MouseButtonPress, {2, 2}, Qt::RightButton, Qt::RightButton);
  // The view has no handlers for right release, right double-click or middle press, so these three
  // events record nothing and only five calls remain.
  sendMouse(vp, QEvent::MouseButtonRelease, {2, 2}, Qt::RightButton, Qt::NoButton);   // no handler
  sendMouse(vp, QEvent::MouseButtonDblClick, {2, 2}, Qt::RightButton, Qt::RightButton);  // no handler
  sendMouse(vp, QEvent::MouseButtonPress, {2, 2}, Qt::MiddleButton, Qt::MiddleButton);  // no handler
  ASSERT_EQ(h.view.calls.size(), 5u);
  EXPECT_STREQ(h.view.calls[0].what, "ldown");
  // The flags use the Win32 key-state bits: left 1, right 2, shift 4, control 8, middle 16. Left
  // plus Shift gives 5.
  EXPECT_EQ(h.view.calls[0].flags, 1u | 4u);
  EXPECT_EQ(h.view.calls[0].point, CPoint(15, 26));
  EXPECT_STREQ(h.view.calls[1].what, "move");
  EXPECT_EQ(h.view.calls[1].flags, 1u | 8u | 16u);
  EXPECT_STREQ(h.view.calls[2].what, "lup");
  // On a release no button is held any more, so the flags are 0.
  EXPECT_EQ(h.view.calls[2].flags, 0u);
  EXPECT_STREQ(h.view.calls[3].what, "ldbl");
  EXPECT_STREQ(h.view.calls[4].what, "rdown");
  EXPECT_EQ(h.view.calls[4].flags, 2u);

  // A release without buttons frees a grab another widget kept.
  QWidget other;
  other.show();
  other.grabMouse();
  ASSERT_EQ(QWidget::mouseGrabber(), &other);
  // A release with no buttons held makes the host drop the mouse grab, even though another widget
  // holds it.
  sendMouse(vp, QEvent::MouseButtonRelease, {1, 1}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

  EXPECT_EQ(h.view.SetTimer(7, 5, nullptr), 7u);
  EXPECT_EQ(h.view.SetTimer(9, 5, nullptr), 9u);
  // Both timers fire every 5 ms; waiting for four ticks shows they run repeatedly, not only once.
  ASSERT_TRUE(qorWaitUntil([&] { return h.view.timerIds.size() >= 4; }));
  EXPECT_TRUE(h.view.KillTimer(7));
  // A second kill of the same id finds no timer and returns false.
  EXPECT_FALSE(h.view.KillTimer(7));
  h.view.timerIds.clear();
  ASSERT_TRUE(qorWaitUntil([&] { return h.view.timerIds.size() >= 2; }));
  // After timer 7 is killed, only ticks for id 9 may arrive.
  for (uint64_t id : h.view.timerIds) EXPECT_EQ(id, 9u);
}

TEST(ViewHost, WorkerThreadRepaintsAndMessageBoxes) {
  Hosted h;
  qorSetViewMessageBox(recordBox);
  g_boxes.clear();
  ASSERT_TRUE(qorWaitUntil([&] { return h.view.draws > 0; }));
  const int before = h.view.draws;
  int result = 0;
  bool shownBeforeReturn = true;
  QThread* worker = QThread::create([&] {
    h.view.Invalidate();
    // From a worker thread the box is queued for the GUI thread and the call returns 1 at once,
    // without waiting for an answer.
    result = h.view.MessageBoxA("Расчёт окончен", "Kernel", 0);
    shownBeforeReturn = !g_boxes.empty();
    h.view.UpdateWindow();
  });
  worker->start();
  worker->wait();
  delete worker;
  EXPECT_EQ(result, 1);
  // The worker has finished by now, yet no box had been recorded when the call returned, which
  // shows the box was not run on the worker thread.
  EXPECT_FALSE(shownBeforeReturn);
  ASSERT_TRUE(qorWaitUntil([&] { return g_boxes.size() == 1 && h.view.draws > before; }));
  EXPECT_EQ(g_boxes[0].text, QString::fromUtf8("Расчёт окончен"));
  EXPECT_EQ(g_boxes[0].caption, "Kernel");
  EXPECT_TRUE(g_boxes[0].guiThread);

  h.widget.setWindowTitle("Main title");
  // With a null caption, the box takes the host widget's window title.
  EXPECT_EQ(h.view.MessageBoxA("in GUI thread", nullptr, 0), 1);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[1].caption, "Main title");
  qorSetViewMessageBox(nullptr);

  // The default box is a modal dialog of the layer: the dialog answerer answers it too.
  QString answered;
  // With no recording hook installed, MessageBoxA opens a real QMessageBox, which this answerer
  // accepts and whose text it reads.
  qorSetDialogAnswerer([&](QDialog* d) {
    if (auto* box = qobject_cast<QMessageBox*>(d)) answered = box->text();
    d->accept();
  });
  EXPECT_EQ(h.view.MessageBoxA("default box", nullptr, 0), 1);
  qorSetDialogAnswerer(nullptr);
  EXPECT_EQ(answered, QStringLiteral("default box"));

  // The view outlives its widget and then does nothing.
  TestView survivor;
  {
    MfcViewWidget w;
    w.setView(&survivor);
    // The view's window handle is the host object itself, seen through its MfcQtHost base.
    EXPECT_EQ(survivor.GetSafeHwnd(), static_cast<HWND>(static_cast<MfcQtHost*>(&w)));
  }
  // Destroying the widget detaches the view, so it has no handle and its box calls return 0.
  EXPECT_EQ(survivor.GetSafeHwnd(), nullptr);
  EXPECT_EQ(survivor.MessageBoxA("x"), 0);
}

TEST(ViewHost, StatusTextsAreThrottled) {
  Hosted h;
  struct Delivery {
    int pane;
    QString text;
    bool guiThread;
    qint64 ms;
  };
  std::vector<Delivery> got;
  // A worker's own delivery and a flush in the GUI thread may emit at the same moment.
  std::mutex gotLock;
  QElapsedTimer clock;
  clock.start();
  QObject::connect(&h.widget, &MfcViewWidget::statusTextChanged, &h.widget,
                   [&](int pane, const QString& text) {
                     std::lock_guard<std::mutex> lock(gotLock);
                     got.push_back({pane, text, QThread::currentThread() == qApp->thread(), clock.elapsed()});
                   }, Qt::DirectConnection);

  // The clock starts with the first text of the process; let that one go by.
  h.view.SetStatusText(3, "warm-up");
  ASSERT_TRUE(qorWaitUntil([&] { return !got.empty(); }));
  got.clear();

  // After a quiet spell a text arrives at once, in the calling (worker) thread.
  QThread::msleep(60);
  QThread* worker = QThread::create([&] { h.view.SetStatusText(1, "first"); });
  worker->start();
  worker->wait();
  delete worker;
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "first");
  EXPECT_FALSE(got[0].guiThread);

  // A burst right after a delivery: the last text per pane arrives about 50 ms later, panes in
  // order. A busy machine may hold the test up for the 50 ms between the delivery and the burst;
  // such a try is let run out and made again.
  for (int attempt = 0;; ++attempt) {
    ASSERT_LT(attempt, 100);
    QThread::msleep(60);
    got.clear();
    clock.restart();
    h.view.SetStatusText(3, "lead");  // after a quiet spell: at once
    h.view.SetStatusText(2, "two-a");
    h.view.SetStatusText(0, "zero-a");
    h.view.SetStatusText(0, "zero-b");
    if (clock.elapsed() < 45) break;
    ASSERT_TRUE(qorWaitUntil([&] {
      return std::any_of(got.begin(), got.end(), [](const Delivery& d) { return d.text == "zero-b"; });
    }));
    qorWaitUntil([] { return false; }, 200);  // a flush still on its way
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "lead");
  got.clear();
  ASSERT_TRUE(qorWaitUntil([&] { return got.size() == 2; }));
  // The held texts are flushed in pane order: pane 0 before pane 2. Only pane 0's last text,
  // "zero-b", is delivered; "zero-a" never arrives.
  EXPECT_EQ(got[0].pane, 0);
  EXPECT_EQ(got[0].text, "zero-b");
  EXPECT_EQ(got[1].pane, 2);
  EXPECT_EQ(got[1].text, "two-a");
  EXPECT_GE(got[0].ms, 45);
  // Flushes come from the GUI thread, at least 45 ms after the texts were set.
  EXPECT_TRUE(got[0].guiThread);

  // Many texts from a worker within a short time: few deliveries, the last text survives. In
  // each 50 ms at most a direct delivery and a flush, however long a busy machine makes the 200
  // texts take.
  got.clear();
  QThread::msleep(60);
  QElapsedTimer sending;
  sending.start();
  worker = QThread::create([&] {
    for (int i = 0; i < 200; ++i) {
      h.view.SetStatusText(0, QString::number(i).toLocal8Bit().constData());
      QThread::usleep(500);
    }
  });
  worker->start();
  while (!worker->isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  delete worker;
  const qint64 sent = sending.elapsed();
  ASSERT_TRUE(qorWaitUntil([&] { return !got.empty() && got.back().text == "199"; }));
  // Each 50 ms window allows at most one direct delivery and one flush. For example, sending for
  // 150 ms allows at most 2 * (3 + 2) = 10 deliveries.
  EXPECT_LE(got.size(), size_t(2 * (sent / 50 + 2))) << sent << " ms";
}

namespace {
class Routed : public CWnd {
 public:
  // Counts builds so a test can check how many times the map is rebuilt.
  void QorBuildMessageMap(MfcMessageMap& map) override {
    ++builds;
    map.commands[100] = [this] { ++commandRuns; };
    map.commands[200] = [this] { commandRuns += 100; };
    map.commands[200] = [this] { commandRuns += 10; };  // the later handler wins
    map.updates[100] = [this](CCmdUI* ui) { ui->Enable(enable); };
    map.updates[101] = [this](CCmdUI* ui) { ui->SetCheck(check); };
    map.messages[WM_CLOSE] = [this](uint64_t w, int64_t l) -> int64_t {
      ++closes;
      lastThreadIsGui = QThread::currentThread() == qApp->thread();
      // WM_CLOSE with w = 4 and l = -2 returns 4 * 10 - 2 = 38.
      return (int64_t)w * 10 + l;
    };
  }
  int builds = 0, commandRuns = 0, closes = 0;
  int enable = 0, check = 1;
  bool lastThreadIsGui = false;
};

// Has command handlers only, no update handlers.
class CommandsOnly : public CObject {
 public:
  void QorBuildMessageMap(MfcMessageMap& map) override {
    map.commands[100] = [] {};
  }
};
}  // namespace

TEST(MessageMap, CommandsUpdatesAndMessages) {
  qorTestApp();
  Routed r;
  EXPECT_EQ(r.SendMessageA(WM_CLOSE, 4, -2), 38);
  // SendMessageA looks only in the message table, so a number used only as a command returns 0 and
  // runs nothing.
  EXPECT_EQ(r.SendMessageA(100, 0, 0), 0);  // only a command under that number
  EXPECT_EQ(r.closes, 1);
  EXPECT_TRUE(qorcmd::dispatchCommand(200, &r));
  EXPECT_TRUE(qorcmd::dispatchCommand(100, &r));
  EXPECT_FALSE(qorcmd::dispatchCommand(300, &r));
  // Command 200 adds 10, because its +100 handler was replaced, and command 100 adds 1, so the
  // total is 11.
  EXPECT_EQ(r.commandRuns, 11);

  QAction enableOnly("e"), checkOnly("c"), untouched("u");
  enableOnly.setCheckable(true);
  enableOnly.setChecked(true);
  checkOnly.setEnabled(false);
  EXPECT_TRUE(qorcmd::updateAction(100, &enableOnly, &r));
  EXPECT_FALSE(enableOnly.isEnabled());
  EXPECT_TRUE(enableOnly.isChecked());  // Enable leaves the check alone
  EXPECT_TRUE(qorcmd::updateAction(101, &checkOnly, &r));
  // SetCheck on an action that cannot be checked makes it checkable first, so the check mark can
  // show.
  EXPECT_TRUE(checkOnly.isCheckable());  // made checkable first
  EXPECT_TRUE(checkOnly.isChecked());
  EXPECT_FALSE(checkOnly.isEnabled());  // SetCheck leaves the enabled state alone
  // Returns false when there is no update handler, no action or no target.
  EXPECT_FALSE(qorcmd::updateAction(102, &untouched, &r));
  EXPECT_FALSE(qorcmd::updateAction(100, nullptr, &r));
  EXPECT_FALSE(qorcmd::updateAction(100, &untouched, nullptr));

  // One pass builds one map; null actions and ids without handlers are skipped.
  r.enable = 1;
  r.check = 0;
  QMap<uint32_t, QAction*> actions{{100, &enableOnly}, {101, &checkOnly}, {102, &untouched}, {103, nullptr}};
  const int builds = r.builds;
  qorcmd::updateActions(actions, &r);
  EXPECT_EQ(r.builds, builds + 1);
  EXPECT_TRUE(enableOnly.isEnabled());
  EXPECT_FALSE(checkOnly.isChecked());
  EXPECT_TRUE(untouched.isEnabled());
  EXPECT_FALSE(untouched.isCheckable());

  // A target without update handlers changes nothing, whatever its commands.
  CommandsOnly c;
  untouched.setEnabled(false);
  qorcmd::updateActions({{100, &untouched}}, &c);
  EXPECT_FALSE(untouched.isEnabled());
  // A null target is accepted and changes nothing.
  qorcmd::updateActions(actions, nullptr);
}

TEST(MessageMap, PostedMessagesRunInTheGuiThread) {
  Routed r;
  // Whether an application already exists depends on which tests ran earlier in the process;
  // posting with no application queues nothing and returns 0.
  if (!QCoreApplication::instance()) {
    EXPECT_EQ(r.QorPostMessage(WM_CLOSE, 1, 1), 0);  // nothing to queue on
  }
  EXPECT_EQ(r.closes, 0);
  qorTestApp();
  QThread* worker = QThread::create([&] { EXPECT_EQ(r.QorPostMessage(WM_CLOSE, 1, 2), 1); });
  worker->start();
  worker->wait();
  delete worker;
  // The worker's post only queues the message; the handler runs later on the GUI thread's event
  // loop.
  EXPECT_EQ(r.closes, 0);  // queued, not run
  ASSERT_TRUE(qorWaitUntil([&] { return r.closes == 1; }));
  EXPECT_TRUE(r.lastThreadIsGui);
}
