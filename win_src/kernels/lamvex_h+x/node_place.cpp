// Placement of blocks onto grid nodes: expression and metal blocks, absorber frames and bands,
// magnetic-wall frames and the side codes of absorber and wall records.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "magwall_raster.h"
#include "node_diel.h"
#include "status_panes.h"
#include "task_values.h"
#include "timing_step.h"

namespace {
const double kTurn = 6.283185307178;
const double kPi = 3.141592653589;

// Points on a metal or absorber arc sized for `planned` points a step of (FImax - FImin) /
// (planned - 2) apart: that step puts point planned - 2 on FImax, so the arc ends there with
// one point fewer (a lone point and FImax when the arc is shorter than a grid step). The
// points keep their places, and a full ring, whose point beyond FImax fell on its second, its
// nodes.
int64_t ArcPoints(int64_t planned) { return std::max<int64_t>(planned - 1, 2); }
}  // namespace

// Calls put once for each grid point of a four-connected staircase that starts at (x0, y0) and
// runs |dx| steps in x and |dy| steps in y, each step delta long, with signs taken from dx and dy.
// It always visits |dx| + |dy| points and never the end point itself, so consecutive edges of an
// outline do not repeat their shared vertex. For example, dx = 3, dy = 2 visits steps (0,0),
// (1,0), (2,0), (2,1), (3,1).
template <class F>
void CQorKVHNodeDiel::Staircase(double x0, double y0, int dx, int dy, double delta, F put) {
  int adx = std::abs(dx), ady = std::abs(dy);
  // A zero delta takes the positive sign; it is never used, because that axis then stays at step
  // 0.
  int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  // Converts step counts along the two axes into coordinates: l counts steps in x and r counts
  // steps in y.
  auto at = [&](int l, int r) { put(x0 + sx * l * delta, y0 + sy * r * delta); };
  // With both deltas zero, nothing is visited; callers that size from the same deltas then get no
  // records for the edge.
  if (adx == 0 && ady == 0) return;
  if (ady == 0) {
    for (int l = 0; l < adx; ++l) at(l, 0);
  } else if (adx == 0) {
    for (int r = 0; r < ady; ++r) at(0, r);
  } else if (ady < adx) {
    // x major: the y step comes where |dy|·l first reaches (r + 1)·|dx|.
    for (int r = 0; r < ady; ++r) {
      // For row r, the columns run from ceil(r·|dx|/|dy|) to ceil((r+1)·|dx|/|dy|) inclusive. The
      // last column of one row is the first of the next, which gives the vertical step. The
      // products are taken in long long so that large step counts do not overflow int.
      int c0 = (int)(((long long)r * adx + ady - 1) / ady), c1 = (int)(((long long)(r + 1) * adx + ady - 1) / ady);
      for (int l = c0; l <= c1; ++l) at(l, r);
    }
  } else {
    for (int r = 0; r < adx; ++r) {
      // This is the y-major mirror of the branch above. l now counts y steps and r counts x steps,
      // so the roles in at are swapped.
      int c0 = (int)(((long long)r * ady + adx - 1) / adx), c1 = (int)(((long long)(r + 1) * ady + adx - 1) / adx);
      for (int l = c0; l <= c1; ++l) at(r, l);
    }
  }
}

