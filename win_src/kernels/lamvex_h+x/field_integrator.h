// The field integrator of a step's FIELD_DISTRIBUTION / FIELD_DISTRIBUTION_M output: it turns
// the time-domain field into its steady-state amplitude and phase at one frequency (or at each
// frequency of an excitation's list) by the running integrals
//   Is = sum v(t) sin(2 pi f t) dT,   Ic = sum v(t) cos(2 pi f t) dT
// over the window [Tmin, Tmax), then writes the distribution files (".SIN", ".COS", ".AMP",
// ".FAZ") and the directional-pattern sources (".DAT"). Outputs only read the node arrays.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core_types.h"
#include "indan_param.h"
#include "lib_error.h"

class CQorReplaceFile;

class CFieldIntegrated {
 public:
  CFieldIntegrated();
  virtual ~CFieldIntegrated();
  CFieldIntegrated(const CFieldIntegrated& other);
  CFieldIntegrated& operator=(const CFieldIntegrated& other);

  // Configuration by the #OUTPUT reader.
  void SetFile(CString name);
  void SetFile(char* name);
  void SetFile(CString name, int nX, int nY);
  void SetFreq(double f) { dFreq = f; }
  void SetTmin(double t) { dTmin = t; }
  void SetTmax(double t) { dTmax = t; }
  double GetTmin() const { return dTmin; }
  double GetTmax() const { return dTmax; }
  double GetFreq() const { return dFreq; }
  void SetIntegrateInMemory() { bInMemory = 1; }
  void AddPath(CString folder);
  int IsFullPath() const;
  int bIsFieldDistr() const { return bFieldDistr; }
  int bIsItegratedInMemory() const { return bInMemory; }
  // The window has been entered and not yet closed.
  int IsIntegrating() const { return bIntegrating; }
  int GetnFreq() const { return nFreq; }
  char* GetcsDirectPatternFile() { return const_cast<char*>(csDirectPatternFile.GetString()); }
  CString GetcsSinFile() const { return csSinFile; }
  CString GetcsCosFile() const { return csCosFile; }
  CString GetcsAmpFile() const { return csAmpFile; }
  CString GetcsFazFile() const { return csFazFile; }
  CQorLibError* GetError() { return &error; }
  int IsError() const { return error.IsError(); }
  void DeleteData();

  // Driver interface.
  int InitAllFile(int nX, int nY, double delta, double xmin, double ymin, CQorKVH_IndanParam& param, double dT);
  void SetNodeStep(int step) {
    if (step > 0) nNodeStep = step;
  }
  void SetFreqList(CString list, double unitFactor);
  void InitArrayForIntegrate();
  int Integrate(double t, int nT, double* values);
  int ExportToDirectionalPattern(CQorKVH_IndanParam& parm);
  int ExportToDirectionalPattern();
  // Every file the distribution will write (".SIN", ".COS", ".AMP", ".FAZ", ".DAT"), judged
  // before the step calculates; the error names the first that would be refused.
  int CheckTargets();
  // The ".DAT" names alone: those of a frequency list are known once the ports' signal files
  // have been read.
  int CheckPatternTargets();

  // Grid size without the driver.
  void SetnX(int n);
  void SetnY(int n);
  void SetnXnY(int nX, int nY);
  // Slot of node (i, j) in the integral arrays; -1 when border mode does not keep it.
  long long BorderSlot(int i, int j) const;
  int IsBorderMode() const { return bBorderMode; }
  long long GetBorderSlots() const { return nBorderSlots; }
  // The border-mode decision given the available physical memory in bytes (< 0: unknown).
  void SetBorderModeIfNeeded(double availableBytes);

  // Field distribution files.
  void InitFile(CString name);
  // Starts the integral files: zero-filled and without a name until the window closes, when
  // they are put in place together with ".AMP" and ".FAZ". A run that fails or is killed before
  // leaves the set of the last run as it was.
  void InitFiles(const std::vector<CString>& names);
  void Integrate(CString name, double* values, double weight);
  void MakeFileAmplitudeAndFaza();
  void MakeFileAmplitudeAndFazaFromMemory();
  void ReadParamFrom1File(FILE* file, int& nT, int& accuracy, int& nXf, int& nYf, double& time, double& delta,
                          double& xmin, double& ymin, double& longFactor, double& timeFactor, CString& longUnit,
                          CString& timeUnit);

