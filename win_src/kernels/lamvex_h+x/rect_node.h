// The kernel object of one open task: reads a step through the task reader, builds the grid
// and the node arrays, puts the blocks onto the nodes, marches the fields in time on the
// processor, writes the port signals and the S-matrix, keeps an error text and the timing.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "core_types.h"
#include "indan.h"
#include "lib_error.h"
#include "node_diel.h"
#include "timing_step.h"
#include "wnd.h"

class CQorSweepPool;

class CQorKVHRectNode : public CWnd {
 public:
  CQorKVHRectNode();
  ~CQorKVHRectNode() override;
  void QorBuildMessageMap(MfcMessageMap&) override {}
  CQorKVHRectNode(const CQorKVHRectNode&) = delete;
  CQorKVHRectNode& operator=(const CQorKVHRectNode&) = delete;

  // Reading a step.
  void ReadData(CString task, int nStep);
  void ReadData();
  int GetNStepMax(CString task);
  void SetStepNumber(int n);
  void ReadParamSection();
  void ReadTopologySection();
  void ReadLinkListSection();
  void ReadOutputSection();
  CQorKVH_IndanOutput* GetOutput() { return cIndan.GetOutput(); }
  CQorKVH_IndanParam* GetParam() { return cIndan.GetParam(); }
  CQorKVH_IndanTopology* GetTopology() { return cIndan.GetTopology(); }

  // Running.
  void RunStep();
  void Stop() { bRun = 0; }
  int IsRunStep() const { return bRunStep; }
  int IsReadData() const { return bRun; }
  int IsDataInit() const { return nNumNode != 0; }
  int IsError() const { return cError.IsError(); }
  // The step ended before it changed any file because a file it would write was refused: it
  // leaves the folder as it was (no zero S-matrix column either).
  int IsStepRefused() const { return m_bStepRefused; }
  const char* GetErrorMessage() const { return cError.GetErrorMessage(); }
  void ExportToDirectionalPatter();
  void PutSmatrix();

  // Output switches.
  void OnOffFieldOutput() { cIndan.OnOffFieldOutput(); }
  void OnOffSinchronizationFieldOutput() { cIndan.OnOffSinchronizationFieldOutput(); }
  void OnOffSoundEffects() { cIndan.OnOffSoundEffects(); }
  int GetFieldFlag() { return GetOutput()->bFieldOutput; }
  int GetSinchronizationFieldOutput() { return GetOutput()->bSinchronization; }
  int GetSoundEffect() { return GetOutput()->bSound ? 1 : 0; }
  int GetTopologyFlag() { return GetOutput()->bTopology; }
  void PutTopol();
  void PutStepEndSound();

  // Field frames and topology frame (field outputs).
  void PutField(long long k);
  int IsFieldFileRead();
  void PutTopology();

  void DeleteData();

