/*
 * Turns a document's port-signal curves into plotted points for the signal view. QorSignalPrepare
 * walks the document's curves and fills each drawn curve's Y through QorSignalY and its X through
 * QorSignalX. Every point goes into one range, which is applied to the window at the end.
 * QorSignalY keeps one running value per curve, either an envelope magnitude or a zero-crossing
 * phase, and writes it out before the current sample updates it. QorSignalHome and QorSignalEnd
 * share extremeTime to find the earliest first time or the latest last time of the drawn curves,
 * in the plotted unit.
 */
#include "signal_prep.h"

#include <cmath>
#include <cstdio>

#include "qormarvodoc.h"

namespace {
QorCaption caption(int type, const char* name) {
  QorCaption c;
  c.nType = type;
  // snprintf cuts a name longer than sName to fit and always ends it with a terminator.
  std::snprintf(c.sName, sizeof c.sName, "%s", name);
  return c;
}

// Brings a phase into [cut - full, cut): a phase at or just below a full turn shows as a small
// negative value.
double normalisePhase(double a, double full, double cut) {
  // Each pair of steps moves the value by at most two full turns, so inputs further out than that
  // stay partly unwrapped. Example in degrees: 359.95 passes the first four tests unchanged, then
  // meets the cut of 359.9 and becomes -0.05.
  if (a > full) a -= full;
  if (a > full) a -= full;
  if (a <= 0.0) a += full;
  if (a <= 0.0) a += full;
  if (a >= cut) a -= full;
  return a;
}

double timeFactor(int xType) {
  switch (xType) {
    case kSigXPs: return 1e12;
    case kSigXNs: return 1e9;
    case kSigXMks: return 1e6;
    case kSigXMs: return 1e3;
    default: return 1.0;
  }
}
}  // namespace

// Rows follow the view's menu order, not the type numbers: the type field carries the kSigX value,
// and the list closes with a row of type -1 and an empty name.
std::vector<QorCaption> QorSignalXCaptions() {
  return {caption(0, "Time n"),     caption(5, "Time sec"),  caption(4, "Time msec"), caption(3, "Time mksec"),
          caption(2, "Time nsec"),  caption(1, "Time psec"), caption(-1, "")};
}

std::vector<QorCaption> QorSignalYCaptions() {
  return {caption(0, "Signal"),          caption(1, "Amplitude"),       caption(4, "WSVR"),
          caption(5, "L dB"),            caption(2, "Phase in radian"), caption(3, "Phase in gradus"),
          caption(6, "Delta Phase"),     caption(-1, "")};
}

double QorSignalX(int xType, double t, int k) {
  // kSigXSec has no case in timeFactor, so it falls to the default factor 1 and keeps plain
  // seconds.
  if (xType >= kSigXPs && xType <= kSigXSec) return timeFactor(xType) * t;
  return k;
}

void QorSignalY(int yType, const double* t, const complex* s, int n, double freq, double* y) {
  // The Delta Phase type falls in neither group, so it is plotted as the raw signal, like type 0.
  const bool envelope = yType == kSigYAmplitude || yType == kSigYVswr || yType == kSigYLossDb;
  const bool phase = yType == kSigYPhaseRad || yType == kSigYPhaseDeg;
  // full is one turn in the chosen unit. cut lies just under it, so a phase within that gap of a
  // full turn is shown as a small negative value rather than near the top of the scale.
  const double full = yType == kSigYPhaseDeg ? 360.0 : 6.283185307179586;
  const double cut = yType == kSigYPhaseDeg ? 359.9 : 6.276902121872407;
  // a is the value being written out, p the middle sample, pp the one before it. All three carry
  // over from one sample to the next.
  double a = 0.0, p = 0.0, pp = 0.0;
  bool extremumSeen = false;
  for (int k = 0; k < n; ++k) {
    const double v = s[k].x;
    if (!envelope && !phase) {
      y[k] = v;
      continue;
    }
    // a is normalised before it is written, so a freshly measured phase reaches the output only on
    // the next sample. At start, a = 0 is raised to full and then cut back to 0.
    if (phase) a = normalisePhase(a, full, cut);
    switch (yType) {
      // Near a = 1 the division would blow up, so a fixed large value stands in. Example: a = 0.5
      // gives (1.5)/(0.5) = 3.
      case kSigYVswr: y[k] = std::fabs(a - 1.0) < 1e-4 ? 19999.0000000022 : (1.0 + a) / (1.0 - a); break;
      // Values below the smallest normal double, including 0, give 0 dB instead of an infinite
      // logarithm. Example: a = 0.1 gives 20 dB.
      case kSigYLossDb: y[k] = a < 2.2250738585072014e-308 ? 0.0 : -20.0 * std::log10(a); break;
      default: y[k] = a; break;
    }
    // Samples 0 and 1 only get the starting value written; tracking begins with three samples in
    // hand.
    if (k < 2) continue;
    if (k == 2) {
      pp = s[1].x;
      p = v;
      continue;
    }
    const double g = v;
    if (envelope) {
      // p is an extremum when the slopes before and after it differ in sign, or when all three
      // samples sum in magnitude to under three times the smallest normal double. Example: pp = 1,
      // p = 3, g = 2 gives 2 * (-1) < 0, so a becomes 3.
      if ((p - pp) * (g - p) < 0.0 || std::fabs(pp) + std::fabs(p) + std::fabs(g) < 6.675221575521604e-308) {
        a = std::fabs(p);
        extremumSeen = true;
      } else if (!extremumSeen) {
        a = std::fabs(p);
      }
      pp = p;
      p = g;
    } else {
      // Only a strict fall from positive to negative counts, so a crossing through a sample
      // exactly at zero leaves a unchanged.
      if (g < 0.0 && p > 0.0) {
        // Linear interpolation of the crossing time. Example: t[k-1] = 0.4, t[k] = 0.6, p = 1, g =
        // -1 give tc = 0.5.
        const double tc = t[k - 1] + (t[k] - t[k - 1]) * p / (p - g);
        const double m = std::trunc(freq * t[k - 1]);
        // A falling zero of sin(2 pi freq t) lies half a cycle into each period, so a crossing
        // there gives phase 0. With freq = 1, m = 0 and tc = 0.55, a = full * 0.05, which is 18
        // degrees.
        a = full * (freq * tc - m - 0.5);
      }
      p = g;
    }
  }
}

