// Automatic runs of the built lamvex_x: console lines (exact bytes), exit codes, output files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QThread>

#include <algorithm>
#include <fstream>

#include "kernel_tasks.h"

namespace {

const std::string kStart1 = "ERROR in .quz file - calculation is not done";

TEST(AutomaticRun, RefusedStartsPrintTheReasonAndExitWithOne) {
  TaskFolder dir;
  struct Case {
    QStringList args;
    std::string expected;
  } cases[] = {
      {{"-Ar"}, Lines({"ERROR: no .quz file in the command line", "RESULT 1: " + kStart1})},
      {{"missing.quz", "/Arb"}, Lines({"ERROR: can't open file missing.quz", "RESULT 1: " + kStart1})},
      // A run key given the Windows way with a backslash is still a key, not a task.
      {{"\\ar"}, Lines({"ERROR: no .quz file in the command line", "RESULT 1: " + kStart1})},
      // A name that begins with "-" is read as a key; one that is no key is said, with the way
      // to give such a task.
      {{"-Arb.quz", "-Arb"},
       Lines({"WARNING: \"-Arb.quz\" is neither a key of this program nor a task (an argument that begins with \"-\" "
              "is read as a key): a task whose name begins with \"-\" is given as ./-Arb.quz",
              "ERROR: no .quz file in the command line", "RESULT 1: " + kStart1})},
      {{"./-Arb.quz", "-Arb"}, Lines({"ERROR: can't open file ./-Arb.quz", "RESULT 1: " + kStart1})},
  };
  for (const Case& c : cases) {
    ProgramRun r = RunKernel(c.args, dir.dir());
    ASSERT_TRUE(r.finished) << c.args.join(' ').toStdString();
    EXPECT_EQ(r.exitCode, 1) << c.args.join(' ').toStdString();
    EXPECT_EQ(r.out, c.expected) << c.args.join(' ').toStdString();
  }
}

TEST(AutomaticRun, AMissingMathLibraryEndsTheProgramWith99) {
  TaskFolder dir;
  dir.Write("empty.quz", "! no steps here\r\n#EOF\r\n");
  qputenv("QOR_TEST_MATH_LIBRARY", "libqor-no-such-math.so");
  ProgramRun r = RunKernel({"empty.quz", "-Arb"}, dir.dir());
  qunsetenv("QOR_TEST_MATH_LIBRARY");
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 99);
}

TEST(AutomaticRun, TaskErrorsEndTheRunWithOne) {
  TaskFolder dir;
  dir.Write("empty.quz", "! no steps here\r\n#EOF\r\n");
  ProgramRun r = RunKernel({"empty.quz", "-Arb"}, dir.dir());
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, Lines({"File: empty.quz", "ERROR in .quz: no #STEP to calculate (steps found: 0)",
                          "RESULT 1: " + kStart1}));

  // A step that cannot be read ends the loop; the steps before it are calculated.
  std::string bad = GuideStep(22, 4, "g");
  bad.replace(bad.find("FREQ 22;"), 8, "FREQ 0;");
  dir.Write("bad.quz", Task({GuideStep(22, 4, "g"), bad}));
  r = RunKernel({"bad.quz", "-Arb"}, dir.dir());
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, Lines({"File: bad.quz", "Steps: 2", "Step 1 of 2: start", "Step 1 of 2: done",
                          "ERROR in .quz (step 2 of 2): Error : Section #PARM Freq(0) <= 0", "RESULT 1: " + kStart1}));
}

TEST(AutomaticRun, AFailedStepGetsZerosAndTheLoopGoesOn) {
  TaskFolder dir;
  const std::string task = dir.Write("guide.quz", Task({GuideStep(22, 4, "g"), GuideStep(10, 0.1, "g"),
                                                        GuideStep(24, 4, "g"), GuideStep(10, 0.1, "n", false)}));
  // Absolute task path and the "/" form of the key.
  ProgramRun r = RunKernel({QString::fromStdString(task), "/Arb"}, "/");
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 2);
  const std::string cutoff = "Frequency 1e+10 is below cutoff of port (width 0.01)";
  EXPECT_EQ(r.out,
            Lines({"File: " + task, "Steps: 4", "Step 1 of 4: start", "Step 1 of 4: done", "Step 2 of 4: start",
                   "ERROR in calculation (step 2 of 4, 10 GHz): " + cutoff +
                       " - the S-matrix of this step is zeros in the .s",
                   "Step 3 of 4: start", "Step 3 of 4: done", "Step 4 of 4: start",
                   // No S-matrix asked for: no suffix, no ".s" touched.
                   "ERROR in calculation (step 4 of 4, 10 GHz): " + cutoff,
                   "Calculated with errors at 2 step(s): 2 (10 GHz), 4 (10 GHz) - the S-matrix there is zeros. "
                   "First: Error at step 2 (10 GHz): " +
                       cutoff,
                   "RESULT 2: ERROR during calculation"}));
  EXPECT_TRUE(TaskFolder::Exists(dir.Path("g.s")));
  EXPECT_TRUE(TaskFolder::Exists(dir.Path("g.t")));
  EXPECT_FALSE(TaskFolder::Exists(dir.Path("n.s")));
}