// Expression rectangle: every node, weighted 1 inside, 0.5 on edges, 0.25 in corners.
CQorLibError* CQorKVHNodeDiel::SetRect(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, CString taskFolder) {
  // An error left by an earlier call is sticky. Every setter returns it unchanged and places
  // nothing.
  if (cError.IsError()) return &cError;
  if (!block) {
    cError.PutErrorMessage("Init Diel Node pointer is NULL");
    return &cError;
  }
  int64_t t0 = QorPerfCounter();
  // The eps file is written before any node is placed, and only the write time is added to the
  // optional counter.
  SaveFileRect(block, parm, taskFolder);
  if (pnTimeEpsWrite) *pnTimeEpsWrite += QorPerfCounter() - t0;
  if (cError.IsError()) return &cError;
  // A written file is counted only when the file name is set and a counter was provided.
  if (!csEpsFile.IsEmpty() && pnEpsWritten) ++*pnEpsWritten;
  // The block's box is given relative to the origin (dX0, dY0) and is clipped to the grid box
  // before rounding.
  double xa = std::max(dXmin, dX0 + block->GetXmin()), xb = std::min(dXmax, dX0 + block->GetXmax());
  double ya = std::max(dYmin, dY0 + block->GetYmin()), yb = std::min(dYmax, dY0 + block->GetYmax());
  int i0, i1, j0, j1;
  // BoxIndices sets the message itself, naming the first bound whose index cannot be formed.
  if (!BoxIndices(xa, xb, ya, yb, i0, i1, j0, j1)) return &cError;
  // After clipping, a block lying wholly outside the grid box gives an inverted index range.
  if (i1 < i0) {
    cError.PutErrorMessage(QorFormat(
        "Xmax < Xmin for block %d, or the rectangular is behind borders of a box, i.e. it is necessary to change X_min "
        "and X_max of a rectangular or displacement on an axis X in section #LINK_LIST",
        nBlock));
    return &cError;
  }
  if (j1 < j0) {
    cError.PutErrorMessage(QorFormat(
        "Ymax < Ymin for block %d, or the rectangular is behind borders of a box, i.e. it is necessary to change Y_min "
        "and Y_max of a rectangular or displacement on an axis Y in section #LINK_LIST",
        nBlock));
    return &cError;
  }
  // The counts are taken in 64 bits, so a wide box cannot overflow int. The size guard then
  // multiplies in double.
  int64_t nx = (int64_t)i1 - i0 + 1, ny = (int64_t)j1 - j0 + 1;
  if ((double)nx * (double)ny > 144115188075855872.0) {
    cError.PutErrorMessage(QorFormat("Block %d is too big: %.0f nodes", nBlock, (double)nx * (double)ny));
    return &cError;
  }
  // The block gets one record for every grid node of the clipped box.
  AllocNodes(nx * ny);
  int64_t r = 0;
  // The weight is the product of a half for each end the node touches in x and y. With nx = 3, wx
  // runs 0.5, 1, 0.5. A single column (nx = 1) gets 0.25 from both ends at once, so a one-node box
  // weighs 0.0625.
  for (int64_t k = 0; k < nx; ++k) {
    double wx = 1;
    if (k == 0) wx *= 0.5;
    if (k == nx - 1) wx *= 0.5;
    for (int64_t m = 0; m < ny; ++m, ++r) {
      double wy = 1;
      if (m == 0) wy *= 0.5;
      if (m == ny - 1) wy *= 0.5;
      // Records are laid out with y varying fastest: record r = k·ny + m.
      pNode[r].nNode = parm.CalcnNodeGlobal(xa + k * dDelta, ya + m * dDelta);
      pNode[r].dWeight = wx * wy;
      // A zero run flag cancels placement at once. It leaves the records written so far and sets
      // the error.
      if (pnRun && *pnRun == 0) {
        cError.PutErrorMessage(QorFormat("User cancel calculated eps array thread in Block %d", nBlock));
        return &cError;
      }
    }
  }
  return &cError;
}

namespace {
// Count of the four neighbour points of (dx, dy) that pass `inside`, as a weight.
template <class F>
double NeighbourWeight(double dx, double dy, double delta, F inside) {
  // Counts how many of the four neighbours, offset by delta along g_dR2SideX/g_dR2SideY, pass the
  // test. Four neighbours give 1.0, three give 0.5, two give 0.25, and fewer than two fall back to
  // 1.0.
  int m = 0;
  for (int k = 0; k < 4; ++k)
    if (inside(dx + g_dR2SideX[k] * delta, dy + g_dR2SideY[k] * delta)) ++m;
  return m == 3 ? 0.5 : m == 2 ? 0.25 : 1.0;
}
}  // namespace

bool CQorKVHNodeDiel::BoxIndices(double xa, double xb, double ya, double yb, int& i0, int& i1, int& j0, int& j1) {
  // The bounds are rounded to node indices in the order Xmin, Xmax, Ymin, Ymax, and the first
  // failure stops the chain. The indices after it are left unset.
  const char* which = !Index(xa, dXmin, dDelta, 0.5, i0)   ? "Xmin"
                      : !Index(xb, dXmin, dDelta, 0.5, i1) ? "Xmax"
                      : !Index(ya, dYmin, dDelta, 0.5, j0) ? "Ymin"
                      : !Index(yb, dYmin, dDelta, 0.5, j1) ? "Ymax"
                                                           : nullptr;
  if (which) cError.PutErrorMessage(QorFormat("Very big %s for block %d", which, nBlock));
  return which == nullptr;
}

// Expression ring sectors and polygons: every point of the box grid that lies inside, counted
// first and then written, weighted by how many of its four neighbours lie inside too.
template <class F>
void CQorKVHNodeDiel::PlaceInside(CQorKVH_IndanParam& parm, double xa, double ya, int nx, int ny, F inside) {
  // Pass 0 only counts the accepted points and allocates that many records. Pass 1 walks the same
  // points in the same order, so the running count doubles as the record index. This requires
  // inside and IsnInRegion to give the same answers in both passes.
  for (int pass = 0; pass < 2; ++pass) {
    int64_t count = 0;
    // The inside test takes offsets from the block origin, while IsnInRegion and CalcnNodeGlobal
    // take absolute coordinates.
    double dx = xa - dX0;
    for (int k = 0; k < nx; ++k, dx += dDelta) {
      double dy = ya - dY0;
      for (int m = 0; m < ny; ++m, dy += dDelta) {
        if (!inside(dx, dy) || !parm.IsnInRegion(dX0 + dx, dY0 + dy)) continue;
        if (pass == 1) {
          pNode[count].nNode = parm.CalcnNodeGlobal(dX0 + dx, dY0 + dy);
          pNode[count].dWeight = NeighbourWeight(dx, dy, dDelta, inside);
        }
        ++count;
      }
    }
    if (pass == 0) {
      // An empty shape sets the error before anything is allocated, and pass 1 never runs.
      if (count <= 0) {
        cError.PutErrorMessage(QorFormat("nNumNode <= 0 for block %d", nBlock));
        return;
      }
      AllocNodes(count);
    }
  }
}

