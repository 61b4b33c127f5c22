// Controls and data exchange: texts in both directions, numbers refused with a message naming
// the field, range checks, check boxes, radio sets, fonts and drawing into controls.
#include <gtest/gtest.h>

#include <QPixmap>
#include <QPlainTextEdit>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

#include "common_dialogs.h"
#include "dialog_forms.h"
#include "qori18n.h"

using namespace testforms;

namespace {
// A modeless form whose exchange each test writes.
class Exchange : public CDialog {
 public:
  // Sets up the application and registers the test forms before CDialog uses IDD_TEST_FORM.
  Exchange() : CDialog(IDD_TEST_FORM) {
    qorTestApp();
    registerAll();
  }
  // Runs whatever exchange the test has set. With none set, UpdateData moves nothing.
  void DoDataExchange(CDataExchange* dx) override {
    if (exchange) exchange(dx);
  }
  // Creates the form modeless, so the test can drive its controls directly, and returns the
  // underlying Qt dialog.
  QDialog* open() {
    Create(0u);
    return qorDialog();
  }
  std::function<void(CDataExchange*)> exchange;
};

// Saves the form and collects the texts of the message boxes it shows.
struct SaveResult {
  BOOL ok;
  QStringList messages;
};

// Each message box shown during the save is answered with Ok and its text is kept. ok is the
// result of UpdateData(TRUE).
SaveResult save(CDialog& dialog) {
  BoxLog log;
  Answerer answerer([&](QDialog* d) { answerBox(d, QMessageBox::Ok, &log); });
  const BOOL ok = dialog.UpdateData(TRUE);
  return {ok, log.texts};
}
}  // namespace

TEST(DialogText, PathsWithAnyCharactersSurviveTheRoundTrip) {
  Exchange dialog;
  const QString path = QString::fromUtf8("/tmp/Проект №1/naïve «東京» ✓ 😀.quz");
  // The path is held as UTF-8 bytes, both in a CString and in a fixed char buffer.
  CString member = qorTextTo8Bit(path).constData();
  char buffer[128];
  std::strcpy(buffer, member);
  dialog.exchange = [&](CDataExchange* dx) {
    DDX_Text(dx, IDC_TEXT, member);
    DDX_Text(dx, IDC_READONLY, buffer, (int)sizeof buffer);
  };
  // Opening loads both members into the fields as Unicode text.
  QDialog* d = dialog.open();
  EXPECT_EQ(control<QLineEdit>(d, IDC_TEXT)->text(), path);
  EXPECT_EQ(control<QLineEdit>(d, IDC_READONLY)->text(), path);
  // Clearing the members first shows that saving writes them back.
  member = "";
  buffer[0] = 0;
  ASSERT_TRUE(save(dialog).ok);
  EXPECT_EQ(QByteArray(member.GetString()), path.toUtf8());
  EXPECT_EQ(QByteArray(buffer), path.toUtf8());

  dialog.SetDlgItemTextA(IDC_TEXT, member);
  char copy[128];
  // GetDlgItemTextA returns the number of bytes copied, which is the UTF-8 length of the path.
  EXPECT_EQ(dialog.GetDlgItemTextA(IDC_TEXT, copy, (int)sizeof copy), (int)path.toUtf8().size());
  EXPECT_EQ(QByteArray(copy), path.toUtf8());
  dialog.SetWindowTextA(member);
  EXPECT_EQ(d->windowTitle(), path);

  // Bytes that are not UTF-8 come from the suite's CP1251 files.
  dialog.GetDlgItem(IDC_TEXT)->SetWindowTextA("\xCF\xF0\xEE\xE5\xEA\xF2 \xB9\xA8");
  EXPECT_EQ(control<QLineEdit>(d, IDC_TEXT)->text(), QString::fromUtf8("Проект №Ё"));
}

