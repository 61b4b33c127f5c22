// The grid of a step: node state and coefficient arrays, node coefficients from the media,
// the interior sweep of a phase and the time loop on the processor (a pass of four time
// steps in the X mode, two in the H mode).
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "magwall_raster.h"
#include "rect_node.h"
#include "run_state.h"
#include "status_panes.h"
#include "sweep_pool.h"
#include "task_values.h"

namespace {
const double kPi = 3.141592653589;
const double kMinNormal = 2.2250738585072014e-308;
}  // namespace

#if !QOR_KERNEL_H  // the H forms: h_node_grid.cpp
namespace {

// Interior update of phase K over `count` nodes of one row, starting at node pointer s (six
// words a node) with its coefficients at c; rowStride is 6 * nX. Words: L the latest level,
// P the one before, Q the one before that, W the oldest (overwritten); S the neighbour-sum slot
// written in this phase, R the other one. No word read here is written here, so nodes are
// independent and the loop vectorises.
template <int K>
inline void ScatterRow(double* __restrict s, const double* __restrict c, int count, int rowStride) {
  constexpr int L = (K + 3) % 4, P = (K + 2) % 4, Q = (K + 1) % 4, W = K;
  constexpr int S = 5 - (K % 2), R = 4 + (K % 2);
#pragma GCC ivdep
  for (int i = 0; i < count; ++i) {
    double* n = s + 6 * i;
    const double* cf = c + 6 * i;
    const double l = n[L], p = n[P], q = n[Q];
    const double r = n[L - 6] + n[L + 6] + n[L - rowStride] + n[L + rowStride] + cf[1] * l + cf[2] * p;
    const double c4 = cf[4];
    n[W] = -n[W] - 2 * p + c4 * (q + l) + cf[0] * (r + n[S] - c4 * n[R] + cf[3] * p - cf[5] * (l + q));
    n[S] = r;
  }
}
}  // namespace

void CQorKVHRectNode::RunScatteringNode1line(double* s, const double* c, int count, int stride) {
  ScatterRow<0>(s, c, count, stride);
}
void CQorKVHRectNode::RunScatteringNode1line1(double* s, const double* c, int count, int stride) {
  ScatterRow<1>(s, c, count, stride);
}
void CQorKVHRectNode::RunScatteringNode1line2(double* s, const double* c, int count, int stride) {
  ScatterRow<2>(s, c, count, stride);
}
void CQorKVHRectNode::RunScatteringNode1line3(double* s, const double* c, int count, int stride) {
  ScatterRow<3>(s, c, count, stride);
}

#endif

// The interior sweep of phase k. Within a phase no word that is read is also written: the
// update of a node reads the other time levels and the other sum slot of itself and of its four
// neighbours and writes only its oldest level and the sum slot of this phase. The rows may
// therefore be swept in any order and by several threads at once, each its own band of rows,
// and the result is the same to the bit as one thread sweeping row after row (and as the card's
// update, which computes each node with the same formula). The barrier at the end of the run
// makes every band's words visible before the block nodes of the phase read them.
void CQorKVHRectNode::RunScatteringPhase(int k) {
  if (cError.IsError() || nY < 3 || nX < 3) return;
#if QOR_KERNEL_H
  void (*row)(double*, const double*, int, int) = k == 0 ? RunScatteringNode1line : RunScatteringNode1line1;
#else
  void (*row)(double*, const double*, int, int) = k == 0   ? RunScatteringNode1line
                                                   : k == 1 ? RunScatteringNode1line1
                                                   : k == 2 ? RunScatteringNode1line2
                                                            : RunScatteringNode1line3;
#endif
  const int stride = kQorNodeWords * nX;
  double* const node = pdNode;
  const double* const coef = pdCoef;
  const int columns = nX, rows = nY;
  auto sweep = [&](unsigned band, unsigned bands) {
    int64_t from, to;
    CQorSweepPool::Band(1, rows - 1, band, bands, from, to);
    for (int64_t j = from; j < to; ++j) {
      int64_t first = j * columns + 1;
      row(node + kQorNodeWords * first, coef + kQorNodeWords * first, columns - 2, stride);
    }
  };
  if (m_pPool && m_pPool->GetThreads() > 1 && (double)(nX - 2) * (nY - 2) >= m_dSweepSmall)
    m_pPool->Run(sweep);
  else
    sweep(0, 1);
}

