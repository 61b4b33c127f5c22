// The signal viewer's build of the graph view's plotted values (compiled in place of the
// framework's values file): port signals over time or step number as signal, envelope, VSWR,
// loss or phase, the legend with the port and wave, and the statistics text with the frequency.
#include <vector>

#include "graph_viewer_view.h"
#include "signal_prep.h"

QorAxisName* QorNewXAxisNames() { return QorNewCaptionTable(QorSignalXCaptions()); }
QorAxisName* QorNewYAxisNames() { return QorNewCaptionTable(QorSignalYCaptions()); }

void CQORMARVOView::PrepareDoubleGraph() {
  CQORMARVODoc* doc = GetDocument();
  if (!m_bDataReady || !m_pGraphValues || !doc) return;
  PutStatistics1();
  std::vector<QorPlotCurve> curves;
  QorPlotWindow w = QorViewWindow(*this);
  QorSignalPrepare(*doc, m_nXType, m_nYType, &w, &curves);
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
  text.Format(g.Mod1 == 0 ? "- %s - %d falling" : "- %s - %d scattering", g.GraphicsName, g.Input1);
  VTextOut(dc, x2 + 400, (int)(-700 * (n + 0.5)), text);
}

void CQORMARVOView::PutStatistics1() {
  CString text;
  text.Format("%s; Freq=%lg GHz", QorViewText(YAxisName()).GetString(), GetDocument() ? GetDocument()->m_dFreq / 1e9 : 0.0);
  PutStatistics(text);
}