TEST(DialogText, CopiesAreCutToTheBufferWithoutSplittingCharacters) {
  Exchange dialog;
  QDialog* d = dialog.open();
  CWndCtrl* text = dialog.GetDlgItem(IDC_TEXT);
  control<QLineEdit>(d, IDC_TEXT)->setText(QStringLiteral("twelve chars"));
  char buffer[32];
  // Size 5 leaves room for four bytes plus the terminator, so 4 is returned.
  EXPECT_EQ(text->GetWindowTextA(buffer, 5), 4);
  EXPECT_STREQ(buffer, "twel");
  EXPECT_EQ(text->GetWindowTextA(buffer, 20), 12);
  EXPECT_STREQ(buffer, "twelve chars");
  std::strcpy(buffer, "kept");
  // Size 0 writes nothing, not even a terminator. A null buffer returns 0.
  EXPECT_EQ(text->GetWindowTextA(buffer, 0), 0);
  EXPECT_STREQ(buffer, "kept");
  EXPECT_EQ(text->GetWindowTextA(nullptr, 10), 0);

  control<QLineEdit>(d, IDC_TEXT)->setText(QString::fromUtf8("ёжик"));
  // "ё" and "ж" take two UTF-8 bytes each. Size 4 allows three bytes, so only "ё" fits.
  EXPECT_EQ(text->GetWindowTextA(buffer, 4), 2);  // three bytes would cut "ж" in half
  EXPECT_STREQ(buffer, "ё");

  // A four-byte character is not split either; CP1251 bytes are cut where asked.
  EXPECT_EQ(qorCut8Bit("a\xF0\x9F\x98\x80", 5, 4), 1);
  EXPECT_EQ(qorCut8Bit("ab\xB9\xAB", 4, 2), 2);
  EXPECT_EQ(qorCut8Bit("\xE0\xE1\xE2", 3, 2), 2);

  CString member;
  // DDV_MaxChars follows DDX_Text and checks the member that was just read.
  dialog.exchange = [&](CDataExchange* dx) {
    DDX_Text(dx, IDC_TEXT, member);
    DDV_MaxChars(dx, member, 3);
  };
  control<QLineEdit>(d, IDC_TEXT)->setText(QStringLiteral("sixsix"));
  // Saving longer text leaves the member cut to three characters.
  save(dialog);
  EXPECT_EQ(member, "six");
  member = "sixsix";
  // Loading shows the member without applying the limit.
  dialog.UpdateData(FALSE);
  EXPECT_EQ(member, "sixsix");
}

TEST(DialogExchange, WholeNumbersAreReadOrRefusedNamingTheField) {
  Exchange dialog;
  int number = -5;
  double other = 2.0;
  // IDC_INT is read before IDC_DOUBLE, so a refused integer also stops the double from being
  // taken.
  dialog.exchange = [&](CDataExchange* dx) {
    DDX_Text(dx, IDC_INT, number);
    DDX_Text(dx, IDC_DOUBLE, other);
  };
  QDialog* d = dialog.open();
  const struct {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {" 42 ", true, 42},       {"-2147483648", true, INT_MIN}, {"+7", true, 7},   {"4 2", false, 0},
      {"0x10", false, 0},       {"1e3", false, 0},              {"2147483648", false, 0}, {"", false, 0},
      {"12abc", false, 0},      {"1.0", false, 0},
  };
  // Accepted: surrounding spaces, a plus sign and INT_MIN. Refused: an inner space, hex, an
  // exponent, overflow past INT_MAX, empty text, trailing letters and a decimal point. Both
  // members are reset before each case so that any kept value shows.
  for (const auto& c : cases) {
    number = -5;
    other = 2.0;
    control<QLineEdit>(d, IDC_INT)->setText(QString::fromUtf8(c.text));
    control<QLineEdit>(d, IDC_DOUBLE)->setText(QStringLiteral("3.5"));
    const SaveResult r = save(dialog);
    EXPECT_EQ(r.ok != 0, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(number, c.value) << c.text;
      EXPECT_EQ(other, 3.5);
      EXPECT_TRUE(r.messages.isEmpty());
    } else {
      // The member keeps its value and the fields after it are not taken either.
      EXPECT_EQ(number, -5) << c.text;
      EXPECT_EQ(other, 2.0) << c.text;
      ASSERT_EQ(r.messages.size(), 1) << c.text;
      // With no label, the message names the field by its control ID.
      EXPECT_TRUE(r.messages[0].contains(QStringLiteral("IDC_INT"))) << r.messages[0].toStdString();
    }
  }

  // A label that names the field gives the message its name.
  auto* label = new QLabel(QStringLiteral("&Cell count:"), d);
  label->setBuddy(control<QLineEdit>(d, IDC_INT));
  control<QLineEdit>(d, IDC_INT)->setText(QStringLiteral("many"));
  const SaveResult r = save(dialog);
  ASSERT_EQ(r.messages.size(), 1);
  EXPECT_EQ(r.messages[0], QStringLiteral("Field \"Cell count\": \"many\" is not a whole number from -2147483648 to 2147483647."));
}

