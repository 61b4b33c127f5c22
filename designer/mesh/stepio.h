// STEP model reader. Builds without Open CASCADE report STEP as unsupported.
#pragma once

#include "mesh3d.h"

namespace quz {

// Whether STEP files are offered among the readable model formats.
bool stepSupported();
// Reads a STEP file in mm; deflection 0 asks for an automatic one.
MeshReadResult readStepFile(const QString& path, double deflection);

}  // namespace quz
