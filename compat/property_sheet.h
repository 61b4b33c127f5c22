// Property sheets: dialog pages as tabs of one modal window with OK, Cancel and Apply.
#pragma once

#include <string>
#include <vector>

#include "dialog.h"

class QPushButton;
class QTabWidget;
class CPropertySheet;

class CPropertyPage : public CDialog {
 public:
  explicit CPropertyPage(UINT templateId, UINT captionId = 0) : CDialog(templateId), m_nCaptionID(captionId) {}

  virtual BOOL OnSetActive() { return TRUE; }
  virtual BOOL OnKillActive() { return TRUE; }
  virtual BOOL OnApply() { return TRUE; }
  virtual void OnReset() {}
  virtual BOOL OnCommand(uint64_t, int64_t) { return TRUE; }

  // Non-zero marks the page changed; a running sheet enables Apply while any page is.
  void SetModified(BOOL changed = TRUE);
  BOOL qorModified() const { return m_bModified; }
  CPropertySheet* qorSheet() const { return m_pSheet; }
  void qorSetSheet(CPropertySheet* sheet) { m_pSheet = sheet; }
  void qorClearModified() { m_bModified = 0; }

  UINT m_nCaptionID;  // kept, not used
  CString m_strCaption;  // tab title when the form has no window title

 private:
  int m_bModified = 0;
  CPropertySheet* m_pSheet = nullptr;
};

class CPropertySheet : public CWnd {
 public:
  CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT initialPage = 0);
  CPropertySheet(const char* caption, CWnd* parent = nullptr, UINT initialPage = 0);

  virtual int DoModal();
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual void DoDataExchange(CDataExchange*) {}
  virtual void OnClose() {}

  void AddPage(CPropertyPage* page);
  CPropertyPage* GetPage(int index) const;
  int GetPageCount() const { return (int)m_pages.size(); }
  CPropertyPage* GetActivePage() const { return GetPage(m_nActivePage); }
  int GetActiveIndex() const { return m_nActivePage; }
  // Saves and applies every page; stops at a page whose values are refused, shows it and
  // returns FALSE.
  BOOL ApplyPages();
  void UpdateApplyButton();
  QDialog* qorDialog() const { return m_pQtDialog; }

 private:
  void activationChanged(int index);

  std::vector<CPropertyPage*> m_pages;
  std::string m_strCaption;
  int m_nActivePage;
  QDialog* m_pQtDialog = nullptr;
  QTabWidget* m_pTabs = nullptr;
  QPushButton* m_pApply = nullptr;
};
