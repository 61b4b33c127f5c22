/*
 * Checks one double-precision video card by running the same stencil program on the card and on
 * the processor and comparing the two results bit for bit. If asked, and if the card has enough
 * memory, it then times the card, the processor and a copy kernel. selfTest binds OpenCL through
 * loadOcl and checkOcl, then picks the card by its number among the double-precision cards. It
 * builds the context, queue, program and kernels into a Session, whose destructor releases them on
 * every return path. Each stage sets a flag in the result (found, contextOk, programOk, bitExact,
 * passed) before the next stage starts, so the first false flag and the message show where the
 * test stopped.
 */
#include "self_test.h"

#include "qor_ocl.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace qorcompute {

// FP_CONTRACT OFF stops the OpenCL compiler from fusing a multiply and an add into one operation,
// which rounds differently and would break the bit-for-bit comparison with cpuPassRows. hpass adds
// one to each work-item id so that only interior nodes are written, and its guard drops the
// padding items of the rounded-up global size. copyk copies one double per work-item.
const char* const kSelfTestProgram =
    "#pragma OPENCL EXTENSION cl_khr_fp64 : enable\n"
    "#pragma OPENCL FP_CONTRACT OFF\n"
    "__kernel void hpass(__global double* d, __global const double* s, __global const double* y0,\n"
    "                    __global const double* y1, int nX, int nY)\n"
    "{\n"
    "  int x = (int)get_global_id(0) + 1;\n"
    "  int y = (int)get_global_id(1) + 1;\n"
    "  if (x > nX - 2 || y > nY - 2) return;\n"
    "  long n = (long)y * (long)nX + (long)x;\n"
    "  d[n] = y1[n] * (s[n - 1] + s[n + 1] + s[n - nX] + s[n + nX] + s[n] * y0[n]) - d[n];\n"
    "}\n"
    "__kernel void copyk(__global double* d, __global const double* s)\n"
    "{\n"
    "  size_t i = get_global_id(0);\n"
    "  d[i] = s[i];\n"
    "}\n";

namespace {

// The correctness grid is 301 by 203 nodes. Its interior, 299 by 201, is not a whole number of 64
// by 4 work-groups, so the guard in hpass takes effect on both axes.
const int kTestX = 301;
const int kTestY = 203;
const int kTestNodes = kTestX * kTestY;  // 61103
const int kSteps = 200;
// Each speed-grid buffer holds 2048 × 2048 doubles, which is 33554432 bytes (32 MiB).
const int kSpeedSide = 2048;
const std::size_t kSpeedBytes = std::size_t(kSpeedSide) * kSpeedSide * sizeof(double);

// Formats a failure as the function name, QorOclErr's text for the code, and the numeric code, for
// the result's message.
QString clErr(const char* function, cl_int code) {
  return QStringLiteral("%1 failed: %2 (%3)")
      .arg(QLatin1String(function), QLatin1String(QorOclErr(code)), QString::number(code));
}

// The OpenCL objects of one self-test, all released when it ends, on every path.
struct Session {
  const QorOcl& ocl;
  cl_context context = nullptr;
  cl_command_queue queue = nullptr;
  cl_program program = nullptr;
  cl_kernel hpass = nullptr;
  cl_kernel copyk = nullptr;
  std::vector<cl_mem> buffers;

  explicit Session(const QorOcl& o) : ocl(o) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // Waits for the queue to drain before releasing anything, so no queued kernel still refers to a
  // released buffer. It then releases buffers, kernels, program, queue and context, each before
  // the object it was created from.
  ~Session() {
    if (queue) ocl.clFinish(queue);
    for (cl_mem b : buffers) ocl.clReleaseMemObject(b);
    if (hpass) ocl.clReleaseKernel(hpass);
    if (copyk) ocl.clReleaseKernel(copyk);
    if (program) ocl.clReleaseProgram(program);
    if (queue) ocl.clReleaseCommandQueue(queue);
    if (context) ocl.clReleaseContext(context);
  }

