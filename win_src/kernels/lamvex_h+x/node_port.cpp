// Ports on the grid: placement of the port line, its loads and profile, the drive of every
// time phase, save and restore of the port nodes, and the port-signal output.
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "expr_eval.h"
#include "node_diel.h"
#include "run_state.h"
#include "status_panes.h"
#include "task_values.h"
#include "tfile.h"
#include "timing_step.h"

namespace {
const double kPi = 3.141592653589;
// The missing side neighbour of a plane-wave port's end node.
const double g_rZeroNeighbour = 0.0;
}  // namespace

CQorLibError* CQorKVHNodeDiel::SetInpXLeft(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm,
                                           CQorKVH_IndanOutput* output) {
  return SetInpX(block, parm, output);
}

CQorLibError* CQorKVHNodeDiel::SetInpXRight(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm,
                                            CQorKVH_IndanOutput* output) {
  return SetInpX(block, parm, output);
}

CQorLibError* CQorKVHNodeDiel::SetInpX(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm,
                                       CQorKVH_IndanOutput* output) {
  return SetInpLine(block, parm, output, true);
}

CQorLibError* CQorKVHNodeDiel::SetInpYBot(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm,
                                          CQorKVH_IndanOutput* output) {
  return SetInpLine(block, parm, output, false);
}

// The port line: along y for X ports, along x for Y ports, two steps inside the border.
CQorLibError* CQorKVHNodeDiel::SetInpLine(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm,
                                          CQorKVH_IndanOutput* output, bool xPort) {
  if (cError.IsError()) return &cError;
  if (!block) return cError.PutErrorMessage("Init Diel Node pointer is NULL"), &cError;
  const char axis = xPort ? 'Y' : 'X';
  double lo = xPort ? dYmin : dXmin, hi = xPort ? dYmax : dXmax, origin = xPort ? dY0 : dX0;
  double start = std::max(lo + 2 * dDelta, origin + block->GetXmin());
  double end = std::min(hi - 2 * dDelta, origin + block->GetXmax());
  int i0, i1;
  if (!Index(start, lo, dDelta, 0.5, i0)) return cError.PutErrorMessage(QorFormat("Very big %cmin for block %d", axis, nBlock)), &cError;
  if (!Index(end, lo, dDelta, 0.5, i1)) return cError.PutErrorMessage(QorFormat("Very big %cmax for block %d", axis, nBlock)), &cError;
  dInputWidth = (i1 - i0) * dDelta;
  dTmin = block->GetYmin();
  dTmax = block->GetYmax();
  if (i1 < i0) return cError.PutErrorMessage(QorFormat("%cmax < %cmin for block %d", axis, axis, nBlock)), &cError;
  int count = i1 - i0 + 1;
  if (count <= 0) return cError.PutErrorMessage(QorFormat("nNumNode <= 0 for block %d", nBlock)), &cError;
  AllocNodes(count);
  double c = start;
  for (int i = 0; i < count; ++i, c += dDelta)
    pNode[i].nNode = xPort ? parm.CalcnNodeGlobal(dX0, c) : parm.CalcnNodeGlobal(c, dY0);
  if (output) csBlock = output->csFileT;
  csVx = block->GetcsVx();
  csVy = block->GetcsVy();
  csW = block->GetcsW();
  CalculateYForInput(parm.dGetFreq(), dDelta);
  SeachSignalFileName();
  if (cError.IsError()) return &cError;
  if (csEpsExpr == "MAGNETIC") {
    dYInput = SetAbsorberAdmitance(parm.dGetFreq(), dDelta);
    // A plane wave has no cutoff; above the band the grid carries its load has no value.
    if (std::isnan(dYInput))
      cError.PutErrorMessage(QorFormat("Frequency %lg is above the band the grid carries at port (width %lg)",
                                       parm.dGetFreq(), dInputWidth));
  } else {
    dYInput = SetInputAdmitance(parm.dGetFreq(), dDelta);
  }
  return &cError;
}

void CQorKVHNodeDiel::CalculateYForInput(double freq, double delta) {
  if (cError.IsError()) return;
  dYEps = 0;
  if (csW.IsEmpty()) return;
  double eps = 0;
  int rc = QorEvalExpression(csW, eps);
  if (rc != 0) cError.PutErrorMessage(QorFormat("In{%s}%s;", csW.GetString(), expr_get_error()));
  if (rc != 0) return;
  if (eps < 0) {
    double k = 2 * kPi * freq * delta / 299792458;
    dYEps = eps * 0.5 * k * k;
  } else if (std::fabs(eps - 4) < 0.004) {
    dYEps = eps < 4 ? 15.984 : 16.016;
  } else {
    dYEps = 4 * eps;
  }
}

double CQorKVHNodeDiel::SetInputAdmitance(double freq, double delta) {
  double theta = 4.442882938157244 * delta * freq / 299792458;
  double a = (std::fabs(dYEps) / 2 + 2) * std::cos(theta) - dYEps / 2 - std::cos(kPi / (dInputWidth / delta));
  // a falls below -1 where the grid's wave stops at the top of its band: no cutoff there.
  if (a < -1)
    cError.PutErrorMessage(
        QorFormat("Frequency %lg is above the band the grid carries at port (width %lg)", freq, dInputWidth));
  else if (!(a >= -1 && a <= 1))
    cError.PutErrorMessage(QorFormat("Frequency %lg is below cutoff of port (width %lg)", freq, dInputWidth));
  return std::sin(std::acos(a)) / std::sin(theta);
}

