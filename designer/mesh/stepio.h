// STEP model reader. Builds without Open CASCADE report STEP as unsupported.
#pragma once

#include "mesh3d.h"

#include <functional>

namespace quz {

// Whether STEP files are offered among the readable model formats.
bool stepSupported();
// Reads a STEP file in mm; deflection 0 asks for an automatic one. The reading runs apart from
// the designer, so that a crash or an endless loop of the library ends only the reading, under a
// time limit. `keepWaiting` is called about every 100 ms while it runs; false stops it.
MeshReadResult readStepFile(const QString& path, double deflection,
                            const std::function<bool()>& keepWaiting = {});

namespace stepio {

enum class ChildFault { None, Hang };
// For tests: the time limit of one reading, and a reading that hangs on purpose.
void setTimeLimitForTests(int milliseconds);
void setChildFaultForTests(ChildFault fault);

}  // namespace stepio

}  // namespace quz
