/*
 * Turns the document's element curves into plotted points and logical coordinates for the S-matrix
 * view. QorSmatrixPrepare converts each drawn curve's frequencies by the X type, and its samples
 * or expression values by the Y type. It feeds every point to a range that then sets the window
 * limits. QorSmatrixLogPoints maps those plotted points into the plot rectangle, and the Home and
 * End helpers find the outermost frequencies of the drawn curves. The caption tables pair each
 * type number with its label.
 */
#include "smatrix_prep.h"

#include <cmath>
#include <cstdio>

#include "qormarvodoc.h"
#include "smatrix_doc.h"

namespace {
// The name is cut to the size of sName, and a null name becomes an empty caption.
QorCaption caption(int type, const char* name) {
  QorCaption c;
  c.nType = type;
  std::snprintf(c.sName, sizeof c.sName, "%s", name ? name : "");
  return c;
}

const double kDegree = 57.29577951309679;

// Near |S| = 1 the ratio (1+a)/(1-a) grows without bound, so a fixed value replaces it; for
// example a = 0.5 gives 1.5 / 0.5 = 3.
double vswr(double a) { return std::fabs(a - 1.0) < 1e-4 ? 19999.0000000022 : (1.0 + a) / (1.0 - a); }

// On the user X type the phase types go through the _User variants, which take each sample's phase
// alone. Every other combination uses the expression's own getters, and VSWR and unknown Y types
// fall to the default.
double expressionY(CQORGrExpression& e, int yType, int xType, int k) {
  switch (yType) {
    case kSmYLossDb: return e.GetExpressionValueL(k);
    case kSmYMagnitude: return e.GetExpressionValueSM(k);
    case kSmYPhaseRad: return xType == kSmXUser ? QorExpressionValueSFR_User(e, k) : e.GetExpressionValueSFR(k);
    case kSmYPhaseDeg: return xType == kSmXUser ? QorExpressionValueSFD_User(e, k) : e.GetExpressionValueSFD(k);
    default: return e.GetExpressionValueK(k);
  }
}
}  // namespace

std::vector<QorCaption> QorSmatrixXCaptions(const char* userCaption) {
  return {caption(0, "Freq GHz"), caption(1, "Freq MHz"), caption(2, "Freq KHz"), caption(3, "Freq Hz"),
          caption(4, userCaption), caption(-1, "")};
}

std::vector<QorCaption> QorSmatrixYCaptions() {
  return {caption(0, "VSWR"), caption(1, "L dB"), caption(2, "|S|"), caption(4, "Phase S - grad"),
          caption(3, "Phase S - rad"), caption(-1, "")};
}

double QorSmatrixXUnit(int xType, double userUnit) {
  switch (xType) {
    case kSmXMHz: return 1e-6;
    case kSmXKHz: return 0.001;
    case kSmXHz: return 1.0;
    case kSmXUser: return userUnit;
    default: return 1e-9;
  }
}

double QorSmatrixY(int yType, complex s) {
  switch (yType) {
    // For example |S| = 0.5 gives -20 * log10(0.5), about 6.02 dB; |S| = 0 gives an infinite
    // value.
    case kSmYLossDb: return -20.0 * std::log10(cabsv(s));
    case kSmYMagnitude: return cabsv(s);
    case kSmYPhaseRad: return cphase(s);
    case kSmYPhaseDeg: return cphase(s) * kDegree;
    default: return vswr(cabsv(s));
  }
}

