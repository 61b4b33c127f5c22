// Forms and helpers shared by the dialog tests: a layout-less form with every kind of control
// the exchange knows, a form with a layout, and a scripted answerer for modal runs.
#pragma once

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <functional>

#include "dialog.h"
#include "qt_app.h"

// Dialog template ids for the test forms; registerAll registers every one but IDD_TEST_MISSING,
// which therefore names a form with no setup function.
enum : UINT {
  IDD_TEST_FORM = 5001,
  IDD_TEST_LAYOUT = 5002,
  IDD_TEST_TITLED = 5003,
  IDD_TEST_MISSING = 5999,
};

// Control ids count up from 1001 in declaration order, so IDC_DOUBLE is 1002 and IDC_INNER is
// 1016; registerAll names every one of them except IDC_UNREGISTERED.
enum : UINT {
  IDC_INT = 1001,
  IDC_DOUBLE,
  IDC_TEXT,
  IDC_CHECK,
  IDC_RADIO1,
  IDC_RADIO2,
  IDC_RADIO3,
  IDC_LABEL,
  IDC_COMBO,
  IDC_LIST,
  IDC_PROGRESS,
  IDC_GROUPED1,
  IDC_GROUPED2,
  IDC_GROUPED3,
  IDC_READONLY,
  IDC_INNER,
  IDC_UNREGISTERED = 1999,
};

