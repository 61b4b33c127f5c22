// The graph view's command table, its range, zoom, colour, font, editor and dialog commands, and
// its mouse tools (rubber-band zoom, readout, double and right click).
#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common_dialogs.h"
#include "dialog.h"
#include "graph_dialogs.h"
#include "qori18n.h"
#include "qormarvoview.h"
#include "win_app.h"

// Binds the graph view's menu ids to its handlers and carries them out: range, zoom and translate
// commands change the view's X and Y limits and auto flags, copy them into the document, write its
// file, recompute the curves in the pattern build when X moved, and repaint. The mouse tools share
// m_rcMouse: a left press inside the plot starts a rubber band, moves stretch it and show the
// readout, and the release turns a large enough box into new ranges. Dialog commands load a dialog
// from the view and document, and on OK copy the values back, store them, write and redraw. The
// export hook getter declared here returns what QorSetGraphViewHooks stored.
QorTimeSignalExportHook qorGraphExportHook();

namespace {
// Half of the default X range when m_nXType is not 1; type 1 uses ±180 instead, in the End,
// auto-size and resize commands alike.
const double kPi = 3.141592653589;
// Profile section under which the axis formats, point size and editor path are kept for every
// document.
const char kSection[] = QOR_GRAPH_PROFILE_KEY;
}  // namespace

void CQORMARVOView::QorBuildMessageMap(MfcMessageMap& map) {
  // Each entry captures this and the member pointer, so the handler runs on this view; the map
  // must not be used once the view is gone.
  auto add = [&](uint32_t id, void (CQORMARVOView::*handler)()) { map.commands[id] = [this, handler] { (this->*handler)(); }; };
  add(ID_EDIT_EDIT, &CQORMARVOView::OnEditEdit);
  add(ID_EDIT_GRAPHICSPARAMETERS, &CQORMARVOView::OnEditGraphicsparameters);
  add(ID_VIEW_GRAPHICS, &CQORMARVOView::OnViewGraphics);
  add(ID_EDIT_DOCUMENT, &CQORMARVOView::OnEditDocument);
  add(ID_EDIT_ADDCHARACTERISTICS, &CQORMARVOView::OnEditAddcharacteristics);
  add(ID_VIEW_RESIZECTRLR, &CQORMARVOView::OnViewResizectrlr);
  add(ID_VIEW_RESIZEWINDOW, &CQORMARVOView::OnViewResizewindow);
  add(ID_CONFIG_EDITOR, &CQORMARVOView::OnConfigEditor);
  add(ID_FILE_SAVE, &CQORMARVOView::OnFileSave);
  add(ID_FILE_SAVE_AS, &CQORMARVOView::OnFileSaveAs);
  add(ID_CONFIG_FONT, &CQORMARVOView::OnConfigFont);
  add(ID_CONFIG_COLORPOINT, &CQORMARVOView::OnConfigColorpoint);
  add(ID_CONFIG_COLOR_AXIS, &CQORMARVOView::OnConfigColorAxis);
  add(ID_CONFIG_COLOR_GRID, &CQORMARVOView::OnConfigColorGrid);
  add(ID_CONFIG_COLOR_BACKGROUND, &CQORMARVOView::OnConfigColorBackground);
  add(ID_EDIT_TOSMATRIX, &CQORMARVOView::OnEditTosmatrix);
  add(ID_VIEW_CHANGEXMAXXMIN_DECRIMENT, &CQORMARVOView::OnViewChangexmaxxminDecriment);
  add(ID_VIEW_CHANGEXMAXXMIN_INCREMENT, &CQORMARVOView::OnViewChangexmaxxminIncrement);
  add(ID_VIEW_CHANGEYMAXYMIN_DECREMENT, &CQORMARVOView::OnViewChangeymaxyminDecrement);
  add(ID_VIEW_CHANGEYMAXYMIN_INCREMENT, &CQORMARVOView::OnViewChangeymaxyminIncrement);
  add(ID_VIEW_AUTOXSIZE, &CQORMARVOView::OnViewAutoxsize);
  // The check mark of each auto-size item follows the view's flag, not the document's.
  map.updates[ID_VIEW_AUTOXSIZE] = [this](CCmdUI* ui) { OnUpdateViewAutoxsize(ui); };
  add(ID_VIEW_AUTOYSIZE, &CQORMARVOView::OnViewAutoysize);
  map.updates[ID_VIEW_AUTOYSIZE] = [this](CCmdUI* ui) { OnUpdateViewAutoysize(ui); };
  add(ID_VIEW_ZOOM_ZOOMP, &CQORMARVOView::OnViewZoomZoomp);
  add(ID_VIEW_ZOOM_ZOOM, &CQORMARVOView::OnViewZoomZoom);
  add(ID_VIEW_ZOOM_ZOOMXP, &CQORMARVOView::OnViewZoomZoomxp);
  add(ID_VIEW_ZOOM_ZOOMYP, &CQORMARVOView::OnViewZoomZoomyp);
  add(ID_VIEW_ZOOM_ZOOMX, &CQORMARVOView::OnViewZoomZoomx);
  add(ID_VIEW_ZOOM_ZOOMY, &CQORMARVOView::OnViewZoomZoomy);
  add(ID_CONFIG_COLOR_GRAPHICS, &CQORMARVOView::OnConfigColorGraphics);
  add(ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_END, &CQORMARVOView::OnViewTranslateChangexmaxxminEnd);
  add(ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_HOME, &CQORMARVOView::OnViewTranslateChangexmaxxminHome);
  // Printing belongs to the shell's main window.
  map.commands[ID_FILE_PRINT] = [] {};
  map.commands[ID_FILE_PRINT_DIRECT] = [] {};
  map.commands[ID_FILE_PRINT_PREVIEW] = [] {};
}

