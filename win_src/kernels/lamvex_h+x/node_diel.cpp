/*
 * Builds the node-record list of one topology block from its block description and the grid
 * parameters. SetBlock clears the object, reads the block's fields and origin indices, then picks
 * a placement method from nType and the kind keyword. After placement it runs the list steps in a
 * fixed order: node check, duplicate removal, centre, per-record type, the input-array line, and
 * the port profile for ports. Errors gather in cError; each shown list step returns early once an
 * error stands. The file also holds the expression-evaluation helper and the neighbour offset
 * tables.
 */
#include "node_diel.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "expr_eval.h"
#include "status_panes.h"
#include "task_values.h"
#include "timing_step.h"

int QorEvalExpression(const CString& expr, double& value, std::initializer_list<std::pair<const char*, double>> vars) {
  // The evaluator removes blanks in place and reads at most 30000 characters.
  std::string text = expr.GetString();
  // 29999 characters plus the terminator pushed below give the evaluator's 30000-character limit;
  // the copy is needed because the evaluator edits the text in place.
  if (text.size() > 29999) text.resize(29999);
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  // The lock lives until return, so setting the variables and evaluating happen as one step for
  // other threads.
  CExprLock lock;
  for (const auto& v : vars) expr_set_per((char*)v.first, (int)std::strlen(v.first), v.second);
  int rc = i1nte_atof_1(buffer.data(), &value);
  // A failed evaluation leaves value at 0, so a caller that ignores rc still reads 0.
  if (rc != 0) value = 0;
  return rc;
}

// Side k and side (k + 2) % 4 point opposite ways: side 0 is (0, -1) and side 2 is (0, 1).
const double g_dR2SideX[4] = {0, 1, 0, -1};
const double g_dR2SideY[4] = {-1, 0, 1, 0};

namespace {
// Keywords are compared with their trailing blank, so "RECT_STAT " does not match "RECT_STAT_N ",
// while "RECT_STAT" with no blank matches every variant.
bool StartsWith(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }
}  // namespace

CQorKVHNodeDiel::CQorKVHNodeDiel()
    : nWallPlasmaInit(0),
      pInputSave(nullptr),
      nSignalFromFile(0),
      pSignalTime(nullptr),
      pSignalValue(nullptr),
      nSignalPoint(0),
      pnRun(nullptr),
      pnTimeOutput(nullptr),
      pnTimeEpsWrite(nullptr),
      pnTimeEpsFile(nullptr),
      pnEpsWritten(nullptr),
      pnEpsRead(nullptr),
      dY0(0),
      dX0(0),
      nAbsorberNoWave(0),
      dYInput(1.0),
      dInputWidth(1.0),
      nBlock(0),
      nNumNode(0),
      pNode(nullptr),
      dXCenter(0),
      dYCenter(0),
      dYEps(0),
      dTmin(-2147483647.0),
      dTmax(2147483647.0),
      nShiftX(0),
      nShiftY(0),
      nType(101),
      dNormInput(1.0),
      dXmin(0),
      dXmax(0),
      dYmin(0),
      dYmax(0),
      dDelta(0),
      nGridX(0),
      nGridY(0) {}

CQorKVHNodeDiel::~CQorKVHNodeDiel() { DeleteData(); }

// Clears the error, the records, pInputSave, the strings and the signal data. It leaves the grid
// values, dX0, dY0 and the timing counters as they are.
void CQorKVHNodeDiel::DeleteData() {
  cError.Clear();
  nBlock = 0;
  nNumNode = 0;
  delete[] pNode;
  pNode = nullptr;
  dNormInput = 1.0;
  delete[] pInputSave;
  pInputSave = nullptr;
  dXCenter = dYCenter = 0;
  dYEps = 0;
  dTmin = -2147483647.0;
  dTmax = 2147483647.0;
  csBlock = csEpsExpr = csW = csVx = csVy = csEpsFile = "";
  pnRun = nullptr;
  nShiftX = nShiftY = 0;
  nType = 101;
  DeleteSignalData();
}

bool CQorKVHNodeDiel::IsPlaneWavePort() const { return IsInputBlock() && csEpsExpr == "MAGNETIC"; }

// memset is enough because a record holds only doubles and integers; n <= 0 leaves a null pointer
// and no records.
void CQorKVHNodeDiel::AllocNodes(int64_t n) {
  delete[] pNode;
  pNode = nullptr;
  nNumNode = 0;
  if (n <= 0) return;
  pNode = new sDielNode[n];
  std::memset(pNode, 0, sizeof(sDielNode) * n);
  nNumNode = n;
}

