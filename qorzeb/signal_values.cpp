// The signal viewer's build of the graph view's plotted values (compiled in place of the
// framework's values file): port signals over time or step number as signal, envelope, VSWR,
// loss or phase, the legend with the port and wave, and the statistics text with the frequency.
#include <vector>

#include "graph_viewer_view.h"
#include "signal_prep.h"

QorAxisName* QorNewXAxisNames() { return QorNewCaptionTable(QorSignalXCaptions()); }
QorAxisName* QorNewYAxisNames() { return QorNewCaptionTable(QorSignalYCaptions()); }

void CQORMARVOView::PrepareDoubleGraph() {
  QorPrepareViewValues(*this, [this](CQORMARVODoc& doc, QorPlotWindow* w, std::vector<QorPlotCurve>* curves) {
    QorSignalPrepare(doc, m_nXType, m_nYType, w, curves);
  });
}

void CQORMARVOView::OnDrawGraph3(CDC* dc, int n) {
  CQORMARVODoc* doc = GetDocument();
  if (n >= doc->m_nGraph || !doc->m_pGraph[n].DrawFlag) return;
  const QOR_GR_DOC1& g = doc->m_pGraph[n];
  CString text;
  text.Format(g.Mod1 == 0 ? "- %s - %d falling" : "- %s - %d scattering", QorLegendName(g.GraphicsName).GetString(), g.Input1);
  DrawLegendEntry(dc, n, text);
}

void CQORMARVOView::PutStatistics1() {
  CString text;
  text.Format("%s; Freq=%lg GHz", QorViewText(YAxisName()).GetString(), GetDocument() ? GetDocument()->m_dFreq / 1e9 : 0.0);
  PutStatistics(text);
}
