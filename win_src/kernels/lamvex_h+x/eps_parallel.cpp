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
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "eps_eval.h"
#include "node_diel.h"
#include "status_panes.h"
#include "task_values.h"
#include "timing_step.h"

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
        try {
          EpsFastRun(job);
        } catch (...) {
          job->nFailed.store(1);  // e.g. no memory for the evaluator's buffer: the block fails, the process lives
        }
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

namespace {
void ShowRows(int rowsDone, void* data) {
  PutStatistics(QorFormat("n:%.0f", (double)rowsDone * static_cast<sEpsFastJob*>(data)->nX));
}
}  // namespace

bool CQorKVHNodeDiel::SetStatEpsFast(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, CString taskFolder,
                                     double* input, int shape, int stride, int word) {
  if (cError.IsError() || !block || !input || !EpsFastEnabled()) return false;
  sEpsFastJob job;
  CQorEpsFastBox box;
  if (!EpsFastPrepare(job, box, block, parm, shape)) return false;
  job.pInput = input;
  job.nStride = stride;
  job.nWord = word;
  job.pRunFlag = pnRun;
  int k0 = 0, m0 = 0, k1 = 0, m1 = 0;
  if (!EpsFastFirstLast(job, k0, m0, k1, m1)) return false;
  if (shape == 0) {
    int64_t t0 = QorPerfCounter();
    SaveFileRect(block, parm, taskFolder);
    if (pnTimeEpsWrite) *pnTimeEpsWrite += QorPerfCounter() - t0;
    if (cError.IsError()) return true;
    if (!csEpsFile.IsEmpty() && pnEpsWritten) ++*pnEpsWritten;
  }
  // Writing the grid file takes the bracketed name off the expression.
  std::string expr = csEpsExpr.GetString();
  job.szExpr = expr.c_str();
  job.nKind = EpsFastExprKind(job.szExpr);
  PutTrace(QorFormat("Set block %d; eps = {%s}", nBlock, job.szExpr));
  auto evaluate = [&](int k, int m) { return CalcEps(job.pXs[k], job.pYs[m], parm); };
  auto slot = [&](int k, int m) -> double& { return input[(job.pRow[m] + job.pCol[k]) * (int64_t)stride + word]; };

  if (job.nKind == 2) {
    // Statements share the process-wide variables: one thread, column after column.
    int64_t count = 0;
    auto last = std::chrono::steady_clock::now();
    for (int k = 0; k < job.nX && !cError.IsError(); ++k) {
      if (pnRun && *pnRun == 0) {
        cError.PutErrorMessage(QorFormat("User cancel calculated eps array thread in Block %d", nBlock));
        break;
      }
      for (int m = 0; m < job.nY; ++m) {
        double w;
        if (!EpsFastNode(&job, k, m, &w)) continue;
        double v = evaluate(k, m);
        if (cError.IsError()) break;
        slot(k, m) = v * w + slot(k, m);
        ++count;
      }
      auto now = std::chrono::steady_clock::now();
      if (now - last > std::chrono::milliseconds(250)) {
        PutStatistics(QorFormat("n:%.0f", (double)count));
        last = now;
      }
    }
    nNumNode = count;
    return true;
  }
  if (job.nKind == 0) {
    job.dConst = evaluate(k0, m0);
    if (cError.IsError()) return true;
  }
  unsigned threads = EpsFastThreads();
  if (EpsFastSmall() > (double)job.nX * job.nY || threads == 1)
    EpsFastRun(&job);
  else
    EpsFastRunThreads(&job, threads, ShowRows, &job);

  if (job.nCancelled.load()) {
    cError.PutErrorMessage(QorFormat("User cancel calculated eps array thread in Block %d", nBlock));
  } else if (job.nFailed.load()) {
    // The workers keep no text: the first failing node is found again on this thread.
    double w;
    for (int k = 0; k < job.nX && !cError.IsError(); ++k)
      for (int m = 0; m < job.nY && !cError.IsError(); ++m)
        if (EpsFastNode(&job, k, m, &w)) evaluate(k, m);
    if (!cError.IsError())
      cError.PutErrorMessage(QorFormat("Error in eps expression {%s} for block %d", job.szExpr, nBlock));
  } else {
    // The evaluator's x, y, r, f end at the last node, as on the one-thread path.
    evaluate(k1, m1);
    nNumNode = job.nCount.load();
  }
  return true;
}