  // Grid and time loop.
  void InitKernel();
  void InitNodeArray();
  void DeleteNodeArray();
  void InitDielArray();
  void DeleteDielArray();
  void SetDielTopology();
  void SetDielInNodeList();
  bool NodeListReady();
  void RunKernel();
  void RunKernel1T();
  void RunExciteInputs() { RunExcitePhase(0); }
  void RunExciteInputs1() { RunExcitePhase(1); }
  void RunExciteInputs2() { RunExcitePhase(2); }
  void RunExciteInputs3() { RunExcitePhase(3); }
  void RunExcitePhase(int k);
  static void RunScatteringNode1line(double* state, const double* coef, int count, int rowStride);
  static void RunScatteringNode1line1(double* state, const double* coef, int count, int rowStride);
  static void RunScatteringNode1line2(double* state, const double* coef, int count, int rowStride);
  static void RunScatteringNode1line3(double* state, const double* coef, int count, int rowStride);
  void RunScatteringNode() { RunScatteringPhase(0); }
  void RunScatteringNode1() { RunScatteringPhase(1); }
  void RunScatteringNode2() { RunScatteringPhase(2); }
  void RunScatteringNode3() { RunScatteringPhase(3); }
  void RunScatteringPhase(int k);
  // The threads that share the grid sweeps of a step (sweep_pool.h). RunStep makes them at its
  // start (`threads` 0: QorSweepThreads()) and ends them before it returns, unless a caller
  // made them first; they hold no pointer to the grid between sweeps.
  void BeginStepThreads(unsigned threads = 0);
  void EndStepThreads();
  unsigned GetStepThreads() const;
  void RunBlockNode() { RunBlockPhase(0); }
  void RunBlockNode1() { RunBlockPhase(1); }
  void RunBlockNode2() { RunBlockPhase(2); }
  void RunBlockNode3() { RunBlockPhase(3); }
  void RunBlockPhase(int k);
  void RunSaveInputs();
  void RunRestoreInputs();
  void RunRestorePlaneWaveInputs();
  void DistributionIntegrated(int k);
  // The time loop on the video card (gpu_pass.cpp): the back end's choice before the loop,
  // one pass of four time steps on the card, and the state back after the loop.
  bool BeginCard();
  void RunKernel1TGpu();
  void EndCard(bool normalEnd);
#if QOR_KERNEL_H
  // After a step without error: the directional-pattern files when "QOR_AUTO_WQ" begins with
  // "1"; a failed export is a console warning only.
  void AutoExportPattern();
  // After the absorber loads: a port or absorber load that is not finite is the step's error.
  void CheckLoadsFinite();
#endif
  // True when every node value of the grid is finite; otherwise the step's calculation error.
  bool CheckFinite();

  // Every file the step will write, judged before it writes any or calculates.
  void CheckStepTargets();
  // Port-signal file.
  void DeleteOutputFile();
  void PutPortInfo();
  void OutputnT();

  // Read by the timing report and the document.
  CQorCalcTiming cTiming;
  CString GetTaskPath() const { return cTiming.csTaskFile; }

  // Members, in declaration order.
  CQorKVH_IndanParam cParam;
  // Written on one thread and read on another (Stop, IsRunStep, IsReadData).
  std::atomic<int> bRunStep;
  double dT;
  double dTcurrent;
  int nTmax;
  std::atomic<int> bRun;
  CQorKVH_Indan cIndan;
  CQorLibError cError;
  CQorKVHNodeDiel* pcDiel;
  int nBlock;
  int nT;
  int nX, nY;
  double dDelta;
  double dXmin, dXmax, dYmin, dYmax;
  double* pdNode;
  double* pdCoef;
  int64_t nNumNode;
  int bWindowIn, bWindowOut;

 private:
  void RunStep1();
  void ReadSection(void (CQorKVH_Indan::*read)());
  void ReadSections(int step);
  void TraceStep(int step);
  // Adds the counts since t0 to a phase counter of the current record, under the timing lock.
  void AddCounts(int64_t QorTimingStep::*field, int64_t t0);
  void Warning(const char* text);
  // Calls body(data, first, last) over the nodes 0 ... count - 1 in parts of 100000, on the
  // step's threads when there are several. With `report` the calculation thread shows
  // "n:%.0f" and reads the run flag between parts, as a one-thread loop over the nodes does;
  // false when the run flag was found cleared (parts may then be left undone).
  bool RunNodeParts(int64_t count, bool report, void (*body)(void* data, int64_t first, int64_t last), void* data);
  template <class F>
  bool ForNodeParts(int64_t count, bool report, F& body) {
    return RunNodeParts(count, report,
                        [](void* d, int64_t first, int64_t last) { (*static_cast<F*>(d))(first, last); }, &body);
  }
  // The coefficients are final: the topology frame may be taken from them (also from the GUI
  // thread's menu command, under m_mxArrays, which the worker holds while it frees the arrays).
  void SetTopologyReady();
  // The field-distribution window did not end within the run: the pattern files are missing.
  void CheckDistributionWindow();

  CQorSweepPool* m_pPool;
  double m_dSweepSmall;
  double* m_pdNodeRaw;
  double* m_pdCoefRaw;
  std::mutex m_mxArrays;
  std::atomic<int> m_bTopologyReady{0};
  std::atomic<int> m_bStepRefused{0};
  // The elapsed-time clock of the time loop, in seconds of calendar time; one per kernel
  // object so that two documents of the process keep their own.
  time_t ltime_start;
  time_t ltime_current;
};
