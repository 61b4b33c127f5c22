// Whole H-polarisation steps on small guides, checked against the grid's own dispersion
// relation (4 + |Y|) cos(omega dT) = 2 cos(kx Delta) + 2 cos(ky Delta) + Y.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "../solver/solver_fixture.h"

namespace {

const double kC = 299792458.0;
const double kFreq = 22e9;

// A parallel-plate guide 10 mm wide on a 1 mm grid: metal rows at y = 2 and y = 12 mm, the end
// nodes of ports spanning the box (ports stop two steps inside the border).
std::string GuideParm(double freqGHz, double tmaxNs) {
  char text[512];
  std::snprintf(text, sizeof text,
                "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 60;\nY_MIN 0;\nY_MAX 13;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; %g;\n"
                "FREQ_UNIT GHz;\nFREQ %g;\n",
                tmaxNs, freqGHz);
  return text;
}

const char* const kWalls =
    "BLOCK 1;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n"
    "BLOCK 2;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n";
const char* const kWallLinks = "T 1; 0; 2;\nT 2; 0; 12;\n";

std::string Port(int n, const char* amp, const char* w) {
  return "BLOCK " + std::to_string(n) + ";\nINPUT_X ; -100; 100; 0; 1e6; " + amp + "; 0; " + w + ";\nEND_B\n";
}

// kx of the guide's first mode (ky = pi / W) from the grid relation with Y = 4u.
double GridBeta(double u = 0) {
  const double delta = 1e-3, width = 10e-3;
  const double wdt = 2 * M_PI * kFreq * delta / (kC * std::sqrt(2.0)), y = 4 * u;
  return std::acos(((4 + y) * std::cos(wdt) - y - 2 * std::cos(M_PI * delta / width)) / 2) / delta;
}

double WrapPhase(double a) {
  while (a > M_PI) a -= 2 * M_PI;
  while (a < -M_PI) a += 2 * M_PI;
  return a;
}

SResult RunGuide(const std::string& blocks, const std::string& links) {
  SolverFolder dir;
  std::string task = dir.Write("g.quz", OneStep(GuideParm(22, 3), std::string(kWalls) + blocks,
                                                std::string(kWallLinks) + links, "FILE g;\nSMATRIX g; 22; 2; 3;\n"));
  CQorKVHRectNode kernel;
  std::string message = RunTask(kernel, task);
  EXPECT_EQ(message, "Error:no");
  return message == "Error:no" ? ReadS(dir.Path("g.s")) : SResult{};
}

void ExpectWave(std::complex<double> s, double phase) {
  EXPECT_NEAR(std::abs(s), 1.0, 0.02);
  EXPECT_NEAR(WrapPhase(std::arg(s) - phase), 0.0, 0.05) << std::arg(s) << " vs " << WrapPhase(phase);
}

TEST(HPhysics, MatchedGuidePassesTheWaveWithTheGridPhase) {
  SResult s = RunGuide(Port(3, "1", "0") + Port(4, "0", "0"), "T 3; 10; 0;\nT 4; 50; 0;\n");
  ASSERT_EQ(s.n, 2);
  EXPECT_LT(std::abs(s.at(1, 1)), 0.05);
  ExpectWave(s.at(2, 1), -GridBeta() * 40e-3);
}

// The medium scales the wavelength as the relation says: eps 3 (addition 2, Y = 8).
TEST(HPhysics, DielectricGuideHasTheWavelengthOfItsMedium) {
  SResult s = RunGuide(Port(3, "1", "2") + Port(4, "0", "2") + "BLOCK 5;\nRECT_STAT 2; 0; 60; 0; 10;\nEND_B\n",
                       "T 3; 10; 0;\nT 4; 50; 0;\nT 5; 0; 2;\n");
  ASSERT_EQ(s.n, 2);
  EXPECT_LT(std::abs(s.at(1, 1)), 0.05);
  ExpectWave(s.at(2, 1), -GridBeta(2.0) * 40e-3);
  EXPECT_GT(GridBeta(2.0), 1.5 * GridBeta());
}

TEST(HPhysics, MetalShortReflectsWithTheGridPhase) {
  const int d = 15;
  SResult s = RunGuide(Port(3, "1", "0") + "BLOCK 4;\nRECT_STAT METAL; 0; 0.4; 0; 14;\nEND_B\n",
                       "T 3; 10; 0;\nT 4; " + std::to_string(10 + d) + "; 0;\n");
  ASSERT_EQ(s.n, 1);
  ExpectWave(s.at(1, 1), M_PI - 2 * GridBeta() * d * 1e-3);
}

// An absorber is matched to a plane wave at normal incidence; the guide's mode meets it at the
// angle phi of its plane waves (cos phi = beta / k) and comes back with |R| = (1 - cos phi) /
// (1 + cos phi), the reflection of a first-order absorbing boundary.
TEST(HPhysics, AbsorberReflectsTheModeAsAnObliquePlaneWave) {
  SResult s = RunGuide(Port(3, "1", "0") + "BLOCK 4;\nRECT_STAT ABSORBER; 0; 20; -2; 16;\nEND_B\n",
                       "T 3; 10; 0;\nT 4; 40; 0;\n");
  ASSERT_EQ(s.n, 1);
  const double wdt = 2 * M_PI * kFreq * 1e-3 / (kC * std::sqrt(2.0));
  const double k = std::acos(2 * std::cos(wdt) - 1) / 1e-3;  // plane wave along x on the grid
  const double c = GridBeta() / k;
  EXPECT_NEAR(std::abs(s.at(1, 1)), (1 - c) / (1 + c), 0.02);
}

}  // namespace