// Any negative nNode drops the record. If none is dropped, the array is kept without reallocating;
// e.g. nodes {5, -1, 7} become {5, 7}.
void CQorKVHNodeDiel::CompactNodes() {
  int64_t kept = 0;
  for (int64_t i = 0; i < nNumNode; ++i)
    if (pNode[i].nNode >= 0) ++kept;
  if (kept == nNumNode) return;
  sDielNode* fresh = kept ? new sDielNode[kept] : nullptr;
  int64_t j = 0;
  for (int64_t i = 0; i < nNumNode; ++i)
    if (pNode[i].nNode >= 0) fresh[j++] = pNode[i];
  delete[] pNode;
  pNode = fresh;
  nNumNode = kept;
}

// The negated comparison also fails for NaN and infinity, which a zero delta gives. The cast
// truncates toward zero, so add 0.5 rounds non-negative values: (0.35 - 0) / 0.1 + 0.5 = 4.0 gives
// 4.
bool CQorKVHNodeDiel::Index(double c, double min, double delta, double add, int& out) {
  double v = (c - min) / delta + add;
  if (!(std::fabs(v) < 2147483647.0)) return false;
  out = (int)v;
  return true;
}

CQorLibError& CQorKVHNodeDiel::SetBlock(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm,
                                        CQorKVH_IndanOutput* output, double* input, const std::atomic<int>* runFlag,
                                        CString taskFolder) {
  DeleteData();
  csTaskPath = taskFolder;
  if (cError.IsError()) return cError;
  if (!block) {
    cError.PutErrorMessage("Init Diel Node pointer is NULL");
    return cError;
  }
  nBlock = block->GetnBlock();
  csBlock = block->GetcsBlock();
  csVx = block->GetcsVx();
  csVy = block->GetcsVy();
  csW = block->GetcsW();
  nType = block->GetnType();
  csEpsExpr = block->GetcsEpsExpr();
  dX0 = block->GetX0();
  dY0 = block->GetY0();
  // Stored so the long loops, such as duplicate removal, can poll the run flag.
  pnRun = runFlag;
  parm.GetXYMinMax(dXmin, dXmax, dYmin, dYmax);
  dDelta = parm.dGetDelta();
  nGridX = parm.CalcnX();
  nGridY = parm.CalcnY();
  int sx, sy;
  // The origin's rounded grid indices become nShiftX and nShiftY, which CalculatedXYCenter
  // subtracts.
  if (!Index(dX0, dXmin, dDelta, 0.5, sx)) {
    cError.PutErrorMessage(QorFormat("Very big x0 in %s section for block %d", "#LINK_LIST", nBlock));
    return cError;
  }
  if (!Index(dY0, dYmin, dDelta, 0.5, sy)) {
    cError.PutErrorMessage(QorFormat("Very big y0 in %s section for block %d", "#LINK_LIST", nBlock));
    return cError;
  }
  nShiftX = sx;
  nShiftY = sy;

  const char* kind = csBlock;
  auto is = [&](const char* k) { return StartsWith(kind, k); };
  // With the blank, these match only the plain STAT keywords, so the metal, absorber and magnetic
  // cases reject the _N, _B, _Y, _S and MOVE variants.
  bool rect = is("RECT_STAT "), poly = is("POLYGON_STAT "), circ = is("CIRCLE_STAT ");
  bool known = true;
  switch (nType) {
    case 0: {
#if QOR_KERNEL_H
      // Plain permittivity only: no plasma kinds, no plasma files.
      if (EpsFastTypeOffset(kind) != 0) {
        known = false;
        break;
      }
#endif
      // The shape test omits the blank, so every RECT_STAT, CIRCLE_STAT or POLYGON_STAT variant
      // tries the fast path before the list-based placement.
      bool file = is("FILE ") || is("FILE_N ") || is("FILE_B ") || is("FILE_Y ");
      int shape = is("RECT_STAT") ? 0 : is("CIRCLE_STAT") ? 1 : is("POLYGON_STAT") ? 2 : -1;
      if (!file && !(is("RECT_STAT ") || is("RECT_STAT_N ") || is("RECT_STAT_B ") || is("RECT_STAT_Y ") ||
                     is("RECT_STAT_S ") || is("RECT_MOVE ") || is("CIRCLE_STAT ") || is("CIRCLE_STAT_N ") ||
                     is("CIRCLE_STAT_B ") || is("CIRCLE_STAT_Y ") || is("CIRCLE_STAT_S ") || is("CIRCLE_MOVE ") ||
                     is("POLYGON_STAT ") || is("POLYGON_STAT_N ") || is("POLYGON_STAT_B ") ||
                     is("POLYGON_STAT_Y ") || is("POLYGON_STAT_S ") || is("POLYGON_MOVE ")))
        known = false;
      else if (file) {
        // The read time is added only when a counter pointer is set, and the read count grows only
        // when no error stands.
        int64_t t0 = QorPerfCounter();
        SetRectFile(block, parm, taskFolder);
        if (pnTimeEpsFile) *pnTimeEpsFile += QorPerfCounter() - t0;
        if (!cError.IsError() && pnEpsRead) ++*pnEpsRead;
      } else if (shape >= 0 && SetStatEpsFast(block, parm, taskFolder, input, shape, kQorNodeWords, EpsFastTypeOffset(kind))) {
        PutTrace(QorFormat("Set block %d; points:%.0f; Type or eps = {%s}", nBlock, (double)nNumNode,
                           (const char*)csEpsExpr));
        block->SetnMemory(kQorBlockBytes);
        nNumNode = 0;
        return cError;
      } else if (is("RECT_STAT") || is("RECT_MOVE "))
        SetRect(block, parm, taskFolder);
      else if (is("CIRCLE_STAT") || is("CIRCLE_MOVE "))
        SetCirc(block, parm);
      else
        SetPoly(block, parm);
      break;
    }
    case 100:
      if (rect)
        SetRectAbsorber(block, parm);
      else if (poly)
        SetPolyAbsorber(block, parm);
      else if (circ)
        SetCircAbsorber(block, parm);
      else
        known = false;
      break;
    case 101:
      if (rect)
        SetRectMetal(block, parm);
      else if (poly)
        SetPolyMetal(block, parm);
      else if (circ)
        SetCircMetal(block, parm);
      else
        known = false;
      break;
    case 107:
      if (rect)
        SetRectMagnetic(block, parm);
      else if (poly)
        SetPolyMagnetic(block, parm);
      else if (circ)
        SetCircMagnetic(block, parm);
      else
        known = false;
      break;
    case 102:
      SetInpXLeft(block, parm, output);
      break;
    case 103:
      SetInpXRight(block, parm, output);
      break;
    // Both bottom and top ports share one placement; NodeCheck tells them apart by nType.
    case 104:
    case 105:
      SetInpYBot(block, parm, output);
      break;
    default:
      known = false;
  }
  // A placement's own error is kept; the generic text is set only if none stands.
  if (!known && !cError.IsError())
    cError.PutErrorMessage(QorFormat("Unknow type block %d or for Block type %s the non-authorized link %s", nBlock,
                                     (const char*)csBlock, (const char*)csEpsExpr));
  PutTrace(QorFormat("Set block %d; points:%.0f; Type or eps = {%s}", nBlock, (double)nNumNode, (const char*)csEpsExpr));
  if (!cError.IsError() && nNumNode > 0) NodeCheck(parm);
  // Duplicates go before the centre is averaged, so each node counts once.
  DeleteDublicateData();
  CalculatedXYCenter(parm);
  SetnType();
  SetYLineForDiel(parm, input);
  if (IsInputBlock() && nNumNode > 0 && !cError.IsError()) SetYForInput(parm);
  // Reported memory is the block's own bytes plus one record size per node, narrowed to int.
  block->SetnMemory((int)(kQorBlockBytes + (int64_t)sizeof(sDielNode) * nNumNode));
  // This runs after SetYLineForDiel has used the records, then frees those of stationary
  // expression blocks.
  DeleteStatDielData();
  PutStatistics(" ");
  return cError;
}

