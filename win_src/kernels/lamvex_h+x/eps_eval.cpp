/*
 * Evaluates a block's expression at grid nodes and adds weight times value into one word per node
 * of the kernel's input array. It has two paths. On the job path, EpsFastPrepare fills an
 * sEpsFastJob and the CQorEpsFastBox arrays it points into, so the box must outlive the job's use.
 * Then each thread runs EpsFastRun, which claims rows and asks EpsFastNode whether a point belongs
 * to the block and what its weight is. The one-thread path, SetYLineForDiel, walks a node list and
 * evaluates through CalcEps under the evaluator lock. Both paths depend on the evaluator's
 * variables x, y, r and f being set just before each evaluation.
 */
#include "eps_eval.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "expr_eval.h"
#include "block_list.h"
#include "indan_param.h"
#include "node_diel.h"
#include "status_panes.h"
#include "task_values.h"

namespace {

// The function words taken out of an expression before it is searched for x, y, r and f.
const char* const aszWord[17] = {"return(", "while(", "log10(", "sqrt(", "sinh(", "cosh(", "tanh(", "asin(", "acos(",
                                 "atan(",   "abs(",   "exp(",   "log(",  "sin(",  "cos(",  "tan(",  "if("};

// One full turn, used by EpsFastPrepare to bring sector angles into range.
const double kTurn = 6.283185307178;

// The neighbour points of the fill weight: (x, y - Delta), (x + Delta, y), (x, y + Delta), (x - Delta, y).
const double kSideX[4] = {0, 1, 0, -1};
const double kSideY[4] = {-1, 0, 1, 0};

// Takes (x, y) relative to the link point. Comparing squared radii avoids a square root; the angle
// uses the same [0, 2pi) mapping as the sector bounds.
bool InSector(const sEpsFastJob* job, double x, double y) {
  double r2 = x * x + y * y;
  if (r2 < job->dR2Min || r2 > job->dR2Max) return false;
  double f = QorAtan2Turn(y, x);
  return job->dFiMin <= f && f <= job->dFiMax;
}

// Splits the polygon into a fan of triangles from vertex 0: (0,1,2), (0,2,3), and so on, which is
// n-2 triangles for n vertices. A point inside any of them counts as inside.
bool InFan(const sEpsFastJob* job, double x, double y) {
  const double* px = job->pVx;
  const double* py = job->pVy;
  for (int i = 2; i < job->nVert; ++i)
    if (IsPointInTr(px[0], py[0], px[i - 1], py[i - 1], px[i], py[i], x, y)) return true;
  return false;
}

// Counts how many of the four neighbours one Delta away lie inside the shape. Three inside gives
// 0.5, as at an edge; two gives 0.25, as at a corner; four, one or none give 1.
template <class F>
double NeighbourWeight(const sEpsFastJob* job, double x, double y, F inside) {
  int m = 0;
  for (int i = 0; i < 4; ++i)
    if (inside(job, x + kSideX[i] * job->dDelta, y + kSideY[i] * job->dDelta)) ++m;
  return m == 3 ? 0.5 : m == 2 ? 0.25 : 1.0;
}

}  // namespace

// A "=" anywhere returns 2 before any other test. Each function word is replaced by a blank so
// that its own letters, such as the x of "exp(" or the f of "if(", do not count. For example,
// "exp(2)*3" becomes " 2)*3" and returns 0, while "sqrt(x)" returns 1. A null expression returns
// 0.
int EpsFastExprKind(const char* expr) {
  std::string s = expr ? expr : "";
  if (s.find('=') != std::string::npos) return 2;
  for (const char* word : aszWord) {
    size_t n = std::strlen(word);
    for (size_t at = s.find(word); at != std::string::npos; at = s.find(word, at + 1)) s.replace(at, n, " ");
  }
  return s.find_first_of("xyrf") != std::string::npos ? 1 : 0;
}

double QorAtan2Turn(double y, double x) { return CQorKVHNodeDiel::atan2__1(y, x); }

