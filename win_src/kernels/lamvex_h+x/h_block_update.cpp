// H-polarisation block nodes: metal, absorber and magnetic-wall nodes after the interior sweep
// of each phase, and the absorber loads once the medium of every node is known.
#if QOR_KERNEL_H
#include <cmath>

#include "h_update.h"
#include "node_diel.h"
#include "task_values.h"

namespace {
const char* BadTypeText(int code) {
  switch (code) {
    case 1: return "Bad Absorber or Magnetic Type 0001";
    case 2: return "Bad Absorber or Magnetic Type 0010";
    case 4: return "Bad Absorber or Magnetic Type 0100";
    case 5: return "Bad Absorber or Magnetic Type 0101";
    case 8: return "Bad Absorber or Magnetic Type 1000";
    case 10: return "Bad Absorber or Magnetic Type 1010";
    default: return nullptr;
  }
}
}  // namespace

void CQorKVHNodeDiel::RunBlockNodePhase(double* state, double* coeff, int nX, int64_t length, int k) {
  if (nType == 0 || cError.IsError()) return;
  if (!pNode) {
    if (nNumNode > 0 || nType == 100 || nType == 101 || nType == 107) cError.PutErrorMessage("Init Diel Node pointer is NULL");
    return;
  }
  if (nType >= 102 && nType <= 105) return;
  if (nType == 101) {
    for (int64_t i = 0; i < nNumNode; ++i) state[2 * pNode[i].nNode + k] = 0;
    return;
  }
  if (nType != 100 && nType != 107) return;
  const int o = 1 - k;
  // The same reach test as the card's: every value read lies inside the array.
  auto inside = [&](int64_t m) { return 2 * m + 1 > 0 && 2 * m + 1 < length; };
  for (int64_t i = 0; i < nNumNode; ++i) {
    const sDielNode& rec = pNode[i];
    const int64_t n = rec.nNode;
    if (!inside(n - 1) || !inside(n + nX) || !inside(n + 1) || !inside(n - nX) || !inside(n)) continue;
    const int code = rec.nType;
    if (const char* bad = BadTypeText(code)) {
      cError.PutErrorMessage(bad);
      return;
    }
    double value;
    if (QorHWallValue(code, state[2 * (n - 1) + o], state[2 * (n + 1) + o], state[2 * (n - nX) + o],
                      state[2 * (n + nX) + o], state[2 * n + o], coeff[2 * n], rec.dWeight, rec.dState[0], value))
      state[2 * n + k] = value;
  }
  for (int64_t i = 0; i < nNumNode; ++i) {
    const int64_t n = pNode[i].nNode;
    if (n >= 0 && 2 * n + 1 < length) pNode[i].dState[0] = state[2 * n + o];
  }
}

CQorLibError* CQorKVHNodeDiel::SetAbsorberLoadByMedium(CQorKVH_IndanParam& parm, double* coeff, int stride, int word,
                                                       int64_t nodes) {
  if (nType != 100 || !pNode || nNumNode <= 0 || !coeff) return &cError;
  nAbsorberNoWave = 0;
  const double theta = 4.442882938157244 * parm.dGetDelta() * parm.dGetFreq() / 299792458;
  for (int64_t i = 0; i < nNumNode; ++i) {
    const int64_t n = pNode[i].nNode;
    if (n < 0 || n >= nodes) continue;
    const double y = coeff[(int64_t)stride * n + word];
    if (y == 0) continue;
    const double x = (std::fabs(y) / 2 + 2) * std::cos(theta) - 1 - y / 2;
    if (x >= -1 && x <= 1)
      pNode[i].dWeight = std::sin(std::acos(x)) / std::sin(theta);
    else
      ++nAbsorberNoWave;
  }
  return &cError;
}
#endif