CQorLibError* CQorKVHNodeDiel::SetCirc(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm) {
  if (cError.IsError()) return &cError;
  if (!block) return cError.PutErrorMessage("Init Diel Node pointer is NULL"), &cError;
  // A ring sector is stored in the block's box fields: X bounds are the radii, and Y bounds are
  // the angles FImin and FImax.
  double rmin = block->GetXmin(), rmax = block->GetXmax(), fmin = block->GetYmin(), fmax = block->GetYmax();
  // The search box is the square of half-width rmax around the origin, clipped to the grid.
  double xa = std::max(dXmin, dX0 - rmax), xb = std::min(dXmax, dX0 + rmax);
  double ya = std::max(dYmin, dY0 - rmax), yb = std::min(dYmax, dY0 + rmax);
  int i0, i1, j0, j1;
  if (!Index(xa, dXmin, dDelta, 0.5, i0) || !Index(xb, dXmin, dDelta, 0.5, i1) || !Index(ya, dYmin, dDelta, 0.5, j0) ||
      !Index(yb, dYmin, dDelta, 0.5, j1))
    return cError.PutErrorMessage(QorFormat("Very big Rmax for block %d", nBlock)), &cError;
  if (i1 < i0) return cError.PutErrorMessage(QorFormat("Xmax < Xmin for block %d", nBlock)), &cError;
  if (j1 < j0) return cError.PutErrorMessage(QorFormat("Ymax < Ymin for block %d", nBlock)), &cError;
  auto inSector = [&](double dx, double dy) {
    double r2 = dx * dx + dy * dy;
    // Both radii are inclusive. The angle test then compares atan2__1's result directly with FImin
    // and FImax.
    if (r2 < rmin * rmin || r2 > rmax * rmax) return false;
    double f = atan2__1(dy, dx);
    return fmin <= f && f <= fmax;
  };
  PlaceInside(parm, xa, ya, i1 - i0 + 1, j1 - j0 + 1, inSector);
  return &cError;
}

CQorLibError* CQorKVHNodeDiel::SetPoly(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm) {
  if (cError.IsError()) return &cError;
  if (!block) return cError.PutErrorMessage("Init Diel Node pointer is NULL"), &cError;
  double* px = block->GetpX();
  double* py = block->GetpY();
  int n = block->GetnXY();
  if (!px) return cError.PutErrorMessage("Init pointer pX is NULL for block "), &cError;
  if (!py) return cError.PutErrorMessage("Init pointer pY is NULL for block "), &cError;
  if (n < 3) return cError.PutErrorMessage("Init nXY < 3 for block "), &cError;
  // The search box is the vertex bounding box, taken relative to the origin like an expression
  // rectangle.
  double minx = px[0], maxx = px[0], miny = py[0], maxy = py[0];
  for (int k = 1; k < n; ++k) {
    minx = std::min(minx, px[k]);
    maxx = std::max(maxx, px[k]);
    miny = std::min(miny, py[k]);
    maxy = std::max(maxy, py[k]);
  }
  double xa = std::max(dXmin, dX0 + minx), xb = std::min(dXmax, dX0 + maxx);
  double ya = std::max(dYmin, dY0 + miny), yb = std::min(dYmax, dY0 + maxy);
  int i0, i1, j0, j1;
  if (!BoxIndices(xa, xb, ya, yb, i0, i1, j0, j1)) return &cError;
  if (i1 < i0) return cError.PutErrorMessage(QorFormat("Xmax < Xmin for block %d", nBlock)), &cError;
  if (j1 < j0) return cError.PutErrorMessage(QorFormat("Ymax < Ymin for block %d", nBlock)), &cError;
  // A point counts as inside when it lies in any triangle (vertex 0, vertex k-1, vertex k) of the
  // fan from the first vertex. For a convex polygon, these triangles cover it exactly.
  auto inFan = [&](double x, double y) {
    for (int k = 2; k < n; ++k)
      if (IsPointInTr(px[0], py[0], px[k - 1], py[k - 1], px[k], py[k], x, y)) return true;
    return false;
  };
  PlaceInside(parm, xa, ya, i1 - i0 + 1, j1 - j0 + 1, inFan);
  return &cError;
}

