// The H kernel's card pass of two time steps around the processor's port excitation.
#if QOR_KERNEL_H
#include "h_gpu_stepping.h"
#include "rect_node.h"
#include "status_panes.h"

void CQorKVHRectNode::RunKernel1TGpu() {
  if (cError.IsError() || !bRun) return;
  CFieldIntegrated* distribution = GetOutput()->GetFieldIntegrated();
  for (int k = 0; k < 2; ++k) {
    // The port neighbourhoods to the host, the excitation there, and back to the card.
    int64_t t1 = QorPerfCounter();
    bool ok = g_cGpuH.Gather(pdNode);
    AddCounts(&QorTimingStep::C1, t1);
    if (ok) {
      RunExcitePhase(k);
      if (cError.IsError()) return;
    }
    t1 = QorPerfCounter();
    ok = ok && g_cGpuH.Scatter(pdNode);
    AddCounts(&QorTimingStep::C1, t1);
    const int64_t t2 = QorPerfCounter();
    ok = ok && g_cGpuH.Pass(k) && g_cGpuH.Blocks(k);
    AddCounts(&QorTimingStep::C2, t2);
    // The whole grid comes back only when a frame or the distribution window needs it.
    const bool window = distribution->bIsFieldDistr() && distribution->GetTmin() <= dTcurrent &&
                        dTcurrent <= distribution->GetTmax();
    if (ok && (GetOutput()->bFieldOutput || window)) {
      const int64_t t5 = QorPerfCounter();
      ok = g_cGpuH.Download(pdNode);
      AddCounts(&QorTimingStep::C5, t5);
    }
    if (!ok) {
      cError.PutErrorMessage(g_cGpuH.error);
      return;
    }
    const int64_t t6 = QorPerfCounter();
    PutField(k);
    AddCounts(&QorTimingStep::C5, t6);
    DistributionIntegrated(k);
    ++nT;
    dTcurrent += dT;
  }
}
#endif
