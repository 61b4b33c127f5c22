// The model of one "#TOPOLOGY" block on the node grid: its node records, its placement
// (expression, metal, absorber, magnetic-wall and port blocks), its node update in every time
// phase and, for ports, the drive and the port-signal output.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <unordered_set>
#include <utility>
#include <vector>

#include "block_list.h"
#include "core_types.h"
#include "indan_output.h"
#include "indan_param.h"
#include "lib_error.h"
#include "wnd.h"

#if QOR_KERNEL_H
// H-polarisation: a node holds two values (two time levels of its one field quantity) and two
// coefficients (stub admittance Y, 2/(|Y| + 4)); a pass is two time steps.
constexpr int kQorNodeWords = 2;
constexpr int kQorYSlot = 0;  // the coefficient slot that holds the stub admittance Y
constexpr int kQorBlockBytes = 336;  // a block model's own memory, as the statistics count it
constexpr int kQorPassSteps = 2;
// One node record, seven 8-byte words. Word 0 is the previous node value of absorber and
// magnetic-wall records and the last phase-0 drive of port records; words 1, 2 the saved
// port node values, word 3 the last phase-1 drive.
struct sDielNode {
  double dState[4];
  double dWeight;
  int64_t nNode;
  int32_t nType;
  int32_t nPad;
};
static_assert(sizeof(sDielNode) == 56, "node record layout");
#else
constexpr int kQorNodeWords = 6;
constexpr int kQorYSlot = 1;
constexpr int kQorBlockBytes = 352;
constexpr int kQorPassSteps = 4;
// One node record, eleven 8-byte words. Word 0 (`dState[0]`) is the previous node value of
// absorber and magnetic-wall records; words 0-3 of port records the incident value of each
// phase; words 5-7 the plasma wall memory E5, E6, E7.
struct sDielNode {
  double dState[8];
  double dWeight;
  int64_t nNode;
  int32_t nType;
  int32_t nPad;
};
static_assert(sizeof(sDielNode) == 88, "node record layout");
#endif

// Neighbour offsets in units of Delta: (x, y - Delta), (x + Delta, y), (x, y + Delta), (x - Delta, y).
extern const double g_dR2SideX[4];
extern const double g_dR2SideY[4];

// Angle of point k of n along a ring sector's arc from fmin to fmax: the first on fmin, the last
// on fmax, so the arc meets the radial edge at fmax and a sector drawn on from there.
inline double QorArcAngle(int64_t k, int64_t n, double fmin, double fmax) {
  return n < 2 ? fmin : k == n - 1 ? fmax : fmin + (double)k * (fmax - fmin) / (double)(n - 1);
}

// Evaluates an expression of the task language under the evaluator's lock, with the variables
// given as (name, value) pairs set first; 0 or the evaluator's code (text: expr_get_error()).
int QorEvalExpression(const CString& expr, double& value, std::initializer_list<std::pair<const char*, double>> vars = {});

class CQorKVHNodeDiel : public CWnd {
 public:
  CQorKVHNodeDiel();
  ~CQorKVHNodeDiel() override;
  void QorBuildMessageMap(MfcMessageMap&) override {}
  CQorKVHNodeDiel(const CQorKVHNodeDiel&) = delete;
  CQorKVHNodeDiel& operator=(const CQorKVHNodeDiel&) = delete;

  // Identity and dispatch.
  CQorLibError& SetBlock(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, CQorKVH_IndanOutput* output,
                         double* input, const std::atomic<int>* runFlag, CString taskFolder);
  void DeleteData();
  CQorLibError* GetError() { return &cError; }
  int IsInputBlock() const { return nType >= 102 && nType <= 105 ? 1 : 0; }
  bool IsPlaneWavePort() const;

