// The graph view's plotted values of the pattern viewer: axis names, the X and Y transforms with
// automatic ranges, the legend with the pattern figures and the statistics text. A viewer with other
// values compiles its own file in place of this one (target qor_graphview_values).
#include <cmath>
#include <cstring>

#include "qormarvoview.h"

namespace {
// Largest float value, used as the starting extreme so that any finite coordinate replaces it.
const double kFltMax = 3.4028234663852886e38;
const double kPi = 3.141592653589;
const double kVswrOne = 19999.0000000022;

// Each code matches the X transform in PrepareDoubleGraph: 1 is degrees, 2 is ×1e9, 3 is ×1e6, 4
// is ×1000, and 0 and 5 are unchanged; the entry -1 with an empty name ends the table.
const QorAxisName kXNames[] = {{0, "Angle radian"}, {5, "Time sec"},     {4, "Time msec"}, {3, "Time mksec"},
                               {2, "Time nsec"},    {1, "Angle degree"}, {-1, ""}};
const QorAxisName kYNames[] = {{0, "Pattern"}, {1, "Pattern dB"}, {4, "WSVR"},        {5, "L dB"},
                               {2, "Pattern"}, {3, "Pattern dB"}, {6, "Delta Phase"}, {-1, ""}};

// Returns a new[] copy that the caller owns; memcpy relies on QorAxisName being plain data.
QorAxisName* copyTable(const QorAxisName* table, size_t n) {
  QorAxisName* t = new QorAxisName[n];
  std::memcpy(t, table, sizeof(QorAxisName) * n);
  return t;
}

}  // namespace

// The copy includes the terminating -1 entry.
QorAxisName* QorNewXAxisNames() { return copyTable(kXNames, sizeof kXNames / sizeof kXNames[0]); }
QorAxisName* QorNewYAxisNames() { return copyTable(kYNames, sizeof kYNames / sizeof kYNames[0]); }