// Stays enabled when the variable is unset or empty.
bool EpsFastEnabled() {
  const char* v = std::getenv("QOR_EPS_FAST");
  return !(v && v[0] == '0');
}

// A value that is not a number gives 0 from atof.
double EpsFastSmall() {
  const char* v = std::getenv("QOR_EPS_SMALL");
  return v ? std::atof(v) : 1000.0;
}

// Works on a copy cut to kEpsExprBuffer-1 characters because the evaluator edits its text in
// place. Coordinates are divided by the length unit, and f by the angle unit. For example,
// dx=0.002 and dy=0 with a length unit of 0.001 give x=2, y=0, r=2 and f=0.
int QorEpsEvalAt(const char* expr, double dx, double dy, const CQorKVH_IndanParam& parm, char* buffer, double* out,
                 double* vars) {
  size_t n = std::strlen(expr);
  if (n > (size_t)kEpsExprBuffer - 1) n = (size_t)kEpsExprBuffer - 1;
  std::memcpy(buffer, expr, n);
  buffer[n] = 0;
  double l = parm.rGetLongUnit();
  double x = dx / l, y = dy / l;
  double r = std::sqrt(x * x + y * y);
  double f = QorAtan2Turn(y, x) / parm.rGetAngleUnit();
  // Each variable name is one character of this array, passed with length 1.
  static char names[] = "xyrf";
  expr_set_per(names, 1, x);
  expr_set_per(names + 1, 1, y);
  expr_set_per(names + 2, 1, r);
  expr_set_per(names + 3, 1, f);
  if (vars) {
    vars[0] = x;
    vars[1] = y;
    vars[2] = r;
    vars[3] = f;
  }
  return i1nte_atof_1(buffer, out);
}

// For a rectangle every box point is a member, and its weight is halved once for each edge of the
// box it lies on: 1 inside, 0.5 on an edge, 0.25 at a corner. For the other shapes, the unsnapped
// relative position must lie in the shape and the node must also be in the region.
bool EpsFastNode(const sEpsFastJob* job, int k, int m, double* weight) {
  switch (job->nShape) {
    case 0: {
      double w = 1;
      if (k == 0) w *= 0.5;
      if (k == job->nX - 1) w *= 0.5;
      if (m == 0) w *= 0.5;
      if (m == job->nY - 1) w *= 0.5;
      *weight = w;
      return true;
    }
    case 1: {
      double x = job->pPosX[k], y = job->pPosY[m];
      if (!InSector(job, x, y) || !job->pParam->IsnInRegion(job->pRow[m] + job->pCol[k])) return false;
      *weight = NeighbourWeight(job, x, y, InSector);
      return true;
    }
    case 2: {
      double x = job->pPosX[k], y = job->pPosY[m];
      if (!InFan(job, x, y) || !job->pParam->IsnInRegion(job->pRow[m] + job->pCol[k])) return false;
      *weight = NeighbourWeight(job, x, y, InFan);
      return true;
    }
    default:
      return false;
  }
}

