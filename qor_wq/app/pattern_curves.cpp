// Pattern curves of the pattern viewer's document: every curve line names an emitter file, whose
// normalised directional pattern over the document's angle range is the curve.
#include <cstdio>
#include <cstring>
#include <string>

#include <QDir>
#include <QFileInfo>

#include "pattern_curves.h"
#include "qormarvoview.h"

namespace {
const double kDegree = 3.141592653589 / 180;

// Whether a file's folder is, links resolved, the document's folder or one below it: only there
// may the pattern's cache and result files be written beside it.
bool inDocumentFolder(const std::string& file, const std::string& folder) {
  const QString where = QDir(QFileInfo(QString::fromLocal8Bit(file.c_str())).absolutePath()).canonicalPath();
  const QString root = QDir(QString::fromLocal8Bit(folder.c_str())).canonicalPath();
  if (where.isEmpty() || root.isEmpty()) return false;
  return where == root || where.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// Normalises the selectors in place and hands the sector switch to the curve's array.
void normalise(c2DArray& array, int* input1, int* mod1, int* input2, int* mod2) {
  if (*input1 <= 0) *input1 = 1;
  array.nUseSector = *mod1 ? 1 : 0;
  *input2 = 1;
  if (*mod2 < 0) *mod2 = 0;
  if (*mod2 > 1) *mod2 = 1;
  if (*mod1 > 1) *mod1 = 1;
}

void angleRange(const CQORMARVODoc& doc, double* a, double* b) {
  *a = doc.m_Xmin;
  *b = doc.m_Xmax;
  if (doc.m_nXType == 1) {
    *a *= kDegree;
    *b *= kDegree;
  }
}

// The pattern of the array's grid into fresh arrays of the curve.
void takePattern(c2DArray& array, complex** y, double** x, int* count) {
  const int m = array.GetnAngle();
  if (m <= 0) return;
  delete[] *y;
  delete[] *x;
  *y = new complex[m];
  *x = new double[m];
  for (int i = 0; i < m; ++i) {
    (*x)[i] = array.GetdAngle(i);
    (*y)[i] = complex{array.GetdAmplitudeDiagrNapr(i), 0.0};
  }
  *count = m;
}
}  // namespace

int CQORMARVODoc::ReadCurveData(int n, int* input1, int* mod1, int* input2, int* mod2, const char* path, complex** y,
                                double** x, int* count, double*) {
  *count = 0;
  if (!m_pPatterns || n < 0 || n >= m_nGraph) return 0;
  c2DArray& array = m_pPatterns[n];
  normalise(array, input1, mod1, input2, mod2);
  c2DArray::SetCancelFlag(&g_lQorWqCalcCancel);
  array.SetStoppable(true);  // read by the worker, under the progress dialog and its Stop button
  array.SetFilesBeside(inDocumentFolder(path, DocFolder()));
  if (g_lQorWqCalcCancel) {
    put_error_messege("Calculation cancelled");
    return 0;
  }
  std::string file = path;
  std::string base = file + "~~tempDia";
  array.CalculateDiagrNapr(&file[0], &base[0]);
  if (g_lQorWqCalcCancel) {
    put_error_messege("Calculation cancelled");
    return 0;
  }
  if (array.IsError()) return 0;
  double a, b;
  angleRange(*this, &a, &b);
  array.ResizeAngle(a, b);
  if (array.IsError() || g_lQorWqCalcCancel) {
    if (g_lQorWqCalcCancel) put_error_messege("Calculation cancelled");
    return 0;
  }
  takePattern(array, y, x, count);
  m_dFreq = m_pPatterns[0].GetdFreqGHz() * 1e9;
  return *count;
}

void QorWqReadDocFile_1(CQORMARVODoc* doc) {
  double a, b;
  angleRange(*doc, &a, &b);
  for (int n = 0; n < doc->m_nGraph && doc->m_pGraph && doc->m_pPatterns; ++n) {
    QOR_GR_DOC1& g = doc->m_pGraph[n];
    c2DArray& array = doc->m_pPatterns[n];
    g.nPoint = 0;
    normalise(array, &g.Input1, &g.Mod1, &g.Input2, &g.Mod2);
    if (!array.IsError()) {
      array.ResizeAngle(a, b);
      const int m = array.GetnAngle();
      if (!array.IsError() && m > 0 && g.pX && g.pS) {
        for (int i = 0; i < m; ++i) {
          g.pX[i] = array.GetdAngle(i);
          g.pS[i] = complex{array.GetdAmplitudeDiagrNapr(i), 0.0};
        }
        g.nPoint = m;
      }
    }
    if (g.nPoint <= 0) {
      if (array.IsError())
        std::snprintf(g.GraphicsName, CQORMARVODoc::kTextSize, "Error_when_read_%s:_%s", g.TFileName, array.GetError());
      else
        std::snprintf(g.GraphicsName, CQORMARVODoc::kTextSize, "Error_when_read_%s", g.TFileName);
    }
  }
}

void CQORMARVOView::ReadDocFileW_1() {
  if (g_lQorWqCalcRunning || !GetDocument()) return;
  QorWqReadDocFile_1(GetDocument());
  RebuildValueRecords();
}
