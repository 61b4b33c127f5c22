// The numbers the export dialogs propose and derive: which frames, which GIF delay, which names.
#pragma once

#include <QList>
#include <QString>

namespace halvix {

// 0-based indices first-1, first-1+step, ... below last (both 1-based, inclusive).
QList<int> exportFrameList(int first, int last, int step);
// Hundredths of a second per GIF frame.
int gifDelay(int fps);
// Every k-th frame proposed for a document of count frames.
int proposedFrameStep(int count);
// The picture width proposed for a view of that width.
int proposedExportWidth(int viewWidth);
// The series file proposed for a document path.
QString proposedSeriesPath(const QString& documentPath);

}  // namespace halvix