  // Placement of expression and metal blocks.
  CQorLibError* SetRect(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, CString taskFolder);
  CQorLibError* SetCirc(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm);
  CQorLibError* SetPoly(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm);
  CQorLibError* SetRectMetal(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm);
  CQorLibError* SetPolyMetal(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm);
  CQorLibError* SetCircMetal(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm);
  // Absorber and magnetic-wall placement.
  CQorLibError* SetRectAbsorber(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm);
  CQorLibError* SetPolyAbsorber(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm);
  CQorLibError* SetCircAbsorber(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm);
  CQorLibError* SetRectMagnetic(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm);
  CQorLibError* SetPolyMagnetic(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm);
  CQorLibError* SetCircMagnetic(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm);
  CQorLibError* SetAbsorberNodeType(CQorKVH_IndanParam& parm);
  CQorLibError* SetMagneticPolygonType(CQorKVH_IndanParam& parm);
  // List steps after every placement.
  CQorLibError* DeleteDublicateData();
  CQorLibError* CalculatedXYCenter(CQorKVH_IndanParam& parm);
  CQorLibError* SetnType();
  void DeleteStatDielData();
  // Adds the quantity of an expression block into its slot of the input array.
  CQorLibError* SetYLineForDiel(CQorKVH_IndanParam& parm, double* input);
  double CalcEps(double x, double y, CQorKVH_IndanParam& parm);
  // The fast path of a stationary expression block (shape 0 rectangle, 1 ring sector, 2 polygon):
  // straight into the input array, on worker threads when large. False when it declines.
  bool SetStatEpsFast(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, CString taskFolder, double* input,
                      int shape, int stride, int word);
  // Permittivity grid files: written by a rectangle whose expression begins with "[name]",
  // read by FILE blocks.
  void SaveFileRect(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, CString taskFolder);
  CQorLibError* SetRectFile(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, CString taskFolder);
  void SeachEpsFileName(CString taskFolder);
  static int EpsFastTypeOffset(const char* kind);
  static double atan2__1(double y, double x);

  // Node update in every time phase.
  void RunBlockNode(double* state, double* coeff, int nX, int64_t length) { RunBlockNodePhase(state, coeff, nX, length, 0); }
  void RunBlockNode1(double* state, double* coeff, int nX, int64_t length) { RunBlockNodePhase(state, coeff, nX, length, 1); }
  void RunBlockNode2(double* state, double* coeff, int nX, int64_t length) { RunBlockNodePhase(state, coeff, nX, length, 2); }
  void RunBlockNode3(double* state, double* coeff, int nX, int64_t length) { RunBlockNodePhase(state, coeff, nX, length, 3); }
  void RunBlockNodePhase(double* state, double* coeff, int nX, int64_t length, int phase);
  bool BeginBlockNodePhase(double* state, int phase);
  bool RunWallNodePlasma(double* state, double* coeff, int nX, int64_t record, int phase);
  bool HasMagnetizedWallNodes(double* coeff) const;
  CQorLibError* SetAbsorberLoadByMedium(CQorKVH_IndanParam& parm, double* coeff, int stride, int word, int64_t nodes);
  double SetAbsorberAdmitance(double freq, double delta);

  // Ports.
  CQorLibError* SetInpXLeft(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, CQorKVH_IndanOutput* output);
  CQorLibError* SetInpXRight(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, CQorKVH_IndanOutput* output);
  CQorLibError* SetInpYBot(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, CQorKVH_IndanOutput* output);
  CQorLibError* SetInpYTop(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, CQorKVH_IndanOutput* output) {
    return SetInpYBot(block, parm, output);
  }
  void CalculateYForInput(double freq, double delta);
  double SetInputAdmitance(double freq, double delta);
  void SetYForInput(CQorKVH_IndanParam& parm);
  // A plane-wave port ends on the face of a magnetic wall: end records beyond it (whose next
  // record inwards is a wall node) are dropped and the profile is set again.
  void FitPlaneWavePortToWalls(const std::unordered_set<int64_t>& wallNodes, CQorKVH_IndanParam& parm);
  void SeachSignalFileName();
  void ReadSignalFile();
  void DeleteSignalData();
  void SaveInputNodes(double* state);
  void RestoreInputNodes(double* state);
  void RestorePlaneWavePortNodes(double* state);
  void OutputUpUo(double up, double uo, CQorLibError& error);
  double dAmplitude(CQorKVH_IndanParam& parm, double t);
  double dFaza(CQorKVH_IndanParam& parm, double t);
  double dSignalFromFile(double t, CQorKVH_IndanParam& parm);
  void ExciteInputs(CQorLibError& e, double wt, double t, double* s, int nX, CQorKVH_IndanParam& p, double t2) {
    ExcitePhase(e, wt, t, s, nX, p, t2, 0);
  }
  void ExciteInputs1(CQorLibError& e, double wt, double t, double* s, int nX, CQorKVH_IndanParam& p, double t2) {
    ExcitePhase(e, wt, t, s, nX, p, t2, 1);
  }
  void ExciteInputs2(CQorLibError& e, double wt, double t, double* s, int nX, CQorKVH_IndanParam& p, double t2) {
    ExcitePhase(e, wt, t, s, nX, p, t2, 2);
  }
  void ExciteInputs3(CQorLibError& e, double wt, double t, double* s, int nX, CQorKVH_IndanParam& p, double t2) {
    ExcitePhase(e, wt, t, s, nX, p, t2, 3);
  }
  void ExcitePhase(CQorLibError& err, double omegaT, double t, double* nodes, int nX, CQorKVH_IndanParam& param,
                   double tSignal, int phase);
  // False when the port does not drive this phase: an error stands (its own is handed on to
  // `err`) or it has no nodes.
  bool PortDrives(CQorLibError& err);
  // The source value at tSignal: from the signal file, or the sine of amplitude and phase.
  double PortSignal(CQorKVH_IndanParam& param, double omegaT, double tSignal);
  // Node index steps of the port line: into the grid, along the line both ways, out of it.
  struct PortSteps {
    int64_t inner, lower, upper, outside;
  };
  PortSteps GetPortSteps(int nX) const;

