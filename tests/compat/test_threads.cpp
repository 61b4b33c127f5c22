/*
 * Tests a Win32-style thread layer built on Qt threads. AfxBeginThread returns a CWinThread whose
 * m_hThread handle is waited on with QorWaitForSingleObject and QorMsgWaitForMultipleObjects and
 * queried with QorGetExitCodeThread. The test thread and each worker share a Worker through
 * atomics: the worker records its runs and its priority, and the test's gate decides when it
 * returns its code. A test must call waitStarted before it checks a running thread, and must open
 * the gate before the CWinThread is destroyed, because destruction waits for the worker.
 */
#include "win_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// A worker whose end the test controls: it counts its runs, records the priority it ran
// at, and returns its code once the gate opens.
struct Worker {
  // Counts entries into workerBody, so a thread that was never resumed shows 0 and a restarted one
  // shows 2.
  std::atomic<int> runs{0};
  // Open by default, so a worker returns at once; a test closes it before the start to keep the
  // worker running.
  std::atomic<bool> gate{true};
  std::atomic<bool> started{false};
  // Stays -1 until the worker runs; after that it holds a QThread::Priority cast to int, refreshed
  // on each pass so a change made while the worker runs is seen.
  std::atomic<int> priority{-1};
  // Plain, not atomic: the test changes it only after the previous run has been waited for.
  unsigned int code = 42;
};

unsigned int workerBody(void* p) {
  Worker* w = static_cast<Worker*>(p);
  w->runs.fetch_add(1);
  w->priority.store(static_cast<int>(QThread::currentThread()->priority()));
  // Set after the first priority store, so a test that has waited for the start can already read
  // the priority.
  w->started.store(true);
  while (!w->gate.load()) {
    QThread::msleep(1);
    w->priority.store(static_cast<int>(QThread::currentThread()->priority()));
  }
  return w->code;
}

// Polls for up to 60 s. A failed ASSERT here ends only this helper, not the calling test.
void waitStarted(const Worker& w) {
  QElapsedTimer t;
  t.start();
  while (!w.started.load() && t.elapsed() < 60000) QThread::msleep(1);
  ASSERT_TRUE(w.started.load());
}

