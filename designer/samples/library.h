// The logic of the sample library page that needs no window: search, preview height,
// result tables and a build that survives a failing sample builder.
#pragma once

#include "project.h"
#include "sample.h"

#include <QList>
#include <QString>

namespace quz::samples::library {

// True when every blank-separated word of the (trimmed) query occurs in the haystack,
// ignoring letter case; an empty query matches everything.
bool matches(const QString& haystack, const QString& query);
// Height of a preview `width` pixels wide (at least 300 counted) for the project's domain:
// the aspect ratio plus 8 % and 16 pixels, within 110..300.
int previewHeight(const quz::Project& project, int width);
// Label-value rows as an HTML table, both columns escaped.
QString rowsHtml(const QList<Row>& rows);
// make() that turns an exception of the sample's builder into a note on a default task,
// so one broken sample cannot end the program.
Build makeSafely(const Sample& sample, const Values& values);

}  // namespace quz::samples::library
