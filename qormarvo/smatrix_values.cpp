// The S-matrix viewer's build of the graph view's plotted values (compiled in place of the
// framework's values file): elements over frequency as VSWR, loss, |S| or phase on GHz, MHz,
// kHz, Hz or the document's user axis, the legend with the four selectors, and the Y caption as
// the statistics text.
#include <vector>

#include "graph_viewer_view.h"
#include "smatrix_prep.h"

// X type 4 is captioned by the document's user axis once the view has its document.
QorAxisName* QorNewXAxisNames() { return QorNewCaptionTable(QorSmatrixXCaptions("")); }
QorAxisName* QorNewYAxisNames() { return QorNewCaptionTable(QorSmatrixYCaptions()); }

void CQORMARVOView::PrepareDoubleGraph() {
  CQORMARVODoc* doc = GetDocument();
  if (!m_bDataReady || !m_pGraphValues || !doc) return;
  PutStatistics1();
  std::vector<QorPlotCurve> curves;
  QorPlotWindow w = QorViewWindow(*this);
  QorSmatrixPrepare(*doc, m_nXType, m_nYType, doc->dXAxiesUnit, &w, &curves);
  QorSetViewWindow(*this, w);
  QorStorePlotted(*this, curves);
}

void CQORMARVOView::OnDrawGraph3(CDC* dc, int n) {
  CQORMARVODoc* doc = GetDocument();
  if (n >= doc->m_nGraph || !doc->m_pGraph[n].DrawFlag) return;
  const QOR_GR_DOC1& g = doc->m_pGraph[n];
  const int x1 = (int)(1.1 * m_nRight), x2 = (int)(1.15 * m_nRight);
  DrawLegendSample(dc, n, x1, x2, -(n + 1) * 700);
  CString text;
  text.Format("- %s - %d %d %d %d", g.GraphicsName, g.Input1, g.Mod1, g.Input2, g.Mod2);
  VTextOut(dc, x2 + 400, (int)(-700 * (n + 0.5)), text);
}

void CQORMARVOView::PutStatistics1() { PutStatistics(YAxisName()); }