TEST(WinThread, SuspendedThreadWaitsForResumeAndCanRunAgain) {
  Worker w;
  std::unique_ptr<CWinThread> t(AfxBeginThread(workerBody, &w, 0, 0, CREATE_SUSPENDED));
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->m_hThread, nullptr);
  // A suspended thread that never ran answers the wait at once, with exit code 0 and no runs.
  EXPECT_EQ(QorWaitForSingleObject(t->m_hThread, INFINITE), WAIT_OBJECT_0);  // not running: at once
  unsigned long code = 7;
  EXPECT_EQ(QorGetExitCodeThread(t->m_hThread, &code), TRUE);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(w.runs.load(), 0);

  EXPECT_EQ(t->ResumeThread(), 1u);
  EXPECT_EQ(QorWaitForSingleObject(t->m_hThread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(QorGetExitCodeThread(t->m_hThread, &code), TRUE);
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(w.runs.load(), 1);

  // A finished thread answers the waits until its object goes, and may be started again.
  w.code = 5;
  // Resuming a finished thread runs the body again: runs becomes 2 and the new code, 5, is
  // reported.
  EXPECT_EQ(t->ResumeThread(), 1u);
  EXPECT_EQ(QorWaitForSingleObject(t->m_hThread, 60000), WAIT_OBJECT_0);
  // A null out-pointer is accepted.
  EXPECT_EQ(QorGetExitCodeThread(t->m_hThread, nullptr), TRUE);
  EXPECT_EQ(QorGetExitCodeThread(t->m_hThread, &code), TRUE);
  EXPECT_EQ(code, 5u);
  EXPECT_EQ(w.runs.load(), 2);
}

TEST(WinThread, RunningThreadTimesOutAndReportsStillActive) {
  Worker w;
  w.gate = false;
  std::unique_ptr<CWinThread> t(AfxBeginThread(workerBody, &w));
  waitStarted(w);
  // The same count, 1, comes back when the thread is already running.
  EXPECT_EQ(t->ResumeThread(), 1u);  // already running: nothing happens
  unsigned long code = 0;
  EXPECT_EQ(QorGetExitCodeThread(t->m_hThread, &code), TRUE);
  EXPECT_EQ(code, STILL_ACTIVE);
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(QorWaitForSingleObject(t->m_hThread, 50), WAIT_TIMEOUT);
  // The check accepts 45 ms for the 50 ms timeout.
  EXPECT_GE(timer.elapsed(), 45);
  EXPECT_EQ(QorWaitForSingleObject(t->m_hThread, 0), WAIT_TIMEOUT);
  w.gate = true;
  EXPECT_EQ(QorWaitForSingleObject(t->m_hThread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(QorGetExitCodeThread(t->m_hThread, &code), TRUE);
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(w.runs.load(), 1);
}

TEST(WinThread, UnknownHandlesAndEmptyThreadObjects) {
  int notAThread = 0;
  void* bogus = &notAThread;
  unsigned long code = 123;
  // The address of an int is no known handle: the wait fails, and the failed query leaves code at
  // 123.
  EXPECT_EQ(QorWaitForSingleObject(bogus, 0), WAIT_FAILED);
  EXPECT_EQ(QorGetExitCodeThread(bogus, &code), FALSE);
  EXPECT_EQ(code, 123u);
  // A count of zero and a null handle array are both refused.
  EXPECT_EQ(QorMsgWaitForMultipleObjects(0, &bogus, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(QorMsgWaitForMultipleObjects(1, nullptr, FALSE, 0), WAIT_FAILED);

  CWinThread empty;
  // A default-built CWinThread has no handle, so ResumeThread returns (DWORD)-1.
  EXPECT_EQ(empty.ResumeThread(), static_cast<DWORD>(-1));
  EXPECT_EQ(empty.SetThreadPriority(1), FALSE);
  EXPECT_EQ(empty.m_hThread, nullptr);

  // The first handle runs and the second is unknown: the second is reported.
  Worker w;
  w.gate = false;
  std::unique_ptr<CWinThread> t(AfxBeginThread(workerBody, &w));
  waitStarted(w);
  void* handles[2] = {t->m_hThread, bogus};
  // The worker is still held at its gate, so even with INFINITE the result is index 1, the unknown
  // handle.
  EXPECT_EQ(QorMsgWaitForMultipleObjects(2, handles, FALSE, INFINITE), 1u);
  // Opened before reset, because reset waits for the worker.
  w.gate = true;

  // Destroying the thread object waits for its worker and retires the handle.
  void* handle = t->m_hThread;
  t.reset();
  EXPECT_EQ(w.runs.load(), 1);
  // Once the object is gone, its old handle counts as unknown.
  EXPECT_EQ(QorWaitForSingleObject(handle, 0), WAIT_FAILED);
  EXPECT_EQ(QorGetExitCodeThread(handle, &code), FALSE);
}

TEST(WinThread, MessageWaitTimesOutInSlicesAndReturnsWhenTheThreadEnds) {
  Worker w;
  w.gate = false;
  std::unique_ptr<CWinThread> t(AfxBeginThread(workerBody, &w));
  waitStarted(w);
  void* h = t->m_hThread;
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(QorMsgWaitForMultipleObjects(1, &h, FALSE, 100), WAIT_TIMEOUT);
  EXPECT_GE(timer.elapsed(), 100);
  EXPECT_LT(timer.elapsed(), 60000);  // not an endless wait
  timer.restart();
  // Even a timeout of 0 waits at least 15 ms.
  EXPECT_EQ(QorMsgWaitForMultipleObjects(1, &h, FALSE, 0), WAIT_TIMEOUT);  // still one slice
  EXPECT_GE(timer.elapsed(), 15);
  w.gate = true;
  // The loop the kernel runs while it stops a calculation.
  DWORD r = WAIT_TIMEOUT;
  // Up to 600 waits of 100 ms each, about 60 s. A result of 0 is index 0, this thread's handle.
  for (int i = 0; i < 600 && r != 0; ++i) r = QorMsgWaitForMultipleObjects(1, &h, FALSE, 100);
  EXPECT_EQ(r, 0u);
}

// While the GUI thread waits, it still delivers what the worker posts to it.
TEST(WinThread, MessageWaitDeliversEventsPostedByTheWorker) {
  int argc = 1;
  char name[] = "test_threads";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QCoreApplication> app;
  // Makes an application only when none exists; the unique_ptr deletes it at the end of the test.
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
  QObject* receiver = QCoreApplication::instance();

  struct Poster {
    QObject* receiver;
    std::atomic<bool> delivered{false};
    std::atomic<bool> seenBeforeEnd{false};
  } poster{receiver};
  auto body = [](void* p) -> unsigned int {
    Poster* ps = static_cast<Poster*>(p);
    // The queued lambda runs only when this test thread processes events, which here can happen
    // only inside QorMsgWaitForMultipleObjects.
    QMetaObject::invokeMethod(ps->receiver, [ps] { ps->delivered = true; }, Qt::QueuedConnection);
    // The worker ends only once its status update reached the GUI thread.
    for (int i = 0; i < 60000 && !ps->delivered.load(); ++i) QThread::msleep(1);
    // If this is true, the post was delivered during the wait and not after the thread ended.
    ps->seenBeforeEnd = ps->delivered.load();
    return 0;
  };
  std::unique_ptr<CWinThread> t(AfxBeginThread(body, &poster));
  void* h = t->m_hThread;
  DWORD r = WAIT_TIMEOUT;
  for (int i = 0; i < 600 && r != 0; ++i) r = QorMsgWaitForMultipleObjects(1, &h, FALSE, 100);
  EXPECT_EQ(r, 0u);
  EXPECT_TRUE(poster.seenBeforeEnd.load());

  MSG msg;
  // Non-zero presets, so the check shows that QorPeekMessage zeroes them when it finds no message.
  msg.message = 15;
  msg.hwnd = &msg;
  EXPECT_EQ(QorPeekMessage(&msg, nullptr, 0, 0, 1), FALSE);
  EXPECT_EQ(msg.message, 0u);
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(QorTranslateMessage(&msg), TRUE);
  EXPECT_EQ(QorDispatchMessage(&msg), 0);
}

// Seven Win32 levels map to five Qt levels: IDLE and LOWEST both give Lowest, and HIGHEST and
// TIME_CRITICAL both give Highest.
TEST(WinThread, PriorityOnTheWin32ScaleMapsToQtLevels) {
  struct Case {
    int win32;
    QThread::Priority qt;
  } cases[] = {
      {THREAD_PRIORITY_IDLE, QThread::LowestPriority},         {THREAD_PRIORITY_LOWEST, QThread::LowestPriority},
      {THREAD_PRIORITY_BELOW_NORMAL, QThread::LowPriority},    {THREAD_PRIORITY_NORMAL, QThread::NormalPriority},
      {THREAD_PRIORITY_ABOVE_NORMAL, QThread::HighPriority},   {THREAD_PRIORITY_HIGHEST, QThread::HighestPriority},
      {THREAD_PRIORITY_TIME_CRITICAL, QThread::HighestPriority},
  };
  for (const Case& c : cases) {
    // Kept while suspended and applied when the thread starts.
    Worker w;
    std::unique_ptr<CWinThread> t(AfxBeginThread(workerBody, &w, 0, 0, CREATE_SUSPENDED));
    EXPECT_EQ(t->SetThreadPriority(c.win32), TRUE);
    // m_nThreadPriority keeps the Win32 value, not the Qt level.
    EXPECT_EQ(t->m_nThreadPriority, c.win32);
    t->ResumeThread();
    EXPECT_EQ(QorWaitForSingleObject(t->m_hThread, INFINITE), WAIT_OBJECT_0);
    // The priority read by the worker inside itself, so this proves the stored value was applied
    // when the thread started.
    EXPECT_EQ(w.priority.load(), static_cast<int>(c.qt)) << c.win32;
  }
  // Changed while it runs.
  Worker w;
  w.gate = false;
  std::unique_ptr<CWinThread> t(AfxBeginThread(workerBody, &w, THREAD_PRIORITY_IDLE));
  waitStarted(w);
  EXPECT_EQ(w.priority.load(), static_cast<int>(QThread::LowestPriority));
  EXPECT_EQ(t->SetThreadPriority(THREAD_PRIORITY_ABOVE_NORMAL), TRUE);
  QElapsedTimer timer;
  timer.start();
  while (w.priority.load() != static_cast<int>(QThread::HighPriority) && timer.elapsed() < 60000) QThread::msleep(1);
  EXPECT_EQ(w.priority.load(), static_cast<int>(QThread::HighPriority));
  // Opened so that destroying t can finish its wait.
  w.gate = true;
}

TEST(WinThread, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  struct Shared {
    CRITICAL_SECTION* cs;
    long counter = 0;
  } shared{&cs};
  auto body = [](void* p) -> unsigned int {
    Shared* s = static_cast<Shared*>(p);
    for (int i = 0; i < 20000; ++i) {
      EnterCriticalSection(s->cs);
      // Each pass enters twice and leaves twice. The read-then-write increment would lose updates
      // without exclusion: 2 threads times 20000 passes gives 40000.
      EnterCriticalSection(s->cs);  // the same thread may enter again
      long v = s->counter;
      s->counter = v + 1;
      LeaveCriticalSection(s->cs);
      LeaveCriticalSection(s->cs);
    }
    return 0;
  };
  std::unique_ptr<CWinThread> a(AfxBeginThread(body, &shared));
  std::unique_ptr<CWinThread> b(AfxBeginThread(body, &shared));
  EXPECT_EQ(QorWaitForSingleObject(a->m_hThread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(QorWaitForSingleObject(b->m_hThread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(shared.counter, 40000);

  // Held by another thread: a try fails until it is left.
  std::atomic<bool> release{false};
  std::atomic<bool> holding{false};
  struct Holder {
    CRITICAL_SECTION* cs;
    std::atomic<bool>* holding;
    std::atomic<bool>* release;
  } holder{&cs, &holding, &release};
  std::unique_ptr<CWinThread> h(AfxBeginThread(
      [](void* p) -> unsigned int {
        Holder* hd = static_cast<Holder*>(p);
        EnterCriticalSection(hd->cs);
        hd->holding->store(true);
        while (!hd->release->load()) Sleep(1);
        LeaveCriticalSection(hd->cs);
        return 0;
      },
      &holder));
  while (!holding.load()) Sleep(1);
  EXPECT_EQ(TryEnterCriticalSection(&cs), FALSE);
  release = true;
  EXPECT_EQ(QorWaitForSingleObject(h->m_hThread, INFINITE), WAIT_OBJECT_0);
  // The holder has left and ended, so the try succeeds. It must be left again before the section
  // is deleted.
  EXPECT_EQ(TryEnterCriticalSection(&cs), TRUE);
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
}

}  // namespace
