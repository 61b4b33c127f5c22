/*
 * Implements the X-mode card back end and the command-line key scans it relies on. BeginBlocks
 * turns the block models into entry lists and port, neighbourhood and plane-wave node lists,
 * checks that they fit, starts the kernels and uploads the state and coefficients. Each time step
 * then runs GatherPorts, the host's excitation, ScatterPorts and UpdateNodes, and EndBlocks brings
 * the state and absorber states back. The buffer slots are shared by all of these: 0-5 hold the
 * six state components, 6-11 the coefficients, 12-15 the entries, 16-17 the gathered node indices
 * and positions, 18-19 the port indices and positions, 20 the exchange rows, and 21-22 the
 * plane-wave indices and positions.
 */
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

// Guards g_lineSet and g_line, which the setter and the reader may touch from different threads.
std::mutex g_lineMutex;
bool g_lineSet = false;
std::string g_line;

// The record is an array of doubles, so the 64-bit integer in word 9 is copied out with memcpy
// rather than read through a cast pointer.
inline long long recordNode(const double* r) {
  long long n;
  std::memcpy(&n, r + 9, sizeof(n));
  return n;
}
// Only the first 4 bytes of word 10 hold the int side code, as the static_assert on nType fixes.
inline int recordCode(const double* r) {
  int code;
  std::memcpy(&code, r + 10, sizeof(code));
  return code;
}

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
    // A key needs a '-' or '/' at the line start or after a blank or tab: in "a-CPU" the dash is
    // skipped, while in "x /gpu:1" it starts a key.
    if (quoted || (*p != '-' && *p != '/')) continue;
    if (p != line && p[-1] != ' ' && p[-1] != '\t') continue;
    if (match(p + 1)) return;
  }
}

// Compares without regard to case by upper-casing the line's characters, so `word` must be upper
// case; the line's terminating 0 fails the comparison, so the scan never reads past it.
bool keyWord(const char* p, const char* word) {
  for (; *word; ++word, ++p)
    if (std::toupper(static_cast<unsigned char>(*p)) != *word) return false;
  return true;
}

// A key must end at the text's end, a blank or a tab, so "/CPUX" is not the CPU key.
bool keyEnd(char c) { return c == 0 || c == ' ' || c == '\t'; }

}  // namespace

// Null switches back to the process's own command line; an empty text still counts as a set line,
// one that holds no keys.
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
  // /proc/self/cmdline holds the arguments separated by NUL bytes; if it cannot be opened, the
  // line stays empty and no key is found.
  if (FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
    std::string all;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), f)) > 0) all.append(chunk, got);
    std::fclose(f);
    size_t start = 0;
    while (start < all.size()) {
      // A trailing NUL ends the loop cleanly: for "a\0b\0" the arguments are "a" and "b", and then
      // start equals the size.
      size_t end = all.find('\0', start);
      if (end == std::string::npos) end = all.size();
      const std::string arg = all.substr(start, end - start);
      if (!line.empty()) line += ' ';
      // Quoting an argument that holds a blank or tab keeps keys inside it from counting, since
      // scanKeys skips quoted text.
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
  // The assignment inside the lambda both records the result and stops the scan at the first CPU
  // key.
  scanKeys(line, [&](const char* p) { return found = keyWord(p, "CPU") && keyEnd(p[3]); });
  return found;
}