void QorSignalPrepare(const CQORMARVODoc& doc, int xType, int yType, QorPlotWindow* window,
                      std::vector<QorPlotCurve>* curves) {
  // resize keeps the existing elements, so curves skipped below keep their earlier points. A
  // document without a curve array gets no curves.
  curves->resize(doc.m_pGraph ? doc.m_nGraph : 0);
  QorPlotRange range;
  for (int i = 0; i < (int)curves->size(); ++i) {
    const QOR_GR_DOC1& g = doc.m_pGraph[i];
    // A hidden curve, an empty curve or one missing times or samples adds nothing to the range
    // either.
    if (!g.DrawFlag || g.nPoint <= 0 || !g.pX || !g.pS) continue;
    QorPlotCurve& c = (*curves)[i];
    c.x.resize(g.nPoint);
    c.y.resize(g.nPoint);
    QorSignalY(yType, g.pX, g.pS, g.nPoint, g.dFreq, c.y.data());
    for (int k = 0; k < g.nPoint; ++k) {
      c.x[k] = QorSignalX(xType, g.pX[k], k);
      range.Add(*window, c.x[k], c.y[k]);
    }
  }
  // The range is applied once, after every curve's points have been added.
  range.Apply(window);
}

namespace {
template <class Pick>
bool extremeTime(const CQORMARVODoc& doc, bool lowest, Pick pick, double* out) {
  bool found = false;
  // The m_pGraph test sits in the loop condition, so a null array ends the search before any
  // access.
  for (int i = 0; i < doc.m_nGraph && doc.m_pGraph; ++i) {
    const QOR_GR_DOC1& g = doc.m_pGraph[i];
    // Unlike QorSignalPrepare, a curve without samples pS still counts here; only its times are
    // read.
    if (!g.DrawFlag || g.nPoint < 1 || !g.pX) continue;
    const double v = pick(g);
    // The first qualifying curve seeds *out; later ones replace it only when lower (Home) or
    // higher (End).
    if (!found || (lowest ? v < *out : v > *out)) *out = v;
    found = true;
  }
  return found;
}
}  // namespace

bool QorSignalHome(const CQORMARVODoc& doc, int xType, double* start) {
  // In step mode the first index is always 0, so the document is not searched.
  if (xType == kSigXStep) {
    *start = 0.0;
    return true;
  }
  if (!extremeTime(doc, true, [](const QOR_GR_DOC1& g) { return g.pX[0]; }, start)) return false;
  *start *= xType >= kSigXPs && xType <= kSigXMs ? timeFactor(xType) : 1.0;
  return true;
}

bool QorSignalEnd(const CQORMARVODoc& doc, int xType, double* end) {
  // With no curves, End fails at once, even in step mode.
  if (doc.m_nGraph < 1) return false;
  if (xType == kSigXStep)
    return extremeTime(doc, false, [](const QOR_GR_DOC1& g) { return double(g.nPoint - 1); }, end);
  if (!extremeTime(doc, false, [](const QOR_GR_DOC1& g) { return g.pX[g.nPoint - 1]; }, end)) return false;
  *end *= xType >= kSigXPs && xType <= kSigXMs ? timeFactor(xType) : 1.0;
  return true;
}
