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
    m_nY = parm.CalcnY();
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

  // The DX + DY points of the edge between p and q, walked from its left end (its lower end when
  // upright) as a walk drawn that way places them: the far end is left to the square of the
  // point before it. So an edge takes the same nodes whichever way it was drawn.
  void Walk(const WallPoint& p, const WallPoint& q) {
    const WallPoint& a = Near(p, q) ? p : q;
    const WallPoint& b = Near(p, q) ? q : p;
    int64_t dx = std::abs((int64_t)b.i - a.i), dy = std::abs((int64_t)b.j - a.j);
    int sx = a.i < b.i ? 1 : -1, sy = a.j < b.j ? 1 : -1;
    int64_t u = 0, v = 0;
    for (int64_t n = 0; n < dx + dy; ++n) {
      Mark(a.x + (double)(u * sx) * m_delta, a.y + (double)(v * sy) * m_delta);
      bool yStep = dy < dx ? u * dy >= (v + 1) * dx : !(v * dx >= (u + 1) * dy);
      if (yStep)
        ++v;
      else
        ++u;
    }
  }

  // An outline through the vertices v, repeats of a node counted once: every edge walked, and
  // every vertex where two edges meet marked, so that a corner gets its outer node whichever way
  // its edges run; the first vertex too when the outline returns to its node. An end of an open
  // outline that runs into the first or last column or row a square starts on (the wall goes on
  // through the border, as the border codes take it) or onto another edge of the outline joins
  // there: an end that its walk leaves to the square before it is marked. Every other end is
  // free and stops on its node, inside the box of its edge: it takes its own square, every
  // square of its edge that reaches past it along an axis the edge runs along towards it reaches
  // back instead, and a shallow edge walked down to it lowers its last row of squares onto the
  // end's row (so the wall stays two nodes thick and ends on the end's node). Ends in
  // `joining` (1 the first, 2 the last) join as if they ran onto the outline. The free ends are
  // returned.
  std::vector<QorWallEnd> Outline(const std::vector<WallPoint>& v, int joining = 0) {
    std::vector<WallPoint> c;
    for (const WallPoint& p : v)
      if (c.empty() || p.i != c.back().i || p.j != c.back().j) c.push_back(p);
    std::vector<size_t> from;  // edge k's walk is the entries from[k] .. from[k + 1] - 1
    for (size_t k = 1; k < c.size(); ++k) {
      from.push_back(m_nodes.size());
      Walk(c[k - 1], c[k]);
    }
    from.push_back(m_nodes.size());
    const bool closed = c.size() > 2 && c.front().i == c.back().i && c.front().j == c.back().j;
    for (size_t k = closed ? 0 : 1; k + 1 < c.size(); ++k) Mark(c[k].x, c[k].y);  // vertex k at 4 (k - 1)
    std::vector<QorWallEnd> free;
    if (closed || c.size() < 2) return free;
    const size_t last = c.size() - 1, corners = from.back();
    struct End {
      size_t end, next, edge;
      int64_t node, toward;      // the end's node; the node of its edge's other vertex
      std::vector<size_t> past;  // entries of its edge that reach past it
      bool joins;
    } ends[] = {{0, 1, 0, -1, -1, {}, false}, {last, last - 1, last - 1, -1, -1, {}, false}};
    for (End& e : ends) {
      e.node = Node(c[e.end].x, c[e.end].y);
      e.toward = Node(c[e.next].x, c[e.next].y);
      e.past = Past(e.node, e.toward, from[e.edge], from[e.edge + 1]);
    }
    for (End& e : ends) {
      const End& other = &e == &ends[0] ? ends[1] : ends[0];
      // Not the entries of its own edge, nor the square of that edge's other vertex, nor what
      // the other end would move.
      auto own = [&](size_t i) {
        return (i >= from[e.edge] && i < from[e.edge + 1]) ||
               (e.next > 0 && e.next < last && i >= corners + 4 * (e.next - 1) && i < corners + 4 * e.next) ||
               std::find(other.past.begin(), other.past.end(), i) != other.past.end();
      };
      const int64_t n = e.node;
      e.joins = (joining & (&e == &ends[0] ? 1 : 2)) || (n >= 0 && e.toward >= 0 && AtBorder(n, e.toward));
      for (size_t i = 0; i < m_nodes.size() && n >= 0 && !e.joins; ++i) e.joins = m_nodes[i] == n && !own(i);
    }
    for (int k = 0; k < 2; ++k) {
      End& e = ends[k];
      const WallPoint& end = c[e.end];
      const bool walkStarts = Near(end, c[e.next]);
      if (e.joins) {
        if (!walkStarts) Mark(end.x, end.y);
        continue;
      }
      for (size_t i : e.past) m_nodes[i] = Back(m_nodes[i], e.node, e.toward);
      if (!walkStarts && e.node >= 0) Lower(end, c[e.next], e.node, from[e.edge], from[e.edge + 1]);
      if (!walkStarts && e.node >= 0) {
        const size_t at = m_nodes.size();
        Mark(end.x, end.y);
        for (size_t i = at; i < m_nodes.size(); ++i) m_nodes[i] = Back(m_nodes[i], e.node, e.toward);
      }
      free.push_back({e.node, k});
    }
    return free;
  }

  // A shallow edge walked down to its end stops in the row above it: the squares of its last
  // row of points (entries lo .. hi - 1, four a point) reach down to the end's row instead.
  void Lower(const WallPoint& end, const WallPoint& from, int64_t node, size_t lo, size_t hi) {
    if (!(end.j < from.j && std::abs((int64_t)end.i - from.i) > std::abs((int64_t)end.j - from.j))) return;
    const int64_t row = node / m_nX;
    for (size_t g = lo; g + 3 < hi; g += 4)
      if (m_nodes[g] >= 0 && m_nodes[g] / m_nX == row + 1)
        for (size_t i = g; i < g + 4; ++i)
          if (m_nodes[i] / m_nX == row + 2) m_nodes[i] -= 2 * m_nX;
  }

  // True when an end on node n whose edge comes from node toward runs into the first or last
  // column or row a square starts on.
  bool AtBorder(int64_t n, int64_t toward) const {
    const int64_t i = n % m_nX, j = n / m_nX, ti = toward % m_nX, tj = toward / m_nX;
    return (i > ti && i >= m_nX - 3) || (j > tj && j >= m_nY - 3) || (i < ti && i <= 1) || (j < tj && j <= 1);
  }

  // The entries lo .. hi - 1 of the edge from node toward to node end whose nodes lie past the
  // end along an axis the edge runs along towards it. Squares reach right and up, so only an
  // end to the right or above has any.
  std::vector<size_t> Past(int64_t end, int64_t toward, size_t lo, size_t hi) const {
    std::vector<size_t> past;
    if (end < 0 || toward < 0) return past;
    for (size_t i = lo; i < hi; ++i)
      if (m_nodes[i] >= 0 && Back(m_nodes[i], end, toward) != m_nodes[i]) past.push_back(i);
    return past;
  }

  // Node n of a square, reaching back by two along each axis on which it lies past the end node
  // of an edge from node toward: the square then reaches left or down from its point instead.
  int64_t Back(int64_t n, int64_t end, int64_t toward) const {
    if (n < 0) return n;
    const int64_t ei = end % m_nX, ej = end / m_nX;
    if (ei > toward % m_nX && n % m_nX > ei) n -= 2;
    if (ej > toward / m_nX && n / m_nX > ej) n -= 2 * m_nX;
    return n;
  }

  // The two-by-two square of one wall point, or four dropped entries off the grid.
  void Mark(double x, double y) {
    const int64_t n = Node(x, y);
    if (n < 0) {
      m_nodes.insert(m_nodes.end(), 4, -1);
      return;
    }
    m_nodes.push_back(n);
    m_nodes.push_back(n + 1);
    m_nodes.push_back(n + m_nX);
    m_nodes.push_back(n + m_nX + 1);
  }

  // The node of a wall point's square: off the grid -1, near the borders moved in.
  int64_t Node(double x, double y) const {
    if (x < m_xmin - m_delta / 2 || x > m_xmax + m_delta / 2 || y < m_ymin - m_delta / 2 || y > m_ymax + m_delta / 2)
      return -1;
    if (x >= m_xmax - 2 * m_delta) x = m_xmax - 2.01 * m_delta;
    if (y >= m_ymax - 2 * m_delta) y = m_ymax - 2.01 * m_delta;
    if (x <= m_xmin + m_delta) x = m_xmin + 1.01 * m_delta;
    if (y <= m_ymin + m_delta) y = m_ymin + 1.01 * m_delta;
    return m_parm.CalcnNodeGlobal(x, y);
  }

  // True when p is the end an edge to q is walked from: its left end, its lower end when upright.
  static bool Near(const WallPoint& p, const WallPoint& q) { return p.i < q.i || (p.i == q.i && p.j <= q.j); }

  // Entries of an outline: four a walked point and a vertex.
  static double OutlineLength(const std::vector<WallPoint>& v) {
    double points = (double)v.size();
    for (size_t k = 1; k < v.size(); ++k) points += (double)WalkLength(v[k - 1], v[k]);
    return points;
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
  int64_t m_nX = 0, m_nY = 0;
  std::vector<int64_t> m_nodes;
};

