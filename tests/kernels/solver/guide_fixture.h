// The parallel-plate guide the physics tests of both kernels run: 10 mm wide on a 1 mm grid (the
// box ends one step beyond Y_MAX, at 14 mm), metal rows at y = 2 and y = 12 mm, which are the end
// nodes of ports spanning the box (ports stop two steps inside the border).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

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

// Runs a task written as `name`.quz; the S-matrix it writes as `name`.s.
inline SResult RunForS(const std::string& name, const std::string& text) {
  SolverFolder dir;
  std::string task = dir.Write(name + ".quz", text);
  CQorKVHRectNode kernel;
  std::string message = RunTask(kernel, task);
  EXPECT_EQ(message, "Error:no");
  return message == "Error:no" ? ReadS(dir.Path(name + ".s")) : SResult{};
}

// Runs the guide with the given blocks for 3 ns; its S-matrix over the window 2 .. 3 ns.
inline SResult RunGuide(const std::string& blocks, const std::string& links) {
  return RunForS("g", OneStep(GuideParm(22, 3), std::string(kGuideWalls) + blocks,
                              std::string(kGuideWallLinks) + links, "FILE g;\nSMATRIX g; 22; 2; 3;\n"));
}

// A wave through (or back from) the guide: magnitude 1 and the given phase.
inline void ExpectWave(std::complex<double> s, double phase) {
  EXPECT_NEAR(std::abs(s), 1.0, 0.02);
  EXPECT_NEAR(WrapPhase(std::arg(s) - phase), 0.0, 0.05) << std::arg(s) << " vs " << WrapPhase(phase);
}

// A channel between magnetic walls that narrows 2:1 halfway (apertures of 20 and 10 nodes, one
// step = 1 mm), fed and closed by plane-wave ports: lossless, so |S11|^2 + |S21|^2 = 1.
inline std::string LineStepTask() {
  return OneStep("LONG_UNIT mm;\nX_MIN 0;\nX_MAX 80;\nY_MIN 0;\nY_MAX 26;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 3;\n"
              "FREQ_UNIT GHz;\nFREQ 6;\n",
              "BLOCK 1;\nPOLYGON_STAT MAGNETIC;\nL 0; 3;\nL 40; 3;\nL 40; 8;\nL 80; 8;\nEND_B\n"
              "BLOCK 2;\nPOLYGON_STAT MAGNETIC;\nL 0; 23;\nL 40; 23;\nL 40; 18;\nL 80; 18;\nEND_B\n"
              "BLOCK 3;\nINPUT_X MAGNETIC; 4; 23; 0; 1e6; 1; 0; 0;\nEND_B\n"
              "BLOCK 4;\nINPUT_X MAGNETIC; 9; 18; 0; 1e6; 0; 0; 0;\nEND_B\n",
                 "T 1; 0; 0;\nT 2; 0; 0;\nT 3; 0; 0;\nT 4; 80; 0;\n", "FILE st;\nSMATRIX st; 6; 2; 3;\n");
}

inline SResult RunLineStep() { return RunForS("st", LineStepTask()); }

// Power through a lossless two-port: what goes in comes out at one port or the other.
inline void ExpectLosslessTwoPort(const SResult& s) {
  ASSERT_EQ(s.n, 2);
  const double sum = std::norm(s.at(1, 1)) + std::norm(s.at(2, 1));
  EXPECT_NEAR(sum, 1.0, 0.002) << "|S11| " << std::abs(s.at(1, 1)) << ", |S21| " << std::abs(s.at(2, 1));
  EXPECT_GT(std::abs(s.at(1, 1)), 0.3);  // the step does reflect: a third, as for 2:1 lines
}

