// Evaluation of an expression block's quantity (permittivity addition, N, Y, sigma or B) at
// grid nodes, added with the node's fill weight into one word of the kernel's input array.
// The variables of the expression are the node's x, y, r and f relative to the block's link
// point in the task's length and angle units. A stationary block is evaluated straight into
// the input array by a job of rows that one thread or a pool of workers runs; every node is
// written by exactly one row, so the result does not depend on the number of threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class CQorKVH_BlockList;
class CQorKVH_IndanParam;

// Text buffer of one evaluation (the evaluator removes blanks in place).
const int kEpsExprBuffer = 30000;

// The job of one block, shared by the calling thread and the workers.
struct sEpsFastJob {
  CQorKVH_IndanParam* pParam = nullptr;
  double* pInput = nullptr;
  int nStride = 6;            // doubles a node in the input array
  int nWord = 0;              // word fed
  int nShape = 0;             // 0 rectangle, 1 ring sector, 2 polygon
  int nKind = 0;              // 0 constant, 1 depends on the node, 2 holds "="
  int nX = 0, nY = 0;         // columns and rows of the bounding box
  const char* szExpr = "";
  double* pPosX = nullptr;    // unsnapped positions (rectangle absolute, other shapes relative)
  double* pPosY = nullptr;
  int64_t* pCol = nullptr;    // node index of each column in row 0
  int64_t* pRow = nullptr;    // node index of the first node of each row
  double* pXs = nullptr;      // node coordinates relative to the link point
  double* pYs = nullptr;
  double dR2Min = 0, dR2Max = 0;
  double dFiMin = 0, dFiMax = 0;
  double dDelta = 0;
  const double* pVx = nullptr;
  const double* pVy = nullptr;
  int nVert = 0;
  double dConst = 0;
  const std::atomic<int>* pRunFlag = nullptr;  // the kernel's run flag: 0 asks for a stop
  std::atomic<int> nNextRow{0};
  std::atomic<int> nRowsDone{0};
  std::atomic<int> nFailed{0};
  std::atomic<int> nCancelled{0};
  std::atomic<int64_t> nCount{0};
};

// The arrays a job points into, owned for the time of one block.
struct CQorEpsFastBox {
  std::vector<double> posX, posY, xs, ys;
  std::vector<int64_t> col, row;
  std::vector<double> vx, vy;
};

// The geometry of a job for shape 0 (rectangle), 1 (ring sector) or 2 (polygon) of the block
// entry: bounding box clipped to the grid, point positions stepped as placement steps them,
// column and row nodes, node coordinates. False when the fast path must decline (indices beyond
// 32 bits, empty box, two columns or rows on one node, a polygon without 3 vertices).
bool EpsFastPrepare(sEpsFastJob& job, CQorEpsFastBox& box, CQorKVH_BlockList* entry, CQorKVH_IndanParam& parm,
                    int shape);
// The first member point (columns from the first, rows within a column) and the last one
// (searched backwards); false when the box holds none.
bool EpsFastFirstLast(const sEpsFastJob& job, int& k0, int& m0, int& k1, int& m1);

// 0 constant, 1 uses x, y, r or f, 2 holds "=" (statements or comparisons: one thread only).
int EpsFastExprKind(const char* expr);
// Number of worker threads: "QOR_EPS_THREADS" when a positive integer, else the hardware count
// less one in eight; 1 to 64.
unsigned EpsFastThreads();
// False only when "QOR_EPS_FAST" starts with '0'.
bool EpsFastEnabled();
// Node count below which a block stays on the calling thread ("QOR_EPS_SMALL", 1000).
double EpsFastSmall();

// Grid index of a coordinate, trunc((c - min)/delta + 0.5); false when it does not fit 32 bits.
bool QorGridIndex(double c, double min, double delta, int& out);

// atan2 mapped into [0, 2pi) with the kernel's full turn.
double QorAtan2Turn(double y, double x);

// Evaluates expr at (dx, dy) metres from the link point in the calling thread's evaluator
// context: sets x, y, r, f and evaluates a copy in `buffer` (kEpsExprBuffer characters).
// Returns the evaluator's code; `vars` (optional) receives x, y, r, f.
int QorEpsEvalAt(const char* expr, double dx, double dy, const CQorKVH_IndanParam& parm, char* buffer, double* out,
                 double* vars = nullptr);

// Whether box point (column, row) belongs to the block, and its fill weight.
bool EpsFastNode(const sEpsFastJob* job, int column, int row, double* weight);
// The work loop of one thread: claims rows eight at a time until none is left.
void EpsFastRun(sEpsFastJob* job);
// Runs the job on `threads` workers at below-normal priority (the calling thread when 1),
// calling progress(rows done) every 250 ms while it waits; returns when all have ended.
void EpsFastRunThreads(sEpsFastJob* job, unsigned threads, void (*progress)(int rowsDone, void* data), void* data);
