// Automatic runs of the built lamvex_h: its console lines (exact bytes), exit codes and output
// files, the same contract as lamvex_x under its own name.
#include <gtest/gtest.h>

#include <QProcess>

#include <utility>

#include <cmath>
#include <string>
#include <vector>

#include "../kernels/solver/solver_fixture.h"

namespace {

// A parallel-plate guide 10 mm wide between two matched ports; 10 GHz is below their cut-off.
std::string GuideStep(double freqGHz) {
  char text[1024];
  std::snprintf(text, sizeof text,
                "#STEP\n#PARM\nLONG_UNIT mm;\nX_MIN 0;\nX_MAX 60;\nY_MIN 0;\nY_MAX 13;\nDELTA 1;\nTIME_UNIT ns;\n"
                "TIME 0; 4;\nFREQ_UNIT GHz;\nFREQ %g;\n#END_PARM\n#TOPOLOGY\n"
                "BLOCK 1;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\nBLOCK 2;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n"
                "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\nBLOCK 4;\nINPUT_X ; -100; 100; 0; 1e6; 0; 0; 0;\n"
                "END_B\n#END_TOPOLOGY\n#LINK_LIST\nT 1; 0; 2;\nT 2; 0; 12;\nT 3; 10; 0;\nT 4; 50; 0;\n#END_LINK\n"
                "#OUTPUT\nFILE g;\nSMATRIX g; %g; 2; 3;\n#END_OUTPUT\n#END_STEP\n",
                freqGHz, freqGHz);
  return text;
}

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

ProgramRun RunH(const QStringList& arguments, const std::string& folder,
               const std::vector<std::pair<QString, QString>>& extraEnv = {}, bool display = true) {
  QProcess p;
  p.setProgram(QStringLiteral(QOR_BIN_DIR "/lamvex_h"));
  p.setArguments(arguments);
  p.setWorkingDirectory(QString::fromStdString(folder));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QOR_NO_PLACEMENT"), QStringLiteral("1"));
  if (!display)  // a server: no screen and no platform chosen
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
  for (const auto& e : extraEnv) env.insert(e.first, e.second);
  p.setProcessEnvironment(env);
  p.start();
  ProgramRun r;
  if (!p.waitForStarted(60000)) return r;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished(2000);
    return r;
  }
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += "[Lamvex_H] " + l + "\r\n";
  return text;
}

TEST(HAutomaticRun, CalculatesTheTaskAndClosesWithZero) {
  SolverFolder dir;
  dir.Write("guide.quz", GuideStep(22) + "#EOF\n");
  ProgramRun r = RunH({"guide.quz", "-Arb", "-Time"}, dir.Path(""));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Lines({"File: guide.quz", "Steps: 1", "Step 1 of 1: start", "Step 1 of 1: done",
                          "RESULT 0: OK - all steps are calculated"}));
  SResult s = ReadS(dir.Path("g.s"));
  ASSERT_EQ(s.n, 2);
  EXPECT_NEAR(std::abs(s.at(2, 1)), 1.0, 0.02);
  // The calculation-timing report carries the H kernel's name.
  const std::string report = SolverFolder::Read(dir.Path("guide.timing_H_win64.txt"));
  EXPECT_NE(report.find("Lamvex_H (qor_kvh.exe)"), std::string::npos);
}

TEST(HAutomaticRun, AFailedStepGetsZerosAndExitsWithTwo) {
  SolverFolder dir;
  dir.Write("guide.quz", GuideStep(10) + GuideStep(22) + "#EOF\n");
  ProgramRun r = RunH({"guide.quz", "/Arb"}, dir.Path(""));
  EXPECT_EQ(r.exitCode, 2);
  const std::string cutoff = "Frequency 1e+10 is below cutoff of port (width 0.01)";
  EXPECT_EQ(r.out, Lines({"File: guide.quz", "Steps: 2", "Step 1 of 2: start",
                          "ERROR in calculation (step 1 of 2, 10 GHz): " + cutoff +
                              " - the S-matrix of this step is zeros in the .s",
                          "Step 2 of 2: start", "Step 2 of 2: done",
                          "Calculated with errors at 1 step(s): 1 (10 GHz) - the S-matrix there is zeros. First: "
                          "Error at step 1 (10 GHz): " +
                              cutoff,
                          "RESULT 2: ERROR during calculation"}));
  EXPECT_FALSE(SolverFolder::Read(dir.Path("g.t")).empty());
}

// Without a display an automatic run calculates all the same; a windowed start says in one line
// why it cannot open its window.
TEST(HAutomaticRun, WithoutADisplayBatchRunsWorkAndWindowedStartsAreRefused) {
  SolverFolder dir;
  dir.Write("guide.quz", GuideStep(22) + "#EOF\n");
  ProgramRun r = RunH({"guide.quz", "-Arb"}, dir.Path(""), {}, false);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, Lines({"File: guide.quz", "Steps: 1", "Step 1 of 1: start", "Step 1 of 1: done",
                          "RESULT 0: OK - all steps are calculated"}));
  EXPECT_EQ(ReadS(dir.Path("g.s")).n, 2);

  r = RunH({"guide.quz"}, dir.Path(""), {}, false);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "lamvex_h: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); to calculate "
            "without windows start with the task and the key -Arb\n");
}

// On PoCL, with the threshold at 0, the card run writes the processor's files byte for byte.
TEST(HAutomaticRun, CardRunWritesTheProcessorsFiles) {
  SolverFolder dir;
  dir.Write("guide.quz", GuideStep(22) + "#EOF\n");
  ASSERT_EQ(RunH({"guide.quz", "-Arb", "-CPU"}, dir.Path("")).exitCode, 0);
  const std::string t = SolverFolder::Read(dir.Path("g.t")), s = SolverFolder::Read(dir.Path("g.s"));
  ProgramRun r = RunH({"guide.quz", "-Arb", "-GPU", "-Time"}, dir.Path(""),
                      {{"QOR_OPENCL_DEVICE_TYPES", "all"}, {"QOR_GPU_MIN_NODES", "0"}});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::string report = SolverFolder::Read(dir.Path("guide.timing_H_win64.txt"));
  if (report.find("GPU 0: ") == std::string::npos) GTEST_SKIP() << "no OpenCL device with double precision";
  EXPECT_TRUE(t == SolverFolder::Read(dir.Path("g.t"))) << "port-signal files differ";
  EXPECT_TRUE(s == SolverFolder::Read(dir.Path("g.s"))) << "S-matrix files differ";
}

// "QOR_AUTO_WQ" exports the directional pattern after each step; an export that fails (here:
// the task integrates no field distribution) is a console warning, the step still counts.
TEST(HAutomaticRun, AutoPatternExportFailureIsOnlyAWarning) {
  SolverFolder dir;
  dir.Write("guide.quz", GuideStep(22) + "#EOF\n");
  ProgramRun r = RunH({"guide.quz", "-Arb"}, dir.Path(""), {{"QOR_AUTO_WQ", "1"}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Lines({"File: guide.quz", "Steps: 1", "Step 1 of 1: start",
                          "WARNING: QOR_AUTO_WQ: Bad File name for Field Distribution (lenght of file name < 1)",
                          "Step 1 of 1: done", "RESULT 0: OK - all steps are calculated"}));
  // Another first character: no export is tried.
  r = RunH({"guide.quz", "-Arb"}, dir.Path(""), {{"QOR_AUTO_WQ", "0"}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.find("QOR_AUTO_WQ"), std::string::npos);
}

}  // namespace