// A medium with gain (a negative conductivity) gives its column more power than the port gave:
// the step says so, and the run still ends as calculated, its S-matrix written.
TEST(AutomaticRun, AColumnWithMorePowerThanItsPortGaveIsNamedBeforeTheResult) {
  TaskFolder dir;
  auto withGain = [](std::string step, const char* sigma) {
    step.insert(step.find("#END_TOPOLOGY"), std::string("BLOCK 5;\nRECT_STAT_S ") + sigma + "; 0; 10; 0; 11;\nEND_B\n");
    step.insert(step.find("#END_LINK"), "T 5; 25; 2;\n");
    return step;
  };
  // Gain small enough to stay below the bound (a sum of 1.01), then a sum of 1.17.
  dir.Write("gain.quz", Task({withGain(GuideStep(22, 4, "g"), "-0.002"), withGain(GuideStep(22, 4, "g"), "-0.03")}));
  ProgramRun r = RunKernel({"gain.quz", "-Arb"}, dir.dir());
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0);
  const std::string warning = "WARNING: step 2 (22 GHz): S-matrix column 1 carries more power than its port gave: the "
                              "sum of |Si1|^2 is 1.166, above 1.05 (the calculation is unstable, or a medium has gain)";
  EXPECT_EQ(r.out, Lines({"File: gain.quz", "Steps: 2", "Step 1 of 2: start", "Step 1 of 2: done", "Step 2 of 2: start",
                          warning, "Step 2 of 2: done", "RESULT 0: OK - all steps are calculated"}));
  EXPECT_TRUE(TaskFolder::Exists(dir.Path("g.s")));
}

TEST(AutomaticRun, SuccessClosesTheWindowWithZeroAndTimeWritesTheReportBesideTheTask) {
  // A dot in the folder name must not move the report; the task has no extension.
  TaskFolder root;
  const std::string sub = root.Sub("run.v2");
  root.Write(sub + "/horn", Task({GuideStep(22, 4, "h")}));
  const std::string folder = root.Path(sub);
  ProgramRun r = RunKernel({"horn", "-Ar", "-Time", "-CPU"}, folder);
  ASSERT_TRUE(r.finished) << "the window did not close itself";
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Lines({"File: horn", "Steps: 1", "Step 1 of 1: start", "Step 1 of 1: done",
                          "RESULT 0: OK - all steps are calculated"}));
  const std::string report = TaskFolder::Read(folder + "/horn.timing_X_win64.txt");
  ASSERT_FALSE(report.empty());
  EXPECT_NE(report.find(" STEP 1  (finished)"), std::string::npos);
  EXPECT_NE(report.find("(Run all)"), std::string::npos);
  EXPECT_NE(report.find("Project (.quz)     : " + folder + "/horn\r\n"), std::string::npos);
  EXPECT_EQ(report.find("Computer           : ?"), std::string::npos);
  EXPECT_NE(report.find("CPU / wall = "), std::string::npos);

  // Without the key no report; demonstration mode runs automatically and closes in batch mode.
  TaskFolder other;
  other.Write("t.quz", Task({GuideStep(22, 4, "t")}));
  r = RunKernel({"-D", "t.quz", "-GPU:0"}, other.dir());
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(TaskFolder::Exists(other.Path("t.timing_X_win64.txt")));
  EXPECT_NE(r.out.find("RESULT 0: OK - all steps are calculated\r\n"), std::string::npos);
}

