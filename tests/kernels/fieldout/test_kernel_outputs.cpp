// The field outputs wired into whole steps of the kernel.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "../solver/solver_fixture.h"
#include "field_frames.h"
#include "fieldout_files.h"

extern char** environ;

namespace {

std::string Parm(double tmaxNs) {
  char text[256];
  std::snprintf(text, sizeof text,
                "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 30;\nY_MIN 0;\nY_MAX 30;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; %g;\n"
                "FREQ_UNIT GHz;\nFREQ 10;\n",
                tmaxNs);
  return text;
}

// A port feeding a guide between two metal walls, and a dielectric block of addition 1.5 whose
// nodes sit at x = 12 ... 18 mm, y = 8 ... 12 mm.
const char* const kTopology =
    "BLOCK 1;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\n"
    "BLOCK 2;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\n"
    "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n"
    "BLOCK 4;\nRECT_STAT 1.5; 0; 6; 0; 4;\nEND_B\n";
const char* const kLinks = "T 1; 0; 2;\nT 2; 0; 25;\nT 3; 5; 0;\nT 4; 12; 8;\n";

// The four grids of a topology frame after its header.
bool ParseTopology(const std::string& data, int& nX, int& nY, std::vector<double>& eps) {
  size_t at = data.find("#QORGROFLD_nX ");
  if (data.compare(0, 41, "#QOR_TopologyOutputFile FormVer2.0 2000\r\n") != 0 || at == std::string::npos) return false;
  if (std::sscanf(data.c_str() + at, "#QORGROFLD_nX %d\r\n#QORGROFLD_nY %d", &nX, &nY) != 2) return false;
  size_t pos = data.find("\r\n", data.find("#QORGROFLD_nY ", at));
  if (data.size() - pos != 4 * (size_t)nY * (2 + 8 * (size_t)nX)) return false;
  eps.resize((size_t)nX * nY);
  for (int j = 0; j < nY; ++j) std::memcpy(&eps[(size_t)j * nX], data.data() + pos + 2 + j * (2 + 8 * (size_t)nX), 8 * (size_t)nX);
  return true;
}

TEST(KernelOutputs, TopologyFrameShowsTheMedium) {
  SolverFolder dir;
  std::string task = dir.Write("t.quz", OneStep(Parm(0.02), kTopology, kLinks, "FILE res;\nTOPOLOGY;\n"));
  CQorKVHRectNode kernel;
  ASSERT_EQ(RunTask(kernel, task), "Error:no");
  int nX = 0, nY = 0;
  std::vector<double> eps;
  const std::string tt = SolverFolder::Read(dir.Path("res.tt"));
  ASSERT_TRUE(ParseTopology(tt, nX, nY, eps));
  EXPECT_NE(tt.find("#BlockListBegin"), std::string::npos);
  auto at = [&](int x, int y) { return eps[(size_t)y * nX + x]; };
  EXPECT_EQ(at(20, 20), 1.0);    // vacuum
  EXPECT_EQ(at(15, 10), 2.5);    // inside the block
  EXPECT_EQ(at(12, 10), 1.75);   // its edges carry half the addition
  EXPECT_EQ(at(15, 12), 1.75);
  EXPECT_EQ(at(12, 8), 1.375);   // its corners a quarter
  EXPECT_EQ(at(18, 12), 1.375);
  EXPECT_EQ(at(19, 10), 1.0);

  // Switching topology output off from the menu writes the file once more, before the switch.
  std::remove(dir.Path("res.tt").c_str());
  kernel.PutTopol();
  EXPECT_EQ(kernel.GetTopologyFlag(), 0);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.Path("res.tt"))));
  std::remove(dir.Path("res.tt").c_str());
  kernel.PutTopol();  // on again: written once, with the flag on
  EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.Path("res.tt"))));
  // Without a grid there is nothing to write.
  std::remove(dir.Path("res.tt").c_str());
  kernel.DeleteData();
  kernel.PutTopology();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.Path("res.tt"))));
}

