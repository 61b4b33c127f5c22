// The pool of permittivity workers: plain threads created for one block and joined before it
// is done. They run below normal priority so that the windows stay responsive.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "eps_eval.h"

unsigned EpsFastThreads() {
  unsigned h = std::thread::hardware_concurrency();
  if (h < 1) h = 1;
  unsigned n = h > 1 ? h - (h + 7) / 8 : 1;  // one hardware thread in eight is left free
  if (const char* v = std::getenv("QOR_EPS_THREADS")) {
    char* end = nullptr;
    long asked = std::strtol(v, &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (end != v && end && *end == 0 && asked > 0) n = asked > 64 ? 64u : (unsigned)asked;
  }
  if (n < 1) n = 1;
  if (n > 64) n = 64;
  return n;
}

namespace {
// A lower share of the processor for the calling thread only (Linux keeps nice values per thread).
void LowerPriority() {
  pid_t tid = (pid_t)syscall(SYS_gettid);
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, (id_t)tid);
  if (errno == 0 && nice < 19) setpriority(PRIO_PROCESS, (id_t)tid, nice + 1);
}
}  // namespace

void EpsFastRunThreads(sEpsFastJob* job, unsigned threads, void (*progress)(int rowsDone, void* data), void* data) {
  if (threads <= 1) {
    EpsFastRun(job);
    return;
  }
  std::mutex mutex;
  std::condition_variable done;
  unsigned finished = 0;
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) {
    try {
      pool.emplace_back([&] {
        LowerPriority();
        EpsFastRun(job);
        std::lock_guard<std::mutex> lock(mutex);
        ++finished;
        done.notify_one();
      });
    } catch (const std::system_error&) {
      break;  // fewer workers; the rows are shared out all the same
    }
  }
  if (pool.empty()) {
    EpsFastRun(job);
    return;
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (finished < pool.size()) {
      if (done.wait_for(lock, std::chrono::milliseconds(250), [&] { return finished >= pool.size(); })) break;
      if (progress) {
        lock.unlock();
        progress(job->nRowsDone.load(), data);
        lock.lock();
      }
    }
  }
  for (std::thread& t : pool) t.join();
}
