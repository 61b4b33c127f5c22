#include "graph_viewer_view.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QObject>

#include <cstdio>
#include <string>

#include "common_dialogs.h"
#include "win_app.h"

namespace {
const char kSection[] = QOR_GRAPH_PROFILE_KEY;
}

void CQorGraphViewerView::SetCaptions(const std::vector<QorCaption>& x, const std::vector<QorCaption>& y) {
  auto table = [](const std::vector<QorCaption>& from) {
    QorAxisName* t = new QorAxisName[from.size()];
    for (size_t k = 0; k < from.size(); ++k) {
      t[k].nId = from[k].nType;
      std::snprintf(t[k].szName, sizeof t[k].szName, "%s", from[k].sName);
    }
    return t;
  };
  delete[] m_pXAxisNames;
  delete[] m_pYAxisNames;
  m_pXAxisNames = table(x);
  m_pYAxisNames = table(y);
}

void CQorGraphViewerView::QorBuildMessageMap(MfcMessageMap& map) {
  CQORMARVOView::QorBuildMessageMap(map);
  map.commands[ID_EDIT_GRAPHICSPARAMETERS] = [this] { OnEditGraphicsparametersSignal(); };
  map.commands[ID_EDIT_DOCUMENT] = [this] { OnEditDocumentSignal(); };
  map.commands[ID_EDIT_ADDCHARACTERISTICS] = [this] { OnEditAddcharacteristicsSignal(); };
  map.commands[ID_FILE_SAVE_AS] = [this] { OnFileSaveAsSignal(); };
}

QorPlotWindow CQorGraphViewerView::Window() const {
  QorPlotWindow w;
  w.Xmin = m_dXmin;
  w.Xmax = m_dXmax;
  w.Ymin = m_dYmin;
  w.Ymax = m_dYmax;
  w.nAFlagX = m_nAFlagX;
  w.nAFlagY = m_nAFlagY;
  return w;
}

void CQorGraphViewerView::SetWindow(const QorPlotWindow& w) {
  m_dXmin = w.Xmin;
  m_dXmax = w.Xmax;
  m_dYmin = w.Ymin;
  m_dYmax = w.Ymax;
}

void CQorGraphViewerView::StorePlotted(const std::vector<QorPlotCurve>& curves) {
  CQORMARVODoc* doc = GetDocument();
  for (int i = 0; i < m_nGraphValues && i < (int)curves.size(); ++i) {
    QorGraphValues& v = m_pGraphValues[i];
    const QorPlotCurve& c = curves[i];
    if (!doc->m_pGraph[i].DrawFlag) continue;
    for (int k = 0; k < v.nPoint && k < (int)c.x.size(); ++k) {
      v.pXY[k].x = c.x[k];
      v.pXY[k].y = c.y[k];
    }
  }
}

void CQorGraphViewerView::Redraw() {
  PrepareSignalGraph();
  UpdateWindow();
}

void CQorGraphViewerView::OnDraw(CDC* dc) {
  CQORMARVODoc* doc = GetDocument();
  if (!doc || !dc) return;
  if (!m_bDataReady || doc->m_sError[0] || g_lQorWqCalcRunning) {
    CQORMARVOView::OnDraw(dc);  // the error text, or the reading still running
    return;
  }
  if (m_bViewportDefault && !m_bFitQueuedSignal && m_pQtHost) {
    // The plot is fitted to the window right after this paint, never inside it.
    if (QObject* host = dynamic_cast<QObject*>(m_pQtHost)) {
      m_bFitQueuedSignal = true;
      QMetaObject::invokeMethod(
          host,
          [this] {
            m_bFitQueuedSignal = false;
            if (!m_bViewportDefault) return;
            m_bViewportDefault = 0;
            OnViewResizectrlr();
          },
          Qt::QueuedConnection);
    }
  }
  PrepareSignalGraph();
  if (m_bMouseResize) OnDrawMouseResize(dc);
  onDrawGrid(dc);
  onDrowAxies(dc);
  if (!m_pGraphValues || m_nGraphDrawn < 1) return;
  const int n = m_nGraphDrawn < doc->m_nGraph ? m_nGraphDrawn : doc->m_nGraph;
  for (int i = 0; i < n; ++i) OnDrawGraph1(dc, i);
  for (int i = 0; i < n; ++i) OnDrawGraph2(dc, i);
  for (int i = 0; i < n; ++i) DrawLegend(dc, i);
}

void CQorGraphViewerView::OnRButtonDown(unsigned, CPoint point) {
  CClientDC dc(this);
  OnPrepareDC(&dc, nullptr);
  tagPOINT p{point.x, point.y};
  dc.DPtoLP(&p, 1);
  const bool inside = m_nLeft < p.x && p.x < m_nRight && m_nTop < -p.y && -p.y < m_nBottom;
  if (inside)
    OnEditGraphicsparametersSignal();
  else
    OnEditDocumentSignal();
}

void CQorGraphViewerView::FillParameters(qorzeb::CQORMARVODIALOGView& dlg) {
  dlg.m_nAFlagX = m_nAFlagX;
  dlg.m_nAFlagY = m_nAFlagY;
  dlg.m_dXmax = m_dXmax;
  dlg.m_dXmin = m_dXmin;
  dlg.m_dYmax = m_dYmax;
  dlg.m_dYmin = m_dYmin;
  dlg.m_nPointDrawFlag = m_nPointDrawFlag;
  dlg.m_sFileName = GetDocument()->GetPathName().c_str();
  dlg.m_nXType = m_nXType;
  dlg.m_nYType = m_nYType;
  dlg.m_sXFormat = m_sXFormat;
  dlg.m_sYFormat = m_sYFormat;
  dlg.m_dPointSize = m_dPointSize;
  dlg.m_nPointReduct = m_nPointReduct;
}

