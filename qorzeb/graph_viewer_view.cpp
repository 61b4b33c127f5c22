/*
 * Holds the graph-view code the viewers share: caption tables, the view's window, right-click
 * dispatch, parameter transfer, adding characteristics, save-as, translation and curve
 * replacement. QorPrepareViewValues hands the view's window to a viewer's preparer, takes back the
 * limits it settles, then copies the points into the value records of drawn curves. Window and
 * curve changes are copied into the document before it is written, so the saved file keeps them.
 */
#include "graph_viewer_view.h"

#include <cstdio>
#include <string>

#include "common_dialogs.h"
#include "win_app.h"

// The caller owns the array and frees it with delete[], as SetCaptions does; names are cut to the
// size of szName.
QorAxisName* QorNewCaptionTable(const std::vector<QorCaption>& from) {
  QorAxisName* t = new QorAxisName[from.size()];
  for (size_t k = 0; k < from.size(); ++k) {
    t[k].nId = from[k].nType;
    std::snprintf(t[k].szName, sizeof t[k].szName, "%s", from[k].sName);
  }
  return t;
}

QorPlotWindow QorViewWindow(const CQORMARVOView& view) {
  QorPlotWindow w;
  w.Xmin = view.m_dXmin;
  w.Xmax = view.m_dXmax;
  w.Ymin = view.m_dYmin;
  w.Ymax = view.m_dYmax;
  w.nAFlagX = view.m_nAFlagX;
  w.nAFlagY = view.m_nAFlagY;
  return w;
}

void QorPrepareViewValues(CQORMARVOView& view, const QorCurvePreparer& prepare) {
  CQORMARVODoc* doc = view.GetDocument();
  // Nothing happens until the data are read and the value records exist.
  if (!view.m_bDataReady || !view.m_pGraphValues || !doc) return;
  view.PutStatistics1();
  std::vector<QorPlotCurve> curves;
  QorPlotWindow w = QorViewWindow(view);
  prepare(*doc, &w, &curves);
  view.m_dXmin = w.Xmin;
  view.m_dXmax = w.Xmax;
  view.m_dYmin = w.Ymin;
  view.m_dYmax = w.Ymax;
  // Into the value records of the drawn curves.
  for (int i = 0; i < view.m_nGraphValues && i < (int)curves.size(); ++i) {
    QorGraphValues& v = view.m_pGraphValues[i];
    const QorPlotCurve& c = curves[i];
    if (!doc->m_pGraph[i].DrawFlag) continue;
    for (int k = 0; k < v.nPoint && k < (int)c.x.size(); ++k) {
      v.pXY[k].x = c.x[k];
      v.pXY[k].y = c.y[k];
    }
  }
}

void CQorGraphViewerView::SetCaptions(const std::vector<QorCaption>& x, const std::vector<QorCaption>& y) {
  // The old tables are freed before the new ones replace them.
  delete[] m_pXAxisNames;
  delete[] m_pYAxisNames;
  m_pXAxisNames = QorNewCaptionTable(x);
  m_pYAxisNames = QorNewCaptionTable(y);
}

void CQorGraphViewerView::QorBuildMessageMap(MfcMessageMap& map) {
  CQORMARVOView::QorBuildMessageMap(map);
  map.commands[ID_EDIT_GRAPHICSPARAMETERS] = [this] { OnEditGraphicsparametersSignal(); };
  map.commands[ID_EDIT_DOCUMENT] = [this] { OnEditDocumentSignal(); };
  map.commands[ID_EDIT_ADDCHARACTERISTICS] = [this] { OnEditAddcharacteristicsSignal(); };
  map.commands[ID_FILE_SAVE_AS] = [this] { OnFileSaveAsSignal(); };
}

void CQorGraphViewerView::OnRButtonDown(unsigned, CPoint point) {
  CClientDC dc(this);
  OnPrepareDC(&dc, nullptr);
  tagPOINT p{point.x, point.y};
  dc.DPtoLP(&p, 1);
  // Inside the plot the logical y is negative, so -p.y is compared with top and bottom. A click
  // inside the plot opens the graphics parameters, and a click anywhere else opens the document
  // editor.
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
  // The parameters are stored only after every field has been taken from the dialog.
  StoreViewParameters();
}

bool CQorGraphViewerView::RunFollowUp(const qorzeb::CQORMARVODIALOGView& dlg) {
  // Only the first flag that is set runs, in the order font, point colour, grid, axes, background,
  // graphics. The true result tells the caller to reopen the parameters dialog.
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
  // Without a separator, the whole path serves as the folder.
  if (cut != std::string::npos && cut > 0) folder = folder.substr(0, cut);
  const std::string initial = folder + "/" + m_sAddPattern;
  CFileDialog dlg(TRUE, "", initial.c_str(), 0, m_sAddFilter, nullptr);
  dlg.SetTitle(m_sAddTitle);
  if (dlg.DoModal() != IDOK) return;
  // The chosen path is copied into a buffer of kTextSize, which cuts a longer path.
  std::vector<char> path(CQORMARVODoc::kTextSize);
  std::snprintf(path.data(), path.size(), "%s", dlg.GetPathName().GetString());
  doc->AddGraphicsInDoc(path.data());
  // The data are marked stale so ReadDocFileW loads the new curve, and the editor then opens to
  // show the new row.
  m_bDataReady = 0;
  ReadDocFileW();
  OnEditDocumentSignal();
}

void CQorGraphViewerView::OnFileSaveAsSignal() {
  const std::string initial = std::string("*.") + m_sSaveExt;
  CFileDialog dlg(FALSE, m_sSaveExt, initial.c_str(), 0, nullptr, nullptr);
  if (dlg.DoModal() != IDOK) return;
  SaveDocAs(dlg.GetPathName().GetString());
  RedrawViewGr();
}

void CQorGraphViewerView::TranslateTo(double value, bool isStart) {
  const double w = m_dXmax - m_dXmin;
  // The window width is kept. For example, with width 2 and value 5, a start gives [5, 7] and an
  // end gives [3, 5]. Clearing the document's automatic X flag keeps these limits fixed.
  m_dXmin = isStart ? value : value - w;
  m_dXmax = isStart ? value + w : value;
  CQORMARVODoc* doc = GetDocument();
  doc->m_Xmin = m_dXmin;
  doc->m_Xmax = m_dXmax;
  doc->m_nAFlagX = 0;
  WriteDoc();
  RedrawViewGr();
}

void CQorGraphViewerView::ReplaceCurves(std::vector<QorCurveRow> rows) {
  CQORMARVODoc* doc = GetDocument();
  doc->ReplaceCurves(std::move(rows));
  // The data are marked stale, and the view's current settings are copied into the document so
  // that the next write keeps them.
  m_bDataReady = 0;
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
