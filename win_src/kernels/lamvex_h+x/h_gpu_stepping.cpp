// The H-polarisation card back end: the choice of the card for a step, the buffers of the grid
// and of the block records, the transfers and the block kernels of one time step.
#if QOR_KERNEL_H
#include "h_gpu_stepping.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "h_update.h"
#include "node_diel.h"

CQorGpuH g_cGpuH;

namespace {
// With 2^22 nodes per chunk, each of the two host staging arrays holds at most 4194304 × 8 bytes =
// 32 MiB.
const long long kChunkNodes = 4194304;  // 2^22 nodes a transfer
}  // namespace

// Begin opens a card, builds the block entries and exchange list, checks the memory, builds the
// kernels, creates the buffers and uploads the node values and coefficients. The lock keeps
// another thread from doing the same at once.
bool CQorGpuH::Begin(double* values, double* coefficients, int nXIn, int nYIn, CQorKVHNodeDiel* blocks,
                     int blockCount) {
  std::lock_guard<std::mutex> lock(m_lock);
  // The run of another calculation thread keeps its buffers; this step uses the processor.
  int cardNumber = -1;
  if (!Open(nXIn, nYIn, 150000, &cardNumber)) return false;

  // Block records of metal, absorbers and magnetic walls; the neighbourhoods the port
  // excitation reads and writes.
  Entries entries;
  std::vector<long long> list;
  // Adds the 9 × 9 square around node n, clipped to the grid. For example, node 0 with nX = 10
  // gives rows 0..4 and columns 0..4, which is 25 nodes.
  auto addSquare = [&](long long n) {
    const long long row = n / nX, col = n % nX;
    for (long long r = row - 4; r <= row + 4; ++r)
      for (long long c = col - 4; c <= col + 4; ++c)
        if (r >= 0 && r < nY && c >= 0 && c < nX) list.push_back(r * nX + c);
  };
  // Two doubles per node: the same array bound that the processor's wall test gets as `length`.
  const long long nArr = 2 * nodes;
  for (int b = 0; b < blockCount; ++b) {
    const CQorKVHNodeDiel& d = blocks[b];
    if (d.nType == 0) continue;
    if (!d.pNode) return Refuse("CPU (a block has no nodes)");
    // Blocks of types 102 to 105 add no entries; only their nodes' neighbourhoods go to the
    // exchange list.
    if (d.nType >= 102 && d.nType <= 105) {
      for (long long j = 0; j < d.nNumNode; ++j) addSquare(d.pNode[j].nNode);
    } else if ((d.nType == 100 || d.nType == 101 || d.nType == 107) && d.nNumNode > 0) {
      const long long offset = entries.Size();
      for (long long j = 0; j < d.nNumNode; ++j) {
        const sDielNode& r = d.pNode[j];
        if (r.nNode < 0 || r.nNode >= nodes) return Refuse("CPU (a block node is outside the grid)");
        entries.Add(r.nNode, r.nType, r.dWeight, r.dState[0]);
        // A non-metal node with a bad side code inside the grid makes the processor run the step,
        // so the error is raised by the processor's update.
        if (d.nType != 101 && QorHBadSideCode(r.nType) && QorHWallReaches(r.nNode, nX, nArr))
          return Refuse("CPU (bad absorber node type - the CPU reports it)");
      }
      AddSeg(entries, b, d.nType == 101, offset);
    }
  }
  // Overlapping squares repeat nodes, so the list is sorted and each node is kept once.
  if (!list.empty()) {
    addSquare(0);
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  exchangeCount = (long long)list.size();
  // Per node, four 8-byte grid buffers make 32 bytes. Per exchanged node, an 8-byte index and two
  // 8-byte values make 24 bytes.
  const double bytes = 32.0 * double(nodes) + 28.0 * double(entries.Size()) + 24.0 * double(exchangeCount);
  if (!Fits(nodes, bytes)) return false;
  const char* const names[kKernels] = {"hpass", "hmetal", "habs", "hgather", "hscatter"};
  if (!Start(g_szQorGpuHSrc, names)) return false;

  const size_t gridBytes = size_t(8 * nodes);
  for (int i = kU0; i <= kY1; ++i) buf[i] = Buf(gridBytes, nullptr);
  EntryBuffers(kEntryIdx, entries);
  if (exchangeCount > 0) {
    buf[kExchangeIdx] = Buf(size_t(8 * exchangeCount), list.data());
    buf[kPk] = Buf(size_t(16 * exchangeCount), nullptr);
    // The host pack holds two doubles per exchanged node, in the same order as `exchange`.
    pack.assign(size_t(2 * exchangeCount), 0.0);
    exchange = list;
  } else {
    pack.clear();
    exchange.clear();
  }
  // Once an earlier step has set an error, no upload runs and Started receives that state.
  if (error.IsEmpty()) Upload(values, buf[kU0], buf[kU1]);
  if (error.IsEmpty()) Upload(coefficients, buf[kY0], buf[kY1]);
  return Started(cardNumber);
}

// Splits the interleaved array into two buffers. For example, node 5 sends source[10] to `first`
// and source[11] to `second`. The writes block, so the staging arrays can be refilled for the next
// chunk.
void CQorGpuH::Upload(const double* source, cl_mem first, cl_mem second) {
  std::vector<double> a(size_t(std::min(nodes, kChunkNodes))), b(a.size());
  for (long long s = 0; s < nodes; s += kChunkNodes) {
    const long long len = std::min(kChunkNodes, nodes - s);
    for (long long i = 0; i < len; ++i) {
      a[size_t(i)] = source[2 * (s + i)];
      b[size_t(i)] = source[2 * (s + i) + 1];
    }
    cl_int rc = ocl.clEnqueueWriteBuffer(queue, first, CL_TRUE, size_t(8 * s), size_t(8 * len), a.data(), 0, nullptr,
                                         nullptr);
    if (rc == CL_SUCCESS)
      rc = ocl.clEnqueueWriteBuffer(queue, second, CL_TRUE, size_t(8 * s), size_t(8 * len), b.data(), 0, nullptr,
                                    nullptr);
    if (rc != CL_SUCCESS) {
      Record("upload", rc);
      return;
    }
  }
}

// Failure returns false at the first failed chunk, and the earlier chunks are already written to
// target.
bool CQorGpuH::Download(double* target) {
  std::vector<double> a(size_t(std::min(nodes, kChunkNodes))), b(a.size());
  for (long long s = 0; s < nodes; s += kChunkNodes) {
    const long long len = std::min(kChunkNodes, nodes - s);
    // The in-order queue completes the first read before the second, blocking one returns.
    cl_int rc = ocl.clEnqueueReadBuffer(queue, buf[kU0], CL_FALSE, size_t(8 * s), size_t(8 * len), a.data(), 0,
                                        nullptr, nullptr);
    if (rc == CL_SUCCESS)
      rc = ocl.clEnqueueReadBuffer(queue, buf[kU1], CL_TRUE, size_t(8 * s), size_t(8 * len), b.data(), 0, nullptr,
                                   nullptr);
    if (rc != CL_SUCCESS) {
      Record("download", rc);
      return false;
    }
    for (long long i = 0; i < len; ++i) {
      target[2 * (s + i)] = a[size_t(i)];
      target[2 * (s + i) + 1] = b[size_t(i)];
    }
  }
  return true;
}

// The gather kernel packs the two values of each exchanged node into kPk. After the blocking read
// they go back to their interleaved places in values. With no exchanged node there is nothing to
// move.
bool CQorGpuH::Gather(double* values) {
  if (exchangeCount <= 0) return true;
  const cl_long num = exchangeCount;
  SetArg(kernel[kGatherKernel], 0, buf[kU0]);
  SetArg(kernel[kGatherKernel], 1, buf[kU1]);
  SetArg(kernel[kGatherKernel], 2, buf[kExchangeIdx]);
  SetArg(kernel[kGatherKernel], 3, buf[kPk]);
  SetArg(kernel[kGatherKernel], 4, num);
  if (!Launch1(kernel[kGatherKernel], exchangeCount, "ports")) return false;
  const cl_int rc = ocl.clEnqueueReadBuffer(queue, buf[kPk], CL_TRUE, 0, size_t(16 * exchangeCount), pack.data(), 0,
                                            nullptr, nullptr);
  if (rc != CL_SUCCESS) {
    Record("ports read", rc);
    return false;
  }
  for (size_t i = 0; i < exchange.size(); ++i) {
    values[2 * exchange[i]] = pack[2 * i];
    values[2 * exchange[i] + 1] = pack[2 * i + 1];
  }
  return true;
}

// The reverse of Gather: the host values are packed in `exchange` order, written to kPk, and the
// scatter kernel puts them back into u0 and u1.
bool CQorGpuH::Scatter(const double* values) {
  if (exchangeCount <= 0) return true;
  for (size_t i = 0; i < exchange.size(); ++i) {
    pack[2 * i] = values[2 * exchange[i]];
    pack[2 * i + 1] = values[2 * exchange[i] + 1];
  }
  // Not blocking: the pack is next changed after the following blocking read on this queue.
  const cl_int rc = ocl.clEnqueueWriteBuffer(queue, buf[kPk], CL_FALSE, 0, size_t(16 * exchangeCount), pack.data(), 0,
                                             nullptr, nullptr);
  if (rc != CL_SUCCESS) {
    Record("ports write", rc);
    return false;
  }
  const cl_long num = exchangeCount;
  SetArg(kernel[kScatterKernel], 0, buf[kU0]);
  SetArg(kernel[kScatterKernel], 1, buf[kU1]);
  SetArg(kernel[kScatterKernel], 2, buf[kExchangeIdx]);
  SetArg(kernel[kScatterKernel], 3, buf[kPk]);
  SetArg(kernel[kScatterKernel], 4, num);
  return Launch1(kernel[kScatterKernel], exchangeCount, "ports");
}

// The roles of U0 and U1 swap with the phase, while both coefficient buffers and the grid size are
// passed unchanged.
bool CQorGpuH::Pass(int phase) {
  const cl_int x = nX, y = nY;
  SetArg(kernel[kPassKernel], 0, buf[phase == 0 ? kU0 : kU1]);
  SetArg(kernel[kPassKernel], 1, buf[phase == 0 ? kU1 : kU0]);
  SetArg(kernel[kPassKernel], 2, buf[kY0]);
  SetArg(kernel[kPassKernel], 3, buf[kY1]);
  SetArg(kernel[kPassKernel], 4, x);
  SetArg(kernel[kPassKernel], 5, y);
  // The interior of nX - 2 by nY - 2 nodes is rounded up to 64 by 4 work groups. For example, nX =
  // 100 gives 98, rounded to 128. The max(..., 1) keeps the size nonzero for grids two nodes wide.
  const size_t global[2] = {size_t(RoundUp(std::max(nX - 2, 1), 64)), size_t(RoundUp(std::max(nY - 2, 1), 4))};
  const size_t local[2] = {64, 4};
  return Launch(kernel[kPassKernel], 2, global, local, "node update");
}

bool CQorGpuH::Blocks(int phase) {
  if (!error.IsEmpty()) return false;
  const cl_long nXl = nX, nArr = 2 * nodes;
  // Segments launch one after another in the order Begin added them, each reading its own offset
  // and count in the shared entry buffers.
  for (const Seg& s : segs) {
    const cl_long off = s.offset, num = s.count;
    cl_kernel k = s.metal ? kernel[kMetalKernel] : kernel[kAbsorberKernel];
    if (s.metal) {
      SetArg(k, 0, buf[phase == 0 ? kU0 : kU1]);
      SetArg(k, 1, buf[kEntryIdx]);
      SetArg(k, 2, off);
      SetArg(k, 3, num);
    } else {
      SetArg(k, 0, buf[phase == 0 ? kU0 : kU1]);
      SetArg(k, 1, buf[phase == 0 ? kU1 : kU0]);
      SetArg(k, 2, buf[kY0]);
      SetArg(k, 3, buf[kEntryIdx]);
      SetArg(k, 4, buf[kTyp]);
      SetArg(k, 5, buf[kRy]);
      SetArg(k, 6, buf[kRu]);
      SetArg(k, 7, off);
      SetArg(k, 8, num);
      SetArg(k, 9, nXl);
      SetArg(k, 10, nArr);
    }
    if (!Launch1(k, s.count, "blocks")) return false;
  }
  return true;
}

// Only the run that owns the card downloads the node values. The absorber states in kRu then go
// back to dState[0] of each non-metal segment, in the order in which Begin added its entries.
void CQorGpuH::End(double* values, CQorKVHNodeDiel* blocks) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!OwnsRun()) return;
  if (error.IsEmpty()) Download(values);
  std::vector<double> states;
  if (ReadStates(kRu, &states)) {
    for (const Seg& s : segs) {
      if (s.metal) continue;
      CQorKVHNodeDiel& d = blocks[s.block];
      for (long long j = 0; j < s.count && j < d.nNumNode; ++j) d.pNode[j].dState[0] = states[size_t(s.offset + j)];
    }
  }
  // Ended is reached even when the state read fails, so the end of the run is always marked.
  Ended();
}
#endif
