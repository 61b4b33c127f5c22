// The threads that share the grid sweeps of one step: the calculation thread and up to
// GetThreads() - 1 workers. Each call of Run hands every thread one band; the calculation thread
// works its own band (band 0) and then waits at the barrier until all bands are done, so that
// excitation, block nodes, frames and integration run alone as before. The pool keeps no
// pointer to the grid between runs: what a run needs lives in the caller's frame.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class CQorSweepPool {
 public:
  // `threads` counts the calculation thread; the workers start with the first Run.
  explicit CQorSweepPool(unsigned threads);
  ~CQorSweepPool();
  CQorSweepPool(const CQorSweepPool&) = delete;
  CQorSweepPool& operator=(const CQorSweepPool&) = delete;

  // Threads the bands of a run are cut for (fewer when the system refused a worker).
  unsigned GetThreads() const { return m_nThreads; }

  // Calls body(band, bands) once for every band 0 ... bands - 1, band 0 on the calling thread;
  // returns when all bands are done. Bodies on the workers must not throw; an exception of
  // band 0 leaves Run once the other bands are done.
  template <class F>
  void Run(F& body) {
    RunRaw([](void* data, unsigned band, unsigned bands) { (*static_cast<F*>(data))(band, bands); }, &body);
  }

  // Rows first ... last - 1 cut into `bands` contiguous parts of near-equal size: part `band`.
  static void Band(int64_t first, int64_t last, unsigned band, unsigned bands, int64_t& from, int64_t& to);

 private:
  using Body = void (*)(void* data, unsigned band, unsigned bands);
  void RunRaw(Body body, void* data);
  void StartWorkers();
  void WaitForBands();
  void Work(unsigned band);

  unsigned m_nThreads;
  bool m_bStarted;
  std::vector<std::thread> m_workers;
  std::mutex m_mx;
  std::condition_variable m_cvStart;
  std::condition_variable m_cvDone;
  // Written under m_mx before the generation moves on; read by the workers after they saw it.
  Body m_body;
  void* m_data;
  std::atomic<unsigned> m_nGeneration;
  std::atomic<unsigned> m_nPending;
  bool m_bQuit;
};

// Threads for the sweeps of a step: EpsFastThreads(), no more than the processors this process
// may run on (its affinity mask).
unsigned QorSweepThreads();
// Interior nodes below which a grid is swept on the calculation thread alone
// ("QOR_SWEEP_SMALL", 100000 by default; tests lower it to share small grids).
double QorSweepSmall();