// Only kind 1 evaluates, and it does so with its own buffer and evaluator context; every other
// kind writes dConst. Rows are claimed eight at a time with fetch_add, so no two threads take the
// same row.
void EpsFastRun(sEpsFastJob* job) {
  std::vector<char> buffer;
  EXPR_THREAD_CTX ctx;
  bool own = job->nKind == 1;
  if (own) {
    buffer.resize((size_t)kEpsExprBuffer);
    expr_thread_ctx_begin(&ctx);
  }
  int64_t written = 0;
  const int64_t stride = job->nStride;
  for (;;) {
    // A failure or cancel seen here stops this thread before it claims another chunk.
    if (job->nFailed.load() || job->nCancelled.load()) break;
    int start = job->nNextRow.fetch_add(8);
    if (start >= job->nY) break;
    int end = start + 8 < job->nY ? start + 8 : job->nY;
    bool stop = false;
    for (int m = start; m < end && !stop; ++m) {
      if (job->nFailed.load()) break;
      // A cleared run flag marks the job cancelled and leaves the chunk before this row is counted
      // as done.
      if (job->pRunFlag && *job->pRunFlag == 0) {
        job->nCancelled.store(1);
        break;
      }
      for (int k = 0; k < job->nX; ++k) {
        double w;
        if (!EpsFastNode(job, k, m, &w)) continue;
        double value = job->dConst;
        // A failed evaluation marks the whole job failed and cuts the row short.
        if (own && QorEpsEvalAt(job->szExpr, job->pXs[k], job->pYs[m], *job->pParam, buffer.data(), &value) != 0) {
          job->nFailed.store(1);
          stop = true;
          break;
        }
        // The node index is the row's start plus the column's offset. For example, with stride 6,
        // word 2 and node 10 the index is 62.
        double& slot = job->pInput[(job->pRow[m] + job->pCol[k]) * stride + job->nWord];
        // Adds to what the slot already holds instead of overwriting it.
        slot = value * w + slot;
        ++written;
      }
      // Also counted when a failure cut the row short.
      job->nRowsDone.fetch_add(1);
    }
  }
  // Each thread keeps its own count and adds it to the shared one once, at the end.
  job->nCount.fetch_add(written);
  if (own) expr_thread_ctx_end();
}

// Adding 0.5 and truncating rounds to the nearest index for non-negative values. For example,
// c=0.0123, min=0 and delta=0.001 give 12.8, so the index is 12. A NaN fails the range test.
bool QorGridIndex(double c, double min, double delta, int& out) {
  double v = (c - min) / delta + 0.5;
  if (!(std::fabs(v) < 2147483647.0)) return false;
  out = (int)v;
  return true;
}