void CQorGraphViewerView::TakeParameters(const qorzeb::CQORMARVODIALOGView& dlg) {
  m_nAFlagX = dlg.m_nAFlagX;
  m_nAFlagY = dlg.m_nAFlagY;
  m_dXmax = dlg.m_dXmax;
  m_dXmin = dlg.m_dXmin;
  m_dYmax = dlg.m_dYmax;
  m_dYmin = dlg.m_dYmin;
  m_nPointDrawFlag = dlg.m_nPointDrawFlag;
  m_nXType = dlg.m_nXType;
  m_nYType = dlg.m_nYType;
  m_sXFormat = dlg.m_sXFormat;
  m_sYFormat = dlg.m_sYFormat;
  m_dPointSize = dlg.m_dPointSize;
  m_nPointReduct = dlg.m_nPointReduct;
  StoreViewParameters();
}

bool CQorGraphViewerView::RunFollowUp(const qorzeb::CQORMARVODIALOGView& dlg) {
  if (dlg.m_bFont)
    OnConfigFont();
  else if (dlg.m_bColorPoint)
    OnConfigColorpoint();
  else if (dlg.m_bColorGrid)
    OnConfigColorGrid();
  else if (dlg.m_bColorAxies)
    OnConfigColorAxis();
  else if (dlg.m_bColorBackground)
    OnConfigColorBackground();
  else if (dlg.m_bColorGraphics)
    OnConfigColorGraphics();
  else
    return false;
  return true;
}

void CQorGraphViewerView::OnEditAddcharacteristicsSignal() {
  CQORMARVODoc* doc = GetDocument();
  std::string folder = doc->GetPathName();
  const size_t cut = folder.find_last_of("/\\");
  if (cut != std::string::npos && cut > 0) folder = folder.substr(0, cut);
  const std::string initial = folder + "/" + m_sAddPattern;
  CFileDialog dlg(TRUE, "", initial.c_str(), 0, m_sAddFilter, nullptr);
  if (dlg.DoModal() != IDOK) return;
  std::vector<char> path(CQORMARVODoc::kTextSize);
  std::snprintf(path.data(), path.size(), "%s", dlg.GetPathName().GetString());
  doc->AddGraphicsInDoc(path.data());
  m_bDataReady = 0;
  ReadDocFileW();
  OnEditDocumentSignal();
}

void CQorGraphViewerView::OnFileSaveAsSignal() {
  const std::string initial = std::string("*.") + m_sSaveExt;
  CFileDialog dlg(FALSE, m_sSaveExt, initial.c_str(), 0, nullptr, nullptr);
  if (dlg.DoModal() != IDOK) return;
  CQORMARVODoc* doc = GetDocument();
  const std::string old = doc->GetPathName();
  const QString chosen = QString::fromLocal8Bit(dlg.GetPathName().GetString());
  doc->SetPathName(QFileInfo(chosen).absoluteFilePath().toLocal8Bit().constData());
  doc->RebaseGraphPaths(old.c_str());
  doc->WriteDocFile();
  Redraw();
}

void CQorGraphViewerView::TranslateTo(double value, bool isStart) {
  const double w = m_dXmax - m_dXmin;
  m_dXmin = isStart ? value : value - w;
  m_dXmax = isStart ? value + w : value;
  CQORMARVODoc* doc = GetDocument();
  doc->m_Xmin = m_dXmin;
  doc->m_Xmax = m_dXmax;
  doc->m_nAFlagX = 0;
  doc->WriteDocFile();
  Redraw();
}

void CQorGraphViewerView::ReplaceCurves(std::vector<QorCurveRow> rows) {
  CQORMARVODoc* doc = GetDocument();
  for (int k = 20; k < doc->m_nGraph; ++k) {
    const QOR_GR_DOC1& g = doc->m_pGraph[k];
    rows.push_back(QorCurveRow{g.TFileName, g.GraphicsName, g.DrawFlag, g.Input1, g.Mod1, g.Input2, g.Mod2});
  }
  doc->DocFileDelData();
  m_bDataReady = 0;
  doc->DocFileNewData((int)rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    QOR_GR_DOC1& g = doc->m_pGraph[i];
    std::snprintf(g.TFileName, CQORMARVODoc::kTextSize, "%s", rows[i].file.c_str());
    std::snprintf(g.GraphicsName, CQORMARVODoc::kTextSize, "%s", rows[i].name.c_str());
    g.DrawFlag = rows[i].drawFlag;
    g.Input1 = rows[i].input1;
    g.Mod1 = rows[i].mod1;
    g.Input2 = rows[i].input2;
    g.Mod2 = rows[i].mod2;
  }
  doc->m_nPointDrawFlag = m_nPointDrawFlag;
  doc->m_nXType = m_nXType;
  doc->m_nYType = m_nYType;
  doc->m_Xmin = m_dXmin;
  doc->m_Xmax = m_dXmax;
  doc->m_Ymin = m_dYmin;
  doc->m_Ymax = m_dYmax;
  doc->m_nAFlagX = m_nAFlagX;
  doc->m_nAFlagY = m_nAFlagY;
}
