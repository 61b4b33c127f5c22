#include "smatrix_doc.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "expr_subst.h"
#include "user_file.h"
#include "s_remt.h"
#include "win_app.h"

namespace {
const double kDegree = 57.29577951309679;

// An element that no step computed: the ".s" writer starts every element of a matrix with the
// largest single-precision value in both parts and replaces only the columns it calculates.
bool NotComputed(const complex& s) {
  const double kMarker = 3.4028234663852886e38;
  return s.x == kMarker && s.y == kMarker;
}

// Drops the points whose element was not computed; returns how many were dropped.
int DropNotComputed(complex* values, double* x, int* count) {
  int kept = 0;
  for (int k = 0; k < *count; ++k) {
    if (NotComputed(values[k])) continue;
    values[kept] = values[k];
    x[kept] = x[k];
    ++kept;
  }
  const int dropped = *count - kept;
  *count = kept;
  return dropped;
}

std::string docFolder(const CQORMARVODoc& doc) {
  const std::string& p = doc.GetPathName();
  const size_t cut = p.find_last_of("/\\");
  return cut == std::string::npos ? p : p.substr(0, cut);
}

// The curve token inside the path the framework built: after the document folder and its
// separator, or the whole path for a token used as it stands.
std::string tokenOf(const CQORMARVODoc& doc, const std::string& path) {
  const std::string folder = docFolder(doc);
  if (!folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
      (path[folder.size()] == '/' || path[folder.size()] == '\\'))
    return path.substr(folder.size() + 1);
  return path;
}
}  // namespace

void ReadInputModeFromFileName(CString* name, const char* token, int* Input1, int* Mod1, int* Input2, int* Mod2) {
  *Input1 = *Mod1 = *Input2 = *Mod2 = -1;
  *name = token;
  if (token[0] != '*') return;
  const char* second = std::strchr(token + 1, '*');
  if (!second) return;
  *name = second + 1;
  int v[4];
  if (std::sscanf(token + 1, "%d;%d;%d;%d;", &v[0], &v[1], &v[2], &v[3]) != 4) return;
  *Input1 = v[0];
  *Mod1 = v[1];
  *Input2 = v[2];
  *Mod2 = v[3];
}

int CQORMARVODoc::ReadCurveData(int n, int* Input1, int* Mod1, int* Input2, int* Mod2, const char* path,
                                complex** ppS, double** ppX, int* pnPoint, double*) {
  *pnPoint = 0;
  if (n >= 0 && (size_t)n >= m_nNotComputed.size()) m_nNotComputed.resize((size_t)n + 1, 0);
  if (n >= 0) m_nNotComputed[(size_t)n] = 0;
  std::string file(path);
  const std::string token = tokenOf(*this, file);
  int sel[4] = {*Input1, *Mod1, *Input2, *Mod2};
  if (!token.empty() && token[0] == '*') {
    CString name;
    int p[4];
    ReadInputModeFromFileName(&name, token.c_str(), &p[0], &p[1], &p[2], &p[3]);
    if (p[0] >= 0 && p[1] >= 0 && p[2] >= 0 && p[3] >= 0) std::memcpy(sel, p, sizeof sel);
    file = token.size() == file.size() ? std::string(name) : docFolder(*this) + "/" + std::string(name);
  }
  // A data file is read only when it is a regular file of a sane size; the cause of a refusal
  // becomes the curve's error.
  std::string reason;
  QorFileRefusal refusal = kQorFileOpened;
  QorCheckUserFile(QorGraphNativePath(file.c_str()).c_str(), kMaxSMatrixSourceBytes, &reason, &refusal);
  if (refusal == kQorFileNotRegular || refusal == kQorFileTooLarge) {
    m_sCurveReadError = reason;
    return 0;
  }
  complex* values = nullptr;
  double* x = nullptr;
  int count = 0;
  QorSMatrixClearLastError();
  read_S_matrix_element(&sel[0], &sel[1], &sel[2], &sel[3], CString(file.c_str()), &values, &x, &count);
  if (count < 1) {
    // The library's reason names the file and, in a damaged one, the block or value at fault; a
    // file read to its bound says so.
    m_sCurveReadError = QorSMatrixSourceReadError();
    if (m_sCurveReadError.empty()) m_sCurveReadError = QorSMatrixLastError();
    int port = 0, mode = 0;
    if (m_sCurveReadError.empty() && QorSMatrixMissingMode(&port, &mode)) {
      char reason[160];
      std::snprintf(reason, sizeof reason, "element %d %d %d %d is not in this file (port %d has no mode %d)", sel[0],
                    sel[1], sel[2], sel[3], port, mode);
      m_sCurveReadError = reason;
    }
    Free_S_matrix_element(&values, &x);
    return 0;
  }
  const int dropped = DropNotComputed(values, x, &count);
  if (count < 1) {
    char reason[160];
    std::snprintf(reason, sizeof reason,
                  "element %d %d %d %d was not computed in this file (no step excited port %d, mode %d)", sel[0],
                  sel[1], sel[2], sel[3], sel[2], sel[3]);
    m_sCurveReadError = reason;
    Free_S_matrix_element(&values, &x);
    return 0;
  }
  if (n >= 0) m_nNotComputed[(size_t)n] = dropped;
  delete[] * ppS;
  delete[] * ppX;
  *ppS = values;
  *ppX = x;
  *pnPoint = count;
  *Input1 = sel[0];
  *Mod1 = sel[1];
  *Input2 = sel[2];
  *Mod2 = sel[3];
  return 1;
}

int QorMarvoWriteDocFile(CQORMARVODoc& doc) {
  for (QOR_GR_DOC1& slot : doc.m_GrDefault) slot.nPointColor = doc.m_sDrawPointColor;
  return doc.WriteDocFile();
}

double QorExpressionValueSFR_User(CQORGrExpression& e, int j) {
  return QorExpressionValueWith(e, j, [](const complex& s) { return cphase(s); });
}

double QorExpressionValueSFD_User(CQORGrExpression& e, int j) {
  return QorExpressionValueWith(e, j, [](const complex& s) { return cphase(s) * kDegree; });
}

double QorCPhase_User(CQORGrExpression& e, int i, int j) {
  if (i < 0 || i >= e.m_nVar || !e.m_pNPoint || !e.m_ppS || !e.m_ppS[i]) return 0.0;
  if (j < 0 || j >= e.m_pNPoint[0] || j >= e.m_pNPoint[i]) return 0.0;
  return cphase(e.m_ppS[i][j]);
}