  // Creates a buffer in the session's context and records it for release. A failed creation
  // returns null, sets *err and is not recorded.
  cl_mem buffer(cl_mem_flags flags, std::size_t bytes, void* host, cl_int* err) {
    cl_mem b = ocl.clCreateBuffer(context, flags, bytes, host, err);
    if (b) buffers.push_back(b);
    return b;
  }
  // Releases a buffer early so that a later stage gets its memory back. A handle that is not
  // recorded, or was already released, is ignored, so the destructor never releases a buffer
  // twice.
  void release(cl_mem b) {
    auto it = std::find(buffers.begin(), buffers.end(), b);
    if (it == buffers.end()) return;
    ocl.clReleaseMemObject(b);
    buffers.erase(it);
  }

  // One stencil pass on the card: d is updated from s.
  cl_int pass(cl_mem d, cl_mem s, cl_mem y0, cl_mem y1, int nX, int nY) {
    // The six results are OR-ed together, so any failure leaves a nonzero value, but the mixed
    // bits are no longer one meaningful code; a failure is therefore reported as
    // CL_INVALID_KERNEL_ARGS.
    cl_int rc = CL_SUCCESS;
    rc |= ocl.clSetKernelArg(hpass, 0, sizeof(cl_mem), &d);
    rc |= ocl.clSetKernelArg(hpass, 1, sizeof(cl_mem), &s);
    rc |= ocl.clSetKernelArg(hpass, 2, sizeof(cl_mem), &y0);
    rc |= ocl.clSetKernelArg(hpass, 3, sizeof(cl_mem), &y1);
    rc |= ocl.clSetKernelArg(hpass, 4, sizeof(cl_int), &nX);
    rc |= ocl.clSetKernelArg(hpass, 5, sizeof(cl_int), &nY);
    if (rc != CL_SUCCESS) return CL_INVALID_KERNEL_ARGS;
    // Work-groups are 64 by 4, and the global size is the interior rounded up to whole groups. For
    // 301 by 203 the interior is 299 by 201, which gives 5 × 64 = 320 by 51 × 4 = 204 work-items;
    // the kernel's guard drops the surplus.
    const size_t local[2] = {64, 4};
    const size_t global[2] = {64 * ((size_t(nX - 2) + 63) / 64), 4 * ((size_t(nY - 2) + 3) / 4)};
    return ocl.clEnqueueNDRangeKernel(queue, hpass, 2, nullptr, global, local, 0, nullptr, nullptr);
  }
};

// The test data: a 32-bit linear congruential generator from the seed 777.
struct TestGenerator {
  // Each call keeps the 16 bits above the low 8 of the new state and divides them by 65535, so
  // values run from 0 to 1 inclusive. The fixed seed gives every run the same data.
  std::uint32_t x = 777;
  double next() {
    x = 1103515245u * x + 12345u;
    return double((x >> 8) % 65536u) / 65535.0;
  }
};

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// Fills the speed fields in three independent stages. A stage that fails leaves its figures at 0.
// speedValid needs both stencil figures, and the bandwidth figure is not part of it.
void speedTest(Session& session, const QorOclDevice& card, SelfTestResult& r) {
  const QorOcl& ocl = session.ocl;
  r.gridSide = kSpeedSide;
  const int side = kSpeedSide;

  // Card figure.
  {
    // Four 32 MiB buffers. If any of them fails to allocate, the card figure is skipped and
    // gpuNsPerNodeStep stays 0.
    cl_int e[4] = {0, 0, 0, 0};
    cl_mem a = session.buffer(CL_MEM_READ_WRITE, kSpeedBytes, nullptr, &e[0]);
    cl_mem b = session.buffer(CL_MEM_READ_WRITE, kSpeedBytes, nullptr, &e[1]);
    cl_mem y0 = session.buffer(CL_MEM_READ_WRITE, kSpeedBytes, nullptr, &e[2]);
    cl_mem y1 = session.buffer(CL_MEM_READ_WRITE, kSpeedBytes, nullptr, &e[3]);
    if (a && b && y0 && y1) {
      const double zero = 0.0, quarter = 0.25;
      // The fill pattern is one 8-byte double repeated over the whole buffer: zero for the two
      // fields and 0.25 for both coefficient arrays.
      cl_int rc = ocl.clEnqueueFillBuffer(session.queue, a, &zero, 8, 0, kSpeedBytes, 0, nullptr, nullptr);
      rc |= ocl.clEnqueueFillBuffer(session.queue, b, &zero, 8, 0, kSpeedBytes, 0, nullptr, nullptr);
      rc |= ocl.clEnqueueFillBuffer(session.queue, y0, &quarter, 8, 0, kSpeedBytes, 0, nullptr, nullptr);
      rc |= ocl.clEnqueueFillBuffer(session.queue, y1, &quarter, 8, 0, kSpeedBytes, 0, nullptr, nullptr);
      // One untimed pass and a finish come before the timer starts, so the fills and the first
      // launch are outside the timed span.
      bool ok = rc == CL_SUCCESS && session.pass(a, b, y0, y1, side, side) == CL_SUCCESS &&
                ocl.clFinish(session.queue) == CL_SUCCESS;
      if (ok) {
        QElapsedTimer timer;
        timer.start();
        // Twenty steps of two passes each, swapping source and destination as the correctness run
        // does. Flushing after steps 7 and 15 hands the queued work to the card while the rest is
        // still being enqueued.
        for (int step = 0; ok && step < 20; ++step) {
          ok = session.pass(a, b, y0, y1, side, side) == CL_SUCCESS &&
               session.pass(b, a, y0, y1, side, side) == CL_SUCCESS;
          if (step == 7 || step == 15) ocl.clFlush(session.queue);
        }
        // 83886080 is 20 × 2048², so the figure is nanoseconds per grid node per loop step of two
        // passes. The node count includes the boundary nodes that the kernel skips.
        if (ok && ocl.clFinish(session.queue) == CL_SUCCESS)
          r.gpuNsPerNodeStep = double(timer.nsecsElapsed()) / 83886080.0;
      }
    }
    // Released at once so that the bandwidth stage can allocate its own buffers.
    for (cl_mem m : {a, b, y0, y1})
      if (m) session.release(m);
  }

  // Processor figure.
  const int threads = speedThreads(int(std::thread::hardware_concurrency()));
  r.cpuThreads = threads;
  {
    const std::size_t n = std::size_t(side) * side;
    std::vector<double> a(n, 0.0), b(n, 0.0), y0(n, 0.25), y1(n, 0.25);
    // One untimed pass runs first. 12582912 is 3 × 2048², the same per-node, per-two-pass-step
    // unit as the card figure, so the two figures compare directly.
    cpuPass(a.data(), b.data(), y0.data(), y1.data(), side, side, threads);
    QElapsedTimer timer;
    timer.start();
    for (int step = 0; step < 3; ++step) {
      cpuPass(a.data(), b.data(), y0.data(), y1.data(), side, side, threads);
      cpuPass(b.data(), a.data(), y0.data(), y1.data(), side, side, threads);
    }
    r.cpuNsPerNodeStep = double(timer.nsecsElapsed()) / 12582912.0;
  }

  // Copy bandwidth.
  {
    // Each copy buffer is 64 MiB when single allocations of at least 128 MiB are allowed,
    // otherwise half of maxAlloc. For example, a maxAlloc of 96 MiB gives two 48 MiB buffers.
    const std::size_t bytes = card.maxAlloc >= 134217728ull ? std::size_t(67108864) : std::size_t(card.maxAlloc / 2);
    cl_int e1 = 0, e2 = 0;
    cl_mem first = session.buffer(CL_MEM_READ_WRITE, bytes, nullptr, &e1);
    cl_mem second = session.buffer(CL_MEM_READ_WRITE, bytes, nullptr, &e2);
    if (first && second) {
      const double zero = 0.0;
      ocl.clEnqueueFillBuffer(session.queue, first, &zero, 8, 0, bytes, 0, nullptr, nullptr);
      ocl.clEnqueueFillBuffer(session.queue, second, &zero, 8, 0, bytes, 0, nullptr, nullptr);
      ocl.clSetKernelArg(session.copyk, 0, sizeof(cl_mem), &second);
      ocl.clSetKernelArg(session.copyk, 1, sizeof(cl_mem), &first);
      // One work-item per double, in work-groups of 256.
      const size_t global = bytes / 8, local = 256;
      auto launch = [&] {
        return ocl.clEnqueueNDRangeKernel(session.queue, session.copyk, 1, nullptr, &global, &local, 0, nullptr,
                                          nullptr);
      };
      // An untimed launch and finish come first; if the finish fails, bandwidthGBs stays 0.
      launch();
      if (ocl.clFinish(session.queue) == CL_SUCCESS) {
        double best = 0.0;
        // Takes the best of three rounds of five copies. Each copy reads and writes `bytes`, so a
        // round moves 10 × bytes. For 64 MiB that is 671088640 bytes, and a round of 0.01 s gives
        // about 67.1 GB/s.
        for (int round = 0; round < 3; ++round) {
          QElapsedTimer timer;
          timer.start();
          for (int i = 0; i < 5; ++i) launch();
          // A failed finish discards all rounds, so a figure from only some of the rounds is never
          // reported.
          if (ocl.clFinish(session.queue) != CL_SUCCESS) {
            best = 0.0;
            break;
          }
          const double t = seconds(timer);
          if (t > 0) best = std::max(best, double(bytes / 8) * 10.0 * 8.0 / t / 1e9);
        }
        r.bandwidthGBs = best;
      }
    }
    for (cl_mem m : {first, second})
      if (m) session.release(m);
  }
  r.speedValid = r.gpuNsPerNodeStep > 0 && r.cpuNsPerNodeStep > 0;
}

}  // namespace