// The vertices without those that lie on the straight line between their neighbours (within a
// ten-thousandth of a grid step, as written to ten digits): a straight wall drawn through a
// midpoint places the nodes of the same wall drawn from end to end.
std::vector<WallPoint> StraightThrough(const std::vector<WallPoint>& v, double delta) {
  std::vector<WallPoint> out;
  for (size_t k = 0; k < v.size(); ++k) {
    if (!out.empty() && k + 1 < v.size()) {
      const WallPoint &a = out.back(), &b = v[k], &z = v[k + 1];
      const double ux = z.x - a.x, uy = z.y - a.y, len = std::hypot(ux, uy);
      const double along = (b.x - a.x) * ux + (b.y - a.y) * uy;
      if (len > 0 && std::fabs((b.x - a.x) * uy - (b.y - a.y) * ux) <= 1e-4 * delta * len && along > 0 &&
          along < len * len)
        continue;
    }
    out.push_back(v[k]);
  }
  return out;
}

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
  // One closed outline: out along FImin, round the outer arc, in along FImax, back round the
  // inner arc. The arcs' points are vertices of it, so the walks join them in grid steps: arc
  // points a diagonal step apart would leave the nodes between them two missing diagonal
  // neighbours, and no side code describes such a node. Each arc ends on FImax, where the
  // radial edge and a sector drawn on from there begin.
  if (!w.Reserve((double)(n1 + n2 + 2))) return false;
  std::vector<WallPoint> v;
  v.reserve((size_t)(n1 + n2 + 2));
  auto arc = [&](double r, int64_t n, bool outwards) {
    for (int64_t i = 0; i < n; ++i) {
      const int64_t k = outwards ? i : n - 1 - i;
      const double f = QorArcAngle(k, n, fimin, fimax);
      v.emplace_back();
      if (!w.Point(x0 + r * std::cos(f), y0 + r * std::sin(f), v.back())) return false;
    }
    return true;
  };
  v.push_back(p1);
  if (!arc(rmax, n2, true)) return false;
  if (!arc(rmin, n1, false)) return false;
  v.push_back(p1);
  if (!w.Reserve(w.OutlineLength(v))) return false;
  w.Outline(v);
  nodes.swap(w.Nodes());
  return true;
}

