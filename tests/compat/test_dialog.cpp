// Dialog registry, modal and modeless runs, wiring, timers and the owner window.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMainWindow>
#include <QPaintEvent>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

#include "dialog_decorator.h"
#include "dialog_forms.h"
#include "test_capture.h"

using namespace testforms;

namespace {
// Each test constructs one first, so that the test application exists and registerAll has
// registered the test forms before any CDialog or QDialog is built.
struct Ready {
  Ready() {
    qorTestApp();
    registerAll();
  }
};

// Records its hooks and exchanges the three text fields.
class FormDialog : public CDialog {
 public:
  explicit FormDialog(UINT id = IDD_TEST_FORM) : CDialog(id) {}
  // The text written here never shows: the modal test finds "member" in IDC_TEXT, because the load
  // exchange runs after this hook.
  BOOL OnInitDialog() override {
    log.push_back("init");
    // Overwritten by the load exchange that follows.
    SetDlgItemTextA(IDC_TEXT, "from init");
    return TRUE;
  }
  // The logged direction gives the run's order of hooks; the modal test expects init, load, save.
  // DDX_Text turns the IDC_INT field into the int member, so " 42 " is saved as 42.
  void DoDataExchange(CDataExchange* dx) override {
    log.push_back(dx->m_bSaveAndValidate ? "save" : "load");
    DDX_Text(dx, IDC_INT, number);
    DDX_Text(dx, IDC_TEXT, text);
  }
  void OnPaint() override { ++paints; }
  void OnTimer(uint64_t id) override { timers.push_back(id); }

  // These starting values are what the first load exchange puts into the fields, 7 and "member".
  int number = 7;
  CString text = "member";
  int paints = 0;
  std::vector<std::string> log;
  // Each OnTimer call adds its id here, so the timer tests can see which ids fired and how often.
  std::vector<uint64_t> timers;
};

QDialog* g_decorated = nullptr;
bool g_decoratedWhileHidden = false;
// Installed as the dialog decorator: it records the QDialog it was given and whether that dialog
// was still hidden at the time.
void recordDecoration(void* d) {
  g_decorated = static_cast<QDialog*>(d);
  g_decoratedWhileHidden = !g_decorated->isVisible();
}
}  // namespace

// Registering id 4001 three times leaves the last non-null name, so a null name does not erase the
// one before. findControl finds 4001 inside the "frame" child and returns null for unregistered
// ids and for a null form.
TEST(DialogRegistry, KeepsTheLastNameAndFindsControlsAtAnyDepth) {
  Ready ready;
  MfcDialogRegistry::registerControlName(4001, "first");
  MfcDialogRegistry::registerControlName(4001, "IDC_GROUPED2");
  MfcDialogRegistry::registerControlName(4001, nullptr);
  EXPECT_STREQ(MfcDialogRegistry::controlName(4001), "IDC_GROUPED2");
  EXPECT_EQ(MfcDialogRegistry::controlName(4002), nullptr);
  EXPECT_EQ(MfcDialogRegistry::setupFor(IDD_TEST_MISSING), nullptr);

  QDialog form;
  setupForm(&form);
  QWidget* inner = findControl(&form, 4001);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->parentWidget()->objectName(), QStringLiteral("frame"));
  EXPECT_EQ(findControl(&form, IDC_UNREGISTERED), nullptr);
  EXPECT_EQ(findControl(nullptr, IDC_INT), nullptr);
}

TEST(Dialog, MissingFormIsReportedAndNothingRuns) {
  Ready ready;
  Answerer answerer([](QDialog*) {});
  FormDialog dialog(IDD_TEST_MISSING);
  qortest::StreamCapture console(stderr);
  // DoModal and Create each print the not-found line, so the same line appears twice. No hook
  // runs, the Answerer is never called and no handle is left.
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.Create(0u), FALSE);
  EXPECT_EQ(console.Take(),
            "QOR: разметка диалога 5999 не найдена\nQOR: разметка диалога 5999 не найдена\n");
  EXPECT_EQ(answerer.calls, 0);
  EXPECT_TRUE(dialog.log.empty());
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
}

