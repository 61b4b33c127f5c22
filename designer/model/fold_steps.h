// Folding the step models of a task into one project: shapes and ports kept once,
// frequencies, excitation queue, variants or rotation sweep, file names and outputs.
#pragma once

#include "rotation_marker.h"
#include "step_parser.h"

#include <QHash>
#include <QStringList>

namespace quz {
namespace reader {

// `marker` is the restored rotation marker or null; warnings are appended without a line prefix.
void foldSteps(Project* project, const QList<StepModel>& steps, const SweepMarker* marker,
               const QHash<int, QString>& labels, const QStringList& titles, QStringList* warnings);
QString shapeKey(const Shape& shape);
QString portKey(const Port& port);

}  // namespace reader
}  // namespace quz
