// Property sheets: tab titles, page activation, Apply and the modified flags, OK and Cancel.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "dialog_forms.h"
#include "property_sheet.h"

using namespace testforms;

namespace {
// Shared by the page and sheet overrides, which append in call order; tests clear it just before
// the part they check.
std::vector<std::string> g_log;

class Page : public CPropertyPage {
 public:
  Page(const char* name, UINT id = IDD_TEST_FORM) : CPropertyPage(id), m_name(name) {
    qorTestApp();
    registerAll();
  }
  // DDX_Text moves IDC_INT both ways; "save" is logged only when the dialog's values are read back
  // into value.
  void DoDataExchange(CDataExchange* dx) override {
    if (dx->m_bSaveAndValidate) g_log.push_back(m_name + " save");
    DDX_Text(dx, IDC_INT, value);
  }
  BOOL OnSetActive() override {
    g_log.push_back(m_name + " active");
    return TRUE;
  }
  BOOL OnKillActive() override {
    g_log.push_back(m_name + " inactive");
    // The tests expect tab changes to go ahead despite FALSE.
    return FALSE;  // ignored by the sheet
  }
  BOOL OnApply() override {
    g_log.push_back(m_name + " apply");
    return TRUE;
  }
  // Starts at 1, which the cancel test expects to survive a refused entry.
  int value = 1;
  std::string m_name;
};

class Sheet : public CPropertySheet {
 public:
  using CPropertySheet::CPropertySheet;
  BOOL OnInitDialog() override {
    g_log.push_back("sheet init");
    return TRUE;
  }
  void OnClose() override { g_log.push_back("sheet close"); }
};

// Each sheet dialog holds one tab widget and one button box, so the first found is the one meant.
QTabWidget* tabsOf(QDialog* d) { return d->findChild<QTabWidget*>(); }
QPushButton* buttonOf(QDialog* d, QDialogButtonBox::StandardButton which) {
  return d->findChild<QDialogButtonBox*>()->button(which);
}
QStringList titles(QDialog* d) {
  QStringList t;
  for (int i = 0; i < tabsOf(d)->count(); ++i) t << tabsOf(d)->tabText(i);
  return t;
}
}  // namespace

// With no pages DoModal returns IDCANCEL at once, and the answerer is never called because no
// dialog opens.
TEST(PropertySheet, WithoutPagesNothingIsShown) {
  qorTestApp();
  Answerer answerer([](QDialog*) {});
  Sheet sheet("Empty");
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(answerer.calls, 0);
  EXPECT_EQ(sheet.GetPage(0), nullptr);
  EXPECT_EQ(sheet.GetActivePage(), nullptr);
}