bool EpsFastPrepare(sEpsFastJob& job, CQorEpsFastBox& box, CQorKVH_BlockList* entry, CQorKVH_IndanParam& parm,
                    int shape) {
  double xmin, xmax, ymin, ymax;
  parm.GetXYMinMax(xmin, xmax, ymin, ymax);
  double delta = parm.dGetDelta();
  double x0 = entry->GetX0(), y0 = entry->GetY0();
  double xa, xb, ya, yb;
  job.nShape = shape;
  job.dDelta = delta;
  job.pParam = &parm;
  switch (shape) {
    case 0:
      xa = std::fmax(xmin, x0 + entry->GetXmin());
      xb = std::fmin(xmax, x0 + entry->GetXmax());
      ya = std::fmax(ymin, y0 + entry->GetYmin());
      yb = std::fmin(ymax, y0 + entry->GetYmax());
      break;
    case 1: {
      double rmin = entry->GetXmin(), rmax = entry->GetXmax();
      double fmin = entry->GetYmin(), fmax = entry->GetYmax();
      // Angles are brought into [0, 2pi), whole turns at a time.
      if (fmin < 0)
        fmin += (double)(int)(-fmin / kTurn + 1) * kTurn;
      else if (fmin >= kTurn)
        fmin -= (double)(int)(fmin / kTurn) * kTurn;
      if (fmax <= 0) fmax += (double)(int)(-fmax / kTurn + 1) * kTurn;
      job.dR2Min = rmin * rmin;
      job.dR2Max = rmax * rmax;
      job.dFiMin = fmin;
      job.dFiMax = fmax;
      xa = std::fmax(xmin, x0 - rmax);
      xb = std::fmin(xmax, x0 + rmax);
      ya = std::fmax(ymin, y0 - rmax);
      yb = std::fmin(ymax, y0 + rmax);
      break;
    }
    case 2: {
      const double* px = entry->GetpX();
      const double* py = entry->GetpY();
      int n = entry->GetnXY();
      if (!px || !py || n < 3) return false;
      box.vx.assign(px, px + n);
      box.vy.assign(py, py + n);
      double lx = px[0], hx = px[0], ly = py[0], hy = py[0];
      for (int k = 1; k < n; ++k) {
        lx = std::fmin(lx, px[k]);
        hx = std::fmax(hx, px[k]);
        ly = std::fmin(ly, py[k]);
        hy = std::fmax(hy, py[k]);
      }
      xa = std::fmax(xmin, x0 + lx);
      xb = std::fmin(xmax, x0 + hx);
      ya = std::fmax(ymin, y0 + ly);
      yb = std::fmin(ymax, y0 + hy);
      job.pVx = box.vx.data();
      job.pVy = box.vy.data();
      job.nVert = n;
      break;
    }
    default:
      return false;
  }
  int i0, i1, j0, j1;
  if (!QorGridIndex(xa, xmin, delta, i0) || !QorGridIndex(xb, xmin, delta, i1) || !QorGridIndex(ya, ymin, delta, j0) ||
      !QorGridIndex(yb, ymin, delta, j1))
    return false;
  // Reversed indices mean the box lies outside the grid.
  if (i1 < i0 || j1 < j0) return false;
  int64_t nx = (int64_t)i1 - i0 + 1, ny = (int64_t)j1 - j0 + 1;
  if (shape == 0 && (double)nx * (double)ny > 144115188075855872.0) return false;  // 2^57
  // nX and nY are stored as int.
  if (nx > 2147483647 || ny > 2147483647) return false;
  job.nX = (int)nx;
  job.nY = (int)ny;
  box.posX.resize((size_t)nx);
  box.posY.resize((size_t)ny);
  // Positions step exactly as placement steps them, so both paths test the same points.
  if (shape == 0) {
    for (int64_t k = 0; k < nx; ++k) box.posX[(size_t)k] = xa + k * delta;
    for (int64_t m = 0; m < ny; ++m) box.posY[(size_t)m] = ya + m * delta;
  } else {
    // The offset relative to the link point is built by repeated addition rather than by k*delta,
    // so rounding follows the same steps.
    double d = xa - x0;
    for (int64_t k = 0; k < nx; ++k, d += delta) box.posX[(size_t)k] = d;
    d = ya - y0;
    for (int64_t m = 0; m < ny; ++m, d += delta) box.posY[(size_t)m] = d;
  }
  // Rectangle positions are already absolute; the other shapes need the link point added back.
  double ox = shape == 0 ? 0 : x0, oy = shape == 0 ? 0 : y0;
  box.col.resize((size_t)nx);
  box.row.resize((size_t)ny);
  box.xs.resize((size_t)nx);
  box.ys.resize((size_t)ny);
  for (int64_t k = 0; k < nx; ++k) {
    // The column's node is found on row ymin and the row's node at column xmin, so their sum gives
    // the node. A column or row that does not advance would send two box points to one node, so
    // the job declines.
    box.col[(size_t)k] = parm.CalcnNodeGlobal(ox + box.posX[(size_t)k], ymin);
    if (k > 0 && box.col[(size_t)k] <= box.col[(size_t)k - 1]) return false;
    // The expression is evaluated at the snapped node, while membership is tested at the unsnapped
    // position.
    box.xs[(size_t)k] = parm.CalcX(box.col[(size_t)k]) - x0;
  }
  for (int64_t m = 0; m < ny; ++m) {
    box.row[(size_t)m] = parm.CalcnNodeGlobal(xmin, oy + box.posY[(size_t)m]);
    if (m > 0 && box.row[(size_t)m] <= box.row[(size_t)m - 1]) return false;
    box.ys[(size_t)m] = parm.CalcY(box.row[(size_t)m]) - y0;
  }
  job.pPosX = box.posX.data();
  job.pPosY = box.posY.data();
  job.pCol = box.col.data();
  job.pRow = box.row.data();
  job.pXs = box.xs.data();
  job.pYs = box.ys.data();
  return true;
}