// Port types also need a neighbour inside the grid. 102 needs m + 1; 103 needs m - 1, and m + 1
// unless x lies within about one Delta of dXmax. 104 needs m - nGridX, and m + nGridX unless at
// the dYmax border; 105 is the mirror case. On a 10 x 5 grid, a 104 record at m = 5 fails.
bool CQorKVHNodeDiel::NodeCheck(CQorKVH_IndanParam& parm) {
  int64_t n = (int64_t)nGridX * nGridY;
  double tol = 0.99999 * dDelta;
  for (int64_t i = 0; i < nNumNode; ++i) {
    int64_t m = pNode[i].nNode;
    bool bad = m < 0 || m >= n;
    if (!bad) {
      double x = parm.CalcX(m), y = parm.CalcY(m);
      switch (nType) {
        case 102:
          bad = !(m + 1 < n);
          break;
        case 103:
          bad = !(m > 0) || (!(m + 1 < n) && !(x >= dXmax - tol));
          break;
        case 104:
          bad = !(m >= nGridX) || (!(m + nGridX < n) && !(y >= dYmax - tol));
          break;
        case 105:
          bad = !(m + nGridX < n) || (!(m >= nGridX) && !(y <= dYmin + tol));
          break;
        default:
          break;
      }
    }
    if (bad) {
      // Row and column come from m and nGridX: m = 23 with nGridX 10 gives row 2, column 3. The
      // first bad record stops the check.
      cError.PutErrorMessage(QorFormat("Block %d: node %.0f (row %.0f, column %.0f) or its neighbour is outside the grid %d x %d",
                                       nBlock, (double)m, std::floor((double)m / nGridX),
                                       (double)(m - (int64_t)std::floor((double)m / nGridX) * nGridX), nGridX, nGridY));
      return false;
    }
  }
  return true;
}

