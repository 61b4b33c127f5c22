/*
 * Holds one OpenCL card for the stepping kernels and decides whether a run uses it or stays on the
 * CPU. A run calls Open, then Fits and Start, creates its buffers with Buf and EntryBuffers, calls
 * Started, launches kernels and reads states, and ends with Ended. status carries the result shown
 * to the user, "CPU (...)" whenever the card is refused, while error keeps the first OpenCL
 * failure of the current run. Context, program and kernels survive Ended and are reused while the
 * same device is chosen; only buffers are freed per run.
 */
#include "gpu_card.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "gpu_stepping.h"

bool CQorGpuCard::Refuse(const char* text) {
  status = text;
  return false;
}

void CQorGpuCard::Record(const char* what, cl_int code) {
  // Only the first failure is kept, so its cause is not overwritten by later ones.
  if (error.IsEmpty()) error.Format("GPU %s: %s", what, QorOclErr(code));
}

cl_mem CQorGpuCard::Buf(size_t bytes, const void* host) {
  // A zero-byte request still gets 8 bytes, since OpenCL does not create empty buffers.
  const size_t size = bytes ? bytes : 8;
  cl_int rc = CL_SUCCESS;
  // With host data the contents are copied when the buffer is created.
  cl_mem m = ocl.clCreateBuffer(context, host ? (CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR) : CL_MEM_READ_WRITE, size,
                                const_cast<void*>(host), &rc);
  if (!m || rc != CL_SUCCESS) {
    if (error.IsEmpty())
      error.Format("buffer of %.2f GB: %s", double(bytes) / 1073741824.0, QorOclErr(rc != CL_SUCCESS ? rc : -4));
    if (m) ocl.clReleaseMemObject(m);
    return nullptr;
  }
  return m;
}

void CQorGpuCard::Release() {
  // Waiting on the queue first keeps queued commands from using a buffer being released.
  if (queue) ocl.clFinish(queue);
  for (cl_mem& m : buf) {
    if (m) ocl.clReleaseMemObject(m);
    m = nullptr;
  }
  active = false;
}

void CQorGpuCard::ReleaseAll() {
  Release();
  for (cl_kernel& k : kernel) {
    if (k) ocl.clReleaseKernel(k);
    k = nullptr;
  }
  if (program) ocl.clReleaseProgram(program);
  if (queue) ocl.clReleaseCommandQueue(queue);
  if (context) ocl.clReleaseContext(context);
  program = nullptr;
  queue = nullptr;
  context = nullptr;
  // Clearing contextDevice makes the next Start rebuild everything.
  contextDevice = nullptr;
}

bool CQorGpuCard::Open(int nXIn, int nYIn, long long threshold, int* cardNumber) {
  // A run active on another thread keeps its buffers and error; this call then ends with the busy
  // refusal after the CPU and card keys are judged.
  const bool othersRun = active && m_owner != std::this_thread::get_id();
  if (!othersRun) {
    Release();
    error = "";
  }

  const CString line = QorGpuXCommandLine();
  if (QorGpuXHasCpuKey(line)) return Refuse("CPU (key /CPU)");
  *cardNumber = QorGpuEnvCard();
  if (*cardNumber < 0 && !QorGpuXGpuKey(line, cardNumber)) return Refuse("CPU");
  if (othersRun) return Refuse("CPU (the video card is busy with another calculation)");

  nX = nXIn;
  nY = nYIn;
  nodes = (long long)nX * (long long)nY;
  // QOR_GPU_MIN_NODES replaces the threshold; 0 lets any grid use the card.
  if (const char* t = std::getenv("QOR_GPU_MIN_NODES")) threshold = std::strtoll(t, nullptr, 10);
  if (nodes < threshold) {
    status.Format("CPU (grid of %lld nodes is below the GPU threshold %lld; QOR_GPU_MIN_NODES=0 forces the card)",
                  nodes, threshold);
    return false;
  }
  if (!ocl.Load()) return Refuse("CPU (GPU requested, but OpenCL.dll was not found)");
  std::vector<QorOclDevice> cards;
  for (const QorOclDevice& d : QorOclListGpus(ocl))
    if (d.doublePrecision) cards.push_back(d);
  if (cards.empty()) return Refuse("CPU (GPU requested, but no card with double precision)");
  // Cards are numbered among the double-precision cards only, from 0.
  if (*cardNumber < 0 || *cardNumber >= int(cards.size())) {
    status.Format("CPU (GPU card %d not found: %d card(s) with double precision, numbered from 0)", *cardNumber,
                  int(cards.size()));
    return false;
  }
  card = cards[size_t(*cardNumber)];
  segs.clear();
  return true;
}

bool CQorGpuCard::Fits(long long nodes, double bytes) {
  // One double per node must fit in a single allocation, and the whole need within 92% of the
  // card's memory.
  if (8.0 * double(nodes) > double(card.maxAlloc) || bytes > 0.92 * double(card.globalMem)) {
    status.Format("CPU (the grid needs %.2f GB, card %s has %.2f GB)", bytes / 1073741824.0, card.name.c_str(),
                  double(card.globalMem) / 1073741824.0);
    return false;
  }
  return true;
}