bool QorMagneticWallPolyline(double x0, double y0, const double* px, const double* py, int count,
                             const CQorKVH_IndanParam& parm, int block, std::vector<int64_t>& nodes, CQorLibError& error,
                             std::vector<QorWallEnd>* freeEnds, int joining) {
  nodes.clear();
  if (freeEnds) freeEnds->clear();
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
  if (!w.Reserve(w.OutlineLength(v))) return false;
  std::vector<QorWallEnd> ends = w.Outline(StraightThrough(v, w.Delta()), joining);
  nodes.swap(w.Nodes());
  if (freeEnds) freeEnds->swap(ends);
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

void QorJoinMagneticWalls(CQorKVHNodeDiel* blocks, int count, CQorKVH_BlockList* entries,
                          const CQorKVH_IndanParam& parm) {
  auto rect = [&](int b) { return std::strncmp(blocks[b].csBlock, "RECT_STAT ", 10) == 0; };
  auto wall = [&](int b) {
    const CQorKVHNodeDiel& d = blocks[b];
    const char* kind = d.csBlock;
    return d.nType == 107 && d.nNumNode > 0 && d.pNode && !d.cError.IsError() &&
           (std::strncmp(kind, "POLYGON_STAT ", 13) == 0 || std::strncmp(kind, "CIRCLE_STAT ", 12) == 0 || rect(b));
  };
  // A polygon's free end stays inside its edge's box. Where it runs onto another wall, two walls
  // meet at a corner that needs its outer node: the wall is placed again with that end joined,
  // its edge's squares as walked and the end's own square.
  std::unordered_map<int64_t, int> holders;  // how many walls hold a node
  for (int b = 0; b < count; ++b)
    if (wall(b))
      for (int64_t i = 0; i < blocks[b].nNumNode; ++i) ++holders[blocks[b].pNode[i].nNode];
  CQorKVH_BlockList* entry = entries;
  for (int b = 0; b < count && entry; ++b, entry = entry->GetNext()) {
    CQorKVHNodeDiel& d = blocks[b];
    if (!wall(b) || std::strncmp(d.csBlock, "POLYGON_STAT ", 13) != 0) continue;
    CQorLibError error;
    std::vector<int64_t> nodes;
    std::vector<QorWallEnd> ends;
    if (!QorMagneticWallPolyline(d.dX0, d.dY0, entry->GetpX(), entry->GetpY(), entry->GetnXY(), parm, d.nBlock, nodes,
                                 error, &ends))
      continue;
    std::unordered_set<int64_t> own;
    for (int64_t i = 0; i < d.nNumNode; ++i) own.insert(d.pNode[i].nNode);
    int joining = 0;
    for (const QorWallEnd& e : ends) {
      const auto held = holders.find(e.node);
      if (e.node >= 0 && held != holders.end() && held->second - (int)own.count(e.node) >= 1) joining |= 1 << e.which;
    }
    if (!joining) continue;
    // The wall again with those ends joined: each takes its square, its edge's squares as walked.
    if (!QorMagneticWallPolyline(d.dX0, d.dY0, entry->GetpX(), entry->GetpY(), entry->GetnXY(), parm, d.nBlock, nodes,
                                 error, nullptr, joining))
      continue;
    std::unordered_set<int64_t> now(nodes.begin(), nodes.end());
    now.erase(-1);
    std::vector<sDielNode> kept;
    for (int64_t i = 0; i < d.nNumNode; ++i)
      if (now.erase(d.pNode[i].nNode))
        kept.push_back(d.pNode[i]);
      else
        --holders[d.pNode[i].nNode];
    for (int64_t n : nodes)
      if (now.erase(n)) {
        sDielNode added{};
        added.nNode = n;
        added.nType = 16;
        kept.push_back(added);
        ++holders[n];
      }
    delete[] d.pNode;
    d.nNumNode = (int64_t)kept.size();
    d.pNode = new sDielNode[kept.size()];
    std::memcpy(d.pNode, kept.data(), sizeof(sDielNode) * kept.size());
    entry->SetnMemory((int)(kQorBlockBytes + (int64_t)sizeof(sDielNode) * d.nNumNode));
  }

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
