// The task reader of the kernel: preprocesses a task into a temporary file in its folder, counts
// its steps, finds the sections of one step and hands their lines to the section models.
#pragma once

#include <cstdio>

#include "core_types.h"
#include "indan_output.h"
#include "indan_param.h"
#include "indan_topology.h"
#include "lib_error.h"
#include "user_file.h"

class CQorKVH_Indan {
 public:
  CQorKVH_Indan();
  virtual ~CQorKVH_Indan();
  CQorKVH_Indan(const CQorKVH_Indan&) = delete;
  CQorKVH_Indan& operator=(const CQorKVH_Indan&) = delete;

  void DeleteData();
  void SetQuzFileName(CString task);
  int GetNStepMax(CString task);
  int GetNStepMax();
  void SetStepNumber(int n);
  void ReadParamSection();
  void ReadParamSection(int i);
  void ReadTopologySection();
  void ReadLinkListSection();
  void ReadOutputSection();

  int GetLine(CString& line);
  int GetLineSection(CString& line);
  int GetBlock(CString& text);
  void FindStep(int i);
  int FindSection();
  int FindSection(const char* start, const char* end);
  int OpenPreprFile();
  void ClosePreprFile();
  void MakePreprFile();
  void SetCurrentPath();
  CString GetCurrentPath() const { return m_csCurrentPath; }
  CString GetPreprFileName() const { return m_csPreprFileName; }

  int IsError() const { return m_error.IsError(); }
  const char* GetErrorMessage() const { return m_error.GetErrorMessage(); }
  CQorKVH_IndanOutput* GetOutput() { return &m_output; }
  CQorKVH_IndanParam* GetParam() { return &m_param; }
  CQorKVH_IndanTopology* GetTopology() { return &m_topology; }
  int GetnStep() const { return m_nStep; }

  int nGetTmax() const { return m_param.nGetTmax(); }
  double dGetTmin() const { return m_param.dGetTmin(); }
  double dGetdT() const { return m_param.dGetdT(); }
  double dGetDelta() const { return m_param.dGetDelta(); }
  void GetXYMinMax(double& xmin, double& xmax, double& ymin, double& ymax) const {
    m_param.GetXYMinMax(xmin, xmax, ymin, ymax);
  }
  void GetnXnY(int& nx, int& ny) const {
    nx = m_param.CalcnX();
    ny = m_param.CalcnY();
  }
  int GetnBlock() { return m_topology.GetBlockNumber(); }
  int IsDataRead() { return m_topology.IsDataRead(); }
  void OnOffFieldOutput() { m_output.OnOffFieldOutput(); }
  void OnOffSinchronizationFieldOutput() { m_output.OnOffSinchronizationFieldOutput(); }
  void OnOffSoundEffects() { m_output.OnOffSoundEffects(); }

 private:
  // Finds the section of step n; false (and the missing-section message) when absent.
  bool OpenSection(int n, const char* start, const char* end);
  int CountSteps();

  CQorKVH_IndanTopology m_topology;
  CString m_csEndMarker;
  CString m_csStartMarker;
  int m_nStep;
  FILE* m_pFile;
  CQorKVH_IndanParam m_param;
  CQorKVH_IndanOutput m_output;
  CQorLibError m_error;
  CString m_csCurrentPath;
  CString m_csQuzFileName;
  CString m_csPreprFileName;
  // The preprocessed copy: no name of its own where the file system allows (see QorScratchFile).
  QorScratchFile m_prepr;
  // The task folder, anchored while a task is set: every name of the task is opened beneath it.
  CString m_csAnchor;
};

// The absolute form of a path, "." and ".." resolved by text (links are not followed).
CString QorFullPathName(const char* name);
