// The graph view's life outside its commands: initial update with the profile's view settings,
// the reading of the document (on a worker thread behind a progress dialog in the pattern viewer),
// live refresh and closing.
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "qormarvoview.h"
#include "win_app.h"
#include "win_thread.h"

// Returns the installed progress hook or null; ReadDocFileW and OnDestroy call it only when it is
// non-null and then still wait on the busy flag themselves.
QorReadProgressHook qorGraphProgressHook();

namespace {
const char kSection[] = QOR_GRAPH_PROFILE_KEY;

#if QOR_GRAPH_PATTERN
// Worker entry: runs the read on the view passed as param, then clears the shared busy flag, which
// ends the waiting loops in ReadDocFileW and OnDestroy.
unsigned int ReadDocFileW_Thread1(void* param) {
  CQORMARVOView* view = static_cast<CQORMARVOView*>(param);
  view->ReadDocFileW_Thread();
  g_lQorWqCalcRunning = 0;
  view->Invalidate();
  return 0;
}
#endif

// Waits for the busy flag to clear while the window's events run (no progress dialog installed).
void waitWhileBusy() {
  // On the application thread, events are pumped 20 ms at a time so the window stays responsive
  // and the worker's Invalidate is handled; on any other thread it sleeps 5 ms per check.
  while (g_lQorWqCalcRunning) {
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    else
      QThread::msleep(5);
  }
}
}  // namespace

void CQORMARVOView::OnInitialUpdate() {
  // HIMETRIC units (0.01 mm): the page step is half the total and the line step is one fiftieth of
  // it, e.g. 24300 / 50 = 486.
  SetScrollSizes(MM_HIMETRIC, tagSIZE{24300, 18900}, tagSIZE{12150, 9450}, tagSIZE{486, 378});
  CQORMARVODoc* doc = GetDocument();
  if (!doc) return;
  // Defaults are loaded first so that saved parameters only overwrite the values they contain.
  doc->ReadGraphParametersDefault();
  doc->ReadGraphParameters();
  // The data is read before the document's ranges and flags are copied; the graphs are prepared
  // again below so they use these copied settings.
  ReadDocFileW();
  m_dXmin = doc->m_Xmin;
  m_dXmax = doc->m_Xmax;
  m_dYmin = doc->m_Ymin;
  m_dYmax = doc->m_Ymax;
  m_nPointDrawFlag = doc->m_nPointDrawFlag;
  m_nXType = doc->m_nXType;
  m_nYType = doc->m_nYType;
  m_nAFlagX = doc->m_nAFlagX;
  m_nAFlagY = doc->m_nAFlagY;
  m_nPointReduct = doc->m_nPointReduceFlag;
  CWinApp* app = AfxGetApp();
  int right = 0, bottom = 0;
  // The saved viewport is applied only when both integers parse; only then is the default-viewport
  // flag cleared.
  if (std::sscanf(app->GetProfileStringA(kSection, "#INIWNDVIEWPORT", ""), "%d %d", &right, &bottom) == 2) {
    m_nRight = right;
    m_nBottom = bottom;
    m_bViewportDefault = 0;
  }
  // An empty profile string keeps the current axis format.
  CString format = app->GetProfileStringA(kSection, "#DADIRUDU_X_AXIES_FORMAT", "");
  if (!format.IsEmpty()) m_sXFormat = format;
  format = app->GetProfileStringA(kSection, "#DADIRUDU_Y_AXIES_FORMAT", "");
  if (!format.IsEmpty()) m_sYFormat = format;
  double size = 0;
  if (std::sscanf(app->GetProfileStringA(kSection, "#DADIRUDU_POINTSIZE", ""), "%lg", &size) == 1) m_dPointSize = size;
  if (m_bDataReady) {
    PrepareDoubleGraph();
    PrepareLogGraph();
  }
  SetRectOutXY();
  // Timer 1 fires every 10 s and drives the refresh in OnTimer.
  SetTimer(1, 10000, nullptr);
}

void CQORMARVOView::OnTimer(uint64_t id) {
  // Ignores other timers and skips the check while a read is running.
  if (id != 1 || g_lQorWqCalcRunning) return;
  CQORMARVODoc* doc = GetDocument();
  if (!doc || !doc->IsDataModific()) return;
  // ReadDocFileW returns at once while m_bDataReady is set, so it must be cleared for the reread
  // to happen.
  m_bDataReady = 0;
  ReadDocFileW();
  RedrawViewGr();
}

void CQORMARVOView::ReadDocFileW_Thread() {
  CQORMARVODoc* doc = GetDocument();
  if (!doc) return;
  doc->ReadDocFile();
  RebuildValueRecords();
  // Set before PrepareDoubleGraph, which returns early while the flag is clear; PrepareLogGraph is
  // guarded in the same way.
  m_bDataReady = 1;
  PrepareDoubleGraph();
  if (m_bDataReady) PrepareLogGraph();
  SetRectOutXY();
  Invalidate();
}

void CQORMARVOView::ReadDocFileW() {
  // Prevents rereading data that is already ready and prevents starting a second worker while one
  // runs.
  if (m_bDataReady || g_lQorWqCalcRunning) return;
#if QOR_GRAPH_PATTERN
  UpdateWindow();
  m_tStart = std::time(nullptr);
  g_lQorWqCalcCancel = 0;
  // The flag is raised before the thread starts, so a waiter can never see it clear before the
  // worker has begun.
  g_lQorWqCalcRunning = 1;
  CWinThread* thread = AfxBeginThread(ReadDocFileW_Thread1, this);
  // If the thread cannot be created, the flag is dropped again and the error is reported through
  // the document.
  if (!thread || !thread->m_hThread) {
    g_lQorWqCalcRunning = 0;
    delete thread;
    if (GetDocument()) GetDocument()->put_error_messege("Error when open thread for optimization All Partitional");
    Invalidate();
    return;
  }
  if (QorReadProgressHook progress = qorGraphProgressHook())
    progress(this);
  waitWhileBusy();
  // The worker has cleared the flag as its last step; its thread object may go once it has ended.
  QorWaitForSingleObject(thread->m_hThread, INFINITE);
  delete thread;
#else
  ReadDocFileW_Thread();
#endif
}

// Writes the same profile keys that OnInitialUpdate reads, in the same formats, so saved values
// parse back.
void CQORMARVOView::WriteIniWndPar() {
  CWinApp* app = AfxGetApp();
  CString value;
  value.Format("%d %d", m_nRight, m_nBottom);
  app->WriteProfileStringA(kSection, "#INIWNDVIEWPORT", value);
  app->WriteProfileStringA(kSection, "#DADIRUDU_X_AXIES_FORMAT", m_sXFormat);
  app->WriteProfileStringA(kSection, "#DADIRUDU_Y_AXIES_FORMAT", m_sYFormat);
  value.Format("%lg", m_dPointSize);
  app->WriteProfileStringA(kSection, "#DADIRUDU_POINTSIZE", value);
  PutStatistics1();
}

void CQORMARVOView::OnDestroy() {
  // The view is not torn down while the worker still uses it; the loop repeats until the worker
  // has cleared the flag.
  while (g_lQorWqCalcRunning) {
    if (QorReadProgressHook progress = qorGraphProgressHook()) progress(this);
    waitWhileBusy();
  }
}

BOOL CQORMARVOView::DestroyWindow() {
  OnDestroy();
  return TRUE;
}
