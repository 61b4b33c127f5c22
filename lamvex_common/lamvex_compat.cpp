/*
 * Connects the kernel's close requests to the Qt window: the post-message hook installed with the
 * window layer and the frame's own WM_CLOSE entry both call the one stored close handler. The
 * frame publishes itself as the main-frame pointer on create, withdraws it on destroy, and saves
 * its placement then.
 */
#include "lamvex_compat.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "message_map.h"
#include "run_state.h"
#include "win_app.h"

namespace {

// Kept atomic because posters may run on any thread; while it is null, close requests are dropped.
std::atomic<void (*)(unsigned)> s_closeFrame{nullptr};

int QorLamvexPostMessage(HWND, unsigned message, uint64_t, int64_t) {
  // Only WM_CLOSE is acted on; it returns 1 even when no close handler is set yet, and any other
  // message returns 0.
  if (message != WM_CLOSE) return 0;
  if (auto handler = s_closeFrame.load()) handler(WM_CLOSE);
  return 1;
}

}  // namespace

void QorLamvexSetCloseHandler(void (*handler)(unsigned)) { s_closeFrame = handler; }

// Kernel message boxes do not pass through this unit.
void QorLamvexSetMessageBoxHandler(int (*)(const char*, unsigned)) {}

void QorPostFrameClose(unsigned code) {
  if (auto handler = s_closeFrame.load()) handler(code);
}

void QorLamvexInstallPostMessage() { qor_set_post_message_handler(QorLamvexPostMessage); }

int QorLamvexPostMessageForTest(HWND window, unsigned message, uint64_t wParam, int64_t lParam) {
  return QorLamvexPostMessage(window, message, wParam, lParam);
}

CMainFrame::CMainFrame() { std::memset(&m_placement, 0, sizeof m_placement); }

void CMainFrame::QorBuildMessageMap(MfcMessageMap& map) {
  map.messages[WM_CLOSE] = [](uint64_t, int64_t) -> int64_t {
    QorPostFrameClose(WM_CLOSE);
    return 0;
  };
}

BOOL CMainFrame::PreCreateWindow(tagCREATESTRUCTA& cs) {
  cs.style = (LONG)0x01CF8000;
  return TRUE;
}

int CMainFrame::OnCreate(tagCREATESTRUCTA*) {
  SetMainFramePointer__(this);
  return 0;
}

void CMainFrame::OnDestroy() {
  // The placement is saved only when showCmd is 1, written in the order left, right, top, bottom
  // rather than the struct's order.
  if (m_placement.showCmd == 1) {
    char text[128];
    std::snprintf(text, sizeof text, "%ld %ld %ld %ld", (long)m_placement.left, (long)m_placement.right,
                  (long)m_placement.top, (long)m_placement.bottom);
    AfxGetApp()->WriteProfileStringA("Lamvex_H Config", "MainFrameSizeAndPlace__1", text);
  }
  // Withdraws the pointer set in OnCreate.
  SetMainFramePointer__(nullptr);
}
