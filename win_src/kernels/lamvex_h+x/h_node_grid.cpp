// H-polarisation grid: two values a node (two time levels of the one field quantity), the
// stub admittance of the medium as the node coefficients and the interior update of its two
// phases.
#if QOR_KERNEL_H
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "h_update.h"
#include "rect_node.h"
#include "run_state.h"
#include "status_panes.h"
#include "task_values.h"

namespace {
const double kPi = 3.141592653589;

// Phase K overwrites value K of `count` nodes of one row from the values 1 - K; no value read
// is written in the same phase, so the nodes are independent and the loop vectorises.
template <int K>
inline void ScatterRowH(double* __restrict s, const double* __restrict c, int count, int rowStride) {
  constexpr int W = K, V = 1 - K;
#pragma GCC ivdep
  for (int i = 0; i < count; ++i) {
    double* n = s + 2 * i;
    const double* cf = c + 2 * i;
    n[W] = QorHNodeValue(n[V - 2], n[V + 2], n[V - rowStride], n[V + rowStride], n[V], cf[0], cf[1], n[W]);
  }
}
}  // namespace

void CQorKVHRectNode::RunScatteringNode1line(double* s, const double* c, int count, int stride) {
  ScatterRowH<0>(s, c, count, stride);
}
void CQorKVHRectNode::RunScatteringNode1line1(double* s, const double* c, int count, int stride) {
  ScatterRowH<1>(s, c, count, stride);
}

// A load that is not finite (a frequency the loads cannot be formed at) would turn every node
// value into NaN in the first time step.
void CQorKVHRectNode::CheckLoadsFinite() {
  for (int i = 0; i < nBlock && !cError.IsError(); ++i) {
    const CQorKVHNodeDiel& d = pcDiel[i];
    bool finite = !d.IsInputBlock() || std::isfinite(d.dYInput);
    for (int64_t j = 0; finite && d.nType == 100 && d.pNode && j < d.nNumNode; ++j)
      finite = std::isfinite(d.pNode[j].dWeight);
    if (!finite)
      cError.PutErrorMessage(QorFormat("Block %d: its load is not finite at FREQ %lg (Delta %lg)", d.nBlock,
                                       cParam.dGetFreq(), cParam.dGetDelta()));
  }
}

void CQorKVHRectNode::SetDielInNodeList() {
  if (!NodeListReady()) return;
  const double freq = cParam.dGetFreq();
  // At FREQ 0 the port and absorber loads are 0/0: refused rather than calculated into NaN.
  if (!(freq > 0) || !std::isfinite(freq)) {
    cError.PutErrorMessage(
        QorFormat("InitDielArray: FREQ %lg is not a positive frequency; the port and absorber loads need FREQ > 0", freq));
    return;
  }
  const double half = kPi * freq * dT;
  if (half > 1.0471975511963334 || half < 0) {
    cError.PutErrorMessage("InitDielArray isn't initial very big Delta*Frequence");
    return;
  }
  PutTrace("Set node admitance");
  const double k = 2 * kPi * freq * cParam.dGetDelta() / 299792458;
  const double a = k * k * 0.5;
  double* const coef = pdCoef;
  // Each node's coefficients come from its own permittivity addition only: any order, any thread.
  auto convert = [&](int64_t first, int64_t last) {
    for (int64_t n = first; n < last; ++n) {
      double* c = coef + 2 * n;
      const double e = c[0];
      double y;
      if (e < 0)
        y = e * a;
      else if (std::fabs(e - 4) < 0.004)
        y = e < 4 ? 15.984 : 16.016;
      else
        y = 4 * e;
      c[0] = y;
      c[1] = 2 / (std::fabs(y) + 4);
    }
  };
  if (!ForNodeParts(nNumNode, true, convert)) return;
  PutStatistics(" ");
}

void CQorKVHRectNode::AutoExportPattern() {
  const char* v = std::getenv("QOR_AUTO_WQ");
  if (!v || v[0] != '1' || cError.IsError()) return;
  ExportToDirectionalPatter();
  if (!cError.IsError()) return;
  ConsolePrint("WARNING: QOR_AUTO_WQ: %s", cError.GetErrorMessage());
  cError.Clear();
}
#endif
