// The graph view: plotted values, coordinate conversions and drawing.
#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPaintDevice>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "dialog.h"
#include "qori18n.h"
#include "qormarvoview.h"
#include "win_app.h"

// Holds the graph view's plotted state and paints it, and defines the background-reading flags and
// the viewer hooks. RebuildValueRecords makes one value record per document curve; painting uses
// the drawn records, one list of kept logical points per curve. Data and logical units meet in
// four converters: the plot frame is stored positive and drawn at negated y, so Ymin lands at
// -m_nBottom and Ymax at -m_nTop. OnDraw paints only when no reading runs and m_bDataReady is set,
// in the order rubber band, grid, axes, curves, markers, legend.
std::atomic<int> g_lQorWqCalcRunning{0};
std::atomic<int> g_lQorWqCalcCancel{0};

namespace {

// An id not in the table gives the first entry's name; the table ends at id -1. With no table the
// name is empty.
const char* lookup(const QorAxisName* table, int id) {
  if (!table) return "";
  const char* name = table[0].szName;
  for (int k = 0; table[k].nId != -1; ++k)
    if (table[k].nId == id) name = table[k].szName;
  return name;
}

// A double into the int range, clamped as floating point; not-a-number goes to the low end.
int clampToInt(double v, int low, int high) {
  // !(v >= low) is also true for NaN, so NaN goes to low; clamping comes before the cast, which is
  // undefined for a double outside the int range.
  if (!(v >= low)) return low;
  if (v > high) return high;
  return (int)v;
}

// A device context of a printer (the print path draws without preparing the context).
bool isPrinting(CDC* dc) {
  return dc->device() && (dc->device()->devType() == QInternal::Printer);
}

QorReadProgressHook g_progressHook = nullptr;
QorTimeSignalExportHook g_exportHook = nullptr;
}  // namespace

void QorCheckRange(double& lo, double& hi) {
  // The largest float value; ranges that reach it count as unusable.
  const double kFltMax = 3.4028234663852886e38;
  // lo 3 with hi 1 becomes 0..1; lo = hi = 10 becomes 9.5..10.5; lo = hi = 0 becomes -0.5..0.5.
  if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi || lo <= -kFltMax || hi >= kFltMax) {
    lo = 0.0;
    hi = 1.0;
  } else if (lo == hi) {
    const double d = lo == 0.0 ? 0.5 : 0.05 * std::fabs(lo);
    lo -= d;
    hi += d;
  }
}

// One pair for the whole program; null means no hook.
void QorSetGraphViewHooks(QorReadProgressHook progress, QorTimeSignalExportHook timeSignalExport) {
  g_progressHook = progress;
  g_exportHook = timeSignalExport;
}
// Each getter returns null until a hook is installed.
QorReadProgressHook qorGraphProgressHook() { return g_progressHook; }
QorTimeSignalExportHook qorGraphExportHook() { return g_exportHook; }

CQORMARVOView::CQORMARVOView() : m_sXFormat("%4.3lg"), m_sYFormat("%4.3lg") {
  // The axis-name tables come from new[] and are freed with delete[] in the destructor.
  m_pXAxisNames = QorNewXAxisNames();
  m_pYAxisNames = QorNewYAxisNames();
}

CQORMARVOView::~CQORMARVOView() {
  FreeValueRecords();
  FreeDrawnRecords();
  delete[] m_pXAxisNames;
  delete[] m_pYAxisNames;
}

void CQORMARVOView::FreeValueRecords() {
  // Guarded against a null array with a nonzero count; count and pointer are reset so a second
  // call does nothing.
  for (int i = 0; i < m_nGraphValues && m_pGraphValues; ++i) {
    delete[] m_pGraphValues[i].pXY;
    delete[] m_pGraphValues[i].pLP;
  }
  delete[] m_pGraphValues;
  m_pGraphValues = nullptr;
  m_nGraphValues = 0;
}

void CQORMARVOView::FreeDrawnRecords() {
  for (int i = 0; i < m_nGraphDrawn && m_pGraphDrawn; ++i) delete[] m_pGraphDrawn[i].pKept;
  delete[] m_pGraphDrawn;
  m_pGraphDrawn = nullptr;
  m_nGraphDrawn = 0;
}

