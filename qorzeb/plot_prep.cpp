/*
 * Collects the data ranges of one preparation and turns them into axis limits; also looks up
 * caption names. Apply always ends in QorCheckLimits for both axes.
 */
#include "plot_prep.h"

#include <cmath>

const char* QorCaptionLookup(const std::vector<QorCaption>& table, int type) {
  const char* found = nullptr;
  for (const QorCaption& c : table) {
    // Entries after the -1 terminator are never searched.
    if (c.nType == -1) break;
    if (c.nType == type) found = c.sName;
  }
  if (found) return found;
  return table.empty() || table[0].nType == -1 ? "" : table[0].sName;
}

void QorPlotRange::Add(const QorPlotWindow& w, double x, double y) {
  if (std::isfinite(x)) {
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
  }
  if (!(w.nAFlagX || (x >= w.Xmin && x <= w.Xmax)) || !std::isfinite(y)) return;
  if (y < minY) minY = y;
  if (y > maxY) maxY = y;
}

void QorPlotRange::Apply(QorPlotWindow* w) const {
  // When no point was added, automatic limits get kFar and -kFar. QorCheckLimits then sees them
  // reversed and sets 0 and 1.
  if (w->nAFlagX) {
    w->Xmin = minX;
    w->Xmax = maxX;
  }
  if (w->nAFlagY) {
    w->Ymin = minY;
    w->Ymax = maxY;
  }
  QorCheckLimits(&w->Xmin, &w->Xmax);
  QorCheckLimits(&w->Ymin, &w->Ymax);
}

void QorCheckLimits(double* lo, double* hi) {
  const double far = QorPlotRange::kFar;
  if (!std::isfinite(*lo) || !std::isfinite(*hi) || *lo > *hi || *lo <= -far || *hi >= far) {
    *lo = 0.0;
    *hi = 1.0;
    return;
  }
  if (*lo == *hi) {
    // Example: limits 20 and 20 give h = 1 and become 19 and 21.
    const double h = *lo == 0.0 ? 0.5 : 0.05 * std::fabs(*lo);
    *lo -= h;
    *hi += h;
  }
}