  // Fields, in the order the object holds them.
  int32_t nWallPlasmaInit;
  double* pInputSave;
  CString csEpsFile;
  int32_t nSignalFromFile;
  double* pSignalTime;
  double* pSignalValue;
  int32_t nSignalPoint;
  CString csSignalFile;
  CString csFreqList;
  CString csTaskPath;
  // The kernel's run flag, written by the GUI thread (Stop): 0 asks the long loops to stop.
  const std::atomic<int>* pnRun;
  int64_t* pnTimeOutput;
  int64_t* pnTimeEpsWrite;
  int64_t* pnTimeEpsFile;
  int32_t* pnEpsWritten;
  int32_t* pnEpsRead;
  double dY0;
  double dX0;
  int64_t nAbsorberNoWave;
  double dYInput;
  double dInputWidth;
  CQorLibError cError;
  int32_t nBlock;
  CString csBlock;
  int64_t nNumNode;
  sDielNode* pNode;
  double dXCenter, dYCenter;
  double dYEps;
  double dTmin;
  double dTmax;
  CString csEpsExpr;
  CString csW;
  CString csVx;
  CString csVy;
  int32_t nShiftX, nShiftY;
  int32_t nType;
  double dNormInput;
  // Grid values kept from SetBlock for the drive (border tests) and the node check.
  double dXmin, dXmax, dYmin, dYmax, dDelta;
  int nGridX, nGridY;

 private:
  // Replaces the records by n zeroed ones.
  void AllocNodes(int64_t n);
  // Keeps the records whose node is not -1, in order.
  void CompactNodes();
  // Index of a coordinate, trunc((c - min)/Delta + add); false when it does not fit 32 bits.
  static bool Index(double c, double min, double delta, double add, int& out);
  // The 4-connected staircase from (x0, y0) by the index steps (dx, dy); calls put(x, y).
  template <class F>
  static void Staircase(double x0, double y0, int dx, int dy, double delta, F put);
  static int64_t StaircaseCount(int dx, int dy) { return (int64_t)std::abs(dx) + std::abs(dy); }
  struct StairEdge {
    double x0, y0;
    int dx, dy;
  };
  static int64_t EdgeCount(const std::vector<StairEdge>& edges);
  bool PolygonEdges(CQorKVH_BlockList* block, std::vector<StairEdge>& edges);
  bool SectorEdges(CQorKVH_BlockList* block, std::vector<StairEdge>& edges);
  // Indices of a clipped box; false with the "Very big" text of the first that does not fit.
  bool BoxIndices(double xa, double xb, double ya, double yb, int& i0, int& i1, int& j0, int& j1);
  template <class F>
  void PlaceInside(CQorKVH_IndanParam& parm, double xa, double ya, int nx, int ny, F inside);
  CQorLibError* SetRectFrame(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, bool magnetic);
  CQorLibError* SetInpX(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, CQorKVH_IndanOutput* output);
  CQorLibError* SetInpLine(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, CQorKVH_IndanOutput* output,
                           bool xPort);
  double AbsorberLoad(CQorKVH_IndanParam& parm) const;
  bool NodeCheck(CQorKVH_IndanParam& parm);
  // A magnetic wall's entries as records with side codes.
  CQorLibError* PlaceMagneticWall(const std::vector<int64_t>& nodes, CQorKVH_IndanParam& parm);
};
