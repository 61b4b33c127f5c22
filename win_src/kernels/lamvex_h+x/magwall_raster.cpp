#include "magwall_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "block_list.h"
#include "eps_eval.h"
#include "indan_param.h"
#include "node_diel.h"
#include "task_values.h"

namespace {

struct WallPoint {
  double x, y;
  int i, j;
};

class CWallBuilder {
 public:
  CWallBuilder(const CQorKVH_IndanParam& parm, int block, CQorLibError& error) : m_parm(parm), m_block(block), m_error(error) {
    parm.GetXYMinMax(m_xmin, m_xmax, m_ymin, m_ymax);
    m_delta = parm.dGetDelta();
    m_nX = parm.CalcnX();
  }

  bool Point(double x, double y, WallPoint& p) {
    p.x = x;
    p.y = y;
    if (!QorGridIndex(x, m_xmin, m_delta, p.i)) return Fail("Very big Xmin for block %d");
    if (!QorGridIndex(y, m_ymin, m_delta, p.j)) return Fail("Very big Ymin for block %d");
    return true;
  }

  static int64_t WalkLength(const WallPoint& a, const WallPoint& b) {
    return (int64_t)std::abs((int64_t)b.i - a.i) + std::abs((int64_t)b.j - a.j);
  }

  // The DX + DY + 1 points of the edge between p and q, both ends included, walked from its left
  // end (its lower end when upright). The squares reach right and up, so a walk that stopped
  // short of its end would miss the end's node when it ran left or down, and a corner would miss
  // its outer node; walked so, an edge takes the same nodes whichever way it was drawn.
  void Walk(const WallPoint& p, const WallPoint& q) {
    const bool reverse = q.i < p.i || (q.i == p.i && q.j < p.j);
    const WallPoint& a = reverse ? q : p;
    const WallPoint& b = reverse ? p : q;
    int64_t dx = std::abs((int64_t)b.i - a.i), dy = std::abs((int64_t)b.j - a.j);
    int sx = a.i < b.i ? 1 : -1, sy = a.j < b.j ? 1 : -1;
    int64_t u = 0, v = 0;
    for (int64_t n = 0; n <= dx + dy; ++n) {
      Mark(a.x + (double)(u * sx) * m_delta, a.y + (double)(v * sy) * m_delta);
      bool yStep = dy < dx ? u * dy >= (v + 1) * dx : !(v * dx >= (u + 1) * dy);
      if (yStep)
        ++v;
      else
        ++u;
    }
  }

  // The two-by-two square of one wall point, or four dropped entries off the grid.
  void Mark(double x, double y) {
    if (x < m_xmin - m_delta / 2 || x > m_xmax + m_delta / 2 || y < m_ymin - m_delta / 2 || y > m_ymax + m_delta / 2) {
      m_nodes.insert(m_nodes.end(), 4, -1);
      return;
    }
    if (x >= m_xmax - 2 * m_delta) x = m_xmax - 2.01 * m_delta;
    if (y >= m_ymax - 2 * m_delta) y = m_ymax - 2.01 * m_delta;
    if (x <= m_xmin + m_delta) x = m_xmin + 1.01 * m_delta;
    if (y <= m_ymin + m_delta) y = m_ymin + 1.01 * m_delta;
    int64_t n = m_parm.CalcnNodeGlobal(x, y);
    m_nodes.push_back(n);
    m_nodes.push_back(n + 1);
    m_nodes.push_back(n + m_nX);
    m_nodes.push_back(n + m_nX + 1);
  }

  // Sizes the list once from the walk lengths; refuses lists no machine could hold.
  bool Reserve(double points) {
    if (points * 4 < 4) return Fail("nNumNode <= 0 for block %d");
    if (points * 4 > 2147483647.0) {
      m_error.PutErrorMessage(QorFormat("Block %d is too big: %.0f nodes", m_block, points * 4));
      return false;
    }
    m_nodes.reserve((size_t)(points * 4));
    return true;
  }

