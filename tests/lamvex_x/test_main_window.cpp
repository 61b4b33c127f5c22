// The main window: command states, opening tasks, Run and Stop through the commands, status
// texts and progress from the worker, message boxes off the GUI thread, closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QMenu>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QProgressBar>
#include <QThread>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "common_dialogs.h"
#include "dialog.h"
#include "kernel_doc.h"
#include "kernel_tasks.h"
#include "kernel_view.h"
#include "lamvex_compat.h"
#include "main_window.h"
#include "recent_files.h"
#include "run_state.h"
#include "status_panes.h"
#include "task_values.h"

namespace {

int g_answer = 7;
int g_questions = 0;
int Answer(const QString&, unsigned) {
  ++g_questions;
  return g_answer;
}

// The programs the indicators see as running, whatever runs on the machine.
QStringList g_running;
bool Running(const QString& exe) { return g_running.contains(exe); }

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    KernelTestApp();
    qputenv("QOR_NO_PLACEMENT", "1");
    QorSetMessageBoxAnswerer(Answer);
    g_running.clear();
    QorSetProgramQuery(Running);
    g_questions = 0;
    m_window = new MainWindow(nullptr);
    m_window->show();
  }
  void TearDown() override {
    delete m_window;
    QorSetMessageBoxAnswerer(nullptr);
    QorSetProgramQuery(nullptr);
    // Opening a task made its folder, which the fixture removes, the current one.
    QDir::setCurrent(QDir::tempPath());
  }
  bool Enabled(unsigned id) { return m_window->commandActions().value(id)->isEnabled(); }

  TaskFolder m_dir;
  MainWindow* m_window = nullptr;
};

TEST_F(WindowFixture, CommandStatesFollowTheActiveDocument) {
  for (unsigned id : {57600u, 57601u, 57664u, 57665u}) EXPECT_TRUE(Enabled(id)) << id;
  for (unsigned id : {57602u, 57603u, 32773u, 32774u, 32779u, 32771u}) EXPECT_FALSE(Enabled(id)) << id;
  // Toolbar drawings, and the viewer indicators in their "off" state while no viewer runs.
  for (unsigned id : {57601u, 32773u, 32774u, 57664u})
    EXPECT_FALSE(m_window->commandActions().value(id)->icon().isNull()) << id;
  EXPECT_EQ(m_window->commandActions().value(32785)->property("qorIndicator").toString(), "off");
  g_running = {QStringLiteral("qorzeb.exe")};
  m_window->updateViewerIndicators();
  EXPECT_EQ(m_window->commandActions().value(32785)->property("qorIndicator").toString(), "on");
  EXPECT_EQ(m_window->commandActions().value(32813)->property("qorIndicator").toString(), "off");

  const std::string task = m_dir.Write("guide.quz", Task({GuideStep(22, 4, "g")}));
  m_window->openDocument(QString::fromStdString(task));
  m_window->openDocument(QString::fromStdString(task));
  ASSERT_EQ(m_window->documents().size(), 2);
  EXPECT_NE(m_window->documents()[0]->doc, m_window->documents()[1]->doc);
  EXPECT_EQ(m_window->documents()[0]->doc->GetPathName(), task);
  m_window->updateCommandStates();
  for (unsigned id : {32773u, 32779u, 57602u, 32771u, 57601u}) EXPECT_TRUE(Enabled(id)) << id;
  for (unsigned id : {57603u, 32774u, 57643u, 57635u, 57634u, 57637u}) EXPECT_FALSE(Enabled(id)) << id;
  // The step read at opening is reported in the trace pane.
  ASSERT_TRUE(WaitUntil([&] { return m_window->statusPane(0)->text().startsWith("Step:1;"); }));
}

TEST_F(WindowFixture, RecentFilesOpenTasksAndKeepTheirPaths) {
  const std::string task = m_dir.Write("a.quz", Task({GuideStep(22, 4, "g")}));
  m_window->openDocument(QString::fromStdString(task));
  ASSERT_FALSE(m_window->recent()->files().isEmpty());
  EXPECT_EQ(m_window->recent()->files().first().toStdString(), task);
  emit m_window->recent()->fileRequested(QString::fromStdString(task));
  ASSERT_EQ(m_window->documents().size(), 2);
  EXPECT_EQ(m_window->documents()[1]->doc->GetPathName(), task);
  EXPECT_EQ(m_window->documents()[1]->doc->GetTitle(), "a.quz");
}

