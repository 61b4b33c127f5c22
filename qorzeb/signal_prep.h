// Plotted values of the signal viewer: port signals over time as signal, envelope, VSWR, loss in
// dB or phase against the curve's frequency.
#pragma once

#include <vector>

#include "cmplxall.h"
#include "plot_prep.h"

class CQORMARVODoc;

// X and Y types of the signal view, as the document stores them ("#nXType", "#nYType").
enum QorSignalXType { kSigXStep = 0, kSigXPs = 1, kSigXNs = 2, kSigXMks = 3, kSigXMs = 4, kSigXSec = 5 };
enum QorSignalYType {
  kSigYSignal = 0,
  kSigYAmplitude = 1,
  kSigYPhaseRad = 2,
  kSigYPhaseDeg = 3,
  kSigYVswr = 4,
  kSigYLossDb = 5,
  kSigYDeltaPhase = 6
};

// The caption tables of the signal view, in the view's order.
std::vector<QorCaption> QorSignalXCaptions();
std::vector<QorCaption> QorSignalYCaptions();

// Plotted X of sample k at time t (seconds): ps, ns, mks, ms, s for types 1..5, else the index k.
double QorSignalX(int xType, double t, int k);

// Plotted Y of the n samples of one curve (real parts of s, times t in seconds, frequency freq
// in Hz). Amplitude, VSWR and loss follow the envelope: the magnitude of the latest local
// extremum of the signal. Phases are measured at each downward zero crossing against
// sin(2 pi freq t). Each point shows the tracker's value from before its own sample.
void QorSignalY(int yType, const double* t, const complex* s, int n, double freq, double* y);

// Plotted points of every drawn curve of the document (hidden curves keep what they had), the
// data ranges and the automatic and checked limits of the window.
void QorSignalPrepare(const CQORMARVODoc& doc, int xType, int yType, QorPlotWindow* window,
                      std::vector<QorPlotCurve>* curves);

// Smallest first time (Home) or largest last time (End) of the drawn curves with points, in the
// plotted unit of xType (End with type 0 gives the largest last index); false when no curve
// qualifies.
bool QorSignalHome(const CQORMARVODoc& doc, int xType, double* start);
bool QorSignalEnd(const CQORMARVODoc& doc, int xType, double* end);