// ---- endings ----

void CQORMARVOView::StoreRanges() {
  // Copies only the ranges and auto flags; types, point and reduction settings reach the document
  // through StoreViewParameters.
  CQORMARVODoc* doc = GetDocument();
  doc->m_Xmin = m_dXmin;
  doc->m_Xmax = m_dXmax;
  doc->m_Ymin = m_dYmin;
  doc->m_Ymax = m_dYmax;
  doc->m_nAFlagX = m_nAFlagX;
  doc->m_nAFlagY = m_nAFlagY;
}

bool CQORMARVOView::WriteDoc(const std::function<int()>& write) {
  CQORMARVODoc* doc = GetDocument();
  // A document whose file was not written still holds its curves: the plot stays, and the
  // refusal is told in a box rather than drawn in the plot's place.
  char before[sizeof doc->m_sError];
  // The write may fill m_sError; this copy lets the old text come back, so OnDraw goes on drawing
  // the plot rather than the error line.
  std::memcpy(before, doc->m_sError, sizeof before);
  // An empty write falls back to the document's own writer; zero means written, any other value
  // refused.
  if ((write ? write() : doc->WriteDocFile()) == 0) return true;
  // The refusal is read out and translated before m_sError is put back.
  const QString refusal = qori18n::translate(qorTextFrom8Bit(doc->m_sError));
  std::memcpy(doc->m_sError, before, sizeof before);
  qorMessageBox(qori18n::tr("Документ не записан:\n%1", "The document was not written:\n%1").arg(refusal),
                MB_ICONEXCLAMATION);
  return false;
}

// Only the pattern build recomputes, and only while no background reading holds the records;
// otherwise the new range is stored and the curves stay as last computed.
void CQORMARVOView::Recompute() {
#if QOR_GRAPH_PATTERN
  if (!g_lQorWqCalcRunning) ReadDocFileW_1();
#endif
}

// Recompute works from the document's range, so StoreRanges must come before it; the file is
// written before the recomputation and the repaint comes last.
void CQORMARVOView::ApplyRangeCommand(bool xChanged, bool recompute) {
  StoreRanges();
  WriteDoc();
  if (xChanged && recompute) Recompute();
  RedrawViewGr();
}

// ---- range commands ----

void CQORMARVOView::OnViewChangexmaxxminDecriment() {
  // Shifts X left by a tenth of its width, e.g. 0..10 to -1..9; auto X is cleared so the shifted
  // range is what gets stored.
  const double w = m_dXmax - m_dXmin;
  m_nAFlagX = 0;
  m_dXmin -= 0.1 * w;
  m_dXmax -= 0.1 * w;
  ApplyRangeCommand(true, true);
}

// The same shift to the right: 0..10 becomes 1..11.
void CQORMARVOView::OnViewChangexmaxxminIncrement() {
  const double w = m_dXmax - m_dXmin;
  m_nAFlagX = 0;
  m_dXmin += 0.1 * w;
  m_dXmax += 0.1 * w;
  ApplyRangeCommand(true, true);
}

// Y shifts move by a tenth of the height and ask for no recomputation, only store, write and
// redraw.
void CQORMARVOView::OnViewChangeymaxyminDecrement() {
  const double h = m_dYmax - m_dYmin;
  m_nAFlagY = 0;
  m_dYmin -= 0.1 * h;
  m_dYmax -= 0.1 * h;
  ApplyRangeCommand(false, false);
}

