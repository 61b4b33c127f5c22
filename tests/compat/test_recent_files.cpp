#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

#include "qori18n.h"
#include "qt_app.h"
#include "recent_files.h"
#include "screen_fit.h"
#include "test_folders.h"
#include "win_app.h"

namespace {
class Placement : public ::testing::Test {
 protected:
  void SetUp() override {
    qorTestApp();
    // As the programs start: the dictionary's filter is installed before the window keeper.
    qori18n::install();
    ASSERT_TRUE(dir.isValid());
    setenv("APPDATA", dir.path().toLocal8Bit().constData(), 1);
    unsetenv("QOR_NO_PLACEMENT");
    CWinApp::SetAppName("RecentTest");
    qorprofile::resetCache();
  }
  void TearDown() override {
    unsetenv("QOR_NO_PLACEMENT");
    qorprofile::resetCache();
  }
  qorprofile::Section section(const char* name) {
    return qorprofile::read(qorprofile::configPath())[name];
  }
  QStringList menuTexts(QMenu& menu) {
    QStringList t;
    for (QAction* a : menu.actions()) t << a->text() + (a->isEnabled() ? "" : " (off)");
    return t;
  }
  qortest::TempDir dir;
};
}  // namespace

TEST_F(Placement, RecentFilesKeepFourAbsolutePathsInTheProfile) {
  QMenu menu;
  QAction* exitAction = menu.addAction("Exit");
  QorRecentFiles recent;
  recent.load();
  recent.attachToMenu(&menu, exitAction);
  EXPECT_EQ(menuTexts(menu), (QStringList{"Recent File (off)", "Exit"}));

  const QString base = dir.path();
  QDir::setCurrent(base);
  recent.add("one.quz");
  recent.add(base + "/Б & c.quz");
  auto s = section("Recent File List");
  EXPECT_EQ(s["File1"], ("utf8:" + base + "/Б & c.quz").toStdString());
  EXPECT_EQ(s["File2"], ("utf8:" + base + "/one.quz").toStdString());
  EXPECT_EQ(s["File3"], "");
  EXPECT_EQ(s["File4"], "");
  EXPECT_EQ(menuTexts(menu), (QStringList{"&1 Б && c.quz", "&2 one.quz", "Exit"}));
  EXPECT_EQ(menu.actions()[1]->toolTip(), base + "/one.quz");

  // The same file under another spelling moves to the front; another letter case is another file.
  recent.add("./sub/../one.quz");
  recent.add(base + "/ONE.quz");
  EXPECT_EQ(recent.files(), (QStringList{base + "/ONE.quz", base + "/one.quz", base + "/Б & c.quz"}));
  recent.add("4.quz");
  recent.add("5.quz");
  EXPECT_EQ(recent.files().size(), 4);
  EXPECT_EQ(recent.files().last(), base + "/one.quz");  // the oldest went
  s = section("Recent File List");
  for (const char* k : {"File1", "File2", "File3", "File4"}) EXPECT_EQ(s[k].rfind("utf8:", 0), 0u) << k;
  recent.add("");
  EXPECT_EQ(recent.files().size(), 4);

  QString requested;
  QObject::connect(&recent, &QorRecentFiles::fileRequested, [&](const QString& p) { requested = p; });
  menu.actions()[2]->trigger();
  EXPECT_EQ(requested, base + "/ONE.quz");

  // Values written by older versions hold the local 8-bit path; duplicates and blanks are dropped.
  AfxGetApp()->WriteProfileStringA("Recent File List", "File1", "/old/plain.quz");
  AfxGetApp()->WriteProfileStringA("Recent File List", "File2", "utf8:/old/plain.quz");
  AfxGetApp()->WriteProfileStringA("Recent File List", "File3", "");
  AfxGetApp()->WriteProfileStringA("Recent File List", "File4", "utf8:/old/second.quz");
  QorRecentFiles again;
  again.load();
  EXPECT_EQ(again.files(), (QStringList{"/old/plain.quz", "/old/second.quz"}));
}

