// The kernel's field outputs: field frames with the viewer handshake, the topology frame, the
// feeding of the field integrator and its directional-pattern export. They read the node arrays
// and never change them.
#include <mutex>

#include "field_frames.h"
#include "rect_node.h"
#include "run_state.h"
#include "status_panes.h"
#include "task_values.h"
#include "topology_frame.h"

void CQorKVHRectNode::PutField(long long k) {
  CQorKVH_IndanOutput* out = GetOutput();
  if (!out->bFieldOutput || !pdNode || nNumNode == 0) return;
  const char* path = out->csFileEx;
  if (out->bSinchronization && !IsAutoRun()) {
    // The switches and the run flag are read afresh in every round: switching either off or
    // stopping the run ends the wait at once.
    QorFieldFrameWait(path, [this, out] { return out->bSinchronization && out->bFieldOutput && bRun; });
  }
  QorFieldFrameHeader h = QorGridHeader(nT, dTcurrent, dDelta, dXmin, dYmin, nX, nY, &cParam);
  // The step judged the frame's name before it calculated (CheckStepTargets).
  if (QorWriteFieldFrame(path, h, pdNode + k, kQorNodeWords, GetdFieldOutFormat(), true) && IsDemoRun())
    RunOnViewField1();
}

int CQorKVHRectNode::IsFieldFileRead() { return QorIsFieldFileRead(GetOutput()->csFileEx) ? 1 : 0; }

void CQorKVHRectNode::SetTopologyReady() {
  std::lock_guard<std::mutex> lock(m_mxArrays);
  m_bTopologyReady = 1;
}

void CQorKVHRectNode::PutTopology() {
  // Held while the file is written: the worker cannot free the arrays or re-read the block list
  // (DeleteData comes first) under a menu command of the GUI thread.
  std::lock_guard<std::mutex> lock(m_mxArrays);
  CQorKVH_IndanOutput* out = GetOutput();
  if (cError.IsError() || !m_bTopologyReady || !pdCoef || nNumNode == 0 || !out->bTopology) return;
  CString text;
  GetTopology()->GetBlockList()->Save(text);
  PutTrace("Put Topology");
  QorFieldFrameHeader h = QorGridHeader(nT, dTcurrent, dDelta, dXmin, dYmin, nX, nY, nullptr);
  QorWriteTopologyFrame(out->csFileTt, text, h, pdCoef, dT, cParam.dGetFreq(), GetdFieldOutFormat());
}

void CQorKVHRectNode::PutTopol() {
  CQorKVH_IndanOutput* out = GetOutput();
  PutTopology();
  out->bTopology = !out->bTopology;
  PutSinchronizFlag(out->bTopology, out->bFieldOutput, out->bSinchronization);
  PutTopology();
}

void CQorKVHRectNode::DistributionIntegrated(int k) {
  CFieldIntegrated* integrator = GetOutput()->GetFieldIntegrated();
  if (!integrator->bIsFieldDistr() || !pdNode) return;
  int64_t t0 = QorPerfCounter();
  bool windowEnd = false;
  if (!bWindowIn && integrator->GetTmin() <= dTcurrent && dTcurrent <= integrator->GetTmax()) bWindowIn = 1;
  if (bWindowIn && !bWindowOut && integrator->GetTmax() <= dTcurrent) {
    bWindowOut = 1;
    windowEnd = true;
  }
  integrator->Integrate(dTcurrent, nT, pdNode + k);
  if (integrator->IsError()) cError = *integrator->GetError();
  AddCounts(windowEnd ? &QorTimingStep::D1 : &QorTimingStep::C6, t0);
}

void CQorKVHRectNode::CheckDistributionWindow() {
  CFieldIntegrated* integrator = GetOutput()->GetFieldIntegrated();
  if (cError.IsError() || !bRun || nT < nTmax || !integrator->bIsFieldDistr() || bWindowOut) return;
  cError.PutErrorMessage(
      QorFormat("Directional pattern window ends at %lg %s, after the calculation time: WQ files are not written",
                integrator->GetTmax() / cParam.rGetTimeUnit(), (const char*)cParam.csGetTimeUnit()));
}

void CQorKVHRectNode::ExportToDirectionalPatter() {
  CFieldIntegrated* integrator = GetOutput()->GetFieldIntegrated();
  integrator->ExportToDirectionalPattern(cParam);
  if (!integrator->IsError()) return;
  cError = *integrator->GetError();
  PutTrace(QorFormat("Export to Directional pattern error:%s", integrator->GetError()->GetErrorMessage()));
}
