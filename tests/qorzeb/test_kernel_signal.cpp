// A port-signal file written by the X-mode kernel, opened as a signal document: the excited
// port's incident wave is sin(2 pi f t) of amplitude 1, so its envelope, VSWR and phase are known.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>


#include "rect_node.h"
#include "signal_doc.h"
#include "signal_prep.h"
#include "test_folders.h"

namespace {
// A guide between two metal strips with an excited port at x = 5 and a matched one at x = 25,
// run for 0.3 ns at 22 GHz (about 6.6 periods).
const char* const kTask =
    "#STEP\n#PARM\nLONG_UNIT mm;\nX_MIN 0;\nX_MAX 29;\nY_MIN 0;\nY_MAX 13;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 0.3;\n"
    "FREQ_UNIT GHz;\nFREQ 22;\n#END_PARM\n#TOPOLOGY\n"
    "BLOCK 1;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\nBLOCK 2;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\n"
    "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\nBLOCK 4;\nINPUT_X ; -100; 100; 0; 1e6; 0; 0; 0;\nEND_B\n"
    "#END_TOPOLOGY\n#LINK_LIST\nT 1; 0; 2;\nT 2; 0; 12;\nT 3; 5; 0;\nT 4; 25; 0;\n#END_LINK\n"
    "#OUTPUT\nFILE res;\n#END_OUTPUT\n#END_STEP\n#EOF\n";
}  // namespace

TEST(KernelSignal, IncidentWaveOfTheExcitedPort) {
  qortest::TempDir dir;
  const std::string task = dir.filePath("t.quz").toStdString();
  {
    FILE* f = std::fopen(task.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(kTask, f);
    std::fclose(f);
  }
  {
    CQorKVHRectNode kernel;
    kernel.ReadData(task.c_str(), 1);
    ASSERT_FALSE(kernel.IsError()) << kernel.GetErrorMessage();
    kernel.RunStep();
    ASSERT_STREQ(kernel.GetErrorMessage(), "Error:no");
  }
  const std::string doc = dir.filePath("d.tos").toStdString();
  {
    FILE* f = std::fopen(doc.c_str(), "wb");
    std::fputs("#DADIRUDU\n!Graphics data\nres.t up1 1 1 0 1 1\nres.t uo2 1 2 1 1 1\n", f);
    std::fclose(f);
  }
  CQORMARVODoc d;
  d.SetPathName(doc.c_str());
  d.ReadDocFile();
  ASSERT_STREQ(d.m_sError, "");
  ASSERT_EQ(d.m_nGraph, 2);
  const QOR_GR_DOC1& up = d.m_pGraph[0];
  ASSERT_GT(up.nPoint, 100);
  EXPECT_EQ(up.dFreq, 2.2e10);
  EXPECT_EQ(d.m_dFreq, 2.2e10);
  EXPECT_GT(d.m_pGraph[1].nPoint, 100);
  EXPECT_EQ(d.m_pGraph[1].nPoint, up.nPoint);
  for (int k = 0; k < up.nPoint; k += 7)
    EXPECT_NEAR(up.pS[k].x, std::sin(2 * 3.141592653589 * 2.2e10 * up.pX[k]), 1e-4) << k;  // times carry seven digits

  // About 19 samples per period: the envelope finds the crest within the sampling's sag.
  const int n = up.nPoint;
  std::vector<double> amp(n), vswr(n), rad(n), deg(n);
  QorSignalY(kSigYAmplitude, up.pX, up.pS, n, up.dFreq, amp.data());
  QorSignalY(kSigYVswr, up.pX, up.pS, n, up.dFreq, vswr.data());
  QorSignalY(kSigYPhaseRad, up.pX, up.pS, n, up.dFreq, rad.data());
  QorSignalY(kSigYPhaseDeg, up.pX, up.pS, n, up.dFreq, deg.data());
  for (int k = n / 2; k < n; ++k) {
    EXPECT_GT(amp[k], 0.98) << k;
    EXPECT_LE(amp[k], 1.0) << k;
    EXPECT_GT(vswr[k], 99.0) << k;  // a full incident wave: |S| near 1
    EXPECT_NEAR(rad[k], 0.0, 2e-3) << k;
    EXPECT_NEAR(deg[k], 0.0, 0.1) << k;
  }
}
