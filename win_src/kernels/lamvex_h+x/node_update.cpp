// Node update of metal, absorber and magnetic-wall blocks in every time phase, the plasma form
// of the wall update, and the absorber loads after the medium is known.
#include <cmath>
#include <cstring>

#include "node_diel.h"
#include "task_values.h"

// What every mode does first in a block's phase: nothing for ports and empty blocks (an error
// where the records are missing), the metal nodes zeroed in the value of this phase. True when
// the block's absorber or magnetic-wall nodes are to be updated.
bool CQorKVHNodeDiel::BeginBlockNodePhase(double* state, int k) {
  if (nType == 0 || cError.IsError()) return false;
  if (!pNode) {
    if (nNumNode > 0 || nType == 100 || nType == 101 || nType == 107) cError.PutErrorMessage("Init Diel Node pointer is NULL");
    return false;
  }
  if (nType >= 102 && nType <= 105) return false;
  if (nType == 101) {
    for (int64_t i = 0; i < nNumNode; ++i) state[kQorNodeWords * pNode[i].nNode + k] = 0;
    return false;
  }
  return nType == 100 || nType == 107;
}

// The absorber loads from the medium of each node: the stub admittance in coefficient slot
// `word` of `stride` a node, or, in the X mode's plasma nodes, the plasma coefficients.
CQorLibError* CQorKVHNodeDiel::SetAbsorberLoadByMedium(CQorKVH_IndanParam& parm, double* coeff, int stride, int word,
                                                       int64_t nodes) {
  if (nType != 100 || !pNode || nNumNode <= 0 || !coeff) return &cError;
  nAbsorberNoWave = 0;
  double theta = 4.442882938157244 * parm.dGetDelta() * parm.dGetFreq() / 299792458;
  for (int64_t i = 0; i < nNumNode; ++i) {
    int64_t n = pNode[i].nNode;
    if (n < 0 || n >= nodes) continue;
    double ck;
    const double* cf = coeff + (int64_t)stride * n;
    if (stride == 6 && cf[3] != 0) {
      double a = cf[3] / 2, y = cf[1], h = cf[4] / 2;
      double l = 4 - y + a;
      double t = a * h / l - y / l - h;
      double u = 1 - 2 * a / l + 2 * y * h / l;
      ck = (u + 2 * t * std::cos(theta) + std::cos(2 * theta)) / ((4 / l) * std::cos(theta) - 4 * h / l) - 1;
    } else {
      double v = cf[word];
      if (v == 0) continue;
      ck = (std::fabs(v) / 2 + 2) * std::cos(theta) - 1 - v / 2;
    }
    if (ck >= -1 && ck <= 1)
      pNode[i].dWeight = std::sin(std::acos(ck)) / std::sin(theta);
    else
      ++nAbsorberNoWave;
  }
  return &cError;
}

