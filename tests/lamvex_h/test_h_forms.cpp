// The H program's own dialogs: its about form and the statistics figures of the H kernel,
// built offscreen without showing a dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>

#include <initializer_list>

#include "dialog.h"
#include "dialogs.h"
#include "kernel_dialogs.h"
#include "../lamvex_x/kernel_pictures.h"

namespace {

QApplication& hApp() {
  if (!qApp) {
    static int argc = 1;
    static char name[] = "lamvex_h";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  return *static_cast<QApplication*>(QCoreApplication::instance());
}

TEST(HForms, TheProgramCarriesItsPictures) {
  hApp();
  QorLamvexInstallResources();
  ExpectKernelPictures();
}

TEST(HForms, TheAboutFormNamesTheHProgram) {
  hApp();
  QorLamvexInstallResources();
  QDialog dialog;
  MfcDialogRegistry::setupFor(IDD_ABOUTBOX)(&dialog);
  EXPECT_EQ(dialog.objectName(), QStringLiteral("IDD_ABOUTBOX"));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Lamvex H analyzer"));
  EXPECT_EQ(dialog.size(), QSize(326, 137));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  auto* version = dialog.findChild<QLabel*>(QStringLiteral("IDC_STATIC_4"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), QStringLiteral("Lamvex H analyzer Version 4.1"));
  auto* notice = dialog.findChild<QLabel*>(QStringLiteral("IDC_STATIC_2"));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text(), QStringLiteral("Copyright (C) 2004 QOR Suite team"));
  // The other forms and the control names are registered as well.
  EXPECT_STREQ(MfcDialogRegistry::controlName(1002), "IDC_QORSTATISTICST0");
  QDialog stats;
  MfcDialogRegistry::setupFor(IDD_QOR_STATISTICS)(&stats);
  EXPECT_EQ(stats.windowTitle(), QStringLiteral("Statistics"));
}

// A 1000 x 500 grid without blocks: 32 bytes a node in the H kernel (the X kernel counts 96).
TEST(HForms, StatisticsShowTheHKernelFigures) {
  hApp();
  CQorDialogStatistics dialog(nullptr);
  dialog.PrepareData();  // a step that was not read: zeros, no division by its missing units
  EXPECT_STREQ(dialog.csAccuracy, "0 %");
  EXPECT_EQ(dialog.dMemory, 0);
  EXPECT_EQ(dialog.dDelta, 0);
  EXPECT_EQ(dialog.dXmax, 0);

  CQorLibError error;
  for (const char* l : {"X_MIN 0;\n", "X_MAX 998;\n", "Y_MIN 0;\n", "Y_MAX 498;\n", "DELTA 1;\n", "TIME 0; 1;\n",
                        "FREQ 10;\n"}) {
    CString line = l;
    dialog.param.Read(line, error);
  }
  dialog.param.IsCorrectly(error);
  ASSERT_EQ(error.IsError(), 0) << error.GetErrorMessage();
  ASSERT_EQ(dialog.param.CalcnX(), 1000);
  ASSERT_EQ(dialog.param.CalcnY(), 500);
  dialog.PrepareData();
  EXPECT_EQ(dialog.nodeCount, 500000);
  EXPECT_DOUBLE_EQ(dialog.dMemory, 15.259);  // 32 * 500000 / 2^20
  EXPECT_DOUBLE_EQ(dialog.dDelta, 1);  // in the task's length unit
}

}  // namespace