void CQORMARVOView::RebuildValueRecords() {
  // Old records go first; with no document or no curves the view is left with none.
  FreeValueRecords();
  CQORMARVODoc* doc = GetDocument();
  const int n = doc ? doc->m_nGraph : 0;
  if (n <= 0) return;
  m_pGraphValues = new QorGraphValues[n];
  for (int i = 0; i < n; ++i) {
    QorGraphValues& v = m_pGraphValues[i];
    // A negative point count is taken as 0, and a curve with no points gets null arrays.
    v.nPoint = doc->m_pGraph[i].nPoint > 0 ? doc->m_pGraph[i].nPoint : 0;
    v.nVisible = 0;
    // Both arrays are zero-filled and sized to the curve's points; nVisible starts at 0.
    v.pXY = v.nPoint ? new std::remove_pointer<decltype(v.pXY)>::type[v.nPoint]() : nullptr;
    v.pLP = v.nPoint ? new std::remove_pointer<decltype(v.pLP)>::type[v.nPoint]() : nullptr;
  }
  // The count is set last, once every record exists.
  m_nGraphValues = n;
}

CString QorViewText(const char* text) {
  // Null reads as empty; the text is translated and returned in local 8-bit.
  return CString(qorTextTo8Bit(qori18n::translate(qorTextFrom8Bit(text ? text : ""))).constData());
}

CString QorViewDrawnText(const char* text) {
  const QString shown = qori18n::translate(qorTextFrom8Bit(text ? text : ""));
  // A character CP1251 lacks becomes "?".
  static const QHash<QChar, char> cp1251 = [] {
    QHash<QChar, char> table;
    // Built once: each byte 0x80..0xff is decoded from CP1251, so its character maps back to that
    // byte.
    for (int b = 0x80; b <= 0xff; ++b) {
      const char byte = (char)b;
      table.insert(qorFromCp1251(&byte, 1).at(0), byte);
    }
    return table;
  }();
  std::string bytes;
  // ASCII passes as it is; any other character takes its CP1251 byte or '?'.
  for (const QChar c : shown) bytes += c.unicode() < 0x80 ? (char)c.unicode() : cp1251.value(c, '?');
  return CString(bytes.c_str());
}

CString QorLegendName(const char* name) {
  const QString given = qorTextFrom8Bit(name ? name : "");
  // "Error_when_read_<file>[:_<reason>]": the file is a name of the document's, the prefix and the
  // reason the reader's.
  static const QString unread = QStringLiteral("Error_when_read_");
  // Names without the prefix pass unchanged.
  if (!given.startsWith(unread)) return CString(qorTextTo8Bit(given).constData());
  // The search for ":_" starts after the prefix. "Error_when_read_a.dat:_reason" shows the
  // translated prefix, "a.dat", ":_" and the translated reason; with no ":_" the whole rest
  // follows the prefix.
  const qsizetype at = given.indexOf(QLatin1String(":_"), unread.size());
  QString shown = qori18n::tr("Ошибка_чтения_", "Error_when_read_") + given.mid(unread.size(), at < 0 ? -1 : at - unread.size());
  if (at >= 0) shown += QLatin1String(":_") + qori18n::translate(given.mid(at + 2));
  return CString(qorTextTo8Bit(shown).constData());
}

const char* CQORMARVOView::XAxisName() const { return lookup(m_pXAxisNames, m_nXType); }
const char* CQORMARVOView::YAxisName() const { return lookup(m_pYAxisNames, m_nYType); }

// ---- coordinates ----

int CQORMARVOView::DoublXCordToLX(double x) {
  // Maps Xmin..Xmax onto m_nLeft..m_nRight: with 2000..18000 and 0..10, x = 5 gives 10000; values
  // outside the range stick to the frame.
  const double v = (m_nRight - m_nLeft) * (x - m_dXmin) / (m_dXmax - m_dXmin) + m_nLeft;
  return clampToInt(v, m_nLeft, m_nRight);
}

int CQORMARVOView::DoublYCordToLY(double y) {
  // Ymin maps to -m_nBottom and Ymax to -m_nTop: with top 2000, bottom 18000 and 0..1, y = 0.5
  // gives 8000 - 18000 = -10000.
  const double v = (m_nBottom - m_nTop) * (y - m_dYmin) / (m_dYmax - m_dYmin) - m_nBottom;
  return clampToInt(v, -m_nBottom, -m_nTop);
}

double CQORMARVOView::LXCordToDoublX(int lx) {
  // Inverse of DoublXCordToLX, clamped to the data range, so a point left of the plot reads Xmin.
  double v = (double)(lx - m_nLeft) * (m_dXmax - m_dXmin) / (m_nRight - m_nLeft) + m_dXmin;
  if (v < m_dXmin) v = m_dXmin;
  if (v > m_dXmax) v = m_dXmax;
  return v;
}

