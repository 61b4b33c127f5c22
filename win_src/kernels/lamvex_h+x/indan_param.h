// The "#PARM" section of a step: the box, the grid step, the time window, the working frequency
// and the units. Also the kernel's unit and grid authority: every other section converts its
// values with this model's factors, and nodes are numbered row by row through its helpers.
#pragma once

#include <string>

#include "core_types.h"
#include "lib_error.h"

class CQorKVH_IndanParam {
 public:
  CQorKVH_IndanParam();
  virtual ~CQorKVH_IndanParam();
  CQorKVH_IndanParam(const CQorKVH_IndanParam&) = default;
  CQorKVH_IndanParam& operator=(const CQorKVH_IndanParam&) = default;

  void DeleteData();
  void Read(CString& line, CQorLibError& error);
  void IsCorrectly(CQorLibError& error);
  // The reader clears the record of keys seen before each step's section.
  void ClearSeen() { m_nSeen = 0; }

  int nGetTmax() const;
  double dGetTmin() const { return m_dTmin; }
  double dGetTmax() const { return m_dTmax; }
  double dGetdT() const { return m_dT; }
  double dGetDelta() const { return m_dDelta; }
  double dGetFreq() const { return m_dFreq; }
  double dGetHeight() const { return m_dHeight; }
  double dGetDeltaTMechanical() const { return m_dDeltaTMechanical; }
  void GetXYMinMax(double& xmin, double& xmax, double& ymin, double& ymax) const;
  double rGetLongUnit() const { return m_dLongFactor; }
  CString csGetLongUnit() const { return m_csLongUnit; }
  double rGetFreqUnit() const { return m_dFreqFactor; }
  CString csGetFreqUnit() const { return m_csFreqUnit; }
  double rGetTimeUnit() const { return m_dTimeFactor; }
  CString csGetTimeUnit() const { return m_csTimeUnit; }
  double rGetAngleUnit() const { return m_dAngleFactor; }
  CString csGetAngleUnit() const { return m_csAngleUnit; }

  int CalcnX() const;
  int CalcnY() const;
  double CalcX(long long n) const;
  double CalcY(long long n) const;
  long long CalcnNodeGlobal(double x, double y) const;
  long long CalcnNodeGlobalFM(double x, double y) const;
  int IsnInRegion(long long n) const;
  int IsnInRegion(double x, double y) const;
  int CheckUnitBeforeValues(CString& line, unsigned mask, const char* keys);

  int IsError() const { return m_error.IsError(); }
  const char* GetErrorMessage() const { return m_error.GetErrorMessage(); }

 private:
  // One parameter at text (advanced behind its ";"), evaluated and multiplied by the factor.
  int ReadParam(CString& line, const char*& text, double factor, double& value);
  // The single value of a numeric key.
  int ReadValue(CString& line, const char* key, double factor, double& value);
  void ReadLongUnit(CString& line);
  void ReadTimeUnit(CString& line);
  void ReadAngleUnit(CString& line);
  void ReadFreqUnit(CString& line);
  void ReadDelta(CString& line);
  void ReadFreq(CString& line);
  void ReadTime(CString& line);
  void ReadXmin(CString& line);
  void ReadXmax(CString& line);
  void ReadYmin(CString& line);
  void ReadYmax(CString& line);
  void ReadHeight(CString& line);
  void ReadDeltaTMechanical(CString& line);
  void ReadBUnit(CString& line);
  void ReadNUnit(CString& line);
  // The unit name of a unit line (blanks removed); false when the ";" is missing.
  bool UnitName(CString& line, const char* key, std::string& name);

  CQorLibError m_error;
  CString m_csFreqUnit;
  double m_dFreqFactor;
  CString m_csLongUnit;
  double m_dLongFactor;
  CString m_csTimeUnit;
  double m_dTimeFactor;
  CString m_csAngleUnit;
  double m_dAngleFactor;
  CString m_csBUnit;
  double m_dBFactor;
  CString m_csNUnit;
  double m_dNFactor;
  double m_dDelta;
  double m_dFreq;
  double m_dHeight;
  double m_dT;
  double m_dXmin, m_dXmax, m_dYmin, m_dYmax;
  double m_dTmin, m_dTmax;
  int m_nX, m_nY;
  double m_dXmaxWritten, m_dYmaxWritten;
  unsigned m_nSeen;
  double m_dDeltaTMechanical;
};
