// The H program's own dialogs: its about form and the statistics figures of the H kernel,
// built offscreen without showing a dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <initializer_list>

#include "dialog.h"
#include "dialogs.h"
#include "kernel_app.h"
#include "kernel_dialogs.h"
#include "main_window.h"
#include "program_info.h"
#include "qori18n.h"
#include "theme.h"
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

// The H program calls itself the H-polarisation kernel in its About window and its statistics, in
// both languages, and the statistics' "Data Format" field shows its whole text.
TEST(HForms, AboutAndStatisticsNameTheHKernelWhole) {
  hApp();
  QorLamvexInstallResources();
  QorSetAppInfo(QorLamvexHInfo());
  theme::setProgram(QStringLiteral("lamvex_h"));
  qori18n::install();
  for (const auto language : {qori18n::LangEnglish, qori18n::LangRussian}) {
    qori18n::setSetting(language);
    SCOPED_TRACE(qori18n::russian() ? "ru" : "en");
    MainWindow window(nullptr);
    QStringList about;
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box) return;
      for (QLabel* l : box->findChildren<QLabel*>()) about << l->text();
      box->close();
    });
    window.dispatch(57664);
    const QString shown = about.join(QLatin1Char('\n'));
    EXPECT_TRUE(shown.contains(qori18n::russian() ? QStringLiteral("Модель : H-polarisation, double")
                                                  : QStringLiteral("Model : H-polarisation, double")))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("X-mode"))) << shown.toStdString();

    CQorDialogStatistics statistics(nullptr);
    statistics.PrepareData();
    int seen = 0;
    qorSetDialogAnswerer([&](QDialog* d) {
      auto* format = qobject_cast<QLineEdit*>(findControl(d, 1029));
      ASSERT_NE(format, nullptr);
      ++seen;
      EXPECT_EQ(format->text(), QStringLiteral("H-polarisation, double"));
      // The text with the frame's and the text's margins, as a line field needs it.
      EXPECT_LE(format->fontMetrics().horizontalAdvance(format->text()) + 16, format->width());
      d->reject();
    });
    statistics.DoModal();
    qorSetDialogAnswerer(nullptr);
    EXPECT_EQ(seen, 1);
  }
  qori18n::setSetting(qori18n::LangSystem);
}

}  // namespace