// Returns a copy of the first result found under that card number. Results with found false are
// skipped even when their number matches.
std::optional<SelfTestResult> CheckReport::testFor(int card) const {
  for (const SelfTestResult& t : tests)
    if (t.found && t.card == card) return t;
  return std::nullopt;
}

// Leaves one hardware thread in eight, rounded up, free: 8 gives 7, 12 gives 10 and 16 gives 14.
// Both 0 (count unknown) and 1 give 1.
int speedThreads(int h) { return h > 1 ? h - (h + 7) / 8 : 1; }

// Each node reads d and then overwrites it, while s is only read, so d and s must be different
// arrays. Indices are 64-bit, as in the kernel's long index, and the four neighbours are summed in
// the kernel's order.
void cpuPassRows(double* d, const double* s, const double* y0, const double* y1, int nX, int rowBegin, int rowEnd) {
  for (int y = rowBegin; y < rowEnd; ++y) {
    const long long row = (long long)y * nX;
    for (int x = 1; x <= nX - 2; ++x) {
      const long long n = row + x;
      d[n] = y1[n] * (s[n - 1] + s[n + 1] + s[n - nX] + s[n + nX] + s[n] * y0[n]) - d[n];
    }
  }
}

// Splits the nY - 2 interior rows into contiguous bands. With 201 rows and 4 threads the bands
// start at rows 1, 51, 101 and 151, and the last band ends at 202, which is nY - 1. Threads write
// disjoint rows of d and only read s, so they need no locking, and all of them are joined before
// return.
void cpuPass(double* d, const double* s, const double* y0, const double* y1, int nX, int nY, int threads) {
  if (threads <= 1) {
    cpuPassRows(d, s, y0, y1, nX, 1, nY - 1);
    return;
  }
  const long long rows = nY - 2;
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (int i = 0; i < threads; ++i) {
    const int begin = int(i * rows / threads) + 1;
    const int end = int((i + 1) * rows / threads) + 1;  // exclusive
    pool.emplace_back([=] { cpuPassRows(d, s, y0, y1, nX, begin, end); });
  }
  for (std::thread& t : pool) t.join();
}

