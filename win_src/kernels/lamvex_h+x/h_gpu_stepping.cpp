// The H-polarisation card back end: the choice of the card for a step, the buffers of the grid
// and of the block records, the transfers and the block kernels of one time step.
#if QOR_KERNEL_H
#include "h_gpu_stepping.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "gpu_stepping.h"
#include "h_update.h"
#include "node_diel.h"

CQorGpuH g_cGpuH;

namespace {
const long long kChunkNodes = 4194304;  // 2^22 nodes a transfer

long long RoundUp(long long value, long long multiple) { return (value + multiple - 1) / multiple * multiple; }

template <typename T>
cl_int SetArg(const QorOcl& ocl, cl_kernel k, cl_uint index, const T& value) {
  return ocl.clSetKernelArg(k, index, sizeof(T), &value);
}
}  // namespace

bool CQorGpuH::Refuse(const char* text) {
  status = text;
  return false;
}

void CQorGpuH::Record(const char* what, cl_int code) {
  if (error.IsEmpty()) error.Format("GPU %s: %s", what, QorOclErr(code));
}

cl_mem CQorGpuH::Buf(size_t bytes, const void* host) {
  const size_t size = bytes ? bytes : 8;
  cl_int rc = CL_SUCCESS;
  cl_mem m = ocl.clCreateBuffer(context, host ? (CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR) : CL_MEM_READ_WRITE, size,
                                const_cast<void*>(host), &rc);
  if (!m || rc != CL_SUCCESS) {
    if (error.IsEmpty())
      error.Format("buffer of %.2f GB: %s", double(size) / 1073741824.0, QorOclErr(rc != CL_SUCCESS ? rc : -4));
    if (m) ocl.clReleaseMemObject(m);
    return nullptr;
  }
  return m;
}

void CQorGpuH::ReleaseBuffers() {
  if (queue) ocl.clFinish(queue);
  for (cl_mem& m : buf) {
    if (m) ocl.clReleaseMemObject(m);
    m = nullptr;
  }
  active = false;
}

void CQorGpuH::ReleaseAll() {
  ReleaseBuffers();
  for (cl_kernel* k : {&hpass, &hmetal, &habs, &hgather, &hscatter}) {
    if (*k) ocl.clReleaseKernel(*k);
    *k = nullptr;
  }
  if (program) ocl.clReleaseProgram(program);
  if (queue) ocl.clReleaseCommandQueue(queue);
  if (context) ocl.clReleaseContext(context);
  program = nullptr;
  queue = nullptr;
  context = nullptr;
  contextDevice = nullptr;
}

