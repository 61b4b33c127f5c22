// H-polarisation block nodes: metal, absorber and magnetic-wall nodes after the interior sweep
// of each phase, and the absorber loads once the medium of every node is known.
#if QOR_KERNEL_H
#include <cmath>

#include "h_update.h"
#include "node_diel.h"
#include "task_values.h"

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
  for (int64_t i = 0; i < nNumNode; ++i) {
    const sDielNode& rec = pNode[i];
    const int64_t n = rec.nNode;
    if (!QorHWallReaches(n, nX, length)) continue;
    const int code = rec.nType;
    if (QorHBadSideCode(code)) {
      // The code in base 2, four digits, highest bit first.
      char bits[5] = {char('0' + (code >> 3 & 1)), char('0' + (code >> 2 & 1)), char('0' + (code >> 1 & 1)),
                      char('0' + (code & 1)), 0};
      cError.PutErrorMessage(QorFormat("Bad Absorber or Magnetic Type %s", bits));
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