// A channel 10 steps wide between magnetic walls, each wall given by its pieces (polylines of
// vertices in mm): with `bend` it runs from port 1 on the left edge to port 2 on the top edge
// round an L, else straight across to port 2 on the right edge. Both ports are plane-wave ports.
using WallPieces = std::vector<std::vector<std::pair<int, int>>>;
inline std::string WallChannelTask(const WallPieces& pieces, bool bend) {
  std::string topo, links;
  int n = 0;
  for (const auto& piece : pieces) {
    topo += "BLOCK " + std::to_string(++n) + ";\nPOLYGON_STAT MAGNETIC;\n";
    for (size_t k = 0; k < std::max<size_t>(piece.size(), 3); ++k) {  // three vertices at least
      const auto& v = piece[std::min(k, piece.size() - 1)];
      topo += "L " + std::to_string(v.first) + "; " + std::to_string(v.second) + ";\n";
    }
    topo += "END_B\n";
    links += "T " + std::to_string(n) + "; 0; 0;\n";
  }
  topo += "BLOCK " + std::to_string(++n) + ";\nINPUT_X MAGNETIC; 11; 20; 0; 1e6; 1; 0; 0;\nEND_B\n";
  links += "T " + std::to_string(n) + "; 0; 0;\n";
  topo += "BLOCK " + std::to_string(++n) + (bend ? ";\nINPUT_Y MAGNETIC; 21; 30;" : ";\nINPUT_X MAGNETIC; 11; 20;") +
          " 0; 1e6; 0; 0; 0;\nEND_B\n";
  links += "T " + std::to_string(n) + (bend ? "; 0; 40;\n" : "; 40; 0;\n");
  return OneStep("LONG_UNIT mm;\nX_MIN 0;\nX_MAX 40;\nY_MIN 0;\nY_MAX 40;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 2;\n"
                 "FREQ_UNIT GHz;\nFREQ 6;\n",
                 topo, links, "FILE w;\nSMATRIX w; 6; 1; 2;\n");
}

// Walls drawn in pieces that meet end to end are one wall: a straight channel whose walls are
// split in the middle, and an L bend whose edges are split at their corners (drawn on through
// the corner, or both pieces ending there), scatter as the same channel drawn with one contour
// a side, and lose no power.
inline void ExpectPiecesActAsOneWall() {
  const WallPieces straight = {{{0, 10}, {40, 10}}, {{0, 20}, {40, 20}}};
  const WallPieces split = {{{0, 10}, {20, 10}}, {{20, 10}, {40, 10}}, {{0, 20}, {20, 20}}, {{20, 20}, {40, 20}}};
  const WallPieces bend = {{{0, 10}, {30, 10}, {30, 40}}, {{0, 20}, {20, 20}, {20, 40}}};
  const WallPieces bendPieces = {{{0, 10}, {30, 10}}, {{30, 10}, {30, 40}}, {{0, 20}, {20, 20}}, {{20, 20}, {20, 40}}};
  // Both pieces of each edge end at its corner, the upright ones listed first.
  const WallPieces bendEnds = {{{30, 40}, {30, 10}}, {{0, 10}, {30, 10}}, {{20, 40}, {20, 20}}, {{0, 20}, {20, 20}}};
  const struct {
    const char* name;
    const WallPieces& whole;
    const WallPieces& pieces;
    bool bend;
  } cases[] = {{"straight", straight, split, false},
               {"bend", bend, bendPieces, true},
               {"bend, pieces ending at the corners", bend, bendEnds, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SResult whole = RunForS("w", WallChannelTask(c.whole, c.bend));
    const SResult pieces = RunForS("w", WallChannelTask(c.pieces, c.bend));
    ASSERT_EQ(whole.n, 2);
    ASSERT_EQ(pieces.n, 2);
    for (int out = 1; out <= 2; ++out) EXPECT_NEAR(std::abs(pieces.at(out, 1) - whole.at(out, 1)), 0.0, 1e-9) << out;
    EXPECT_NEAR(std::norm(pieces.at(1, 1)) + std::norm(pieces.at(2, 1)), 1.0, 0.002);
    if (!c.bend) {
      EXPECT_LT(std::abs(pieces.at(1, 1)), 0.01);  // a uniform channel: nothing comes back
    }
  }
}
