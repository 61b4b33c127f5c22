// Rasterisation of magnetic walls along ring sectors and open polygons: the outline is walked
// in whole grid steps and every point of the walk marks a square of two by two grid nodes that
// reaches one step right and one step up from its node. No wall node lies on the outermost
// rows or columns of the grid.
#pragma once

#include <cstdint>
#include <vector>

#include "lib_error.h"

class CQorKVH_IndanParam;

// The nodes of a ring sector's outline around (x0, y0): radial edge at FImin, radial edge at
// FImax, inner arc, outer arc. Four entries a walked point; -1 marks a point off the grid.
bool QorMagneticWallSector(double x0, double y0, double rmin, double rmax, double fimin, double fimax,
                           const CQorKVH_IndanParam& parm, int block, std::vector<int64_t>& nodes, CQorLibError& error);

// The nodes of an open polygon (vertex 0 to 1, ..., n-2 to n-1; no closing edge), vertices
// relative to (x0, y0).
bool QorMagneticWallPolyline(double x0, double y0, const double* px, const double* py, int count,
                             const CQorKVH_IndanParam& parm, int block, std::vector<int64_t>& nodes, CQorLibError& error);

// The side code of a wall node in column x after the left and right grid borders: corners
// that run into a border become straight-wall codes, as if the wall went on through it.
int QorMagneticBorderCode(int code, double x, double xmin, double xmax, double delta);
