// The kernel document of one opened task: owns the kernel object, knows the current #STEP,
// runs all steps from the current one (or the current step alone) on a worker thread, reports
// automatic runs on the console with their exit codes, writes the timing report, and starts the
// external editor and the viewers on the task's files.
#pragma once

#include <atomic>
#include <string>

#include "core_types.h"
#include "rect_node.h"
#include "win_thread.h"
#include "wnd.h"

class CFrameWnd;

class CLamvex_HDoc : public CDocument {
 public:
  CLamvex_HDoc();
  ~CLamvex_HDoc() override;
  CLamvex_HDoc(const CLamvex_HDoc&) = delete;
  CLamvex_HDoc& operator=(const CLamvex_HDoc&) = delete;

  void QorBuildMessageMap(MfcMessageMap&) override {}
  BOOL OnNewDocument() override { return TRUE; }
  void OnCloseDocument() override { Stop(); }
  void Serialize(CArchive&) override {}
  virtual BOOL CanCloseFrame(CFrameWnd*);

  // Worker-thread bodies.
  void RunAll();
  int RunAll1();
  void RunStep();

  // GUI thread.
  void ReadData();
  void SetFirstStep();
  void SkipStep();
  void BackStep();
  int GetnStep() const { return nStep; }
  void Stop();
  void StopAndWait();
  // Waits until the last worker started for this document has ended (the window stays
  // responsive meanwhile).
  void WaitForWorker();
  // Takes over a newly started worker thread (its object is deleted once it has ended); the
  // previous one, which must have ended, is released.
  void SetRunThread(CWinThread* thread);
  // True while the last worker started for this document has not returned yet.
  bool IsWorkerRunning() const;
  int IsRun() const { return rectNode.IsRunStep(); }
  int IsReadData() const { return bBusy ? 1 : rectNode.IsReadData(); }
  const char* GetErrorMessage() const { return rectNode.GetErrorMessage(); }
  CQorKVH_IndanParam* GetParam() { return rectNode.GetParam(); }
  CQorKVH_IndanOutput* GetOutput() { return rectNode.GetOutput(); }
  CQorKVH_IndanTopology* GetTopology() { return rectNode.GetTopology(); }
  CQorKVHRectNode* GetRectNode() { return &rectNode; }

  void OnOffFieldOutput() { rectNode.OnOffFieldOutput(); }
  void OnOffSinchronizationFieldOutput() { rectNode.OnOffSinchronizationFieldOutput(); }
  void OnOffSoundEffects() { rectNode.OnOffSoundEffects(); }
  void SetOutFieldOutFlag(int on) { GetOutput()->bFieldOutput = on; }
  void SetOutSinchrFieldOutFlag(int on) { GetOutput()->bSinchronization = on; }
  void SetSoundFlag(int on) { GetOutput()->bSound = on ? 1u : 0u; }
  int GetFieldFlag() { return rectNode.GetFieldFlag(); }
  int GetSinchronizationFieldOutput() { return rectNode.GetSinchronizationFieldOutput(); }
  int GetSoundEffect() { return rectNode.GetSoundEffect(); }
  int GetTopologyFlag() { return rectNode.GetTopologyFlag(); }
  void PutTopology() { rectNode.PutTopol(); }
  void ExportToDirectionalPatter() { rectNode.ExportToDirectionalPatter(); }

  // External programs (editor and viewers).
  int CreatProc(char* commandLine);
  int RunExeFile(char* program);
  int RunExeFile(CString program);
  int RunExeFile(char* program, char* file);
  int RunExeFile(CString program, CString file);
  int RunViewer();
  int RunViewerField();
  int RunViewerSmatrix();
  int RunViewerDirectPattern();
  void SetExternEditorName(CString name) { csExternEditorName = name; }
  void SetExternViewer(CString name) { csExternViewer = name; }
  void SetExternViewerField(CString name) { csExternViewerField = name; }
  void SetExternViewerSmatrix(CString name) { csExternViewerSmatrix = name; }
  void SetExternViewerDirectionalpattern(CString name) { csExternViewerDirectPat = name; }
  CString GetExternEditorName() const { return csExternEditorName; }
  CString GetExternViewer() const { return csExternViewer; }
  CString GetExternViewerField() const { return csExternViewerField; }
  CString GetExternViewerSmatrix() const { return csExternViewerSmatrix; }
  CString GetExternViewerDirectPat() const { return csExternViewerDirectPat; }

  // Connects the run-state module's worker entries to this class (once per process).
  static void InstallWorkerOps();

 private:
  CString PathName() const { return CString(GetPathName().c_str()); }
  void OpenViewerOn(const CString& program, const CString& file, int* result);

  CString csExternViewerDirectPat;
  CString csExternViewerSmatrix;
  CString csExternViewerField;
  CString csExternViewer;
  // Set while the document reads, counts or calculates; clearing it asks a running loop to stop.
  std::atomic<int> bBusy{0};
  CWinThread* hRunThread = nullptr;
  std::atomic<int> nStep{1};
  CQorKVHRectNode rectNode;
  CString csExternEditorName;
};

// Command line of an external program on a file: both quoted, the file replaced by `fallback`
// when empty.
std::string QorViewerCommandLine(const char* program, const char* file, const char* fallback);
// Where an external program given by a bare name is searched: the kernel's own folder, then the
// executable search path; a name without "." gets ".exe" first, and suite programs named the
// Windows way ("VELDOR.EXE", "QORZEB.EXE") are found under their executable names. Empty when
// nothing is found.
std::string QorFindProgram(const std::string& name, const std::string& ownFolder);
