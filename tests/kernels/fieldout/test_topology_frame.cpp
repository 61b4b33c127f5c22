#include <gtest/gtest.h>


#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fieldout_files.h"
#include "test_folders.h"
#include "topology_frame.h"

namespace {

const double kPi = 3.141592653589;
const double kE2EpsM = 3182.6071277994392;        // e^2 / (eps0 m): plasma frequency^2 per electron
const double kEOverM2 = 3.09344765994892e22;      // (e/m)^2: cyclotron frequency^2 per tesla^2

// Coefficients of a magnetised plasma node as the solver builds them from N and B.
std::vector<double> PlasmaNode(double N, double B, double dT) {
  const double wpe2 = N * kE2EpsM, wc2 = kEOverM2 * B * B, wuh2 = wpe2 + wc2;
  std::vector<double> c(6, 0.0);
  c[1] = -dT * dT * wpe2 * wpe2 / wuh2;
  c[4] = 2 * (4 - dT * dT * wuh2) / (dT * dT * wuh2 + 4);
  return c;
}

TEST(TopologyFrame, MediumTurnedBackFromCoefficients) {
  const double dT = 1.1793271683166720e-12, freq = 10e9;
  std::vector<double> vacuum(6, 0.0);
  vacuum[4] = -2;
  QorTopologyNodeValues v = QorTopologyNode(vacuum.data(), dT, freq);
  EXPECT_EQ(v.dEps, 1.0);
  EXPECT_EQ(v.dConc, 0.0);
  EXPECT_EQ(v.dLoss, 0.0);
  EXPECT_EQ(v.dField, 0.0);

  // Dielectric nodes: c1 = 4u, so u = 1.5 shows 2.5, half and quarter weights 1.75 and 1.375.
  const struct {
    double c1, eps;
  } dielectric[] = {{6.0, 2.5}, {3.0, 1.75}, {1.5, 1.375}, {15.984, 4.996}};
  for (const auto& d : dielectric) {
    std::vector<double> c = {0.3, d.c1, 0.25, 0, -2, 0};
    v = QorTopologyNode(c.data(), dT, freq);
    EXPECT_DOUBLE_EQ(v.dEps, d.eps);
    EXPECT_EQ(v.dLoss, 0.25);
    EXPECT_EQ(v.dConc, 0.0);
  }

  // Plasma nodes give back their electron concentration and magnetic field.
  const struct {
    double N, B;
  } plasma[] = {{1e17, 0.0}, {3e18, 0.05}, {2e16, 1.2}};
  for (const auto& p : plasma) {
    std::vector<double> c = PlasmaNode(p.N, p.B, dT);
    v = QorTopologyNode(c.data(), dT, freq);
    EXPECT_NEAR(v.dConc / p.N, 1.0, 1e-9);
    EXPECT_NEAR(v.dField, p.B, 1e-6 * (p.B + 1));  // "near 0" without field: rounding of a - b
    const double w = 2 * kPi * freq, wpe2 = p.N * kE2EpsM, wuh2 = wpe2 + kEOverM2 * p.B * p.B;
    EXPECT_NEAR(v.dEps, 1 - wpe2 * wpe2 / wuh2 / (w * w), 1e-9);
  }
  // Where a - b comes out negative the tiny stand-in value is written, not a NaN.
  std::vector<double> c = {0, -5, 0, 0, 0, 0};
  EXPECT_EQ(QorTopologyNode(c.data(), dT, freq).dField, 8.481073550301685e-166);
}

TEST(TopologyFrame, FileLayout) {
  qortest::TempDir dir;
  const std::string path = dir.path().toStdString() + "/res.tt";
  QorFieldFrameHeader h;
  h.nT = 0;
  h.dTime = 0;
  h.dDelta = 0.002;
  h.dXmin = 0;
  h.dYmin = -0.004;
  h.nX = 2;
  h.nY = 2;
  // Node 3 a dielectric of u = 1.5 with loss; the others vacuum.
  std::vector<double> coef(24, 0.0);
  for (int n = 0; n < 4; ++n) coef[6 * n + 4] = -2;
  coef[6 * 3 + 1] = 6;
  coef[6 * 3 + 2] = 0.5;
  ASSERT_TRUE(QorWriteTopologyFrame(path.c_str(), "RECT_STAT 1; 0; 0; 1; 1;", h, coef.data(), 1e-12, 1e9, ""));
  std::string expected =
      "#QOR_TopologyOutputFile FormVer2.0 2000\r\nRECT_STAT 1; 0; 0; 1; 1;\r\n#QORGROFLD_nT 0\r\n#QORGROFLD_Time 0\r\n"
      "#QORGROFLD_Delta 0.002\r\n#QORGROFLD_Xmin 0\r\n#QORGROFLD_Ymin -0.004\r\n#QORGROFLD_nX 2\r\n#QORGROFLD_nY 2";
  const double grids[4][4] = {{1, 1, 1, 2.5}, {0, 0, 0, 0}, {0, 0, 0, 0.5}, {0, 0, 0, 0}};
  for (const auto& g : grids)
    for (int j = 0; j < 2; ++j) {
      expected += "\r\n";
      expected.append(reinterpret_cast<const char*>(&g[2 * j]), 16);
    }
  EXPECT_EQ(ReadBytes(path), expected);

  ASSERT_TRUE(QorWriteTopologyFrame(path.c_str(), "", h, coef.data(), 1e-12, 1e9, "%4.1f"));
  const std::string text = ReadBytes(path);
  EXPECT_EQ(text.substr(text.size() - 80), "\r\n 1.0 1.0\r\n 1.0 2.5\r\n 0.0 0.0\r\n 0.0 0.0\r\n 0.0 0.0\r\n 0.0 0.5\r\n 0.0 0.0\r\n 0.0 0.0");
}

}  // namespace
