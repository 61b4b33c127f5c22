#include "sweep_pool.h"

#include <sched.h>

#include <cstdlib>
#include <system_error>

#include "eps_eval.h"

namespace {

// A phase of a large grid takes milliseconds; a short spin saves the wake-up of a sleeping
// thread between phases, a longer one would only take the processor from other programs.
constexpr int kSpinRounds = 4000;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

unsigned QorSweepThreads() {
  unsigned n = EpsFastThreads();
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int allowed = CPU_COUNT(&set);
    if (allowed >= 1 && (unsigned)allowed < n) n = (unsigned)allowed;
  }
  return n < 1 ? 1 : n;
}

double QorSweepSmall() {
  const char* v = std::getenv("QOR_SWEEP_SMALL");
  return v ? std::atof(v) : 100000.0;
}

CQorSweepPool::CQorSweepPool(unsigned threads)
    : m_nThreads(threads < 1 ? 1 : threads),
      m_bStarted(false),
      m_body(nullptr),
      m_data(nullptr),
      m_nGeneration(0),
      m_nPending(0),
      m_bQuit(false) {}

CQorSweepPool::~CQorSweepPool() {
  {
    std::lock_guard<std::mutex> lock(m_mx);
    m_bQuit = true;
    m_nGeneration.fetch_add(1, std::memory_order_release);
  }
  m_cvStart.notify_all();
  for (std::thread& t : m_workers) t.join();
}

void CQorSweepPool::Band(int64_t first, int64_t last, unsigned band, unsigned bands, int64_t& from, int64_t& to) {
  const int64_t n = last > first ? last - first : 0;
  from = first + n * band / bands;
  to = first + n * (band + 1) / bands;
}

void CQorSweepPool::StartWorkers() {
  m_bStarted = true;
  m_workers.reserve(m_nThreads - 1);
  for (unsigned band = 1; band < m_nThreads; ++band) {
    try {
      m_workers.emplace_back([this, band] { Work(band); });
    } catch (const std::system_error&) {
      break;  // fewer bands; the calculation thread still has its own
    }
  }
  m_nThreads = (unsigned)m_workers.size() + 1;
}

void CQorSweepPool::Work(unsigned band) {
  unsigned seen = 0;
  for (;;) {
    int spin = 0;
    while (m_nGeneration.load(std::memory_order_acquire) == seen && spin < kSpinRounds) {
      CpuRelax();
      ++spin;
    }
    if (m_nGeneration.load(std::memory_order_acquire) == seen) {
      std::unique_lock<std::mutex> lock(m_mx);
      m_cvStart.wait(lock, [&] { return m_nGeneration.load(std::memory_order_acquire) != seen; });
    }
    seen = m_nGeneration.load(std::memory_order_acquire);
    if (m_bQuit) return;
    m_body(m_data, band, m_nThreads);
    if (m_nPending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      // The last band: wake the calculation thread should it have gone to sleep.
      { std::lock_guard<std::mutex> lock(m_mx); }
      m_cvDone.notify_one();
    }
  }
}

void CQorSweepPool::RunRaw(Body body, void* data) {
  if (m_nThreads > 1 && !m_bStarted) StartWorkers();
  if (m_nThreads <= 1) {
    body(data, 0, 1);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_mx);
    m_body = body;
    m_data = data;
    m_nPending.store(m_nThreads - 1, std::memory_order_relaxed);
    m_nGeneration.fetch_add(1, std::memory_order_release);
  }
  m_cvStart.notify_all();
  try {
    body(data, 0, m_nThreads);
  } catch (...) {
    // The workers still use the caller's data: wait for them before it goes out of scope.
    WaitForBands();
    throw;
  }
  WaitForBands();
}

void CQorSweepPool::WaitForBands() {
  // The barrier: no word of this run is read by the caller before every band is written.
  int spin = 0;
  while (m_nPending.load(std::memory_order_acquire) != 0 && spin < kSpinRounds) {
    CpuRelax();
    ++spin;
  }
  if (m_nPending.load(std::memory_order_acquire) != 0) {
    std::unique_lock<std::mutex> lock(m_mx);
    m_cvDone.wait(lock, [&] { return m_nPending.load(std::memory_order_acquire) == 0; });
  }
  m_body = nullptr;
  m_data = nullptr;
}