bool CQorGpuH::Begin(double* values, double* coefficients, int nXIn, int nYIn, CQorKVHNodeDiel* blocks,
                     int blockCount) {
  std::lock_guard<std::mutex> lock(m_lock);
  // The run of another calculation thread keeps its buffers; this step uses the processor.
  const bool othersRun = active && m_owner != std::this_thread::get_id();
  if (!othersRun) {
    ReleaseBuffers();
    error = "";
  }

  const CString line = QorGpuXCommandLine();
  if (QorGpuXHasCpuKey(line)) return Refuse("CPU (key /CPU)");
  int cardNumber = QorGpuEnvCard();
  if (cardNumber < 0 && !QorGpuXGpuKey(line, &cardNumber)) return Refuse("CPU");
  if (othersRun) return Refuse("CPU (the video card is busy with another calculation)");

  nX = nXIn;
  nY = nYIn;
  N = (long long)nX * (long long)nY;
  long long threshold = 150000;
  if (const char* t = std::getenv("QOR_GPU_MIN_NODES")) threshold = std::strtoll(t, nullptr, 10);
  if (N < threshold) {
    status.Format("CPU (grid of %lld nodes is below the GPU threshold %lld; QOR_GPU_MIN_NODES=0 forces the card)", N,
                  threshold);
    return false;
  }
  if (!ocl.Load()) return Refuse("CPU (GPU requested, but OpenCL.dll was not found)");
  std::vector<QorOclDevice> cards;
  for (const QorOclDevice& d : QorOclListGpus(ocl))
    if (d.doublePrecision) cards.push_back(d);
  if (cards.empty()) return Refuse("CPU (GPU requested, but no card with double precision)");
  if (cardNumber < 0 || cardNumber >= int(cards.size())) {
    status.Format("CPU (GPU card %d not found: %d card(s) with double precision, numbered from 0)", cardNumber,
                  int(cards.size()));
    return false;
  }
  device = cards[size_t(cardNumber)];
  segs.clear();

  // Block records of metal, absorbers and magnetic walls; the neighbourhoods the port
  // excitation reads and writes.
  std::vector<long long> entryNode, list;
  std::vector<int> entryCode;
  std::vector<double> entryLoad, entryState;
  auto addSquare = [&](long long n) {
    const long long row = n / nX, col = n % nX;
    for (long long r = row - 4; r <= row + 4; ++r)
      for (long long c = col - 4; c <= col + 4; ++c)
        if (r >= 0 && r < nY && c >= 0 && c < nX) list.push_back(r * nX + c);
  };
  const long long nArr = 2 * N;
  for (int b = 0; b < blockCount; ++b) {
    const CQorKVHNodeDiel& d = blocks[b];
    if (d.nType == 0) continue;
    if (!d.pNode) return Refuse("CPU (a block has no nodes)");
    if (d.nType >= 102 && d.nType <= 105) {
      for (long long j = 0; j < d.nNumNode; ++j) addSquare(d.pNode[j].nNode);
    } else if ((d.nType == 100 || d.nType == 101 || d.nType == 107) && d.nNumNode > 0) {
      const long long offset = (long long)entryNode.size();
      std::vector<std::pair<long long, long long>> pairs;
      for (long long j = 0; j < d.nNumNode; ++j) {
        const sDielNode& r = d.pNode[j];
        if (r.nNode < 0 || r.nNode >= N) return Refuse("CPU (a block node is outside the grid)");
        entryNode.push_back(r.nNode);
        entryCode.push_back(r.nType);
        entryLoad.push_back(r.dWeight);
        entryState.push_back(r.dState[0]);
        pairs.emplace_back(r.nNode, j);
        if (d.nType != 101 && QorHBadSideCode(r.nType) && QorHWallReaches(r.nNode, nX, nArr))
          return Refuse("CPU (bad absorber node type - the CPU reports it)");
      }
      // Of several records of one node only the last acts, as the processor's last write wins.
      std::sort(pairs.begin(), pairs.end());
      for (size_t i = 0; i + 1 < pairs.size(); ++i)
        if (pairs[i].first == pairs[i + 1].first) entryCode[size_t(offset + pairs[i].second)] = -1;
      segs.push_back(Seg{b, d.nType == 101, offset, d.nNumNode});
    }
  }
  if (!list.empty()) {
    addSquare(0);
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  exchangeCount = (long long)list.size();
  const long long entries = (long long)entryNode.size();

  const double bytes = 32.0 * double(N) + 28.0 * double(entries) + 24.0 * double(exchangeCount);
  if (double(device.maxAlloc) < 8.0 * double(N) || bytes > 0.92 * double(device.globalMem)) {
    status.Format("CPU (the grid needs %.2f GB, card %s has %.2f GB)", bytes / 1073741824.0, device.name.c_str(),
                  double(device.globalMem) / 1073741824.0);
    return false;
  }

  if (!context || contextDevice != device.device) {
    ReleaseAll();
    cl_int rc = CL_SUCCESS;
    const cl_context_properties props[] = {CL_CONTEXT_PLATFORM, cl_context_properties(device.platform), 0};
    context = ocl.clCreateContext(props, 1, &device.device, nullptr, nullptr, &rc);
    if (rc == CL_SUCCESS && context) queue = ocl.clCreateCommandQueue(context, device.device, 0, &rc);
    if (rc == CL_SUCCESS && queue) {
      const char* source = g_szQorGpuHSrc;
      program = ocl.clCreateProgramWithSource(context, 1, &source, nullptr, &rc);
    }
    if (rc == CL_SUCCESS && program) rc = ocl.clBuildProgram(program, 1, &device.device, "", nullptr, nullptr);
    const char* names[5] = {"hpass", "hmetal", "habs", "hgather", "hscatter"};
    cl_kernel* kernels[5] = {&hpass, &hmetal, &habs, &hgather, &hscatter};
    for (int i = 0; i < 5 && rc == CL_SUCCESS; ++i) *kernels[i] = ocl.clCreateKernel(program, names[i], &rc);
    if (rc == CL_SUCCESS && (!context || !queue || !program)) rc = CL_OUT_OF_RESOURCES;
    if (rc != CL_SUCCESS) {
      status.Format("CPU (OpenCL start on %s failed: %s)", device.name.c_str(), QorOclErr(rc));
      ReleaseAll();
      return false;
    }
    contextDevice = device.device;
  }

  const size_t gridBytes = size_t(8 * N);
  for (int i = kU0; i <= kY1; ++i) buf[i] = Buf(gridBytes, nullptr);
  if (entries > 0) {
    buf[kEntryIdx] = Buf(size_t(8 * entries), entryNode.data());
    buf[kTyp] = Buf(size_t(4 * entries), entryCode.data());
    buf[kRy] = Buf(size_t(8 * entries), entryLoad.data());
    buf[kRu] = Buf(size_t(8 * entries), entryState.data());
  }
  if (exchangeCount > 0) {
    buf[kExchangeIdx] = Buf(size_t(8 * exchangeCount), list.data());
    buf[kPk] = Buf(size_t(16 * exchangeCount), nullptr);
    pack.assign(size_t(2 * exchangeCount), 0.0);
    exchange = list;
  } else {
    pack.clear();
    exchange.clear();
  }
  if (error.IsEmpty()) Upload(values, buf[kU0], buf[kU1]);
  if (error.IsEmpty()) Upload(coefficients, buf[kY0], buf[kY1]);
  if (error.IsEmpty()) {
    const cl_int rc = ocl.clFinish(queue);
    if (rc != CL_SUCCESS) error.Format("upload: %s", QorOclErr(rc));
  }
  if (!error.IsEmpty()) {
    status.Format("CPU (memory on %s: %s)", device.name.c_str(), error.GetString());
    error = "";
    ReleaseBuffers();
    return false;
  }
  status.Format("GPU %d: %s (%s, driver %s, %.1f GB)", cardNumber, device.name.c_str(), device.deviceVersion.c_str(),
                device.driverVersion.c_str(), double(device.globalMem) / 1073741824.0);
  active = true;
  m_owner = std::this_thread::get_id();
  return true;
}

void CQorGpuH::Upload(const double* source, cl_mem first, cl_mem second) {
  std::vector<double> a(size_t(std::min(N, kChunkNodes))), b(a.size());
  for (long long s = 0; s < N; s += kChunkNodes) {
    const long long len = std::min(kChunkNodes, N - s);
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

bool CQorGpuH::Download(double* target) {
  std::vector<double> a(size_t(std::min(N, kChunkNodes))), b(a.size());
  for (long long s = 0; s < N; s += kChunkNodes) {
    const long long len = std::min(kChunkNodes, N - s);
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

bool CQorGpuH::Launch1(cl_kernel kernel, long long count, const char* what) {
  const size_t global = size_t(RoundUp(count, 64)), local = 64;
  const cl_int rc = ocl.clEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &global, &local, 0, nullptr, nullptr);
  if (rc == CL_SUCCESS) return true;
  Record(what, rc);
  return false;
}

bool CQorGpuH::Gather(double* values) {
  if (exchangeCount <= 0) return true;
  const cl_long num = exchangeCount;
  SetArg(ocl, hgather, 0, buf[kU0]);
  SetArg(ocl, hgather, 1, buf[kU1]);
  SetArg(ocl, hgather, 2, buf[kExchangeIdx]);
  SetArg(ocl, hgather, 3, buf[kPk]);
  SetArg(ocl, hgather, 4, num);
  if (!Launch1(hgather, exchangeCount, "ports")) return false;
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
  SetArg(ocl, hscatter, 0, buf[kU0]);
  SetArg(ocl, hscatter, 1, buf[kU1]);
  SetArg(ocl, hscatter, 2, buf[kExchangeIdx]);
  SetArg(ocl, hscatter, 3, buf[kPk]);
  SetArg(ocl, hscatter, 4, num);
  return Launch1(hscatter, exchangeCount, "ports");
}

bool CQorGpuH::Pass(int phase) {
  const cl_int x = nX, y = nY;
  SetArg(ocl, hpass, 0, buf[phase == 0 ? kU0 : kU1]);
  SetArg(ocl, hpass, 1, buf[phase == 0 ? kU1 : kU0]);
  SetArg(ocl, hpass, 2, buf[kY0]);
  SetArg(ocl, hpass, 3, buf[kY1]);
  SetArg(ocl, hpass, 4, x);
  SetArg(ocl, hpass, 5, y);
  const size_t global[2] = {size_t(RoundUp(std::max(nX - 2, 1), 64)), size_t(RoundUp(std::max(nY - 2, 1), 4))};
  const size_t local[2] = {64, 4};
  const cl_int rc = ocl.clEnqueueNDRangeKernel(queue, hpass, 2, nullptr, global, local, 0, nullptr, nullptr);
  if (rc == CL_SUCCESS) return true;
  Record("node update", rc);
  return false;
}

bool CQorGpuH::Blocks(int phase) {
  if (!error.IsEmpty()) return false;
  const cl_long nXl = nX, nArr = 2 * N;
  for (const Seg& s : segs) {
    const cl_long off = s.nOff, num = s.nNum;
    cl_kernel k = s.metal ? hmetal : habs;
    if (s.metal) {
      SetArg(ocl, k, 0, buf[phase == 0 ? kU0 : kU1]);
      SetArg(ocl, k, 1, buf[kEntryIdx]);
      SetArg(ocl, k, 2, off);
      SetArg(ocl, k, 3, num);
    } else {
      SetArg(ocl, k, 0, buf[phase == 0 ? kU0 : kU1]);
      SetArg(ocl, k, 1, buf[phase == 0 ? kU1 : kU0]);
      SetArg(ocl, k, 2, buf[kY0]);
      SetArg(ocl, k, 3, buf[kEntryIdx]);
      SetArg(ocl, k, 4, buf[kTyp]);
      SetArg(ocl, k, 5, buf[kRy]);
      SetArg(ocl, k, 6, buf[kRu]);
      SetArg(ocl, k, 7, off);
      SetArg(ocl, k, 8, num);
      SetArg(ocl, k, 9, nXl);
      SetArg(ocl, k, 10, nArr);
    }
    if (!Launch1(k, s.nNum, "blocks")) return false;
  }
  return true;
}

void CQorGpuH::End(double* values, CQorKVHNodeDiel* blocks) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!active || m_owner != std::this_thread::get_id()) return;
  if (error.IsEmpty()) Download(values);
  if (error.IsEmpty() && buf[kRu] && !segs.empty()) {
    const long long entries = segs.back().nOff + segs.back().nNum;
    std::vector<double> states(size_t(entries), 0.0);
    const cl_int rc = ocl.clEnqueueReadBuffer(queue, buf[kRu], CL_TRUE, 0, size_t(8 * entries), states.data(), 0,
                                              nullptr, nullptr);
    if (rc != CL_SUCCESS) {
      error.Format("read of absorber states: %s", QorOclErr(rc));
    } else {
      for (const Seg& s : segs) {
        if (s.metal) continue;
        CQorKVHNodeDiel& d = blocks[s.block];
        for (long long j = 0; j < s.nNum && j < d.nNumNode; ++j) d.pNode[j].dState[0] = states[size_t(s.nOff + j)];
      }
    }
  }
  ReleaseBuffers();
  m_owner = std::thread::id();
}
#endif