bool QorGpuXGpuKey(const char* line, int* card) {
  bool found = false;
  scanKeys(line, [&](const char* p) {
    if (!keyWord(p, "GPU")) return false;
    // "/GPU" standing alone selects card 0.
    if (keyEnd(p[3])) {
      *card = 0;
      return found = true;
    }
    // Other suffixes, such as "/GPUS", are not this key and the scan goes on.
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
// The host holds six interleaved doubles per node, while the card holds one array per component.
// Each chunk of at most kChunkNodes nodes is copied one component at a time through `area`, at
// byte offset 8*s. For 5,000,000 nodes the chunks are 2,097,152, 2,097,152 and 805,696 nodes. The
// blocking calls let `area` be reused at once, and a failure stops the copy with the earlier
// chunks already transferred.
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

// The result is dropped; BeginBlocks tests `error` before each upload and leaves the decision to
// Started.
void CQorGpuX::Upload(const double* host, cl_mem* slots) {
  Transfer(const_cast<double*>(host), slots, true, "upload");
}

bool CQorGpuX::Download(double* state) { return Transfer(state, buf.data(), false, "download"); }

bool CQorGpuX::BeginBlocks(double* state, double* coefficients, int nXIn, int nYIn,
                           const std::vector<QorGpuBlock>& blocks) {
  std::lock_guard<std::mutex> lock(m_lock);
  // One card run at a time in the process: the run of another calculation thread keeps its
  // buffers, and this step calculates on the processor.
  int cardNumber = -1;
  // Open releases this thread's earlier run and chooses the card; false leaves the status that
  // sends the step to the processor.
  if (!Open(nXIn, nYIn, 60000, &cardNumber)) return false;

  // Block node lists, port neighbourhoods and plane-wave ports.
  Entries entries;
  std::vector<long long> gather, ports, planes;
  // Adds the square of side 2*reach+1 around n, clipped to the grid, as row-major indices: with
  // reach 4 that is 81 nodes inside the grid and 25 at the corner node 0.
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
    // Port blocks add every node's neighbourhood, which contains the node itself, so each port and
    // plane-wave node is also in `gather`.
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
      const long long offset = entries.Size();
      for (long long k = 0; k < blk.count; ++k) {
        const double* r = blk.records + 11 * k;
        const long long n = recordNode(r);
        if (n < 0 || n >= nodes) return Refuse("CPU (a block node is outside the grid)");
        const int code = recordCode(r);
        // Each entry takes word 8 as its load and word 0 as its absorber state.
        entries.Add(n, code, r[8], r[0]);
        // A wall node with one of these side codes sends the step to the processor unless it lies
        // in the first or last grid row.
        if (wall && (code == 1 || code == 2 || code == 4 || code == 5 || code == 8 || code == 10) && n >= nX &&
            n < nodes - nX)
          return Refuse("CPU (bad absorber node type - the CPU reports it)");
      }
      AddSeg(entries, int(b), blk.type == 101, offset);
    }
  }
  if (!gather.empty()) addNeighbourhood(0, 4);  // rows and columns 0 ... 4
  // Sorting and removing duplicates gives overlapping neighbourhoods a single exchange row and
  // gives lower_bound the sorted list it needs.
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
  // A gathered node's position is its own index; ports and planes take the index of the same node
  // in `gather`, so Scatter copies the matching exchange row.
  std::vector<long long> gatherPos(gather.size()), portPos(ports.size()), planePos(planes.size());
  for (size_t i = 0; i < gather.size(); ++i) gatherPos[i] = (long long)i;
  auto positions = [&](const std::vector<long long>& list, std::vector<long long>& pos) {
    for (size_t i = 0; i < list.size(); ++i)
      pos[i] = std::lower_bound(gather.begin(), gather.end(), list[i]) - gather.begin();
  };
  positions(ports, portPos);
  positions(planes, planePos);

  // 28 bytes per entry (8 node, 4 code, 8 load, 8 state), 96 per node (six state and six
  // coefficient doubles) and 64 per gathered node (8 index, 8 position, 48 exchange row).
  const double bytes = 28.0 * double(entries.Size()) + 96.0 * double(nodes) + 64.0 * double(gatherCount);
  if (!Fits(nodes, bytes)) return false;
  const char* const names[kKernels] = {"xpass", "xmetal", "xabs", "xgather", "xscatter"};
  if (!Start(g_szQorGpuXSrc, names)) return false;

  const size_t gridBytes = size_t(std::max<long long>(8, 8 * nodes));
  for (int i = 0; i < 6; ++i) {
    buf[i] = Buf(gridBytes, nullptr);
    buf[6 + i] = Buf(gridBytes, nullptr);
  }
  // Fills slots 12 to 15; slot 15 holds the absorber states that EndBlocks reads back.
  EntryBuffers(12, entries);
  if (gatherCount > 0) {
    buf[16] = Buf(size_t(8 * gatherCount), gather.data());
    buf[17] = Buf(size_t(8 * gatherCount), gatherPos.data());
    buf[20] = Buf(size_t(48 * gatherCount), nullptr);
    // Six doubles per gathered node, matching the 48-byte rows of slot 20; GatherPorts and
    // ScatterPorts share this area.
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
  if (error.IsEmpty()) Upload(state, buf.data());
  if (error.IsEmpty()) Upload(coefficients, buf.data() + 6);
  return Started(cardNumber);
}

// `phase` selects the state slot. Absorber entries also receive the previous slot, (phase+3)%4, so
// phase 0 pairs slot 0 with slot 3. Error codes are ORed, so any failed SetArg leaves a nonzero
// value, which is recorded as one kernel-argument error.
bool CQorGpuX::Blocks(int phase) {
  const cl_long nXl = nX, nArr = 6 * nodes;
  for (const Seg& s : segs) {
    const cl_long off = s.offset, num = s.count;
    cl_int rc = CL_SUCCESS;
    cl_kernel k = s.metal ? kernel[kMetalKernel] : kernel[kAbsorberKernel];
    if (s.metal) {
      rc |= SetArg(k, 0, buf[phase]);
      rc |= SetArg(k, 1, buf[12]);
      rc |= SetArg(k, 2, off);
      rc |= SetArg(k, 3, num);
    } else {
      rc |= SetArg(k, 0, buf[phase]);
      rc |= SetArg(k, 1, buf[(phase + 3) % 4]);
      rc |= SetArg(k, 2, buf[7]);
      rc |= SetArg(k, 3, buf[12]);
      rc |= SetArg(k, 4, buf[13]);
      rc |= SetArg(k, 5, buf[14]);
      rc |= SetArg(k, 6, buf[15]);
      rc |= SetArg(k, 7, off);
      rc |= SetArg(k, 8, num);
      rc |= SetArg(k, 9, nXl);
      rc |= SetArg(k, 10, nArr);
    }
    if (rc != CL_SUCCESS) {
      Record("blocks", CL_INVALID_KERNEL_ARGS);
      return false;
    }
    if (!Launch1(k, s.count, "blocks")) return false;
  }
  return true;
}

// For each of the `count` nodes listed in `idx`, the exchange row chosen by `pos` is written back
// into all six state slots.
bool CQorGpuX::Scatter(cl_mem idx, cl_mem pos, long long count, const char* what) {
  const cl_long num = count;
  cl_int rc = CL_SUCCESS;
  for (int c = 0; c < 6; ++c) rc |= SetArg(kernel[kScatterKernel], cl_uint(c), buf[c]);
  rc |= SetArg(kernel[kScatterKernel], 6, idx);
  rc |= SetArg(kernel[kScatterKernel], 7, pos);
  rc |= SetArg(kernel[kScatterKernel], 8, buf[20]);
  rc |= SetArg(kernel[kScatterKernel], 9, num);
  if (rc != CL_SUCCESS) {
    Record(what, CL_INVALID_KERNEL_ARGS);
    return false;
  }
  return Launch1(kernel[kScatterKernel], count, what);
}

// The kernel packs the six components of each gathered node into slot 20; a blocking read brings
// them to `staging`, and only those nodes of the host state are overwritten.
bool CQorGpuX::GatherPorts(double* state) {
  if (gatherCount <= 0) return true;
  const cl_long num = gatherCount;
  cl_int rc = CL_SUCCESS;
  for (int c = 0; c < 6; ++c) rc |= SetArg(kernel[kGatherKernel], cl_uint(c), buf[c]);
  rc |= SetArg(kernel[kGatherKernel], 6, buf[16]);
  rc |= SetArg(kernel[kGatherKernel], 7, buf[20]);
  rc |= SetArg(kernel[kGatherKernel], 8, num);
  if (rc != CL_SUCCESS) {
    Record("ports", CL_INVALID_KERNEL_ARGS);
    return false;
  }
  if (!Launch1(kernel[kGatherKernel], gatherCount, "ports")) return false;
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
  // Slots rotate with k: k=0 passes 0,3,1,2,5,4 and k=1 passes 1,0,2,3,4,5. The pass runs only on
  // grids of at least 3x3 nodes.
  if (nX >= 3 && nY >= 3) {
    cl_int rc = CL_SUCCESS;
    const cl_mem args[6] = {buf[k], buf[(k + 3) % 4], buf[(k + 1) % 4], buf[(k + 2) % 4], buf[5 - (k % 2)],
                            buf[4 + (k % 2)]};
    for (int i = 0; i < 6; ++i) rc |= SetArg(kernel[kPassKernel], cl_uint(i), args[i]);
    for (int i = 0; i < 6; ++i) rc |= SetArg(kernel[kPassKernel], cl_uint(6 + i), buf[6 + i]);
    const cl_int x = nX, y = nY;
    rc |= SetArg(kernel[kPassKernel], 12, x);
    rc |= SetArg(kernel[kPassKernel], 13, y);
    if (rc != CL_SUCCESS) {
      Record("node update", CL_INVALID_KERNEL_ARGS);
      return false;
    }
    // Covers the interior, rounded up to the work-group size: nX-2 columns to a multiple of 64 and
    // nY-2 rows to a multiple of 4. With nX=100 and nY=10 that gives 128 by 8.
    const size_t global[2] = {size_t((nX + 61) / 64 * 64), size_t((nY + 1) / 4 * 4)};
    const size_t local[2] = {64, 4};
    if (!Launch(kernel[kPassKernel], 2, global, local, "node update")) return false;
  }
  // The order matters: port nodes take their excited values after the interior pass, the block
  // kernels run, and plane-wave ports are restored once more after them.
  if (portCount > 0 && !Scatter(buf[18], buf[19], portCount, "ports")) return false;
  if (!Blocks(k)) return false;
  if (planeCount > 0 && !Scatter(buf[21], buf[22], planeCount, "ports")) return false;
  return true;
}

// Only the owning thread's run is ended. The state is downloaded only if no error was recorded,
// and absorber states go back to word 0 of each wall block's records, up to the smaller of the two
// counts.
void CQorGpuX::EndBlocks(double* state, const std::vector<QorGpuBlock>& blocks) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!OwnsRun()) return;
  if (error.IsEmpty()) Download(state);
  std::vector<double> states;
  if (ReadStates(15, &states)) {
    for (const Seg& s : segs) {
      if (s.metal || s.block < 0 || size_t(s.block) >= blocks.size()) continue;
      const QorGpuBlock& blk = blocks[size_t(s.block)];
      for (long long i = 0; i < s.count && i < blk.count; ++i) blk.records[11 * i] = states[size_t(s.offset + i)];
    }
  }
  Ended();
}

// The node arrays are read as 11-word records, as the static_asserts on sDielNode lay out.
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

// Views are built only for blocks that have segments; the other indices stay empty and are never
// read. EndBlocks checks ownership again under the lock.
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