TEST(DialogExchange, DecimalNumbersNeedAPointAndComeBackExactly) {
  Exchange dialog;
  double value = 9.0;
  float single = 9.0f;
  dialog.exchange = [&](CDataExchange* dx) {
    DDX_Text(dx, IDC_DOUBLE, value);
    // A float member in IDC_INT follows the same parsing rules but within its own range.
    DDX_Text(dx, IDC_INT, single);
  };
  QDialog* d = dialog.open();
  auto* field = control<QLineEdit>(d, IDC_DOUBLE);
  control<QLineEdit>(d, IDC_INT)->setText(QStringLiteral("1"));
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"1.5", true, 1.5}, {" -2e-3 ", true, -0.002}, {"1,5", false, 0}, {"1,500", false, 0},
               {"", false, 0},     {"nan", false, 0},        {"inf", false, 0},  {"1.5.2", false, 0}};
  // A decimal point is the only accepted separator, so commas are refused, as are nan, inf, a
  // second point and empty text. Surrounding spaces and exponents are accepted.
  for (const auto& c : cases) {
    value = 9.0;
    field->setText(QString::fromUtf8(c.text));
    const SaveResult r = save(dialog);
    EXPECT_EQ(r.ok != 0, c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 9.0) << c.text;
    EXPECT_EQ(r.messages.size(), c.ok ? 0 : 1) << c.text;
  }

  // What a dialog shows and takes back unchanged is the member itself, not six digits of it.
  for (double v : {0.1, 1.0 / 3.0, 1e9 + 1.0, 2.5e-12, 1.5, 1e-5, 123456789.0}) {
    // Loading writes enough digits for the saved value to read back as the identical double,
    // including values with no short decimal form.
    value = v;
    dialog.UpdateData(FALSE);
    value = 0;
    ASSERT_TRUE(save(dialog).ok);
    EXPECT_EQ(value, v) << field->text().toStdString();
  }
  value = 1.5;
  single = 0.1f;
  dialog.UpdateData(FALSE);
  // Short values show in their shortest form. A float shows its own shortest digits, "0.1", not
  // the double expansion of 0.1f.
  EXPECT_EQ(field->text(), QStringLiteral("1.5"));
  EXPECT_EQ(control<QLineEdit>(d, IDC_INT)->text(), QStringLiteral("0.1"));
  value = 1e-5;
  dialog.UpdateData(FALSE);
  // Small values use exponent form with at least two exponent digits.
  EXPECT_EQ(field->text(), QStringLiteral("1e-05"));

  // 1e39 is beyond the largest float, so the float member refuses it.
  control<QLineEdit>(d, IDC_INT)->setText(QStringLiteral("1e39"));
  EXPECT_FALSE(save(dialog).ok);
}

TEST(DialogExchange, UnsignedAndLongUseTheSignedView) {
  Exchange dialog;
  unsigned u = 0;
  long l = 0;
  dialog.exchange = [&](CDataExchange* dx) {
    DDX_Text(dx, IDC_INT, u);
    DDX_Text(dx, IDC_DOUBLE, l);
  };
  QDialog* d = dialog.open();
  control<QLineEdit>(d, IDC_INT)->setText(QStringLiteral("-1"));
  control<QLineEdit>(d, IDC_DOUBLE)->setText(QStringLiteral("-77"));
  // "-1" is read through the signed view and stored in the unsigned member as 4294967295.
  ASSERT_TRUE(save(dialog).ok);
  EXPECT_EQ(u, 4294967295u);
  EXPECT_EQ(l, -77);
  dialog.UpdateData(FALSE);
  // Loading shows the unsigned member as signed again.
  EXPECT_EQ(control<QLineEdit>(d, IDC_INT)->text(), QStringLiteral("-1"));
  control<QLineEdit>(d, IDC_INT)->setText(QStringLiteral("3000000000"));
  // 3000000000 is outside the signed 32-bit range, so it is refused and u keeps its value.
  EXPECT_FALSE(save(dialog).ok);
  EXPECT_EQ(u, 4294967295u);
}

