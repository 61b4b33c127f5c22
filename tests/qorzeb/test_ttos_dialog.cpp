// The signal viewer's "To S-matrix": the view fills the export dialog from its document and time
// window, and the dialog converts the rows into the S-matrix file beside the document; "OK"
// stays open on a failed row and shows a warning once.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common_dialogs.h"
#include "dialog.h"
#include "graph_dialog_ids.h"
#include "graph_forms.h"
#include "qt_app.h"
#include "shot.h"
#include "signal_view.h"
#include "smatrix_fixture.h"
#include "test_folders.h"
#include "ttos_export.h"
#include "view_host.h"
#include "zeb_identity.h"

namespace {
const int kExportToS = 1036, kMessageLine = 1076;

// A guide between two metal strips, excited at x = 5 and matched at x = 25, run for 0.3 ns at
// 22 GHz: nothing comes back to port 1 and the whole wave reaches port 2.
const char* const kTask =
    "#STEP\n#PARM\nLONG_UNIT mm;\nX_MIN 0;\nX_MAX 29;\nY_MIN 0;\nY_MAX 13;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 0.3;\n"
    "FREQ_UNIT GHz;\nFREQ 22;\n#END_PARM\n#TOPOLOGY\n"
    "BLOCK 1;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\nBLOCK 2;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\n"
    "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\nBLOCK 4;\nINPUT_X ; -100; 100; 0; 1e6; 0; 0; 0;\nEND_B\n"
    "#END_TOPOLOGY\n#LINK_LIST\nT 1; 0; 2;\nT 2; 0; 12;\nT 3; 5; 0;\nT 4; 25; 0;\n#END_LINK\n"
    "#OUTPUT\nFILE res;\n#END_OUTPUT\n#END_STEP\n#EOF\n";

void writeText(const std::string& path, const char* text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(text, f);
  std::fclose(f);
}

void click(QDialog* d, int id) { qobject_cast<QAbstractButton*>(findControl(d, id))->click(); }
std::string messageLine(QDialog* d) {
  return qobject_cast<QLineEdit*>(findControl(d, kMessageLine))->text().toStdString();
}

const double kF = 1e9, kDt = 1e-11;
double zero(double) { return 0; }
// A two-port run at 1 GHz: port 1 excited, S11 0.5 and S21 0.3.
TFileLayout tone() {
  TFileLayout layout;
  layout.freq = kF;
  layout.dt = kDt;
  layout.rows = 400;
  layout.ports = {TPort{[](double t) { return std::sin(2 * M_PI * kF * t); },
                        [](double t) { return 0.5 * std::sin(2 * M_PI * kF * t); }},
                  TPort{zero, [](double t) { return 0.3 * std::sin(2 * M_PI * kF * t); }}};
  return layout;
}

std::vector<std::string> g_messages;
void collect(const char* text) { g_messages.push_back(text); }

class TtoSDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    qorTestApp();
    qorShotTheme("qorzeb");
    QorRegisterGraphForms();
    QorRegisterGraphControlNames();
    g_messages.clear();
    saved = qor_message_handler_slot();
    qor_message_handler_slot() = collect;
  }
  void TearDown() override {
    qorSetDialogAnswerer(nullptr);
    qor_message_handler_slot() = saved;
  }
  std::string path(const char* name) { return dir.filePath(name).toStdString(); }
  // The dialog as the view hands it over: document d.tos, window 0 .. 3.99 ns.
  void prepare(CQorZebDialogTtoS* dlg) {
    dlg->m_sDocFileName = path("d.tos").c_str();
    dlg->m_dTmin = 0;
    dlg->m_dTmax = 3.99;
    dlg->m_dTimeUnit = 1e-9;
    dlg->m_sTimeUnit = "ns";
  }
  qortest::TempDir dir;
  QorMessageHandler saved = nullptr;
};
}  // namespace