void CQorKVHRectNode::BeginStepThreads(unsigned threads) {
  EndStepThreads();
  // Without room for the pool the step simply stays on the calculation thread.
  m_pPool = new (std::nothrow) CQorSweepPool(threads ? threads : QorSweepThreads());
  m_dSweepSmall = QorSweepSmall();
}

void CQorKVHRectNode::EndStepThreads() {
  delete m_pPool;
  m_pPool = nullptr;
}

unsigned CQorKVHRectNode::GetStepThreads() const { return m_pPool ? m_pPool->GetThreads() : 1; }

namespace {
constexpr int64_t kNodePart = 100000;
}

bool CQorKVHRectNode::RunNodeParts(int64_t count, bool report, void (*body)(void*, int64_t, int64_t), void* data) {
  const int64_t parts = (count + kNodePart - 1) / kNodePart;
  if (!m_pPool || m_pPool->GetThreads() <= 1 || parts < 2) {
    for (int64_t p = 0; p < parts; ++p) {
      const int64_t first = p * kNodePart, last = first + kNodePart < count ? first + kNodePart : count;
      if (report && p > 0) {
        PutStatistics(QorFormat("n:%.0f", (double)first));
        if (!bRun) return false;
      }
      body(data, first, last);
    }
    return true;
  }
  // The parts go to whichever thread is free; a stop seen by any thread ends every thread's
  // loop at its next part.
  std::atomic<int64_t> next{0}, done{0};
  std::atomic<int> stopped{0};
  auto work = [&](unsigned band, unsigned) {
    for (;;) {
      if (stopped.load(std::memory_order_relaxed)) return;
      const int64_t p = next.fetch_add(1);
      if (p >= parts) return;
      const int64_t first = p * kNodePart, last = first + kNodePart < count ? first + kNodePart : count;
      body(data, first, last);
      const int64_t finished = done.fetch_add(1) + 1;
      if (!report) continue;
      if (band == 0 && finished < parts) PutStatistics(QorFormat("n:%.0f", (double)(finished * kNodePart)));
      if (!bRun) stopped.store(1);
    }
  };
  m_pPool->Run(work);
  return !stopped.load();
}