TEST(Dialog, ModalRunBuildsDecoratesExchangesAndDetaches) {
  Ready ready;
  // Set before the run and cleared after it, so that later tests do not record their dialogs here.
  qor_set_dialog_decorator(&recordDecoration);
  FormDialog dialog;
  QDialog* seen = nullptr;
  Answerer answerer([&](QDialog* d) {
    seen = d;
    // During the run the handle is the live QDialog itself.
    EXPECT_EQ(dialog.GetSafeHwnd(), static_cast<HWND>(d));
    // The members overwrote what OnInitDialog wrote.
    EXPECT_EQ(control<QLineEdit>(d, IDC_TEXT)->text(), QStringLiteral("member"));
    EXPECT_EQ(control<QLineEdit>(d, IDC_INT)->text(), QStringLiteral("7"));
    // The spaces around 42 test that the save still parses the number.
    control<QLineEdit>(d, IDC_INT)->setText(QStringLiteral(" 42 "));
    control<QLineEdit>(d, IDC_TEXT)->setText(QStringLiteral("typed"));
    // A paint event sent straight to the QDialog is expected to reach OnPaint.
    QPaintEvent paint(d->rect());
    QCoreApplication::sendEvent(d, &paint);
    click(d, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  qor_set_dialog_decorator(nullptr);
  EXPECT_EQ(g_decorated, seen);
  // The decorator got the same dialog the Answerer saw, and got it before it was shown.
  EXPECT_TRUE(g_decoratedWhileHidden);
  EXPECT_EQ(dialog.number, 42);
  EXPECT_EQ(dialog.text, "typed");
  EXPECT_EQ(dialog.log, (std::vector<std::string>{"init", "load", "save"}));
  EXPECT_GE(dialog.paints, 1);
  // After the run the object is detached again and has no handle.
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);

  // Every run builds a new form from the members the last run saved.
  Answerer again([](QDialog* d) {
    EXPECT_EQ(control<QLineEdit>(d, IDC_INT)->text(), QStringLiteral("42"));
    // Cancel ends the second run without a save, so number stays 42.
    click(d, IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.number, 42);
}

TEST(Dialog, EveryWayOfEndingGivesItsResult) {
  Ready ready;
  struct Case {
    const char* name;
    std::function<void(CDialog&, QDialog*)> end;
    int result;
  } cases[] = {
      {"EndDialog(IDOK)", [](CDialog& c, QDialog*) { c.EndDialog(IDOK); }, IDOK},
      {"EndDialog(IDCANCEL)", [](CDialog& c, QDialog*) { c.EndDialog(IDCANCEL); }, IDCANCEL},
      {"EndDialog(7)", [](CDialog& c, QDialog*) { c.EndDialog(7); }, IDCANCEL},
      {"Escape", [](CDialog&, QDialog* d) {
         // Escape sent as a key press is expected to end the run like Cancel.
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QCoreApplication::sendEvent(d, &esc);
       }, IDCANCEL},
      {"title-bar close", [](CDialog&, QDialog* d) { d->close(); }, IDCANCEL},
      {"left open", [](CDialog&, QDialog*) {}, IDCANCEL},
  };
  // Each case gets a fresh dialog and Answerer. The name is streamed into a failure message to say
  // which way of ending failed. The table expects EndDialog(7) and a dialog left open both to come
  // back as IDCANCEL.
  for (const Case& c : cases) {
    FormDialog dialog;
    Answerer answerer([&](QDialog* d) { c.end(dialog, d); });
    EXPECT_EQ(dialog.DoModal(), c.result) << c.name;
  }
}

// The overrides do not call the base, so nothing closes the dialog. Escape and the Cancel button
// both reach OnCancel (2), the title-bar close reaches OnClose (1), and only EndDialog(IDOK) ends
// the run.
TEST(Dialog, OverriddenCancelAndCloseRunInsteadOfClosing) {
  Ready ready;
  class Stubborn : public FormDialog {
   public:
    void OnCancel() override { ++cancels; }
    void OnClose() override { ++closes; }
    int cancels = 0, closes = 0;
  } dialog;
  bool stillOpen = false;
  Answerer answerer([&](QDialog* d) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(d, &esc);
    d->close();
    click(d, IDCANCEL);
    stillOpen = d->isVisible();
    dialog.EndDialog(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(dialog.cancels, 2);
  EXPECT_EQ(dialog.closes, 1);
}

TEST(Dialog, MessageMapCommandsReachButtonsFieldsAndListsButNotLabels) {
  Ready ready;
  class Wired : public FormDialog {
   public:
    // Entries go in for every kind of control and for an unregistered id. Only check, text, combo
    // and list are expected in hits. The IDOK entry is not expected even though OK is clicked, and
    // neither are the label's link or the unregistered id.
    void QorBuildMessageMap(MfcMessageMap& map) override {
      map.commands[IDOK] = [this] { hits.push_back("ok entry"); };
      map.commands[IDC_CHECK] = [this] { hits.push_back("check"); };
      map.commands[IDC_TEXT] = [this] { hits.push_back("text"); };
      map.commands[IDC_COMBO] = [this] { hits.push_back("combo"); };
      map.commands[IDC_LIST] = [this] { hits.push_back("list"); };
      map.commands[IDC_LABEL] = [this] { hits.push_back("label"); };
      map.commands[IDC_UNREGISTERED] = [this] { hits.push_back("nowhere"); };
    }
    std::vector<std::string> hits;
  } dialog;
  Answerer answerer([&](QDialog* d) {
    click(d, IDC_CHECK);
    auto* text = control<QLineEdit>(d, IDC_TEXT);
    text->setFocus();
    // A key typed into the focused text field is what fires its command.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(text, &key);
    emit control<QComboBox>(d, IDC_COMBO)->activated(1);
    auto* list = control<QListWidget>(d, IDC_LIST);
    emit list->itemClicked(list->item(0));
    emit control<QLabel>(d, IDC_LABEL)->linkActivated(QString());
    click(d, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.hits, (std::vector<std::string>{"check", "text", "combo", "list"}));
}

TEST(Dialog, TimersRunInModalDialogsAndReplaceTheirId) {
  Ready ready;
  FormDialog dialog;
  // Before a dialog exists, SetTimer returns 0 and KillTimer fails.
  EXPECT_EQ(dialog.SetTimer(3, 10, nullptr), 0u);  // no window yet
  EXPECT_EQ(dialog.KillTimer(3), FALSE);
  Answerer answerer([&](QDialog* d) {
    (void)d;
    EXPECT_EQ(dialog.SetTimer(5, 100000, nullptr), 5u);
    // The same id started again replaces the 100000 ms timer. At 5 ms, three ticks come in before
    // the wait gives up.
    EXPECT_EQ(dialog.SetTimer(5, 5, nullptr), 5u);  // replaces the slow one
    EXPECT_TRUE(qorWaitUntil([&] { return dialog.timers.size() >= 3; }));
    EXPECT_EQ(dialog.KillTimer(5), TRUE);
    // A second kill of an id that has already stopped returns FALSE.
    EXPECT_EQ(dialog.KillTimer(5), FALSE);
    const size_t fired = dialog.timers.size();
    // The predicate is never true, so this only pumps events for 40 ms. An unchanged count proves
    // timer 5 stopped.
    qorWaitUntil([] { return false; }, 40);
    EXPECT_EQ(dialog.timers.size(), fired);
    // Timer 6 is started just before Cancel, so it can only fire if the detach leaves it running.
    dialog.SetTimer(6, 5, nullptr);
    click(d, IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  for (uint64_t id : dialog.timers) EXPECT_EQ(id, 5u);
  // The detach stopped timer 6 with its dialog.
  qorWaitUntil([] { return false; }, 30);
  EXPECT_EQ(std::count(dialog.timers.begin(), dialog.timers.end(), 6u), 0);
}

TEST(Dialog, ModelessWindowOpensOnceAndIsDestroyedLater) {
  Ready ready;
  FormDialog dialog(0);
  EXPECT_EQ(dialog.Create(IDD_TEST_FORM), TRUE);
  // QPointer turns null when the QDialog is deleted, which the checks further down rely on.
  QPointer<QDialog> window = dialog.qorDialog();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  // A second Create reuses the open window instead of building another.
  EXPECT_EQ(dialog.Create(0u), TRUE);
  EXPECT_EQ(dialog.qorDialog(), window.data());
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);  // one Qt dialog at a time

  EXPECT_EQ(dialog.SetTimer(1, 5, nullptr), 1u);
  EXPECT_TRUE(qorWaitUntil([&] { return !dialog.timers.empty(); }));

  // OK saves and hides; the window stays until DestroyWindow.
  control<QLineEdit>(window, IDC_INT)->setText(QStringLiteral("13"));
  // OK in a modeless dialog saves 13 into number and hides the window, but does not delete it.
  click(window, IDOK);
  EXPECT_EQ(dialog.number, 13);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window);

  dialog.DestroyWindow();
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
  // Deletion after DestroyWindow is deferred, so posted deferred deletes must be delivered before
  // the QPointer turns null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());

  // Create with id 0 uses the id given before.
  EXPECT_EQ(dialog.Create(0u), TRUE);
  EXPECT_NE(dialog.qorDialog(), nullptr);
  window = dialog.qorDialog();
}

// The QPointer is checked without delivering deferred deletes, so leaving the scope deletes the
// window at once.
TEST(Dialog, DestroyingTheObjectDeletesItsModelessWindow) {
  Ready ready;
  QPointer<QDialog> window;
  {
    FormDialog dialog;
    dialog.Create(0u);
    window = dialog.qorDialog();
    ASSERT_TRUE(window);
  }
  EXPECT_TRUE(window.isNull());
}

TEST(Dialog, WrappersOutliveTheirFormSafely) {
  Ready ready;
  FormDialog dialog;
  CWndCtrl* before = dialog.GetDlgItem(IDC_INT);
  // A wrapper asked for before any Qt dialog exists has no widget.
  EXPECT_EQ(before->qorWidget(), nullptr);  // no Qt dialog yet: stays empty
  CWndCtrl* kept = nullptr;
  Answerer answerer([&](QDialog*) {
    kept = dialog.GetDlgItem(IDC_TEXT);
    // Within one run, the same id gives back the same wrapper.
    EXPECT_EQ(dialog.GetDlgItem(IDC_TEXT), kept);
    EXPECT_NE(kept->qorWidget(), nullptr);
    CWndCtrl* none = dialog.GetDlgItem(IDC_UNREGISTERED);
    ASSERT_NE(none, nullptr);
    // An unregistered id still gives a wrapper. Its calls do nothing, and GetWindowTextA returns 0
    // and writes an empty string.
    none->EnableWindow(FALSE);
    none->SetWindowTextA("x");
    char buffer[8] = "junk";
    EXPECT_EQ(none->GetWindowTextA(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    dialog.EndDialog(IDOK);
  });
  dialog.DoModal();
  ASSERT_NE(kept, nullptr);
  // After the run, the kept wrapper has lost its widget, and its calls still return empty or do
  // nothing.
  EXPECT_EQ(kept->qorWidget(), nullptr);
  char buffer[8] = "junk";
  EXPECT_EQ(kept->GetWindowTextA(buffer, sizeof buffer), 0);
  kept->SetWindowTextA("ignored");
}

TEST(Dialog, OwnerWindowIsTheFirstVisibleNonDialogWindow) {
  Ready ready;
  // With no window shown there is no owner. A shown QDialog does not count, but a shown
  // QMainWindow does.
  EXPECT_EQ(qorOwnerWindow(), nullptr);
  QDialog other;
  other.show();
  EXPECT_EQ(qorOwnerWindow(), nullptr);  // dialogs never own
  QMainWindow main;
  main.show();
  EXPECT_EQ(qorOwnerWindow(), &main);

  FormDialog dialog;
  QWidget* parent = nullptr;
  bool window = false;
  Answerer answerer([&](QDialog* d) {
    parent = d->parentWidget();
    window = d->isWindow();
    click(d, IDCANCEL);
  });
  dialog.DoModal();
  // The modal dialog is parented to the main window yet stays a top-level window.
  EXPECT_EQ(parent, &main);
  EXPECT_TRUE(window);
}