double CQORMARVOView::LYCordToDoublY(int ly) {
  // Inverse of DoublYCordToLY: with top 2000 and bottom 18000, ly = -18000 gives Ymin and ly =
  // -2000 gives Ymax.
  double v = ((double)(ly + m_nTop) / (m_nBottom - m_nTop) + 1) * (m_dYmax - m_dYmin) + m_dYmin;
  if (v < m_dYmin) v = m_dYmin;
  if (v > m_dYmax) v = m_dYmax;
  return v;
}

void CQORMARVOView::SetRectOutXY() {
  // A box right of the plot, from 1200 to 9200 past m_nRight and from 1000 to 3000 above the
  // plot's bottom line.
  m_rcOut = tagRECT{m_nRight + 1200, -m_nBottom + 1000, m_nRight + 9200, -m_nBottom + 3000};
}

double CQORMARVOView::GetXAxiesUnit() {
  // The reciprocal of the time-export factors for types 1 to 4 (1e12 for ps); every other type, 5
  // included, gives 1.
  switch (m_nXType) {
    case 1: return 1e12;
    case 2: return 1e9;
    case 3: return 1e6;
    case 4: return 1e3;
    default: return 1.0;
  }
}

// ---- plotted values ----

void CQORMARVOView::RedrawViewGr() {
  // Preparation runs only with data ready, and PrepareLogGraph only if the flag is still set after
  // PrepareDoubleGraph.
  if (m_bDataReady) {
    PrepareDoubleGraph();
    if (m_bDataReady) PrepareLogGraph();
  }
  UpdateWindow();
}

void CQORMARVOView::FitPlotToWindow() {
  tagRECT client{0, 0, 0, 0};
  GetClientRect(&client);
  CClientDC dc(this);
  OnPrepareDC(&dc, nullptr);
  // The client's bottom-right corner in logical units; with y upward its y is negative, hence the
  // minus below.
  tagPOINT p{client.right, client.bottom};
  dc.DPtoLP(&p, 1);
  // The plot takes 70 % of the width and 90 % of the height, leaving room right of it for the axis
  // tip and legend: a corner at (20000, -15000) gives right 14000, bottom 13500.
  m_nRight = (int)(p.x * 0.7);
  m_nBottom = (int)(-(p.y * 0.9));
  SetRectOutXY();
}

void CQORMARVOView::OnViewResizectrlr() {
  FitPlotToWindow();
  RedrawViewGr();
}

// ---- drawing ----

void CQORMARVOView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
  CQORMARVODoc* doc = GetDocument();
  // The background colour is set only on screen; a printer keeps its own.
  if (dc && doc && !isPrinting(dc)) dc->SetBkColor((COLORREF)doc->m_sDrawBckgrdColor);
  CScrollView::OnPrepareDC(dc, info);
}

void CQORMARVOView::OnDraw(CDC* dc) {
  CQORMARVODoc* doc = GetDocument();
  if (!doc || !dc) return;
  // m_bFitQueued keeps later paints from queueing a second fit while one is pending.
  if (m_bViewportDefault && !m_bFitQueued && m_pQtHost && !isPrinting(dc)) {
    // The plot is fitted to the window right after this paint, never inside it.
    if (QObject* host = dynamic_cast<QObject*>(m_pQtHost)) {
      m_bFitQueued = true;
      QMetaObject::invokeMethod(
          host,
          [this] {
            m_bFitQueued = false;
            // While a reading runs its worker owns the plot records; the paint that follows it
            // queues the fit again.
            if (!m_bViewportDefault || g_lQorWqCalcRunning) return;
            // Cleared before fitting, so no later paint queues the fit again.
            m_bViewportDefault = 0;
            OnViewResizectrlr();
          },
          Qt::QueuedConnection);
    }
  }
  CString text;
  // While a reading runs or before data are ready the plot is not drawn, only one message line at
  // the top left.
  if (g_lQorWqCalcRunning || !m_bDataReady) {
    // A reading that failed before it could start shows its error.
    if (!g_lQorWqCalcRunning && doc->m_sError[0])
      text.Format("Error : %s", QorViewText(doc->m_sError).GetString());  // the error on its own: the line's template keeps it
    else
      text = "Please wait ... Data calculate";
    VTextOut(dc, 10, 0, QorViewDrawnText(text));
    return;
  }
  if (doc->m_sError[0]) {
    text.Format("Error : %s", doc->m_sError);
    VTextOut(dc, 10, 0, QorViewDrawnText(text));
    return;
  }
  // The rubber band goes first, so grid, axes and curves are drawn over it.
  if (m_bMouseResize) OnDrawMouseResize(dc);
  onDrawGrid(dc);
  onDrowAxies(dc);
  if (m_pGraphValues && m_nGraphDrawn >= 1) OnDrawGraph(dc);
}

