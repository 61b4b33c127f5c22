// Wideband S-matrix from one run whose excited port is driven by a signal file (a pulse, a
// chirp or a comb of tones): the incident and outgoing waves are taken to the frequency
// domain (Fourier integrals for a pulse, a least-squares tone fit for a continuous signal),
// divided, corrected for the mismatch of the excited port and filed one column per frequency.
#pragma once

#include "core_types.h"
#include "sfile.h"

class CQorWideband {
 public:
  static constexpr int kMaxFrequencies = 99;
  static constexpr int kBins = 2048;

  CQorWideband();
  virtual ~CQorWideband();

  static bool IsWidebandFile(CString tFileName);

  void Process(CString tFileName, CString sFile, double tmin, double tmax);
  int IsError() const { return bError; }
  CString GetErrorMessage() const { return errorMessage; }
  CString GetWarningMessage() const { return warningMessage; }

  void ReadHeader();
  void ReadSignals();
  void ApplyWindow();
  void DetectSignalKind();
  void FindFrequencies();
  void MakeAndSave();

  // Normalised Fourier coefficient of x over [t0, t1]: A cos(wt + phi) gives A e^(i phi).
  void Project(const double* x, double f, double t0, double t1, double* re, double* im) const;
  // Fourier integral of x over all rows.
  void Integrate(const double* x, double f, double* re, double* im) const;
  // Least-squares amplitudes of the tones dFrequency[0..nFrequency) in x over [t0, t1].
  int FitTones(const double* x, double t0, double t1, _complex* out) const;
  static int SolveLinear(double* a, double* b, int n);
  double PortGamma(double f, int p);
  void FixMismatch(_complex* column, int p, double f);

  void DeleteData();
  void PutErrorMessage(CString text);

  CString TFileName;
  CString sFileName;
  CString errorMessage;
  int bError;
  CString warningMessage;
  // Of the columns written, the largest sum of |Sij|^2 over i, its frequency and its column j
  // (1-based; 0 when no column was written).
  double dMaxPower;
  double dMaxPowerFreq;
  int nMaxPowerColumn;
  int bMarked;
  int bContinuous;
  int nPoint;
  int nPort;
  double* pdTime;
  double* pdUp;
  double* pdUo;
  double Tmin;
  double Tmax;
  double dFitStart;
  int nSigFreq;
  int nFrequency;
  double dFrequency[kMaxFrequencies];
  int nPortInfo;
  int nPortNumber[kMaxFrequencies];
  double dGridStep[kMaxFrequencies];
  double dAperture[kMaxFrequencies];
  double dRefFreq[kMaxFrequencies];

 private:
  int ContinuityTest() const;
  // |Project| or |Integrate| of x at bins 1..kBins of width df into spectrum[1..kBins].
  void Spectrum(const double* x, double df, double t0, double t1, bool project, double* spectrum) const;
  // Appends the peaks of spectrum[1..kBins] to dFrequency; half width from the span.
  void PickPeaks(const double* spectrum, double df, double span);
  int ExcitedPort() const;
  CQorWideband(const CQorWideband&) = delete;
  CQorWideband& operator=(const CQorWideband&) = delete;
};
