// The signal viewer's export of port-signal files to S-matrix files: wideband files through the
// wideband builder, warnings passed on once by "OK", and an export that stops at its first error.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common_dialogs.h"
#include "smatrix_fixture.h"
#include "ttos_export.h"

namespace {
const double kF = 1e9, kDt = 1e-11;

double zero(double) { return 0; }

// A two-port run at 1 GHz: port 1 excited, S11 0.5 and S21 0.3 (in phase).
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

class TtoSExport : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    saved = qor_message_handler_slot();
    qor_message_handler_slot() = collect;
  }
  void TearDown() override { qor_message_handler_slot() = saved; }
  std::string path(const char* name) { return dir.filePath(name).toStdString(); }
  QTemporaryDir dir;
  QorMessageHandler saved = nullptr;
};
}  // namespace

TEST_F(TtoSExport, WarningOfAnEarlierRowIsShownOnceByOk) {
  writeTFile(path("a.t"), tone());
  writeTFile(path("b.t"), tone());
  QorTtoSRows rows;
  rows.sFileName[0] = path("a.t").c_str();
  rows.dXValue[0] = 2e9;  // not the run's frequency: warned about
  rows.nExportFlag[0] = 1;
  rows.sFileName[1] = path("b.t").c_str();
  rows.dXValue[1] = kF;
  rows.nExportFlag[1] = 1;
  rows.sFileName[2] = path("missing.t").c_str();  // not flagged: never read
  CString message;
  int lastError = -7;
  ASSERT_TRUE(QorTtoSExportOk(rows, path("r.s").c_str(), 0, 3.99e-9, &message, &lastError));
  EXPECT_EQ(lastError, 0);
  EXPECT_STREQ(message, "No error");
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].rfind("S-matrix is written. WARNING: S of file {", 0), 0u) << g_messages[0];
  SFileContent c = readSFile(path("r.s"));
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(c.freqs, (std::vector<double>{1e9, 2e9}));
  EXPECT_NEAR(c.matrices[0][0].x, 0.5, 1e-6);  // S11
  EXPECT_NEAR(c.matrices[0][2].x, 0.3, 1e-6);  // S21

  // "Export to S" alone leaves the warning in the message line and shows no box.
  g_messages.clear();
  g_csTtoSWarning = "";
  QorTtoSExportRows(rows, path("r2.s").c_str(), 0, 3.99e-9, &message, &lastError);
  EXPECT_STREQ(message, "No error");
  EXPECT_FALSE(g_csTtoSWarning.IsEmpty());
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(TtoSExport, FirstFailingRowStopsTheExportAndKeepsTheDialogOpen) {
  writeTFile(path("b.t"), tone());
  QorTtoSRows rows;
  rows.sFileName[0] = path("none.t").c_str();
  rows.dXValue[0] = kF;
  rows.nExportFlag[0] = 1;
  rows.sFileName[1] = path("b.t").c_str();
  rows.dXValue[1] = kF;
  rows.nExportFlag[1] = 1;
  CString message;
  int lastError = 0;
  EXPECT_FALSE(QorTtoSExportOk(rows, path("r.s").c_str(), 0, 3.99e-9, &message, &lastError));
  EXPECT_NE(lastError, 0);
  EXPECT_STRNE(message, "No error");
  EXPECT_TRUE(g_messages.empty());
  EXPECT_FALSE(fileExists(path("r.s")));  // the later row is untouched
}

TEST_F(TtoSExport, WidebandFilesIgnoreTheRowFrequency) {
  TFileLayout layout = tone();
  layout.wideband = 1;
  layout.sigFreq = " 1e9";
  writeTFile(path("w.t"), layout);
  CString message;
  int lastError = -1;
  QorTtoSConvertOne(path("w.t").c_str(), path("w.s").c_str(), 0, 3.99e-9, 0.0, &message, &lastError);
  EXPECT_EQ(lastError, 0) << message.GetString();
  SFileContent c = readSFile(path("w.s"));
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(c.freqs, (std::vector<double>{1e9}));
  EXPECT_NEAR(std::hypot(c.matrices[0][0].x, c.matrices[0][0].y), 0.5, 1e-3);
}