void CQorKVHNodeDiel::SetYForInput(CQorKVH_IndanParam& parm) {
  if (!IsInputBlock() || !pNode || nNumNode <= 0 || cError.IsError()) return;
  PutStatistics(QorFormat("Inp:%d", nBlock));
  dNormInput = 0;
  double d2 = parm.dGetDelta() * parm.dGetDelta();
  int64_t n = nNumNode;
  double c;
  if (IsPlaneWavePort()) {
    // The two end nodes of the aperture are half cells: the channel carries its power over
    // n - 1 cells, and ports of different widths conserve power only when weighted so.
    const double cells = n > 1 ? (double)(n - 1) : 1.0;
    c = std::sqrt(1 / (cells * dYInput * d2));
    for (int64_t j = 0; j < n; ++j) pNode[j].dWeight = c;
  } else if (n < 2) {
    // A one-node half-sine port has no profile; the drive refuses it.
    c = 0;
    pNode[0].dWeight = 0;
  } else {
    double s = 0;
    for (int64_t j = 0; j < n; ++j) {
      double v = std::sin(j * kPi / (double)(n - 1));
      s += v * v;
    }
    c = std::sqrt(1 / (s * dYInput * d2));
    for (int64_t j = 0; j < n; ++j) pNode[j].dWeight = c * std::sin(j * kPi / (double)(n - 1));
  }
  dNormInput = c;
}

void CQorKVHNodeDiel::FitPlaneWavePortToWalls(const std::unordered_set<int64_t>& wallNodes, CQorKVH_IndanParam& parm) {
  if (!IsPlaneWavePort() || !pNode || nNumNode < 3 || cError.IsError()) return;
  // The drive writes every record and the port's nodes are put back after the wall update, so
  // a record beyond the face would carry the wave into the wall and give the channel a cell it
  // does not have; the face itself is the port's half-cell end. A port on the first column or
  // row of the grid lies outside the walls, which start one step in: there its inner
  // neighbours tell.
  const int64_t inner = GetPortSteps((int)parm.CalcnX()).inner;
  auto inWall = [&](int64_t j) { return wallNodes.count(pNode[j].nNode) || wallNodes.count(pNode[j].nNode + inner); };
  int64_t first = 0, last = nNumNode - 1;
  while (last - first > 1 && inWall(first + 1)) ++first;
  while (last - first > 1 && inWall(last - 1)) --last;
  if (first == 0 && last == nNumNode - 1) return;
  std::memmove(pNode, pNode + first, sizeof(sDielNode) * (size_t)(last - first + 1));
  nNumNode = last - first + 1;
  dInputWidth = (double)(nNumNode - 1) * dDelta;
  SetYForInput(parm);
}

bool CQorKVHNodeDiel::PortDrives(CQorLibError& err) {
  if (err.IsError()) return false;
  if (cError.IsError()) {
    err = cError;
    return false;
  }
  return nNumNode > 0 && pNode && IsInputBlock();
}

double CQorKVHNodeDiel::PortSignal(CQorKVH_IndanParam& param, double omegaT, double tSignal) {
  if (nSignalFromFile) return dSignalFromFile(tSignal, param);
  const double a = dAmplitude(param, tSignal);
  const double phase = dFaza(param, tSignal);
  return a * std::sin(omegaT + phase);
}

CQorKVHNodeDiel::PortSteps CQorKVHNodeDiel::GetPortSteps(int nX) const {
  switch (nType) {
    case 102: return {1, -nX, nX, -1};
    case 103: return {-1, -nX, nX, 1};
    case 104: return {-nX, -1, 1, nX};
    default: return {nX, -1, 1, -nX};
  }
}

#if !QOR_KERNEL_H  // the H drive: h_port_drive.cpp
void CQorKVHNodeDiel::SaveInputNodes(double* state) {
  if (!IsInputBlock() || !pNode || nNumNode <= 0 || !state) return;
  if (!pInputSave) pInputSave = new double[6 * nNumNode];
  for (int64_t j = 0; j < nNumNode; ++j) std::memcpy(pInputSave + 6 * j, state + 6 * pNode[j].nNode, 6 * sizeof(double));
}

void CQorKVHNodeDiel::RestoreInputNodes(double* state) {
  if (!IsInputBlock() || !pNode || nNumNode <= 0 || !state || !pInputSave) return;
  for (int64_t j = 0; j < nNumNode; ++j) std::memcpy(state + 6 * pNode[j].nNode, pInputSave + 6 * j, 6 * sizeof(double));
}

void CQorKVHNodeDiel::RestorePlaneWavePortNodes(double* state) {
  if (IsPlaneWavePort()) RestoreInputNodes(state);
}

#endif

