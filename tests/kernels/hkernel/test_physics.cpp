// Whole H-polarisation steps on small guides, checked against the grid's own dispersion
// relation (4 + |Y|) cos(omega dT) = 2 cos(kx Delta) + 2 cos(ky Delta) + Y.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "../solver/guide_fixture.h"

namespace {

// kx of the guide's first mode (ky = pi / W) from the grid relation with Y = 4u.
double GridBeta(double u = 0) {
  const double delta = 1e-3, width = 10e-3;
  const double wdt = 2 * M_PI * kGuideFreq * delta / (kGuideC * std::sqrt(2.0)), y = 4 * u;
  return std::acos(((4 + y) * std::cos(wdt) - y - 2 * std::cos(M_PI * delta / width)) / 2) / delta;
}

TEST(HPhysics, MatchedGuidePassesTheWaveWithTheGridPhase) {
  SResult s = RunGuide(GuidePort(3, "1", "0") + GuidePort(4, "0", "0"), "T 3; 10; 0;\nT 4; 50; 0;\n");
  ASSERT_EQ(s.n, 2);
  EXPECT_LT(std::abs(s.at(1, 1)), 0.05);
  ExpectWave(s.at(2, 1), -GridBeta() * 40e-3);
}

// The medium scales the wavelength as the relation says: eps 3 (addition 2, Y = 8).
TEST(HPhysics, DielectricGuideHasTheWavelengthOfItsMedium) {
  SResult s = RunGuide(GuidePort(3, "1", "2") + GuidePort(4, "0", "2") + "BLOCK 5;\nRECT_STAT 2; 0; 60; 0; 10;\nEND_B\n",
                       "T 3; 10; 0;\nT 4; 50; 0;\nT 5; 0; 2;\n");
  ASSERT_EQ(s.n, 2);
  EXPECT_LT(std::abs(s.at(1, 1)), 0.05);
  ExpectWave(s.at(2, 1), -GridBeta(2.0) * 40e-3);
  EXPECT_GT(GridBeta(2.0), 1.5 * GridBeta());
}

TEST(HPhysics, MetalShortReflectsWithTheGridPhase) {
  const int d = 15;
  SResult s = RunGuide(GuidePort(3, "1", "0") + "BLOCK 4;\nRECT_STAT METAL; 0; 0.4; 0; 14;\nEND_B\n",
                       "T 3; 10; 0;\nT 4; " + std::to_string(10 + d) + "; 0;\n");
  ASSERT_EQ(s.n, 1);
  ExpectWave(s.at(1, 1), M_PI - 2 * GridBeta() * d * 1e-3);
}

// An absorber is matched to a plane wave at normal incidence; the guide's mode meets it at the
// angle phi of its plane waves (cos phi = beta / k) and comes back with |R| = (1 - cos phi) /
// (1 + cos phi), the reflection of a first-order absorbing boundary.
TEST(HPhysics, AbsorberReflectsTheModeAsAnObliquePlaneWave) {
  SResult s = RunGuide(GuidePort(3, "1", "0") + "BLOCK 4;\nRECT_STAT ABSORBER; 0; 20; -2; 16;\nEND_B\n",
                       "T 3; 10; 0;\nT 4; 40; 0;\n");
  ASSERT_EQ(s.n, 1);
  const double wdt = 2 * M_PI * kGuideFreq * 1e-3 / (kGuideC * std::sqrt(2.0));
  const double k = std::acos(2 * std::cos(wdt) - 1) / 1e-3;  // plane wave along x on the grid
  const double c = GridBeta() / k;
  EXPECT_NEAR(std::abs(s.at(1, 1)), (1 - c) / (1 + c), 0.02);
}

// Ports of different widths: each port's power counts its aperture as the channel it spans.
TEST(HPhysics, LineStepBetweenUnequalPlaneWavePortsConservesPower) { ExpectLosslessTwoPort(RunLineStep()); }

// Magnetic walls drawn in pieces that meet end to end act as one wall.
TEST(HPhysics, WallPiecesMeetingEndToEndActAsOneWall) { ExpectPiecesActAsOneWall(); }

// Channels into every border of the box conserve power, are reciprocal, and match when straight.
TEST(HPhysics, ChannelsIntoEveryBorderAreLosslessAndReciprocal) { ExpectChannelsIntoEveryBorderLossless(); }

// A magnetic rectangle touching the wall lines closes a channel as a polyline does.
TEST(HPhysics, RectangleClosesAChannelAsAPolyline) { ExpectRectangleClosesAChannelAsAPolyline(); }

// A plane-wave port drawn into a magnetic wall acts as the port that ends on the wall's face.
TEST(HPhysics, PortsReachingIntoWallsActAsTheMatchedPorts) { ExpectPortsReachingIntoWallsAreMatched(); }

// A magnetic ring drawn as sectors, in one block or in pieces, scatters as its outline.
TEST(HPhysics, RingSectorsScatterAsTheirOutline) { ExpectRingSectorsScatterAsTheirOutline(); }

// Metal and absorber ring sectors scatter as their outlines.
TEST(HPhysics, MetalAndAbsorberSectorsScatterAsTheirOutline) { ExpectMetalAndAbsorberSectorsScatterAsTheirOutline(); }

// Free ends in all eight directions stop on the node they were drawn to.
TEST(HPhysics, FreeEndsStopWhereTheyWereDrawn) { ExpectFreeEndsStopWhereDrawn(); }

// Free ends at 2:1, 3:1 and 45 degrees, rising and falling, stop inside their segment.
TEST(HPhysics, FreeEndsStayInsideTheirSegmentAtEverySlope) { ExpectFreeEndsStayInsideTheirSegmentAtEverySlope(); }

}  // namespace
