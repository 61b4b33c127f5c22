// H-polarisation ports: the drive of each phase. The sweep runs over the port nodes too; the
// drive first puts back what the port saved after its last drive, then updates the port line
// as a matched load with the incident wave, saves the pair and reports the outgoing wave.
#if QOR_KERNEL_H
#include <cmath>

#include "node_diel.h"
#include "task_values.h"

void CQorKVHNodeDiel::ExcitePhase(CQorLibError& err, double omegaT, double t, double* nodes, int nX,
                                  CQorKVH_IndanParam& param, double tSignal, int k) {
  if (!PortDrives(err)) return;
  const double u = PortSignal(param, omegaT, tSignal);
  if (cError.IsError()) {
    err = cError;
    return;
  }
  const double sw = t >= dTmin && t <= dTmax ? u : 0;
  const int64_t n = nNumNode;
  if (n < 3) {
    err.PutErrorMessage(QorFormat("Port block %d has %d nodes, need at least 3", nBlock, (int)n));
    return;
  }
  const int W = k, V = 1 - k, drive = k == 0 ? 0 : 3;
  for (int64_t j = 0; j < n; ++j) {
    double* v = nodes + 2 * pNode[j].nNode;
    v[0] = pNode[j].dState[1];
    v[1] = pNode[j].dState[2];
  }
  const PortSteps steps = GetPortSteps(nX);
  const int64_t inner = steps.inner, lower = steps.lower, upper = steps.upper, outside = steps.outside;
  const double tol = 0.99999 * param.dGetDelta();
  const double y = dYEps, g = dYInput;
  const bool plane = IsPlaneWavePort();
  for (int64_t j = plane ? 0 : 1; j <= (plane ? n - 1 : n - 2); ++j) {
    sDielNode& rec = pNode[j];
    const int64_t m = rec.nNode;
    bool border;
    switch (nType) {
      case 102: border = !(param.CalcX(m) > dXmin + tol); break;
      case 103: border = !(param.CalcX(m) < dXmax - tol); break;
      case 104: border = !(param.CalcY(m) < dYmax - tol); break;
      default: border = !(param.CalcY(m) > dYmin + tol); break;
    }
    if (!border) nodes[2 * (m + outside)] = nodes[2 * (m + outside) + 1] = 0;
    double* v = nodes + 2 * m;
    const double p = rec.dWeight, w = rec.dState[drive];
    const double in = nodes[2 * (m + inner) + V];
    if (plane && (j == 0 || j == n - 1)) {
      // Half cell at an end of the aperture: the side neighbour beyond it is missing.
      const double side = j == 0 ? nodes[2 * (m + upper) + V] : nodes[2 * (m + lower) + V];
      v[W] = (in / 2 + side / 2 + (y / 4) * v[V] + (g / 2) * (p * sw + v[W] - w)) * 2 / (std::fabs(y) / 4 + 1 + g / 2) -
             v[W];
    } else {
      v[W] = (nodes[2 * (m + lower) + V] / 2 + in + nodes[2 * (m + upper) + V] / 2 + (y / 2) * v[V] +
              g * (p * sw + v[W] - w)) *
                 2 / (std::fabs(y) / 2 + 2 + g) -
             v[W];
    }
    rec.dState[drive] = p * sw;
  }
  double num = 0, den = 0;
  for (int64_t j = 0; j < n; ++j) {
    sDielNode& rec = pNode[j];
    const double* v = nodes + 2 * rec.nNode;
    rec.dState[1] = v[0];
    rec.dState[2] = v[1];
    num += (v[W] - rec.dState[drive]) * rec.dWeight;
    den += rec.dWeight * rec.dWeight;
  }
  OutputUpUo(sw, den > 0 ? num / den : 0, err);
}
#endif
