// Expression curve of the graph viewers: a task-language expression over data files, each file
// named in a top-level "[...]" pair, e.g. "{[a.dat]*2+[b.dat]}". The evaluator variable f holds
// the X value of the point evaluated.
#pragma once

#include "cmplxall.h"
#include "core_types.h"

// Phase unwrapping rule of the expressions: 1 the threshold rule, any other value counts every
// rise between neighbouring points as a turn.
extern int g_nQorPhaseUnwrap;

class CQORGrExpression {
 public:
  explicit CQORGrExpression(const char* expression);
  virtual ~CQORGrExpression();

  // Null on success, else "Bad_Nvar_or_Bad_Bracket[]".
  const char* InitData();
  int Init1Data();
  int CalcNGraphExpession();
  void DeleteData();

  int GetNVar() const { return m_nVar; }
  char* GetFileName(int i);
  int* GetNPoint(int i);
  double** GetFreqArray(int i);
  complex** GetSMatrArray(int i);
  int IsFreqCorrect();

  double GetExpressionValue(int i);
  double GetExpressionValueSM(int i);
  double GetExpressionValueL(int i);
  double GetExpressionValueK(int i);
  double GetExpressionValueSFD(int i);
  double GetExpressionValueSFR(int i);
  double GetCPhase(int v, int j);

  int* m_pNPoint = nullptr;
  complex** m_ppS = nullptr;
  double** m_ppFreq = nullptr;
  CString m_sExpression;
  int m_nPiece = 0;
  int m_nVar = 0;
  char** m_ppPiece = nullptr;
  char** m_ppFileName = nullptr;

 private:
  CQORGrExpression(const CQORGrExpression&) = delete;
  CQORGrExpression& operator=(const CQORGrExpression&) = delete;

  bool PointOk(int i) const;
  // Sets the evaluator variable f to the X value of point i; false on an evaluator error.
  bool SetF(int i, double* value);
  // Value of the expression at point i with every variable replaced by transform(v, i).
  template <class Transform>
  double Evaluate(int i, Transform transform);
};