// The menu's topology switch on the GUI thread while the worker reads steps (and frees the
// arrays) and calculates them: every file written is whole, and nothing waits forever.
TEST(KernelOutputs, TopologySwitchWhileStepsAreRead) {
  SolverFolder dir;
  std::string task = dir.Write("t.quz", OneStep(Parm(0.01), kTopology, kLinks, "FILE res;\nTOPOLOGY;\n"));
  CQorKVHRectNode kernel;
  std::atomic<bool> done{false};
  std::thread gui([&] {
    while (!done) kernel.PutTopol();
  });
  for (int run = 0; run < 4; ++run) EXPECT_EQ(RunTask(kernel, task), "Error:no");
  done = true;
  gui.join();
  int nX = 0, nY = 0;
  std::vector<double> eps;
  const std::string tt = SolverFolder::Read(dir.Path("res.tt"));
  if (!tt.empty()) {
    EXPECT_TRUE(ParseTopology(tt, nX, nY, eps));
  }
}

// A synchronised interactive run: the viewer's process sees every frame of the run, in order.
TEST(KernelOutputs, SynchronisedFramesReachTheViewer) {
  SolverFolder dir;
  std::string task = dir.Write("f.quz", OneStep(Parm(0.02), kTopology, kLinks, "FILE res;\nFIELDS;\n"));
  const std::string out = dir.Path("seen");
  QDir().mkpath(QString::fromStdString(out));
  std::string probe = std::string(QOR_TEST_BIN_DIR) + "/qor_archive_probe";
  std::string frameFile = dir.Path("res.ex");
  const char* argv[] = {probe.c_str(), "viewer", frameFile.c_str(), out.c_str(), "1", "60000", "0", nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, probe.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);

  QorSetFieldReaderLost(0);
  QorSetFieldWaitForTest(1, 60000);  // a minute: only a viewer that stopped reading takes it
  CQorKVHRectNode kernel;
  kernel.OnOffSinchronizationFieldOutput();
  ASSERT_EQ(RunTask(kernel, task), "Error:no");
  QorFieldFrameWait(frameFile.c_str(), [] { return true; });
  QorSetFieldWaitForTest(50, 500);
  dir.Write("seen/stop", "");
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(QorGetFieldReaderLost(), 0);

  const int frames = kernel.nT;
  ASSERT_GT(frames, 4);
  for (int k = 0; k < frames; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%05d", k);
    ParsedFrame f;
    ASSERT_TRUE(ParseFrame(ReadBytes(out + name), f)) << name;
    EXPECT_EQ(f.nT, k);
    EXPECT_EQ(f.nX, kernel.nX);
    EXPECT_EQ(f.nY, kernel.nY);
  }
  char extra[32];
  std::snprintf(extra, sizeof extra, "/frame_%05d", frames);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(out + extra)));
  // The last frame holds the field of the last time step, as the kernel has it.
  ParsedFrame last;
  ASSERT_TRUE(ParseFrame(ReadBytes(frameFile), last));
  const int k = (frames - 1) % 4;
  double peak = 0;
  for (int n = 0; n < kernel.nX * kernel.nY; ++n) {
    ASSERT_EQ(last.values[n], kernel.pdNode[6 * n + k]);
    peak = std::max(peak, std::fabs(last.values[n]));
  }
  EXPECT_GT(peak, 0.0);
}

TEST(KernelOutputs, FieldDistributionThroughTheTimeLoop) {
  SolverFolder dir;
  std::string task =
      dir.Write("d.quz", OneStep(Parm(0.3), kTopology, kLinks, "FILE res;\nFIELD_DISTRIBUTION_M dist; 10; 0.1; 0.2;\n"));
  CQorKVHRectNode kernel;
  ASSERT_EQ(RunTask(kernel, task), "Error:no");
  ParsedFrame amp;
  ASSERT_TRUE(ParseFrame(ReadBytes(dir.Path("dist.AMP")), amp));
  EXPECT_EQ(amp.nX, kernel.nX);
  double peak = 0;
  for (double a : amp.values) peak = std::max(peak, a);
  EXPECT_GT(peak, 0.0);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.Path("dist.FAZ"))));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.Path("dist.DAT"))));
  // The export on the user's command writes the pattern file again.
  std::remove(dir.Path("dist.DAT").c_str());
  kernel.ExportToDirectionalPatter();
  EXPECT_FALSE(kernel.IsError()) << kernel.GetErrorMessage();
  EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.Path("dist.DAT"))));

  // A window that ends after the run is reported; nothing is written.
  std::string late =
      dir.Write("l.quz", OneStep(Parm(0.3), kTopology, kLinks, "FILE late;\nFIELD_DISTRIBUTION late; 10; 0.1; 5;\n"));
  CQorKVHRectNode other;
  EXPECT_EQ(RunTask(other, late),
            "Directional pattern window ends at 5 ns, after the calculation time: WQ files are not written");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.Path("late.AMP"))));
}

}  // namespace