// Type 0 blocks and metal RECT_STAT blocks are skipped. Later copies are marked -1 so the first
// stays, and {4, 7, 4, 4} becomes {4, 7}. On cancel it returns before compacting, so the -1 marks
// stay in the list.
CQorLibError* CQorKVHNodeDiel::DeleteDublicateData() {
  if (cError.IsError()) return &cError;
  if (nType == 0 || (nType == 101 && StartsWith(csBlock, "RECT_STAT "))) return &cError;
  if (nNumNode > 0 && !pNode) {
    cError.PutErrorMessage("Init Diel Node pointer is NULL");
    return &cError;
  }
  if (nNumNode <= 0) return &cError;
  PutStatistics("Delete Dublicated Data");
  for (int64_t i = 0; i < nNumNode; ++i) {
    int64_t a = pNode[i].nNode;
    if (a == -1) continue;
    if (pnRun && *pnRun == 0) {
      cError.PutErrorMessage(QorFormat("User cancel delete dublicated data thread in Block %d", nBlock));
      return &cError;
    }
    for (int64_t j = i + 1; j < nNumNode; ++j)
      if (pNode[j].nNode == a) pNode[j].nNode = -1;
  }
  CompactNodes();
  return &cError;
}

// Mean node position minus the origin shift: x of 1.0 and 1.2, nShiftX 5 and Delta 0.1 give 1.1 -
// 0.5 = 0.6.
CQorLibError* CQorKVHNodeDiel::CalculatedXYCenter(CQorKVH_IndanParam& parm) {
  if (cError.IsError() || nNumNode <= 0) return &cError;
  PutStatistics("CalculatedXYCenter");
  double sx = 0, sy = 0;
  for (int64_t i = 0; i < nNumNode; ++i) {
    sx += parm.CalcX(pNode[i].nNode) - nShiftX * dDelta;
    sy += parm.CalcY(pNode[i].nNode) - nShiftY * dDelta;
  }
  dXCenter = sx / nNumNode;
  dYCenter = sy / nNumNode;
  return &cError;
}

CQorLibError* CQorKVHNodeDiel::SetnType() {
  if (cError.IsError() || nNumNode <= 0) return &cError;
  PutStatistics("SetnType");
  for (int64_t i = 0; i < nNumNode; ++i) {
    std::memset(pNode[i].dState, 0, sizeof pNode[i].dState);
    // Absorber (100) and magnetic (107) records keep the nType their placement wrote; all others
    // take the block's type.
    if (nType != 100 && nType != 107) pNode[i].nType = nType;
  }
  return &cError;
}

void CQorKVHNodeDiel::DeleteStatDielData() {
  // Moving expression blocks keep their records; only stationary type 0 blocks lose them.
  if (nType != 0) return;
  if (StartsWith(csBlock, "RECT_MOVE ") || StartsWith(csBlock, "CIRCLE_MOVE ") || StartsWith(csBlock, "POLYGON_MOVE "))
    return;
  PutStatistics("Delete Stationary Data");
  delete[] pNode;
  pNode = nullptr;
  nNumNode = 0;
}

// Maps atan2's (-pi, pi] onto [0, 2 pi): atan2(-1, 0) = -pi/2 becomes about 4.712.
double CQorKVHNodeDiel::atan2__1(double y, double x) {
  double a = std::atan2(y, x);
  return a < 0 ? a + 6.283185307178 : a;
}

int CQorKVHNodeDiel::EpsFastTypeOffset(const char* kind) {
  // The quantity is told by the suffix of the kind keyword ("RECT_STAT_S ", "FILE_N ").
  std::string k = kind ? kind : "";
  while (!k.empty() && k.back() == ' ') k.pop_back();
  // Only a single letter after a final '_' counts: "FILE_N" gives 1, while "RECT_STAT" gives 0
  // because its second-to-last character is 'A'.
  if (k.size() < 2 || k[k.size() - 2] != '_') return 0;
  switch (k.back()) {
    case 'S': return 3;
    case 'B': return 4;
    case 'Y': return 2;
    case 'N': return 1;
    default: return 0;
  }
}
