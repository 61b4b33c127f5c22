// The video-card back end of the X-mode time loop. Before the time loop of a step the
// driver asks Begin whether the step runs on the card; if so, the node state and
// coefficients, the metal, absorber and magnetic-wall node lists and the port
// neighbourhoods move to the card, every pass of four time steps runs there (the port
// excitation, the ".t" rows, field frames and the integrator stay on the processor), and
// End brings the state back. Every reason not to use the card is a status text beginning
// with "CPU", never an error of the step.
#pragma once

#include "gpu_card.h"

#include <vector>

class CQorKVHNodeDiel;

// What the back end reads of one block model: its type code, its node records (eleven
// 8-byte words each: word 0 the absorber state, word 8 the load, word 9 the 64-bit node
// index, word 10 the 32-bit side code) and two questions asked of the model.
struct QorGpuBlock {
  int type = 0;
  long long count = 0;
  double* records = nullptr;  // null when the block has no record array
  bool planeWavePort = false;
  bool magnetizedWall = false;
};

class CQorGpuX : public CQorGpuCard {
 public:
  enum { kSlots = 23 };

  long long gatherCount = 0;
  long long portCount = 0;
  long long planeCount = 0;
  std::vector<long long> gatherHost;
  std::vector<double> staging;

  CQorGpuX() : CQorGpuCard(kSlots) {}

  // True: the step runs on the card ("GPU ..." status). False: on the processor, and the
  // status says why. A card run of another calculation thread is never disturbed.
  bool Begin(double* state, double* coefficients, int nX, int nY, CQorKVHNodeDiel* blocks, int blockCount);
  bool BeginBlocks(double* state, double* coefficients, int nX, int nY, const std::vector<QorGpuBlock>& blocks);
  // The block kernels of one time step (phase 0-3 within the pass).
  bool Blocks(int phase);
  // Reads the state and the absorber states back and frees the buffers.
  void End(double* state, CQorKVHNodeDiel* blocks);
  void EndBlocks(double* state, const std::vector<QorGpuBlock>& blocks);

  // The steps of one card time step around the processor's port excitation:
  // port neighbourhoods to the host before it, back to the card after it ...
  bool GatherPorts(double* state);
  bool ScatterPorts(const double* state);
  // ... then the interior update, the port and block nodes, the plane-wave ports.
  bool UpdateNodes(int phase);
  // The whole state to the host (field frames, the integrator's window).
  bool Download(double* state);

  void Upload(const double* host, cl_mem* slots);

  // The blocks as the back end reads them (the state array selects magnetised walls).
  static std::vector<QorGpuBlock> BlockViews(CQorKVHNodeDiel* blocks, int blockCount, double* coefficients);

 private:
  bool Transfer(double* host, cl_mem* slots, bool toCard, const char* what);
  bool Scatter(cl_mem idx, cl_mem pos, long long count, const char* what);
};

// The one back end of the process.
extern CQorGpuX g_cGpuX;

// The command line the back end reads its keys from: the process's own (its arguments
// joined by blanks, quoted where they hold a blank or tab), or, for tests, a given text
// (null returns to the process's own).
void QorGpuXSetCommandLine(const char* line);
CString QorGpuXCommandLine();
// Key scans of a command line: "/CPU" (or "-CPU") standing alone, and "/GPU" alone
// (card 0) or with ":n" / "=n". Keys inside double quotes do not count.
bool QorGpuXHasCpuKey(const char* line);
bool QorGpuXGpuKey(const char* line, int* card);