// Sizes an allocation before Staircase runs over the same edges. The per-edge counts must not be
// below what Staircase visits for the same dx and dy.
int64_t CQorKVHNodeDiel::EdgeCount(const std::vector<StairEdge>& edges) {
  int64_t count = 0;
  for (const StairEdge& e : edges) count += StaircaseCount(e.dx, e.dy);
  return count;
}

// Polygon outline: from each vertex to the next by rounded vertex indices; not closed unless
// the last vertex repeats the first.
bool CQorKVHNodeDiel::PolygonEdges(CQorKVH_BlockList* block, std::vector<StairEdge>& edges) {
  double* px = block->GetpX();
  double* py = block->GetpY();
  int n = block->GetnXY();
  // A single vertex passes this check but gives no edges, so the caller's zero count reports the
  // error instead.
  if (!px || !py || n < 1) {
    cError.PutErrorMessage(QorFormat("nNumNode <= 0 for block %d", nBlock));
    return false;
  }
  // Every vertex is first rounded to its node indices, and edges are built only once all of them
  // succeed.
  std::vector<int> ix(n), iy(n);
  for (int k = 0; k < n; ++k) {
    if (!Index(dX0 + px[k], dXmin, dDelta, 0.5, ix[k])) {
      cError.PutErrorMessage(QorFormat("Very big Xmin for block %d", nBlock));
      return false;
    }
    if (!Index(dY0 + py[k], dYmin, dDelta, 0.5, iy[k])) {
      cError.PutErrorMessage(QorFormat("Very big Ymin for block %d", nBlock));
      return false;
    }
  }
  // Each edge starts at the exact vertex position but steps by the difference of rounded indices.
  // For example, vertices (0,0), (3δ,0), (3δ,2δ) give edges of (3,0) and (0,2) steps.
  for (int k = 1; k < n; ++k) edges.push_back({dX0 + px[k - 1], dY0 + py[k - 1], ix[k] - ix[k - 1], iy[k] - iy[k - 1]});
  return true;
}

// The two radial sides of a ring sector as its outline runs, drawn as a polygon: out along
// FImin, in along FImax. The staircase of a side depends on the end it starts from, so a side
// walked the other way, or with end indices rounded otherwise than a polygon's, takes other
// nodes than the outline: a thin sector's sides then cross or leave an opening its outline
// keeps.
bool CQorKVHNodeDiel::SectorEdges(CQorKVH_BlockList* block, std::vector<StairEdge>& edges) {
  const double rmin = block->GetXmin(), rmax = block->GetXmax();
  // The FImin side runs outward from rmin to rmax, and the FImax side runs inward from rmax to
  // rmin, matching the order of a polygon outline.
  const struct {
    double phi, from, to;
  } sides[] = {{block->GetYmin(), rmin, rmax}, {block->GetYmax(), rmax, rmin}};
  for (const auto& side : sides) {
    double xa = dX0 + side.from * std::cos(side.phi), ya = dY0 + side.from * std::sin(side.phi);
    double xb = dX0 + side.to * std::cos(side.phi), yb = dY0 + side.to * std::sin(side.phi);
    int a, b, c, d;
    if (!Index(xa, dXmin, dDelta, 0.5, a) || !Index(xb, dXmin, dDelta, 0.5, b)) {
      cError.PutErrorMessage(QorFormat("Very big Xmin for block %d", nBlock));
      return false;
    }
    if (!Index(ya, dYmin, dDelta, 0.5, c) || !Index(yb, dYmin, dDelta, 0.5, d)) {
      cError.PutErrorMessage(QorFormat("Very big Ymin for block %d", nBlock));
      return false;
    }
    // As in PolygonEdges, an edge starts at the exact end point and steps by the rounded index
    // difference.
    edges.push_back({xa, ya, b - a, d - c});
  }
  return true;
}

// Metal rectangle: the outline only; the bottom corners appear twice and are kept.
CQorLibError* CQorKVHNodeDiel::SetRectMetal(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm) {
  if (cError.IsError()) return &cError;
  if (!block) return cError.PutErrorMessage("Init Diel Node pointer is NULL"), &cError;
  double xa = std::max(dXmin, dX0 + block->GetXmin()), xb = std::min(dXmax, dX0 + block->GetXmax());
  double ya = std::max(dYmin, dY0 + block->GetYmin()), yb = std::min(dYmax, dY0 + block->GetYmax());
  int i0, i1, j0, j1;
  if (!BoxIndices(xa, xb, ya, yb, i0, i1, j0, j1)) return &cError;
  if (i1 < i0) return cError.PutErrorMessage(QorFormat("Xmax < Xmin for block %d", nBlock)), &cError;
  if (j1 < j0) return cError.PutErrorMessage(QorFormat("Ymax < Ymin for block %d", nBlock)), &cError;
  // The rows at ya and yb take nx records each. The columns at xa and xb take ny - 1 each,
  // starting at ya, which gives exactly 2·(nx + ny - 1) records.
  int64_t nx = (int64_t)i1 - i0 + 1, ny = (int64_t)j1 - j0 + 1;
  AllocNodes(2 * (nx + ny - 1));
  int64_t r = 0;
  auto put = [&](double x, double y) {
    pNode[r].nNode = parm.CalcnNodeGlobal(x, y);
    pNode[r].dWeight = 1;
    ++r;
  };
  // The x positions are counted in steps from the unrounded xa, while the right column uses xb
  // directly.
  for (int64_t k = 0; k < nx; ++k) put(xa + k * dDelta, ya);
  for (int64_t k = 0; k < nx; ++k) put(xa + k * dDelta, yb);
  // With ny = 1, the two rows fall on the same line and no column is written.
  if (ny > 1) {
    for (int64_t m = 0; m < ny - 1; ++m) put(xa, ya + m * dDelta);
    for (int64_t m = 0; m < ny - 1; ++m) put(xb, ya + m * dDelta);
  }
  // The count is set to the records actually written. With ny = 1 this is 2·nx, which equals the
  // allocation.
  nNumNode = r;
  return &cError;
}