void CQorKVHNodeDiel::OutputUpUo(double up, double uo, CQorLibError& error) {
  int64_t t0 = QorPerfCounter();
  FILE* f = QorOutTGet(csBlock);
  bool own = false;
  if (!f) {
    int code = 0;
    std::string reason;
    f = QorFopenWait(csBlock, "a", 0, &code, &reason);
    if (!f) {
      error.PutErrorMessage(QorOpenFailText(csBlock, code, reason));
      return;
    }
    own = true;
  }
  std::fprintf(f, GetnBFormat(), nBlock);
  std::fprintf(f, GetdInpFormat(), up);
  std::fprintf(f, GetdOutFormat(), uo);
  if (own) std::fclose(f);
  if (pnTimeOutput) *pnTimeOutput += QorPerfCounter() - t0;
}

namespace {
// Evaluates a port expression with t and f in the task's units; false and the message on failure.
bool EvalPortExpression(const CString& expr, CQorKVH_IndanParam& parm, double t, double& value, CQorLibError& error) {
  double ts = t / parm.rGetTimeUnit(), fs = parm.dGetFreq() / parm.rGetFreqUnit();
  if (QorEvalExpression(expr, value, {{"t", ts}, {"f", fs}}) == 0) return true;
  error.PutErrorMessage(QorFormat("In{%s}%s; t=(%lg);f=(%lg);", expr.GetString(), expr_get_error(), ts, fs));
  return false;
}
}  // namespace

double CQorKVHNodeDiel::dAmplitude(CQorKVH_IndanParam& parm, double t) {
  if (csVx.IsEmpty()) return 1;
  double v;
  return EvalPortExpression(csVx, parm, t, v, cError) ? v : 0;
}

double CQorKVHNodeDiel::dFaza(CQorKVH_IndanParam& parm, double t) {
  if (csVy.IsEmpty()) return 0;
  double v;
  return EvalPortExpression(csVy, parm, t, v, cError) ? -v * parm.rGetAngleUnit() : 0;
}

#if !QOR_KERNEL_H  // the H drive: h_port_drive.cpp
void CQorKVHNodeDiel::ExcitePhase(CQorLibError& err, double omegaT, double t, double* nodes, int nX,
                                  CQorKVH_IndanParam& param, double tSignal, int k) {
  if (!PortDrives(err)) return;
  double u = PortSignal(param, omegaT, tSignal);
  if (!(t >= dTmin && t <= dTmax)) u = 0;
  int64_t n = nNumNode;
  if (n < 3) {
    err.PutErrorMessage(QorFormat("Port block %d has %d nodes, need at least 3", nBlock, (int)n));
    return;
  }
  int w = k, s = (k + 3) % 4, o = (k + 2) % 4, e = (k + 2) % 4;
  const PortSteps steps = GetPortSteps(nX);
  const int64_t inner = steps.inner, side1 = steps.lower, side2 = steps.upper, outside = steps.outside;
  double tol = 0.99999 * param.dGetDelta();
  double y = dYEps, yp = dYInput;
  bool plane = IsPlaneWavePort();
  int64_t first = plane ? 0 : 1, last = plane ? n - 1 : n - 2;
  for (int64_t j = first; j <= last; ++j) {
    sDielNode& rec = pNode[j];
    int64_t m = rec.nNode;
    bool border;
    switch (nType) {
      case 102: border = param.CalcX(m) <= dXmin + tol; break;
      case 103: border = param.CalcX(m) >= dXmax - tol; break;
      case 104: border = param.CalcY(m) >= dYmax - tol; break;
      default: border = param.CalcY(m) <= dYmin + tol; break;
    }
    if (!border) std::memset(nodes + 6 * (m + outside), 0, 4 * sizeof(double));
    double* v = nodes + 6 * m;
    double g = rec.dWeight;
    double in = nodes[6 * (m + inner) + s];
    double drive = (g * u + v[o] - rec.dState[e]) * yp;
    double value;
    if (plane && (j == 0 || j == n - 1)) {
      // Half cells at the ends of a plane-wave port: the missing side neighbour counts as 0.
      double sideValue = j == 0 ? nodes[6 * (m + side2) + s] : nodes[6 * (m + side1) + s];
      if (n == 1) sideValue = g_rZeroNeighbour;
      value = (sideValue / 2 + in / 2 + y * v[s] / 4 + drive / 2) * 2 / (std::fabs(y) / 4 + yp / 2 + 1) - v[o];
    } else {
      double s1 = nodes[6 * (m + side1) + s], s2 = nodes[6 * (m + side2) + s];
      value = (s1 / 2 + in + s2 / 2 + y * v[s] / 2 + drive) * 2 / (std::fabs(y) / 2 + yp + 2) - v[o];
    }
    v[w] = value;
    rec.dState[w] = g * u;
  }
  double num = 0, den = 0;
  for (int64_t j = 0; j < n; ++j) {
    double g = pNode[j].dWeight;
    num += (nodes[6 * pNode[j].nNode + w] - pNode[j].dState[w]) * g;
    den += g * g;
  }
  double uo = den > 0 ? num / den : 0;
  OutputUpUo(u, uo, err);
}
#endif
