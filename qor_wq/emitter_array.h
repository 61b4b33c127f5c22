// An array of point emitters in a plane and its far-field directional pattern on a grid of
// angles, with the directivity Knd and either Kip (small arrays) or the emitted power (big
// arrays). Failures are state: an error flag and text; while it is set the array does nothing
// and the result getters return 0. Inside: radians and metres; files: degrees and millimetres.
#pragma once

#include <atomic>
#include <cstdio>

#include "emitter.h"

class QorUserFileWriter;

// Emitter, required-pattern and temporary files are read to at most this many bytes: an
// emitter row takes about a hundred, so millions of emitters fit, and a device, a /proc file or
// a file that grows while it is read stops there.
constexpr long long kMaxEmitterFileBytes = 256LL << 20;

class c2DArray {
 public:
  c2DArray();
  virtual ~c2DArray();
  c2DArray(const c2DArray&) = delete;
  c2DArray& operator=(const c2DArray&) = delete;

  int ReadData(char* name);
  int ReadData();
  int InitData();
  void DeleteData();
  int InitAngle();
  void DeleteAngle();
  int CalculateDiagrNapr();
  int CalculateDiagrNapr(char* input, char* outputBase);
  int ResizeAngle(double a, double b);
  int NormirovkaDiagrNapr();

  double CalculateRealWQ(double phi);
  double CalculateImageWQ(double phi);
  double CalculateRealWQ_ForKip(double phi);
  double CalculateImageWQ_ForKip(double phi);

  int IsError() const { return bError; }
  const char* GetError() const { return szError; }
  int GetnAngle() const { return nAngle; }
  double GetdAngle(int i);
  double GetdAmplitudeDiagrNapr(int i);
  double GetKnd();
  double GetKnd_dB();
  double GetKip();
  double GetKip_dB();
  int IsCalculateKip() const { return nIzl > nIzlLimit ? 1 : 0; }
  double GetdMax() const { return dMax; }
  double GetdFreqGHz() const { return dFrequence / 1e9; }
  void SetdFrequence(double ghz) { dFrequence = ghz * 1e9; }
  int GetnIzl();
  const char* GetOneExpression() const { return szOneExpression; }
  int SetszOneExpression(char* text);
  int SetIzl(int i, double xmm, double ymm, double amplitude, double phaseDeg);
  int GetIzl(int i, double* xmm, double* ymm, double* amplitude, double* phaseDeg);
  int CopyIzlSector(c2DArray& from, int i);
  int SaveData(char* name);

  // Cache and result files beside the emitter file.
  int IsDirectPatSaveInFile();
  int WriteTemporaryFile();
  int ReadDataFromTempFile();
  int WriteData();
  int WriteData(char* name);
  static long long LastWriteTime(char* name);

  // Deviation tools: perturbed copies of emitter files and the pattern at required angles.
  // The generator is shared by all arrays and starts from a fixed state, so the sequence of
  // perturbations after a start is reproducible; SetRndSeed restarts it.
  static double GetRnd(double a, double b);
  static void SetRndSeed(unsigned seed);
  int MakeDeviation(char* source, char* dest, double dxMm, double dyMm, double amplitudePercent, double phaseDeg);
  int OptimizationInit(char* name, int n);
  int SaveDeviationDirectionalPattern(char* name);

  // A flag that, once set, makes every field sum give 0 at once, so a long computation stops
  // (the caller discards what it computed). Null: never stops.
  static void SetCancelFlag(const std::atomic<int>* flag);
  // An array computed where the user sees its progress and can stop it (the viewer's worker)
  // integrates however long its pattern takes; any other refuses an integration beyond a bound
  // of work, so a window without a Stop button is never held for minutes.
  void SetStoppable(bool stoppable) { bStoppable = stoppable; }
  // Whether the cache, check and result files may live beside the emitter file. Off, the pattern
  // is computed from the emitters every time and nothing is read, written or deleted there.
  void SetFilesBeside(bool allowed) { bFilesBeside = allowed; }
  // Progress of the integration under way (0 of 0 when none runs); read by the progress display.
  std::atomic<int> nIntegrationDone{0};
  std::atomic<int> nIntegrationPoints{0};

  // Members the document and the progress display set or read directly.
  int nUseSector;
  int nAngleDone;
  int bTempWritten;
  int nMinIntegrationPoints;

  const char* GetTempFileName() const { return szTempFileName; }
  const char* GetOutputFileName() const { return szOutputFileName; }
  double GetdPhase(int i) const { return (pdFaza && i >= 0 && i < nAngle) ? pdFaza[i] : 0; }
  double* GetRequiredArray() { return pdRequired; }

 private:
  void SetError(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  bool IsFrozen() const { return bTempWritten && nIzl > nIzlLimit; }
  bool HasGrid() const { return nAngle > 1 && pdAmplitude && pdFaza; }
  bool AllocAngle(int n);
  int ReadFile();
  // The header and rows of the open emitter file; 0 with the error set at the first bad field.
  int ReadRows(FILE* f);
  double FieldSum(double phi, bool image, bool reference);
  // False, with the error set, when integrating over that many points is too much work.
  bool IntegrationWorkFits(int points, bool small, bool factor, double rMax);
  bool HasOneExpression() const;
  bool EvalOneExpression(double phi, double* g, bool assign);
  bool WriteResultFile();
  // Opens the replacing writer on an output file; false with the error set (the writer's reason
  // when the name is a symbolic link).
  bool OpenOutput(QorUserFileWriter& writer, const char* name);
  CString CheckFileName() const;
  bool CheckLine(char* line, size_t size);
  int WriteTemporaryFileBody();

  static const std::atomic<int>* s_pCancel;
  bool bStoppable = false;
  bool bFilesBeside = true;
  char szOneExpression[1000];
  double dKnd;
  double dKip;
  int bIntegrated;
  char szTempFileName[1000];
  char szInputFileName[1000];
  char szOutputFileName[1000];
  char szError[1000];
  double dMax;
  int nIzlLimit;
  int nAngle;
  double* pdAngle;
  double* pdAmplitude;
  double* pdRequired;
  double* pdFaza;
  double dFrequence;
  int bError;
  int nIzl;
  cIzl* pIzl;
};

// The pattern of the emitters of file dat at the angles of the required-pattern file opt,
// written beside the required values into the deviation file dev. On failure returns 0 and
// puts the failing array's text into error.
int CalculatePatternDeviation(char* dat, char* opt, char* dev, CString& error);