// A task named in CP1251 bytes (from an old archive) is opened by these bytes, shows its name
// readably and stays out of the recent list, whose entries are text.
TEST_F(WindowFixture, ATaskNamedInCp1251BytesKeepsItsBytes) {
  const std::string task = m_dir.Write("\xcf\xf0\xe8\xec\xe5\xf0.quz", Task({GuideStep(22, 4, "g")}));
  const QStringList recent = m_window->recent()->files();
  m_window->openTaskFile(QByteArray::fromStdString(task));
  ASSERT_EQ(m_window->documents().size(), 1);
  EXPECT_EQ(m_window->documents()[0]->doc->GetPathName(), task);
  EXPECT_EQ(m_window->documents()[0]->subWindow->windowTitle(), QString::fromUtf8("Пример.quz"));
  EXPECT_EQ(m_window->recent()->files(), recent);
  ASSERT_TRUE(WaitUntil([&] { return m_window->statusPane(0)->text().startsWith("Step:1;"); }));
  EXPECT_EQ(m_window->statusPane(0)->text(), QStringLiteral("Step:1;"));
}

TEST_F(WindowFixture, OpenCommandTakesTheTaskFromTheFileDialog) {
  const std::string task = m_dir.Write("picked.quz", Task({GuideStep(22, 4, "g")}));
  qorSetDialogAnswerer([task](QDialog* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->windowTitle(), "Open");
    EXPECT_EQ(files->nameFilters().value(0), "Lamvex X analyzer Files (*.quz)");
    files->selectFile(QString::fromStdString(task));
    static_cast<QDialog*>(files)->accept();
  });
  m_window->dispatch(57601);
  qorSetDialogAnswerer(nullptr);
  ASSERT_EQ(m_window->documents().size(), 1);
  EXPECT_EQ(m_window->documents()[0]->doc->GetPathName(), task);
}

bool g_messageOnGuiThread = false;
std::string g_message;

TEST_F(WindowFixture, TheFieldViewerHookOfTheWorkerActsOnTheGuiThread) {
  const std::string task = m_dir.Write("f.quz", Task({GuideStep(22, 4, "g")}));
  m_window->openDocument(QString::fromStdString(task));
  QorLamvexWindow* w = m_window->documents().value(0);
  // A viewer that cannot be found: the failure message must come from the GUI thread.
  w->doc->SetExternViewerField("no_such_field_viewer.exe");
  qor_message_handler_slot() = [](const char* text) {
    g_messageOnGuiThread = QThread::currentThread() == qApp->thread();
    g_message = text;
  };
  SetPointerClassView(w->view);
  std::thread worker([] { RunOnViewField1(); });
  worker.join();
  EXPECT_EQ(g_message, "");
  ASSERT_TRUE(WaitUntil([] { return !g_message.empty(); }));
  EXPECT_EQ(g_message, "Please enter a name of the external field viewer");
  EXPECT_TRUE(g_messageOnGuiThread);
  SetPointerClassView(nullptr);
}