namespace testforms {

// Creates a T as a child of parent, so the parent owns and deletes it, gives it the Latin-1 object
// name and places it at a fixed geometry.
template <class T>
T* place(QWidget* parent, const char* name, int x, int y, int w, int h) {
  T* widget = new T(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(x, y, w, h);
  return widget;
}

// Controls at absolute positions and no layout, as converted templates have them.
inline void setupForm(void* p) {
  // The registry passes the dialog as void*; the setup functions cast it to QDialog.
  auto* d = static_cast<QDialog*>(p);
  d->setObjectName(QStringLiteral("IDD_TEST_FORM"));
  d->resize(420, 300);
  place<QLineEdit>(d, "IDC_INT", 10, 10, 120, 30);
  place<QLineEdit>(d, "IDC_DOUBLE", 10, 45, 120, 30);
  place<QLineEdit>(d, "IDC_TEXT", 10, 80, 200, 30);
  place<QCheckBox>(d, "IDC_CHECK", 220, 10, 150, 30)->setText(QStringLiteral("Check"));
  place<QRadioButton>(d, "IDC_RADIO1", 220, 45, 60, 30)->setText(QStringLiteral("A"));
  place<QRadioButton>(d, "IDC_RADIO2", 280, 45, 60, 30)->setText(QStringLiteral("B"));
  place<QRadioButton>(d, "IDC_RADIO3", 340, 45, 60, 30)->setText(QStringLiteral("C"));
  place<QLabel>(d, "IDC_LABEL", 220, 80, 190, 30);
  place<QComboBox>(d, "IDC_COMBO", 10, 115, 120, 30)->addItems({QStringLiteral("one"), QStringLiteral("two")});
  place<QListWidget>(d, "IDC_LIST", 140, 115, 70, 60)->addItems({QStringLiteral("x"), QStringLiteral("y")});
  place<QProgressBar>(d, "IDC_PROGRESS", 220, 115, 190, 30);
  // A second radio set in a button group, inside a frame: controls are found at any depth.
  auto* box = place<QGroupBox>(d, "frame", 10, 180, 400, 60);
  // The group belongs to the dialog, not the frame, and only orders the buttons; the frame is
  // their widget parent.
  auto* group = new QButtonGroup(d);
  QRadioButton* grouped[3];
  for (int i = 0; i < 3; ++i) {
    // Gives IDC_GROUPED1 to IDC_GROUPED3, the object names registered for their ids.
    const QByteArray name = "IDC_GROUPED" + QByteArray::number(i + 1);
    grouped[i] = place<QRadioButton>(box, name.constData(), 10 + 110 * i, 20, 100, 30);
    grouped[i]->setText(QStringLiteral("G%1").arg(i + 1));
  }
  // The group's own order differs from the focus order the exchange follows.
  group->addButton(grouped[2]);
  group->addButton(grouped[0]);
  group->addButton(grouped[1]);
  auto* readOnly = place<QLineEdit>(d, "IDC_READONLY", 140, 80, 70, 30);
  // A read-only edit, so a test can see how the exchange treats a control the user cannot change.
  readOnly->setReadOnly(true);
  place<QPushButton>(d, "IDOK", 220, 250, 90, 30)->setText(QStringLiteral("OK"));
  place<QPushButton>(d, "IDCANCEL", 320, 250, 90, 30)->setText(QStringLiteral("Cancel"));
}

// One line edit and an OK button placed by a vertical layout instead of fixed geometry.
inline void setupLayoutForm(void* p) {
  auto* d = static_cast<QDialog*>(p);
  auto* layout = new QVBoxLayout(d);
  auto* edit = new QLineEdit(d);
  edit->setObjectName(QStringLiteral("IDC_TEXT"));
  layout->addWidget(edit);
  auto* ok = new QPushButton(QStringLiteral("OK"), d);
  ok->setObjectName(QStringLiteral("IDOK"));
  layout->addWidget(ok);
}

// The layout form with a window title, so a test can tell a title set by the form from one set
// elsewhere.
inline void setupTitledForm(void* p) {
  setupLayoutForm(p);
  static_cast<QDialog*>(p)->setWindowTitle(QStringLiteral("Sound"));
}

// A function-local flag makes repeated calls do nothing, so every test may call it first.
inline void registerAll() {
  static bool done = false;
  if (done) return;
  done = true;
  MfcDialogRegistry::registerDialog(IDD_TEST_FORM, &setupForm);
  MfcDialogRegistry::registerDialog(IDD_TEST_LAYOUT, &setupLayoutForm);
  MfcDialogRegistry::registerDialog(IDD_TEST_TITLED, &setupTitledForm);
  const struct {
    UINT id;
    const char* name;
  } names[] = {{IDOK, "IDOK"},
               {IDCANCEL, "IDCANCEL"},
               {IDC_INT, "IDC_INT"},
               {IDC_DOUBLE, "IDC_DOUBLE"},
               {IDC_TEXT, "IDC_TEXT"},
               {IDC_CHECK, "IDC_CHECK"},
               {IDC_RADIO1, "IDC_RADIO1"},
               {IDC_RADIO2, "IDC_RADIO2"},
               {IDC_RADIO3, "IDC_RADIO3"},
               {IDC_LABEL, "IDC_LABEL"},
               {IDC_COMBO, "IDC_COMBO"},
               {IDC_LIST, "IDC_LIST"},
               {IDC_PROGRESS, "IDC_PROGRESS"},
               {IDC_GROUPED1, "IDC_GROUPED1"},
               {IDC_GROUPED2, "IDC_GROUPED2"},
               {IDC_GROUPED3, "IDC_GROUPED3"},
               {IDC_READONLY, "IDC_READONLY"},
               {IDC_INNER, "IDC_INNER"}};
  // Each id is paired with the object name the setup functions give its widget.
  for (const auto& n : names) MfcDialogRegistry::registerControlName(n.id, n.name);
}

// Null when findControl finds nothing for the id or the widget is not a T.
template <class T>
T* control(QWidget* dialog, UINT id) {
  return qobject_cast<T*>(findControl(dialog, id));
}

// Does nothing when the id names no button.
inline void click(QWidget* dialog, UINT id) {
  if (auto* b = control<QAbstractButton>(dialog, id)) b->click();
}

// Answers every modal dialog of its lifetime; the answer sees the running Qt dialog.
class Answerer {
 public:
  // Every modal dialog goes to answer, and each call raises calls on this object, because the hook
  // captures this.
  explicit Answerer(std::function<void(QDialog*)> answer) {
    qorSetDialogAnswerer([this, answer](QDialog* d) {
      ++calls;
      answer(d);
    });
  }
  // Clears whichever hook is installed, so only one Answerer should be alive at a time.
  ~Answerer() { qorSetDialogAnswerer(nullptr); }
  int calls = 0;
};

// Answers message boxes by their standard button and keeps their texts.
struct BoxLog {
  // One entry for each box answered, in order; icons keeps the same order.
  QStringList texts;
  QList<QMessageBox::Icon> icons;
  // Buttons, title and parent are those of the last box answered.
  QMessageBox::StandardButtons buttons;
  QString title;
  QWidget* parent = nullptr;
};

// Dialogs that are not message boxes are left alone; the box is logged before the button is
// pressed, and nothing is pressed when it lacks that button.
inline void answerBox(QDialog* d, QMessageBox::StandardButton press, BoxLog* log) {
  auto* box = qobject_cast<QMessageBox*>(d);
  if (!box) return;
  if (log) {
    log->texts << box->text();
    log->icons << box->icon();
    log->buttons = box->standardButtons();
    log->title = box->windowTitle();
    log->parent = box->parentWidget();
  }
  if (QAbstractButton* b = box->button(press)) b->click();
}

}  // namespace testforms