#if !QOR_KERNEL_H  // the H forms: h_block_update.cpp
namespace {

// Neighbour sum of a side code from the current words u1 (x - Delta), u2 (y + Delta),
// u3 (x + Delta), u4 (y - Delta); form 0 corner, 1 side, 2 inner corner, -1 none.
double SideSum(int code, double u1, double u2, double u3, double u4, int& form) {
  switch (code) {
    case 3: form = 0; return u3 + u4 + 0.5 * (u1 + u2);
    case 6: form = 0; return u1 + u4 + 0.5 * (u2 + u3);
    case 9: form = 0; return u2 + u3 + 0.5 * (u1 + u4);
    case 12: form = 0; return u1 + u2 + 0.5 * (u3 + u4);
    case 7: form = 1; return u4 + 0.5 * (u1 + u3);
    case 11: form = 1; return u3 + 0.5 * (u2 + u4);
    case 13: form = 1; return u2 + 0.5 * (u1 + u3);
    case 14: form = 1; return u1 + 0.5 * (u2 + u4);
    case 21: form = 2; return 0.5 * (u1 + u2);
    case 22: form = 2; return 0.5 * (u2 + u3);
    case 23: form = 2; return 0.5 * (u3 + u4);
    case 24: form = 2; return 0.5 * (u1 + u4);
    default: form = -1; return 0;
  }
}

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
  if (!BeginBlockNodePhase(state, k)) return;
  int c = (k + 3) % 4;
  auto inside = [&](int64_t m) { return m >= 0 && 6 * m + 5 < length; };
  for (int64_t i = 0; i < nNumNode; ++i) {
    sDielNode& rec = pNode[i];
    int64_t n = rec.nNode;
    if (!inside(n) || !inside(n - 1) || !inside(n + 1) || !inside(n - nX) || !inside(n + nX)) continue;
    if (RunWallNodePlasma(state, coeff, nX, i, k)) continue;
    int code = rec.nType;
    if (const char* bad = BadTypeText(code)) {
      cError.PutErrorMessage(bad);
      return;
    }
    double* w = state + 6 * n;
    if (code == 15 || code == 16) {
      w[k] = 0;
      continue;
    }
    int form;
    double s = SideSum(code, state[6 * (n - 1) + c], state[6 * (n + nX) + c], state[6 * (n + 1) + c],
                       state[6 * (n - nX) + c], form);
    if (form < 0) continue;
    double ut = w[c], prev = rec.dState[0], y = coeff[6 * n + 1], l = rec.dWeight;
    if (form == 0)
      w[k] = (s + 0.75 * y * ut + 0.5 * l * prev) * 2 / (3 + std::fabs(0.75 * y) + 0.5 * l) - prev;
    else if (form == 1)
      w[k] = (s + 0.5 * y * ut + l * prev) * 2 / (2 + std::fabs(0.5 * y) + l) - prev;
    else
      w[k] = (s + 0.25 * y * ut + 1.5 * l * prev) * 2 / (1 + std::fabs(0.25 * y) + 1.5 * l) - prev;
  }
  for (int64_t i = 0; i < nNumNode; ++i) {
    int64_t n = pNode[i].nNode;
    if (inside(n)) pNode[i].dState[0] = state[6 * n + c];
  }
}

bool CQorKVHNodeDiel::RunWallNodePlasma(double* state, double* coeff, int nX, int64_t record, int k) {
  sDielNode& rec = pNode[record];
  int64_t n = rec.nNode;
  double* cf = coeff + 6 * n;
  if (!(cf[3] != 0 || std::isnan(cf[3]))) return false;
  int code = rec.nType;
  double o, m;
  switch (code) {
    case 3: case 6: case 9: case 12: o = 1.3333333333333333; m = 0.6666666666666666; break;
    case 7: case 11: case 13: case 14: o = 2; m = 2; break;
    case 21: case 22: case 23: case 24: o = 4; m = 6; break;
    default: return false;
  }
  int c = (k + 3) % 4;
  int form;
  double s = SideSum(code, state[6 * (n - 1) + c], state[6 * (n + nX) + c], state[6 * (n + 1) + c],
                     state[6 * (n - nX) + c], form);
  if (!nWallPlasmaInit) {
    for (int64_t i = 0; i < nNumNode; ++i) pNode[i].dState[5] = pNode[i].dState[6] = pNode[i].dState[7] = 0;
    nWallPlasmaInit = 1;
  }
  double* w = state + 6 * n;
  double cur = w[c], prev = w[(k + 2) % 4], prev2 = w[(k + 1) % 4];
  double ml = m * rec.dWeight;
  double c1 = cf[1], c2 = cf[2], c3 = cf[3], c4 = cf[4], c5 = cf[5];
  double& e5 = rec.dState[5];
  double& e6 = rec.dState[6];
  double& e7 = rec.dState[7];
  double d = o * s + c1 * cur + c2 * prev + ml * prev;
  w[k] = (e7 + d - c4 * e6 + c3 * prev - c5 * (cur + prev2)) * 2 / (std::fabs(c1) + 4 + c2 + 0.5 * c3 + ml) +
         c4 * (cur + prev2) - e5 - 2 * prev;
  e7 = e6;
  e5 = prev2;
  e6 = d;
  return true;
}

bool CQorKVHNodeDiel::HasMagnetizedWallNodes(double* coeff) const {
  if ((nType != 100 && nType != 107) || !coeff || !pNode) return false;
  for (int64_t i = 0; i < nNumNode; ++i) {
    int64_t n = pNode[i].nNode;
    if (n >= 0 && (coeff[6 * n + 3] != 0 || std::isnan(coeff[6 * n + 3]))) return true;
  }
  return false;
}

#endif