CQorLibError* CQorKVHNodeDiel::SetPolyMetal(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm) {
  if (cError.IsError()) return &cError;
  if (!block) return cError.PutErrorMessage("Init Diel Node pointer is NULL"), &cError;
  std::vector<StairEdge> edges;
  if (!PolygonEdges(block, edges)) return &cError;
  int64_t count = EdgeCount(edges);
  if (count <= 0) return cError.PutErrorMessage(QorFormat("nNumNode <= 0 for block %d", nBlock)), &cError;
  AllocNodes(count);
  int64_t r = 0;
  auto put = [&](double x, double y) {
    // Points outside the region are marked -1 and are left for CompactNodes. These records set no
    // weight.
    pNode[r].nNode = parm.IsnInRegion(x, y) ? parm.CalcnNodeGlobal(x, y) : -1;
    ++r;
  };
  for (const StairEdge& e : edges) Staircase(e.x0, e.y0, e.dx, e.dy, dDelta, put);
  CompactNodes();
  return &cError;
}

CQorLibError* CQorKVHNodeDiel::SetCircMetal(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm) {
  if (cError.IsError()) return &cError;
  if (!block) return cError.PutErrorMessage("Init Diel Node pointer is NULL"), &cError;
  double rmin = block->GetXmin(), rmax = block->GetXmax(), fmin = block->GetYmin(), fmax = block->GetYmax();
  std::vector<StairEdge> edges;
  if (!SectorEdges(block, edges)) return &cError;
  // Each arc is sized by its length in grid steps plus one, truncated. For example, a 1 rad sector
  // with rmin = 2.5 steps gives dIn = 3. The metal arcs then get ArcPoints(6) = 5 points, within
  // the 2·dIn allotted.
  int64_t dIn = (int64_t)((fmax - fmin) * rmin / dDelta + 1), dOut = (int64_t)((fmax - fmin) * rmax / dDelta + 1);
  int64_t count = EdgeCount(edges) + 2 * dIn + 2 * dOut;
  if (count <= 0) return cError.PutErrorMessage(QorFormat("nNumNode <= 0 for block %d", nBlock)), &cError;
  AllocNodes(count);
  int64_t r = 0;
  auto put = [&](double x, double y) {
    pNode[r].nNode = parm.IsnInRegion(x, y) ? parm.CalcnNodeGlobal(x, y) : -1;
    ++r;
  };
  for (const StairEdge& e : edges) Staircase(e.x0, e.y0, e.dx, e.dy, dDelta, put);
  // Arc 0 is the inner radius and arc 1 the outer. Both are sampled from FImin towards FImax after
  // the two radial sides.
  for (int arc = 0; arc < 2; ++arc) {
    double rr = arc == 0 ? rmin : rmax;
    int64_t pts = ArcPoints(2 * (arc == 0 ? dIn : dOut));
    for (int64_t k = 0; k < pts; ++k) {
      double f = QorArcAngle(k, pts, fmin, fmax);
      put(dX0 + rr * std::cos(f), dY0 + rr * std::sin(f));
    }
  }
  // The count is set to the records written before compaction, so slots allocated but unused are
  // not seen.
  nNumNode = r;
  CompactNodes();
  return &cError;
}

double CQorKVHNodeDiel::AbsorberLoad(CQorKVH_IndanParam& parm) const {
  // Forms theta from the grid step and the frequency. It then derives the frame load from dYEps as
  // sin(acos a)/sin theta. For example, dYEps = 0 and cos theta = 0.5 give a = 0 and a load of
  // 1/0.866 ≈ 1.155. Where |a| exceeds 1, std::acos returns NaN.
  double theta = 4.442882938157244 * parm.dGetDelta() * parm.dGetFreq() / 299792458;
  double a = (std::fabs(dYEps) / 2 + 2) * std::cos(theta) - 1 - dYEps / 2;
  return std::sin(std::acos(a)) / std::sin(theta);
}