void CQORMARVOView::OnDrawMouseResize(CDC* dc) {
  if (!m_bMouseResize) return;
  CPen pen(PS_DASHDOTDOT, 0, RGB(0, 200, 200));
  CPen* old = dc->SelectObject(&pen);
  // The band is filled light grey; the old pen and brush are put back afterwards.
  CGdiObject* oldBrush = dc->SelectStockObject(LTGRAY_BRUSH);
  dc->Rectangle(m_rcMouse[0], m_rcMouse[1], m_rcMouse[2], m_rcMouse[3]);
  dc->SelectObject(old);
  if (oldBrush) dc->SelectObject(oldBrush);
}

namespace {
// A tick value summed up from its start may miss zero by the rounding of the sums ("2.22e-16"
// at 0 degrees); within a millionth of the step it is zero.
double tickValue(double value, double step) { return std::fabs(value) < 1e-6 * std::fabs(step) ? 0.0 : value; }
}  // namespace

void CQORMARVOView::onDrawGrid(CDC* dc) {
  CQORMARVODoc* doc = GetDocument();
  CPen pen(PS_DOT, 1, (COLORREF)doc->m_sDrawGridColor);
  CPen* old = dc->SelectObject(&pen);
  CString label;
  const int dx = (m_nRight - m_nLeft) / 10;
  double value = m_dXmin;
  for (int k = 0; k <= 10; ++k) {
    const int x = m_nLeft + k * dx;
    dc->MoveTo(x, -m_nTop);
    dc->LineTo(x, -m_nBottom);
    // Labels run from Xmin in tenths of the range; with -kPi..kPi the sixth sum can miss 0 by
    // rounding, and tickValue prints it as 0.
    label.Format(QorSafeAxisFormat(m_sXFormat), tickValue(value, (m_dXmax - m_dXmin) / 10));
    VTextOut(dc, x, -m_nBottom, label);
    value += (m_dXmax - m_dXmin) / 10;
  }
  const int dy = (m_nBottom - m_nTop) / 10;
  value = m_dYmax;
  // Horizontal lines run downward from Ymax; they start at x = 100, left of the Y axis, where
  // their labels sit 500 above each line.
  for (int k = 0; k <= 10; ++k) {
    const int y = -m_nTop - k * dy;
    dc->MoveTo(100, y);
    dc->LineTo(m_nRight, y);
    label.Format(QorSafeAxisFormat(m_sYFormat), tickValue(value, (m_dYmax - m_dYmin) / 10));
    VTextOut(dc, 100, y + 500, label);
    value -= (m_dYmax - m_dYmin) / 10;
  }
  dc->SelectObject(old);
}

void CQORMARVOView::onDrowAxies(CDC* dc) {
  CQORMARVODoc* doc = GetDocument();
  CPen pen(PS_SOLID, 50, (COLORREF)doc->m_sDrawAxiesColor);
  CPen* old = dc->SelectObject(&pen);
  // The X axis runs along the plot's bottom edge to 1200 past m_nRight, with an arrow head 300
  // back and 200 to each side; its name is written above the tip.
  const int tipX = m_nRight + 1200, y0 = -m_nBottom;
  dc->MoveTo(m_nLeft, y0);
  dc->LineTo(tipX, y0);
  dc->LineTo(m_nRight + 900, y0 - 200);
  dc->MoveTo(tipX, y0);
  dc->LineTo(m_nRight + 900, y0 + 200);
  VTextOut(dc, tipX, y0 + 700, QorViewDrawnText(XAxisName()));
  // The Y axis rises 1000 above the plot's top with a head 500 long; its name goes 500 right of
  // the axis.
  const int tipY = -m_nTop + 1000;
  dc->MoveTo(m_nLeft, y0);
  dc->LineTo(m_nLeft, tipY);
  dc->LineTo(m_nLeft - 200, -m_nTop + 500);
  dc->MoveTo(m_nLeft, tipY);
  dc->LineTo(m_nLeft + 200, -m_nTop + 500);
  VTextOut(dc, m_nLeft + 500, tipY, QorViewDrawnText(YAxisName()));
  dc->SelectObject(old);
}