TEST(DialogExchange, RangeChecksKeepTheDialogOpenUntilTheValueFits) {
  qorTestApp();
  registerAll();
  class Ranged : public CDialog {
   public:
    Ranged() : CDialog(IDD_TEST_FORM) {}
    void DoDataExchange(CDataExchange* dx) override {
      DDX_Text(dx, IDC_INT, count);
      // Each DDV check follows its DDX and tests the value just read.
      DDV_MinMaxInt(dx, count, 1, 10);
      DDX_Text(dx, IDC_DOUBLE, size);
      DDV_MinMaxDouble(dx, size, 0.5, 2.5);
    }
    int count = 3;
    double size = 1.0;
  } dialog;
  QStringList messages;
  std::vector<bool> openAfterOk;
  // One callback answers both the form and each range message box it raises.
  Answerer answerer([&](QDialog* d) {
    if (auto* box = qobject_cast<QMessageBox*>(d)) {
      messages << box->text();
      box->button(QMessageBox::Ok)->click();
      return;
    }
    // The first try fails on count 11, which is above 10. The second passes count 10 but fails on
    // size 2.6, which is above 2.5. The third passes both and closes the dialog. Each failure
    // leaves the dialog visible.
    const char* tries[][2] = {{"11", "1"}, {"10", "2.6"}, {"10", "2.5"}};
    for (const auto& t : tries) {
      control<QLineEdit>(d, IDC_INT)->setText(QString::fromLatin1(t[0]));
      control<QLineEdit>(d, IDC_DOUBLE)->setText(QString::fromLatin1(t[1]));
      click(d, IDOK);
      openAfterOk.push_back(d->isVisible());
    }
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(openAfterOk, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(messages, (QStringList{QStringLiteral("Field \"IDC_INT\": enter a whole number from 1 to 10."),
                                   QStringLiteral("Field \"IDC_DOUBLE\": enter a number from 0.5 to 2.5.")}));
  // The final values are the last accepted ones, equal to the upper bounds, so the bounds are
  // inclusive.
  EXPECT_EQ(dialog.count, 10);
  EXPECT_EQ(dialog.size, 2.5);

  // Loading never checks.
  CDataExchange load(&dialog, FALSE);
  // A loading exchange (FALSE) skips range checks, even for 99.
  DDV_MinMaxInt(&load, 99, 1, 10);
  EXPECT_FALSE(load.m_bFailed);
}

TEST(DialogExchange, ChecksAndRadioSets) {
  Exchange dialog;
  int check = 1, radio = 2, grouped = 1;
  dialog.exchange = [&](CDataExchange* dx) {
    DDX_Check(dx, IDC_CHECK, check);
    // DDX_Radio uses a zero-based index, so 2 checks the third button.
    DDX_Radio(dx, IDC_RADIO1, radio);
    DDX_Radio(dx, IDC_GROUPED1, grouped);
  };
  QDialog* d = dialog.open();
  auto* c = control<QAbstractButton>(d, IDC_CHECK);
  auto* r3 = control<QAbstractButton>(d, IDC_RADIO3);
  auto* g2 = control<QAbstractButton>(d, IDC_GROUPED2);
  EXPECT_TRUE(c->isChecked());
  EXPECT_TRUE(r3->isChecked());
  // Grouped buttons count in focus order (G1, G2, G3), not in the group's own order.
  EXPECT_TRUE(g2->isChecked());

  c->setChecked(false);
  control<QAbstractButton>(d, IDC_RADIO1)->setChecked(true);
  control<QAbstractButton>(d, IDC_GROUPED3)->setChecked(true);
  ASSERT_TRUE(save(dialog).ok);
  EXPECT_EQ(check, 0);
  EXPECT_EQ(radio, 0);
  // Checking G3 gives index 2.
  EXPECT_EQ(grouped, 2);

  // Nothing checked: consecutive buttons leave the member, a group gives -1.
  radio = -1;
  grouped = -1;
  // Loading -1 clears every button in both sets.
  dialog.UpdateData(FALSE);
  for (UINT id : {IDC_RADIO1, IDC_RADIO2, IDC_RADIO3, IDC_GROUPED1, IDC_GROUPED2, IDC_GROUPED3})
    EXPECT_FALSE(control<QAbstractButton>(d, id)->isChecked()) << id;
  // The group stays exclusive even with nothing checked.
  EXPECT_TRUE(control<QAbstractButton>(d, IDC_GROUPED1)->group()->exclusive());
  radio = 1;
  grouped = 1;
  // With nothing checked, a consecutive set leaves radio at 1, while a grouped set writes -1.
  ASSERT_TRUE(save(dialog).ok);
  EXPECT_EQ(radio, 1);
  EXPECT_EQ(grouped, -1);
}

TEST(DialogControls, DisplayOnlyTextsFollowTheInterfaceLanguage) {
  Exchange dialog;
  QDialog* d = dialog.open();
  // Switches the interface to Russian. The setting goes back to English at the end of the test.
  qori18n::setSetting(qori18n::LangRussian);
  qori18n::install();
  ASSERT_TRUE(qori18n::russian());
  auto* edit = control<QLineEdit>(d, IDC_TEXT);
  const struct {
    std::function<void()> prepare;
    UINT id;
    bool translated;
  } cases[] = {
      {[&] { edit->setEnabled(false); }, IDC_TEXT, true},
      {[&] { edit->setEnabled(true); }, IDC_TEXT, false},
      {[] {}, IDC_READONLY, true},
      {[] {}, IDC_LABEL, true},
      {[] {}, IDC_CHECK, false},
  };
  // Display-only texts (a disabled edit, a read-only edit and a label) are translated. An enabled
  // edit and a check box show the text as given.
  for (const auto& c : cases) {
    c.prepare();
    dialog.SetDlgItemTextA(c.id, "Cancel");
    QString shown = widgetText(findControl(d, c.id));
    EXPECT_EQ(shown, c.translated ? QString::fromUtf8("Отмена") : QStringLiteral("Cancel")) << c.id;
  }
  dialog.SetWindowTextA("Cancel");
  // The window title is not translated.
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Cancel"));
  qori18n::setSetting(qori18n::LangEnglish);
}

TEST(DialogControls, FontsProgressAndDrawing) {
  Exchange dialog;
  CProgressCtrl progress;
  // DDX_Control binds progress to the form's widget when the dialog opens.
  dialog.exchange = [&](CDataExchange* dx) { DDX_Control(dx, IDC_PROGRESS, progress); };
  QDialog* d = dialog.open();
  EXPECT_EQ(progress.qorWidget(), findControl(d, IDC_PROGRESS));
  progress.SetPos(40);
  // SetPos returns the previous position.
  EXPECT_EQ(progress.SetPos(60), 40);
  EXPECT_EQ(control<QProgressBar>(d, IDC_PROGRESS)->value(), 60);
  CProgressCtrl notABar;
  notABar.qorSetWidget(findControl(d, IDC_TEXT));
  // A widget that is not a progress bar takes no position, and SetPos returns 0.
  EXPECT_EQ(notABar.SetPos(5), 0);

  CFont font;
  LOGFONTA lf{};
  lf.lfHeight = -12;
  lf.lfWeight = 700;
  std::strcpy(lf.lfFaceName, "Courier New");
  // Height -12 gives a 12 px size, and "Courier New" becomes a monospace family list.
  font.CreateFontIndirect(&lf);
  dialog.GetDlgItem(IDC_TEXT)->SetFont(&font);
  const QFont f = findControl(d, IDC_TEXT)->font();
  EXPECT_EQ(f.families(), (QStringList{QStringLiteral("JetBrains Mono"), QStringLiteral("Consolas"), QStringLiteral("Courier New")}));
  EXPECT_EQ(f.pixelSize(), 12);
  EXPECT_EQ(f.styleHint(), QFont::Monospace);
  EXPECT_TRUE(f.bold());

  // Drawing shows only in a label, and only once the context is released.
  auto* label = control<QLabel>(d, IDC_LABEL);
  CDC* dc = dialog.GetDlgItem(IDC_LABEL)->GetDC();
  ASSERT_NE(dc, nullptr);
  dc->FillSolidRect(0, 0, 5, 5, RGB(255, 0, 0));
  EXPECT_TRUE(label->pixmap().isNull());
  dialog.GetDlgItem(IDC_LABEL)->ReleaseDC(dc);
  ASSERT_FALSE(label->pixmap().isNull());
  // The pixmap covers the whole label, and the red uses its themed fill colour.
  EXPECT_EQ(label->pixmap().size(), label->size());
  EXPECT_EQ(label->pixmap().toImage().pixelColor(2, 2), themed(RGB(255, 0, 0), QorColorFill));

  auto* edit = control<QLineEdit>(d, IDC_TEXT);
  edit->setText(QStringLiteral("same"));
  CDC* other = dialog.GetDlgItem(IDC_TEXT)->GetDC();
  other->FillSolidRect(0, 0, 5, 5, RGB(255, 0, 0));
  // Drawing into an edit and releasing the context leaves the edit's text unchanged.
  dialog.GetDlgItem(IDC_TEXT)->ReleaseDC(other);
  EXPECT_EQ(edit->text(), QStringLiteral("same"));
  // A control ID that is not on the form has no context.
  EXPECT_EQ(dialog.GetDlgItem(IDC_UNREGISTERED)->GetDC(), nullptr);
}