  bool Fail(const char* format) {
    m_error.PutErrorMessage(QorFormat(format, m_block));
    return false;
  }

  std::vector<int64_t>& Nodes() { return m_nodes; }
  double Delta() const { return m_delta; }

 private:
  const CQorKVH_IndanParam& m_parm;
  int m_block;
  CQorLibError& m_error;
  double m_xmin = 0, m_xmax = 0, m_ymin = 0, m_ymax = 0, m_delta = 0;
  int64_t m_nX = 0;
  std::vector<int64_t> m_nodes;
};

}  // namespace

bool QorMagneticWallSector(double x0, double y0, double rmin, double rmax, double fimin, double fimax,
                           const CQorKVH_IndanParam& parm, int block, std::vector<int64_t>& nodes, CQorLibError& error) {
  nodes.clear();
  if (error.IsError()) return false;
  CWallBuilder w(parm, block, error);
  WallPoint p1, p2, p3, p4;
  if (!w.Point(x0 + rmin * std::cos(fimin), y0 + rmin * std::sin(fimin), p1) ||
      !w.Point(x0 + rmax * std::cos(fimin), y0 + rmax * std::sin(fimin), p2) ||
      !w.Point(x0 + rmin * std::cos(fimax), y0 + rmin * std::sin(fimax), p3) ||
      !w.Point(x0 + rmax * std::cos(fimax), y0 + rmax * std::sin(fimax), p4))
    return false;
  // Ten arc points a grid step; counts beyond any memory are refused before they are truncated.
  double a1 = (fimax - fimin) * rmin / w.Delta() + 1, a2 = (fimax - fimin) * rmax / w.Delta() + 1;
  if (!(a1 < 2.0e8) || !(a2 < 2.0e8)) {
    error.PutErrorMessage(QorFormat("Block %d is too big: %.0f nodes", block, 40.0 * (std::fabs(a1) + std::fabs(a2))));
    return false;
  }
  int64_t n1 = 10 * (int64_t)(int)a1, n2 = 10 * (int64_t)(int)a2;
  if (!w.Reserve((double)(CWallBuilder::WalkLength(p1, p2) + CWallBuilder::WalkLength(p3, p4) + 2 + n1 + n2)))
    return false;
  w.Walk(p1, p2);
  w.Walk(p3, p4);
  // The arcs' step divides by N - 2, so their last point lies one step past FImax.
  for (int pass = 0; pass < 2; ++pass) {
    int64_t n = pass == 0 ? n1 : n2;
    double r = pass == 0 ? rmin : rmax;
    for (int64_t i = 0; i < n; ++i) {
      double f = fimin + (double)i * (fimax - fimin) / (double)(n - 2);
      w.Mark(x0 + r * std::cos(f), y0 + r * std::sin(f));
    }
  }
  nodes.swap(w.Nodes());
  return true;
}

bool QorMagneticWallPolyline(double x0, double y0, const double* px, const double* py, int count,
                             const CQorKVH_IndanParam& parm, int block, std::vector<int64_t>& nodes, CQorLibError& error) {
  nodes.clear();
  if (error.IsError()) return false;
  if (!px) return error.PutErrorMessage("Init pointer pX is NULL for block "), false;
  if (!py) return error.PutErrorMessage("Init pointer pY is NULL for block "), false;
  if (count < 3) return error.PutErrorMessage("Init nXY < 3 for block "), false;
  CWallBuilder w(parm, block, error);
  WallPoint link;
  std::vector<WallPoint> v((size_t)count);
  if (!w.Point(x0, y0, link)) return false;
  for (int k = 0; k < count; ++k)
    if (!w.Point(x0 + px[k], y0 + py[k], v[(size_t)k])) return false;
  double points = 0;
  for (int k = 1; k < count; ++k) points += (double)CWallBuilder::WalkLength(v[(size_t)k - 1], v[(size_t)k]);
  if (points < 1) return w.Fail("nNumNode <= 0 for block %d");  // every vertex on one node
  if (!w.Reserve(points + (count - 1))) return false;
  for (int k = 1; k < count; ++k) w.Walk(v[(size_t)k - 1], v[(size_t)k]);
  nodes.swap(w.Nodes());
  return true;
}

