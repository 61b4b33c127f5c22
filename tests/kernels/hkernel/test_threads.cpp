// H steps whose outputs do not depend on the number of sweep threads.
#include <gtest/gtest.h>

#include "../solver/thread_runs.h"

namespace {

std::string Parm() {
  return "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 60;\nY_MIN 0;\nY_MAX 30;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 0.3;\n"
         "FREQ_UNIT GHz;\nFREQ 22;\n";
}

const char* const kWallsAndPorts =
    "BLOCK 1;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n"
    "BLOCK 2;\nRECT_STAT METAL; 0; 60; 0; 0.4;\nEND_B\n"
    "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n"
    "BLOCK 4;\nINPUT_X ; -100; 100; 0; 1e6; 0; 0; 0;\nEND_B\n";
const char* const kLinks = "T 1; 0; 2;\nT 2; 0; 25;\nT 3; 10; 0;\nT 4; 50; 0;\n";
const char* const kAllOutputs =
    "FILE g;\nSMATRIX g; 22; 0.15; 0.3;\nFIELDS;\nTOPOLOGY;\nFIELD_DISTRIBUTION_M dist; 22; 0.1; 0.25;\n";
const std::vector<std::string> kAllFiles = {"g.t", "g.s", "g.ex", "g.tt", "dist.AMP", "dist.FAZ"};

TEST(HSweepThreads, GuideOutputsDoNotDependOnTheThreadCount) {
  ExpectSameForAllThreadCounts(OneStep(Parm(), kWallsAndPorts, kLinks, kAllOutputs), kAllFiles);
}

// A dielectric slab, a plasma-like negative addition, an absorber, a metal post and a magnetic
// wall: every block update between the shared sweeps.
TEST(HSweepThreads, SlabAndWallsOutputsDoNotDependOnTheThreadCount) {
  ExpectSameForAllThreadCounts(
      OneStep(Parm(),
              std::string(kWallsAndPorts) +
                  "BLOCK 5;\nRECT_STAT 1.5; 0; 8; 0; 10;\nEND_B\nBLOCK 6;\nRECT_STAT -0.5; 0; 3; 0; 3;\nEND_B\n"
                  "BLOCK 7;\nRECT_STAT ABSORBER; 0; 6; -2; 16;\nEND_B\nBLOCK 8;\nCIRCLE_STAT METAL; 0; 1.5; 0; 6.28;\nEND_B\n"
                  "BLOCK 9;\nRECT_STAT MAGNETIC; 0; 3; 0; 3;\nEND_B\n",
              std::string(kLinks) + "T 5; 20; 2;\nT 6; 30; 8;\nT 7; 52; 0;\nT 8; 34; 5;\nT 9; 40; 5;\n", kAllOutputs),
      kAllFiles);
}

// More than one part of 100000 nodes: the node coefficients are shared out too.
TEST(HSweepThreads, LargeGridCoefficientsAndFramesDoNotDependOnTheThreadCount) {
  const std::string parm =
      "LONG_UNIT mm;\nX_MIN 0;\nX_MAX 400;\nY_MIN 0;\nY_MAX 300;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 0.02;\n"
      "FREQ_UNIT GHz;\nFREQ 10;\n";
  ExpectSameForAllThreadCounts(
      OneStep(parm,
              "BLOCK 1;\nRECT_STAT 2.5; 0; 150; 0; 100;\nEND_B\nBLOCK 2;\nRECT_STAT -0.5; 0; 100; 0; 250;\nEND_B\n"
              "BLOCK 3;\nINPUT_X MAGNETIC; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n",
              "T 1; 20; 20;\nT 2; 250; 20;\nT 3; 10; 0;\n", "FILE big;\nFIELDS;\nTOPOLOGY;\n"),
      {"big.t", "big.ex", "big.tt"});
}

}  // namespace
