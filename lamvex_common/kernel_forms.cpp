/*
 * Builds the Qt widget trees of the kernel's dialog forms from tables of kind, object name,
 * geometry and text, then sets each form's tab order and connects slots by name. Dialog code
 * reaches a control by its numeric id, and controlNames pairs each id with a widget object name. A
 * form must therefore give a widget the name registered for the id its dialog exchanges, so
 * several forms reuse names taken from other forms for unrelated fields. QorInstallKernelDialogs
 * registers each form's setup function and the id-to-name table with MfcDialogRegistry once per
 * process.
 */
#include "kernel_forms.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "dialog.h"
#include "qori18n.h"

namespace {

// One widget of a layout-less form, in creation order.
enum Kind { Group, Label, Edit, Plain, Check, Button, DefaultButton };
// The name may be null while a table is being built; the block form fills in its row names before
// building.
struct Widget {
  Kind kind;
  const char* name;
  int x, y, w, h;
  const char* text;
};

// The size is fixed by making the minimum and maximum equal. The object name is set only when
// unset, so a name the caller gave wins. Children made after this inherit the 8-point font.
void begin(QDialog* dialog, const char* name, int w, int h, const char* title) {
  if (dialog->objectName().isEmpty()) dialog->setObjectName(QString::fromLatin1(name));
  dialog->resize(w, h);
  dialog->setMinimumSize(w, h);
  dialog->setMaximumSize(w, h);
  dialog->setWindowTitle(QString::fromLatin1(title));
  QFont font = dialog->font();
  font.setPointSize(8);
  dialog->setFont(font);
}

// Every value field of the kernel's forms is read-only: the forms show, the dialogs decide.
QWidget* make(QDialog* dialog, const Widget& w) {
  // A null text becomes an empty string.
  const QString text = QString::fromLatin1(w.text ? w.text : "");
  QWidget* made = nullptr;
  switch (w.kind) {
    case Group: made = new QGroupBox(text, dialog); break;
    case Label: {
      auto* label = new QLabel(text, dialog);
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      made = label;
      break;
    }
    case Edit: {
      auto* edit = new QLineEdit(dialog);
      edit->setReadOnly(true);
      made = edit;
      break;
    }
    case Plain: {
      auto* edit = new QPlainTextEdit(dialog);
      edit->setReadOnly(true);
      edit->setLineWrapMode(QPlainTextEdit::NoWrap);
      made = edit;
      break;
    }
    case Check: {
      auto* box = new QCheckBox(text, dialog);
      // Check boxes are disabled: DDX_Check can still show the state, but the user cannot change
      // it.
      box->setEnabled(false);
      made = box;
      break;
    }
    case Button:
    case DefaultButton: {
      auto* button = new QPushButton(text, dialog);
      // Auto-default is off on every button, so Enter triggers only the one DefaultButton.
      button->setAutoDefault(false);
      if (w.kind == DefaultButton) button->setDefault(true);
      made = button;
      break;
    }
  }
  // This name is what the id-to-name table resolves to.
  made->setObjectName(QString::fromLatin1(w.name));
  made->setGeometry(w.x, w.y, w.w, w.h);
  return made;
}

// Widgets are created in table order, so later entries stack above earlier siblings.
void build(QDialog* dialog, const std::vector<Widget>& widgets) {
  for (const Widget& w : widgets) make(dialog, w);
}

// Names that are not found are skipped and the chain joins the ones around them: A, missing, B
// gives A → B. Only direct children of the dialog are searched.
void tabOrder(QDialog* dialog, const std::vector<std::string>& names) {
  QWidget* previous = nullptr;
  for (const std::string& n : names) {
    QWidget* w = dialog->findChild<QWidget*>(QString::fromStdString(n), Qt::FindDirectChildrenOnly);
    if (!w) continue;
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

// Example: ("IDC_QORBLOCKDY", 2, 4) gives DY2, DY3 and DY4; it is empty when first > last.
std::vector<std::string> numbered(const char* stem, int first, int last) {
  std::vector<std::string> names;
  for (int i = first; i <= last; ++i) names.push_back(stem + std::to_string(i));
  return names;
}

template <class T>
void append(std::vector<T>& to, const std::vector<T>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

// The IDC_QORBLOCK… names here hold statistics fields because ids 1022 to 1031 are registered to
// them. For example, DX7 (1022) is "Xsize / Wavelenght", XMINBTEXT (1026) is NumNode and DY6
// (1031) is Accuracy.
void Ui_IDD_QOR_STATISTICS::setupUi(QDialog* dialog) {
  begin(dialog, "IDD_QOR_STATISTICS", 606, 444, "Statistics");
  build(dialog, {
                    {Group, "IDC_STATIC_39", 118, 230, 170, 28, nullptr},
                    {Label, "IDC_STATIC_38", 124, 236, 62, 16, "Accuracy  :"},
                    {Edit, "IDC_QORBLOCKDY6", 188, 234, 94, 20, nullptr},
                    {Edit, "IDC_QORBLOCKDY5", 64, 412, 220, 20, nullptr},
                    {Label, "IDC_STATIC_37", 12, 414, 50, 16, "Topology"},
                    {Edit, "IDC_QORBLOCKDY4", 386, 380, 98, 20, nullptr},
                    {Group, "IDC_STATIC_36", 380, 362, 110, 48, "Data Format"},
                    {Edit, "IDC_QORBLOCKDY3", 64, 390, 220, 20, nullptr},
                    {Label, "IDC_STATIC_35", 12, 392, 50, 16, "Field"},
                    {Group, "IDC_STATIC_34", 205, 188, 83, 40, "Memory   MB"},
                    {Edit, "IDC_QORBLOCKDY2", 211, 204, 71, 20, nullptr},
                    {Edit, "IDC_QORBLOCKXMINBTEXT", 124, 204, 71, 20, nullptr},
                    {Group, "IDC_STATIC_33", 118, 188, 83, 40, "NumNode"},
                    {Group, "IDC_STATIC_32", 12, 260, 408, 84, "Calculated value"},
                    {Edit, "IDC_QORBLOCKDX10", 330, 318, 82, 20, nullptr},
                    {Label, "IDC_STATIC_31", 214, 320, 108, 16, "Time / T"},
                    {Label, "IDC_STATIC_30", 214, 298, 108, 16, "Time / t0"},
                    {Label, "IDC_STATIC_29", 18, 320, 108, 16, "Ysize / Wavelenght"},
                    {Label, "IDC_STATIC_28", 18, 298, 108, 16, "Xsize / Wavelenght"},
                    {Edit, "IDC_QORBLOCKDX9", 330, 296, 82, 20, nullptr},
                    {Edit, "IDC_QORBLOCKDX8", 128, 318, 76, 20, nullptr},
                    {Edit, "IDC_QORBLOCKDX7", 128, 296, 76, 20, nullptr},
                    {Label, "IDC_STATIC_27", 214, 276, 108, 16, "T / t0"},
                    {Label, "IDC_STATIC_26", 18, 276, 108, 16, "Wavelenght / Delta"},
                    {Label, "IDC_STATIC_25", 12, 370, 50, 16, "Signal"},
                    {Group, "IDC_STATIC_24", 6, 352, 490, 86, "Output"},
                    {Label, "IDC_STATIC_23", 440, 226, 40, 16, "Block"},
                    {Group, "IDC_STATIC_22", 432, 208, 168, 74, "Topology"},
                    {Group, "IDC_STATIC_21", 118, 146, 170, 40, "Wavelenght"},
                    {Group, "IDC_STATIC_20", 18, 198, 88, 52, "Angle"},
                    {Label, "IDC_STATIC_19", 300, 220, 24, 16, "max"},
                    {Label, "IDC_STATIC_18", 300, 194, 24, 16, "min"},
                    {Group, "IDC_STATIC_17", 294, 176, 126, 74, "Y size"},
                    {Label, "IDC_STATIC_16", 300, 142, 24, 16, "max"},
                    {Label, "IDC_STATIC_15", 300, 116, 24, 16, "min"},
                    {Group, "IDC_STATIC_14", 294, 98, 126, 74, "X size"},
                    {Label, "IDC_STATIC_13", 300, 64, 24, 16, "max"},
                    {Label, "IDC_STATIC_12", 300, 38, 24, 16, "min"},
                    {Group, "IDC_STATIC_11", 294, 20, 126, 74, "Time"},
                    {Group, "IDC_STATIC_10", 6, 6, 420, 344, "Parameters"},
                    {Group, "IDC_STATIC_9", 118, 20, 170, 40, "Delta - space discr"},
                    {Group, "IDC_STATIC_8", 118, 104, 170, 40, "Frequence"},
                    {Group, "IDC_STATIC_7", 18, 90, 88, 52, "Time"},
                    {Group, "IDC_STATIC_6", 18, 144, 88, 52, "Frequence"},
                    {Group, "IDC_STATIC_5", 12, 20, 100, 236, "Unit"},
                    {Group, "IDC_STATIC_4", 18, 36, 88, 52, "Long"},
                    {Group, "IDC_STATIC_3", 118, 62, 170, 40, "t0 - time discr"},
                    {Group, "IDC_STATIC_2", 432, 6, 168, 74, "Step"},
                    {Group, "IDC_STATIC", 432, 84, 168, 120, "Error message"},
                    {Check, "IDC_QORSTATISTICSTOPOLOGYOUT", 292, 392, 84, 20, "Topology"},
                    {Check, "IDC_QORSTATISTICSFIELDOUT", 292, 368, 84, 20, "Field"},
                    {Edit, "IDC_QORSTATISTICSNBLOCK", 484, 224, 108, 20, nullptr},
                    {Plain, "IDC_QORSTATISTICSERRORMESSAGE", 440, 100, 152, 96, nullptr},
                    {Edit, "IDC_QORSTATISTICSNSTEP", 440, 22, 152, 20, nullptr},
                    {Edit, "IDC_QORSTATISTICSFILEOUT", 64, 368, 220, 20, nullptr},
                    {Edit, "IDC_QORSTATISTICST2", 330, 274, 82, 20, nullptr},
                    {Edit, "IDC_QORSTATISTICSWAVELENGHTDELT", 128, 274, 76, 20, nullptr},
                    {Edit, "IDC_QORSTATISTICSYMAX", 326, 218, 88, 20, nullptr},
                    {Edit, "IDC_QORSTATISTICSYMIN", 326, 192, 88, 20, nullptr},
                    {Edit, "IDC_QORSTATISTICSXMAX", 326, 140, 88, 20, nullptr},
                    {Edit, "IDC_QORSTATISTICSXMIN", 326, 114, 88, 20, nullptr},
                    {Edit, "IDC_QORSTATISTICSTMAX", 326, 62, 88, 20, nullptr},
                    {Edit, "IDC_QORSTATISTICSTMIN", 326, 36, 88, 20, nullptr},
                    {Edit, "IDC_QORSTATISTICSWAVELENGHT", 124, 162, 158, 20, nullptr},
                    {Edit, "IDC_QORSTATISTICSFREQ", 124, 120, 158, 20, nullptr},
                    {Edit, "IDC_QORSTATISTICST0", 124, 78, 158, 20, nullptr},
                    {Edit, "IDC_QORSTATISTICSDELTA", 124, 36, 158, 20, nullptr},
                    {Plain, "IDC_QORSTATISTICSANGLEUNIT", 24, 216, 76, 26, nullptr},
                    {Plain, "IDC_QORSTATISTICSFREQUNIT", 24, 162, 76, 26, nullptr},
                    {Plain, "IDC_QORSTATISTICSTIMEUNIT", 24, 108, 76, 26, nullptr},
                    {Plain, "IDC_QORSTATISTICSLONGUNIT", 24, 54, 76, 26, nullptr},
                    {Button, "IDC_QORSTATISTICSCALCTIME", 502, 354, 98, 24, "Calc. time..."},
                    {Button, "IDC_QORSTATISTICSVIEWBLOCKLIST2", 440, 250, 152, 24, "View block list"},
                    {Button, "IDC_QORSTATISTICSNEXTSTEP", 518, 48, 74, 24, "Next"},
                    {Button, "IDC_QORSTATISTICSPREVSTEP", 440, 48, 72, 24, "Prev."},
                    {Button, "IDCANCEL", 502, 384, 98, 24, "Cancel"},
                    {DefaultButton, "IDOK", 502, 414, 98, 24, "OK"},
                });
  // Buttons come first in the tab order, then the fields in id order, then the IDC_QORBLOCK…
  // fields.
  std::vector<std::string> order = {"IDOK",
                                    "IDCANCEL",
                                    "IDC_QORSTATISTICSPREVSTEP",
                                    "IDC_QORSTATISTICSNEXTSTEP",
                                    "IDC_QORSTATISTICSVIEWBLOCKLIST2",
                                    "IDC_QORSTATISTICSCALCTIME",
                                    "IDC_QORSTATISTICSLONGUNIT",
                                    "IDC_QORSTATISTICSTIMEUNIT",
                                    "IDC_QORSTATISTICSFREQUNIT",
                                    "IDC_QORSTATISTICSANGLEUNIT",
                                    "IDC_QORSTATISTICSDELTA",
                                    "IDC_QORSTATISTICST0",
                                    "IDC_QORSTATISTICSFREQ",
                                    "IDC_QORSTATISTICSWAVELENGHT",
                                    "IDC_QORSTATISTICSTMIN",
                                    "IDC_QORSTATISTICSTMAX",
                                    "IDC_QORSTATISTICSXMIN",
                                    "IDC_QORSTATISTICSXMAX",
                                    "IDC_QORSTATISTICSYMIN",
                                    "IDC_QORSTATISTICSYMAX",
                                    "IDC_QORSTATISTICSWAVELENGHTDELT",
                                    "IDC_QORSTATISTICST2",
                                    "IDC_QORSTATISTICSFILEOUT",
                                    "IDC_QORSTATISTICSNSTEP",
                                    "IDC_QORSTATISTICSERRORMESSAGE",
                                    "IDC_QORSTATISTICSNBLOCK",
                                    "IDC_QORSTATISTICSFIELDOUT",
                                    "IDC_QORSTATISTICSTOPOLOGYOUT"};
  append(order, numbered("IDC_QORBLOCKDX", 7, 10));
  order.push_back("IDC_QORBLOCKXMINBTEXT");
  append(order, numbered("IDC_QORBLOCKDY", 2, 6));
  tabOrder(dialog, order);
  QMetaObject::connectSlotsByName(dialog);
}

// Most names on this form come from the statistics table, chosen for their ids: ST0 (1002) is the
// block number and NBLOCK (1016) is the first Y row.
void Ui_IDD_QOR_KVH_TOPBLOCK::setupUi(QDialog* dialog) {
  begin(dialog, "IDD_QOR_KVH_TOPBLOCK", 606, 293, "Block");
  std::vector<Widget> w = {
      {Plain, "IDC_QORBLOCKMEMORY1", 298, 38, 76, 24, nullptr},
      {Group, "IDC_STATIC_21", 292, 22, 88, 44, "Memory MB"},
      {Group, "IDC_STATIC_20", 138, 256, 118, 28, nullptr},
      {Group, "IDC_STATIC_19", 262, 222, 118, 28, nullptr},
      {Group, "IDC_STATIC_18", 262, 256, 118, 28, nullptr},
      {Group, "IDC_STATIC_17", 138, 222, 118, 28, nullptr},
      {Edit, "IDC_QORBLOCKYMAXBTEXT", 268, 248, 52, 16, nullptr},
      {Edit, "IDC_QORBLOCKYMINBTEXT", 268, 214, 52, 16, nullptr},
      {Edit, "IDC_QORBLOCKXMAXBTEXT", 144, 248, 52, 16, nullptr},
      {Edit, "IDC_QORBLOCKXMINBTEXT", 144, 214, 52, 16, nullptr},
      {Label, "IDC_STATIC_16", 262, 136, 22, 16, "Vy:"},
      {Label, "IDC_STATIC_15", 144, 136, 22, 16, "Vx:"},
      {Edit, "IDC_QORBLOCKNTYPE", 318, 182, 56, 20, nullptr},
      {Group, "IDC_STATIC_14", 312, 166, 68, 44, "nType"},
      {Group, "IDC_STATIC_13", 242, 166, 66, 44, "nPoint"},
      {Edit, "IDC_QORBLOCKNPOINTXY", 248, 182, 54, 20, nullptr},
  };
  // The point columns: rows 10 down to 2 of "Y", then of "X", as the table of the form lists them.
  for (int i = 10; i >= 2; --i) w.push_back({Edit, nullptr, 500, 38 + 24 * (i - 1), 88, 20, nullptr});
  // Row i sits at y = 38 + 24·(i−1): row 2 at 62 and row 10 at 254. Row 1, at 38, comes from the
  // second table.
  for (int i = 10; i >= 2; --i) w.push_back({Edit, nullptr, 392, 38 + 24 * (i - 1), 88, 20, nullptr});
  // Listed from row 10 down to row 2, in the same order as the rows were pushed.
  static const char* const yNames[] = {"IDC_QORBLOCKDY10", "IDC_QORBLOCKDY9", "IDC_QORBLOCKDY8",
                                       "IDC_QORBLOCKDY7",  "IDC_QORBLOCKDY6", "IDC_QORBLOCKDY5",
                                       "IDC_QORBLOCKDY4",  "IDC_QORBLOCKDY3", "IDC_QORBLOCKDY2"};
  // Rows 2 to 6 carry statistics names because ids 1017 to 1021 are registered to them and the
  // dialog's X column expects those ids there.
  static const char* const xNames[] = {"IDC_QORBLOCKDX10",
                                       "IDC_QORBLOCKDX9",
                                       "IDC_QORBLOCKDX8",
                                       "IDC_QORBLOCKDX7",
                                       "IDC_QORSTATISTICST2",
                                       "IDC_QORSTATISTICSWAVELENGHTDELT",
                                       "IDC_QORSTATISTICSTOPOLOGYOUT",
                                       "IDC_QORSTATISTICSFIELDOUT",
                                       "IDC_QORSTATISTICSFILEOUT"};
  // The 16 fixed widgets come first, so the Y rows are entries 16 to 24 and the X rows 25 to 33.
  for (int i = 0; i < 9; ++i) {
    w[16 + i].name = yNames[i];
    w[25 + i].name = xNames[i];
  }
  // The buttons keep names for their ids, not their captions: PREVSTEP (6) reads "Next",
  // VIEWBLOCKLIST2 (5) reads "Previous" and ID_QORBLOCKBUTTONNEXT2 (4) reads "Cancel".
  std::vector<Widget> rest = {
      {Group, "IDC_STATIC_12", 494, 22, 100, 262, "Y"},
      {Edit, "IDC_QORSTATISTICSNBLOCK", 500, 38, 88, 20, nullptr},
      {Group, "IDC_STATIC_11", 386, 22, 104, 262, "X"},
      {Edit, "IDC_QORSTATISTICSWAVELENGHT", 392, 38, 88, 20, nullptr},
      {Edit, "IDC_QORSTATISTICSANGLEUNIT", 286, 134, 88, 20, nullptr},
      {Group, "IDC_STATIC_10", 138, 166, 100, 44, "Angular speed"},
      {Edit, "IDC_QORSTATISTICSYMAX", 144, 182, 88, 20, nullptr},
      {Group, "IDC_STATIC_9", 138, 118, 242, 44, "Linear speed"},
      {Edit, "IDC_QORSTATISTICSYMIN", 168, 134, 90, 20, nullptr},
      {Edit, "IDC_QORSTATISTICSXMAX", 324, 260, 52, 20, nullptr},
      {Edit, "IDC_QORSTATISTICSXMIN", 324, 226, 52, 20, nullptr},
      {Edit, "IDC_QORSTATISTICSTMAX", 200, 260, 52, 20, nullptr},
      {Edit, "IDC_QORSTATISTICSTMIN", 200, 226, 52, 20, nullptr},
      {Group, "IDC_STATIC_8", 138, 70, 242, 44, "Expression for eps"},
      {Plain, "IDC_QORSTATISTICSDELTA", 144, 86, 230, 24, nullptr},
      {Group, "IDC_STATIC_7", 138, 22, 150, 44, "Type"},
      {Button, "IDC_QORSTATISTICSPREVSTEP", 68, 204, 58, 24, "Next"},
      {Button, "IDC_QORSTATISTICSVIEWBLOCKLIST2", 6, 204, 58, 24, "Previous"},
      {Group, "IDC_STATIC_6", 12, 70, 108, 36, "X0"},
      {Group, "IDC_STATIC_5", 6, 54, 120, 96, "Displacement"},
      {Group, "IDC_STATIC_4", 6, 6, 120, 44, "Number"},
      {Group, "IDC_STATIC_3", 6, 154, 120, 44, "LongUnit"},
      {Group, "IDC_STATIC_2", 132, 6, 468, 282, "Block"},
      {Group, "IDC_STATIC", 12, 108, 108, 36, "Y0"},
      {Plain, "IDC_QORSTATISTICSTIMEUNIT", 144, 38, 138, 24, nullptr},
      {Edit, "IDC_QORSTATISTICSFREQ", 12, 170, 108, 20, nullptr},
      {Edit, "IDC_QORSTATISTICSFREQUNIT", 18, 122, 96, 18, nullptr},
      {Edit, "IDC_QORSTATISTICSLONGUNIT", 18, 84, 96, 18, nullptr},
      {Edit, "IDC_QORSTATISTICST0", 12, 22, 108, 20, nullptr},
      {Button, "ID_QORBLOCKBUTTONNEXT2", 6, 234, 58, 24, "Cancel"},
      {DefaultButton, "IDOK", 68, 234, 58, 24, "OK"},
  };
  append(w, rest);
  build(dialog, w);
  // OK and Cancel come first, then the fields; the point rows follow in id order rather than
  // position.
  std::vector<std::string> order = {"IDOK",
                                    "ID_QORBLOCKBUTTONNEXT2",
                                    "IDC_QORSTATISTICST0",
                                    "IDC_QORSTATISTICSLONGUNIT",
                                    "IDC_QORSTATISTICSFREQUNIT",
                                    "IDC_QORSTATISTICSFREQ",
                                    "IDC_QORSTATISTICSTIMEUNIT",
                                    "IDC_QORSTATISTICSVIEWBLOCKLIST2",
                                    "IDC_QORSTATISTICSPREVSTEP",
                                    "IDC_QORSTATISTICSDELTA",
                                    "IDC_QORSTATISTICSTMIN",
                                    "IDC_QORSTATISTICSTMAX",
                                    "IDC_QORSTATISTICSXMIN",
                                    "IDC_QORSTATISTICSXMAX",
                                    "IDC_QORSTATISTICSYMIN",
                                    "IDC_QORSTATISTICSYMAX",
                                    "IDC_QORSTATISTICSANGLEUNIT",
                                    "IDC_QORSTATISTICSWAVELENGHT",
                                    "IDC_QORSTATISTICSNBLOCK",
                                    "IDC_QORSTATISTICSFILEOUT",
                                    "IDC_QORSTATISTICSFIELDOUT",
                                    "IDC_QORSTATISTICSTOPOLOGYOUT",
                                    "IDC_QORSTATISTICSWAVELENGHTDELT",
                                    "IDC_QORSTATISTICST2"};
  append(order, numbered("IDC_QORBLOCKDX", 7, 10));
  append(order, numbered("IDC_QORBLOCKDY", 2, 10));
  append(order, {"IDC_QORBLOCKNPOINTXY", "IDC_QORBLOCKNTYPE", "IDC_QORBLOCKXMINBTEXT", "IDC_QORBLOCKXMAXBTEXT",
                 "IDC_QORBLOCKYMINBTEXT", "IDC_QORBLOCKYMAXBTEXT", "IDC_QORBLOCKMEMORY1"});
  tabOrder(dialog, order);
  QMetaObject::connectSlotsByName(dialog);
}

void Ui_IDD_QOR_CONFIG_OUTFFORMAT::setupUi(QDialog* dialog) {
  // Each edit carries the name registered for one format id: TOPOLOGYOUT (1019) is time steps, T2
  // (1021) current time, WAVELENGHTDELT (1020) block, DX7 and DX8 (1022, 1023) falling and
  // scattering, DX9 (1024) field.
  begin(dialog, "IDD_QOR_CONFIG_OUTFFORMAT", 554, 141, "Set format for output data file");
  build(dialog, {
                    {Edit, "IDC_QORBLOCKDX9", 11, 96, 96, 24, nullptr},
                    {Group, "IDC_STATIC_7", 2, 83, 114, 47, "Field"},
                    {Group, "IDC_STATIC_6", 2, 2, 536, 75, "Signal"},
                    {Button, "IDCANCEL", 338, 107, 93, 23, "Set default"},
                    {Group, "IDC_STATIC_5", 420, 18, 113, 49, "Scattering - double"},
                    {Group, "IDC_STATIC_4", 300, 18, 113, 49, "Falling - double"},
                    {Group, "IDC_STATIC_3", 218, 18, 75, 49, "Block - int"},
                    {Group, "IDC_STATIC_2", 105, 18, 105, 49, "Current time - double"},
                    {Group, "IDC_STATIC", 8, 18, 90, 49, "Time discret - int"},
                    {DefaultButton, "IDOK", 443, 107, 90, 23, "OK"},
                    {Edit, "IDC_QORBLOCKDX8", 428, 34, 98, 24, nullptr},
                    {Edit, "IDC_QORBLOCKDX7", 308, 34, 98, 24, nullptr},
                    {Edit, "IDC_QORSTATISTICSWAVELENGHTDELT", 225, 34, 60, 24, nullptr},
                    {Edit, "IDC_QORSTATISTICST2", 113, 34, 90, 24, nullptr},
                    {Edit, "IDC_QORSTATISTICSTOPOLOGYOUT", 15, 34, 75, 24, nullptr},
                });
  // The formats are the one place of these forms where the user types.
  for (QLineEdit* e : dialog->findChildren<QLineEdit*>()) e->setReadOnly(false);
  // Follows the fields left to right along the signal row, then the buttons, then the field
  // format.
  tabOrder(dialog, {"IDC_QORSTATISTICSTOPOLOGYOUT", "IDC_QORSTATISTICST2", "IDC_QORSTATISTICSWAVELENGHTDELT",
                    "IDC_QORBLOCKDX7", "IDC_QORBLOCKDX8", "IDOK", "IDCANCEL", "IDC_QORBLOCKDX9"});
  QMetaObject::connectSlotsByName(dialog);
}

// The about form of each kernel program: the same widgets, its own name, version and year.
namespace {
#if QOR_KERNEL_H
// The build's kernel macro picks which program's title, version and notice the about form shows.
const char* const kAboutTitle = "Lamvex H analyzer";
const char* const kAboutVersion = "Lamvex H analyzer Version 4.1";
const char* const kAboutNotice = "Copyright (C) 2004 QOR Suite team";
#else
const char* const kAboutTitle = "Lamvex X analyzer";
const char* const kAboutVersion = "Lamvex X analyzer Version 1.0";
const char* const kAboutNotice = "Copyright (C) 2003 QOR Suite team";
#endif
}  // namespace

void Ui_IDD_ABOUTBOX::setupUi(QDialog* dialog) {
  begin(dialog, "IDD_ABOUTBOX", 326, 137, kAboutTitle);
  build(dialog, {
                    {Label, "IDC_STATIC_4", 60, 16, 179, 13, kAboutVersion},
                    {Label, "IDC_QOR_DOCLINK", 60, 112, 240, 16, nullptr},
                    {Label, "IDC_STATIC_3", 77, 81, 159, 13, "<a href=\"https://example.org\">example.org</a>"},
                    {Edit, "IDC_QORBLOCKDX10", 62, 39, 243, 20, nullptr},
                    {DefaultButton, "IDOK", 267, 81, 48, 23, "OK"},
                    {Label, "IDC_STATIC_2", 60, 63, 179, 13, kAboutNotice},
                    {Label, "IDC_STATIC", 17, 28, 30, 33, nullptr},
                });
  // Lets the label's link open in the system browser rather than only raising a signal.
  if (auto* link = dialog->findChild<QLabel*>(QStringLiteral("IDC_STATIC_3"))) link->setOpenExternalLinks(true);
  tabOrder(dialog, {"IDOK", "IDC_QORBLOCKDX10"});
  QMetaObject::connectSlotsByName(dialog);
}

void Ui_IDD_QOR_SOUND_MELODY1::setupUi(QDialog* dialog) {
  begin(dialog, "IDD_QOR_SOUND_MELODY1", 638, 271, "Melody");
  // Disabled, so the page text is shown but cannot be edited; it is registered for id 1024.
  auto* pageText = new QLineEdit(dialog);
  pageText->setObjectName(QStringLiteral("IDC_QORBLOCKDX9"));
  pageText->setGeometry(531, 11, 96, 182);
  pageText->setEnabled(false);
  // Left edges of the 12 note columns. The first column also has row heights of its own.
  static const int groupX[12] = {0, 44, 87, 131, 174, 218, 261, 305, 348, 392, 437, 480};
  static const int radioX[12] = {8, 51, 95, 138, 182, 225, 269, 312, 356, 399, 444, 488};
  static const int rowY[13] = {29, 47, 65, 83, 101, 119, 137, 154, 172, 190, 208, 226, 244};
  static const int rowYFirst[13] = {31, 49, 67, 85, 102, 120, 138, 156, 174, 192, 210, 228, 245};
  static const char* const captions[13] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B", "End"};
  static const char* const firstColumn[13] = {"IDC_QORBLOCKDX8", "IDC_QORBLOCKXMINBTEXT", "IDC_QORBLOCKDY2",
                                              "IDC_QORBLOCKDY3", "IDC_QORBLOCKDY4",       "IDC_QORBLOCKDY5",
                                              "IDC_QORBLOCKDY6", "IDC_QORBLOCKDY7",       "IDC_QORBLOCKDY8",
                                              "IDC_QORBLOCKDY9", "IDC_QORBLOCKDY10",      "IDC_QORBLOCKNPOINTXY",
                                              "IDC_QorSoundEffects_Sound97"};
  std::vector<QWidget*> columns[12];
  // Columns are built right to left and rows bottom to top. Inserting at the front leaves each
  // column vector in C-to-End order for the tab chain.
  for (int k = 12; k >= 1; --k) {
    auto* box = new QGroupBox(QStringLiteral("Note"), dialog);
    // The group boxes are named IDC_STATIC_2 to IDC_STATIC_13, and each button group gets an odd
    // number from 1 to 23.
    box->setObjectName(QStringLiteral("IDC_STATIC_%1").arg(k + 1));
    box->setGeometry(groupX[k - 1], 5, 45, 263);
    auto* group = new QButtonGroup(dialog);
    group->setObjectName(QStringLiteral("buttonGroup_%1").arg(2 * k - 1));
    // Each column is its own exclusive group, so one note per column can be chosen.
    group->setExclusive(true);
    for (int r = 12; r >= 0; --r) {
      auto* radio = new QRadioButton(QString::fromLatin1(captions[r]), dialog);
      if (r == 12) {
        // The end of the melody: the dictionary's "End" is the graph viewers' command, a direction
        // in Russian ("to the end").
        radio->setText(qori18n::tr("Конец", "End"));
        radio->setProperty("qorNoTranslate", true);
      }
      // In columns 2 to 12, row r is named Sound(98 + 13·(k−2) + r): column 2's C is Sound98 and
      // column 12's End is Sound240. Column 1 uses names whose registered ids start its radio
      // group at 1023.
      radio->setObjectName(k == 1 ? QString::fromLatin1(firstColumn[r])
                                  : QStringLiteral("IDC_QorSoundEffects_Sound%1").arg(98 + 13 * (k - 2) + r));
      radio->setGeometry(radioX[k - 1], k == 1 ? rowYFirst[r] : rowY[r], 32, 20);
      group->addButton(radio);
      columns[k - 1].insert(columns[k - 1].begin(), radio);
    }
  }
  auto* intervalBox = new QGroupBox(QStringLiteral("Interval ms"), dialog);
  intervalBox->setObjectName(QStringLiteral("IDC_STATIC"));
  intervalBox->setGeometry(525, 219, 71, 49);
  auto* interval = new QLineEdit(dialog);
  interval->setObjectName(QStringLiteral("IDC_QORBLOCKDX7"));
  interval->setGeometry(533, 239, 53, 23);
  // Tab order: the interval, then each column from C to End, left to right, then the page text.
  QWidget* previous = interval;
  for (auto& column : columns)
    for (QWidget* radio : column) {
      QWidget::setTabOrder(previous, radio);
      previous = radio;
    }
  QWidget::setTabOrder(previous, pageText);
  QMetaObject::connectSlotsByName(dialog);
}

// The report area takes most of the form, above a row of three buttons.
void Ui_IDD_QOR_CALCTIME::setupUi(QDialog* dialog) {
  begin(dialog, "IDD_QOR_CALCTIME", 810, 553, "Calculation time");
  build(dialog, {
                    {DefaultButton, "IDOK", 713, 520, 90, 23, "Close"},
                    {Button, "IDC_QORCALCTIMEEXPORT", 105, 520, 113, 23, "Export to TXT..."},
                    {Button, "IDC_QORCALCTIMEREFRESH", 8, 520, 90, 23, "Refresh"},
                    {Plain, "IDC_QORCALCTIMETEXT", 8, 8, 795, 501, nullptr},
                });
  // The report over a row of buttons, in a layout: as a loose form the dialog layer would stretch
  // the whole form to the buttons' height and push the row under a scroll bar on a small screen.
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(8, 8, 8, 8);
  // A stretch factor of 1 gives the report all the spare height.
  column->addWidget(dialog->findChild<QWidget*>(QStringLiteral("IDC_QORCALCTIMETEXT")), 1);
  auto* row = new QHBoxLayout;
  for (const char* name : {"IDC_QORCALCTIMEREFRESH", "IDC_QORCALCTIMEEXPORT"})
    row->addWidget(dialog->findChild<QWidget*>(QString::fromLatin1(name)));
  // The stretch pushes Close to the right edge, apart from Refresh and Export.
  row->addStretch(1);
  row->addWidget(dialog->findChild<QWidget*>(QStringLiteral("IDOK")));
  column->addLayout(row);
  tabOrder(dialog, {"IDC_QORCALCTIMETEXT", "IDC_QORCALCTIMEREFRESH", "IDC_QORCALCTIMEEXPORT", "IDOK"});
  QMetaObject::connectSlotsByName(dialog);
}

namespace {

// The registry takes a plain function of a void pointer. The form object only builds the widgets
// and is dropped afterwards.
template <class Form>
void setupForm(void* dialog) {
  Form form;
  form.setupUi(static_cast<QDialog*>(dialog));
}

// The id-to-name table: dialog code names a control by id, and the registry finds the widget of
// this name.
std::vector<std::pair<unsigned, std::string>> controlNames() {
  std::vector<std::pair<unsigned, std::string>> t = {
      {2, "IDCANCEL"},
      {4, "ID_QORBLOCKBUTTONNEXT2"},
      {5, "IDC_QORSTATISTICSVIEWBLOCKLIST2"},
      {6, "IDC_QORSTATISTICSPREVSTEP"},
      {7, "IDC_QORSTATISTICSNEXTSTEP"},
      {100, "IDD_ABOUTBOX"},
      {3000, "IDC_QOR_DOCLINK"},
      {101, "ID_MY_STATUS_BAR"},
      {102, "IDD_QOR_KVH_TOPBLOCK"},
      {103, "IDD_QOR_CONFIG_OUTFFORMAT"},
      {104, "IDD_QOR_SOUND_MELODY1"},
      {128, "IDR_MAINFRAME"},
      {129, "IDR_LAMVEXTYPE"},
      {130, "IDR_MAINFRAME1"},
  };
  static const char* const stats[22] = {"IDC_QORSTATISTICSERRORMESSAGE",
                                        "IDC_QORSTATISTICSNSTEP",
                                        "IDC_QORSTATISTICST0",
                                        "IDC_QORSTATISTICSLONGUNIT",
                                        "IDC_QORSTATISTICSFREQUNIT",
                                        "IDC_QORSTATISTICSTIMEUNIT",
                                        "IDC_QORSTATISTICSFREQ",
                                        "IDC_QORSTATISTICSDELTA",
                                        "IDC_QORSTATISTICSTMIN",
                                        "IDC_QORSTATISTICSTMAX",
                                        "IDC_QORSTATISTICSXMIN",
                                        "IDC_QORSTATISTICSXMAX",
                                        "IDC_QORSTATISTICSYMIN",
                                        "IDC_QORSTATISTICSYMAX",
                                        "IDC_QORSTATISTICSANGLEUNIT",
                                        "IDC_QORSTATISTICSWAVELENGHT",
                                        "IDC_QORSTATISTICSNBLOCK",
                                        "IDC_QORSTATISTICSFILEOUT",
                                        "IDC_QORSTATISTICSFIELDOUT",
                                        "IDC_QORSTATISTICSTOPOLOGYOUT",
                                        "IDC_QORSTATISTICSWAVELENGHTDELT",
                                        "IDC_QORSTATISTICST2"};
  // Ids 1000 to 1021 follow this list in order: 1000 is the error message and 1021 is T2.
  for (unsigned i = 0; i < 22; ++i) t.push_back({1000 + i, stats[i]});
  std::vector<std::string> block = {"IDC_QORBLOCKDX7", "IDC_QORBLOCKDX8", "IDC_QORBLOCKDX9", "IDC_QORBLOCKDX10",
                                    "IDC_QORBLOCKXMINBTEXT"};
  append(block, numbered("IDC_QORBLOCKDY", 2, 10));
  append(block, {"IDC_QORBLOCKNPOINTXY", "IDC_QORBLOCKNTYPE", "IDC_QORBLOCKXMAXBTEXT", "IDC_QORBLOCKYMINBTEXT",
                 "IDC_QORBLOCKYMAXBTEXT", "IDC_QORBLOCKMEMORY1"});
  // Ids 1022 to 1031: DX7 to DX10, XMINBTEXT, then DY2 to DY6.
  for (unsigned i = 0; i < 10; ++i) t.push_back({1022 + i, block[i]});
  t.push_back({170, "IDD_QOR_CALCTIME"});
  t.push_back({1900, "IDC_QORSTATISTICSCALCTIME"});
  t.push_back({1901, "IDC_QORCALCTIMETEXT"});
  t.push_back({1902, "IDC_QORCALCTIMEEXPORT"});
  t.push_back({1903, "IDC_QORCALCTIMEREFRESH"});
  // Ids 1032 to 1041 continue the same list: DY7 to DY10, NPOINTXY (1036), NTYPE, XMAXBTEXT,
  // YMINBTEXT, YMAXBTEXT and MEMORY1 (1041).
  for (unsigned i = 10; i < 20; ++i) t.push_back({1022 + i, block[i]});
  // Sound97 to Sound240 become ids 1121 to 1264, covering the melody radios of columns 2 to 12 and
  // the End row of column 1.
  for (unsigned n = 97; n <= 240; ++n) t.push_back({1024 + n, "IDC_QorSoundEffects_Sound" + std::to_string(n)});
  const std::vector<std::pair<unsigned, std::string>> commands = {
      {32771, "ID_EDIT_EDIT"},
      {32773, "ID_RUN_RUN"},
      {32774, "ID_RUN_STOP"},
      {32775, "ID_CONFIG_EDITOR"},
      {32776, "ID_RUN_SKIPSTEP"},
      {32777, "ID_RUN_BACKSTEP"},
      {32778, "ID_RUN_RESTARTALL"},
      {32779, "ID_RUN_STARTSTEP"},
      {32780, "ID_RUN_RESTARTSTEP"},
      {32781, "ID_VIEW_STATISTICS"},
      {32783, "ID_VIEW_TOPOLOGY"},
      {32784, "ID_VIEW_FIELD"},
      {32785, "ID_VIEW_OUTPUT"},
      {32793, "ID_CONFIG_COLOR_BACKGROUND"},
      {32794, "ID_CONFIG_FORMAT_OUTPUTDATAFILE"},
      {32795, "ID_CONFIG_VIEWER"},
      {32796, "ID_CONFIG_VIEWER_OUTPUTSIGNAL"},
      {32802, "ID_VIEW_FIELD_1"},
      {32803, "ID_CONFIG_VIEWER_FIELD"},
      {32804, "ID_CONFIG_SINCHRONIZATION"},
      {32808, "ID_CONFIG_SOUND"},
      {32810, "ID_CONFIG_SOUND_MELODY"},
      {32813, "ID_CONFIG_SMATRIX"},
      {32814, "ID_CONFIG_VIEWER_SMATRIX"},
      {32815, "ID_CONFIG_AUTORUN"},
      {32817, "ID_CONFIG_SETUP"},
      {32818, "ID_VIEW_DIRECTIONALPATTERN"},
      {32820, "ID_CONFIG_VIEWER_DIRECTIONALPATTERN"},
      {32821, "ID_CONFIG_DIRECTIONALPATTERN"},
  };
  append(t, commands);
  // The standard button ids close the table.
  append(t, {{1, "IDOK"}, {3, "IDABORT"}, {9, "IDHELP"}});
  return t;
}

}  // namespace

// Builds the table again each time it is called.
int QorKernelControlNameCount() { return (int)controlNames().size(); }

#if QOR_KERNEL_H
// Entry name of the kernel's dialog set; which name exists depends on the build's kernel macro.
void QorInstallDialogs_lamvex_h() { QorInstallKernelDialogs(); }
#else
void QorInstallDialogs_lamvex_x() { QorInstallKernelDialogs(); }
#endif

void QorInstallKernelDialogs() {
  static std::once_flag once;
  // Calling this more than once registers everything only once.
  std::call_once(once, [] {
    MfcDialogRegistry::registerDialog(IDD_ABOUTBOX, setupForm<Ui_IDD_ABOUTBOX>);
    MfcDialogRegistry::registerDialog(IDD_QOR_STATISTICS, setupForm<Ui_IDD_QOR_STATISTICS>);
    MfcDialogRegistry::registerDialog(IDD_QOR_KVH_TOPBLOCK, setupForm<Ui_IDD_QOR_KVH_TOPBLOCK>);
    MfcDialogRegistry::registerDialog(IDD_QOR_CONFIG_OUTFFORMAT, setupForm<Ui_IDD_QOR_CONFIG_OUTFFORMAT>);
    MfcDialogRegistry::registerDialog(IDD_QOR_SOUND_MELODY1, setupForm<Ui_IDD_QOR_SOUND_MELODY1>);
    MfcDialogRegistry::registerDialog(IDD_QOR_CALCTIME, setupForm<Ui_IDD_QOR_CALCTIME>);
    // The registry keeps the pointers: the names live as long as the process.
    static const std::vector<std::pair<unsigned, std::string>> names = controlNames();
    for (const auto& row : names) MfcDialogRegistry::registerControlName(row.first, row.second.c_str());
  });
}
