// Self-test of a card against the processor, on the processor driver and scripted drivers.
#include "compute_test_env.h"
#include "self_test.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace qorcompute;

namespace {

// The first double-precision card of the processor driver, or skip.
#define REQUIRE_CARD()                                                          \
  AllDevices all;                                                               \
  if (loadOcl() != 1 || enumerateDevices().usableCount() == 0) GTEST_SKIP() << "no OpenCL device"

}  // namespace

TEST(SelfTest, CardAgreesBitForBitWithTheProcessor) {
  REQUIRE_CARD();
  // The second argument asks for speed figures; with false the result has no grid side and no
  // valid speed.
  const SelfTestResult r = selfTest(0, false);
  EXPECT_TRUE(r.found);
  EXPECT_TRUE(r.contextOk);
  EXPECT_TRUE(r.programOk);
  EXPECT_TRUE(r.bitExact) << r.message.toStdString();
  EXPECT_TRUE(r.passed);
  EXPECT_EQ(r.maxDiff, 0.0);
  EXPECT_TRUE(r.message.isEmpty());
  EXPECT_FALSE(r.name.isEmpty());
  EXPECT_GT(r.elapsedMs, 0.0);
  // No speed figures unless asked for.
  EXPECT_EQ(r.gridSide, 0);
  EXPECT_FALSE(r.speedValid);
  // The same verdict again: the data do not depend on time or chance.
  EXPECT_EQ(selfTest(0, false).bitExact, r.bitExact);
}

TEST(SelfTest, SimulatedFailureAndUnknownCards) {
  REQUIRE_CARD();
  const int cards = enumerateDevices().usableCount();
  setenv("QOR_COMPUTE_SIMULATE", "FailTest", 1);
  SelfTestResult r = selfTest(0, true);
  unsetenv("QOR_COMPUTE_SIMULATE");
  EXPECT_FALSE(r.passed);
  EXPECT_FALSE(r.bitExact);
  EXPECT_TRUE(r.programOk);
  // The simulated failure happens after the program has built; speed figures are not produced even
  // though they were requested.
  EXPECT_EQ(r.message, "Simulated failure (QOR_COMPUTE_SIMULATE=FailTest).");
  EXPECT_FALSE(r.speedValid);
  // -1 and the usable count both lie outside the valid card numbers 0 to count - 1, so neither is
  // found and no time is spent.
  for (int card : {-1, cards}) {
    r = selfTest(card, false);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.card, card);
    EXPECT_EQ(r.message, QString("Video card %1 was not found.").arg(card));
    EXPECT_EQ(r.elapsedMs, 0.0);
  }
}

TEST(SelfTest, WithoutLibraryOrContext) {
  {
    CheckLibrary lib({"libqor-no-such-opencl.so.1"});
    const SelfTestResult r = selfTest(0, true);
    EXPECT_EQ(r.message, "OpenCL is not available.");
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.elapsedMs, 0.0);
  }
  {
    CheckLibrary lib({QOR_FAKE_OPENCL});
    ASSERT_EQ(loadOcl(), 1);
    reinterpret_cast<void (*)(int)>(dlsym(checkOcl().module, "fakecl_set_scenario"))(2);
    // Card 1 exists in scripted scenario 2, but creating its context fails, and the message
    // carries the OpenCL error name and code.
    const SelfTestResult r = selfTest(1, true);  // the blank-named card with a double configuration
    EXPECT_TRUE(r.found);
    EXPECT_FALSE(r.contextOk);
    EXPECT_EQ(r.message, "clCreateContext failed: CL_DEVICE_NOT_FOUND (-1)");
  }
}

TEST(SelfTest, ProcessorPassIsTheSameOnAnyNumberOfThreads) {
  const int nX = 37, nY = 29;
  // A fixed seed makes the input the same on every run.
  std::mt19937_64 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> d(nX * nY), s(nX * nY), y0(nX * nY), y1(nX * nY);
  for (int n = 0; n < nX * nY; ++n) {
    d[n] = u(gen);
    s[n] = u(gen);
    y0[n] = u(gen) * 4;
    y1[n] = u(gen);
  }
  std::vector<double> one = d;
  cpuPass(one.data(), s.data(), y0.data(), y1.data(), nX, nY, 1);
  // The thread counts include 27, the number of interior rows, and 40, more threads than that;
  // every count must give bit-identical output.
  for (int threads : {2, 3, 7, 27, 40}) {
    std::vector<double> many = d;
    cpuPass(many.data(), s.data(), y0.data(), y1.data(), nX, nY, threads);
    EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(double)), 0) << threads;
  }
  // Border nodes are never written; an interior node follows the stencil.
  for (int x = 0; x < nX; ++x) {
    EXPECT_EQ(one[x], d[x]);
    EXPECT_EQ(one[(nY - 1) * nX + x], d[(nY - 1) * nX + x]);
  }
  // Node 5 * 37 + 7 = 192 sits in row 5, column 7, which is interior, so its four neighbours
  // exist.
  const int n = 5 * nX + 7;
  EXPECT_EQ(one[n], y1[n] * (s[n - 1] + s[n + 1] + s[n - nX] + s[n + nX] + s[n] * y0[n]) - d[n]);
}

TEST(SelfTest, ProcessorThreadsOfTheSpeedFigure) {
  // At 2 threads and below the figure uses 1; from 8 upward it is seven eighths rounded down: 8
  // gives 7, 9 gives 7, 16 gives 14 and 64 gives 56.
  const int table[][2] = {{0, 1}, {1, 1}, {2, 1}, {8, 7}, {9, 7}, {16, 14}, {64, 56}};
  for (const auto& row : table) EXPECT_EQ(speedThreads(row[0]), row[1]) << row[0];
}

TEST(SelfTest, ReportFindsTheFirstFoundResultOfACard) {
  CheckReport report;
  SelfTestResult a, b, c;
  a.card = 1;  // not found
  b.card = 1;
  b.found = true;
  b.name = "second";
  c.card = 1;
  c.found = true;
  c.name = "third";
  report.tests = {a, b, c};
  // Result a is for card 1 but was not found, so it is skipped and b, the first found result, is
  // returned; no result is for card 0.
  ASSERT_TRUE(report.testFor(1).has_value());
  EXPECT_EQ(report.testFor(1)->name, "second");
  EXPECT_FALSE(report.testFor(0).has_value());
}
