// Rasterisation of magnetic walls along ring sectors and open polygons: the outline is walked
// in whole grid steps and every point of the walk marks a square of two by two grid nodes that
// reaches one step right and one step up from its node. No wall node lies on the outermost
// rows or columns of the grid.
#pragma once

#include <cstdint>
#include <vector>

#include "lib_error.h"

class CQorKVH_BlockList;
class CQorKVH_IndanParam;
class CQorKVHNodeDiel;

// The nodes of a ring sector's outline around (x0, y0), walked as one closed outline: radial
// edge at FImin, outer arc, radial edge at FImax, inner arc. Four entries a walked point; -1
// marks a point off the grid.
bool QorMagneticWallSector(double x0, double y0, double rmin, double rmax, double fimin, double fimax,
                           const CQorKVH_IndanParam& parm, int block, std::vector<int64_t>& nodes, CQorLibError& error);

// A free end of a wall line: its node, and which end it is (0 the first, 1 the last).
struct QorWallEnd {
  int64_t node;
  int which;
};

// The nodes of an open polygon (vertex 0 to 1, ..., n-2 to n-1; no closing edge), vertices
// relative to (x0, y0); -1 marks a dropped entry. A vertex on the straight line between its
// neighbours is no corner: the line is walked through it. Each edge covers the nodes from its
// left (lower) end to its right (upper) end; a corner gets its outer node. An end that runs
// neither into the border nor onto the polygon itself is free: the wall ends on its node and
// stays inside the box of its edge. With `freeEnds` those ends; the ends in `joining` (1 the
// first, 2 the last) join as if they ran onto another wall.
bool QorMagneticWallPolyline(double x0, double y0, const double* px, const double* py, int count,
                             const CQorKVH_IndanParam& parm, int block, std::vector<int64_t>& nodes, CQorLibError& error,
                             std::vector<QorWallEnd>* freeEnds = nullptr, int joining = 0);

// The side code of wall node a of a grid nX nodes wide from which of its neighbours belong to
// the wall (has(node) true): 1 left, 2 up, 4 right, 8 down; all four by the missing diagonal
// 21 to 24; none 16.
template <class Has>
int QorWallSideCode(int64_t a, int64_t nX, const Has& has) {
  int code = 0;
  if (has(a - 1)) code += 1;
  if (has(a + nX)) code += 2;
  if (has(a + 1)) code += 4;
  if (has(a - nX)) code += 8;
  if (code == 15) {
    if (!has(a + nX - 1)) code = 21;
    if (!has(a + nX + 1)) code = 22;
    if (!has(a - nX + 1)) code = 23;
    if (!has(a - nX - 1)) code = 24;
  }
  return code == 0 ? 16 : code;
}

// Magnetic polygon, ring-sector and rectangle walls that share a node act as one wall: their
// side codes come from the nodes of all of them, as if they had been drawn as one contour.
// Without this each wall ends at the shared node, so walls that meet at a corner or continue
// one another leave a gap there that loses or invents power. A polygon end that runs onto
// another wall takes its square, which closes the corner there. A rectangle keeps its own codes
// away from the other walls; walls that share no node stay as they are.
void QorJoinMagneticWalls(CQorKVHNodeDiel* blocks, int count, CQorKVH_BlockList* entries,
                          const CQorKVH_IndanParam& parm);

// Plane-wave ports whose apertures reach into magnetic walls end on the walls' faces.
void QorFitPlaneWavePortsToWalls(CQorKVHNodeDiel* blocks, int count, CQorKVH_IndanParam& parm);

// The side code of a wall node at (x, y) after the grid borders: corners that run into a
// border become straight-wall codes, as if the wall went on through it.
int QorMagneticBorderCode(int code, double x, double y, double xmin, double xmax, double ymin, double ymax,
                          double delta);
