/*
 * Runs one step of a rectangular-grid kernel calculation: it reads the step's task sections
 * through cIndan, runs the time loop and writes the ".t" signal file, while it records timing for
 * each step in cTiming. ReadData resets the kernel and reads the parameter, topology, link-list
 * and output sections. RunStep refuses to run twice at once and starts the sweep threads when no
 * pool is given. It then calls RunStep1, which reads the data if needed, then runs InitKernel and
 * RunKernel. Errors gather in cError, and each stage returns early once it is set. bRun marks work
 * in progress, and clearing it during RunKernel stops the loop. cTiming is shared under its
 * critical section.
 */
#include "rect_node.h"

#include <sys/resource.h>
#include <time.h>

#include <cmath>
#include <cstring>
#include <new>

#include "eps_file.h"
#include "run_state.h"
#include "sfile.h"
#include "status_panes.h"
#include "sweep_pool.h"
#include "task_values.h"
#include "tfile.h"
#include "user_file.h"

// Reads the monotonic clock in nanoseconds. With the frequency of 1e9, a tick difference of 2 500
// 000 000 is 2.5 seconds.
int64_t QorPerfCounter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

int64_t QorPerfFrequency() { return 1000000000; }


// Uses localtime_r so that calls from several threads do not share a buffer. If it fails, the
// zero-initialised tm is returned.
std::tm QorTimingLocalNow() {
  time_t now = time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

// Counts CPU time of the calling thread only. For example, 3 s and 250000 us give 3.25. On failure
// both outputs are -1, which is the same value RunStep uses for "not measured".
void QorTimingThreadTimes(double& user, double& system) {
  rusage u{};
  if (getrusage(RUSAGE_THREAD, &u) != 0) {
    user = system = -1.0;
    return;
  }
  user = u.ru_utime.tv_sec + u.ru_utime.tv_usec * 1e-6;
  system = u.ru_stime.tv_sec + u.ru_stime.tv_usec * 1e-6;
}

// Sets the counters to zero and prepares cTiming. Its critical section must be initialised before
// any QorTimingLock is taken. nFrequency falls back to 1 so that a division by it can never be by
// zero.
CQorKVHRectNode::CQorKVHRectNode()
    : bRunStep(0),
      dT(0),
      dTcurrent(0),
      nTmax(0),
      bRun(0),
      pcDiel(nullptr),
      nBlock(0),
      nT(0),
      nX(0),
      nY(0),
      dDelta(0),
      dXmin(0),
      dXmax(0),
      dYmin(0),
      dYmax(0),
      pdNode(nullptr),
      pdCoef(nullptr),
      nNumNode(0),
      bWindowIn(0),
      bWindowOut(0),
      m_pPool(nullptr),
      m_dSweepSmall(0),
      m_pdNodeRaw(nullptr),
      m_pdCoefRaw(nullptr),
      ltime_start(0),
      ltime_current(0) {
  QorConnectKernelServices();
  InitializeCriticalSection(&cTiming.cs);
  cTiming.nFrequency = QorPerfFrequency() > 0 ? QorPerfFrequency() : 1;
  cTiming.cur = QorTimingStep{};
  cTiming.cur.tStart = QorTimingLocalNow();
#if QOR_KERNEL_H
  cTiming.csTitle = "Lamvex_H (qor_kvh.exe)";
#else
  cTiming.csTitle = "Lamvex_X (qor_kvx.exe)";
#endif
}

// Ends the sweep threads before DeleteData frees the arrays those threads work on. The critical
// section goes last.
CQorKVHRectNode::~CQorKVHRectNode() {
  EndStepThreads();
  DeleteData();
  DeleteCriticalSection(&cTiming.cs);
}

// The pointer to member lets one locked helper feed any counter, such as A1, A3 or C7. If t0 was
// taken 1 000 000 ns ago, the field grows by 1 000 000.
void CQorKVHRectNode::AddCounts(int64_t QorTimingStep::*field, int64_t t0) {
  QorTimingLock lock(cTiming);
  cTiming.cur.*field += QorPerfCounter() - t0;
}

void CQorKVHRectNode::Warning(const char* text) {
  ConsolePrint("%s", text);
  PutTrace(text);
  SetRunWarning(text);
}

void CQorKVHRectNode::TraceStep(int step) {
  PutTrace(QorFormat("Step:%d;%s", step, cError.GetErrorMessage()));
}

void CQorKVHRectNode::DeleteData() {
  // A grid that is dropped before its step ran to the end must not keep its ".t" slot.
  if (!GetOutput()->csFileT.IsEmpty()) QorOutTClose(GetOutput()->csFileT);
  // All counts and bounds are set to zero, so a later RunKernel starts again from nT 0.
  nBlock = nT = nX = nY = nTmax = 0;
  dT = dTcurrent = 0;
  dXmin = dXmax = dYmin = dYmax = dDelta = 0;
  nNumNode = 0;
  cError.Clear();
  PutTrace("");
  PutStatistics("");
  DeleteNodeArray();
  DeleteDielArray();
}

// Starts a fresh timing record for nStep, opens the task, checks the step number and reads the
// sections. A1 times the reset, A2 times the opening and step selection, and A3 (in ReadSections)
// times the section reading.
void CQorKVHRectNode::ReadData(CString task, int nStep) {
  int64_t t0 = QorPerfCounter();
  {
    QorTimingLock lock(cTiming);
    cTiming.cur = QorTimingStep{};
    cTiming.cur.nStep = nStep;
    cTiming.cur.tStart = QorTimingLocalNow();
  }
  bWindowIn = bWindowOut = 0;
  cTiming.csTaskFile = task;
  DeleteData();
  AddCounts(&QorTimingStep::A1, t0);
  int64_t t2 = QorPerfCounter();
  cIndan.SetQuzFileName(task);
  if (cIndan.IsError()) {
    cError.PutErrorMessage(QorFormat("Error in prepr: %s", cIndan.GetErrorMessage()));
    TraceStep(nStep);
    bRun = 0;
    return;
  }
  // bRun marks the reading as busy. Each error path clears it, and ReadSections clears it at the
  // end.
  bRun = 1;
  DeleteData();
  int steps = cIndan.GetNStepMax();
  if (cIndan.IsError()) {
    cError.PutErrorMessage(QorFormat("Error: %s", cIndan.GetErrorMessage()));
  } else if (nStep > steps) {
    cError.PutErrorMessage("Error: very big step number");
  }
  if (cError.IsError()) {
    TraceStep(nStep);
    bRun = 0;
    return;
  }
  SetStepNumber(nStep);
  AddCounts(&QorTimingStep::A2, t2);
  ReadSections(nStep);
}

// Rereads the sections of the step already chosen in cIndan without opening the task again.
// ReadSections clears bRun at the end, so a caller that keeps running must set it again, as
// RunStep1 does.
void CQorKVHRectNode::ReadData() {
  bRun = 1;
  int64_t t0 = QorPerfCounter();
  DeleteData();
  AddCounts(&QorTimingStep::A1, t0);
  ReadSections(cIndan.GetnStep());
}

// The four sections of the current step, then the step's trace, output flags and model text.
void CQorKVHRectNode::ReadSections(int step) {
  int64_t t3 = QorPerfCounter();
  ReadParamSection();
  ReadTopologySection();
  ReadLinkListSection();
  ReadOutputSection();
  AddCounts(&QorTimingStep::A3, t3);
  TraceStep(step);
  PutSinchronizFlag(GetOutput()->bTopology, GetOutput()->bFieldOutput, GetOutput()->bSinchronization);
  PutModel();
  bRun = 0;
}

// Clears the data with bRun held at 1 and then puts back the caller's bRun. The count is then
// taken for the named task.
int CQorKVHRectNode::GetNStepMax(CString task) {
  int old = bRun;
  bRun = 1;
  DeleteData();
  bRun = old;
  int n = cIndan.GetNStepMax(task);
  if (cIndan.IsError()) cError.PutErrorMessage(QorFormat("Error : %s", cIndan.GetErrorMessage()));
  return n;
}

void CQorKVHRectNode::SetStepNumber(int n) {
  // When the reader is already in error, it is not called, so the earlier message stays in cError.
  if (cIndan.IsError()) return;
  cIndan.SetStepNumber(n);
  if (cIndan.IsError()) cError.PutErrorMessage(QorFormat("Error : %s", cIndan.GetErrorMessage()));
}

// One reader call; a new reader error becomes the kernel's.
void CQorKVHRectNode::ReadSection(void (CQorKVH_Indan::*read)()) {
  // Once any section fails, the later sections are skipped, so cError keeps the message of the
  // first failure.
  if (cIndan.IsError()) return;
  (cIndan.*read)();
  if (cIndan.IsError()) cError.PutErrorMessage(QorFormat("Error : %s", cIndan.GetErrorMessage()));
}

void CQorKVHRectNode::ReadParamSection() {
  ReadSection(&CQorKVH_Indan::ReadParamSection);
  // cParam is copied only from a parameter section that was read without error.
  if (!cIndan.IsError()) cParam = *cIndan.GetParam();
}

void CQorKVHRectNode::ReadTopologySection() { ReadSection(&CQorKVH_Indan::ReadTopologySection); }

void CQorKVHRectNode::ReadLinkListSection() { ReadSection(&CQorKVH_Indan::ReadLinkListSection); }

void CQorKVHRectNode::ReadOutputSection() { ReadSection(&CQorKVH_Indan::ReadOutputSection); }

void CQorKVHRectNode::RunStep() {
  // exchange returns the old value. A second call made while one is running returns at once and
  // leaves the first call's flag set.
  if (bRunStep.exchange(1)) return;  // already inside RunStep
  m_bStepRefused = 0;
  int64_t t0 = QorPerfCounter();
  // When a pool was supplied, its threads are neither started nor ended here.
  const bool ownThreads = m_pPool == nullptr;
  if (ownThreads) BeginStepThreads();
  {
    QorTimingLock lock(cTiming);
    // Outside a larger run, the list of step records is trimmed. runAll clears it. Otherwise it is
    // cleared unless the last record is an earlier step, or the same step stopped with state 3
    // that is now being resumed. A last record of step 2 in state 3 with the current step 2 is
    // kept; a last record of step 3 is cleared.
    if (!cTiming.running) {
      if (cTiming.runAll) {
        cTiming.list.clear();
        cTiming.runAll = 0;
      } else if (!cTiming.list.empty()) {
        const QorTimingStep& last = cTiming.list.back();
        if (last.nStep > cTiming.cur.nStep || (last.nStep == cTiming.cur.nStep && last.nEndState != 3))
          cTiming.list.clear();
      }
      cTiming.preprocTicks = 0;
      cTiming.nRunStart = QorPerfCounter();
      cTiming.tRunStart = QorTimingLocalNow();
      cTiming.dUserSeconds = cTiming.dKernelSeconds = -1.0;
    }
    // State 0 means a new record. A resumed record keeps its first start time. State 1 marks it as
    // running.
    if (cTiming.cur.nEndState == 0) cTiming.cur.tStart = QorTimingLocalNow();
    cTiming.cur.nEndState = 1;
  }
  // thrown stays true only when RunStep1 leaves by an exception.
  bool thrown = true;
  try {
    RunStep1();
    thrown = false;
  } catch (CMemoryException*) {
    cError.PutErrorMessage("Not enough memory");
  } catch (CException* e) {
    // Not deleted: the window layer throws some exception objects that it owns.
    char message[512] = "";
    e->GetErrorMessage(message, sizeof message);
    cError.PutErrorMessage(QorFormat("Exception in calculation: %s", message[0] ? message : "not enough memory"));
  } catch (std::bad_alloc&) {
    cError.PutErrorMessage("Not enough memory");
  } catch (...) {
    cError.PutErrorMessage("Exception in calculation");
  }
  if (thrown) {
    // A grid left half built must not be continued by the next RunStep; a card run of it
    // gives its buffers back first, so that the card is free for the next calculation.
    EndCard(false);
    DeleteDielArray();
    DeleteNodeArray();
    nNumNode = 0;
    nBlock = 0;
  }
  // The sweep threads end with their step, whether it finished, stopped or failed.
  if (ownThreads) EndStepThreads();
  QorOutTClose(GetOutput()->csFileT);
  // State 4 means an error, 3 means stopped before nTmax (or nTmax is 0), and 2 means finished.
  // With nTmax 1000 and nT 400 the state is 3.
  int state;
  if (cError.IsError() || cIndan.IsError())
    state = 4;
  else if (nTmax == 0 || nT < nTmax)
    state = 3;
  else
    state = 2;
  {
    QorTimingLock lock(cTiming);
    cTiming.cur.nTdone = nT;
    cTiming.cur.nEndState = state;
    cTiming.cur.RunStepWall += QorPerfCounter() - t0;
    // A resumed step replaces its own stopped record, so each step appears once in the list.
    if (!cTiming.list.empty() && cTiming.list.back().nStep == cTiming.cur.nStep && cTiming.list.back().nEndState == 3)
      cTiming.list.back() = cTiming.cur;
    else
      cTiming.list.push_back(cTiming.cur);
    // Wall time and thread CPU time for the whole run are taken only when this step is not part of
    // a larger run.
    if (!cTiming.running) {
      cTiming.nRunWall = QorPerfCounter() - cTiming.nRunStart;
      QorTimingThreadTimes(cTiming.dUserSeconds, cTiming.dKernelSeconds);
    }
  }
  // The flags are cleared only after the record is stored, so a new RunStep cannot start before
  // then.
  bRunStep = 0;
  bRun = 0;
}

void CQorKVHRectNode::RunStep1() {
  // Returns at once when bRun is already set, for example while reading is still busy, or when the
  // reader is in error.
  if (bRun || cIndan.IsError()) return;
  bRun = 1;
  int step = cIndan.GetnStep();
  if (!cIndan.IsDataRead()) {
    ReadData();
    bRun = 1;
  }
  if (cIndan.IsError()) {
    cError.PutErrorMessage(QorFormat("Error: %s", cIndan.GetErrorMessage()));
    TraceStep(step);
    return;
  }
  // After each stage: an error is traced, a stop ends the step quietly.
  auto ended = [&](bool checkError) {
    if (checkError && cError.IsError()) {
      TraceStep(step);
      return true;
    }
    if (bRun) return false;
    PutTrace(QorFormat("User cancel run step %d thread", step));
    return true;
  };
  // The first check looks only for a stop, because reader errors were handled just above.
  if (ended(false)) return;
  InitKernel();
  if (ended(true)) return;
  RunKernel();
  if (ended(true)) return;
  int64_t t0 = QorPerfCounter();
  PutStepEndSound();
  // Clearing bRun marks the step as finished normally. E1 times the end sound.
  bRun = 0;
  AddCounts(&QorTimingStep::E1, t0);
}

void CQorKVHRectNode::PutStepEndSound() {
  // Sound plays only when the output section asks for it and the run is not a batch run. The last
  // step gets the "all end" beep instead of the step beep.
  if (!GetOutput()->bSound || IsBatchRun()) return;
  int steps = cIndan.GetNStepMax();
  if (cIndan.GetnStep() >= steps)
    BeepAllEnd();
  else
    BeepStepEnd(0);
}


void CQorKVHRectNode::RunKernel() {
  if (cError.IsError() || !bRun) return;
  int step = cIndan.GetnStep();
  PutTrace(QorFormat("Run Step %d", step));
  // After a pause, ltime_start moves forward by the length of the pause, so elapsed time leaves it
  // out. If the run started at 1000, stopped at 1100 and resumes at 1300, ltime_start becomes
  // 1200.
  time_t now = time(nullptr);
  if (nT == 0)
    ltime_start = now;
  else
    ltime_start += now - ltime_current;
  // BeginCard decides, once for the whole loop, whether each pass runs on the card or on the CPU.
  const bool card = BeginCard();
  int64_t loop0 = QorPerfCounter();
  // a counts up by kQorPassSteps each pass, and a report is made once it reaches 100. Resuming at
  // nT 250 starts a at 50.
  int a = nT % 100;
  const char* unit = cParam.csGetTimeUnit();
  double tu = cParam.rGetTimeUnit();
  while (nT < nTmax) {
    // On an error, EndCard(false) drops the card run and the loop ends without the final
    // statistics.
    if (cError.IsError()) {
      EndCard(false);
      AddCounts(&QorTimingStep::LoopTotal, loop0);
      QorTimingLock lock(cTiming);
      cTiming.cur.nTdone = nT;
      return;
    }
    // A stop writes a statistics line with nT, the time in the time unit rounded to two decimals,
    // the elapsed seconds and the seconds per step. dTcurrent 1.234e-9 with tu 1e-9 shows as 1.23.
    if (!bRun) {
      EndCard(false);
      AddCounts(&QorTimingStep::LoopTotal, loop0);
      {
        QorTimingLock lock(cTiming);
        cTiming.cur.nTdone = nT;
      }
      ltime_current = time(nullptr);
      long e = (long)(ltime_current - ltime_start);
      PutStatistics(QorFormat("nT:%d(%lg%s);%ld;%lg", nT, std::round(dTcurrent / tu * 100) / 100, unit, e,
                              nT > 0 ? (double)e / nT : 0.0));
      return;
    }
    if (a >= 100) {
      int64_t c0 = QorPerfCounter();
      ltime_current = time(nullptr);
      PutStatistics(QorFormat("nT:%d;Time:%lg%s", nT, std::round(dTcurrent / tu * 100) / 100, unit));
      long e = (long)(ltime_current - ltime_start);
      // Up to 60 s the time is shown as seconds, up to an hour as m:s, and beyond that as h:m:s. e
      // = 3725 shows as 1: 2: 5.
      if (e <= 60)
        PutTrace(QorFormat("Run Step %d  ElapsTime: %2ld", step, e));
      else if (e <= 3600)
        PutTrace(QorFormat("Run Step %d  ElapsTime: %2ld:%2ld", step, e / 60, e % 60));
      else
        PutTrace(QorFormat("Run Step %d  ElapsTime: %2ld:%2ld:%2ld", step, e / 3600, e / 60 % 60, e % 60));
      {
        QorTimingLock lock(cTiming);
        cTiming.cur.nTdone = nT;
      }
      // A divergence found at a report sets cError, and the next pass leaves the loop through the
      // error branch.
      CheckFinite();
      AddCounts(&QorTimingStep::C7, c0);
      a = kQorPassSteps;
    } else {
      a += kQorPassSteps;
    }
    if (card)
      RunKernel1TGpu();
    else
      RunKernel1T();
  }
  // A normal finish ends the card run with true.
  EndCard(true);
  AddCounts(&QorTimingStep::LoopTotal, loop0);
  if (!cError.IsError()) CheckFinite();
  {
    QorTimingLock lock(cTiming);
    cTiming.cur.nTdone = nT;
  }
  ltime_current = time(nullptr);
  long e = (long)(ltime_current - ltime_start);
  PutStatistics(QorFormat("nT:%d;%ld;%lg", nT, e, nT > 0 ? (double)e / nT : 0.0));
  CheckDistributionWindow();
  int64_t d0 = QorPerfCounter();
  PutSmatrix();
#if QOR_KERNEL_H
  AutoExportPattern();
#endif
  AddCounts(&QorTimingStep::D2, d0);
}

// Returns true when there are no nodes yet, and returns false for an earlier error.
bool CQorKVHRectNode::CheckFinite() {
  if (!pdNode || cError.IsError()) return !cError.IsError();
  // Summing is branch-free and vectorises; a non-finite value anywhere makes the sum so.
  double sum = 0;
  // Each node holds kQorNodeWords doubles, so every value of the grid is scanned.
  const int64_t words = kQorNodeWords * nNumNode;
  // For a finite x, x * 0.0 is 0, but for an infinite or NaN x it is NaN. One such value makes the
  // whole sum NaN, and NaN == 0 is false.
  for (int64_t i = 0; i < words; ++i) sum += pdNode[i] * 0.0;
  if (sum == 0) return true;
  cError.PutErrorMessage(QorFormat(
      "Calculation error: the node values are no longer finite at time step %d (the calculation diverges; check the "
      "media, the port loads and FREQ against the grid)",
      nT));
  return false;
}

void CQorKVHRectNode::PutSmatrix() {
  // Rows still in the ".t" buffer are flushed before the S-matrix output is made.
  QorOutTFlush(GetOutput()->csFileT);
  CQorKVH_IndanOutput* out = GetOutput();
  out->PutSmatrix();
  // The S-matrix error is taken only when no earlier error exists. Its warning is reported in
  // every case.
  if (!cError.IsError() && !out->csSError.IsEmpty()) cError.PutErrorMessage(out->csSError);
  if (!out->csSWarning.IsEmpty()) {
    ConsolePrint("WARNING: %s", (const char*)out->csSWarning);
    SetRunWarning(out->csSWarning);
    PutTrace(out->csSWarning);
  }
  // A lossless or lossy structure returns at most the power its port gave; more means a run
  // that grew without bound or a medium with gain.
  if (!cError.IsError() && out->nSPowerColumn > 0 && !(out->dSPower <= 1.05)) {
    // A zero frequency unit falls back to 1 so that the division stays defined. The test !(x <=
    // 1.05) is also true when dSPower is NaN.
    const double unit = cParam.rGetFreqUnit() != 0 ? cParam.rGetFreqUnit() : 1.0;
    Warning(QorFormat("WARNING: step %d (%lg %s): S-matrix column %d carries more power than its port gave: the sum "
                      "of |Si%d|^2 is %.4g, above 1.05 (the calculation is unstable, or a medium has gain)",
                      cTiming.cur.nStep, out->dSPowerFreq / unit, cParam.csGetFreqUnit().GetString(),
                      out->nSPowerColumn, out->nSPowerColumn, out->dSPower));
  }
}

// A name refused after the calculation (the S-matrix, the distribution when its window closes)
// would cost the whole calculation and leave the outputs of two runs side by side: the frames,
// the S-matrix, the grids and the distribution are judged here, the ".t" by its own opening,
// which comes first of all writes.
void CQorKVHRectNode::CheckStepTargets() {
  if (cError.IsError()) return;
  CQorKVH_IndanOutput* out = GetOutput();
  CString text;
  for (const char* frames : {out->csFileEx.GetString(), out->csFileTt.GetString()})
    if (!QorOldOutputRemovable(frames, text)) {
      cError.PutErrorMessage(QorFormat("Can't open output file for write data. %s", (const char*)text));
      return;
    }
  // A nonzero result from S_check_target means the S-matrix file name was refused.
  if (out->bSmatrix && S_check_target(out->csFileS) != 0) {
    cError.PutErrorMessage(QorSMatrixLastError().c_str());
    return;
  }
  if (!QorCheckEpsTargets(GetTopology()->GetBlockList(), cIndan.GetCurrentPath(), cError)) return;
  CFieldIntegrated* integrator = out->GetFieldIntegrated();
  // The integrator's whole error object replaces cError.
  if (integrator->CheckTargets()) cError = *integrator->GetError();
}

// The ".t" file: header lines, port lines and the start of each row. Line breaks are CR LF.
void CQorKVHRectNode::DeleteOutputFile() {
  if (cError.IsError()) return;
  CQorKVH_IndanOutput* out = GetOutput();
  if (out->csFileT.IsEmpty()) {
    cError.PutErrorMessage("Output file name is NULL");
    return;
  }
  if (out->csFileEx.IsEmpty() || out->csFileTt.IsEmpty()) {
    cError.PutErrorMessage("Output field file name is NULL");
    return;
  }
  // All targets are judged before the ".t" opens. A refusal of either kind sets m_bStepRefused and
  // writes nothing.
  CheckStepTargets();
  CString text;
  FILE* f = cError.IsError() ? nullptr : QorOutTOpen(out->csFileT, "w", text);
  if (!f) {
    if (!cError.IsError())
      cError.PutErrorMessage(QorFormat("Can't open output file for write data. %s", (const char*)text));
    m_bStepRefused = 1;
    return;
  }
  // The old frames are removed beneath the task folder: a folder on the way swapped for a link
  // out of it meanwhile removes nothing out there, and the run stops saying so.
  for (const CString* old : {&out->csFileEx, &out->csFileTt}) {
    std::string why;
    // Only a refusal because the file is outside the folder stops the step. Other failures to
    // remove a file are passed over.
    QorFileRefusal refusal = kQorFileOpened;
    if (!QorRemoveUserFile(*old, &why, &refusal) && refusal == kQorFileOutside) {
      cError.PutErrorMessage(QorFormat("Can't remove the old file %s: %s", (const char*)*old, why.c_str()));
      return;
    }
  }
  std::fprintf(f, "#QOR_GraphicsOutputSignalFile FormVer2.0 2000 \r\n");
  std::fprintf(f, "!File name %s\r\n", (const char*)out->csFileT);
  std::fprintf(f, "#QOR_GROTS_Freq %lg\r\n", cParam.dGetFreq());
  std::fprintf(f, "#QOR_GROTS_InpNum %d\r\n", -2);
  // The last header line ends without a line break, because each later writer starts its output
  // with "\r\n".
  std::fprintf(f, "!nT\tnBlock\tUp\tUo");
  std::fflush(f);
}

void CQorKVHRectNode::PutPortInfo() {
  CQorKVH_IndanOutput* out = GetOutput();
  // Port lines are written only for a grid that exists, has a ".t" name and has no error.
  if (cError.IsError() || !pcDiel || out->csFileT.IsEmpty() || nBlock <= 0) return;
  int ports = 0, fromFile = 0;
  for (int i = 0; i < nBlock; ++i)
    if (pcDiel[i].IsInputBlock()) {
      ++ports;
      if (pcDiel[i].nSignalFromFile) ++fromFile;
    }
  // Counts the input blocks. Wideband is 1 when any of them takes its signal from a file.
  if (ports == 0) return;
  FILE* f = QorOutTGet(out->csFileT);
  if (!f) {
    CString text;
    f = QorOutTOpen(out->csFileT, "a", text);
    if (!f) {
      cError.PutErrorMessage(text);
      return;
    }
  }
  std::fprintf(f, "\r\n#QOR_GROTS_Wideband %d", fromFile > 0 ? 1 : 0);
  for (int i = 0; i < nBlock; ++i) {
    // Only the first block with a frequency list is written, because of the break below.
    if (pcDiel[i].csFreqList.IsEmpty()) continue;
    std::fprintf(f, "\r\n#QOR_GROTS_SigFreq ");
    const char* p = pcDiel[i].csFreqList;
    char* end;
    // Each number is scaled by the frequency unit. Spaces, tabs, commas and semicolons separate
    // the numbers. "1, 2.5" with unit 1e9 gives 1000000000 and 2500000000. The loop ends when
    // strtod reads nothing.
    for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
      std::fprintf(f, " %.10lg", v * cParam.rGetFreqUnit());
      p = end;
      while (*p == ' ' || *p == '\t' || *p == ',' || *p == ';') ++p;
    }
    break;
  }
  for (int i = 0; i < nBlock; ++i) {
    CQorKVHNodeDiel& d = pcDiel[i];
    // One port line is written for each input block, with the grid step, the input width, the
    // frequency and the from-file flag.
    if (!d.IsInputBlock()) continue;
    std::fprintf(f, "\r\n#QOR_GROTS_Port %d %.10lg %.10lg %.10lg %d", d.nBlock, cParam.dGetDelta(), d.dInputWidth,
                 cParam.dGetFreq(), d.nSignalFromFile ? 1 : 0);
  }
}

// Starts a new ".t" row with nT and dTcurrent, using the formats from GetnTFormat and
// GetdTcurrentFormat. When no open handle is held, the file is reopened for append.
void CQorKVHRectNode::OutputnT() {
  if (cError.IsError()) return;
  int64_t t0 = QorPerfCounter();
  CQorKVH_IndanOutput* out = GetOutput();
  if (out->csFileT.IsEmpty()) {
    cError.PutErrorMessage("Output file name is NULL");
    return;
  }
  FILE* f = QorOutTGet(out->csFileT);
  if (f) {
    std::fflush(f);
  } else {
    CString text;
    f = QorOutTOpen(out->csFileT, "a", text);
    if (!f) {
      cError.PutErrorMessage(text);
      return;
    }
  }
  std::fputs("\r\n", f);
  std::fprintf(f, GetnTFormat(), nT);
  std::fprintf(f, GetdTcurrentFormat(), dTcurrent);
  cTiming.cur.C4 += QorPerfCounter() - t0;
}
