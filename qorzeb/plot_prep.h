// Preparation of plotted values shared by the signal and S-matrix viewers: caption tables, the
// data ranges of one preparation and the automatic and checked axis limits.
#pragma once

#include <vector>

// One entry of a caption table; a type of -1 ends the table.
struct QorCaption {
  int nType;
  char sName[100];
};

// The name of the last entry whose type equals type, else the first entry's name ("" for an
// empty table).
const char* QorCaptionLookup(const std::vector<QorCaption>& table, int type);

// The axis window of a view: limits in plotted units and the two automatic flags.
struct QorPlotWindow {
  double Xmin = 1.0, Xmax = 10.0;
  double Ymin = 1.0, Ymax = 1.2;
  int nAFlagX = 1, nAFlagY = 1;
};

// Plotted points of one curve, in document order; empty for a hidden curve that was never drawn.
struct QorPlotCurve {
  std::vector<double> x, y;
};

// The data ranges of one preparation: every finite x widens X; a finite y widens Y when X is
// automatic or x lies inside the current X window, so a manual X window lets Y follow only the
// visible part of the curves.
class QorPlotRange {
 public:
  void Add(const QorPlotWindow& w, double x, double y);
  // Automatic limits take the ranges; then both axes are checked (QorCheckLimits).
  void Apply(QorPlotWindow* w) const;

  double minX = kFar, maxX = -kFar, minY = kFar, maxY = -kFar;
  static constexpr double kFar = 3.4028234663852886e38;
};

// Limits that are not finite, reversed or beyond the single-precision range become 0 and 1;
// equal limits move apart by 5 % of their value (0.5 each way around 0).
void QorCheckLimits(double* lo, double* hi);