// Each early return leaves the later flags false, and the message names the step that failed.
SelfTestResult selfTest(int card, bool measureSpeed) {
  QElapsedTimer elapsed;
  elapsed.start();
  SelfTestResult r;
  r.card = card;
  if (loadOcl() != 1) {
    r.message = QStringLiteral("OpenCL is not available.");
    return r;
  }
  const QorOcl& ocl = checkOcl();
  // Card numbers count only the double-precision cards, in the order QorOclListGpus returns them.
  // A number outside that range gives found false.
  std::vector<QorOclDevice> cards;
  for (const QorOclDevice& d : QorOclListGpus(ocl))
    if (d.doublePrecision) cards.push_back(d);
  if (card < 0 || card >= int(cards.size())) {
    r.message = QStringLiteral("Video card %1 was not found.").arg(card);
    return r;
  }
  const QorOclDevice& device = cards[std::size_t(card)];
  r.found = true;
  r.name = QString::fromLocal8Bit(device.name.c_str());
  r.driver = QString::fromLocal8Bit(device.driverVersion.c_str());

  Session session(ocl);
  cl_int rc = CL_SUCCESS;
  // The context is tied to the card's own platform.
  const cl_context_properties props[] = {CL_CONTEXT_PLATFORM, cl_context_properties(device.platform), 0};
  session.context = ocl.clCreateContext(props, 1, &device.device, nullptr, nullptr, &rc);
  if (rc != CL_SUCCESS || !session.context) {
    r.message = clErr("clCreateContext", rc);
    return r;
  }
  // The queue is created without properties, so its commands run in order; the blocking reads
  // below therefore wait for every pass.
  session.queue = ocl.clCreateCommandQueue(session.context, device.device, 0, &rc);
  if (rc != CL_SUCCESS || !session.queue) {
    r.message = clErr("clCreateCommandQueue", rc);
    return r;
  }
  r.contextOk = true;

  const char* source = kSelfTestProgram;
  session.program = ocl.clCreateProgramWithSource(session.context, 1, &source, nullptr, &rc);
  // The build runs only if the program object was created. Either failure is reported as
  // clBuildProgram, with the code of the step that failed.
  if (rc == CL_SUCCESS && session.program) rc = ocl.clBuildProgram(session.program, 1, &device.device, "", nullptr, nullptr);
  if (rc != CL_SUCCESS || !session.program) {
    r.message = clErr("clBuildProgram", rc);
    // The log is fetched in two calls, first its size and then its text. A size of 1 or less holds
    // only the terminating zero and is skipped. The text is trimmed and cut to 4000 characters.
    size_t size = 0;
    if (session.program &&
        ocl.clGetProgramBuildInfo(session.program, device.device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size) ==
            CL_SUCCESS &&
        size > 1) {
      std::string log(size, '\0');
      if (ocl.clGetProgramBuildInfo(session.program, device.device, CL_PROGRAM_BUILD_LOG, size, &log[0], nullptr) ==
          CL_SUCCESS)
        r.buildLog = QString::fromLocal8Bit(log.c_str()).trimmed().left(4000);
    }
    return r;
  }
  // copyk is created only if hpass was created.
  session.hpass = ocl.clCreateKernel(session.program, "hpass", &rc);
  if (rc == CL_SUCCESS) session.copyk = ocl.clCreateKernel(session.program, "copyk", &rc);
  if (rc != CL_SUCCESS || !session.hpass || !session.copyk) {
    r.message = clErr("clCreateKernel", rc);
    return r;
  }
  r.programOk = true;

  // The checks run in a lambda so that each failure can return to the common timing line below.
  // The Session still releases everything when selfTest returns.
  [&] {
    std::vector<double> a(kTestNodes), b(kTestNodes), y0(kTestNodes), y1(kTestNodes);
    TestGenerator gen;
    // Four draws per node, in a fixed order: fields a and b in -1..1, y0 in 0..4 and y1 in
    // 0.2..0.5. The card buffers are copied from these same arrays.
    for (int n = 0; n < kTestNodes; ++n) {
      const double u1 = gen.next(), u2 = gen.next(), u3 = gen.next(), u4 = gen.next();
      a[n] = u1 + u1 - 1;
      b[n] = u2 + u2 - 1;
      y0[n] = u3 * 4;
      y1[n] = u4 * 0.3 + 0.2;
    }
    const std::size_t bytes = sizeof(double) * kTestNodes;
    cl_int e[4] = {0, 0, 0, 0};
    cl_mem da = session.buffer(CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, bytes, a.data(), &e[0]);
    cl_mem db = session.buffer(CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, bytes, b.data(), &e[1]);
    cl_mem dy0 = session.buffer(CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, bytes, y0.data(), &e[2]);
    cl_mem dy1 = session.buffer(CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, bytes, y1.data(), &e[3]);
    if (!da || !db || !dy0 || !dy1) {
      // Reports the first nonzero error code. If a buffer is null while every code reads success,
      // an allocation failure is reported.
      cl_int first = CL_MEM_OBJECT_ALLOCATION_FAILURE;
      for (cl_int code : e)
        if (code != CL_SUCCESS) {
          first = code;
          break;
        }
      r.message = clErr("clCreateBuffer", first);
      return;
    }
    // Both the card and the processor apply a←b and then b←a on each step. The processor computes
    // its step while the card works through its queue, and the queue is flushed after steps 31, 63
    // and so on.
    for (int step = 0; step < kSteps; ++step) {
      rc = session.pass(da, db, dy0, dy1, kTestX, kTestY);
      if (rc == CL_SUCCESS) rc = session.pass(db, da, dy0, dy1, kTestX, kTestY);
      if (rc != CL_SUCCESS) {
        r.message = clErr("clEnqueueNDRangeKernel", rc);
        return;
      }
      if (step % 32 == 31) ocl.clFlush(session.queue);
      // The processor works through the same step while the card runs its queue.
      cpuPass(a.data(), b.data(), y0.data(), y1.data(), kTestX, kTestY, 1);
      cpuPass(b.data(), a.data(), y0.data(), y1.data(), kTestX, kTestY, 1);
    }
    std::vector<double> ca(kTestNodes, 0.0), cb(kTestNodes, 0.0);
    // Blocking reads: they wait for all 400 queued passes to finish.
    rc = ocl.clEnqueueReadBuffer(session.queue, da, CL_TRUE, 0, bytes, ca.data(), 0, nullptr, nullptr);
    if (rc == CL_SUCCESS)
      rc = ocl.clEnqueueReadBuffer(session.queue, db, CL_TRUE, 0, bytes, cb.data(), 0, nullptr, nullptr);
    // The test buffers are released before the speed test, which needs its own memory.
    for (cl_mem m : {da, db, dy0, dy1}) session.release(m);
    if (rc != CL_SUCCESS) {
      r.message = clErr("clEnqueueReadBuffer", rc);
      return;
    }
    // maxDiff is only reported. The verdict comes from memcmp, which compares bits, so even a sign
    // difference between two zeros fails the test.
    double maxDiff = 0.0;
    for (int n = 0; n < kTestNodes; ++n) {
      maxDiff = std::max(maxDiff, std::fabs(ca[n] - a[n]));
      maxDiff = std::max(maxDiff, std::fabs(cb[n] - b[n]));
    }
    r.maxDiff = maxDiff;
    if (std::memcmp(ca.data(), a.data(), bytes) != 0 || std::memcmp(cb.data(), b.data(), bytes) != 0) {
      r.message = QStringLiteral("The video card result differs from the processor (max |diff| = %1).")
                      .arg(QString::number(maxDiff, 'g', 3));
      return;
    }
    r.bitExact = true;
    // With the switch set to FailTest, a card that passed is reported as failed, and bitExact is
    // reset as well.
    if (simulateSwitch() == QLatin1String("FailTest")) {
      r.bitExact = false;
      r.message = QStringLiteral("Simulated failure (QOR_COMPUTE_SIMULATE=FailTest).");
      return;
    }
    r.passed = true;
    // Speed is measured only for a card that passed, that has more than 268435457 bytes of global
    // memory, and whose single allocations may reach 32 MiB, the size of each speed-grid buffer.
    if (measureSpeed && device.globalMem > 268435457ull && device.maxAlloc >= 33554432ull) speedTest(session, device, r);
  }();
  // Only paths that reach this line set elapsedMs; the earlier returns above leave it at 0.
  r.elapsedMs = double(elapsed.nsecsElapsed()) / 1e6;
  return r;
}

}  // namespace qorcompute