void CQORMARVOView::OnViewChangeymaxyminIncrement() {
  const double h = m_dYmax - m_dYmin;
  m_nAFlagY = 0;
  m_dYmin += 0.1 * h;
  m_dYmax += 0.1 * h;
  ApplyRangeCommand(false, false);
}

namespace {
// Keeps the centre and sets the width to 2 × factor × the old width: 0..10 with factor 1 gives
// -5..15 (zoom out), with 0.25 gives 2.5..7.5 (zoom in).
void scaleRange(double& lo, double& hi, double factor) {
  const double w = hi - lo, c = (lo + hi) / 2;
  lo = c - factor * w;
  hi = c + factor * w;
}
}  // namespace

// Zoom out on X: the width doubles around its centre.
void CQORMARVOView::OnViewZoomZoomx() {
  m_nAFlagX = 0;
  scaleRange(m_dXmin, m_dXmax, 1.0);
  ApplyRangeCommand(true, true);
}

// Zoom in on X: the width halves around its centre.
void CQORMARVOView::OnViewZoomZoomxp() {
  m_nAFlagX = 0;
  scaleRange(m_dXmin, m_dXmax, 0.25);
  ApplyRangeCommand(true, true);
}

void CQORMARVOView::OnViewZoomZoomy() {
  m_nAFlagY = 0;
  scaleRange(m_dYmin, m_dYmax, 1.0);
  ApplyRangeCommand(false, false);
}

void CQORMARVOView::OnViewZoomZoomyp() {
  m_nAFlagY = 0;
  scaleRange(m_dYmin, m_dYmax, 0.25);
  ApplyRangeCommand(false, false);
}

// Both axes change; the call passes recompute false, so the curves are only stored, written and
// redrawn for the new X range.
void CQORMARVOView::OnViewZoomZoom() {
  m_nAFlagX = m_nAFlagY = 0;
  scaleRange(m_dXmin, m_dXmax, 1.0);
  scaleRange(m_dYmin, m_dYmax, 1.0);
  ApplyRangeCommand(true, false);
}

void CQORMARVOView::OnViewZoomZoomp() {
  m_nAFlagX = m_nAFlagY = 0;
  scaleRange(m_dXmin, m_dXmax, 0.25);
  scaleRange(m_dYmin, m_dYmax, 0.25);
  ApplyRangeCommand(true, false);
}

void CQORMARVOView::OnViewTranslateChangexmaxxminEnd() {
  // Does nothing while auto X is on.
  if (m_nAFlagX) return;
  // Keeps the width and puts the right end at the top of the full range: width 90 with type 1
  // gives 90..180.
  const double w = m_dXmax - m_dXmin;
  m_dXmax = m_nXType == 1 ? 180.0 : kPi;
  m_dXmin = m_dXmax - w;
  // Only the X fields are copied, so the document's Y range and Y flag are left as they were; here
  // the recomputation comes before the write.
  CQORMARVODoc* doc = GetDocument();
  doc->m_Xmin = m_dXmin;
  doc->m_Xmax = m_dXmax;
  doc->m_nAFlagX = 0;
  Recompute();
  WriteDoc();
  RedrawViewGr();
}

void CQORMARVOView::OnViewTranslateChangexmaxxminHome() {
  if (m_nAFlagX) return;
  // Keeps the width and starts the range at 0: -30..60 becomes 0..90.
  const double w = m_dXmax - m_dXmin;
  m_dXmin = 0.0;
  m_dXmax = w;
  CQORMARVODoc* doc = GetDocument();
  doc->m_Xmin = m_dXmin;
  doc->m_Xmax = m_dXmax;
  doc->m_nAFlagX = 0;
  Recompute();
  WriteDoc();
  RedrawViewGr();
}

void CQORMARVOView::OnViewAutoxsize() {
  // Toggles auto X; switching it on resets X to the full range (±180 for type 1, ±kPi otherwise),
  // switching it off keeps the current range for manual changes.
  m_nAFlagX = m_nAFlagX ? 0 : 1;
  if (m_nAFlagX) {
    m_dXmin = m_nXType == 1 ? -180.0 : -kPi;
    m_dXmax = m_nXType == 1 ? 180.0 : kPi;
  }
  CQORMARVODoc* doc = GetDocument();
  doc->m_nAFlagX = m_nAFlagX;
  doc->m_Xmin = m_dXmin;
  doc->m_Xmax = m_dXmax;
  Recompute();
  WriteDoc();
  RedrawViewGr();
}

