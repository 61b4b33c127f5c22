// The "#OUTPUT" section of a step: the result file names, the optional outputs, the S-matrix
// request and the field-distribution request; after the run it turns the port signals into
// the S-matrix file.
#pragma once

#include <string>

#include "core_types.h"
#include "field_integrator.h"
#include "lib_error.h"

class CQorKVH_BlockList;
class CQorKVH_IndanParam;

class CQorKVH_IndanOutput {
 public:
  CQorKVH_IndanOutput();
  virtual ~CQorKVH_IndanOutput() {}
  CQorKVH_IndanOutput(const CQorKVH_IndanOutput&) = default;
  CQorKVH_IndanOutput& operator=(const CQorKVH_IndanOutput&) = default;

  void DeleteData();
  void SetFreqAndTimeUnit(double freqFactor, double timeFactor);
  // The folder the names of the section must really lie in (none: their text is checked only).
  void SetTaskFolder(const CString& folder) { m_csTaskFolder = folder; }
  void Read(CString& line, CQorLibError& error);
  void IsCorrectly(CQorLibError& error);
  void AddPath(CString folder);
  int IsFullPath() const;
  // The S-matrix window and frequency checks that need the block list and "#PARM".
  void CheckSmatrix(CQorKVH_BlockList* list, CQorKVH_IndanParam* param, int step, CQorLibError& error);
  void PutSmatrix();
  int PutSmatrixZero(CQorKVH_BlockList* list);
  CFieldIntegrated* GetFieldIntegrated() { return &m_fieldIntegrated; }
  void OnOffFieldOutput();
  void OnOffSinchronizationFieldOutput();
  void OnOffSoundEffects();
  int Search_1Param(CString& out, const char* text);

  void ReadFileName(CString& line);
  void ReadSmatrix(CString& line);
  void ReadFileDistr(CString& line, const char* key);
  void ReadFileDistrInMemory(CString& line);
  void ReadTopology() { bTopology = 1; }
  void ReadFields() { bFieldOutput = 1; }

  int IsError() const { return m_error.IsError(); }
  const char* GetErrorMessage() const { return m_error.GetErrorMessage(); }

  // Read directly by the kernel driver.
  double dSTmin;
  double dSTmax;
  double dSFreq;
  double dFreqFactor, dTimeFactor;
  int bSmatrix;
  int bFieldOutput;
  int bTopology;
  int bSinchronization;
  CString csFileT, csFileEx, csFileEy, csFileEm, csFileEf, csFileHz, csFileTt, csFileS, csFileQ, csFileIx, csFileIy;
  CString csSError, csSWarning;
  // Of the S-matrix columns the last PutSmatrix wrote, the largest sum of |Sij|^2 over i, its
  // frequency in Hz and its column j (0 when none was written).
  double dSPower = 0, dSPowerFreq = 0;
  int nSPowerColumn = 0;
  unsigned bSound;

 private:
  // One parameter at text (advanced behind its ";"), evaluated and multiplied by the factor.
  int ReadParam(CString& line, const char*& text, double factor, double& value);
  // A file-name parameter at text, blanks removed; `emptyMessage` (with the line) when empty.
  bool ReadName(CString& line, const char*& text, const char* emptyMessage, std::string& name);
  CQorLibError m_error;
  CFieldIntegrated m_fieldIntegrated;
  CString m_csTaskFolder;
};