TEST_F(WindowFixture, RunShowsProgressAndClosingAsksAndWaits) {
  const std::string task = m_dir.Write("long.quz", Task({GuideStep(22, 3000, "l"), GuideStep(22, 3000, "l")}));
  m_window->openDocument(QString::fromStdString(task));
  QorLamvexWindow* w = m_window->documents().value(0);
  ASSERT_TRUE(w);
  m_window->dispatch(32773);
  ASSERT_TRUE(WaitUntil([&] { return w->doc->IsRun() != 0; }));
  // A second Run while the step calculates is refused.
  m_window->dispatch(32773);
  m_window->dispatch(32779);
  ASSERT_TRUE(WaitUntil([&] { return m_window->progressLabel()->text().contains("Calculation"); }));
  EXPECT_TRUE(m_window->progressLabel()->text().startsWith(QString::fromUtf8("Step 1 of 2 · ")));
  EXPECT_TRUE(m_window->progress()->isVisible());
  EXPECT_TRUE(m_window->statusPane(1)->text().startsWith("nT:"));
  m_window->updateCommandStates();
  EXPECT_TRUE(Enabled(32774));
  EXPECT_FALSE(Enabled(32773));

  // No: nothing stops, the window stays. Yes: the worker is stopped and waited for.
  g_answer = 7;
  EXPECT_FALSE(m_window->close());
  EXPECT_EQ(g_questions, 1);
  EXPECT_TRUE(w->doc->IsRun());
  g_answer = 6;
  EXPECT_TRUE(m_window->close());
  EXPECT_FALSE(w->doc->IsWorkerRunning());
  EXPECT_FALSE(w->doc->IsRun());
}

TEST_F(WindowFixture, StopCommandEndsTheRunAndTheBarDisappears) {
  const std::string task = m_dir.Write("long.quz", Task({GuideStep(22, 3000, "l")}));
  m_window->openDocument(QString::fromStdString(task));
  QorLamvexWindow* w = m_window->documents().value(0);
  m_window->dispatch(32779);
  ASSERT_TRUE(WaitUntil([&] { return m_window->statusPane(1)->text().startsWith("nT:"); }));
  m_window->dispatch(32774);
  ASSERT_TRUE(WaitUntil([&] { return !w->doc->IsWorkerRunning(); }));
  m_window->updateCommandStates();
  EXPECT_FALSE(m_window->progress()->isVisible());
  EXPECT_TRUE(Enabled(32773));
  ASSERT_TRUE(WaitUntil([&] { return m_window->statusPane(0)->text().startsWith("User cancel run step 1"); }));
}

TEST_F(WindowFixture, WorkerThreadsReachTheWindowOnlyThroughQueuedCalls) {
  int answer = 0;
  std::thread worker([&] {
    answer = QorQtMessageBox("Continue?", 4);
    for (int i = 0; i <= 500; ++i) PutStatistics(QorFormat("nT:%d;Time:1ns", i));
    PutTrace("Finish step 1");
  });
  worker.join();
  EXPECT_EQ(answer, 6);
  EXPECT_EQ(g_questions, 0);
  ASSERT_TRUE(WaitUntil([&] { return m_window->statusPane(1)->text() == "nT:500;Time:1ns"; }));
  EXPECT_EQ(m_window->statusPane(0)->text(), "Finish step 1");

  // The close request of an automatic run closes the window on the GUI thread.
  std::thread closer([] { QorPostFrameClose(16); });
  closer.join();
  EXPECT_TRUE(m_window->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return !m_window->isVisible(); }));
}

// Every way of closing a calculating task's window asks first: No keeps the window and the run,
// Yes stops the run and waits for it, so no run goes on without a window to stop it.
TEST_F(WindowFixture, ClosingACalculatingTaskAsksAndStopsItsRun) {
  const std::string task = m_dir.Write("long.quz", Task({GuideStep(22, 3000, "l")}));
  auto systemClose = [](QorLamvexWindow* w) {
    for (QAction* a : w->subWindow->systemMenu()->actions())
      if (a->text().remove('&') == "Close") a->trigger();
  };
  const std::vector<std::pair<const char*, std::function<void(QorLamvexWindow*)>>> ways = {
      {"File > Close", [this](QorLamvexWindow*) { m_window->dispatch(57602); }},
      {"close box", [](QorLamvexWindow* w) { w->subWindow->close(); }},
      {"window menu", systemClose},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.first);
    m_window->openDocument(QString::fromStdString(task));
    QorLamvexWindow* w = m_window->documents().back();
    m_window->dispatch(32773);
    ASSERT_TRUE(WaitUntil([&] { return w->doc->IsRun() != 0; }));
    const int asked = g_questions;
    g_answer = 7;
    way.second(w);
    EXPECT_EQ(g_questions, asked + 1);
    EXPECT_TRUE(w->subWindow->isVisible());
    EXPECT_TRUE(w->doc->IsWorkerRunning());
    m_window->updateCommandStates();
    EXPECT_TRUE(Enabled(32774));

    g_answer = 6;
    way.second(w);
    EXPECT_EQ(g_questions, asked + 2);
    EXPECT_FALSE(w->subWindow->isVisible());
    EXPECT_FALSE(w->doc->IsWorkerRunning());
    EXPECT_FALSE(w->doc->IsRun());
    EXPECT_EQ(w->doc->CanCloseFrame(nullptr), TRUE);
  }
  // A task that does not calculate closes without a question.
  m_window->openDocument(QString::fromStdString(task));
  QorLamvexWindow* idle = m_window->documents().back();
  const int asked = g_questions;
  m_window->dispatch(57602);
  EXPECT_EQ(g_questions, asked);
  EXPECT_FALSE(idle->subWindow->isVisible());
}

