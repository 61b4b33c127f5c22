// The S-matrix viewer's build of the graph view's plotted values (compiled in place of the
// framework's values file): elements over frequency as VSWR, loss, |S| or phase on GHz, MHz,
// kHz, Hz or the document's user axis, the legend with the four selectors, and the Y caption as
// the statistics text; its logical points are every point of a curve, with no reduced lists.
#include <type_traits>
#include <vector>

#include "graph_viewer_view.h"
#include "smatrix_prep.h"

// X type 4 is captioned by the document's user axis once the view has its document.
QorAxisName* QorNewXAxisNames() { return QorNewCaptionTable(QorSmatrixXCaptions("")); }
QorAxisName* QorNewYAxisNames() { return QorNewCaptionTable(QorSmatrixYCaptions()); }

void CQORMARVOView::PrepareDoubleGraph() {
  QorPrepareViewValues(*this, [this](CQORMARVODoc& doc, QorPlotWindow* w, std::vector<QorPlotCurve>* curves) {
    QorSmatrixPrepare(doc, m_nXType, m_nYType, doc.dXAxiesUnit, w, curves);
  });
}

void CQORMARVOView::OnDrawGraph3(CDC* dc, int n) {
  CQORMARVODoc* doc = GetDocument();
  if (n >= doc->m_nGraph || !doc->m_pGraph[n].DrawFlag) return;
  const QOR_GR_DOC1& g = doc->m_pGraph[n];
  CString text;
  text.Format("- %s - %d %d %d %d", QorLegendName(g.GraphicsName).GetString(), g.Input1, g.Mod1, g.Input2, g.Mod2);
  const int missing = (size_t)n < doc->m_nNotComputed.size() ? doc->m_nNotComputed[(size_t)n] : 0;
  if (missing > 0 && g.nPoint > 0) {
    CString note;
    note.Format(" (not computed in this file at %d of %d frequencies)", missing, missing + g.nPoint);
    text += note;
  }
  DrawLegendEntry(dc, n, text);
}

void CQORMARVOView::PutStatistics1() { PutStatistics(QorViewText(YAxisName())); }

void CQORMARVOView::PrepareLogGraph() {
  CQORMARVODoc* doc = GetDocument();
  if (!m_bDataReady || !m_pGraphValues || !doc) return;
  const int n = m_nGraphValues < doc->m_nGraph ? m_nGraphValues : doc->m_nGraph;
  const QorPlotWindow w = QorViewWindow(*this);
  for (int i = 0; i < n; ++i) {
    QorGraphValues& v = m_pGraphValues[i];
    if (!doc->m_pGraph[i].DrawFlag || v.nPoint < 1) continue;  // keeps its logical points
    QorPlotCurve curve;
    for (int k = 0; k < v.nPoint; ++k) {
      curve.x.push_back(v.pXY[k].x);
      curve.y.push_back(v.pXY[k].y);
    }
    std::vector<QorLogPoint> points;
    v.nVisible = QorSmatrixLogPoints(curve, w, m_nLeft, m_nTop, m_nRight, m_nBottom, &points);
    for (int k = 0; k < v.nPoint; ++k) {
      v.pLP[k].x = points[k].x;
      v.pLP[k].y = points[k].y;
    }
  }
  // The framework draws the drawing lists: here every logical point of a drawn curve, with the
  // count inside the X window spacing the markers.
  FreeDrawnRecords();
  m_pGraphDrawn = new QorGraphDrawn[m_nGraphValues];
  m_nGraphDrawn = m_nGraphValues;
  for (int i = 0; i < m_nGraphValues; ++i) {
    QorGraphDrawn& d = m_pGraphDrawn[i];
    const QorGraphValues& v = m_pGraphValues[i];
    const bool shown = i < n && doc->m_pGraph[i].DrawFlag && v.nPoint > 0;
    d.nKept = shown ? v.nPoint : 0;
    d.nStride = shown ? v.nVisible : 0;
    d.pKept = d.nKept ? new std::remove_pointer<decltype(d.pKept)>::type[d.nKept] : nullptr;
    for (int k = 0; k < d.nKept; ++k) {
      d.pKept[k].x = v.pLP[k].x;
      d.pKept[k].y = v.pLP[k].y;
    }
  }
}
