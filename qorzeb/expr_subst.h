// Value of an expression curve at one point with every file variable written as a number that
// the caller derives from the variable's sample (its real part, its phase taken alone, ...).
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "expr_eval.h"
#include "qorgrexpression.h"

// 0.0 unless every variable has its arrays and a sample j; f is set to the first variable's X
// value at j first; an evaluator error gives 0.0.
template <class Value>
double QorExpressionValueWith(CQORGrExpression& e, int j, Value value) {
  if (e.m_nVar < 1 || !e.m_pNPoint || !e.m_ppS || !e.m_ppFreq || !e.m_ppPiece) return 0.0;
  if (j < 0 || j >= e.m_pNPoint[0]) return 0.0;
  for (int v = 0; v < e.m_nVar; ++v)
    if (!e.m_ppS[v] || !e.m_ppFreq[v] || j >= e.m_pNPoint[v]) return 0.0;
  // Setting f and evaluating act as one evaluation on the shared variable table.
  CExprLock lock;
  char setF[64];
  std::snprintf(setF, sizeof setF, "{f=(%.17g)}", e.m_ppFreq[0][j]);
  double result = 0.0;
  if (i1nte_atof_1(setF, &result) != 0) return 0.0;
  const size_t limit = 9999;
  std::string text;
  auto append = [&text, limit](const char* s) {
    const size_t room = limit - std::min(limit, text.size());
    text.append(s, std::min(room, std::strlen(s)));
  };
  append(e.m_ppPiece[0] ? e.m_ppPiece[0] : "");
  for (int v = 0; v < e.m_nVar; ++v) {
    char number[64];
    std::snprintf(number, sizeof number, "(%.17g)", value(e.m_ppS[v][j]));
    append(number);
    append(v + 1 < e.m_nPiece && e.m_ppPiece[v + 1] ? e.m_ppPiece[v + 1] : "");
  }
  if (i1nte_atof_1(&text[0], &result) != 0) return 0.0;
  return result;
}
