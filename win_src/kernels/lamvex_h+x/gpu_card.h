// What the X and H card back ends share: the choice of the card for a step, the OpenCL context,
// queue, program and kernels kept between the steps on one card, the buffers of a run, the
// metal, absorber and magnetic-wall entries, and the bookkeeping of errors and of the thread
// that owns the run. Every reason not to use the card is a status text beginning with "CPU".
#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "core_types.h"
#include "qor_ocl.h"

class CQorGpuCard {
 public:
  // One metal, absorber or magnetic-wall block's slice of the entry buffers.
  struct Seg {
    int block = 0;
    bool metal = false;
    long long offset = 0;
    long long count = 0;
  };
  // The five kernels of a mode's program, in the order its names are given to Start.
  enum Kernel { kPassKernel, kMetalKernel, kAbsorberKernel, kGatherKernel, kScatterKernel, kKernels };

  CString status;
  CString error;
  QorOcl ocl;
  QorOclDevice card;
  bool active = false;
  cl_context context = nullptr;
  cl_device_id contextDevice = nullptr;
  cl_command_queue queue = nullptr;
  cl_program program = nullptr;
  cl_kernel kernel[kKernels] = {};
  int nX = 0;
  int nY = 0;
  long long nodes = 0;
  std::vector<cl_mem> buf;
  std::vector<Seg> segs;

  // True while a card run of the calling thread is active.
  bool IsOwnRun() {
    std::lock_guard<std::mutex> lock(m_lock);
    return OwnsRun();
  }
  // A buffer of `bytes` (at least 8), filled from `host` unless null; null and the first error
  // on failure.
  cl_mem Buf(size_t bytes, const void* host);
  // The buffers of the run; the context, queue, program and kernels too.
  void Release();
  void ReleaseAll();

 protected:
  // The metal, absorber and magnetic-wall records, one entry a record: node index, side code,
  // load and absorber state.
  struct Entries {
    std::vector<long long> node;
    std::vector<int> code;
    std::vector<double> load, state;
    void Add(long long n, int c, double l, double s) {
      node.push_back(n);
      code.push_back(c);
      load.push_back(l);
      state.push_back(s);
    }
    long long Size() const { return (long long)node.size(); }
  };

  explicit CQorGpuCard(int buffers) : buf(size_t(buffers), nullptr) {}

  bool Refuse(const char* text);
  void Record(const char* what, cl_int code);
  bool OwnsRun() const { return active && m_owner == std::this_thread::get_id(); }

  // The start of a step's Begin (under m_lock): the buffers of this thread's earlier run are
  // released (the run of another calculation thread keeps its own), then the keys, the grid of
  // nX x nY nodes against `threshold` and the cards choose: true with `card` and the card
  // number, false with the status when the step calculates on the processor.
  bool Open(int nXIn, int nYIn, long long threshold, int* cardNumber);
  // False with the status when `bytes` or one node array of `nodes` do not fit the card.
  bool Fits(long long nodes, double bytes);
  // Context, queue, program and kernels on `card`, kept while the card stays the same.
  bool Start(const char* source, const char* const (&names)[kKernels]);
  // Closes block `block`'s entries from `offset` on as one segment; within a block only the
  // last record of a node acts, as the processor's last write wins.
  void AddSeg(Entries& entries, int block, bool metal, long long offset);
  // The four entry buffers from slot `first` on.
  void EntryBuffers(int first, const Entries& entries);
  // The end of Begin after the uploads: the "GPU ..." status and the run, or the processor.
  bool Started(int cardNumber);
  // The absorber states of all entries from buffer slot `slot`; false when there are none or
  // the read failed (then with the error).
  bool ReadStates(int slot, std::vector<double>* states);
  // The end of the run: buffers released, no owner.
  void Ended();

  bool Launch(cl_kernel k, int dims, const size_t* global, const size_t* local, const char* what);
  // One dimension, `count` work items in groups of 64.
  bool Launch1(cl_kernel k, long long count, const char* what);
  template <typename T>
  cl_int SetArg(cl_kernel k, cl_uint index, const T& value) {
    return ocl.clSetKernelArg(k, index, sizeof(T), &value);
  }
  static long long RoundUp(long long value, long long multiple) {
    return (value + multiple - 1) / multiple * multiple;
  }

  // Documents calculate side by side: one card run at a time, owned by its calculation thread.
  std::mutex m_lock;
  std::thread::id m_owner;
};
