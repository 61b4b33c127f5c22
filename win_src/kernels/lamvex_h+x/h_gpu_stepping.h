// The video-card back end of the H-polarisation time loop. Before the time loop of a step the
// driver asks Begin whether the step runs on the card; if so, the two node values and the two
// coefficients of every node, the metal, absorber and magnetic-wall node records and the port
// neighbourhoods move to the card, and every time step runs there except the port excitation,
// which the processor does on the exchanged neighbourhoods. The end of the run brings the node
// values and the absorber states back. Every reason not to use the card is a status text
// beginning with "CPU", never an error of the step.
#pragma once

#if QOR_KERNEL_H
#include <vector>

#include "gpu_card.h"

class CQorKVHNodeDiel;

class CQorGpuH : public CQorGpuCard {
 public:
  enum Buffer { kU0, kU1, kY0, kY1, kEntryIdx, kTyp, kRy, kRu, kExchangeIdx, kPk, kBuffers };

  long long exchangeCount = 0;
  std::vector<long long> exchange;
  std::vector<double> pack;

  CQorGpuH() : CQorGpuCard(kBuffers) {}

  // True: the step runs on the card (status "GPU ..."). False: on the processor, and the
  // status says why.
  bool Begin(double* values, double* coefficients, int nX, int nY, CQorKVHNodeDiel* blocks, int blockCount);
  // The block kernels of one time step, phase 0 or 1.
  bool Blocks(int phase);
  // A two-values-a-node host array into two buffers, and u0, u1 back into one.
  void Upload(const double* source, cl_mem first, cl_mem second);
  bool Download(double* target);
  // The exchanged port neighbourhoods to the host before the excitation, back after it.
  bool Gather(double* values);
  bool Scatter(const double* values);
  // The interior update of one phase.
  bool Pass(int phase);
  // End of a card run: node values and absorber states back, buffers released.
  void End(double* values, CQorKVHNodeDiel* blocks);
};

// The one back end of the process.
extern CQorGpuH g_cGpuH;
// The card program: the interior update, metal, absorber and exchange kernels.
extern const char* const g_szQorGpuHSrc;
#endif