double CQorKVHNodeDiel::SetAbsorberAdmitance(double freq, double delta) {
  // Uses the same formula as AbsorberLoad, but with the frequency and step passed in rather than
  // read from parm.
  double theta = 4.442882938157244 * delta * freq / 299792458;
  return std::sin(std::acos((std::fabs(dYEps) / 2 + 2) * std::cos(theta) - 1 - dYEps / 2)) / std::sin(theta);
}

// Absorber and magnetic-wall rectangles: a frame two nodes thick, inner records held at zero.
CQorLibError* CQorKVHNodeDiel::SetRectFrame(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, bool magnetic) {
  if (cError.IsError()) return &cError;
  if (!block) return cError.PutErrorMessage("Init Diel Node pointer is NULL"), &cError;
  double xa, xb, ya, yb;
  int i0, i1, j0, j1;
  // A magnetic frame keeps one step from every border and extends one step above the block's top.
  // An absorber keeps one step from the low borders and two from the high ones.
  if (magnetic) {
    xa = std::max(dXmin + dDelta, dX0 + block->GetXmin());
    xb = std::min(dXmax - dDelta, dX0 + block->GetXmax());
    ya = std::max(dYmin + dDelta, dY0 + block->GetYmin());
    yb = std::min(dYmax - dDelta, dY0 + block->GetYmax() + dDelta);
  } else {
    xa = std::max(dXmin + dDelta, dX0 + block->GetXmin());
    xb = std::min(dXmax - 2 * dDelta, dX0 + block->GetXmax());
    ya = std::max(dYmin + dDelta, dY0 + block->GetYmin());
    yb = std::min(dYmax - 2 * dDelta, dY0 + block->GetYmax());
  }
  if (!Index(xa, dXmin, dDelta, 0.5, i0)) return cError.PutErrorMessage(QorFormat("Very big Xmin for block %d", nBlock)), &cError;
  if (!Index(xb, dXmin, dDelta, 0.5, i1)) return cError.PutErrorMessage(QorFormat("Very big Xmax for block %d", nBlock)), &cError;
  if (!Index(ya, dYmin, dDelta, magnetic ? -0.5 : 0.5, j0))
    return cError.PutErrorMessage(QorFormat("Very big Ymin for block %d", nBlock)), &cError;
  if (!Index(yb, dYmin, dDelta, 0.5, j1)) return cError.PutErrorMessage(QorFormat("Very big Ymax for block %d", nBlock)), &cError;
  // dx and dy are the frame's size in grid steps. Both kinds reject anything below 2: magnetic
  // frames in one test, absorbers in two.
  int dx = i1 - i0, dy = j1 - j0;
  // A magnetic frame keeps load 0, so its records carry zero weight.
  double load = 0;
  if (magnetic) {
    if (i1 < i0) return cError.PutErrorMessage(QorFormat("Xmax < Xmin for block %d", nBlock)), &cError;
    if (dx < 2)
      return cError.PutErrorMessage(
                 QorFormat("Xmax - Xmin for block %d must be >= delta(%lg m) for type %s", nBlock, dDelta, "MAGNETIC")),
             &cError;
    if (j1 < j0) return cError.PutErrorMessage(QorFormat("Ymax < Ymin for block %d", nBlock)), &cError;
    if (dy < 2)
      return cError.PutErrorMessage(
                 QorFormat("Ymax - Ymin for block %d must be >= delta(%lg m) for type %s", nBlock, dDelta, "MAGNETIC")),
             &cError;
  } else {
    if (dx <= 0) return cError.PutErrorMessage(QorFormat("Xmax <= Xmin for block %d", nBlock)), &cError;
    if (dx == 1)
      return cError.PutErrorMessage(
                 QorFormat("Xmax - Xmin for block %d must be >= 2*delta(%lg m) for type ABSORBER", nBlock, 2 * dDelta)),
             &cError;
    if (dy <= 0) return cError.PutErrorMessage(QorFormat("Ymax <= Ymin for block %d", nBlock)), &cError;
    if (dy == 1)
      return cError.PutErrorMessage(
                 QorFormat("Ymax - Ymin for block %d must be >= 2*delta(%lg m) for type ABSORBER", nBlock, 2 * dDelta)),
             &cError;
    load = AbsorberLoad(parm);
  }
  // The inner ring takes 2(dx-1) + 2(dy-2) records and the outer ring 2dx + 2dy. For example, dx =
  // dy = 2 gives 2 + 8 = 10 = 4·4 - 6.
  AllocNodes(4 * ((int64_t)dx + dy) - 6);
  int64_t r = 0;
  double lo = 1.5 * dDelta;
  auto put = [&](double x, double y, int code) {
    if (magnetic) {
      // These flags test closeness to the grid border within 1.5 steps. Only magnetic frames
      // rewrite their side codes from them.
      bool nearBT = y < dYmin + lo || y > dYmax - lo;
      bool nearLR = x < dXmin + lo || x > dXmax - lo;
      bool nearR = x > dXmax - lo;
      switch (code) {
        case 6:
        case 12:
          // For example, a bottom-left corner (6) near only the bottom or top border becomes 14,
          // near both a bottom or top and a left or right border becomes 15, and near only a left
          // or right border becomes 7.
          code = (nearBT ? 14 : code) + (nearLR ? 1 : 0);
          break;
        case 7:
        case 13:
          if (nearBT) code = 15;
          break;
        case 3:
          // A bottom-right corner near the right border becomes 7, near the bottom or top border
          // 11, and near both 15.
          code = nearR && nearBT ? 15 : nearR ? 7 : nearBT ? 11 : 3;
          break;
        case 9:
          code = nearR && nearBT ? 15 : nearR ? 13 : nearBT ? 11 : 9;
          break;
        case 14:
        case 11:
          if (nearLR) code = 15;
          break;
        default:
          break;
      }
    }
    // Magnetic records take their node number from CalcnNodeGlobalFM, and absorber records from
    // CalcnNodeGlobal.
    pNode[r].nNode = magnetic ? parm.CalcnNodeGlobalFM(x, y) : parm.CalcnNodeGlobal(x, y);
    pNode[r].nType = code;
    pNode[r].dWeight = load;
    ++r;
  };
  // The inner ring lies one step inside the outer one and is coded 16. Its columns start on the
  // inner bottom row, so its two bottom corners are written twice.
  for (int k = 0; k <= dx - 2; ++k) put(xa + dDelta + k * dDelta, ya + dDelta, 16);
  for (int k = 0; k <= dx - 2; ++k) put(xa + dDelta + k * dDelta, yb - dDelta, 16);
  if (dy > 2) {
    for (int m = 0; m <= dy - 3; ++m) put(xa + dDelta, ya + dDelta + m * dDelta, 16);
    for (int m = 0; m <= dy - 3; ++m) put(xb - dDelta, ya + dDelta + m * dDelta, 16);
  }
  // The outer ring gives each corner, row and column its own code: 6, 7, 3 along the bottom, 12,
  // 13, 9 along the top, and 14 and 11 for the left and right columns between the corners.
  put(xa, ya, 6);
  for (int k = 1; k <= dx - 1; ++k) put(xa + k * dDelta, ya, 7);
  put(xa + dx * dDelta, ya, 3);
  put(xa, yb, 12);
  for (int k = 1; k <= dx - 1; ++k) put(xa + k * dDelta, yb, 13);
  put(xa + dx * dDelta, yb, 9);
  for (int m = 0; m <= dy - 2; ++m) put(xa, ya + dDelta + m * dDelta, 14);
  for (int m = 0; m <= dy - 2; ++m) put(xb, ya + dDelta + m * dDelta, 11);
  nNumNode = r;
  return &cError;
}

