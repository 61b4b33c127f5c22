// Field-by-field difference of two projects, for readable round-trip failures.
#pragma once

#include "project.h"

#include <QStringList>

namespace roundtrip {

// One line per differing field: "shapes[2].epsProfile.formula: expected '(x)' got 'x'".
// Numbers are equal within 1e-9 relative (the writer keeps ten significant digits).
QStringList projectDiff(const quz::Project& expected, const quz::Project& actual);

}  // namespace roundtrip
