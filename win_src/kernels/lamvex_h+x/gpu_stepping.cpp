#include "gpu_stepping.h"

#include "gpu_program.h"
#include "node_diel.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#if !QOR_KERNEL_H  // the H back end: h_gpu_stepping.cpp
CQorGpuX g_cGpuX;

// The back end reads node records as eleven 8-byte words.
static_assert(offsetof(sDielNode, dState) == 0, "absorber state in word 0");
static_assert(offsetof(sDielNode, dWeight) == 64, "load in word 8");
static_assert(offsetof(sDielNode, nNode) == 72, "node index in word 9");
static_assert(offsetof(sDielNode, nType) == 80, "side code in word 10");
#endif

namespace {

const long long kChunkNodes = 2097152;  // 2^21 nodes: the host staging of a transfer stays at 16 MiB

std::mutex g_lineMutex;
bool g_lineSet = false;
std::string g_line;

inline long long recordNode(const double* r) {
  long long n;
  std::memcpy(&n, r + 9, sizeof(n));
  return n;
}
inline int recordCode(const double* r) {
  int code;
  std::memcpy(&code, r + 10, sizeof(code));
  return code;
}

#if !QOR_KERNEL_H  // the H back end: h_gpu_stepping.cpp
long long roundUp(long long value, long long multiple) { return (value + multiple - 1) / multiple * multiple; }
#endif

// A key starts after the line start, a blank or a tab, outside double quotes; `match`
// sees the text after the "-" or "/" and returns true to stop the scan.
template <typename Match>
void scanKeys(const char* line, Match match) {
  if (!line) return;
  bool quoted = false;
  for (const char* p = line; *p; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted || (*p != '-' && *p != '/')) continue;
    if (p != line && p[-1] != ' ' && p[-1] != '\t') continue;
    if (match(p + 1)) return;
  }
}

bool keyWord(const char* p, const char* word) {
  for (; *word; ++word, ++p)
    if (std::toupper(static_cast<unsigned char>(*p)) != *word) return false;
  return true;
}

bool keyEnd(char c) { return c == 0 || c == ' ' || c == '\t'; }

template <typename T>
cl_int setArg(const QorOcl& ocl, cl_kernel k, cl_uint index, const T& value) {
  return ocl.clSetKernelArg(k, index, sizeof(T), &value);
}

}  // namespace

void QorGpuXSetCommandLine(const char* line) {
  std::lock_guard<std::mutex> lock(g_lineMutex);
  g_lineSet = line != nullptr;
  g_line = line ? line : "";
}

CString QorGpuXCommandLine() {
  {
    std::lock_guard<std::mutex> lock(g_lineMutex);
    if (g_lineSet) return CString(g_line.c_str());
  }
  std::string line;
  if (FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
    std::string all;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), f)) > 0) all.append(chunk, got);
    std::fclose(f);
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find('\0', start);
      if (end == std::string::npos) end = all.size();
      const std::string arg = all.substr(start, end - start);
      if (!line.empty()) line += ' ';
      if (arg.find_first_of(" \t") != std::string::npos)
        line += '"' + arg + '"';
      else
        line += arg;
      start = end + 1;
    }
  }
  return CString(line.c_str());
}

bool QorGpuXHasCpuKey(const char* line) {
  bool found = false;
  scanKeys(line, [&](const char* p) { return found = keyWord(p, "CPU") && keyEnd(p[3]); });
  return found;
}

bool QorGpuXGpuKey(const char* line, int* card) {
  bool found = false;
  scanKeys(line, [&](const char* p) {
    if (!keyWord(p, "GPU")) return false;
    if (keyEnd(p[3])) {
      *card = 0;
      return found = true;
    }
    if (p[3] != ':' && p[3] != '=') return false;
    const char* q = p + 4;
    while (*q == ' ' || *q == '\t') ++q;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    long long value = 0;
    while (*q >= '0' && *q <= '9' && value <= INT_MAX) value = value * 10 + (*q++ - '0');
    if (value > INT_MAX) value = INT_MAX;
    *card = int(negative ? -value : value);
    return found = true;
  });
  return found;
}

