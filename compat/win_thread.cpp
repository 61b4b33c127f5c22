#include "win_thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

class MfcThread : public QThread {
 public:
  MfcThread(AFX_THREADPROC fn, void* param, CWinThread* owner) : m_fn(fn), m_param(param), m_owner(owner) {}
  // Deleted only once stopped; the wait keeps QThread from aborting should that ever slip.
  ~MfcThread() override { wait(); }

  AFX_THREADPROC m_fn;
  void* m_param;
  CWinThread* m_owner;
  // Written on the worker and read elsewhere once it stopped; atomic all the same.
  std::atomic<int> m_exitCode{0};
  std::atomic<bool> m_finished{false};

 protected:
  void run() override {
    if (m_fn) m_exitCode.store(static_cast<int>(m_fn(m_param)));
    m_finished.store(true);
  }
};

namespace {

// Used from the GUI thread only (begin, destroy, wait), hence no lock.
std::map<void*, MfcThread*>& threadTable() {
  static std::map<void*, MfcThread*> table;
  return table;
}

MfcThread* threadFor(void* handle) {
  auto& table = threadTable();
  auto it = table.find(handle);
  return it == table.end() ? nullptr : it->second;
}

QThread::Priority mapPriority(int p) {
  if (p < -1) return QThread::LowestPriority;
  if (p == -1) return QThread::LowPriority;
  if (p == 0) return QThread::NormalPriority;
  if (p == 1) return QThread::HighPriority;
  return QThread::HighestPriority;
}

}  // namespace

CWinThread* AfxBeginThread(AFX_THREADPROC fn, void* param, int priority, unsigned int, unsigned long flags, void*) {
  CWinThread* t = new CWinThread;
  t->m_pfnThreadProc = fn;
  t->m_pThreadParams = param;
  t->m_nThreadPriority = priority;
  t->m_pThread = new MfcThread(fn, param, t);
  t->m_hThread = t->m_pThread;
  threadTable()[t->m_hThread] = t->m_pThread;
  if (!(flags & CREATE_SUSPENDED)) t->m_pThread->start(mapPriority(priority));
  return t;
}

CWinThread::~CWinThread() {
  if (!m_pThread) return;
  auto& table = threadTable();
  auto it = table.find(m_hThread);
  if (it != table.end() && it->second == m_pThread) table.erase(it);
  MfcThread* thread = m_pThread;
  m_pThread = nullptr;
  m_hThread = nullptr;
  // Connected before the wait so that a worker ending just after it still cleans up;
  // deleting the object directly drops the deferred deletion again.
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  if (thread->wait(QDeadlineTimer(5000))) delete thread;
}

DWORD CWinThread::ResumeThread() {
  if (!m_pThread) return static_cast<DWORD>(-1);
  if (!m_pThread->isRunning()) m_pThread->start(mapPriority(m_nThreadPriority));
  return 1;
}

BOOL CWinThread::SetThreadPriority(int priority) {
  if (!m_pThread) return FALSE;
  m_nThreadPriority = priority;
  if (m_pThread->isRunning()) m_pThread->setPriority(mapPriority(priority));
  return TRUE;
}

DWORD QorWaitForSingleObject(void* handle, unsigned long ms) {
  MfcThread* t = threadFor(handle);
  if (!t) return WAIT_FAILED;
  if (ms == INFINITE) {
    t->wait();
  } else {
    t->wait(QDeadlineTimer(static_cast<qint64>(ms)));
  }
  return t->isRunning() ? WAIT_TIMEOUT : WAIT_OBJECT_0;
}

DWORD QorMsgWaitForMultipleObjects(unsigned long count, void* const* handles, int, unsigned long ms, unsigned long) {
  if (count == 0 || !handles) return WAIT_FAILED;
  // Index of the first handle that is unknown or whose thread is not running, or count.
  auto firstStopped = [count, handles]() -> unsigned long {
    for (unsigned long i = 0; i < count; ++i) {
      MfcThread* t = threadFor(handles[i]);
      if (!t || !t->isRunning()) return i;
    }
    return count;
  };
  QElapsedTimer timer;
  timer.start();
  const qint64 kSliceMs = 20;
  for (;;) {
    unsigned long stopped = firstStopped();
    if (stopped < count) return WAIT_OBJECT_0 + static_cast<DWORD>(stopped);
    // One slice of 20 ms: the GUI's pending events first (they include the status texts
    // the worker posts), then the rest of the slice waiting on the first thread, which
    // ends the slice early when it stops.
    QElapsedTimer slice;
    slice.start();
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, kSliceMs);
    const qint64 rest = kSliceMs - slice.elapsed();
    // Looked up again: an event handler may have destroyed the thread object meanwhile.
    MfcThread* first = threadFor(handles[0]);
    if (rest > 0 && first) first->wait(QDeadlineTimer(rest));
    if (ms != INFINITE && timer.elapsed() >= static_cast<qint64>(ms)) {
      // A thread that stopped during the last slice still counts.
      stopped = firstStopped();
      return stopped < count ? WAIT_OBJECT_0 + static_cast<DWORD>(stopped) : WAIT_TIMEOUT;
    }
  }
}

BOOL QorPeekMessage(MSG* msg, HWND, unsigned int, unsigned int, unsigned int) {
  if (msg) *msg = MSG{};
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return FALSE;
}

BOOL QorTranslateMessage(const MSG*) { return TRUE; }

LRESULT QorDispatchMessage(const MSG*) { return 0; }

BOOL QorGetExitCodeThread(void* handle, unsigned long* code) {
  MfcThread* t = threadFor(handle);
  if (!t) return FALSE;
  if (code) *code = t->isRunning() ? STILL_ACTIVE : static_cast<unsigned long>(static_cast<unsigned int>(t->m_exitCode.load()));
  return TRUE;
}

void InitializeCriticalSection(CRITICAL_SECTION*) {}
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* cs) { cs->lock.lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { cs->lock.unlock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) { return cs->lock.try_lock() ? TRUE : FALSE; }

void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
