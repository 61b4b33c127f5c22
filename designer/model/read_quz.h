// The designer's reader of task files: a task text (or file) back into one project,
// with the warnings met on the way and the errors that stopped the reading.
#pragma once

#include "project.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quz {

struct ReadResult {
    Project project;
    QStringList warnings;
    QStringList errors;
    bool macrosExpanded = false;      // the file was written in macro form
    QStringList includedFiles;        // names of the "#include" lines, as written
    QString expandedText;             // the task after preprocessing; warning lines refer to it
    QList<int> unitAfterValueLines;   // "#PARM" unit lines standing below a value they affect
};

// `unitsFirst`: every unit line of a "#PARM" section acts on the whole section.
ReadResult readQuzFile(const QString& path, bool unitsFirst = false);
// `folder`: where "#include" and ".sig" files are looked up; may be empty.
ReadResult readQuzText(const QString& text, const QString& folder, bool unitsFirst = false);

}  // namespace quz
