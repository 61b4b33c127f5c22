// Worker threads and the Win32-style waits of the window layer, on top of QThread.
//
// A thread handle here is an opaque value issued by this layer (the address of its
// thread object), not an operating-system handle: it is valid only with the wait shims
// below, and only until its CWinThread is destroyed.
#pragma once

#include "core_types.h"

#include <mutex>

#ifndef INFINITE
#define INFINITE 0xFFFFFFFFu
#endif
#define WAIT_OBJECT_0 0u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x00000004u
#define QS_ALLINPUT 0x04FFu

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15

// A window message record; the message-loop shims only pass it through.
struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef tagMSG MSG;

typedef unsigned int (*AFX_THREADPROC)(void*);

class MfcThread;

class CWinThread {
 public:
  CWinThread() = default;
  virtual ~CWinThread();
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;

  // Starts a thread created suspended, or one whose worker has returned (it runs the
  // worker once more). 1 when started or already running, (DWORD)-1 without a thread.
  DWORD ResumeThread();
  BOOL SetThreadPriority(int priority);

  HANDLE m_hThread = nullptr;
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  void* m_pThreadParams = nullptr;
  int m_nThreadPriority = 0;  // Win32 scale
  MfcThread* m_pThread = nullptr;  // owned
};

// Never null; stackSize and security are ignored.
CWinThread* AfxBeginThread(AFX_THREADPROC fn, void* param, int priority = THREAD_PRIORITY_NORMAL,
                           unsigned int stackSize = 0, unsigned long flags = 0, void* security = nullptr);

// 0 when the thread is not running (finished or never started), WAIT_TIMEOUT when the
// time ran out, WAIT_FAILED for a handle this layer does not know.
DWORD QorWaitForSingleObject(void* handle, unsigned long ms);

// Keeps the GUI responsive while it waits: returns the index of the first handle whose
// thread is not running (or unknown), WAIT_TIMEOUT when the time ran out, WAIT_FAILED for
// no handles. waitAll and wakeMask are ignored.
DWORD QorMsgWaitForMultipleObjects(unsigned long count, void* const* handles, int waitAll, unsigned long ms,
                                   unsigned long wakeMask = QS_ALLINPUT);

// The message loop of this layer has no messages of its own: PeekMessage clears the
// record, lets the GUI process pending events for up to 10 ms and reports none.
BOOL QorPeekMessage(MSG* msg, HWND hwnd = nullptr, unsigned int filterMin = 0, unsigned int filterMax = 0,
                    unsigned int removeMsg = 0);
BOOL QorTranslateMessage(const MSG* msg);
LRESULT QorDispatchMessage(const MSG* msg);

// STILL_ACTIVE while the thread runs, else the worker's return value (0 if it never ran).
BOOL QorGetExitCodeThread(void* handle, unsigned long* code);

// Critical section: a recursive lock, as on Windows. Initialise and delete are kept for
// the callers' shape; the lock lives as long as the record.
struct CRITICAL_SECTION {
  std::recursive_mutex lock;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);

void Sleep(DWORD ms);
