// Whole steps on small guides, checked against the grid's own dispersion relation.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "guide_fixture.h"

namespace {

// Phase constant of the guide's mode on the grid, filled with a permittivity addition u (stub
// Y = 4u): cos(beta D) = (Y / 2 + 2) cos(omega dT) - Y / 2 - cos(pi D / W).
double GridBeta(double u = 0) {
  const double delta = 1e-3, width = 10e-3;
  double theta = 4.442882938157244 * delta * kGuideFreq / kGuideC, y = 4 * u;
  return std::acos((y / 2 + 2) * std::cos(theta) - y / 2 - std::cos(M_PI * delta / width)) / delta;
}

TEST(SolverPhysics, MatchedGuidePassesTheWaveWithTheGridPhase) {
  SResult s = RunGuide(GuidePort(3, "1", "0") + GuidePort(4, "0", "0"), "T 3; 10; 0;\nT 4; 50; 0;\n");
  ASSERT_EQ(s.n, 2);
  EXPECT_LT(std::abs(s.at(1, 1)), 0.05);
  ExpectWave(s.at(2, 1), -GridBeta() * 40e-3);
}

// The same guide filled with a dielectric (addition 1, eps 2), ports loaded for that medium.
TEST(SolverPhysics, DielectricGuidePassesTheWaveWithItsGridPhase) {
  SResult s = RunGuide(GuidePort(3, "1", "1") + GuidePort(4, "0", "1") + "BLOCK 5;\nRECT_STAT 1; 0; 60; 0; 10;\nEND_B\n",
                       "T 3; 10; 0;\nT 4; 50; 0;\nT 5; 0; 2;\n");
  ASSERT_EQ(s.n, 2);
  EXPECT_LT(std::abs(s.at(1, 1)), 0.05);
  ExpectWave(s.at(2, 1), -GridBeta(1.0) * 40e-3);
}

TEST(SolverPhysics, MetalShortReflectsWithTheGridPhase) {
  const int d = 15;
  SResult s = RunGuide(GuidePort(3, "1", "0") + "BLOCK 4;\nRECT_STAT METAL; 0; 0.4; 0; 14;\nEND_B\n",
                       "T 3; 10; 0;\nT 4; " + std::to_string(10 + d) + "; 0;\n");
  ASSERT_EQ(s.n, 1);
  ExpectWave(s.at(1, 1), M_PI - 2 * GridBeta() * d * 1e-3);
}

// A magnetic wall is an open circuit at its outer nodes: the wave comes back in phase there.
TEST(SolverPhysics, MagneticWallReflectsInPhase) {
  const int d = 15;
  // Placed after the metal rows, the wall would overwrite them where both touch a node; the
  // block list gives the order of the node updates, so the wall is linked first.
  SolverFolder dir;
  std::string task = dir.Write(
      "g.quz", OneStep(GuideParm(22, 3), "BLOCK 9;\nRECT_STAT MAGNETIC; 0; 10; 0; 13;\nEND_B\n" + std::string(kGuideWalls) + GuidePort(3, "1", "0"),
                       "T 9; " + std::to_string(10 + d) + "; 0;\n" + std::string(kGuideWallLinks) + "T 3; 10; 0;\n",
                       "FILE g;\nSMATRIX g; 22; 2; 3;\n"));
  CQorKVHRectNode kernel;
  ASSERT_EQ(RunTask(kernel, task), "Error:no");
  SResult s = ReadS(dir.Path("g.s"));
  ASSERT_EQ(s.n, 1);
  ExpectWave(s.at(1, 1), -2 * GridBeta() * d * 1e-3);
}

// The empty 10 mm guide is cut off below 7.5 GHz on its 1 mm grid; filled with eps 10, the grid's
// wave in it stops above 30.8 GHz (in the empty guide only far beyond the step's wavelength limit),
// and a plane wave in it, which has no cutoff, above 30.4 GHz.
TEST(SolverPhysics, FrequencyOutsideThePortsBandStopsTheStep) {
  const std::string planeWave = "BLOCK 3;\nINPUT_X MAGNETIC; -100; 100; 0; 1e6; 1; 0; 9;\nEND_B\n";
  const struct {
    double freq;
    std::string port;
    const char* message;
  } cases[] = {{10, GuidePort(3, "1", "0"), "Frequency 1e+10 is below cutoff of port (width 0.01)"},
               {32, GuidePort(3, "1", "9"), "Frequency 3.2e+10 is above the band the grid carries at port (width 0.01)"},
               {31, planeWave, "Frequency 3.1e+10 is above the band the grid carries at port (width 0.01)"}};
  for (const auto& c : cases) {
    SolverFolder dir;
    std::string task = dir.Write("cut.quz", OneStep(GuideParm(c.freq, 0.1), std::string(kGuideWalls) + c.port,
                                                    std::string(kGuideWallLinks) + "T 3; 10; 0;\n", "FILE cut;\n"));
    CQorKVHRectNode kernel;
    EXPECT_EQ(RunTask(kernel, task), c.message);
    ASSERT_EQ(kernel.cTiming.list.size(), 1u);
    EXPECT_EQ(kernel.cTiming.list[0].nEndState, 4);
  }
}

// Ports of different widths: each port's power counts its aperture as the channel it spans.
TEST(SolverPhysics, LineStepBetweenUnequalPlaneWavePortsConservesPower) { ExpectLosslessTwoPort(RunLineStep()); }

// Magnetic walls drawn in pieces that meet end to end act as one wall.
TEST(SolverPhysics, WallPiecesMeetingEndToEndActAsOneWall) { ExpectPiecesActAsOneWall(); }

// Channels into every border of the box conserve power, are reciprocal, and match when straight.
TEST(SolverPhysics, ChannelsIntoEveryBorderAreLosslessAndReciprocal) { ExpectChannelsIntoEveryBorderLossless(); }

// A magnetic rectangle touching the wall lines closes a channel as a polyline does.
TEST(SolverPhysics, RectangleClosesAChannelAsAPolyline) { ExpectRectangleClosesAChannelAsAPolyline(); }

// A plane-wave port drawn into a magnetic wall acts as the port that ends on the wall's face.
TEST(SolverPhysics, PortsReachingIntoWallsActAsTheMatchedPorts) { ExpectPortsReachingIntoWallsAreMatched(); }

// A magnetic ring drawn as sectors, in one block or in pieces, scatters as its outline.
TEST(SolverPhysics, RingSectorsScatterAsTheirOutline) { ExpectRingSectorsScatterAsTheirOutline(); }

// Metal and absorber ring sectors scatter as their outlines.
TEST(SolverPhysics, MetalAndAbsorberSectorsScatterAsTheirOutline) { ExpectMetalAndAbsorberSectorsScatterAsTheirOutline(); }

// Free ends in all eight directions stop on the node they were drawn to.
TEST(SolverPhysics, FreeEndsStopWhereTheyWereDrawn) { ExpectFreeEndsStopWhereDrawn(); }

// Free ends at 2:1, 3:1 and 45 degrees, rising and falling, stop inside their segment.
TEST(SolverPhysics, FreeEndsStayInsideTheirSegmentAtEverySlope) { ExpectFreeEndsStayInsideTheirSegmentAtEverySlope(); }

}  // namespace
