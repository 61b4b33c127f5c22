// The graph view's logical points with reduced drawing lists: the points of each drawn curve
// inside the X window, without the interior points of horizontal runs. A viewer that draws every
// point compiles its own file in place of this one (target qor_graphview_logical).
#include <type_traits>

#include "qormarvoview.h"

void CQORMARVOView::PrepareLogGraph() {
  CQORMARVODoc* doc = GetDocument();
  if (!m_bDataReady || !m_pGraphValues || !doc) return;
  const int n = m_nGraphValues < doc->m_nGraph ? m_nGraphValues : doc->m_nGraph;
  for (int i = 0; i < n; ++i) {
    QorGraphValues& v = m_pGraphValues[i];
    v.nVisible = 0;
    if (!doc->m_pGraph[i].DrawFlag || v.nPoint < 1) continue;
    int firstIn = -1;
    for (int k = 0; k < v.nPoint; ++k)
      if (v.pXY[k].x >= m_dXmin) {
        firstIn = k;
        break;
      }
    for (int k = 0; k < v.nPoint; ++k) {
      const double x = v.pXY[k].x;
      int lx = DoublXCordToLX(x), ly = DoublYCordToLY(v.pXY[k].y);
      if (x < m_dXmin) {
        if (k > 0) {
          lx = v.pLP[k - 1].x;
          ly = v.pLP[k - 1].y;
        } else if (firstIn >= 0) {
          lx = DoublXCordToLX(v.pXY[firstIn].x);
          ly = DoublYCordToLY(v.pXY[firstIn].y);
        }
      } else if (x > m_dXmax && k > 0) {
        lx = v.pLP[k - 1].x;
        ly = v.pLP[k - 1].y;
      }
      v.pLP[k].x = lx;
      v.pLP[k].y = ly;
    }
  }
  // Keep rule: interior points of a horizontal run at one logical y are dropped.
  auto kept = [&](const QorGraphValues& v, int k, bool haveKept) {
    const double x = v.pXY[k].x;
    if (!(x >= m_dXmin && x <= m_dXmax)) return false;
    if (!haveKept) return true;
    if (k + 1 >= v.nPoint || !(v.pXY[k + 1].x < m_dXmax)) return true;
    if (k == 0) return true;
    return !(v.pLP[k].y == v.pLP[k - 1].y && v.pLP[k].y == v.pLP[k + 1].y);
  };
  for (int i = 0; i < n; ++i) {
    QorGraphValues& v = m_pGraphValues[i];
    if (!doc->m_pGraph[i].DrawFlag) continue;
    bool haveKept = false;
    for (int k = 0; k < v.nPoint; ++k)
      if (kept(v, k, haveKept)) {
        ++v.nVisible;
        haveKept = true;
      }
  }
  FreeDrawnRecords();
  m_pGraphDrawn = new QorGraphDrawn[m_nGraphValues];
  m_nGraphDrawn = m_nGraphValues;
  for (int i = 0; i < m_nGraphValues; ++i) {
    QorGraphDrawn& d = m_pGraphDrawn[i];
    QorGraphValues& v = m_pGraphValues[i];
    const bool shown = i < n && doc->m_pGraph[i].DrawFlag;
    if (!shown) v.nVisible = 0;
    d.nKept = d.nStride = v.nVisible;
    d.pKept = d.nKept ? new std::remove_pointer<decltype(d.pKept)>::type[d.nKept] : nullptr;
    if (!shown) continue;
    int w = 0;
    bool haveKept = false;
    for (int k = 0; k < v.nPoint && w < d.nKept; ++k)
      if (kept(v, k, haveKept)) {
        d.pKept[w].x = v.pLP[k].x;
        d.pKept[w].y = v.pLP[k].y;
        ++w;
        haveKept = true;
      }
  }
}