CQorLibError* CQorKVHNodeDiel::SetRectAbsorber(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm) {
  return SetRectFrame(block, parm, false);
}

CQorLibError* CQorKVHNodeDiel::SetRectMagnetic(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm) {
  return SetRectFrame(block, parm, true);
}

namespace {
// Writes the 2 x 2 band group of an absorber point, pulled inside the box; dropped when outside.
struct BandWriter {
  // The records being filled. They must already be allocated when the writer is built.
  sDielNode* nodes;
  // The next record index. After the walk it holds the number of records written, four per call.
  int64_t r;
  CQorKVH_IndanParam& parm;
  double xmin, xmax, ymin, ymax, delta, load;
  // The row stride used to form the 2 × 2 group: n + nX is taken as the node one row up.
  int nX;
  void operator()(double x, double y) {
    double h = delta / 2;
    // The outside test uses the point before it is pulled inward, with half a step of slack past
    // each border.
    bool outside = x < xmin - h || x > xmax + h || y < ymin - h || y > ymax + h;
    // The pull keeps the point between 1.01 steps above the low borders and 2.01 steps below the
    // high ones, so the group's +1 and +nX neighbours stay in the box. When the box is narrower
    // than that, the low clamp, applied last, wins.
    if (x >= xmax - 2 * delta) x = xmax - 2.01 * delta;
    if (y >= ymax - 2 * delta) y = ymax - 2.01 * delta;
    if (x <= xmin + delta) x = xmin + 1.01 * delta;
    if (y <= ymin + delta) y = ymin + 1.01 * delta;
    int64_t n = parm.CalcnNodeGlobal(x, y);
    int64_t group[4] = {n, n + 1, n + nX, n + nX + 1};
    for (int64_t g : group) {
      // Outside points still take four records, all marked -1, so the record count stays four per
      // call.
      nodes[r].nNode = outside ? -1 : g;
      nodes[r].nType = 16;
      nodes[r].dWeight = load;
      ++r;
    }
  }
};
}  // namespace