void CQORMARVOView::OnUpdateViewAutoxsize(CCmdUI* ui) { ui->SetCheck(m_nAFlagX); }

void CQORMARVOView::OnViewAutoysize() {
  // Only the flag toggles and is written; m_dYmin and m_dYmax are not touched here.
  m_nAFlagY = m_nAFlagY ? 0 : 1;
  GetDocument()->m_nAFlagY = m_nAFlagY;
  WriteDoc();
  RedrawViewGr();
}

void CQORMARVOView::OnUpdateViewAutoysize(CCmdUI* ui) { ui->SetCheck(m_nAFlagY); }

void CQORMARVOView::OnViewResizewindow() {
  // Both auto flags on and X at the full range: the state a double click inside the plot returns
  // to.
  m_nAFlagX = m_nAFlagY = 1;
  m_dXmin = m_nXType == 1 ? -180.0 : -kPi;
  m_dXmax = m_nXType == 1 ? 180.0 : kPi;
  CQORMARVODoc* doc = GetDocument();
  doc->m_nAFlagX = 1;
  doc->m_Xmin = m_dXmin;
  doc->m_Xmax = m_dXmax;
  Recompute();
  doc->m_nAFlagY = 1;
  WriteDoc();
  RedrawViewGr();
}

void CQORMARVOView::OnViewGraphics() {
  // Clearing the ready flag makes OnDraw show the wait line and RedrawViewGr skip preparation
  // until the reading sets it again.
  m_bDataReady = 0;
  ReadDocFileW();
  RedrawViewGr();
}

void CQORMARVOView::OnFileSave() {
  WriteDoc();
  RedrawViewGr();
}

// ---- mouse ----

tagPOINT CQORMARVOView::ToLogical(CPoint point) {
  CClientDC dc(this);
  // The context is prepared as for painting, so the conversion uses the same mapping and scroll
  // position as the drawn plot.
  OnPrepareDC(&dc, nullptr);
  tagPOINT p{point.x, point.y};
  dc.DPtoLP(&p, 1);
  return p;
}

bool CQORMARVOView::PointInPlot(int x, int y) const {
  // Logical y runs upward and the plot lies below 0, so y is negated before comparing; the borders
  // count as outside. With top 2000 and bottom 18000, y = -10000 is inside and -1000 is not.
  return m_nLeft < x && x < m_nRight && m_nTop < -y && -y < m_nBottom;
}

void CQORMARVOView::OnLButtonDown(unsigned, CPoint point) {
  const tagPOINT p = ToLogical(point);
  // Both corners start at the press, so a click without a drag, or a press outside the plot,
  // leaves an empty box that OnLButtonUp ignores.
  m_rcMouse[0] = m_rcMouse[2] = p.x;
  m_rcMouse[1] = m_rcMouse[3] = p.y;
  if (!PointInPlot(p.x, p.y)) {
    m_bMouseInPlot = 0;
    return;
  }
  // The readout shows the data values under the pointer in the status panes.
  m_dMouseX = LXCordToDoublX(p.x);
  m_dMouseY = LYCordToDoublY(p.y);
  PutStatistics1();
  PutTrace1();
  m_bMouseInPlot = 1;
  m_bMouseResize = 1;
  // Capture keeps move and release events coming when the pointer leaves the window during the
  // drag.
  SetCapture();
}

void CQORMARVOView::OnMouseMove(unsigned, CPoint point) {
  if (!m_bMouseResize) return;
  // The old band's area is invalidated first so it is repainted before the corner moves.
  IvalidateRectView(tagRECT{m_rcMouse[0], m_rcMouse[1], m_rcMouse[2], m_rcMouse[3]});
  const tagPOINT p = ToLogical(point);
  int x = p.x, y = p.y;
  // The moving corner is clamped to the plot frame; the readout below uses the unclamped point,
  // which the converters clamp to the data range.
  if (x < m_nLeft) x = m_nLeft;
  if (x > m_nRight) x = m_nRight;
  if (y < -m_nBottom) y = -m_nBottom;
  if (y > -m_nTop) y = -m_nTop;
  m_rcMouse[2] = x;
  m_rcMouse[3] = y;
  m_dMouseX = LXCordToDoublX(p.x);
  m_dMouseY = LYCordToDoublY(p.y);
  PutStatistics1();
  PutTrace1();
}