TEST(AutomaticRun, ADemonstrationStartsTheFieldViewerOnceWithTheWindowsProfileNames) {
  TaskFolder dir;
  // Field frames are asked for by the task; the field viewer comes from the Windows profile.
  std::string step = GuideStep(22, 0.5, "d", false);
  step.insert(step.find("FILE d;\n") + 8, "FIELDS;\n");
  dir.Write("d.quz", Task({step}));
  dir.Sub("appdata");
  const std::string settings = dir.Sub("appdata/QOR_Suite_Qt");
  const std::string viewer = dir.Path("field viewer");
  const std::string seen = dir.Path("seen.txt");
  {
    std::ofstream f(viewer, std::ios::binary);
    f << "#!/bin/sh\necho \"$1\" >> \"" << seen << "\"\n";
  }
  ASSERT_EQ(chmod(viewer.c_str(), 0755), 0);
  // The kernel's own profile names another viewer; a demonstration takes the Windows profile's.
  std::ofstream(dir.Path(settings) + "/win.ini") << "[Lamvex_H Config]\nExternHalvixerName=" << viewer << "\n";
  std::ofstream(dir.Path(settings) + "/Lamvex_X.conf") << "[Lamvex_H Config]\nExternHalvixerName=no_such_viewer\n";
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("QOR_NO_PLACEMENT"), QStringLiteral("1"));
  env.insert(QStringLiteral("APPDATA"), QString::fromStdString(dir.Path("appdata")));
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(QString::fromStdString(dir.dir()));
  p.start(QStringLiteral(QOR_BIN_DIR "/lamvex_x"), {"d.quz", "-D", "-CPU"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  const std::string out = p.readAllStandardOutput().toStdString();
  EXPECT_NE(out.find("RESULT 0: OK"), std::string::npos) << out;
  // Every time step writes a frame; the viewer is started after the first one only.
  ASSERT_TRUE(WaitUntil([&] { return TaskFolder::Exists(seen); }));
  QThread::msleep(300);
  const std::string lines = TaskFolder::Read(seen);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
  EXPECT_NE(lines.find("d.ex\n"), std::string::npos) << lines;
  EXPECT_NE(TaskFolder::Read(dir.Path(settings) + "/Lamvex_X.conf").find("ExternHalvixerName=" + viewer),
            std::string::npos);
}

// A batch run without a display draws its window nowhere: the placement the user's window left
// in the profile stays as it was.
TEST(AutomaticRun, AHeadlessRunLeavesTheWindowPlacementAsItWas) {
  TaskFolder dir;
  dir.Write("guide.quz", Task({GuideStep(22, 4, "g", false)}));
  dir.Sub("appdata");
  const std::string profile = dir.Path(dir.Sub("appdata/QOR_Suite_Qt")) + "/Lamvex_X.conf";
  std::ofstream(profile) << "[Window]\nMainWindow=40 60 1130 700\n";
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QOR_NO_PLACEMENT"})
    env.remove(QLatin1String(name));
  env.insert(QStringLiteral("APPDATA"), QString::fromStdString(dir.Path("appdata")));
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(QString::fromStdString(dir.dir()));
  p.start(QStringLiteral(QOR_BIN_DIR "/lamvex_x"), {"guide.quz", "-Arb"});
  ASSERT_TRUE(p.waitForFinished(60000));
  const std::string out = p.readAllStandardOutput().toStdString();
  EXPECT_EQ(p.exitCode(), 0) << out;
  EXPECT_NE(out.find("RESULT 0: OK"), std::string::npos) << out;
  EXPECT_NE(TaskFolder::Read(profile).find("MainWindow=40 60 1130 700"), std::string::npos) << TaskFolder::Read(profile);
}

TEST(AutomaticRun, WithoutBatchModeAnUnsuccessfulRunKeepsTheWindowOpen) {
  TaskFolder dir;
  dir.Write("cut.quz", Task({GuideStep(10, 0.1, "c")}));
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(QString::fromStdString(dir.dir()));
  p.start(QStringLiteral(QOR_BIN_DIR "/lamvex_x"), {"cut.quz", "-Ar"});
  ASSERT_TRUE(p.waitForStarted(60000));
  std::string out;
  QElapsedTimer t;
  t.start();
  while (out.find("RESULT 2: ERROR during calculation\r\n") == std::string::npos && t.elapsed() < 60000) {
    p.waitForReadyRead(100);
    out += p.readAllStandardOutput().toStdString();
  }
  EXPECT_NE(out.find("[Lamvex_X] RESULT 2: ERROR during calculation\r\n"), std::string::npos) << out;
  EXPECT_FALSE(p.waitForFinished(700)) << "the window closed after an unsuccessful run without batch mode";
  p.kill();
  p.waitForFinished(2000);
}

}  // namespace
