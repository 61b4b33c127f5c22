// Interior update of the X-mode time loop on a large empty grid: node-steps per second and the
// memory traffic that the six-word node layout implies.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "rect_node.h"

namespace {

void BM_InteriorPass(benchmark::State& state) {
  const int nX = (int)state.range(0), nY = (int)state.range(0);
  const size_t words = (size_t)6 * nX * nY;
  double* node = static_cast<double*>(std::aligned_alloc(32, words * sizeof(double)));
  double* coef = static_cast<double*>(std::aligned_alloc(32, words * sizeof(double)));
  std::memset(node, 0, words * sizeof(double));
  for (size_t n = 0; n < words / 6; ++n) {
    double* c = coef + 6 * n;
    c[0] = 0.5;  // free space: 2 / (0 + 4 + 0)
    c[1] = c[2] = c[3] = c[5] = 0;
    c[4] = -2;
  }
  node[6 * ((size_t)nY / 2 * nX + nX / 2) + 3] = 1.0;
  void (*rows[4])(double*, const double*, int, int) = {
      CQorKVHRectNode::RunScatteringNode1line, CQorKVHRectNode::RunScatteringNode1line1,
      CQorKVHRectNode::RunScatteringNode1line2, CQorKVHRectNode::RunScatteringNode1line3};
  for (auto _ : state) {
    for (int k = 0; k < 4; ++k)
      for (int j = 1; j <= nY - 2; ++j) {
        size_t first = (size_t)j * nX + 1;
        rows[k](node + 6 * first, coef + 6 * first, nX - 2, 6 * nX);
      }
    benchmark::DoNotOptimize(node);
    benchmark::ClobberMemory();
  }
  const double nodeSteps = 4.0 * (nX - 2) * (nY - 2);
  state.counters["node_steps_per_s"] = benchmark::Counter(nodeSteps, benchmark::Counter::kIsIterationInvariantRate);
  // Per node-step: six state and six coefficient words read, two state words written.
  state.counters["bytes_per_s"] =
      benchmark::Counter(nodeSteps * (12 + 2) * sizeof(double), benchmark::Counter::kIsIterationInvariantRate);
  std::free(node);
  std::free(coef);
}

}  // namespace

BENCHMARK(BM_InteriorPass)->Arg(2000)->Unit(benchmark::kMillisecond);
