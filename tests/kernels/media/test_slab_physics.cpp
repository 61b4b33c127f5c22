// A dielectric slab across an empty guide reflects as a two-interface slab does, with the
// phase constants and wave impedances of the grid's own dispersion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <complex>

#include "../solver/solver_fixture.h"

namespace {

const double kC = 299792458.0;
const double kFreq = 22e9;
const double kDelta = 1e-3, kWidth = 10e-3;

// Phase constant of the guide's lowest mode on the grid with permittivity addition u (stub Y = 4u).
double GridBeta(double u) {
  double theta = 4.442882938157244 * kDelta * kFreq / kC, y = 4 * u;
  return std::acos((y / 2 + 2) * std::cos(theta) - y / 2 - std::cos(M_PI * kDelta / kWidth)) / kDelta;
}

// Reflection of a slab of length l between two empty half-guides. The wave admittance of the
// guide's mode goes with beta; on the grid beta becomes the difference quotient sin(beta D)/D.
std::complex<double> SlabReflection(double u, double l) {
  double b0 = std::sin(GridBeta(0) * kDelta), b1 = std::sin(GridBeta(u) * kDelta);
  double r = (b0 - b1) / (b0 + b1);
  std::complex<double> p = std::exp(std::complex<double>(0, -2 * GridBeta(u) * l));
  return r * (1.0 - p) / (1.0 - r * r * p);
}

// |S11| with the slab block `slab` (its line in the block), calculated in `dir`; the kernel is
// kept for its timing record.
double SlabS11(const SolverFolder& dir, CQorKVHRectNode& kernel, const std::string& slab) {
  std::string parm =
      "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 70;\nY_MIN 0;\nY_MAX 13;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 4;\n"
      "FREQ_UNIT GHz;\nFREQ 22;\n";
  std::string blocks =
      "BLOCK 1;\nRECT_STAT METAL; 0; 70; 0; 0.4;\nEND_B\n"
      "BLOCK 2;\nRECT_STAT METAL; 0; 70; 0; 0.4;\nEND_B\n"
      "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n"
      "BLOCK 4;\nINPUT_X ; -100; 100; 0; 1e6; 0; 0; 0;\nEND_B\n"
      "BLOCK 5;\n" + slab + "\nEND_B\n";
  std::string links = "T 1; 0; 2;\nT 2; 0; 12;\nT 3; 10; 0;\nT 4; 60; 0;\nT 5; 30; 2;\n";
  std::string task = dir.Write("slab.quz", OneStep(parm, blocks, links, "FILE slab;\nSMATRIX slab; 22; 3; 4;\n"));
  EXPECT_EQ(RunTask(kernel, task), "Error:no");
  SResult s = ReadS(dir.Path("slab.s"));
  EXPECT_EQ(s.n, 2);
  return s.n == 2 ? std::abs(s.at(1, 1)) : -1;
}

double SlabS11(double u, int cells) {
  SolverFolder dir;
  CQorKVHRectNode kernel;
  return SlabS11(dir, kernel, "RECT_STAT " + std::to_string(u) + "; 0; " + std::to_string(cells) + "; 0; 10;");
}

TEST(SlabPhysics, ReflectionFollowsTheSlabFormulaWithTheGridDispersion) {
  EXPECT_LT(SlabS11(0.0, 3), 0.01);  // an empty "slab" is no obstacle
  for (int cells : {3, 5, 8}) {
    double expected = std::abs(SlabReflection(1.0, cells * kDelta));
    double got = SlabS11(1.0, cells);
    EXPECT_NEAR(got, expected, 0.01) << cells << " cells";
  }
}

// A slab saved as a grid file by one task and read by a FILE block in the next reflects the same.
TEST(SlabPhysics, ASlabReadFromItsGridFileReflectsTheSame) {
  SolverFolder dir;
  CQorKVHRectNode writer, reader;
  double written = SlabS11(dir, writer, "RECT_STAT [slab]1; 0; 5; 0; 10;");
  ASSERT_EQ(writer.cTiming.list.size(), 1u);
  EXPECT_EQ(writer.cTiming.list[0].nEpsWritten, 1);
  std::remove(dir.Path("slab.s").c_str());
  // The FILE block has no size of its own: the file gives it. Its link point is the writer's.
  double read = SlabS11(dir, reader, "FILE slab;");
  ASSERT_EQ(reader.cTiming.list.size(), 1u);
  EXPECT_EQ(reader.cTiming.list[0].nEpsRead, 1);
  EXPECT_GT(written, 0.1);
  EXPECT_EQ(read, written);
}

}  // namespace