bool CQorGpuCard::Start(const char* source, const char* const (&names)[kKernels]) {
  if (context && contextDevice == card.device) return true;
  ReleaseAll();
  cl_int rc = CL_SUCCESS;
  const cl_context_properties props[] = {CL_CONTEXT_PLATFORM, cl_context_properties(card.platform), 0};
  context = ocl.clCreateContext(props, 1, &card.device, nullptr, nullptr, &rc);
  if (rc == CL_SUCCESS && context) queue = ocl.clCreateCommandQueue(context, card.device, 0, &rc);
  if (rc == CL_SUCCESS && queue) program = ocl.clCreateProgramWithSource(context, 1, &source, nullptr, &rc);
  if (rc == CL_SUCCESS && program) rc = ocl.clBuildProgram(program, 1, &card.device, "", nullptr, nullptr);
  for (int i = 0; i < kKernels && rc == CL_SUCCESS; ++i) kernel[i] = ocl.clCreateKernel(program, names[i], &rc);
  // A null object with a success code still counts as a failure.
  if (rc == CL_SUCCESS && (!context || !queue || !program)) rc = CL_OUT_OF_RESOURCES;
  if (rc != CL_SUCCESS) {
    status.Format("CPU (OpenCL start on %s failed: %s)", card.name.c_str(), QorOclErr(rc));
    ReleaseAll();
    return false;
  }
  contextDevice = card.device;
  return true;
}

void CQorGpuCard::AddSeg(Entries& entries, int block, bool metal, long long offset) {
  const long long count = entries.Size() - offset;
  std::vector<std::pair<long long, long long>> pairs;
  pairs.reserve(size_t(count));
  for (long long k = 0; k < count; ++k) pairs.emplace_back(entries.node[size_t(offset + k)], k);
  // Pairs sort by node, then by entry index, so for nodes [5, 7, 5] entry 0 gets code -1 and entry
  // 2 keeps its code: only the last entry of each node in the segment stays active.
  std::sort(pairs.begin(), pairs.end());
  for (size_t i = 0; i + 1 < pairs.size(); ++i)
    if (pairs[i].first == pairs[i + 1].first) entries.code[size_t(offset + pairs[i].second)] = -1;
  segs.push_back(Seg{block, metal, offset, count});
}

void CQorGpuCard::EntryBuffers(int first, const Entries& entries) {
  const long long n = entries.Size();
  if (n <= 0) return;
  // Four consecutive slots from first: node and code, then load and state; an empty list leaves
  // them untouched.
  buf[size_t(first)] = Buf(size_t(8 * n), entries.node.data());
  buf[size_t(first + 1)] = Buf(size_t(4 * n), entries.code.data());
  buf[size_t(first + 2)] = Buf(size_t(8 * n), entries.load.data());
  buf[size_t(first + 3)] = Buf(size_t(8 * n), entries.state.data());
}

bool CQorGpuCard::Started(int cardNumber) {
  if (error.IsEmpty()) {
    // Uploads are queued, so one finish reveals their failures before the card is marked active.
    const cl_int rc = ocl.clFinish(queue);
    if (rc != CL_SUCCESS) error.Format("upload: %s", QorOclErr(rc));
  }
  if (!error.IsEmpty()) {
    status.Format("CPU (memory on %s: %s)", card.name.c_str(), error.GetString());
    error = "";
    Release();
    return false;
  }
  status.Format("GPU %d: %s (%s, driver %s, %.1f GB)", cardNumber, card.name.c_str(), card.deviceVersion.c_str(),
                card.driverVersion.c_str(), double(card.globalMem) / 1073741824.0);
  active = true;
  m_owner = std::this_thread::get_id();
  return true;
}

bool CQorGpuCard::ReadStates(int slot, std::vector<double>* states) {
  if (!error.IsEmpty() || !buf[size_t(slot)] || segs.empty()) return false;
  // The last segment ends at the total entry count of all segments.
  const long long entries = segs.back().offset + segs.back().count;
  states->assign(size_t(entries), 0.0);
  const cl_int rc = ocl.clEnqueueReadBuffer(queue, buf[size_t(slot)], CL_TRUE, 0, size_t(8 * entries), states->data(),
                                            0, nullptr, nullptr);
  if (rc == CL_SUCCESS) return true;
  error.Format("read of absorber states: %s", QorOclErr(rc));
  return false;
}

void CQorGpuCard::Ended() {
  Release();
  // Context and kernels are kept for the next run on this device.
  m_owner = std::thread::id();
}

bool CQorGpuCard::Launch(cl_kernel k, int dims, const size_t* global, const size_t* local, const char* what) {
  const cl_int rc = ocl.clEnqueueNDRangeKernel(queue, k, cl_uint(dims), nullptr, global, local, 0, nullptr, nullptr);
  if (rc == CL_SUCCESS) return true;
  Record(what, rc);
  return false;
}

bool CQorGpuCard::Launch1(cl_kernel k, long long count, const char* what) {
  // The global size is rounded up to a multiple of 64: 1000 entries launch 1024 work-items.
  const size_t global = size_t(RoundUp(count, 64)), local = 64;
  return Launch(k, 1, &global, &local, what);
}
