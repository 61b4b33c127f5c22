// The kernel's side of the video-card time loop: the card or processor choice of a step,
// the card pass of four time steps around the processor's port excitation, and the state
// back to the host at the end.
#include <cstdio>
#include <cstring>

#include "gpu_stepping.h"
#include "h_gpu_stepping.h"
#include "rect_node.h"
#include "run_state.h"
#include "status_panes.h"
#include "task_values.h"

namespace {
// The card back end of this kernel's mode.
#if QOR_KERNEL_H
CQorGpuH& Card() { return g_cGpuH; }
#else
CQorGpuX& Card() { return g_cGpuX; }
#endif
}  // namespace

bool CQorKVHRectNode::BeginCard() {
  const bool card = Card().Begin(pdNode, pdCoef, nX, nY, pcDiel, nBlock);
  EnterCriticalSection(&cTiming.cs);
  std::snprintf(cTiming.cur.szDevice, sizeof cTiming.cur.szDevice, "%s", Card().status.GetString());
  LeaveCriticalSection(&cTiming.cs);
  if (Card().status != "CPU") PutTrace(Card().status);
  return card;
}

void CQorKVHRectNode::EndCard(bool normalEnd) {
  // Another document's card run is not this step's: neither its end nor its error.
  if (!Card().IsOwnRun()) return;
  Card().End(pdNode, pcDiel);
  if (normalEnd && !Card().error.IsEmpty() && !cError.IsError()) cError.PutErrorMessage(Card().error);
}

#if !QOR_KERNEL_H  // the H pass: h_gpu_pass.cpp
void CQorKVHRectNode::RunKernel1TGpu() {
  if (cError.IsError() || !bRun) return;
  CFieldIntegrated* distribution = GetOutput()->GetFieldIntegrated();
  for (int k = 0; k < 4; ++k) {
    // Port neighbourhoods to the host, the excitation there, and back to the card.
    int64_t t1 = QorPerfCounter();
    bool ok = g_cGpuX.GatherPorts(pdNode);
    AddCounts(&QorTimingStep::C1, t1);
    if (ok) RunExcitePhase(k);
    if (cError.IsError()) return;
    t1 = QorPerfCounter();
    ok = ok && g_cGpuX.ScatterPorts(pdNode);
    AddCounts(&QorTimingStep::C1, t1);
    // Interior update, port nodes restored, block nodes, plane-wave ports restored.
    const int64_t t2 = QorPerfCounter();
    ok = ok && g_cGpuX.UpdateNodes(k);
    AddCounts(&QorTimingStep::C2, t2);
    if (!ok) {
      cError.PutErrorMessage(g_cGpuX.error);
      return;
    }
    // The whole grid comes back only when a frame or the distribution window needs it.
    const bool window = distribution->bIsFieldDistr() && distribution->GetTmin() <= dTcurrent &&
                        dTcurrent <= distribution->GetTmax();
    if (GetOutput()->bFieldOutput || window) {
      const int64_t t5 = QorPerfCounter();
      ok = g_cGpuX.Download(pdNode);
      AddCounts(&QorTimingStep::C5, t5);
      if (!ok) {
        cError.PutErrorMessage(g_cGpuX.error);
        return;
      }
      const int64_t t6 = QorPerfCounter();
      PutField(k);
      AddCounts(&QorTimingStep::C5, t6);
    }
    DistributionIntegrated(k);
    ++nT;
    dTcurrent += dT;
  }
}
#endif
