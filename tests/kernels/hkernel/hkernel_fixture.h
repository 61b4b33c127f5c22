// Small H tasks prepared up to the node coefficients, for the grid, block and grid-file tests.
#pragma once

#include <string>

#include "../solver/solver_fixture.h"

// Box 0..20 x 0..10 mm on a 1 mm grid, FREQ in GHz, 0.2 ns.
inline std::string SmallParm(const char* freqGHz = "10") {
  return std::string("LONG_UNIT mm;\nX_MIN 0;\nX_MAX 20;\nY_MIN 0;\nY_MAX 10;\nDELTA 1;\nTIME_UNIT ns;\nTIME 0; 0.2;\n"
                     "FREQ_UNIT GHz;\nFREQ ") +
         freqGHz + ";\n";
}

// Reads step 1 and prepares it (node arrays, blocks, coefficients) without running it; the
// kernel's error text.
inline std::string Prepare(CQorKVHRectNode& kernel, const std::string& taskPath) {
  kernel.ReadData(taskPath.c_str(), 1);
  if (kernel.IsError()) return kernel.GetErrorMessage();
  kernel.bRun = 1;
  kernel.InitKernel();
  return kernel.GetErrorMessage();
}

// Stub admittance Y and 2/(|Y| + 4) of the node at (x, y) mm of the small box.
inline double CoefY(const CQorKVHRectNode& k, int x, int y) { return k.pdCoef[2 * ((int64_t)y * k.nX + x)]; }
inline double CoefG(const CQorKVHRectNode& k, int x, int y) { return k.pdCoef[2 * ((int64_t)y * k.nX + x) + 1]; }
