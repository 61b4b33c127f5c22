/*
 * Turns the export dialog's choices into frame indices, a GIF frame delay, a proposed frame step,
 * a picture width and a series file name.
 */
#include "export_rules.h"

#include <algorithm>

namespace halvix {

QList<int> exportFrameList(int first, int last, int step) {
  QList<int> frames;
  // A step below 1 counts as 1, so the loop always ends; first 1, last 5, step 2 gives 0, 2, 4,
  // and first greater than last gives an empty list.
  for (int i = first - 1; i < last; i += std::max(step, 1)) frames << i;
  return frames;
}

// fps 25 gives 4, 60 gives 2 instead of 1 because of the floor, and 0 or 1 gives a full second.
int gifDelay(int fps) { return fps <= 1 ? 100 : std::max(2, 100 / fps); }

// 399 frames or fewer are all proposed; 400 gives every 2nd frame and 1000 every 5th, so roughly
// 200 frames are proposed.
int proposedFrameStep(int count) { return count > 399 ? count / 200 : 1; }

int proposedExportWidth(int viewWidth) { return std::clamp(viewWidth, 160, 960); }

// The suffix check ignores case, so "a.ex.FRAMES" is kept as it is and "a.ex" becomes
// "a.ex.frames".
QString proposedSeriesPath(const QString& path) {
  return path.endsWith(QLatin1String(".frames"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".frames");
}

}  // namespace halvix