CQorLibError* CQorKVHNodeDiel::SetPolyAbsorber(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm) {
  if (cError.IsError()) return &cError;
  if (!block) return cError.PutErrorMessage("Init Diel Node pointer is NULL"), &cError;
  std::vector<StairEdge> edges;
  if (!PolygonEdges(block, edges)) return &cError;
  // Each staircase point writes one group of four records. A count under four means no point at
  // all.
  int64_t count = 4 * EdgeCount(edges);
  if (count < 4) return cError.PutErrorMessage(QorFormat("nNumNode <= 0 for block %d", nBlock)), &cError;
  AllocNodes(count);
  // The writer captures pNode after AllocNodes, so it must be built after the allocation.
  BandWriter w{pNode, 0, parm, dXmin, dXmax, dYmin, dYmax, dDelta, AbsorberLoad(parm), nGridX};
  // std::ref makes Staircase's by-value functor write through w itself, so w.r holds the total
  // afterwards.
  for (const StairEdge& e : edges) Staircase(e.x0, e.y0, e.dx, e.dy, dDelta, std::ref(w));
  nNumNode = w.r;
  // Repeats go (the first record of a node wins) together with the dropped groups.
  DeleteDublicateData();
  // The side codes are set only after repeats and dropped groups are gone, because each code
  // depends on which nodes remain.
  return SetAbsorberNodeType(parm);
}

CQorLibError* CQorKVHNodeDiel::SetCircAbsorber(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm) {
  if (cError.IsError()) return &cError;
  if (!block) return cError.PutErrorMessage("Init Diel Node pointer is NULL"), &cError;
  double rmin = block->GetXmin(), rmax = block->GetXmax(), fmin = block->GetYmin(), fmax = block->GetYmax();
  std::vector<StairEdge> edges;
  if (!SectorEdges(block, edges)) return &cError;
  // Each arc allots ten points per grid step of its length, as a band of squares needs its points
  // closer together than one step.
  int64_t nIn = 10 * (int64_t)((fmax - fmin) * rmin / dDelta + 1), nOut = 10 * (int64_t)((fmax - fmin) * rmax / dDelta + 1);
  // Each arc point writes its square and at most one corner square before it.
  int64_t count = 4 * (EdgeCount(edges) + 2 * (nIn + nOut));
  if (count < 4) return cError.PutErrorMessage(QorFormat("nNumNode <= 0 for block %d", nBlock)), &cError;
  AllocNodes(count);
  BandWriter w{pNode, 0, parm, dXmin, dXmax, dYmin, dYmax, dDelta, AbsorberLoad(parm), nGridX};
  for (const StairEdge& e : edges) Staircase(e.x0, e.y0, e.dx, e.dy, dDelta, std::ref(w));
  for (int arc = 0; arc < 2; ++arc) {
    double rr = arc == 0 ? rmin : rmax;
    // Unlike the metal arcs, the absorber arcs are not doubled before ArcPoints.
    int64_t pts = ArcPoints(arc == 0 ? nIn : nOut);
    // Where the next point's node lies diagonally from the last one, the node between them (the
    // last one's column, the next one's row) is written first: the band steps as a polygon's
    // staircase does. Squares meeting only at a corner give the band's surface other side codes
    // along the whole arc, and the absorber then scatters unlike its outline.
    double pi = 0, pj = 0;
    for (int64_t k = 0; k < pts; ++k) {
      double f = QorArcAngle(k, pts, fmin, fmax);
      double x = dX0 + rr * std::cos(f), y = dY0 + rr * std::sin(f);
      // These are the nearest node indices of the arc point, counted from the grid's low corner.
      double i = std::floor((x - dXmin) / dDelta + 0.5), j = std::floor((y - dYmin) / dDelta + 0.5);
      // For example, moving from node (5,7) to (6,8) first writes the group at (5,8): the previous
      // column and the new row, at exact grid coordinates.
      if (k > 0 && i != pi && j != pj) w(dXmin + pi * dDelta, dYmin + j * dDelta);
      pi = i, pj = j;
      w(x, y);
    }
  }
  nNumNode = w.r;
  // Repeats go (the first record of a node wins) together with the dropped groups.
  DeleteDublicateData();
  return SetAbsorberNodeType(parm);
}

CQorLibError* CQorKVHNodeDiel::SetAbsorberNodeType(CQorKVH_IndanParam& parm) {
  // Gathers every node number into a set. Each record's code then comes from QorWallSideCode with
  // that membership test, so the codes reflect all records present.
  int64_t nX = parm.CalcnX();
  std::unordered_set<int64_t> have;
  for (int64_t i = 0; i < nNumNode; ++i) have.insert(pNode[i].nNode);
  auto has = [&](int64_t n) { return have.count(n) > 0; };
  for (int64_t i = 0; i < nNumNode; ++i) pNode[i].nType = QorWallSideCode(pNode[i].nNode, nX, has);
  (void)kPi;
  (void)kTurn;
  // This step never sets an error of its own. It returns whatever error is already pending.
  return &cError;
}