void CQORMARVOView::OnLButtonUp(unsigned, CPoint) {
  // m_bMouseResize is cleared before the band's area is invalidated, so the next paint no longer
  // draws the band.
  ReleaseCapture();
  m_bMouseResize = 0;
  IvalidateRectView(tagRECT{m_rcMouse[0], m_rcMouse[1], m_rcMouse[2], m_rcMouse[3]});
  const double x1 = LXCordToDoublX(m_rcMouse[0]), x2 = LXCordToDoublX(m_rcMouse[2]);
  const double y1 = LYCordToDoublY(m_rcMouse[1]), y2 = LYCordToDoublY(m_rcMouse[3]);
  const double xLo = std::fmin(x1, x2), xHi = std::fmax(x1, x2);
  const double yLo = std::fmin(y1, y2), yHi = std::fmax(y1, y2);
  // A side shorter than a tenth of the current range counts as not dragged. With X 0..10 and Y
  // 0..1, a box 0.5 wide and 0.05 tall is ignored; one 3 wide and 0.05 tall sets X and turns auto
  // Y on.
  const double tx = 0.1 * (m_dXmax - m_dXmin), ty = 0.1 * (m_dYmax - m_dYmin);
  const bool wideX = xHi - xLo >= tx, tallY = yHi - yLo >= ty;
  if (!wideX && !tallY) return;
  // A tall enough box sets Y by hand; a box that is only wide enough hands Y back to auto.
  if (tallY) {
    m_dYmin = yLo;
    m_dYmax = yHi;
    m_nAFlagY = 0;
  } else {
    m_nAFlagY = 1;
  }
  // X changes only for a wide enough box; otherwise its range and flag stay.
  if (wideX) {
    m_dXmin = xLo;
    m_dXmax = xHi;
    m_nAFlagX = 0;
  }
  StoreRanges();
  WriteDoc();
  // Only an X change asks for recomputation.
  if (wideX) Recompute();
  RedrawViewGr();
}

void CQORMARVOView::OnLButtonDblClk(unsigned, CPoint point) {
  // When no reading runs and the document's IsDataModific reports true, the data are read again
  // before the click acts.
  if (!g_lQorWqCalcRunning && GetDocument()->IsDataModific()) {
    m_bDataReady = 0;
    ReadDocFileW();
    RedrawViewGr();
  }
  const tagPOINT p = ToLogical(point);
  // Inside the plot: back to full, auto-sized ranges. Outside: the plot is fitted to the window
  // now, OnDraw's pending fit is switched off, and the window parameters are saved.
  if (PointInPlot(p.x, p.y)) {
    OnViewResizewindow();
  } else {
    m_bViewportDefault = 0;
    OnViewResizectrlr();
    WriteIniWndPar();
  }
}

void CQORMARVOView::OnRButtonDown(unsigned, CPoint point) {
  // A right click inside the plot opens the graphics parameters, outside it the document's curve
  // list.
  const tagPOINT p = ToLogical(point);
  if (PointInPlot(p.x, p.y))
    OnEditGraphicsparameters();
  else
    OnEditDocument();
}

// ---- dialogs ----

// The axis formats and point size are the user's defaults for every document; the ranges,
// types and flags belong to this document.
void CQORMARVOView::StoreViewParameters() {
  CQORMARVODoc* doc = GetDocument();
  CWinApp* app = AfxGetApp();
  app->WriteProfileStringA(kSection, "#DADIRUDU_X_AXIES_FORMAT", m_sXFormat);
  app->WriteProfileStringA(kSection, "#DADIRUDU_Y_AXIES_FORMAT", m_sYFormat);
  CString size;
  size.Format("%lg", m_dPointSize);
  app->WriteProfileStringA(kSection, "#DADIRUDU_POINTSIZE", size);
  doc->m_nPointDrawFlag = m_nPointDrawFlag;
  doc->m_nXType = m_nXType;
  doc->m_nYType = m_nYType;
  doc->m_Xmin = m_dXmin;
  doc->m_Xmax = m_dXmax;
  doc->m_Ymin = m_dYmin;
  doc->m_Ymax = m_dYmax;
  doc->m_nAFlagX = m_nAFlagX;
  doc->m_nAFlagY = m_nAFlagY;
  doc->m_nPointReduceFlag = m_nPointReduct;
}

