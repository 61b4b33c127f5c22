// Single-frequency S-matrix column from the port signals of one ".t" file: the rows inside
// a time window are fitted pair by pair to a sine of the file's frequency, the phasors are
// averaged, divided by the incident phasor of the excited input and filed into a ".s" file.
#pragma once

#include "core_types.h"
#include "sfile.h"

class CQorSMatrix {
 public:
  CQorSMatrix();
  virtual ~CQorSMatrix();

  void ReadTFile(CString tFileName, double tmin, double tmax);
  void MakeSmatrix();
  void Save(CString sFile, double frequency);

  void CalcNPoint();
  void CalcNInput();
  void AllocTArray();
  void ReadTArray();
  // Parses the Up/Uo values of one data row into the array at cursor; one number of text.
  int readTsignal(double* cursor, const char* row);
  int readTsignalOne(double* value, const char* text);

  void TtoS();
  void TtoSOneInput(int i);
  int TtoSOneInputOnePoint(_complex& sum, double u1, double t1, double u2, double t2);
  void SetnLineInSMatrix();
  int IsInputExcite(int i);

  double GetTime(const char* row);
  int GetNumbersInLine(const char* row);
  int skip_blank(const char* text);
  int skip_number(const char* text);

  void DeleteData();
  void PutErrorMessage(CString text);
  int IsError() const { return bError; }
  CString GetErrorMessage() const { return errorMessage; }

  int nLineInSMatrix;
  CString sFileName;
  _complex* pSmatrix;
  double* pdTsignal;
  double* pdTime;
  CString errorMessage;
  CString warningMessage;
  CString TFileName;
  double Tmin;
  double Tmax;
  double dFreq;
  int bError;
  int nInput;
  int nPoint;

 private:
  void ReleaseArrays();
  // The set-up checks of a step, its name in front of each text: the column (when asked),
  // at least minPoints rows, input below nInput (nInput >= 1 when input < 0), the arrays.
  bool NotReady(const char* step, bool column, int minPoints, int input, bool time);
  // Average phasor of one wave (0: Up, 1: Uo) of input i over all row pairs; counted pairs out.
  _complex AveragePhasor(int i, int wave, int* counted);
  CQorSMatrix(const CQorSMatrix&) = delete;
  CQorSMatrix& operator=(const CQorSMatrix&) = delete;
};

class CQorTtoS {
 public:
  CQorTtoS();
  virtual ~CQorTtoS();

  void TtoS(CString tFileName, CString sFileName, double tmin, double tmax, double frequency);
  void TtoS();
  void MakeSmatrixFromFileT();
  void SaveSmatrixToFileS();
  void DeleteData();
  int IsError() const { return bError; }
  CString GetErrorMessage() const { return errorMessage; }

  CQorSMatrix matrix;
  CString sFileName;
  CString TFileName;
  CString errorMessage;
  double Tmin;
  double Tmax;
  double dFreq;
  int bError;

 private:
  // Copies an error of matrix; true when one is set.
  bool TakeError();
};