void CQorKVHRectNode::InitKernel() {
  if (cError.IsError() || !bRun || nNumNode != 0) return;
  nT = 0;
  const char* sec = "#PARM";
  int64_t t0 = QorPerfCounter();
  DeleteOutputFile();
  AddCounts(&QorTimingStep::B1, t0);
  if (cError.IsError()) return;
  nTmax = cIndan.nGetTmax();
  PutStatistics(QorFormat("nTmax %d", nTmax));
  if (nTmax < 1) {
    cError.PutErrorMessage(QorFormat("Error : very long time interval ( Tmax-Tmin ) in %s section", sec));
    return;
  }
  dTcurrent = cIndan.dGetTmin();
  PutStatistics(QorFormat("dTcurrent %lg", dTcurrent));
  dT = cIndan.dGetdT();
  PutStatistics(QorFormat("dT %lg", dT));
  if (!(dT > 0)) {
    cError.PutErrorMessage(QorFormat("Error : time discret dT(%lg) <= 0 ", dT));
    return;
  }
  dDelta = cIndan.dGetDelta();
  PutStatistics(QorFormat("dDelta %lg", dDelta));
  if (!(dDelta > 0)) {
    cError.PutErrorMessage(QorFormat("Error : space discret dDelta(%lg) <= 0 ", dDelta));
    return;
  }
  cIndan.GetXYMinMax(dXmin, dXmax, dYmin, dYmax);
  PutStatistics(QorFormat("X:(%lg)-(%lg); Y:(%lg)-(%lg)", dXmin, dXmax, dYmin, dYmax));
  if (10 * dDelta > dXmax - dXmin) {
    cError.PutErrorMessage(QorFormat("Error : space discret dDelta(%lg) < 10*(X_max-X_min) ", dDelta));
    return;
  }
  if (10 * dDelta > dYmax - dYmin) {
    cError.PutErrorMessage(QorFormat("Error : space discret dDelta(%lg) < 10*(Y_max-Y_min) ", dDelta));
    return;
  }
  if ((dXmax - dXmin) / dDelta > 2147483647.0) {
    cError.PutErrorMessage(QorFormat("Error : very long X-size ( Xmax-Xmin ) in %s section", sec));
    return;
  }
  if ((dYmax - dYmin) / dDelta > 2147483647.0) {
    cError.PutErrorMessage(QorFormat("Error : very long Y-size ( Ymax-Ymin ) in %s section", sec));
    return;
  }
  cIndan.GetnXnY(nX, nY);
  PutStatistics(QorFormat("nX:(%d); nY:(%d)", nX, nY));
  if (nX < 2) {
    cError.PutErrorMessage(QorFormat("Error : very long X-size ( Xmax-Xmin ) in %s section", sec));
    return;
  }
  if (nY < 2) {
    cError.PutErrorMessage(QorFormat("Error : very long Y-size ( Ymax-Ymin ) in %s section", sec));
    return;
  }
  if ((double)nX * (double)nY > 1152921504606846976.0) {
    cError.PutErrorMessage(QorFormat("Error : very dimension XY-size ( X*Y ) in %s section", sec));
    return;
  }
  {
    EnterCriticalSection(&cTiming.cs);
    cTiming.cur.nX = nX;
    cTiming.cur.nY = nY;
    cTiming.cur.dNodes = (double)nX * nY;
    cTiming.cur.dT = dT;
    cTiming.cur.nTmax = nTmax;
    cTiming.cur.dDelta = dDelta;
    LeaveCriticalSection(&cTiming.cs);
  }
  nNumNode = (int64_t)nX * nY;
  PutStatistics(QorFormat("nNumNode:(%.0f);", (double)nNumNode));
  if (nNumNode <= 1) {
    nNumNode = 0;
    cError.PutErrorMessage(
        QorFormat("Error : very big X-size and Y-size or delta is very small in %s section", sec));
    return;
  }
  int64_t t2 = QorPerfCounter();
  CFieldIntegrated* integrator = GetOutput()->GetFieldIntegrated();
  integrator->InitAllFile(nX, nY, dDelta, dXmin, dYmin, *cIndan.GetParam(), dT);
  AddCounts(&QorTimingStep::B2, t2);
  integrator->SetNodeStep(kQorNodeWords);
  if (integrator->IsError()) cError = *integrator->GetError();
  int64_t t3 = QorPerfCounter();
  InitNodeArray();
  AddCounts(&QorTimingStep::B3, t3);
  if (cError.IsError()) {
    DeleteNodeArray();
    nNumNode = 0;
    return;
  }
  InitDielArray();
  // A stop during the set-up leaves it half done: the next run must build it again.
  if (!cError.IsError() && bRun) {
    PutPortInfo();
  } else {
    DeleteDielArray();
    DeleteNodeArray();
    nNumNode = 0;
    nBlock = 0;
  }
}

void CQorKVHRectNode::InitNodeArray() {
  if (cError.IsError() || !bRun) return;
  DeleteNodeArray();
  if (nNumNode < 2) {
    cError.PutErrorMessage("InitNodeArray Number of Node <= 1");
    return;
  }
  // Room for the nodes after the first element is put on a 32-byte boundary.
#if QOR_KERNEL_H
  const size_t words = (size_t)(2 * (nNumNode + 16) + 4);
#else
  const size_t words = (size_t)(6 * nNumNode + 32);
#endif
  m_pdNodeRaw = new double[words];
  m_pdCoefRaw = new double[words];
  auto align = [](double* p) {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<double*>((a + 31) & ~(uintptr_t)31);
  };
  pdNode = align(m_pdNodeRaw);
  pdCoef = align(m_pdCoefRaw);
  // The first write of each page is the costly part of a large grid: the step's threads share it.
  double* const node = pdNode;
  double* const coef = pdCoef;
  auto clear = [&](int64_t first, int64_t last) {
    std::memset(node + kQorNodeWords * first, 0, sizeof(double) * kQorNodeWords * (last - first));
#if QOR_KERNEL_H
    // The vacuum's coefficients: no stub, 2 / (|Y| + 4).
    for (int64_t n = first; n < last; ++n) {
      coef[2 * n] = 0;
      coef[2 * n + 1] = 0.5;
    }
#else
    std::memset(coef + 6 * first, 0, sizeof(double) * 6 * (last - first));
#endif
  };
  ForNodeParts(nNumNode, false, clear);
}