void QorSmatrixPrepare(CQORMARVODoc& doc, int xType, int yType, double userUnit, QorPlotWindow* window,
                       std::vector<QorPlotCurve>* curves) {
  // Curves are indexed like the document's graphs, so a skipped graph leaves an empty curve at its
  // index.
  curves->resize(doc.m_pGraph ? doc.m_nGraph : 0);
  QorPlotRange range;
  for (int i = 0; i < (int)curves->size(); ++i) {
    QOR_GR_DOC1& g = doc.m_pGraph[i];
    // Hidden curves, curves without points or frequencies, and curves with neither samples nor an
    // expression are skipped.
    if (!g.DrawFlag || g.nPoint <= 0 || !g.pX || (!g.pS && !g.pExpression)) continue;
    QorPlotCurve& c = (*curves)[i];
    c.x.resize(g.nPoint);
    c.y.resize(g.nPoint);
    for (int k = 0; k < g.nPoint; ++k) {
      const double f = g.pX[k];
      // The divisions are the view's own: f / 1e9 rather than f * 1e-9 keeps the exact values.
      switch (xType) {
        case kSmXMHz: c.x[k] = f / 1000000.0; break;
        case kSmXKHz: c.x[k] = f / 1000.0; break;
        case kSmXHz: c.x[k] = f; break;
        // The user axis multiplies Hz by the document's factor instead of dividing by a fixed
        // power of ten.
        case kSmXUser: c.x[k] = f * userUnit; break;
        default: c.x[k] = f / 1000000000.0; break;
      }
      // An expression takes precedence over the curve's own samples.
      c.y[k] = g.pExpression ? expressionY(*g.pExpression, yType, xType, k) : QorSmatrixY(yType, g.pS[k]);
      range.Add(*window, c.x[k], c.y[k]);
    }
  }
  // Only after every point has been added are the gathered ranges and limits written into the
  // window.
  range.Apply(window);
}

// Ymin maps to logical -bottom and Ymax to -top. For example, with top 10, bottom 110 and Y from 0
// to 1, y = 0.5 gives 0.5 * 100 - 110 = -60.
int QorSmatrixLogPoints(const QorPlotCurve& curve, const QorPlotWindow& w, int left, int top, int right, int bottom,
                        std::vector<QorLogPoint>* points) {
  const int n = (int)curve.x.size();
  points->resize(n);
  auto map = [&](int k) {
    auto clamp = [](double v, int lo, int hi) {
      // A non-finite value, such as one produced by a zero-width window, becomes 0. Finite values
      // are capped at ±2e9 so that the cast to int cannot overflow; the result is then held within
      // the bounds.
      const int i = std::isfinite(v) ? (int)std::fmax(std::fmin(v, 2e9), -2e9) : 0;
      return i < lo ? lo : (i > hi ? hi : i);
    };
    QorLogPoint p;
    p.x = clamp(std::trunc((curve.x[k] - w.Xmin) * (right - left) / (w.Xmax - w.Xmin) + left), left, right);
    p.y = clamp(std::trunc((curve.y[k] - w.Ymin) * (bottom - top) / (w.Ymax - w.Ymin) - bottom), -bottom, -top);
    return p;
  };
  int inside = 0;
  for (int k = 0; k < n; ++k) {
    const double x = curve.x[k];
    (*points)[k] = map(k);
    if (x < w.Xmin) {
      // A first point left of the window takes the mapping of the first later point at or beyond
      // Xmin; if there is none, it keeps its own clamped mapping. Later points outside the window
      // repeat their predecessor, so no segment is drawn out there.
      if (k == 0) {
        for (int j = 1; j < n; ++j)
          if (curve.x[j] >= w.Xmin) {
            (*points)[0] = map(j);
            break;
          }
      } else {
        (*points)[k] = (*points)[k - 1];
      }
    } else if (x > w.Xmax) {
      if (k > 0) (*points)[k] = (*points)[k - 1];
    } else {
      ++inside;
    }
  }
  // Only points with Xmin <= x <= Xmax are counted.
  return inside;
}

namespace {
// pick yields one frequency per qualifying curve, and the first one found seeds *out before any
// comparison.
template <class Pick>
bool extremeFrequency(const CQORMARVODoc& doc, bool lowest, Pick pick, double* out) {
  bool found = false;
  for (int i = 0; i < doc.m_nGraph && doc.m_pGraph; ++i) {
    const QOR_GR_DOC1& g = doc.m_pGraph[i];
    if (!g.DrawFlag || g.nPoint < 1 || !g.pX) continue;
    const double v = pick(g);
    if (!found || (lowest ? v < *out : v > *out)) *out = v;
    found = true;
  }
  return found;
}
}  // namespace

bool QorSmatrixHome(const CQORMARVODoc& doc, double unit, double* start) {
  if (!extremeFrequency(doc, true, [](const QOR_GR_DOC1& g) { return g.pX[0]; }, start)) return false;
  *start *= unit;
  return true;
}

bool QorSmatrixEnd(const CQORMARVODoc& doc, double unit, double* end) {
  if (!extremeFrequency(doc, false, [](const QOR_GR_DOC1& g) { return g.pX[g.nPoint - 1]; }, end)) return false;
  *end *= unit;
  return true;
}
