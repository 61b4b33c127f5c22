/*
 * Forwards the window operations of CWnd to its host and gives defaults when there is none: no
 * action, 0 or FALSE, an empty client rectangle, a scroll position of 0. CScrollView keeps its
 * scroll sizes in logical units and hands the host device pixels scaled by the host's DPI, while
 * OnPrepareDC offsets drawing by the host's scroll position. Posted messages go through one
 * process-wide handler.
 */
#include "wnd.h"

#include <atomic>
#include <cmath>

void CWnd::Invalidate(int erase) {
  if (m_pQtHost) m_pQtHost->hostInvalidate(nullptr, erase);
}

void CWnd::InvalidateRect(const tagRECT* rect, int erase) {
  if (m_pQtHost) m_pQtHost->hostInvalidate(rect, erase);
}

void CWnd::UpdateWindow() {
  if (m_pQtHost) m_pQtHost->hostUpdateWindow();
}

void CWnd::GetClientRect(tagRECT* rect) const {
  if (!rect) return;
  if (m_pQtHost)
    m_pQtHost->hostGetClientRect(rect);
  else
    *rect = tagRECT{0, 0, 0, 0};
}

void CWnd::SetCapture() {
  if (m_pQtHost) m_pQtHost->hostSetCapture();
}

void CWnd::ReleaseCapture() {
  if (m_pQtHost) m_pQtHost->hostReleaseCapture();
}

UINT CWnd::SetTimer(unsigned id, unsigned elapse, void*) { return m_pQtHost ? m_pQtHost->hostSetTimer(id, elapse) : 0; }

BOOL CWnd::KillTimer(unsigned id) { return m_pQtHost ? m_pQtHost->hostKillTimer(id) : FALSE; }

int CWnd::MessageBoxA(const char* text, const char* caption, unsigned type) {
  return m_pQtHost ? m_pQtHost->hostMessageBox(text, caption, type) : 0;
}

void CWnd::SetStatusText(int pane, const char* text) {
  if (m_pQtHost) m_pQtHost->hostSetStatusText(pane, text);
}

namespace {
// Device pixels per logical unit of a metric mode, from the same truncated extents the
// device context draws with, so that scroll ranges match the drawing.
double metricFactor(int mode, int dpi) {
  double u;
  if (mode == MM_HIMETRIC)
    u = 100.0;
  else if (mode == MM_LOMETRIC)
    u = 10.0;
  else
    return 1.0;
  // At 96 dpi in MM_HIMETRIC, 96 / 25.4 / 100 is 0.0377952…, truncated at five decimals to
  // 0.03779, so 1000 units become 38 pixels; MM_LOMETRIC gives 0.37795, any other mode 1.
  return (double)(LONG)(dpi / 25.4 / u * 100000) / 100000.0;
}

LONG toPixels(LONG v, double f) { return (LONG)std::lround(v * f); }
}  // namespace

void CScrollView::OnPrepareDC(CDC* dc, CPrintInfo*) {
  if (!dc) return;
  dc->SetMapMode(m_nMapMode);
  // Without a host the origin stays at 0, 0.
  const tagPOINT p = m_pQtHost ? m_pQtHost->hostScrollPosition() : tagPOINT{0, 0};
  dc->SetViewportOrg(-p.x, -p.y);
}

void CScrollView::SetScrollSizes(int mode, tagSIZE total, const tagSIZE& page, const tagSIZE& line) {
  m_nMapMode = mode;
  m_totalLog = total;
  m_pageLog = page;
  m_lineLog = line;
  // The logical sizes are kept even without a host; only the host update is skipped.
  if (!m_pQtHost) return;
  const double fx = metricFactor(mode, m_pQtHost->hostLogicalDpiX());
  const double fy = metricFactor(mode, m_pQtHost->hostLogicalDpiY());
  m_pQtHost->hostSetScrollSizes(tagSIZE{toPixels(total.cx, fx), toPixels(total.cy, fy)},
                                tagSIZE{toPixels(page.cx, fx), toPixels(page.cy, fy)},
                                tagSIZE{toPixels(line.cx, fx), toPixels(line.cy, fy)});
}

CPoint CScrollView::GetDeviceScrollPosition() const {
  return m_pQtHost ? CPoint(m_pQtHost->hostScrollPosition()) : CPoint(0, 0);
}

CClientDC::CClientDC(CWnd* window) {
  MfcQtHost* host = window ? window->qorHost() : nullptr;
  if (!host) return;
  SetWindowExt(100000, 100000);
  // Window extent 100000 over a viewport extent of dpi / 25.4 / 100 × 100000 maps hundredths of a
  // millimetre to pixels with the same truncation as metricFactor, 3779 at 96 dpi; the negative y
  // extent flips the y axis.
  SetViewportExt((int)(host->hostLogicalDpiX() / 25.4 / 100 * 100000), (int)(host->hostLogicalDpiY() / 25.4 / 100 * -100000));
}

namespace {
std::atomic<QorPostMessageHandler> g_postMessageHandler{nullptr};
}

void qor_set_post_message_handler(QorPostMessageHandler handler) { g_postMessageHandler = handler; }

int QorPostMessage(HWND window, unsigned message, uint64_t wParam, int64_t lParam) {
  QorPostMessageHandler h = g_postMessageHandler;
  // Without a handler the message is dropped and FALSE returned.
  return h ? h(window, message, wParam, lParam) : FALSE;
}

// Only checks for null.
BOOL QorIsWindow(HWND window) { return window ? TRUE : FALSE; }