// The stop question itself, as the user meets it: Enter and Escape answer No and the run goes on;
// only Yes stops it.
TEST_F(WindowFixture, EnterOrEscapeInTheStopQuestionKeepsTheRun) {
  QorSetMessageBoxAnswerer(nullptr);
  const std::string task = m_dir.Write("long.quz", Task({GuideStep(22, 3000, "l")}));
  m_window->openDocument(QString::fromStdString(task));
  QorLamvexWindow* w = m_window->documents().back();
  m_window->dispatch(32773);
  ASSERT_TRUE(WaitUntil([&] { return w->doc->IsRun() != 0; }));
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    int shown = 0;
    qorSetDialogAnswerer([&](QDialog* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      ASSERT_TRUE(box);
      ++shown;
      EXPECT_EQ(box->text(), "Computation in progress. Stop and close?");
      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
      // The key goes where the user's keyboard goes: to the button that has the focus.
      QWidget* target = box->focusWidget() ? box->focusWidget() : box;
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier), release(QEvent::KeyRelease, key, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &press);
      QCoreApplication::sendEvent(target, &release);
      EXPECT_FALSE(box->isVisible());
    });
    m_window->dispatch(57602);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(w->subWindow->isVisible());
    EXPECT_TRUE(w->doc->IsWorkerRunning());
  }
  qorSetDialogAnswerer([](QDialog* d) { qobject_cast<QMessageBox*>(d)->button(QMessageBox::Yes)->click(); });
  m_window->dispatch(57602);
  qorSetDialogAnswerer(nullptr);
  EXPECT_FALSE(w->subWindow->isVisible());
  EXPECT_FALSE(w->doc->IsWorkerRunning());
}

// The summary of a failed run is too long for the status bar: it ends in "..." there, and the
// whole text, with the cause of the failure at its end, is the pane's tool tip.
TEST_F(WindowFixture, ATaskErrorShowsItsWholeTextWhereItIsShown) {
  std::string step = GuideStep(22, 4, "e");
  step.replace(step.find("RECT_STAT METAL"), 15, "RECT_STAT METL");
  const std::string task = m_dir.Write("metl.quz", Task({step}));
  m_window->resize(760, 500);
  m_window->openDocument(QString::fromStdString(task));
  QorLamvexWindow* w = m_window->documents().value(0);
  m_window->dispatch(32773);
  QLabel* pane = m_window->statusPane(0);
  ASSERT_TRUE(WaitUntil([&] { return !w->doc->IsWorkerRunning() && pane->text().startsWith("Calculated with errors"); }))
      << pane->text().toStdString();
  QApplication::processEvents();
  EXPECT_LT(pane->width(), pane->fontMetrics().horizontalAdvance(pane->text()));
  EXPECT_TRUE(pane->toolTip().contains("First: Error at step 1 (22 GHz): In{METL}abnormal function"))
      << pane->toolTip().toStdString();
  // The long text never widens the window; a text that fits needs no tip.
  EXPECT_LE(m_window->width(), 760);
  m_window->setStatusPane(0, "Ready");
  EXPECT_EQ(pane->toolTip(), "");
}

}  // namespace
