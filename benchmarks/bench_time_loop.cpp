// The processor time loop of the X-mode kernel on a 2000 x 2000 guide (interior sweep, block
// nodes, excitation and the ".t" rows: the whole pass), on one thread and on every processor
// this process may use, beside the memory bandwidth of a triad measured in the same run on as
// many threads. The sweep is limited by memory traffic, so its share of the triad's bandwidth
// is the figure to watch:
//   node_steps_per_s     interior node updates per second
//   bytes_per_node_step  traffic the six-word layout implies: the node state read and written
//                        back (2 x 48 bytes) and the coefficients read (48 bytes)
//   loop_bytes_per_s     node_steps_per_s x bytes_per_node_step
//   triad_bytes_per_s    a[i] = b[i] + s * c[i], counted as 24 bytes an element (the usual
//                        triad convention, write-allocate traffic not counted), best of 5
//   share_of_triad       loop_bytes_per_s / triad_bytes_per_s; aims: 0.65 on one thread, 0.60
//                        on all of them
#include <benchmark/benchmark.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "rect_node.h"
#include "sweep_pool.h"
#include "test_folders.h"

namespace {

constexpr double kBytesPerNodeStep = 3 * 6 * sizeof(double);

unsigned AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return CPU_COUNT(&set) > 0 ? (unsigned)CPU_COUNT(&set) : 1;
}

// Best triad bandwidth in bytes per second on `threads` threads, over arrays far beyond the caches.
double TriadBandwidth(unsigned threads) {
  const size_t n = (size_t)24 << 20;  // 192 MiB an array
  std::unique_ptr<double[]> a(new double[n]), b(new double[n]), c(new double[n]);
  CQorSweepPool pool(threads);
  auto fill = [&](unsigned band, unsigned bands) {  // each thread first touches its own band
    int64_t from, to;
    CQorSweepPool::Band(0, (int64_t)n, band, bands, from, to);
    for (int64_t i = from; i < to; ++i) a[i] = 0, b[i] = 1, c[i] = 2;
  };
  pool.Run(fill);
  const double s = 3;
  double* pa = a.get();
  const double* pb = b.get();
  const double* pc = c.get();
  auto triad = [&](unsigned band, unsigned bands) {
    int64_t from, to;
    CQorSweepPool::Band(0, (int64_t)n, band, bands, from, to);
    for (int64_t i = from; i < to; ++i) pa[i] = pb[i] + s * pc[i];
  };
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    pool.Run(triad);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(pa);
    if (seconds > 0 && 24.0 * n / seconds > best) best = 24.0 * n / seconds;
  }
  return best;
}

// A 2000 x 2000 parallel-plate guide between two ports, read and set up once for all runs.
struct Guide {
  std::unique_ptr<qortest::PrivateDir> folder = qortest::PrivateDirOrExit("bench_time_loop", "qor_bench");
  CQorKVHRectNode kernel;
  Guide() {
    const std::string task = folder->Path("guide.quz");
    std::ofstream(task) << "#STEP\n#PARM\nLONG_UNIT mm;\nX_MIN 0;\nX_MAX 1998;\nY_MIN 0;\nY_MAX 1998;\nDELTA 1;\n"
                           "TIME_UNIT ns;\nTIME 0; 1000;\nFREQ_UNIT GHz;\nFREQ 1;\n#END_PARM\n#TOPOLOGY\n"
                           "BLOCK 1;\nRECT_STAT METAL; 0; 1998; 0; 0.4;\nEND_B\n"
                           "BLOCK 2;\nRECT_STAT METAL; 0; 1998; 0; 0.4;\nEND_B\n"
                           "BLOCK 3;\nINPUT_X ; -10000; 10000; 0; 1e6; 1; 0; 0;\nEND_B\n"
                           "BLOCK 4;\nINPUT_X ; -10000; 10000; 0; 1e6; 0; 0; 0;\nEND_B\n#END_TOPOLOGY\n"
                           "#LINK_LIST\nT 1; 0; 2;\nT 2; 0; 1996;\nT 3; 10; 0;\nT 4; 1988; 0;\n#END_LINK\n"
                           "#OUTPUT\nFILE guide;\n#END_OUTPUT\n#END_STEP\n#EOF\n";
    kernel.ReadData(task.c_str(), 1);
    kernel.bRun = 1;
    kernel.InitKernel();
    if (kernel.IsError()) std::fprintf(stderr, "bench_time_loop: %s\n", kernel.GetErrorMessage());
  }
  ~Guide() { kernel.DeleteData(); }
};

Guide& TheGuide() {
  static Guide guide;
  return guide;
}

// Argument 0: one thread; 1: every processor this process may use.
void BM_TimeLoopPass(benchmark::State& state) {
  const unsigned threads = state.range(0) ? AllowedProcessors() : 1;
  Guide& g = TheGuide();
  if (g.kernel.IsError() || !g.kernel.pdNode) {
    state.SkipWithError("the guide could not be set up");
    return;
  }
  const double triad = TriadBandwidth(threads);
  g.kernel.BeginStepThreads(threads);
  g.kernel.bRun = 1;
  g.kernel.RunKernel1T();  // workers started and pages warm before the clock runs
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) g.kernel.RunKernel1T();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  g.kernel.EndStepThreads();
  if (g.kernel.IsError()) state.SkipWithError(g.kernel.GetErrorMessage());
  const double nodeSteps = (double)kQorPassSteps * (g.kernel.nX - 2) * (g.kernel.nY - 2);
  state.counters["threads"] = threads;
  state.counters["node_steps_per_s"] = benchmark::Counter(nodeSteps, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes_per_node_step"] = kBytesPerNodeStep;
  state.counters["loop_bytes_per_s"] =
      benchmark::Counter(nodeSteps * kBytesPerNodeStep, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["triad_bytes_per_s"] = triad;
  const double loop = seconds > 0 ? nodeSteps * (double)state.iterations() * kBytesPerNodeStep / seconds : 0;
  state.counters["share_of_triad"] = triad > 0 ? loop / triad : 0;
}

}  // namespace

BENCHMARK(BM_TimeLoopPass)->Arg(0)->Arg(1)->ArgNames({"all_cores"})->Unit(benchmark::kMillisecond)->UseRealTime();