TEST_F(TtoSDialog, ToSMatrixOfTheViewConvertsAKernelRun) {
  const QString kernel = QStringLiteral(QOR_BIN_DIR "/lamvex_x");
  if (!QFileInfo(kernel).isExecutable()) GTEST_FAIL() << "lamvex_x is not built";
  writeText(path("t.quz"), kTask);
  QProcess run;
  run.setWorkingDirectory(dir.path());
  run.start(kernel, {dir.filePath(QStringLiteral("t.quz")), QStringLiteral("-Arb")});
  ASSERT_TRUE(run.waitForFinished(60000));
  ASSERT_EQ(run.exitCode(), 0) << (run.readAllStandardOutput() + run.readAllStandardError()).toStdString();
  ASSERT_TRUE(fileExists(path("res.t")));
  setenv("QOR_NO_PLACEMENT", "1", 1);
  QorViewerMainWindow window(QorZebIdentity());
  window.show();
  window.openPath(QString::fromStdString(path("res.t")));
  ASSERT_EQ(window.documents().size(), 1);
  auto* view = static_cast<CQorZebView*>(window.documents()[0]->view);
  // The time axis in ns, the window over the settled last two thirds of the run.
  view->m_nXType = 2;
  view->m_nAFlagX = 0;
  view->m_dXmin = 0.1;
  view->m_dXmax = 0.3;
  std::string shown;
  qorSetDialogAnswerer([&](QDialog* d) {
    click(d, kExportToS);
    qorShot(d, "qorzeb_tosmatrix");
    click(d, IDOK);
    shown = messageLine(d);
  });
  window.dispatch(32796);
  EXPECT_EQ(shown, "No error");
  EXPECT_TRUE(g_messages.empty());
  SFileContent c = readSFile(path("res.s"));
  ASSERT_EQ(c.result, 0);
  ASSERT_EQ(c.freqs, (std::vector<double>{2.2e10}));
  ASSERT_EQ(c.matrices[0].size(), 4u);
  EXPECT_LT(std::hypot(c.matrices[0][0].x, c.matrices[0][0].y), 0.1);  // S11 of a matched line
  EXPECT_NEAR(std::hypot(c.matrices[0][2].x, c.matrices[0][2].y), 1.0, 0.1);  // S21 of a lossless one
}

TEST_F(TtoSDialog, OkShowsTheLastWarningOnceAndStaysOpenOnAFailedRow) {
  writeTFile(path("a.t"), tone());
  writeTFile(path("b.t"), tone());
  {
    CQorZebDialogTtoS dlg(nullptr);
    prepare(&dlg);
    dlg.m_sSFileName[0] = "a.t";  // relative: taken from the document's folder
    dlg.m_dXValue[0] = 2e9;       // not the run's frequency: warned about
    dlg.m_sSFileName[1] = "b.t";
    dlg.m_dXValue[1] = kF;
    // "Export to S" alone shows the warning in the message line only.
    std::vector<std::string> lines;
    qorSetDialogAnswerer([&](QDialog* d) {
      qobject_cast<QAbstractButton*>(findControl(d, qorgraphids::kVisibleIds[1]))->click();  // row 2 unchecked
      click(d, kExportToS);
      lines.push_back(messageLine(d));
      EXPECT_TRUE(g_messages.empty());
      qobject_cast<QAbstractButton*>(findControl(d, qorgraphids::kVisibleIds[1]))->click();
      click(d, IDOK);
      lines.push_back(messageLine(d));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("S-matrix is written. WARNING: S of file {", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "No error");
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].rfind("S-matrix is written. WARNING: S of file {", 0), 0u) << g_messages[0];
  }
  SFileContent c = readSFile(path("d.s"));
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(c.freqs, (std::vector<double>{1e9, 2e9}));
  EXPECT_NEAR(c.matrices[0][0].x, 0.5, 1e-6);  // S11
  EXPECT_NEAR(c.matrices[0][2].x, 0.3, 1e-6);  // S21

  // A missing first row: OK keeps the dialog open with the library's text; the later row is not tried.
  g_messages.clear();
  std::remove(path("d.s").c_str());
  CQorZebDialogTtoS dlg(nullptr);
  prepare(&dlg);
  dlg.m_sSFileName[0] = "none.t";
  dlg.m_sSFileName[1] = "b.t";
  dlg.m_dXValue[1] = kF;
  std::string afterOk;
  qorSetDialogAnswerer([&](QDialog* d) {
    click(d, IDOK);
    afterOk = messageLine(d);
    click(d, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_NE(afterOk, "No error");
  EXPECT_FALSE(afterOk.empty());
  EXPECT_NE(dlg.m_nLastError, 0);
  EXPECT_TRUE(g_messages.empty());
  EXPECT_FALSE(fileExists(path("d.s")));
}
