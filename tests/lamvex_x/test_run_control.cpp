// The document's run control through its interface: Run from the current step, Stop, a refused
// second start, the failure summary, and the console lines of those runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "kernel_doc.h"
#include "kernel_tasks.h"
#include "kernel_view.h"
#include "run_state.h"
#include "status_panes.h"
#include "timing_report.h"

namespace {

// A document and its view on a task, with the console captured.
class RunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    KernelTestApp();
    m_console = m_dir.OpenFile("console.txt");
    QorConsoleRedirectForTest(m_console);
    QorSetStatusPaneHost(&m_host);
    SetAutoRunOn();
  }
  void TearDown() override {
    if (m_doc) m_doc->StopAndWait();
    m_view.reset();
    m_doc.reset();
    SetAutoRunOff();
    QorSetStatusPaneHost(nullptr);
    QorConsoleRedirectForTest(nullptr);
    if (m_console) std::fclose(m_console);
  }
  void Open(const std::string& task) {
    m_doc = std::make_unique<CLamvex_HDoc>();
    m_doc->SetPathName(task.c_str());
    m_view = std::make_unique<CLamvex_HView>();
    m_view->m_pDocument = m_doc.get();
    m_doc->ReadData();
  }
  std::string Console() {
    std::fflush(m_console);
    std::rewind(m_console);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, m_console)) > 0) text.append(buffer, n);
    return text;
  }
  // Runs Run All on the worker and waits for it.
  void RunAllToEnd() {
    ASSERT_TRUE(m_view->StartWorker(true));
    ASSERT_TRUE(WaitUntil([&] { return !m_doc->IsWorkerRunning(); }));
  }

  TaskFolder m_dir;
  RecordingHost m_host;
  std::FILE* m_console = nullptr;
  std::unique_ptr<CLamvex_HDoc> m_doc;
  std::unique_ptr<CLamvex_HView> m_view;
};

TEST_F(RunFixture, StopDuringAStepEndsWithThreeAndASecondStartIsRefused) {
  // Long steps: the run is certainly inside step 1 when Stop comes.
  Open(m_dir.Write("long.quz", Task({GuideStep(22, 3000, "l"), GuideStep(22, 3000, "l")})));
  ASSERT_TRUE(m_view->StartWorker(true));
  // Stopped in the time loop (a stop while blocks are placed is an error of the step).
  ASSERT_TRUE(WaitUntil([&] { return m_host.text(1).rfind("nT:", 0) == 0; }));
  EXPECT_FALSE(m_view->StartWorker(true));
  EXPECT_FALSE(m_view->StartWorker(false));
  m_view->OnRunStop();
  m_doc->StopAndWait();
  EXPECT_FALSE(m_doc->IsWorkerRunning());
  EXPECT_EQ(GetRunExitCode(), 3);
  EXPECT_EQ(Console(), Lines({"Steps: 2", "Step 1 of 2: start", "STOPPED at step 1 of 2",
                              "RESULT 3: STOPPED - calculation is not finished"}));
}

TEST_F(RunFixture, RunBeginsAtTheCurrentStep) {
  Open(m_dir.Write("three.quz", Task({GuideStep(10, 0.1, "a"), GuideStep(22, 4, "a"), GuideStep(24, 4, "a")})));
  m_doc->SkipStep();
  ASSERT_EQ(m_doc->GetnStep(), 2);
  RunAllToEnd();
  EXPECT_EQ(GetRunExitCode(), 0);
  EXPECT_EQ(Console(), Lines({"Steps: 3", "Step 2 of 3: start", "Step 2 of 3: done", "Step 3 of 3: start",
                              "Step 3 of 3: done", "RESULT 0: OK - all steps are calculated"}));
  // The loop leaves the current step at the last step it started.
  EXPECT_EQ(m_doc->GetnStep(), 3);

  // The task lost steps since it was read: nothing to calculate.
  m_dir.Write("three.quz", Task({GuideStep(22, 4, "a")}));
  std::rewind(m_console);
  RunAllToEnd();
  EXPECT_EQ(GetRunExitCode(), 1);
  EXPECT_NE(Console().find("[Lamvex_X] ERROR in .quz: no #STEP to calculate (steps found: 1)\r\n"), std::string::npos);
}