  // Directional-pattern sources.
  int MakeDirectionalPatternFile();
  void ReadParamFromFile();
  void SetDirectionalPatternParamDefault();
  int IsDirectionalPatternDataCorrect();
  int MakeDirectionalPatternFileZagolovok();
  int GetNumberOfEmittersAlongX();
  int GetNumberOfEmittersAlongY();
  void MakeAmpFazFromMemory();
  int ReadAmplitudaAndFazaEzMInit();
  int ReadAmplitudaAndFazaEz(double& x, double& y, double& A, double& P);
  void ReadAmplitudaAndFazaX(double& x, double& y, double& AE, double& PE, double& Ay, double& Py, double& Ax,
                             double& Px);
  void ReadAmplitudaAndFazaY(double& x, double& y, double& AE, double& PE, double& Ay, double& Py, double& Ax,
                             double& Px);
  int AddDirectionalPatternFileXmin();
  int AddDirectionalPatternFileXmax();
  int AddDirectionalPatternFileYmin();
  int AddDirectionalPatternFileYmax();
  int AddDirectionalPatternFileXmin(double& x, double& y, double& AE, double& PE, double& Ay, double& Py, double& Ax,
                                    double& Px);
  int AddDirectionalPatternFileXmax(double& x, double& y, double& AE, double& PE, double& Ay, double& Py, double& Ax,
                                    double& Px);
  int AddDirectionalPatternFileYmin(double& x, double& y, double& AE, double& PE, double& Ay, double& Py, double& Ax,
                                    double& Px);
  int AddDirectionalPatternFileYmax(double& x, double& y, double& AE, double& PE, double& Ay, double& Py, double& Ax,
                                    double& Px);
  int AddDirectionalPatternFileOneEmitter(double& x, double& y, double& AE, double& PE, double& Ay, double& Py,
                                          double& Ax, double& Px, double FiMin, double FiMax);

  // The emitter box (m); unset sides get their defaults at each export.
  void SetDirectionalPatternBox(double xmin, double xmax, double ymin, double ymax);

 private:
  void IntegrateInMemory(double* values, double c, double s);
  void IntegrateInMemoryOneFreq(double* values, double c, double s, long long offset);
  void BorderGeometry();
  void CopySettings(const CFieldIntegrated& other);
  // Header of ".SIN"/".COS" (nT 0, time 0) or of ".AMP"/".FAZ" (the closing level).
  std::string DistributionHeader(bool closing) const;
  // The ".DAT" text built so far is written out whole; false with the cause in *reason.
  bool FlushDirectionalPatternFile(std::string* reason = nullptr);
  // The ".DAT" name without its extension, and the files of an export with the index of their
  // frequency in dFreqList (one name, index 0, without a frequency list).
  std::string DirectionalPatternBase() const;
  std::vector<std::pair<int, CString>> DirectionalPatternFiles() const;
  int AddSide(int side);
  int ExportOneFile(double freq);

 public:
  // Fields in the order of the model; read by the driver and the tests.
  std::vector<double> prSin, prCos;
  int bInMemory;
  int bIntegrating;
  int nTLast;
  double dDeltaT;
  double dTimeLast;
  std::vector<double> prAmp, prFaza;
  double dDelta;
  double dDirPatXmin, dDirPatXmax, dDirPatYmin, dDirPatYmax;
  double dXmin, dYmin;
  CQorKVH_IndanParam indanParam;
  int bFieldDistr;
  int nEmitterRow;
  int nY, nX;
  double dFreqList[99];
  int nFreq;
  int nFreqCurrent;
  int bBorderMode;
  int nBorderI0, nBorderI1, nBorderJ0, nBorderJ1;
  int nBorderWidth;
  int nBorderMidRows;
  long long nBorderSlots;
  int nNodeStep;
  CQorLibError error;
  double dFreq;
  double dTmin, dTmax;
  CString csDirectPatternFile, csSinFile, csCosFile, csFazFile, csAmpFile;

 private:
  std::string m_sDatText;  // the ".DAT" file being built
  // The running integrals of the file variant by their names, unnamed until the window closes.
  std::vector<std::pair<CString, std::shared_ptr<CQorReplaceFile>>> m_integrals;
  CQorReplaceFile* IntegralFile(const CString& name) const;
  bool m_bDatBatch = false;
  // The set of the window's close: while it is held, the finished integrals, ".FAZ" and ".AMP"
  // (their header and values kept for the export) and the ".DAT" texts wait, and PutSetInPlace
  // writes the ".DAT" files and puts the whole set in place, or none of it when a write failed.
  bool m_bHoldSet = false;
  std::vector<std::pair<CString, std::shared_ptr<CQorReplaceFile>>> m_set;
  std::vector<std::pair<CString, std::string>> m_setDat;
  std::string m_sSetHeader;
  void HoldOrPutInPlace(std::vector<std::pair<CString, std::shared_ptr<CQorReplaceFile>>>& files);
  void PutSetInPlace();
  // ".FAZ" and ".AMP" from rows of the integrals, finished with the files of set and held with
  // them or put in place.
  void WriteSetAmpFaz(const std::function<bool(int, std::vector<double>&, std::vector<double>&)>& row,
                      std::vector<std::pair<CString, std::shared_ptr<CQorReplaceFile>>>& set);
  // The ".DAT" files of the held set, written and finished; false with the error set.
  bool FinishSetDatFiles(std::vector<std::pair<CString, std::shared_ptr<CQorReplaceFile>>>& files);
  CString DatFailText(const CString& name, const CQorReplaceFile& file) const;
};

// Available physical memory in bytes from /proc/meminfo; -1 when unknown.
double QorAvailablePhysicalMemory();