int QorMagneticBorderCode(int code, double x, double y, double xmin, double xmax, double ymin, double ymax,
                          double delta) {
  if (code != 3 && code != 6 && code != 9 && code != 12) return code;
  // Walls stop at column and row 1 and at the two last columns and rows but one; a corner there
  // whose wall comes from inside the grid gets the neighbour beyond that border.
  const bool left = x < xmin + 1.5 * delta, right = x > xmax - 2.5 * delta;
  const bool bottom = y < ymin + 1.5 * delta, top = y > ymax - 2.5 * delta;
  if (left && (code & 4)) code |= 1;
  if (right && (code & 1)) code |= 4;
  if (bottom && (code & 2)) code |= 8;
  if (top && (code & 8)) code |= 2;
  return code;
}

void QorJoinMagneticWalls(CQorKVHNodeDiel* blocks, int count, const CQorKVH_IndanParam& parm) {
  auto rect = [&](int b) { return std::strncmp(blocks[b].csBlock, "RECT_STAT ", 10) == 0; };
  auto wall = [&](int b) {
    const CQorKVHNodeDiel& d = blocks[b];
    const char* kind = d.csBlock;
    return d.nType == 107 && d.nNumNode > 0 && d.pNode && !d.cError.IsError() &&
           (std::strncmp(kind, "POLYGON_STAT ", 13) == 0 || std::strncmp(kind, "CIRCLE_STAT ", 12) == 0 || rect(b));
  };
  std::vector<int> parent((size_t)std::max(count, 0));
  std::iota(parent.begin(), parent.end(), 0);
  auto root = [&](int b) {
    while (parent[(size_t)b] != b) b = parent[(size_t)b] = parent[(size_t)parent[(size_t)b]];
    return b;
  };
  std::unordered_map<int64_t, int> owner;  // the first wall that holds a node
  bool any = false;
  for (int b = 0; b < count; ++b) {
    if (!wall(b)) continue;
    for (int64_t i = 0; i < blocks[b].nNumNode; ++i) {
      auto placed = owner.emplace(blocks[b].pNode[i].nNode, b);
      int ra = root(placed.first->second), rb = root(b);
      if (ra == rb) continue;
      parent[(size_t)rb] = ra;
      any = true;
    }
  }
  if (!any) return;
  std::vector<int> members((size_t)count, 0);
  for (int b = 0; b < count; ++b)
    if (wall(b)) ++members[(size_t)root(b)];
  auto joined = [&](int b) { return wall(b) && members[(size_t)root(b)] > 1; };
  auto inWall = [&](int64_t n, int r) {
    auto it = owner.find(n);
    return it != owner.end() && root(it->second) == r;
  };

  // A rectangle keeps its own codes (its inner records held at zero, its faces raised along the
  // borders) wherever no other wall of its join lies beside it. Every wall that holds a node
  // gives it the same code; the rectangles' codes are read before any is rewritten.
  std::unordered_map<int64_t, std::pair<int, int>> rectCode;  // node: the first rectangle, its code
  for (int b = 0; b < count; ++b)
    if (joined(b) && rect(b))
      for (int64_t i = 0; i < blocks[b].nNumNode; ++i)
        rectCode.emplace(blocks[b].pNode[i].nNode, std::make_pair(b, blocks[b].pNode[i].nType));
  std::unordered_map<int, std::unordered_set<int64_t>> rectNodes;
  for (const auto& [n, held] : rectCode) rectNodes[held.first].insert(n);
  double xmin, xmax, ymin, ymax;
  parm.GetXYMinMax(xmin, xmax, ymin, ymax);
  const int64_t nX = parm.CalcnX();
  auto code = [&](int64_t n, int r) {
    auto it = rectCode.find(n);
    if (it != rectCode.end()) {
      const int own = it->second.second;
      const std::unordered_set<int64_t>& nodes = rectNodes[it->second.first];
      bool beside = false;  // a node of another wall among the eight around
      for (int64_t dy = -nX; dy <= nX; dy += nX)
        for (int64_t dx = -1; dx <= 1; ++dx) beside = beside || (inWall(n + dy + dx, r) && !nodes.count(n + dy + dx));
      if (own == 16 || !beside) return own;
    }
    return QorMagneticBorderCode(QorWallSideCode(n, nX, [&](int64_t m) { return inWall(m, r); }), parm.CalcX(n),
                                 parm.CalcY(n), xmin, xmax, ymin, ymax, parm.dGetDelta());
  };
  for (int b = 0; b < count; ++b) {
    if (!joined(b)) continue;
    for (int64_t i = 0; i < blocks[b].nNumNode; ++i) blocks[b].pNode[i].nType = code(blocks[b].pNode[i].nNode, root(b));
  }
}