// Pages from the same template get their tab position as a suffix. A titled template gives its
// title, and a caption replaces the title. A sheet made from a number is titled "Properties".
TEST(PropertySheet, TabTitlesTellPagesOfOneFormApart) {
  struct Case {
    UINT template1, template2;
    const char* caption2;
    QStringList tabs;
  } cases[] = {
      {IDD_TEST_FORM, IDD_TEST_FORM, "", {QStringLiteral("Page 1 1"), QStringLiteral("Page 2 2")}},
      {IDD_TEST_TITLED, IDD_TEST_TITLED, "", {QStringLiteral("Sound 1"), QStringLiteral("Sound 2")}},
      {IDD_TEST_FORM, IDD_TEST_LAYOUT, "Grid", {QStringLiteral("Page 1"), QStringLiteral("Grid")}},
  };
  for (const Case& c : cases) {
    Page a("a", c.template1), b("b", c.template2);
    b.m_strCaption = c.caption2;
    Sheet sheet(123u);
    sheet.AddPage(&a);
    // A null page is skipped, so the count stays 2.
    sheet.AddPage(nullptr);
    sheet.AddPage(&b);
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(b.qorSheet(), &sheet);
    QStringList seen;
    QString title;
    Answerer answerer([&](QDialog* d) {
      seen = titles(d);
      title = d->windowTitle();
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(seen, c.tabs);
    EXPECT_EQ(title, QStringLiteral("Properties"));
  }
}

TEST(PropertySheet, ActivationFollowsTheTabsAndSurvivesTheRun) {
  Page a("a"), b("b");
  // Start page 5 is out of range, so the run opens on the first tab.
  Sheet sheet("Sounds", nullptr, 5);
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  EXPECT_EQ(sheet.GetPage(-1), nullptr);
  EXPECT_EQ(sheet.GetPage(2), nullptr);
  g_log.clear();
  int startTab = -1;
  QString title;
  Answerer answerer([&](QDialog* d) {
    startTab = tabsOf(d)->currentIndex();
    title = d->windowTitle();
    tabsOf(d)->setCurrentIndex(1);
    tabsOf(d)->setCurrentIndex(0);
    tabsOf(d)->setCurrentIndex(1);
    buttonOf(d, QDialogButtonBox::Cancel)->click();
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(startTab, 0);
  EXPECT_EQ(title, QStringLiteral("Sounds"));
  // Each tab change logs the old page's "inactive" before the new page's "active". Cancel logs
  // only "sheet close", with no final "inactive".
  EXPECT_EQ(g_log, (std::vector<std::string>{"sheet init", "a active", "a inactive", "b active", "b inactive",
                                             "a active", "a inactive", "b active", "sheet close"}));
  // The active page stays known after the dialog has closed.
  EXPECT_EQ(sheet.GetActivePage(), &b);

  // The next run opens on the page left active; opening there already activates it once.
  g_log.clear();
  Answerer again([&](QDialog* d) {
    startTab = tabsOf(d)->currentIndex();
    buttonOf(d, QDialogButtonBox::Cancel)->click();
  });
  sheet.DoModal();
  EXPECT_EQ(startTab, 1);
  // Opening on tab 1 activates b before OnInitDialog, then b is activated again once the tabs are
  // shown.
  EXPECT_EQ(g_log, (std::vector<std::string>{"b active", "sheet init", "b active", "sheet close"}));
}

// Apply is enabled while any page is marked modified. Clicking it saves and applies every page in
// tab order, clears the flags and disables Apply again.
TEST(PropertySheet, ApplyFollowsTheModifiedPagesAndOkAppliesAll) {
  Page a("a"), b("b");
  Sheet sheet("Sounds");
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  std::vector<bool> applyEnabled;
  Answerer answerer([&](QDialog* d) {
    QPushButton* apply = buttonOf(d, QDialogButtonBox::Apply);
    applyEnabled.push_back(apply->isEnabled());
    b.SetModified(TRUE);
    a.SetModified(TRUE);
    applyEnabled.push_back(apply->isEnabled());
    b.SetModified(FALSE);
    applyEnabled.push_back(apply->isEnabled());
    // The page at tab 1 is b, so its edit holds the value Apply must save.
    control<QLineEdit>(tabsOf(d)->widget(1), IDC_INT)->setText(QStringLiteral("22"));
    g_log.clear();
    apply->click();
    applyEnabled.push_back(apply->isEnabled());
    EXPECT_FALSE(a.qorModified());
    EXPECT_EQ(b.value, 22);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a save", "a apply", "b save", "b apply"}));
    control<QLineEdit>(tabsOf(d)->widget(0), IDC_INT)->setText(QStringLiteral("11"));
    g_log.clear();
    buttonOf(d, QDialogButtonBox::Ok)->click();
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(applyEnabled, (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(g_log, (std::vector<std::string>{"a save", "a apply", "b save", "b apply"}));
  EXPECT_EQ(a.value, 11);
  // After DoModal the page's window is gone.
  EXPECT_EQ(a.GetSafeHwnd(), nullptr);
  a.SetModified(TRUE);  // the sheet is not running: nothing to update
}

TEST(PropertySheet, CancelAppliesNothingAndARefusedValueKeepsTheSheetOpen) {
  Page a("a"), b("b");
  Sheet sheet("Sounds");
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  g_log.clear();
  QStringList messages;
  bool openAfterOk = false;
  int tabAfterOk = -1;
  Answerer answerer([&](QDialog* d) {
    // The refusal message box also reaches the answerer; confirming it returns control to the
    // sheet's callback.
    if (auto* box = qobject_cast<QMessageBox*>(d)) {
      messages << box->text();
      box->button(QMessageBox::Ok)->click();
      return;
    }
    control<QLineEdit>(tabsOf(d)->widget(0), IDC_INT)->setText(QStringLiteral("5"));
    // "five" is not a number, so b's DDX_Text refuses it when OK saves the pages.
    control<QLineEdit>(tabsOf(d)->widget(1), IDC_INT)->setText(QStringLiteral("five"));
    buttonOf(d, QDialogButtonBox::Ok)->click();
    openAfterOk = d->isVisible();
    tabAfterOk = tabsOf(d)->currentIndex();
    buttonOf(d, QDialogButtonBox::Cancel)->click();
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_TRUE(openAfterOk);
  // The sheet switches to the page holding the refused field and stays open.
  EXPECT_EQ(tabAfterOk, 1);  // the refused field is shown
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("\"five\"")));
  EXPECT_EQ(b.value, 1);
  EXPECT_EQ(g_log.back(), "sheet close");
  // b was never applied, so only Cancel closed the sheet.
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "b apply"), 0);
}