void CQORMARVOView::PrepareDoubleGraph() {
  CQORMARVODoc* doc = GetDocument();
  if (!m_bDataReady || !m_pGraphValues || !doc) return;
  PutStatistics1();
  // Extremes start inverted so that the first finite value sets both bounds.
  double xMin = kFltMax, xMax = -kFltMax, yMin = kFltMax, yMax = -kFltMax;
  // The X window is captured before automatic ranging can overwrite m_dXmin and m_dXmax.
  const double xLo = m_dXmin, xHi = m_dXmax;
  for (int i = 0; i < m_nGraphValues && i < doc->m_nGraph; ++i) {
    const QOR_GR_DOC1& g = doc->m_pGraph[i];
    QorGraphValues& v = m_pGraphValues[i];
    if (!g.DrawFlag || v.nPoint < 1 || !g.pX) continue;
    double dMax = 1.0;
#if QOR_GRAPH_PATTERN
    // The per-pattern maximum scales the linear Y (default case) and the dB Y of case 1.
    if (doc->m_pPatterns) dMax = doc->m_pPatterns[i].GetdMax();
#endif
    double m = 0.0, h = 0.0, l = 0.0;
    bool turned = false;
    for (int k = 0; k < v.nPoint; ++k) {
      const double x0 = g.pX[k];
      double x;
      // Example: with x0 = pi/2, type 1 gives 90; an unknown type plots against the sample index
      // k.
      switch (m_nXType) {
        case 0: case 5: x = x0; break;
        case 1: x = 180.0 * x0 / kPi; break;
        case 2: x = 1e9 * x0; break;
        case 3: x = 1e6 * x0; break;
        case 4: x = 1000.0 * x0; break;
        default: x = k; break;
      }
      v.pXY[k].x = x;
      if (std::isfinite(x)) {
        if (x < xMin) xMin = x;
        if (x > xMax) xMax = x;
      }
      double y;
      if (g.pExpression) {
        y = (m_nYType == 4 || m_nYType == 5) ? g.pExpression->GetExpressionValueL(k)
                                               : g.pExpression->GetExpressionValueK(k);
      } else {
        const double a = g.pS ? g.pS[k].x : 0.0;
        switch (m_nYType) {
          // log10 of zero or a negative value is not finite, so such points are left out of the Y
          // range below.
          case 1: y = 20.0 * std::log10(a * dMax); break;
          case 2: y = a; break;
          case 3: y = 20.0 * std::log10(a); break;
          // The value uses m as left by the previous sample, because m is updated after y; m
          // within 1e-4 of 1 gives a fixed value instead of a near-zero division. For example, m =
          // 0.5 gives 1.5 / 0.5 = 3.
          case 4: y = std::fabs(m - 1.0) < 1e-4 ? kVswrOne : (m + 1.0) / (1.0 - m); break;
          case 5: y = m; break;
          default: y = a * dMax; break;
        }
        // The running magnitude of the last turning point.
        if (k == 2) {
          h = g.pS ? g.pS[1].x : 0.0;
          l = a;
        } else if (k >= 3) {
          const double d = a;
          if ((l - h) * (d - l) < 0 || std::fabs(h) + std::fabs(l) + std::fabs(d) < 6.675221575521604e-308) {
            m = std::fabs(l);
            turned = true;
          } else if (!turned) {
            m = std::fabs(l);
          }
          h = l;
          l = d;
        }
      }
      v.pXY[k].y = y;
      // When X is not auto-ranged, only points inside the current X window widen the Y range.
      if ((m_nAFlagX || (x >= xLo && x <= xHi)) && std::isfinite(y)) {
        if (y < yMin) yMin = y;
        if (y > yMax) yMax = y;
      }
    }
  }
  // Auto flags replace the ranges with the data extremes; QorCheckRange then adjusts every range,
  // whether it was set automatically or not.
  if (m_nAFlagX) {
    m_dXmin = xMin;
    m_dXmax = xMax;
  }
  if (m_nAFlagY) {
    m_dYmin = yMin;
    m_dYmax = yMax;
  }
  QorCheckRange(m_dXmin, m_dXmax);
  QorCheckRange(m_dYmin, m_dYmax);
}

void CQORMARVOView::OnDrawGraph3(CDC* dc, int n) {
  CQORMARVODoc* doc = GetDocument();
  // Graphs past the document's count, or graphs that are hidden, draw no legend entry.
  if (n >= doc->m_nGraph || !doc->m_pGraph[n].DrawFlag) return;
  const QOR_GR_DOC1& g = doc->m_pGraph[n];
  CString text, figures(" ");
  // Mod1 selects the compact "-name;" form instead of "- name".
  text.Format(g.Mod1 ? "-%s;" : "- %s", QorLegendName(g.GraphicsName).GetString());
#if QOR_GRAPH_PATTERN
  if (doc->m_pPatterns && !doc->m_pPatterns[n].IsError()) {
    // Patterns that calculate Kip label the second figure as emitted power; otherwise it is
    // labelled Kip.
    if (doc->m_pPatterns[n].IsCalculateKip())
      figures.Format(" Knd =%7.4lgdB; Emitted Power =%5.2lg;", doc->m_pPatterns[n].GetKnd_dB(),
                     doc->m_pPatterns[n].GetKip());
    else
      figures.Format(" Knd =%7.4lgdB; Kip =%5.2lg;", doc->m_pPatterns[n].GetKnd_dB(), doc->m_pPatterns[n].GetKip());
  }
#endif
  DrawLegendEntry(dc, n, text + figures);
}

void CQORMARVOView::PutStatistics1() {
  CString text;
  // The document frequency is divided by 1e9 to show GHz; without a document it shows 0.
  text.Format("%s; Freq=%lg GHz", QorViewText(YAxisName()).GetString(), GetDocument() ? GetDocument()->m_dFreq / 1e9 : 0.0);
  PutStatistics(text);
}

