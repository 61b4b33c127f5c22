// The video-card back end of the H-polarisation time loop. Before the time loop of a step the
// driver asks Begin whether the step runs on the card; if so, the two node values and the two
// coefficients of every node, the metal, absorber and magnetic-wall node records and the port
// neighbourhoods move to the card, and every time step runs there except the port excitation,
// which the processor does on the exchanged neighbourhoods. The end of the run brings the node
// values and the absorber states back. Every reason not to use the card is a status text
// beginning with "CPU", never an error of the step.
#pragma once

#if QOR_KERNEL_H
#include <mutex>
#include <thread>
#include <vector>

#include "core_types.h"
#include "qor_ocl.h"

class CQorKVHNodeDiel;

class CQorGpuH {
 public:
  // One metal, absorber or magnetic-wall block's slice of the entry buffers.
  struct Seg {
    int block = 0;
    bool metal = false;
    long long nOff = 0;
    long long nNum = 0;
  };
  enum Buffer { kU0, kU1, kY0, kY1, kEntryIdx, kTyp, kRy, kRu, kExchangeIdx, kPk, kBuffers };

  CString status;
  CString error;
  QorOcl ocl;
  QorOclDevice device;
  bool active = false;
  cl_context context = nullptr;
  cl_device_id contextDevice = nullptr;
  cl_command_queue queue = nullptr;
  cl_program program = nullptr;
  cl_kernel hpass = nullptr;
  cl_kernel hmetal = nullptr;
  cl_kernel habs = nullptr;
  cl_kernel hgather = nullptr;
  cl_kernel hscatter = nullptr;
  cl_mem buf[kBuffers] = {};
  int nX = 0;
  int nY = 0;
  long long N = 0;
  long long exchangeCount = 0;
  std::vector<Seg> segs;
  std::vector<long long> exchange;
  std::vector<double> pack;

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
  // True while a card run of the calling thread is active.
  bool IsOwnRun() {
    std::lock_guard<std::mutex> lock(m_lock);
    return active && m_owner == std::this_thread::get_id();
  }
  // End of a card run: node values and absorber states back, buffers released.
  void End(double* values, CQorKVHNodeDiel* blocks);

 private:
  // Documents calculate side by side: one card run at a time, owned by its calculation thread.
  std::mutex m_lock;
  std::thread::id m_owner;
  bool Refuse(const char* text);
  void Record(const char* what, cl_int code);
  cl_mem Buf(size_t bytes, const void* host);
  bool Launch1(cl_kernel kernel, long long count, const char* what);
  void ReleaseBuffers();
  void ReleaseAll();
};

// The one back end of the process.
extern CQorGpuH g_cGpuH;
// The card program: the interior update, metal, absorber and exchange kernels.
extern const char* const g_szQorGpuHSrc;
#endif
