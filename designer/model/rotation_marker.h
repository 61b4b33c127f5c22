// Traces that the task writer leaves for the reader: the "@QUZD-SWEEP" line of a
// rotation sweep and the tags it appends to output file names.
#pragma once

#include "project.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quz {
namespace reader {

struct SweepMarker {
    bool found = false;
    QSet<int> blocks;
    QPointF pivot{0, 0};     // mm
    QList<double> angles;    // degrees, one per rotated step
    bool reference = false;  // a reference step precedes the rotated ones
};

SweepMarker readSweepMarker(const QString& text);
Shape unrotateShape(const Shape& shape, const QPointF& pivot, double angleDeg);
QString stripSweepSuffix(const QString& name);
QString stripFreqSuffix(const QString& name, double freqGHz);
QString stripExciterSuffix(const QString& name);
QString commonPrefix(const QStringList& names);

}  // namespace reader
}  // namespace quz