void CQORMARVOView::OnDrawLine(CDC* dc, int n, int x, int y) {
  if (!m_pGraphDrawn) return;
  const QOR_GR_DOC1& g = GetDocument()->m_pGraph[n];
  // The width is used only for the solid style (0); other styles get width 1, since GDI draws
  // wider dashed or dotted pens solid.
  CPen pen(g.nType, g.nType == 0 ? g.nWidth : 1, (COLORREF)g.nColor);
  CPen* old = dc->SelectObject(&pen);
  dc->LineTo(x, y);
  dc->SelectObject(old);
}

void CQORMARVOView::OnDrawGraph1(CDC* dc, int n) {
  CQORMARVODoc* doc = GetDocument();
  // Skips curves without drawn records, beyond either count, or with DrawFlag off.
  if (!m_pGraphDrawn || n >= m_nGraphDrawn || n >= doc->m_nGraph || !doc->m_pGraph[n].DrawFlag) return;
  const QorGraphDrawn& d = m_pGraphDrawn[n];
  if (d.nKept < 1) return;
  const QOR_GR_DOC1& g = doc->m_pGraph[n];
  CPen pen(g.nType, g.nType == 0 ? g.nWidth : 1, (COLORREF)g.nColor);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(d.pKept[0].x, d.pKept[0].y);
  for (int k = 0; k < d.nKept; ++k) dc->LineTo(d.pKept[k].x, d.pKept[k].y);
  dc->SelectObject(old);
}

void CQORMARVOView::OnDrawPoint(CDC* dc, int n, int x, int y) {
  // Markers are off while m_nPointDrawFlag is zero.
  if (!m_pGraphDrawn || !m_nPointDrawFlag) return;
  CQORMARVODoc* doc = GetDocument();
  const QOR_GR_DOC1& g = doc->m_pGraph[n];
  CPen pen(g.nPointType, g.nPointWidth, (COLORREF)doc->m_sDrawPointColor);
  CPen* old = dc->SelectObject(&pen);
  // The marker is the curve's 10 vertices in g.Point, scaled by m_dPointSize and drawn as one open
  // polyline around (x, y), in the document's point colour for every curve.
  auto vx = [&](int j) { return (int)(x + g.Point[j].x * m_dPointSize); };
  auto vy = [&](int j) { return (int)(y + g.Point[j].y * m_dPointSize); };
  dc->MoveTo(vx(0), vy(0));
  for (int j = 0; j < 10; ++j) dc->LineTo(vx(j), vy(j));
  dc->SelectObject(old);
}

void CQORMARVOView::OnDrawGraph2(CDC* dc, int n) {
  CQORMARVODoc* doc = GetDocument();
  if (!m_pGraphDrawn || !m_nPointDrawFlag || n >= m_nGraphDrawn || n >= doc->m_nGraph ||
      !doc->m_pGraph[n].DrawFlag)
    return;
  QorGraphDrawn& d = m_pGraphDrawn[n];
  if (d.nKept < 1) return;
  // A negative stride is stored back as 0.
  if (d.nStride < 0) d.nStride = 0;
  // With reduction on, markers go on every (stride / 20 + 1)-th kept point, so stride 100 gives
  // every sixth; without it, on every point.
  const int step = m_nPointReduct ? d.nStride / 20 + 1 : 1;
  for (int k = 0; k < d.nKept; k += step) OnDrawPoint(dc, n, d.pKept[k].x, d.pKept[k].y);
}

void CQORMARVOView::DrawLegendEntry(CDC* dc, int n, const CString& text) {
  // Each row sits 700 below the previous one and the sample spans 1.1 to 1.15 times m_nRight: with
  // m_nRight 14000, row 0 runs from 15400 to 16100 at y -700 and its text starts at 16500.
  const int x1 = (int)(1.1 * m_nRight), x2 = (int)(1.15 * m_nRight), y = -(n + 1) * 700;
  dc->MoveTo(x1, y);
  OnDrawLine(dc, n, x2, y);
  OnDrawPoint(dc, n, x1, y);
  OnDrawPoint(dc, n, x2, y);
  VTextOut(dc, x2 + 400, (int)(-700 * (n + 0.5)), QorViewDrawnText(text), true);
}

