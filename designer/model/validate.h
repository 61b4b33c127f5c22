// Checks of a whole task before it is written. Texts come in the interface
// language of the moment (quz::tr); validation reads the project only.
#pragma once

#include "diagnostics.h"
#include "project.h"

namespace quz {

// Every check of the project, in its fixed order.
Diagnostics validate(const Project& project);
// Where shapes, walls and ports stand on the grid, and the output windows
// against the settling time; appends to `diagnostics`.
void checkPlacement(const Project& project, Diagnostics* diagnostics);

}  // namespace quz
