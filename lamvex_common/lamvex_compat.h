// The kernel program's frame object of the window layer, kept beside the Qt main window, and the
// hooks through which the solver's run state asks that window to close at the end of an
// automatic run (run state -> post-message hook -> close handler -> queued call on the GUI thread).
#pragma once

#include "core_types.h"
#include "wnd.h"

struct QorWindowPlacement {
  uint32_t length, flags, showCmd;
  int32_t minX, minY, maxX, maxY;
  int32_t left, top, right, bottom;
};

class CMainFrame : public CWnd {
 public:
  CMainFrame();
  ~CMainFrame() override {}
  void QorBuildMessageMap(MfcMessageMap& map) override;
  void OnDestroy() override;
  virtual int OnCreate(tagCREATESTRUCTA*);
  virtual BOOL PreCreateWindow(tagCREATESTRUCTA& cs);

  QorWindowPlacement m_placement;
  CStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;
};

void QorLamvexSetCloseHandler(void (*handler)(unsigned code));
void QorLamvexSetMessageBoxHandler(int (*handler)(const char* text, unsigned flags));
void QorPostFrameClose(unsigned code);
// Registers the program's post-message handler with the window layer; called first thing at
// start-up (static registration inside a library would be dropped by the linker).
void QorLamvexInstallPostMessage();
// The registered handler itself, for tests.
int QorLamvexPostMessageForTest(HWND window, unsigned message, uint64_t wParam, int64_t lParam);