void CQORMARVOView::OnDrawGraph(CDC* dc) {
  // Only curves that have both drawn records and document entries; three passes so all lines lie
  // under all markers and the legend comes last.
  const int n = m_nGraphDrawn < GetDocument()->m_nGraph ? m_nGraphDrawn : GetDocument()->m_nGraph;
  for (int i = 0; i < n; ++i) OnDrawGraph1(dc, i);
  for (int i = 0; i < n; ++i) OnDrawGraph2(dc, i);
  for (int i = 0; i < n; ++i) OnDrawGraph3(dc, i);
}

void CQORMARVOView::VTextOut(CDC* dc, int x, int y, const CString& text, bool fit) {
  CQORMARVODoc* doc = GetDocument();
  LOGFONT& lf = doc->m_sDrawTextFont;
  // A zero height is taken from the current font's metrics, divided by 20, and stored in the
  // document, so it is used from then on.
  if (lf.lfHeight == 0) {
    tagTEXTMETRICA tm;
    std::memset(&tm, 0, sizeof tm);
    dc->GetTextMetricsA(&tm);
    lf.lfHeight = tm.tmHeight / 20;
  }
  LOGFONT scaled = lf;
  // Drawn at 20 times the stored height: a stored 20 is drawn 400 logical units high.
  scaled.lfHeight = lf.lfHeight * 20;
  CFont font;
  font.CreateFontIndirect(&scaled);
  CFont* old = dc->SelectObject(&font);
  const COLORREF oldColour = dc->SetTextColor((COLORREF)doc->m_sDrawTextColor);
  if (fit)
    dc->TextOutFitA(x, y, text);
  else
    dc->TextOutA(x, y, text);
  dc->SetTextColor(oldColour);
  dc->SelectObject(old);
}

void CQORMARVOView::IvalidateRectView(const tagRECT& rect) {
  CClientDC dc(this);
  OnPrepareDC(&dc, nullptr);
  tagRECT r = rect;
  // In device space y runs downward, so top and bottom may swap; the band's corners can also come
  // in any order.
  dc.LPtoDP(&r);
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  InvalidateRect(&r, TRUE);
}

// ---- status texts ----

void CQORMARVOView::PutTrace1() {
  CString x, y, text;
  // Pane 0 gets "<X name>=<x>; <Y name>=<y>" from the last pointer position.
  x.Format("%s=%lg", QorViewText(XAxisName()).GetString(), m_dMouseX);
  y.Format("%s=%lg", QorViewText(YAxisName()).GetString(), m_dMouseY);
  text.Format("%s; %s", x.GetString(), y.GetString());
  PutTrace(text);
}

void PutTrace(const char* text) {
  // Without a main window nothing is shown; null text is shown as empty.
  if (CWnd* frame = AfxGetApp()->m_pMainWnd) frame->SetStatusText(0, text ? text : "");
}
void PutTrace(const CString& text) { PutTrace(text.GetString()); }
void PutStatistics(const char* text) {
  if (CWnd* frame = AfxGetApp()->m_pMainWnd) frame->SetStatusText(1, text ? text : "");
}
void PutStatistics(const CString& text) { PutStatistics(text.GetString()); }

const char* QorSafeAxisFormat(const CString& format) {
  static const char kDefault[] = "%4.3lg";
  const char* f = format.GetString();
  const size_t length = std::strlen(f);
  // An empty format or one longer than 64 characters gets the default.
  if (length == 0 || length > 64) return kDefault;
  int conversions = 0;
  for (size_t i = 0; i < length; ++i) {
    if (f[i] != '%') continue;
    // "%%" is a literal percent and is skipped; at the string's end the next byte is the
    // terminator, so a trailing lone "%" falls to the default.
    if (f[i + 1] == '%') {
      ++i;
      continue;
    }
    // Only flags, width, precision, an optional l and one of e, E, f, g, G are accepted: "%8.2lf"
    // passes, "%d" and "%s" do not.
    size_t j = i + 1;
    while (f[j] && std::strchr("-+ #0", f[j])) ++j;
    while (f[j] >= '0' && f[j] <= '9') ++j;
    if (f[j] == '.') {
      ++j;
      while (f[j] >= '0' && f[j] <= '9') ++j;
    }
    if (f[j] == 'l') ++j;
    if (!f[j] || !std::strchr("eEfgG", f[j])) return kDefault;
    ++conversions;
    i = j;
  }
  // Exactly one conversion: "%g" and "x=%g" pass, "%g %g" and plain text get the default. The
  // pointer returned is format's own buffer, valid only while that CString lives unchanged.
  return conversions == 1 ? f : kDefault;
}
