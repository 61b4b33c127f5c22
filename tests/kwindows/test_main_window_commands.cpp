// The main window's compute command runs the video-card check and shows the saved device; the
// statistics of an opened task are reached through the command dispatch.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>

#include <cstdlib>

#include "compute_dialog.h"
#include "kernel_app.h"
#include "kernel_tasks.h"
#include "kernel_view.h"
#include "kw_app.h"
#include "main_window.h"
#include "program_info.h"

TEST(MainWindowCommands, ComputeCheckSavesAndShowsTheDevice) {
  kwApp();
  QorSetAppInfo(QorLamvexXInfo());
  // QOR_COMPUTE_SIMULATE is set with overwrite (third argument 1) before the window and the
  // command exist. It is unset right after the command returns, so later tests in the same process
  // do not inherit it.
  setenv("QOR_COMPUTE_SIMULATE", "NoLibrary", 1);
  MainWindow window;
  DialogScript script;
  // The handler gets the dialog the command shows. If the check is still running, it waits up to
  // 300000 ms for checkFinished, so Ok is pressed only after the check has ended. A failed ASSERT
  // here leaves only the lambda.
  script.then([](QDialog* d) {
    auto* check = qobject_cast<ComputeDialog*>(d);
    ASSERT_NE(check, nullptr);
    if (check->isChecking()) {
      QSignalSpy finished(check, &ComputeDialog::checkFinished);
      ASSERT_TRUE(finished.wait(300000));
    }
    check->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  window.onComputeSettings();
  unsetenv("QOR_COMPUTE_SIMULATE");
  // The command shows the dialog exactly once, leaves the settings file on disk, and the status
  // bar label named qorComputeStatus reads the same as qorComputeStatusText().
  EXPECT_EQ(script.shown, 1);
  EXPECT_TRUE(QFile::exists(qorcompute::settingsFilePath()));
  EXPECT_EQ(window.statusBar()->findChild<QLabel*>(QStringLiteral("qorComputeStatus"))->text(), qorComputeStatusText());
}

TEST(MainWindowCommands, StatisticsOpenOnTheActiveTask) {
  kwApp();
  QorSetAppInfo(QorLamvexXInfo());
  TaskFolder dir;
  const std::string task = dir.Write("one.quz", Task({GuideStep(15, 4, "a")}));
  MainWindow window;
  window.openDocument(QString::fromStdString(task));
  ASSERT_EQ(window.documents().size(), 1);
  // With one document open, the action under command id 32781 is enabled. The same id is
  // dispatched below.
  EXPECT_TRUE(window.commandActions().value(32781)->isEnabled());
  DialogScript script;
  script.then([](QDialog* d) {
    EXPECT_EQ(d->objectName(), QStringLiteral("IDD_QOR_STATISTICS"));
    // Rejecting closes the dialog so that dispatch can return.
    d->reject();
  });
  window.dispatch(32781);
  EXPECT_EQ(script.shown, 1);
}
