/*
 * Runs property pages as the tabs of one modal Qt dialog. AddPage links each page to its sheet so
 * that SetModified can refresh the Apply button. DoModal builds the window, the page widgets, the
 * tab titles and the buttons, and it routes tab changes to OnKillActive and OnSetActive. OK and
 * Apply both go through ApplyPages. Afterwards the pages are detached and the window pointers are
 * cleared.
 */
#include "property_sheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// A page inside the sheet's window: Escape on a page cancels the whole sheet instead of
// hiding the page.
class QorPageDialog : public QDialog {
 public:
  QorPageDialog(QWidget* parent, QDialog* sheet) : QDialog(parent), m_sheet(sheet) {}
  // The guarded pointer makes this do nothing once the sheet's window is gone; the page itself is
  // never hidden.
  void reject() override {
    if (m_sheet) m_sheet->reject();
  }

 private:
  QPointer<QDialog> m_sheet;
};
}  // namespace

void CPropertyPage::SetModified(BOOL changed) {
  m_bModified = changed ? 1 : 0;
  if (m_pSheet) m_pSheet->UpdateApplyButton();
}

CPropertySheet::CPropertySheet(UINT, CWnd*, UINT initialPage) : m_nActivePage((int)initialPage) {}

CPropertySheet::CPropertySheet(const char* caption, CWnd*, UINT initialPage)
    : m_strCaption(caption ? caption : ""), m_nActivePage((int)initialPage) {}

void CPropertySheet::AddPage(CPropertyPage* page) {
  if (!page) return;
  page->qorSetSheet(this);
  m_pages.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  // Any index outside the added pages, negative included, yields nullptr.
  return index >= 0 && index < (int)m_pages.size() ? m_pages[(size_t)index] : nullptr;
}

void CPropertySheet::UpdateApplyButton() {
  if (!m_pApply) return;
  bool any = false;
  // Apply stays enabled while at least one page is modified.
  for (CPropertyPage* p : m_pages) any = any || p->qorModified();
  m_pApply->setEnabled(any);
}

BOOL CPropertySheet::ApplyPages() {
  for (CPropertyPage* page : m_pages) {
    // A refused value has been shown on its page; the other pages wait for the next try.
    if (!page->UpdateData(TRUE)) return FALSE;
    // Each page is applied and cleared before the next one is checked, so pages before a refused
    // one stay applied.
    page->OnApply();
    page->qorClearModified();
    UpdateApplyButton();
  }
  return TRUE;
}

void CPropertySheet::activationChanged(int index) {
  // Reselecting the same index only calls OnSetActive. The handlers' results are ignored, so a
  // page cannot veto a switch.
  CPropertyPage* old = GetPage(m_nActivePage);
  CPropertyPage* next = GetPage(index);
  if (old && old != next) old->OnKillActive();
  m_nActivePage = index;
  if (next) next->OnSetActive();
}

int CPropertySheet::DoModal() {
  if (m_pages.empty()) return IDCANCEL;
  QDialog window;
  m_pQtDialog = &window;
  window.setWindowTitle(m_strCaption.empty() ? QStringLiteral("Properties") : qorTextFrom8Bit(m_strCaption.c_str()));
  auto* layout = new QVBoxLayout(&window);
  m_pTabs = new QTabWidget(&window);
  layout->addWidget(m_pTabs);

  for (size_t i = 0; i < m_pages.size(); ++i) {
    CPropertyPage* page = m_pages[i];
    auto* pageWidget = new QorPageDialog(m_pTabs, &window);
    page->QorBuildIn(pageWidget);
    QString title = pageWidget->windowTitle();
    if (title.isEmpty()) title = qorTextFrom8Bit(page->m_strCaption);
    if (title.isEmpty()) title = QStringLiteral("Page %1").arg(i + 1);
    // Pages sharing a template get a 1-based ordinal among themselves. With pages 0 and 2 sharing
    // one, page 2 counts ordinal 2 and its title ends in " 2".
    int sameTemplate = 0, ordinal = 0;
    for (size_t j = 0; j < m_pages.size(); ++j) {
      if (m_pages[j]->qorTemplateId() != page->qorTemplateId()) continue;
      ++sameTemplate;
      if (j <= i) ++ordinal;
    }
    // Two pages of one form (the kernel's two sound pages) must still tell apart.
    if (sameTemplate > 1) title += QStringLiteral(" %1").arg(ordinal);
    m_pTabs->addTab(pageWidget, title);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, &window);
  layout->addWidget(buttons);
  m_pApply = buttons->button(QDialogButtonBox::Apply);
  m_pApply->setEnabled(false);

  QObject::connect(m_pTabs, &QTabWidget::currentChanged, &window, [this](int index) { activationChanged(index); });
  QObject::connect(m_pApply, &QPushButton::clicked, &window, [this] { ApplyPages(); });
  QObject::connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, &window, [this, &window] {
    if (ApplyPages()) window.accept();
  });
  QObject::connect(buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, &window, &QDialog::reject);

  // An initial page out of range falls back to the first tab.
  if (m_nActivePage < 0 || m_nActivePage >= (int)m_pages.size()) m_nActivePage = 0;
  m_pTabs->setCurrentIndex(m_nActivePage);
  OnInitDialog();
  if (CPropertyPage* active = GetActivePage()) active->OnSetActive();

  const bool accepted = qorRunModal(&window) == QDialog::Accepted;
  // Tearing the window down must not read as the user switching pages.
  QObject::disconnect(m_pTabs, &QTabWidget::currentChanged, &window, nullptr);
  if (!accepted) OnClose();
  // Pages are detached whatever the result. The cleared pointers keep SetModified from reaching
  // the Apply button after the window goes out of scope.
  for (CPropertyPage* page : m_pages) page->QorDetach();
  m_pQtDialog = nullptr;
  m_pTabs = nullptr;
  m_pApply = nullptr;
  return accepted ? IDOK : IDCANCEL;
}