void CQorKVHRectNode::DeleteNodeArray() {
  std::lock_guard<std::mutex> lock(m_mxArrays);
  m_bTopologyReady = 0;
  delete[] m_pdNodeRaw;
  delete[] m_pdCoefRaw;
  m_pdNodeRaw = m_pdCoefRaw = nullptr;
  pdNode = pdCoef = nullptr;
}

void CQorKVHRectNode::DeleteDielArray() {
  delete[] pcDiel;
  pcDiel = nullptr;
}

void CQorKVHRectNode::InitDielArray() {
  if (cError.IsError() || !bRun) return;
  DeleteDielArray();
  cParam = *cIndan.GetParam();
  nBlock = cIndan.GetnBlock();
  PutStatistics(QorFormat("nBlock:(%d);", nBlock));
  if (nNumNode < 1) {
    cError.PutErrorMessage("InitDielArray Number of Block < 1");
    return;
  }
  if (nBlock > 0) pcDiel = new CQorKVHNodeDiel[nBlock];
  {
    EnterCriticalSection(&cTiming.cs);
    cTiming.cur.nBlocks = nBlock;
    LeaveCriticalSection(&cTiming.cs);
  }
  int64_t t4 = QorPerfCounter();
  SetDielTopology();
  AddCounts(&QorTimingStep::B4, t4);
  int64_t t6 = QorPerfCounter();
  SetDielInNodeList();
  double noWave = 0;
  for (int i = 0; i < nBlock && !cError.IsError(); ++i) {
    CQorLibError* e = pcDiel[i].SetAbsorberLoadByMedium(cParam, pdCoef, kQorNodeWords, kQorYSlot, nNumNode);
    if (e->IsError()) cError = *e;
    noWave += (double)pcDiel[i].nAbsorberNoWave;
  }
#if QOR_KERNEL_H
  CheckLoadsFinite();
#endif
  if (noWave > 0)
    Warning(QorFormat("WARNING: %.0f absorber nodes are in a medium where the wave does not propagate on this grid (a "
                      "dense plasma eps < 0 or k*Delta too large) - they keep the load of the vacuum; the absorber does "
                      "not absorb there, move it out of such a medium",
                      noWave));
  AddCounts(&QorTimingStep::B6, t6);
  if (cError.IsError() || !pdCoef || nNumNode == 0) return;
  int64_t t7 = QorPerfCounter();
  SetTopologyReady();
  PutTopology();
  AddCounts(&QorTimingStep::B7, t7);
}

void CQorKVHRectNode::SetDielTopology() {
  if (cError.IsError() || !bRun) return;
  if (nBlock < 1) {
    cError.PutErrorMessage("InitDielArray Number of Block < 1");
    return;
  }
  if (!pcDiel) {
    cError.PutErrorMessage("InitDielArray isn't initial");
    return;
  }
  CQorKVH_BlockList* entry = GetTopology()->GetBlockList();
  CString folder = cIndan.GetCurrentPath();
  for (int i = 0; i < nBlock; ++i) {
    if (!entry) {
      cError.PutErrorMessage(QorFormat("Init Block %d to diel", i));
      return;
    }
    CQorKVHNodeDiel& d = pcDiel[i];
    d.pnTimeOutput = &cTiming.cur.C4;
    d.pnTimeEpsWrite = &cTiming.cur.B5;
    d.pnTimeEpsFile = &cTiming.cur.B5a;
    d.pnEpsWritten = &cTiming.cur.nEpsWritten;
    d.pnEpsRead = &cTiming.cur.nEpsRead;
    CQorLibError& e = d.SetBlock(entry, cParam, GetOutput(), pdCoef, &bRun, folder);
    if (e.IsError()) {
      cError = e;
      return;
    }
    entry = entry->GetNext();
  }
  QorJoinMagneticWalls(pcDiel, nBlock, GetTopology()->GetBlockList(), cParam);
  QorFitPlaneWavePortsToWalls(pcDiel, nBlock, cParam);
  // The first signal file with a frequency list sets the frequencies of the field integrator.
  CFieldIntegrated* integrator = GetOutput()->GetFieldIntegrated();
  for (int i = 0; i < nBlock; ++i)
    if (!pcDiel[i].csFreqList.IsEmpty()) {
      integrator->SetFreqList(pcDiel[i].csFreqList, cParam.rGetFreqUnit());
      break;
    }
  if (integrator->GetnFreq() > 1 && integrator->bIsFieldDistr() && !integrator->bIsItegratedInMemory())
    cError.PutErrorMessage("Multi-frequency directional pattern needs FIELD_DISTRIBUTION_M (not FIELD_DISTRIBUTION)");
  if (integrator->GetnFreq() > 1 && !cError.IsError()) integrator->InitArrayForIntegrate();
  // The pattern's file names of a frequency list are known only now.
  if (integrator->GetnFreq() > 1 && !cError.IsError() && integrator->CheckPatternTargets())
    cError = *integrator->GetError();
}