TEST_F(RunFixture, TheTimingFiguresFollowRunAllAndASingleStep) {
  Open(m_dir.Write("two.quz", Task({GuideStep(22, 4, "t"), GuideStep(24, 4, "t")})));
  CQorCalcTiming& timing = m_doc->GetRectNode()->cTiming;
  RunAllToEnd();
  EXPECT_EQ(timing.running, 0);
  EXPECT_EQ(timing.runAll, 1);
  EXPECT_GT(timing.preprocTicks, 0);
  EXPECT_EQ(timing.list.size(), 2u);
  std::string report = QorTimingBuildReport(timing).GetString();
  EXPECT_NE(report.find("(Run all)\r\n"), std::string::npos);
  EXPECT_GE(timing.dUserSeconds, 0.0);

  // A single step after a Run all starts a list of its own, without preprocessor time.
  ASSERT_TRUE(m_view->StartWorker(false));
  ASSERT_TRUE(WaitUntil([&] { return !m_doc->IsWorkerRunning(); }));
  EXPECT_EQ(timing.runAll, 0);
  EXPECT_EQ(timing.preprocTicks, 0);
  ASSERT_EQ(timing.list.size(), 1u);
  EXPECT_EQ(timing.list[0].nEndState, 2);
  report = QorTimingBuildReport(timing).GetString();
  EXPECT_NE(report.find("(Run step)\r\n"), std::string::npos);
  EXPECT_NE(report.find(" Preprocessor before the steps (Run all, count of steps) : 0:00:00.000"), std::string::npos);
}

TEST_F(RunFixture, TheFailureSummaryListsAtMostTenSteps) {
  const std::string cutoff = "Frequency 1e+10 is below cutoff of port (width 0.01)";
  for (int count : {10, 12}) {
    std::vector<std::string> steps(count, GuideStep(10, 0.1, "f"));
    Open(m_dir.Write("fail.quz", Task(steps)));
    std::rewind(m_console);
    RunAllToEnd();
    EXPECT_EQ(GetRunExitCode(), 2);
    std::string list;
    for (int j = 1; j <= 10; ++j) list += (j > 1 ? ", " : "") + std::to_string(j) + " (10 GHz)";
    const std::string summary = "[Lamvex_X] Calculated with errors at " + std::to_string(count) + " step(s): " + list +
                                (count > 10 ? ", ..." : "") +
                                " - the S-matrix there is zeros. First: Error at step 1 (10 GHz): " + cutoff + "\r\n";
    EXPECT_NE(Console().find(summary), std::string::npos) << count;
    m_doc->StopAndWait();
  }
}

TEST_F(RunFixture, StepCommandsStayWithinTheTaskAndRunStepCalculatesTheStepRead) {
  Open(m_dir.Write("two.quz", Task({GuideStep(22, 4, "s1"), GuideStep(24, 4, "s2")})));
  CLamvex_HView::s_restartDelayMs = 0;
  m_view->OnRunBackstep();
  EXPECT_EQ(m_doc->GetnStep(), 1);
  m_view->OnRunSkipstep();
  m_view->OnRunSkipstep();
  EXPECT_EQ(m_doc->GetnStep(), 2);
  // Run Step calculates the current step alone; the exit code stays as it was.
  SetRunExitCode(7);
  ASSERT_TRUE(m_view->StartWorker(false));
  ASSERT_TRUE(WaitUntil([&] { return !m_doc->IsWorkerRunning(); }));
  EXPECT_EQ(GetRunExitCode(), 7);
  EXPECT_TRUE(TaskFolder::Exists(m_dir.Path("s2.t"))) << m_doc->GetErrorMessage();
  EXPECT_FALSE(TaskFolder::Exists(m_dir.Path("s1.t")));
  m_view->OnRunRestartall();
  EXPECT_EQ(m_doc->GetnStep(), 1);
  EXPECT_EQ(m_doc->CanCloseFrame(nullptr), TRUE);
}

}  // namespace