void QorFitPlaneWavePortsToWalls(CQorKVHNodeDiel* blocks, int count, CQorKVH_IndanParam& parm) {
  std::unordered_set<int64_t> wallNodes;
  for (int b = 0; b < count; ++b)
    if (blocks[b].nType == 107 && blocks[b].pNode)
      for (int64_t i = 0; i < blocks[b].nNumNode; ++i) wallNodes.insert(blocks[b].pNode[i].nNode);
  if (wallNodes.empty()) return;
  for (int b = 0; b < count; ++b) blocks[b].FitPlaneWavePortToWalls(wallNodes, parm);
}

// The block model's magnetic walls.

CQorLibError* CQorKVHNodeDiel::SetCircMagnetic(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm) {
  if (cError.IsError()) return &cError;
  if (!block) return cError.PutErrorMessage("Init Diel Node pointer is NULL"), &cError;
  std::vector<int64_t> nodes;
  if (!QorMagneticWallSector(dX0, dY0, block->GetXmin(), block->GetXmax(), block->GetYmin(), block->GetYmax(), parm,
                             nBlock, nodes, cError))
    return &cError;
  return PlaceMagneticWall(nodes, parm);
}

CQorLibError* CQorKVHNodeDiel::SetPolyMagnetic(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm) {
  if (cError.IsError()) return &cError;
  if (!block) return cError.PutErrorMessage("Init Diel Node pointer is NULL"), &cError;
  std::vector<int64_t> nodes;
  if (!QorMagneticWallPolyline(dX0, dY0, block->GetpX(), block->GetpY(), block->GetnXY(), parm, nBlock, nodes, cError))
    return &cError;
  return PlaceMagneticWall(nodes, parm);
}

CQorLibError* CQorKVHNodeDiel::PlaceMagneticWall(const std::vector<int64_t>& nodes, CQorKVH_IndanParam& parm) {
  AllocNodes((int64_t)nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    pNode[i].nNode = nodes[i];
    pNode[i].nType = 16;
  }
  DeleteDublicateData();
  if (cError.IsError()) return &cError;
  SetAbsorberNodeType(parm);
  return SetMagneticPolygonType(parm);
}

CQorLibError* CQorKVHNodeDiel::SetMagneticPolygonType(CQorKVH_IndanParam& parm) {
  if (cError.IsError()) return &cError;
  for (int64_t i = 0; i < nNumNode; ++i)
    pNode[i].nType = QorMagneticBorderCode(pNode[i].nType, parm.CalcX(pNode[i].nNode), parm.CalcY(pNode[i].nNode),
                                           dXmin, dXmax, dYmin, dYmax, dDelta);
  return &cError;
}
