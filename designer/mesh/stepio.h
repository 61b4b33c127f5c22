// STEP model reader. Builds without Open CASCADE report STEP as unsupported.
#pragma once

#include "mesh3d.h"

#include <functional>

namespace quz {

// Model files as large as a laptop's designer can still slice.
constexpr qint64 kMaxModelBytes = 1024ll * 1024 * 1024;

// Whether STEP files are offered among the readable model formats.
bool stepSupported();
// Reads a STEP file in mm; deflection 0 asks for an automatic one. The reading runs apart from
// the designer, so that a crash or an endless loop of the library ends only the reading, under a
// time limit. `keepWaiting` is called about every 100 ms while it runs; false stops it.
MeshReadResult readStepFile(const QString& path, double deflection,
                            const std::function<bool()>& keepWaiting = {});

namespace stepio {

// The longest a reading may take before it is stopped, in milliseconds (0: no reading apart).
int timeLimitMs();
// What the progress window says while a STEP file is read: the file, its size, the time so far
// and the most it may take.
QString progressText(const QString& fileName, qint64 bytes, qint64 elapsedMs, int limitMs);
// The error of a reading that produced no triangle: faces that would not triangulate are named
// as such, not taken for a model without surfaces.
QString noTrianglesError(int faces, int untriangulated);

enum class ChildFault { None, Hang };
// For tests: the time limit of one reading, and a reading that hangs on purpose.
void setTimeLimitForTests(int milliseconds);
void setChildFaultForTests(ChildFault fault);

}  // namespace stepio

}  // namespace quz