void CQORMARVOView::OnEditGraphicsparameters() {
  CQORMARVODoc* doc = GetDocument();
  CQORMARVODIALOGView dlg(nullptr);
  dlg.m_nAFlagX = m_nAFlagX;
  dlg.m_nAFlagY = m_nAFlagY;
  dlg.m_dXmax = m_dXmax;
  dlg.m_dXmin = m_dXmin;
  dlg.m_dYmax = m_dYmax;
  dlg.m_dYmin = m_dYmin;
  dlg.m_nPointDrawFlag = m_nPointDrawFlag;
  dlg.m_sDatFileName = doc->GetPathName().c_str();
  dlg.m_nXType = m_nXType;
  // The view keeps one Y type: 0 and 1 plain, 2 and 3 the same two normalised. The dialog shows
  // them split, so type 3 becomes dialog type 1 with normalisation ticked, and the copy-back joins
  // them again (1 + 2 = 3).
  if (m_nYType <= 1) {
    dlg.m_nYType = m_nYType;
    dlg.m_nNormirovka = 0;
  } else {
    dlg.m_nYType = m_nYType - 2;
    dlg.m_nNormirovka = 1;
  }
  dlg.m_dPointSize = m_dPointSize;
  dlg.m_sXFormat = m_sXFormat;
  dlg.m_sYFormat = m_sYFormat;
  dlg.m_nPointReduct = m_nPointReduct;
  // Cancel leaves the view and the document untouched.
  if (dlg.DoModal() != IDOK) return;
  m_nAFlagX = dlg.m_nAFlagX;
  m_nAFlagY = dlg.m_nAFlagY;
  m_dXmax = dlg.m_dXmax;
  m_dXmin = dlg.m_dXmin;
  m_dYmax = dlg.m_dYmax;
  m_dYmin = dlg.m_dYmin;
  m_nPointDrawFlag = dlg.m_nPointDrawFlag;
  m_dPointSize = dlg.m_dPointSize;
  m_sXFormat = dlg.m_sXFormat;
  m_sYFormat = dlg.m_sYFormat;
  m_nPointReduct = dlg.m_nPointReduct;
  m_nXType = dlg.m_nXType;
  m_nYType = dlg.m_nYType + (dlg.m_nNormirovka ? 2 : 0);
  // Stored first, then written, so the file holds the values just chosen.
  StoreViewParameters();
  WriteDoc();
  RedrawViewGr();
  // The dialog can ask for one follow-up dialog; the first flag set in this order wins, after
  // which the parameters dialog opens again with the new values. With no flag set the command
  // ends.
  if (dlg.m_nAskFont)
    OnConfigFont();
  else if (dlg.m_nAskPointColor)
    OnConfigColorpoint();
  else if (dlg.m_nAskGridColor)
    OnConfigColorGrid();
  else if (dlg.m_nAskAxiesColor)
    OnConfigColorAxis();
  else if (dlg.m_nAskBckgrdColor)
    OnConfigColorBackground();
  else if (dlg.m_nAskGraphColors)
    OnConfigColorGraphics();
  else
    return;
  OnEditGraphicsparameters();
}

namespace {
// Runs the colour chooser on one document colour; true when a colour was chosen.
bool chooseColour(int* colour) {
  // The document keeps colours as int; they pass through COLORREF both ways.
  CColorDialog dlg((COLORREF)*colour, 0, nullptr);
  if (dlg.DoModal() != IDOK) return false;
  *colour = (int)dlg.GetColor();
  return true;
}
}  // namespace

void CQORMARVOView::OnConfigColorAxis() {
  if (!chooseColour(&GetDocument()->m_sDrawAxiesColor)) return;
  WriteDoc();
  RedrawViewGr();
}

void CQORMARVOView::OnConfigColorGrid() {
  if (!chooseColour(&GetDocument()->m_sDrawGridColor)) return;
  WriteDoc();
  RedrawViewGr();
}

void CQORMARVOView::OnConfigColorBackground() {
  if (!chooseColour(&GetDocument()->m_sDrawBckgrdColor)) return;
  WriteDoc();
  RedrawViewGr();
}

void CQORMARVOView::OnConfigColorpoint() {
  if (!chooseColour(&GetDocument()->m_sDrawPointColor)) return;
  GetDocument()->SetGraphColor();
  WriteDoc();
  RedrawViewGr();
}

void CQORMARVOView::OnConfigFont() {
  CQORMARVODoc* doc = GetDocument();
  // The dialog starts from the document's own LOGFONT; on OK the chosen font is copied back into
  // it, so VTextOut uses it on the next paint.
  CFontDialog dlg(&doc->m_sDrawTextFont, CF_EFFECTS | CF_SCREENFONTS, nullptr, nullptr);
  if (dlg.DoModal() != IDOK) return;
  dlg.GetCurrentFont(&doc->m_sDrawTextFont);
  WriteDoc();
  RedrawViewGr();
}