// What the node coefficients need set up in both modes; false with the error where it is not.
bool CQorKVHRectNode::NodeListReady() {
  if (cError.IsError() || !bRun) return false;
  if (nBlock < 1) {
    cError.PutErrorMessage("InitDielArray Number of Block < 1");
    return false;
  }
  if (!pcDiel || !pdNode || !pdCoef || nNumNode < 1) {
    cError.PutErrorMessage("InitDielArray isn't initial");
    return false;
  }
  return true;
}

#if !QOR_KERNEL_H  // the H forms: h_node_grid.cpp
void CQorKVHRectNode::SetDielInNodeList() {
  if (!NodeListReady()) return;
  double omega = 2 * kPi * cParam.dGetFreq();
  double half = omega * dT / 2;
  if (half > 1.0471975511963334 || half < 0) {
    cError.PutErrorMessage("InitDielArray isn't initial very big Delta*Frequence");
    return;
  }
  PutTrace("Set node admitance");
  double a = 3182.6071277994392 / (omega * omega);
  std::atomic<int64_t> countE{0}, countG{0}, countF{0};
  double* const coef = pdCoef;
  auto count = [&](int64_t first, int64_t last) {
    int64_t e = 0, g = 0, f = 0;
    for (int64_t n = first; n < last; ++n) {
      const double* in = coef + 6 * n;
      if (!(in[0] > 0)) continue;
      if (std::fabs(in[1]) > kMinNormal) {
        ++e;
        if (in[0] > in[1] * a) ++g;
      } else if (std::fabs(in[4]) > kMinNormal) {
        ++f;
      }
    }
    countE += e;
    countG += g;
    countF += f;
  };
  ForNodeParts(nNumNode, false, count);
  const double e = (double)countE.load(), g = (double)countG.load(), f = (double)countF.load();
  if (e > 0)
    Warning(QorFormat("WARNING: %.0f nodes have a positive addition of epsilon and the plasma N at once - such a node is "
                      "calculated as a plasma, the addition of epsilon is right only at FREQ%s; put the dielectric and "
                      "the plasma in different nodes",
                      e,
                      g > 0 ? "; in some of them the addition is larger than the plasma part - the equivalent "
                              "concentration is negative and the calculation DIVERGES"
                            : ""));
  if (f > 0)
    Warning(QorFormat("WARNING: %.0f nodes have a positive addition of epsilon and the magnetic field B - B is not used "
                      "in a dielectric node (only in a plasma)",
                      f));
  const double dt2 = dT * dT, w2 = omega * omega, dt = dT;
  // Each node's coefficients come from its own input words only: any order, any thread.
  auto convert = [&](int64_t first, int64_t last) {
    for (int64_t n = first; n < last; ++n) {
      double* c = coef + 6 * n;
      double u = c[0], nn = c[1], y = c[2], sigma = c[3], b = c[4];
      double gl = y;
      if (sigma != 0) gl = y + 2 * dt * sigma / 8.854187817e-12;
      bool nZero = !(std::fabs(nn) > kMinNormal);
      double x = nZero ? u : u - nn * a;
      if ((nZero && u >= 0) || (!nZero && x == 0)) {
        if (!nZero) u = 0;
        double c1 = 4 * u;
        if (std::fabs(u - 4) < 0.004) c1 = u < 4 ? 15.984 : 16.016;
        c[0] = 2 / (std::fabs(c1) + 4 + gl);
        c[1] = c1;
        c[2] = gl;
        c[3] = 0;
        c[4] = -2;
        c[5] = 0;
      } else {
        double wpe2 = -x * w2;
        double wc2 = 3.09344765994892e22 * b * b;
        double wuh2 = wpe2 + wc2;
        double c1 = -dt2 * wpe2 * wpe2 / wuh2;
        double c3 = 8 * dt2 * wc2 * wpe2 / ((dt2 * wuh2 + 4) * wuh2);
        if (std::fabs(4 * wc2 * wpe2 / (wuh2 * wuh2) + dt2 * wc2 * wpe2 / wuh2) < kMinNormal) c3 = 0;
        double c4 = 2 * (4 - dt2 * wuh2) / (dt2 * wuh2 + 4);
        double c5 = c4 * c3 / 4;
        c[0] = 2 / (std::fabs(c1) + 4 + gl + c3 / 2);
        c[1] = c1;
        c[2] = gl;
        c[3] = c3;
        c[4] = c4;
        c[5] = c5;
      }
    }
  };
  if (!ForNodeParts(nNumNode, true, convert)) return;
  PutStatistics(" ");
}