// Both searches use EpsFastNode, so they include the region test.
bool EpsFastFirstLast(const sEpsFastJob& job, int& k0, int& m0, int& k1, int& m1) {
  double w;
  bool found = false;
  for (int k = 0; k < job.nX && !found; ++k)
    for (int m = 0; m < job.nY && !found; ++m)
      if (EpsFastNode(&job, k, m, &w)) {
        k0 = k;
        m0 = m;
        found = true;
      }
  if (!found) return false;
  for (int k = job.nX - 1; k >= 0; --k)
    for (int m = job.nY - 1; m >= 0; --m)
      if (EpsFastNode(&job, k, m, &w)) {
        k1 = k;
        m1 = m;
        return true;
      }
  return false;
}

// The block model's evaluation.

double CQorKVHNodeDiel::CalcEps(double x, double y, CQorKVH_IndanParam& parm) {
  // Each thread gets its own buffer; the lock below serialises use of the evaluator itself.
  thread_local std::vector<char> buffer((size_t)kEpsExprBuffer);
  double v = 0, vars[4] = {0, 0, 0, 0};
  int rc;
  {
    CExprLock lock;  // x, y, r, f and the evaluation belong together
    rc = QorEpsEvalAt(csEpsExpr, x, y, parm, buffer.data(), &v, vars);
    if (rc != 0)
      cError.PutErrorMessage(QorFormat("In{%s}%s; r=%lg;f=%lg; x=%lg; y=%lg", (const char*)csEpsExpr, expr_get_error(),
                                       vars[2], vars[3], vars[0], vars[1]));
  }
  // On an error the message carries r, f, x and y in task units, and the node gets 0.
  return rc != 0 ? 0 : v;
}

// The one-thread path over the node list of placement or of a grid file: weight times value
// added into the block's word of the input array, in list order.
CQorLibError* CQorKVHNodeDiel::SetYLineForDiel(CQorKVH_IndanParam& parm, double* input) {
  // Only expression blocks that have nodes and an input array are written.
  if (cError.IsError() || nType != 0 || nNumNode <= 0 || !pNode || !input) return &cError;
  const char* kind = csBlock;
  // Grid-file blocks add the node's weight alone and evaluate no expression.
  bool file = std::strncmp(kind, "FILE ", 5) == 0 || std::strncmp(kind, "FILE_N ", 7) == 0 ||
              std::strncmp(kind, "FILE_B ", 7) == 0 || std::strncmp(kind, "FILE_Y ", 7) == 0;
  // A constant expression is evaluated once, at the first node, and that value is reused for the
  // rest.
  bool constant = !file && EpsFastEnabled() && EpsFastExprKind(csEpsExpr) == 0;
  int word = EpsFastTypeOffset(kind);
  PutTrace(QorFormat("Set block %d; points:%.0f; eps = {%s}", nBlock, (double)nNumNode, (const char*)csEpsExpr));
  double value = 0;
  for (int64_t i = 0; i < nNumNode; ++i) {
    if (cError.IsError()) return &cError;
    // Progress is reported every 10000 nodes.
    if (i % 10000 == 0) PutStatistics(QorFormat("n:%.0f", (double)i));
    if (pnRun && *pnRun == 0) {
      cError.PutErrorMessage(QorFormat("User cancel calculated eps array thread in Block %d", nBlock));
      return &cError;
    }
    int64_t n = pNode[i].nNode;
    double& slot = input[n * kQorNodeWords + word];
    if (file) {
      slot += pNode[i].dWeight;
    } else {
      // Evaluates at the node's coordinates relative to the link point.
      if (!constant || i == 0) value = CalcEps(parm.CalcX(n) - dX0, parm.CalcY(n) - dY0, parm);
      if (cError.IsError()) return &cError;
      slot = value * pNode[i].dWeight + slot;
    }
    pNode[i].nType = 0;
  }
  // The evaluator's x, y, r, f end at the last node, as when every node is evaluated.
  if (constant && nNumNode >= 2) {
    int64_t n = pNode[nNumNode - 1].nNode;
    CalcEps(parm.CalcX(n) - dX0, parm.CalcY(n) - dY0, parm);
  }
  return &cError;
}
