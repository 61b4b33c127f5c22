#include "signal_doc.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "expr_subst.h"
#include "user_file.h"

int s_bQorParseError = 0;

namespace {
// Appends one point, growing the arrays from 4096 points by doubling.
void appendPoint(double t, double v, int* n, int* capacity, double** x, complex** s) {
  if (*n == *capacity) {
    const int grown = *capacity == 0 ? 4096 : *capacity * 2;
    double* nx = new double[grown];
    complex* ns = new complex[grown];
    if (*n) {
      std::memcpy(nx, *x, sizeof(double) * *n);
      std::memcpy(ns, *s, sizeof(complex) * *n);
    }
    delete[] * x;
    delete[] * s;
    *x = nx;
    *s = ns;
    *capacity = grown;
  }
  (*x)[*n] = t;
  (*s)[*n] = complex{v, 0.0};
  ++*n;
}
}  // namespace

void read_KV_output_signal(int* Input1, int* Mod1, int* Input2, int* Mod2, const char* path, complex** values,
                           double** X, int* count, double* curveFreq, double* docFreq, std::string* error,
                           long long maxBytes) {
  *count = 0;
  // The group's position is counted in tokens: a selector no line can hold is refused before that.
  if (*Input1 > kMaxSignalPortGroup) {
    if (error) {
      char text[80];
      std::snprintf(text, sizeof text, "port selector %d is larger than %d", *Input1, kMaxSignalPortGroup);
      *error = text;
    }
    return;
  }
  if (*Input1 < 1) *Input1 = 1;
  if (*Mod1 < 0) *Mod1 = 0;
  if (*Mod1 > 1) *Mod1 = 1;
  *Input2 = 1;
  if (*Mod2 < 0) *Mod2 = 0;
  if (*Mod2 > 1) *Mod2 = 1;
  std::string reason;
  QorFileRefusal refusal = kQorFileOpened;
  FILE* f = QorOpenRegularStream(QorGraphNativePath(path).c_str(), maxBytes, &reason, &refusal);
  if (!f) {
    // A missing file keeps the plain "could not read"; a device, a pipe or a huge file says why.
    if (error && refusal != kQorFileNotOpened) *error = reason;
    return;
  }
  *curveFreq = 1e10;
  double* x = nullptr;
  complex* s = nullptr;
  int n = 0, capacity = 0;
  std::string buffer(CQORMARVODoc::kTextSize, '\0');
  char* line = &buffer[0];
  static const char kFreqKey[] = "#QOR_GROTS_Freq ";
  while (std::fgets(line, CQORMARVODoc::kTextSize, f)) {
    if (line[0] == ' ') {
      s_bQorParseError = 0;
      int step = 0, port = 0;
      double t = 0.0, wave[2] = {0.0, 0.0};
      if (std::sscanf(line, "%d%lg", &step, &t) != 2) s_bQorParseError = 1;
      const int pos = CQORMARVODoc::skip_ntdt_itd(line, *Input1);
      if (pos == 0) {
        s_bQorParseError = 1;
        continue;
      }
      if (std::sscanf(line + pos, "%d%lg%lg", &port, &wave[0], &wave[1]) < 3) {
        s_bQorParseError = 1;
        continue;
      }
      if (s_bQorParseError) continue;
      appendPoint(t, wave[*Mod1 == 0 ? 0 : 1], &n, &capacity, &x, &s);
    } else if (std::strncmp(line, kFreqKey, sizeof kFreqKey - 1) == 0) {
      double v;
      if (std::sscanf(line + sizeof kFreqKey - 1, "%lg", &v) == 1) *docFreq = v;
      *curveFreq = *docFreq;
    }
  }
  // A read that stopped early (the bound reached in a file that grew or reports no size, or a
  // failing disk) gives no curve: the points read so far would be shown as if they were all.
  const bool failed = std::ferror(f) != 0;
  if (failed && error) *error = QorUserFileReadError(f);
  std::fclose(f);
  if (failed || n == 0) {
    delete[] x;
    delete[] s;
    return;
  }
  delete[] * values;
  delete[] * X;
  *values = s;
  *X = x;
  *count = n;
}

int CQORMARVODoc::ReadCurveData(int, int* Input1, int* Mod1, int* Input2, int* Mod2, const char* path, complex** ppS,
                                double** ppX, int* pnPoint, double* pdFreq) {
  read_KV_output_signal(Input1, Mod1, Input2, Mod2, path, ppS, ppX, pnPoint, pdFreq, &m_dFreq, &m_sCurveReadError);
  return *pnPoint > 0;
}

double QorExpressionValueRe(CQORGrExpression& e, int j) {
  return QorExpressionValueWith(e, j, [](const complex& s) { return s.x; });
}