void CQORMARVOView::OnConfigColorGraphics() {
  CQORMARVODoc* doc = GetDocument();
  CQorMarvoColorGraphDialog dlg(nullptr);
  // Edits the document's default curve slots; on OK the file is written and the data read again,
  // so the records are rebuilt.
  dlg.SetGraphParam(doc->m_GrDefault);
  if (dlg.DoModal() != IDOK) return;
  dlg.GetGraphParam(doc->m_GrDefault);
  WriteDoc();
  m_bDataReady = 0;
  ReadDocFileW();
  RedrawViewGr();
}

void CQORMARVOView::OnEditDocument() {
  // Refused while a background reading runs, as the worker then owns the curve and plot records.
  if (g_lQorWqCalcRunning) return;
  CQORMARVODoc* doc = GetDocument();
  CDialogDoc dlg(nullptr);
  dlg.m_sDocFileName = doc->GetPathName().c_str();
  // The dialog has 20 rows; curves beyond the twentieth are not shown in it.
  const int shown = doc->m_nGraph < 20 ? doc->m_nGraph : 20;
  for (int k = 0; k < shown; ++k) {
    const QOR_GR_DOC1& g = doc->m_pGraph[k];
    dlg.m_sSFileName[k] = g.TFileName;
    dlg.m_sGraphName[k] = g.GraphicsName;
    dlg.m_nOutFlag[k] = g.DrawFlag;
    // Any nonzero Mod1 shows as the reduce box ticked.
    dlg.m_nReduceFlag[k] = g.Mod1 ? 1 : 0;
  }
  if (dlg.DoModal() == IDOK) {
    // A row's curve is a new record: its Input1, Input2 and Mod2 are those of its default slot
    // (the editor shows none of them); only the curves beyond the twentieth keep theirs.
    std::vector<QorCurveRow> rows;
    for (int k = 0; k < 20; ++k) {
      // Rows without a file name are dropped and the rest packed up, so slots follow the kept
      // rows: the third kept row takes default slot 2, the seventeenth slot 0 again.
      if (dlg.m_sSFileName[k].IsEmpty()) continue;
      const QOR_GR_DOC1& slot = doc->m_GrDefault[rows.size() % 16];
      rows.push_back(QorCurveRow{dlg.m_sSFileName[k].GetString(), dlg.m_sGraphName[k].GetString(), dlg.m_nOutFlag[k],
                                 slot.Input1, dlg.m_nReduceFlag[k] ? 1 : 0, slot.Input2, slot.Mod2});
    }
    // After the curves are replaced the records are stale: the ready flag drops until the reading
    // below rebuilds them, and the view's types and ranges are copied in so the written file holds
    // them.
    doc->ReplaceCurves(std::move(rows));
    m_bDataReady = 0;
    doc->m_nPointDrawFlag = m_nPointDrawFlag;
    doc->m_nXType = m_nXType;
    doc->m_nYType = m_nYType;
    StoreRanges();
    WriteDoc();
    ReadDocFileW();
    RedrawViewGr();
  }
  // When asked for, adding characteristics follows whether the dialog ended with OK or not.
  if (dlg.m_nAddCharacteristics) OnEditAddcharacteristics();
}

void CQORMARVOView::OnEditAddcharacteristics() {
  if (g_lQorWqCalcRunning) return;
  CQORMARVODoc* doc = GetDocument();
  std::string folder = doc->GetPathName();
  const size_t cut = folder.find_last_of("/\\");
  if (cut != std::string::npos) folder = folder.substr(0, cut);
  const std::string initial = folder + "/*.dat";
  CFileDialog dlg(TRUE, "", initial.c_str(), 0x800000, "Borix Directional Pattern", nullptr);
  dlg.SetTitle("Add *.dat characteristics");
  if (dlg.DoModal() != IDOK) return;
  // The chosen path is copied into a buffer of the document's text size and cut short when longer.
  std::vector<char> path(CQORMARVODoc::kTextSize);
  std::snprintf(path.data(), path.size(), "%s", dlg.GetPathName().GetString());
  doc->AddGraphicsInDoc(path.data());
  m_bDataReady = 0;
  ReadDocFileW();
  // The document dialog then opens on the new curve list, and can lead back here.
  OnEditDocument();
}

void CQORMARVOView::OnConfigEditor() {
  CFileDialog dlg(TRUE, "exe", "*.exe", 0, nullptr, nullptr);
  if (dlg.DoModal() != IDOK) return;
  // The user's choice lives in the user's settings; the document keeps a copy for its file.
  AfxGetApp()->WriteProfileStringA(kSection, QOR_GRAPH_EDITOR_KEY, dlg.GetPathName());
  GetDocument()->m_EditorFileName = dlg.GetPathName();
  WriteDoc();
}

