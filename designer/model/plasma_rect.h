// Rectangle over which the magnetisation B of a plasma shape is written.
#pragma once

#include "project.h"

namespace quz {

// Axis-parallel rectangle in mm: left, right, bottom, top.
struct RectMm {
    double x0 = 0;
    double x1 = 0;
    double y0 = 0;
    double y1 = 0;
};

// The shape's bounding box, widened by two grid steps on every side where the domain, a
// separate plasma and the B formula allow it: the kernel halves a block's value on its edge,
// so B laid exactly over the plasma would be weakened at the plasma boundary.
RectMm plasmaBRect(const Project& p, const Shape& s, bool* widened = nullptr);

}  // namespace quz
