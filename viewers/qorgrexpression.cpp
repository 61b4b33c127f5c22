/*
 * Splits a task-language expression at its top-level bracket pairs into file names and the literal
 * pieces between them, holds each file's points, and evaluates the expression one point at a time.
 * InitData frees earlier data, counts the pairs into m_nVar and splits the text. The point counts,
 * X arrays and complex arrays start null and are filled through the slots that GetNPoint,
 * GetFreqArray and GetSMatrArray return. Each GetExpressionValue variant sets the evaluator's f to
 * the first file's X at the point; all but the plain one then substitute one transformed value per
 * file and evaluate the text under one CExprLock.
 */
#include "qorgrexpression.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "expr_eval.h"

int g_nQorPhaseUnwrap = 0;

namespace {
const int kTextSize = 10000;

char* dupRange(const char* begin, size_t length) {
  char* s = new char[length + 1];
  std::memcpy(s, begin, length);
  s[length] = 0;
  return s;
}

// Evaluates a text through the task-language reader; false on an evaluator error.
bool evaluate(const char* text, double* value) {
  std::string copy(text);
  return i1nte_atof_1(&copy[0], value) == 0;
}
}  // namespace

CQORGrExpression::CQORGrExpression(const char* expression) : m_sExpression(expression ? expression : "") {}

CQORGrExpression::~CQORGrExpression() { DeleteData(); }

// Counts top-level pairs and stores the count only when all brackets balance:
// "{[a.dat]*2+[b.dat]}" gives 2, "[x[1]]" gives 1, and "]a[" or "[a" give 0 with m_nVar left as it
// was.
int CQORGrExpression::CalcNGraphExpession() {
  const char* s = m_sExpression;
  int depth = 0, count = 0;
  for (; *s; ++s) {
    if (*s == '[') {
      if (depth == 0) ++count;
      ++depth;
    } else if (*s == ']') {
      if (depth == 0) return 0;
      --depth;
    }
  }
  if (depth != 0) return 0;
  m_nVar = count;
  return count;
}

const char* CQORGrExpression::InitData() {
  static const char* const kBad = "Bad_Nvar_or_Bad_Bracket[]";
  // DeleteData must run before the count, because it frees the per-variable arrays by the old
  // m_nVar.
  DeleteData();
  if (m_sExpression.IsEmpty() || CalcNGraphExpession() <= 0) {
    m_nVar = 0;
    return kBad;
  }
  Init1Data();
  return nullptr;
}

// Needs the balanced count already in m_nVar. "{[a.dat]*2+[b.dat]}" gives the pieces "{", "*2+"
// and "}" and the names "a.dat" and "b.dat". Nested brackets stay inside a name, and the text
// after the last "]" becomes the final piece.
int CQORGrExpression::Init1Data() {
  const int n = m_nVar;
  m_pNPoint = new int[n]();
  m_ppS = new complex*[n]();
  m_ppFreq = new double*[n]();
  m_ppFileName = new char*[n]();
  m_nPiece = n + 1;
  m_ppPiece = new char*[m_nPiece]();
  const char* text = m_sExpression;
  size_t cut = 0;
  int depth = 0, piece = 0, var = 0;
  for (size_t k = 0; text[k]; ++k) {
    if (text[k] == '[') {
      if (depth == 0 && piece < m_nPiece) {
        m_ppPiece[piece++] = dupRange(text + cut, k - cut);
        cut = k + 1;
      }
      ++depth;
    } else if (text[k] == ']') {
      if (depth == 1 && var < n) {
        m_ppFileName[var++] = dupRange(text + cut, k - cut);
        cut = k + 1;
      }
      --depth;
    }
  }
  if (piece < m_nPiece) m_ppPiece[piece] = dupRange(text + cut, std::strlen(text + cut));
  return 1;
}

// Pointers are nulled and both counts zeroed, so a second call frees nothing.
void CQORGrExpression::DeleteData() {
  for (int i = 0; i < m_nVar; ++i) {
    if (m_ppS) delete[] m_ppS[i];
    if (m_ppFreq) delete[] m_ppFreq[i];
    if (m_ppFileName) delete[] m_ppFileName[i];
  }
  for (int i = 0; m_ppPiece && i < m_nPiece; ++i) delete[] m_ppPiece[i];
  delete[] m_pNPoint;
  delete[] m_ppS;
  delete[] m_ppFreq;
  delete[] m_ppFileName;
  delete[] m_ppPiece;
  m_pNPoint = nullptr;
  m_ppS = nullptr;
  m_ppFreq = nullptr;
  m_ppFileName = nullptr;
  m_ppPiece = nullptr;
  m_nVar = 0;
  m_nPiece = 0;
}

char* CQORGrExpression::GetFileName(int i) {
  if (i < 0 || i >= m_nVar || !m_ppFileName) return nullptr;
  return m_ppFileName[i];
}

int* CQORGrExpression::GetNPoint(int i) {
  if (i < 0 || i >= m_nVar || !m_pNPoint) return nullptr;
  return &m_pNPoint[i];
}

// Returns the slot itself, so a reader can store a new array in it; null outside the variables or
// before InitData.
double** CQORGrExpression::GetFreqArray(int i) {
  if (i < 0 || i >= m_nVar || !m_ppFreq) return nullptr;
  return &m_ppFreq[i];
}