#endif

void CQorKVHRectNode::RunExcitePhase(int k) {
  int64_t t0 = QorPerfCounter();
  OutputnT();
  double omegaT = 2 * kPi * cParam.dGetFreq() * dTcurrent;
  for (int i = 0; i < nBlock && !cError.IsError(); ++i) {
    CQorKVHNodeDiel& d = pcDiel[i];
    switch (k) {
      case 0: d.ExciteInputs(cError, omegaT, dTcurrent, pdNode, nX, cParam, dTcurrent); break;
      case 1: d.ExciteInputs1(cError, omegaT, dTcurrent, pdNode, nX, cParam, dTcurrent); break;
      case 2: d.ExciteInputs2(cError, omegaT, dTcurrent, pdNode, nX, cParam, dTcurrent); break;
      default: d.ExciteInputs3(cError, omegaT, dTcurrent, pdNode, nX, cParam, dTcurrent); break;
    }
  }
#if !QOR_KERNEL_H  // the H ports keep their own node pairs
  RunSaveInputs();
#endif
  AddCounts(&QorTimingStep::C1, t0);
}

#if !QOR_KERNEL_H
void CQorKVHRectNode::RunSaveInputs() {
  for (int i = 0; i < nBlock; ++i) pcDiel[i].SaveInputNodes(pdNode);
}
void CQorKVHRectNode::RunRestoreInputs() {
  for (int i = 0; i < nBlock; ++i) pcDiel[i].RestoreInputNodes(pdNode);
}
void CQorKVHRectNode::RunRestorePlaneWaveInputs() {
  for (int i = 0; i < nBlock; ++i) pcDiel[i].RestorePlaneWavePortNodes(pdNode);
}
#endif

void CQorKVHRectNode::RunBlockPhase(int k) {
  for (int i = 0; i < nBlock && !cError.IsError(); ++i) {
    pcDiel[i].RunBlockNodePhase(pdNode, pdCoef, nX, kQorNodeWords * nNumNode, k);
    if (pcDiel[i].GetError()->IsError()) cError = *pcDiel[i].GetError();
  }
}

void CQorKVHRectNode::RunKernel1T() {
  if (cError.IsError() || !bRun) return;
  for (int k = 0; k < kQorPassSteps; ++k) {
    RunExcitePhase(k);
    int64_t t2 = QorPerfCounter();
    if (!cError.IsError()) RunScatteringPhase(k);
    AddCounts(&QorTimingStep::C2, t2);
    int64_t t3 = QorPerfCounter();
    if (!cError.IsError()) {
#if !QOR_KERNEL_H  // the H ports keep their own node pairs
      RunRestoreInputs();
      RunBlockPhase(k);
      RunRestorePlaneWaveInputs();
#else
      RunBlockPhase(k);
#endif
    }
    AddCounts(&QorTimingStep::C3, t3);
    int64_t t5 = QorPerfCounter();
    PutField(k);
    AddCounts(&QorTimingStep::C5, t5);
    DistributionIntegrated(k);
    ++nT;
    dTcurrent += dT;
  }
}