void CQORMARVOView::OnEditEdit() {
  // A document file may come from anyone: the program started on it is the one the user chose.
  CString editor = AfxGetApp()->GetProfileStringA(kSection, QOR_GRAPH_EDITOR_KEY, "");
  // With no editor chosen, xdg-open hands the file to the desktop's default program.
  if (editor.IsEmpty()) editor = "xdg-open";
  // A mutable copy, as RunExeFile takes a char pointer.
  std::string program = editor.GetString();
  GetDocument()->RunExeFile(&program[0]);
}

void CQORMARVOView::OnFileSaveAs() {
  CFileDialog dlg(FALSE, "dop", "*.dop", 0, nullptr, nullptr);
  if (dlg.DoModal() != IDOK) return;
  SaveDocAs(dlg.GetPathName().GetString());
  RedrawViewGr();
}

void CQORMARVOView::SaveDocAs(const std::string& chosen, const std::function<int()>& write) {
  CQORMARVODoc* doc = GetDocument();
  const std::string old = doc->GetPathName();
  // A relative choice is resolved against the current directory before it becomes the document's
  // name.
  const QString absolute = QFileInfo(QString::fromLocal8Bit(chosen.c_str())).absoluteFilePath();
  std::vector<std::string> tokens;
  // The curve file names are kept so a refused write can put them back after RebaseGraphPaths has
  // changed them.
  for (int i = 0; i < doc->m_nGraph && doc->m_pGraph; ++i) tokens.push_back(doc->m_pGraph[i].TFileName);
  doc->SetPathName(absolute.toLocal8Bit().constData());
  // RebaseGraphPaths gets the old path, after the new name is set.
  doc->RebaseGraphPaths(old.c_str());
  if (WriteDoc(write)) return;
  // Name and curve names are restored; each name is cut to kTextSize.
  doc->SetPathName(old.c_str());
  for (size_t i = 0; i < tokens.size(); ++i)
    std::snprintf(doc->m_pGraph[i].TFileName, CQORMARVODoc::kTextSize, "%s", tokens[i].c_str());
}

// Virtual, so a viewer build can run its own dialog class.
std::unique_ptr<CDialogTtoS> CQORMARVOView::NewTimeSignalDialog() { return std::make_unique<CDialogTtoS>(nullptr); }

void CQORMARVOView::OnEditTosmatrix() {
  CQORMARVODoc* doc = GetDocument();
  QorTimeSignalExport request;
  request.docPath = doc->GetPathName().c_str();
  static const struct {
    double factor;
    const char* name;
  } kUnits[] = {{1e-12, "ps"}, {1e-9, "ns"}, {1e-6, "mks"}, {0.001, "ms"}, {1.0, "s"}};
  // X types 1 to 5 index the unit table at type - 1: type 3 gives factor 1e-6 named "mks". Other
  // types keep the request's 0..1 with factor 1 and no unit name.
  if (m_nXType >= 1 && m_nXType <= 5) {
    request.tMin = m_dXmin;
    request.tMax = m_dXmax;
    request.unitFactor = kUnits[m_nXType - 1].factor;
    request.unitName = kUnits[m_nXType - 1].name;
  }
  // At most 20 rows, the size of the request's arrays.
  request.rows = doc->m_nGraph < 20 ? doc->m_nGraph : 20;
  for (int k = 0; k < request.rows; ++k) {
    request.fileName[k] = doc->m_pGraph[k].TFileName;
    request.xValue[k] = doc->m_pGraph[k].dFreq;
    request.exportFlag[k] = doc->m_pGraph[k].DrawFlag;
  }
  // An installed hook takes the request in place of the framework's dialog.
  if (QorTimeSignalExportHook hook = qorGraphExportHook()) {
    hook(request);
    return;
  }
  // The dialog lives until the command returns.
  std::unique_ptr<CDialogTtoS> made = NewTimeSignalDialog();
  CDialogTtoS& dlg = *made;
  dlg.m_sDocFileName = request.docPath;
  dlg.m_dTmin = request.tMin;
  dlg.m_dTmax = request.tMax;
  dlg.m_dTimeUnit = request.unitFactor;
  dlg.m_sTimeUnit = request.unitName;
  for (int k = 0; k < request.rows; ++k) {
    dlg.m_sSFileName[k] = request.fileName[k];
    dlg.m_dXValue[k] = request.xValue[k];
    dlg.m_nOutFlag[k] = request.exportFlag[k];
  }
  dlg.DoModal();
}