TEST_F(Placement, WindowGeometryIsRestoredInsideTheScreenAndSaved) {
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* saved;
    QRect expected;
  } cases[] = {
      {"10 20 300 200", QRect(10, 20, 300, 200)},
      {"-5000 -5000 300 200", QRect(avail.left(), avail.top(), 300, 200)},  // no screen there
      {"0 0 99999 99999", avail},                                          // larger than the screen
  };
  for (const Case& c : cases) {
    AfxGetApp()->WriteProfileStringA("Window", "Main", c.saved);
    QWidget w;
    w.resize(400, 300);
    qorui::keepPlacement(&w, "Main");
    w.show();
    // The window's frame, not only its client area, stays on the screen.
    const QRect frame = w.frameGeometry();
    EXPECT_TRUE(avail.contains(frame)) << c.saved;
    if (c.expected == avail)
      EXPECT_EQ(frame.size(), avail.size()) << c.saved;
    else
      EXPECT_EQ(w.geometry().size(), c.expected.size()) << c.saved;
    EXPECT_LE((w.geometry().topLeft() - c.expected.topLeft()).manhattanLength(), 8) << c.saved;
    w.setGeometry(30, 40, 250, 150);
    w.close();
    EXPECT_EQ(section("Window")["Main"], "30 40 250 150");
  }

  // Invalid values centre the window.
  for (const char* bad : {"1 2 3", "10 20 100 500", "x"}) {
    AfxGetApp()->WriteProfileStringA("Window", "Main", bad);
    QWidget w;
    w.resize(200, 120);
    qorui::keepPlacement(&w, "Main");
    w.show();
    const QSize frame = w.frameGeometry().size();
    EXPECT_EQ(w.pos(), QPoint(avail.left() + (avail.width() - frame.width()) / 2,
                              avail.top() + (avail.height() - frame.height()) / 2))
        << bad;
  }
}

TEST_F(Placement, WindowsLargerThanTheScreenAreShrunkInsideIt) {
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  // Without a saved placement: centred, but never with its edges off the screen.
  QWidget first;
  first.resize(avail.width() + 300, avail.height() + 12);
  qorui::keepPlacement(&first, "Big");
  first.show();
  EXPECT_TRUE(avail.contains(first.frameGeometry())) << first.frameGeometry().y();

  // Every window the keeper watches, also one whose minimum is larger than the screen and one
  // that was placed above the screen's top.
  qorui::keepWindowsOnScreen();
  QWidget tall;
  tall.setMinimumSize(200, avail.height() + 50);
  tall.setGeometry(avail.left() + 10, avail.top() - 6, 300, avail.height() + 50);
  tall.show();
  EXPECT_TRUE(avail.contains(tall.frameGeometry()));
  QWidget small;
  small.setGeometry(avail.right() - 50, avail.top() + 40, 300, 200);
  small.show();
  EXPECT_EQ(small.geometry().size(), QSize(300, 200));  // fits: only moved
  EXPECT_TRUE(avail.contains(small.frameGeometry()));
}

namespace {
// The size a window has when its native window is shown, that is, when it is mapped.
class MappedSize : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) size = widget->size(), text = label->text();
    return false;
  }
  QWidget* widget = nullptr;
  QLabel* label = nullptr;
  QSize size;
  QString text;
};
}  // namespace

// A window is mapped at the size it keeps, with its texts in the interface language and the
// layouts of its children settled: a fixed-size dialog that resized itself once mapped would do
// so while a window manager frames it, which then moves it to the screen's corner.
TEST_F(Placement, WindowsAreMappedAtTheSizeTheyKeep) {
  qorui::keepWindowsOnScreen();
  const QString en = QStringLiteral("User Manual"), ru = QString::fromUtf8("Руководство пользователя");
  const bool russian = qori18n::russian();
  QDialog dialog;
  auto* panel = new QWidget(&dialog);  // with a layout of its own, as the about window's panel
  auto* label = new QLabel(russian ? en : ru, panel);
  (new QVBoxLayout(panel))->addWidget(label);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(panel);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  dialog.winId();
  MappedSize mapped;
  mapped.widget = &dialog;
  mapped.label = label;
  dialog.windowHandle()->installEventFilter(&mapped);
  dialog.show();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(mapped.text, russian ? ru : en);
  EXPECT_EQ(mapped.size, dialog.size()) << "mapped at " << mapped.size.width() << " x " << mapped.size.height()
                                        << ", then " << dialog.width() << " x " << dialog.height();
  EXPECT_GE(dialog.width(), label->sizeHint().width());
}

TEST_F(Placement, NoPlacementVariableKeepsTheWindowWhereItIsButStillSaves) {
  AfxGetApp()->WriteProfileStringA("Window", "Main", "10 20 300 200");
  setenv("QOR_NO_PLACEMENT", "", 1);
  QWidget w;
  w.setGeometry(50, 60, 320, 240);
  qorui::keepPlacement(&w, "Main");
  w.show();
  EXPECT_EQ(w.geometry(), QRect(50, 60, 320, 240));
  w.close();
  EXPECT_EQ(section("Window")["Main"], "50 60 320 240");
  qorui::keepPlacement(nullptr, "x");
}

TEST_F(Placement, WatchdogReleasesALeftoverGrab) {
  QWidget owner;
  QWidget grabber;
  grabber.show();
  qorui::installMouseGrabWatchdog(&owner);
  qorui::installMouseGrabWatchdog(nullptr);
  grabber.grabMouse();
  ASSERT_EQ(QWidget::mouseGrabber(), &grabber);
  EXPECT_TRUE(qorWaitUntil([] { return QWidget::mouseGrabber() == nullptr; }));
}