#if !QOR_KERNEL_H  // the H back end: h_gpu_stepping.cpp
bool CQorGpuX::Refuse(const char* text) {
  status = text;
  return false;
}

void CQorGpuX::Record(const char* what, cl_int code) {
  if (error.IsEmpty()) error.Format("GPU %s: %s", what, QorOclErr(code));
}

cl_mem CQorGpuX::Buf(size_t bytes, const void* host) {
  const size_t size = bytes ? bytes : 8;
  cl_int rc = CL_SUCCESS;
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

bool CQorGpuX::Transfer(double* host, cl_mem* slots, bool toCard, const char* what) {
  if (nodes <= 0) return true;
  std::vector<double> area(size_t(std::min(nodes, kChunkNodes)));
  for (long long s = 0; s < nodes; s += kChunkNodes) {
    const long long len = std::min(kChunkNodes, nodes - s);
    for (int c = 0; c < 6; ++c) {
      cl_int rc;
      if (toCard) {
        for (long long i = 0; i < len; ++i) area[size_t(i)] = host[6 * (s + i) + c];
        rc = ocl.clEnqueueWriteBuffer(queue, slots[c], CL_TRUE, size_t(8 * s), size_t(8 * len), area.data(), 0,
                                      nullptr, nullptr);
      } else {
        rc = ocl.clEnqueueReadBuffer(queue, slots[c], CL_TRUE, size_t(8 * s), size_t(8 * len), area.data(), 0,
                                     nullptr, nullptr);
        if (rc == CL_SUCCESS)
          for (long long i = 0; i < len; ++i) host[6 * (s + i) + c] = area[size_t(i)];
      }
      if (rc != CL_SUCCESS) {
        Record(what, rc);
        return false;
      }
    }
  }
  return true;
}

void CQorGpuX::Upload(const double* host, cl_mem* slots) {
  Transfer(const_cast<double*>(host), slots, true, "upload");
}

bool CQorGpuX::Download(double* state) { return Transfer(state, buf, false, "download"); }

void CQorGpuX::Release() {
  if (queue) ocl.clFinish(queue);
  for (cl_mem& m : buf) {
    if (m) ocl.clReleaseMemObject(m);
    m = nullptr;
  }
  active = false;
}

void CQorGpuX::ReleaseAll() {
  Release();
  for (cl_kernel* k : {&xpass, &xmetal, &xabs, &xgather, &xscatter}) {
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

bool CQorGpuX::BeginBlocks(double* state, double* coefficients, int nXIn, int nYIn,
                           const std::vector<QorGpuBlock>& blocks) {
  std::lock_guard<std::mutex> lock(m_lock);
  // One card run at a time in the process: the run of another calculation thread keeps its
  // buffers, and this step calculates on the processor.
  const bool othersRun = active && m_owner != std::this_thread::get_id();
  if (!othersRun) {
    if (queue) ocl.clFinish(queue);
    for (cl_mem& m : buf) {
      if (m) ocl.clReleaseMemObject(m);
      m = nullptr;
    }
    active = false;
    error = "";
  }

  const CString line = QorGpuXCommandLine();
  if (QorGpuXHasCpuKey(line)) return Refuse("CPU (key /CPU)");
  int cardNumber = QorGpuEnvCard();
  if (cardNumber < 0 && !QorGpuXGpuKey(line, &cardNumber)) return Refuse("CPU");
  if (othersRun) return Refuse("CPU (the video card is busy with another calculation)");

  nX = nXIn;
  nY = nYIn;
  nodes = (long long)nX * (long long)nY;
  long long threshold = 60000;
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
  if (cardNumber < 0 || cardNumber >= int(cards.size())) {
    status.Format("CPU (GPU card %d not found: %d card(s) with double precision, numbered from 0)", cardNumber,
                  int(cards.size()));
    return false;
  }
  card = cards[size_t(cardNumber)];
  segs.clear();

  // Block node lists, port neighbourhoods and plane-wave ports.
  std::vector<long long> entryNode;
  std::vector<int> entryCode;
  std::vector<double> entryLoad, entryState;
  std::vector<long long> gather, ports, planes;
  auto addNeighbourhood = [&](long long n, int reach) {
    const long long row = n / nX, col = n % nX;
    for (long long r = row - reach; r <= row + reach; ++r)
      for (long long c = col - reach; c <= col + reach; ++c)
        if (r >= 0 && r < nY && c >= 0 && c < nX) gather.push_back(r * nX + c);
  };
  for (size_t b = 0; b < blocks.size(); ++b) {
    const QorGpuBlock& blk = blocks[b];
    if (blk.type == 0) continue;
    if (!blk.records) return Refuse("CPU (a block has no nodes)");
    if (blk.type >= 102 && blk.type <= 105) {
      for (long long k = 0; k < blk.count; ++k) {
        const long long n = recordNode(blk.records + 11 * k);
        if (n < 0 || n >= nodes) return Refuse("CPU (a port node is outside the grid)");
        addNeighbourhood(n, 4);
        ports.push_back(n);
        if (blk.planeWavePort) planes.push_back(n);
      }
    } else if (blk.type == 100 || blk.type == 101 || blk.type == 107) {
      const bool wall = blk.type != 101;
      if (wall && blk.magnetizedWall) return Refuse("CPU (a magnetized plasma at an absorber or a MAGNETIC wall)");
      if (blk.count <= 0) continue;
      const long long offset = (long long)entryNode.size();
      std::vector<std::pair<long long, long long>> pairs;
      pairs.reserve(size_t(blk.count));
      for (long long k = 0; k < blk.count; ++k) {
        const double* r = blk.records + 11 * k;
        const long long n = recordNode(r);
        if (n < 0 || n >= nodes) return Refuse("CPU (a block node is outside the grid)");
        const int code = recordCode(r);
        entryNode.push_back(n);
        entryCode.push_back(code);
        entryLoad.push_back(r[8]);
        entryState.push_back(r[0]);
        pairs.emplace_back(n, k);
        if (wall && (code == 1 || code == 2 || code == 4 || code == 5 || code == 8 || code == 10) && n >= nX &&
            n < nodes - nX)
          return Refuse("CPU (bad absorber node type - the CPU reports it)");
      }
      // Within a block only the last record of a node acts, as on the processor.
      std::sort(pairs.begin(), pairs.end());
      for (size_t i = 0; i + 1 < pairs.size(); ++i)
        if (pairs[i].first == pairs[i + 1].first) entryCode[size_t(offset + pairs[i].second)] = -1;
      segs.push_back(Seg{int(b), blk.type == 101, offset, blk.count});
    }
  }
  if (!gather.empty()) addNeighbourhood(0, 4);  // rows and columns 0 ... 4
  auto sortUnique = [](std::vector<long long>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  };
  sortUnique(gather);
  sortUnique(ports);
  sortUnique(planes);
  gatherCount = (long long)gather.size();
  portCount = (long long)ports.size();
  planeCount = (long long)planes.size();
  std::vector<long long> gatherPos(gather.size()), portPos(ports.size()), planePos(planes.size());
  for (size_t i = 0; i < gather.size(); ++i) gatherPos[i] = (long long)i;
  auto positions = [&](const std::vector<long long>& list, std::vector<long long>& pos) {
    for (size_t i = 0; i < list.size(); ++i)
      pos[i] = std::lower_bound(gather.begin(), gather.end(), list[i]) - gather.begin();
  };
  positions(ports, portPos);
  positions(planes, planePos);

  const long long entries = (long long)entryNode.size();
  const double bytes = 28.0 * double(entries) + 96.0 * double(nodes) + 64.0 * double(gatherCount);
  if (8.0 * double(nodes) > double(card.maxAlloc) || bytes > 0.92 * double(card.globalMem)) {
    status.Format("CPU (the grid needs %.2f GB, card %s has %.2f GB)", bytes / 1073741824.0, card.name.c_str(),
                  double(card.globalMem) / 1073741824.0);
    return false;
  }

  if (!context || contextDevice != card.device) {
    ReleaseAll();
    cl_int rc = CL_SUCCESS;
    const cl_context_properties props[] = {CL_CONTEXT_PLATFORM, cl_context_properties(card.platform), 0};
    context = ocl.clCreateContext(props, 1, &card.device, nullptr, nullptr, &rc);
    if (rc == CL_SUCCESS && context) queue = ocl.clCreateCommandQueue(context, card.device, 0, &rc);
    if (rc == CL_SUCCESS && queue) {
      const char* source = g_szQorGpuXSrc;
      program = ocl.clCreateProgramWithSource(context, 1, &source, nullptr, &rc);
    }
    if (rc == CL_SUCCESS && program) rc = ocl.clBuildProgram(program, 1, &card.device, "", nullptr, nullptr);
    const char* names[5] = {"xpass", "xmetal", "xabs", "xgather", "xscatter"};
    cl_kernel* kernels[5] = {&xpass, &xmetal, &xabs, &xgather, &xscatter};
    for (int i = 0; i < 5 && rc == CL_SUCCESS; ++i) *kernels[i] = ocl.clCreateKernel(program, names[i], &rc);
    if (rc == CL_SUCCESS && (!context || !queue || !program)) rc = CL_OUT_OF_RESOURCES;
    if (rc != CL_SUCCESS) {
      status.Format("CPU (OpenCL start on %s failed: %s)", card.name.c_str(), QorOclErr(rc));
      ReleaseAll();
      return false;
    }
    contextDevice = card.device;
  }

  const size_t gridBytes = size_t(std::max<long long>(8, 8 * nodes));
  for (int i = 0; i < 6; ++i) {
    buf[i] = Buf(gridBytes, nullptr);
    buf[6 + i] = Buf(gridBytes, nullptr);
  }
  if (entries > 0) {
    buf[12] = Buf(size_t(8 * entries), entryNode.data());
    buf[13] = Buf(size_t(4 * entries), entryCode.data());
    buf[14] = Buf(size_t(8 * entries), entryLoad.data());
    buf[15] = Buf(size_t(8 * entries), entryState.data());
  }
  if (gatherCount > 0) {
    buf[16] = Buf(size_t(8 * gatherCount), gather.data());
    buf[17] = Buf(size_t(8 * gatherCount), gatherPos.data());
    buf[20] = Buf(size_t(48 * gatherCount), nullptr);
    staging.assign(size_t(6 * gatherCount), 0.0);
    gatherHost = gather;
  } else {
    staging.clear();
    gatherHost.clear();
  }
  if (portCount > 0) {
    buf[18] = Buf(size_t(8 * portCount), ports.data());
    buf[19] = Buf(size_t(8 * portCount), portPos.data());
  }
  if (planeCount > 0) {
    buf[21] = Buf(size_t(8 * planeCount), planes.data());
    buf[22] = Buf(size_t(8 * planeCount), planePos.data());
  }
  if (error.IsEmpty()) Upload(state, buf);
  if (error.IsEmpty()) Upload(coefficients, buf + 6);
  if (error.IsEmpty()) {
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

bool CQorGpuX::Launch(cl_kernel kernel, int dims, const size_t* global, const size_t* local, const char* what) {
  const cl_int rc = ocl.clEnqueueNDRangeKernel(queue, kernel, cl_uint(dims), nullptr, global, local, 0, nullptr,
                                               nullptr);
  if (rc == CL_SUCCESS) return true;
  Record(what, rc);
  return false;
}

bool CQorGpuX::Blocks(int phase) {
  const cl_long nXl = nX, nArr = 6 * nodes;
  for (const Seg& s : segs) {
    const size_t global = size_t(roundUp(s.count, 64)), local = 64;
    const cl_long off = s.offset, num = s.count;
    cl_int rc = CL_SUCCESS;
    cl_kernel k = s.metal ? xmetal : xabs;
    if (s.metal) {
      rc |= setArg(ocl, k, 0, buf[phase]);
      rc |= setArg(ocl, k, 1, buf[12]);
      rc |= setArg(ocl, k, 2, off);
      rc |= setArg(ocl, k, 3, num);
    } else {
      rc |= setArg(ocl, k, 0, buf[phase]);
      rc |= setArg(ocl, k, 1, buf[(phase + 3) % 4]);
      rc |= setArg(ocl, k, 2, buf[7]);
      rc |= setArg(ocl, k, 3, buf[12]);
      rc |= setArg(ocl, k, 4, buf[13]);
      rc |= setArg(ocl, k, 5, buf[14]);
      rc |= setArg(ocl, k, 6, buf[15]);
      rc |= setArg(ocl, k, 7, off);
      rc |= setArg(ocl, k, 8, num);
      rc |= setArg(ocl, k, 9, nXl);
      rc |= setArg(ocl, k, 10, nArr);
    }
    if (rc != CL_SUCCESS) {
      Record("blocks", CL_INVALID_KERNEL_ARGS);
      return false;
    }
    if (!Launch(k, 1, &global, &local, "blocks")) return false;
  }
  return true;
}

bool CQorGpuX::Scatter(cl_mem idx, cl_mem pos, long long count, const char* what) {
  const cl_long num = count;
  cl_int rc = CL_SUCCESS;
  for (int c = 0; c < 6; ++c) rc |= setArg(ocl, xscatter, cl_uint(c), buf[c]);
  rc |= setArg(ocl, xscatter, 6, idx);
  rc |= setArg(ocl, xscatter, 7, pos);
  rc |= setArg(ocl, xscatter, 8, buf[20]);
  rc |= setArg(ocl, xscatter, 9, num);
  if (rc != CL_SUCCESS) {
    Record(what, CL_INVALID_KERNEL_ARGS);
    return false;
  }
  const size_t global = size_t(roundUp(count, 64)), local = 64;
  return Launch(xscatter, 1, &global, &local, what);
}

bool CQorGpuX::GatherPorts(double* state) {
  if (gatherCount <= 0) return true;
  const cl_long num = gatherCount;
  cl_int rc = CL_SUCCESS;
  for (int c = 0; c < 6; ++c) rc |= setArg(ocl, xgather, cl_uint(c), buf[c]);
  rc |= setArg(ocl, xgather, 6, buf[16]);
  rc |= setArg(ocl, xgather, 7, buf[20]);
  rc |= setArg(ocl, xgather, 8, num);
  if (rc != CL_SUCCESS) {
    Record("ports", CL_INVALID_KERNEL_ARGS);
    return false;
  }
  const size_t global = size_t(roundUp(gatherCount, 64)), local = 64;
  if (!Launch(xgather, 1, &global, &local, "ports")) return false;
  rc = ocl.clEnqueueReadBuffer(queue, buf[20], CL_TRUE, 0, size_t(48 * gatherCount), staging.data(), 0, nullptr,
                               nullptr);
  if (rc != CL_SUCCESS) {
    Record("ports read", rc);
    return false;
  }
  for (size_t i = 0; i < gatherHost.size(); ++i)
    std::memcpy(state + 6 * gatherHost[i], staging.data() + 6 * i, 6 * sizeof(double));
  return true;
}

bool CQorGpuX::ScatterPorts(const double* state) {
  if (gatherCount <= 0) return true;
  for (size_t i = 0; i < gatherHost.size(); ++i)
    std::memcpy(staging.data() + 6 * i, state + 6 * gatherHost[i], 6 * sizeof(double));
  // Not blocking: the in-order queue runs the scatter after the write, and the staging
  // area is next touched after a blocking read on the same queue.
  const cl_int rc = ocl.clEnqueueWriteBuffer(queue, buf[20], CL_FALSE, 0, size_t(48 * gatherCount), staging.data(),
                                             0, nullptr, nullptr);
  if (rc != CL_SUCCESS) {
    Record("ports write", rc);
    return false;
  }
  return Scatter(buf[16], buf[17], gatherCount, "ports");
}

bool CQorGpuX::UpdateNodes(int k) {
  if (nX >= 3 && nY >= 3) {
    cl_int rc = CL_SUCCESS;
    const cl_mem args[6] = {buf[k], buf[(k + 3) % 4], buf[(k + 1) % 4], buf[(k + 2) % 4], buf[5 - (k % 2)],
                            buf[4 + (k % 2)]};
    for (int i = 0; i < 6; ++i) rc |= setArg(ocl, xpass, cl_uint(i), args[i]);
    for (int i = 0; i < 6; ++i) rc |= setArg(ocl, xpass, cl_uint(6 + i), buf[6 + i]);
    const cl_int x = nX, y = nY;
    rc |= setArg(ocl, xpass, 12, x);
    rc |= setArg(ocl, xpass, 13, y);
    if (rc != CL_SUCCESS) {
      Record("node update", CL_INVALID_KERNEL_ARGS);
      return false;
    }
    const size_t global[2] = {size_t((nX + 61) / 64 * 64), size_t((nY + 1) / 4 * 4)};
    const size_t local[2] = {64, 4};
    if (!Launch(xpass, 2, global, local, "node update")) return false;
  }
  if (portCount > 0 && !Scatter(buf[18], buf[19], portCount, "ports")) return false;
  if (!Blocks(k)) return false;
  if (planeCount > 0 && !Scatter(buf[21], buf[22], planeCount, "ports")) return false;
  return true;
}

void CQorGpuX::EndBlocks(double* state, const std::vector<QorGpuBlock>& blocks) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!active || m_owner != std::this_thread::get_id()) return;
  if (error.IsEmpty()) Download(state);
  if (error.IsEmpty() && buf[15] && !segs.empty()) {
    const long long entries = segs.back().offset + segs.back().count;
    std::vector<double> states(size_t(entries), 0.0);
    const cl_int rc = ocl.clEnqueueReadBuffer(queue, buf[15], CL_TRUE, 0, size_t(8 * entries), states.data(), 0,
                                              nullptr, nullptr);
    if (rc != CL_SUCCESS) {
      error.Format("read of absorber states: %s", QorOclErr(rc));
    } else {
      for (const Seg& s : segs) {
        if (s.metal || s.block < 0 || size_t(s.block) >= blocks.size()) continue;
        const QorGpuBlock& blk = blocks[size_t(s.block)];
        for (long long i = 0; i < s.count && i < blk.count; ++i) blk.records[11 * i] = states[size_t(s.offset + i)];
      }
    }
  }
  Release();
  m_owner = std::thread::id();
}

std::vector<QorGpuBlock> CQorGpuX::BlockViews(CQorKVHNodeDiel* blocks, int blockCount, double* coefficients) {
  std::vector<QorGpuBlock> views(size_t(blockCount > 0 ? blockCount : 0));
  for (int b = 0; b < blockCount; ++b) {
    CQorKVHNodeDiel& d = blocks[b];
    QorGpuBlock& v = views[size_t(b)];
    v.type = d.nType;
    v.count = d.nNumNode;
    v.records = reinterpret_cast<double*>(d.pNode);
    v.planeWavePort = d.IsPlaneWavePort();
    v.magnetizedWall = d.HasMagnetizedWallNodes(coefficients);
  }
  return views;
}

bool CQorGpuX::Begin(double* state, double* coefficients, int nXIn, int nYIn, CQorKVHNodeDiel* blocks,
                     int blockCount) {
  return BeginBlocks(state, coefficients, nXIn, nYIn, BlockViews(blocks, blockCount, coefficients));
}

void CQorGpuX::End(double* state, CQorKVHNodeDiel* blocks) {
  if (!active) return;
  std::vector<QorGpuBlock> views;
  for (const Seg& s : segs) {
    if (size_t(s.block) >= views.size()) views.resize(size_t(s.block) + 1);
    views[size_t(s.block)].count = blocks[s.block].nNumNode;
    views[size_t(s.block)].records = reinterpret_cast<double*>(blocks[s.block].pNode);
  }
  EndBlocks(state, views);
}
#endif