complex** CQORGrExpression::GetSMatrArray(int i) {
  if (i < 0 || i >= m_nVar || !m_ppS) return nullptr;
  return &m_ppS[i];
}

// Passes with fewer than two variables. Otherwise each count must match the first variable's, and
// X values must agree to a relative 1e-15, with zeros matching exactly: 2 against 2.0000000000001
// differs by 5e-14 and fails.
int CQORGrExpression::IsFreqCorrect() {
  if (m_nVar <= 1) return 1;
  if (!m_pNPoint || !m_ppFreq) return 0;
  const int n = m_pNPoint[0];
  for (int v = 1; v < m_nVar; ++v) {
    if (m_pNPoint[v] != n) return 0;
    if (n < 1) continue;
    if (!m_ppFreq[0] || !m_ppFreq[v]) return 0;
    for (int i = 0; i < n; ++i) {
      const double x0 = m_ppFreq[0][i], x = m_ppFreq[v][i];
      if (x0 == 0.0) {
        if (x != 0.0) return 0;
      } else if (std::fabs((x - x0) / x0) > 1e-15) {
        return 0;
      }
    }
  }
  return 1;
}

bool CQORGrExpression::PointOk(int i) const {
  if (m_nVar < 1 || !m_pNPoint || !m_ppS || !m_ppFreq || !m_ppPiece) return false;
  if (i < 0 || i >= m_pNPoint[0]) return false;
  for (int v = 0; v < m_nVar; ++v)
    if (!m_ppS[v] || !m_ppFreq[v] || m_pNPoint[v] <= i) return false;
  return true;
}

// With pieces "{", "*2+", "}" and values 0.5 and -1, the text is "{(0.5)*2+(-1)}". The parentheses
// keep a negative value from merging with a sign before it. Every failure returns 0.0, just as a
// true zero would.
template <class Transform>
double CQORGrExpression::Evaluate(int i, Transform transform) {
  if (!PointOk(i)) return 0.0;
  // Setting f and evaluating must act as one evaluation on the shared variable table.
  CExprLock lock;
  double value = 0.0;
  if (!SetF(i, &value)) return 0.0;
  std::string text;
  text.reserve(256);
  auto append = [&text](const char* s) {
    const size_t room = kTextSize - 1 - text.size();
    text.append(s, std::min(room, std::strlen(s)));
  };
  append(m_ppPiece[0]);
  for (int v = 0; v < m_nVar; ++v) {
    char number[64];
    std::snprintf(number, sizeof number, "(%.17g)", transform(v, i));
    append(number);
    append(m_ppPiece[v + 1] ? m_ppPiece[v + 1] : "");
  }
  if (!evaluate(text.c_str(), &value)) return 0.0;
  return value;
}

bool CQORGrExpression::SetF(int i, double* value) {
  char setF[64];
  std::snprintf(setF, sizeof setF, "{f=(%.17g)}", m_ppFreq[0][i]);
  return evaluate(setF, value);
}

// Returns the evaluator's value for the assignment of f alone; no file value is substituted.
double CQORGrExpression::GetExpressionValue(int i) {
  if (!PointOk(i)) return 0.0;
  double value = 0.0;
  return SetF(i, &value) ? value : 0.0;
}

double CQORGrExpression::GetExpressionValueSM(int i) {
  return Evaluate(i, [this](int v, int j) { return cabsv(m_ppS[v][j]); });
}

double CQORGrExpression::GetExpressionValueL(int i) {
  return Evaluate(i, [this](int v, int j) { return -20.0 * std::log10(cabsv(m_ppS[v][j])); });
}

double CQORGrExpression::GetExpressionValueK(int i) {
  return Evaluate(i, [this](int v, int j) {
    const double m = cabsv(m_ppS[v][j]);
    // Near magnitude 1 the denominator nears zero, so a fixed large value is used instead; m = 0.5
    // gives 3.
    if (std::fabs(m - 1.0) < 1e-4) return 19999.0000000022;
    return (1.0 + m) / (1.0 - m);
  });
}

double CQORGrExpression::GetExpressionValueSFR(int i) {
  return Evaluate(i, [this](int v, int j) { return GetCPhase(v, j); });
}

double CQORGrExpression::GetExpressionValueSFD(int i) {
  return Evaluate(i, [this](int v, int j) { return GetCPhase(v, j) * 57.29577951309679; });
}

// Walks from point 0 to j on every call, so unwrapping a whole curve takes time quadratic in its
// points. Under rule 1, phases 3.0 then -3.0 jump by -6.0, turns becomes -1 and the result is
// about 3.28. Under the other rule, 0.1 then 0.2 count one turn, giving 0.2 minus 2 pi.
double CQORGrExpression::GetCPhase(int v, int j) {
  if (v < 0 || v >= m_nVar || !m_ppS || !m_pNPoint || !m_ppS[v]) return 0.0;
  if (j < 0 || j >= m_pNPoint[v]) return 0.0;
  double previous = cphase(m_ppS[v][0]);
  if (j == 0) return previous;
  int turns = 0;
  double p = previous;
  for (int k = 1; k <= j; ++k) {
    p = cphase(m_ppS[v][k]);
    if (g_nQorPhaseUnwrap == 1) {
      if (p - previous > 3.141592653589) ++turns;
      if (p - previous < -3.141592653589) --turns;
    } else if (p > previous) {
      ++turns;
    }
    previous = p;
  }
  return p - turns * 6.283185307178;
}
