// Window, view and document bases of the window layer. A window owns no widget: it reaches
// the screen only through its host (MfcQtHost), and does nothing while it has none.
#pragma once

#include <string>

#include "cdc.h"
#include "core_types.h"

#define WM_CLOSE 0x0010

// What a window object needs of the widget that shows it. The view host widget implements it.
class MfcQtHost {
 public:
  virtual ~MfcQtHost() {}
  virtual void hostInvalidate(const tagRECT* rect, int erase) = 0;
  virtual void hostUpdateWindow() = 0;
  virtual void hostGetClientRect(tagRECT* rect) const = 0;
  virtual void hostSetCapture() = 0;
  virtual void hostReleaseCapture() = 0;
  virtual unsigned hostSetTimer(unsigned id, unsigned elapseMs) = 0;
  virtual BOOL hostKillTimer(unsigned id) = 0;
  virtual int hostMessageBox(const char* text, const char* caption, unsigned type) = 0;
  // Sizes in device pixels.
  virtual void hostSetScrollSizes(const tagSIZE& total, const tagSIZE& page, const tagSIZE& line) = 0;
  virtual tagPOINT hostScrollPosition() const = 0;
  virtual void hostScrollToPosition(const tagPOINT& point) = 0;
  virtual void hostSetStatusText(int pane, const char* text) = 0;
  virtual int hostLogicalDpiX() const = 0;
  virtual int hostLogicalDpiY() const = 0;
};

class CDocument;

class CWnd : public CObject {
 public:
  virtual HWND GetSafeHwnd() const { return static_cast<HWND>(m_pQtHost); }
  virtual CDC* GetDC() { return nullptr; }
  virtual void ReleaseDC(CDC*) {}
  virtual void OnDestroy() {}
  virtual BOOL DestroyWindow() {
    OnDestroy();
    return TRUE;
  }
  virtual void SetFont(CFont*, int) {}
  virtual void SetFocus() {}

  void Invalidate(int erase = TRUE);
  void InvalidateRect(const tagRECT* rect, int erase = TRUE);
  void UpdateWindow();
  void GetClientRect(tagRECT* rect) const;
  void SetCapture();
  void ReleaseCapture();
  UINT SetTimer(unsigned id, unsigned elapse, void* callback);
  BOOL KillTimer(unsigned id);
  int MessageBoxA(const char* text, const char* caption = nullptr, unsigned type = 0);
  void SetStatusText(int pane, const char* text);

  // Message-map dispatch: synchronously, or queued to the application's thread.
  LRESULT SendMessageA(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  int QorPostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  MfcQtHost* qorHost() const { return m_pQtHost; }
  // Set and cleared by the host widget.
  void qorSetHost(MfcQtHost* host) { m_pQtHost = host; }

 protected:
  MfcQtHost* m_pQtHost = nullptr;
};

class CView : public CWnd {
 public:
  virtual void OnDraw(CDC* dc) = 0;
  virtual void OnInitialUpdate() {}
  virtual void OnPrepareDC(CDC*, CPrintInfo* = nullptr) {}
  virtual BOOL PreCreateWindow(tagCREATESTRUCTA&) { return TRUE; }
  virtual BOOL OnPreparePrinting(CPrintInfo*) { return TRUE; }
  virtual void OnBeginPrinting(CDC*, CPrintInfo*) {}
  virtual void OnEndPrinting(CDC*, CPrintInfo*) {}
  virtual void OnLButtonDown(unsigned, CPoint) {}
  virtual void OnLButtonUp(unsigned, CPoint) {}
  virtual void OnLButtonDblClk(unsigned, CPoint) {}
  virtual void OnRButtonDown(unsigned, CPoint) {}
  virtual void OnMouseMove(unsigned, CPoint) {}
  virtual void OnTimer(uint64_t) {}
  virtual void OnSize(unsigned, int, int) {}
  virtual void OnClose() {}

  CDocument* GetDocument() const { return m_pDocument; }
  CDocument* m_pDocument = nullptr;
};

class CScrollView : public CView {
 public:
  CScrollView() {}
  void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
  virtual void OnFilePrint() {}
  virtual void OnFilePrintPreview() {}

  // Sizes in logical units of the mode; the host receives them in device pixels, scaled
  // exactly as drawing in that mode is.
  void SetScrollSizes(int mode, tagSIZE total, const tagSIZE& page = tagSIZE{0, 0}, const tagSIZE& line = tagSIZE{0, 0});
  CPoint GetDeviceScrollPosition() const;
  int GetMapMode() const { return m_nMapMode; }
  tagSIZE GetTotalSize() const { return m_totalLog; }

 protected:
  int m_nMapMode = MM_TEXT;
  tagSIZE m_totalLog{0, 0};
  tagSIZE m_pageLog{0, 0};
  tagSIZE m_lineLog{0, 0};
};

class CDocument : public CObject {
 public:
  virtual BOOL OnNewDocument() { return TRUE; }
  virtual void DeleteContents() {}
  virtual BOOL CanCloseFrame(void*) { return TRUE; }
  virtual void OnCloseDocument() {}
  virtual void Serialize(CArchive&) {}
  virtual void AssertValid() const {}
  virtual void Dump(CDumpContext&) const {}

  const std::string& GetPathName() const { return m_strPathName; }
  const std::string& GetTitle() const { return m_strTitle; }
  void SetPathName(const char* path) { m_strPathName = path ? path : ""; }
  void SetTitle(const char* title) { m_strTitle = title ? title : ""; }

  std::string m_strPathName;
  std::string m_strTitle;
};

class CStatusBar : public CWnd {};
class CToolBar : public CWnd {};

// Coordinate conversions in a window's metric mapping; drawing on it shows nothing.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* window);
};

// Process-wide hook through which non-GUI code asks a window to do something (close it, as a rule).
typedef int (*QorPostMessageHandler)(HWND, unsigned, uint64_t, int64_t);
void qor_set_post_message_handler(QorPostMessageHandler handler);
int QorPostMessage(HWND window, unsigned message, uint64_t wParam, int64_t lParam);
BOOL QorIsWindow(HWND window);
