// Plotted values of the S-matrix view: elements over frequency as VSWR, loss in dB, magnitude
// or phase, on GHz, MHz, kHz, Hz or a user axis.
#pragma once

#include <vector>

#include "cmplxall.h"
#include "plot_prep.h"

class CQORMARVODoc;

enum QorSmatrixXType { kSmXGHz = 0, kSmXMHz = 1, kSmXKHz = 2, kSmXHz = 3, kSmXUser = 4 };
enum QorSmatrixYType { kSmYVswr = 0, kSmYLossDb = 1, kSmYMagnitude = 2, kSmYPhaseRad = 3, kSmYPhaseDeg = 4 };

// The caption tables of the S-matrix view; X type 4 carries the user caption (99 characters at
// most).
std::vector<QorCaption> QorSmatrixXCaptions(const char* userCaption);
std::vector<QorCaption> QorSmatrixYCaptions();

// Factor from Hz to the plotted X unit (the user factor for type 4, GHz for unknown types).
double QorSmatrixXUnit(int xType, double userUnit);

// Plotted Y of one element value by Y type (VSWR for unknown types).
double QorSmatrixY(int yType, complex s);

// Plotted points of every drawn curve with points (other curves keep theirs), expression curves
// evaluated at each point, the data ranges and the automatic and checked limits.
void QorSmatrixPrepare(CQORMARVODoc& doc, int xType, int yType, double userUnit, QorPlotWindow* window,
                       std::vector<QorPlotCurve>* curves);

// Logical points of one curve in the plot rectangle (left, top, right, bottom; the plot spans
// logical y from -bottom to -top): points left of the window take the first point inside it
// (the first point) or repeat the previous one, points right of it repeat the previous one.
// Returns the number of points inside the X window.
struct QorLogPoint {
  int x, y;
};
int QorSmatrixLogPoints(const QorPlotCurve& curve, const QorPlotWindow& w, int left, int top, int right, int bottom,
                        std::vector<QorLogPoint>* points);

// Lowest first frequency (Home) or highest last frequency (End) of the drawn curves with points,
// times the factor of the X unit; false when no curve qualifies.
bool QorSmatrixHome(const CQORMARVODoc& doc, double unit, double* start);
bool QorSmatrixEnd(const CQORMARVODoc& doc, double unit, double* end);
