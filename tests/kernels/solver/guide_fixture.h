// The parallel-plate guide the physics tests of both kernels run: 10 mm wide on a 1 mm grid (the
// box ends one step beyond Y_MAX, at 14 mm), metal rows at y = 2 and y = 12 mm, which are the end
// nodes of ports spanning the box (ports stop two steps inside the border).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>

#include "solver_fixture.h"

const double kGuideC = 299792458.0;
const double kGuideFreq = 22e9;

inline std::string GuideParm(double freqGHz, double tmaxNs) {
  char text[512];
  std::snprintf(text, sizeof text,
                "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 60;\nY_MIN 0;\nY_MAX 13;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; %g;\n"
                "FREQ_UNIT GHz;\nFREQ %g;\n",
                tmaxNs, freqGHz);
  return text;
}

const char* const kGuideWalls =
    "BLOCK 1;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n"
    "BLOCK 2;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n";
const char* const kGuideWallLinks = "T 1; 0; 2;\nT 2; 0; 12;\n";

// Port block n: an X port over the whole guide with amplitude `amp` and permittivity addition w.
inline std::string GuidePort(int n, const char* amp, const char* w) {
  return "BLOCK " + std::to_string(n) + ";\nINPUT_X ; -100; 100; 0; 1e6; " + amp + "; 0; " + w + ";\nEND_B\n";
}

inline double WrapPhase(double a) {
  while (a > M_PI) a -= 2 * M_PI;
  while (a < -M_PI) a += 2 * M_PI;
  return a;
}

// Runs the guide with the given blocks for 3 ns; its S-matrix over the window 2 .. 3 ns.
inline SResult RunGuide(const std::string& blocks, const std::string& links) {
  SolverFolder dir;
  std::string task = dir.Write("g.quz", OneStep(GuideParm(22, 3), std::string(kGuideWalls) + blocks,
                                                std::string(kGuideWallLinks) + links, "FILE g;\nSMATRIX g; 22; 2; 3;\n"));
  CQorKVHRectNode kernel;
  std::string message = RunTask(kernel, task);
  EXPECT_EQ(message, "Error:no");
  return message == "Error:no" ? ReadS(dir.Path("g.s")) : SResult{};
}

// A wave through (or back from) the guide: magnitude 1 and the given phase.
inline void ExpectWave(std::complex<double> s, double phase) {
  EXPECT_NEAR(std::abs(s), 1.0, 0.02);
  EXPECT_NEAR(WrapPhase(std::arg(s) - phase), 0.0, 0.05) << std::arg(s) << " vs " << WrapPhase(phase);
}
