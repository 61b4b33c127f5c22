// Forms of the graph viewers' dialogs: fixed windows with their controls at fixed places, found
// by the object names of their control ids.
#include "graph_forms.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

#include "dialog.h"
#include "graph_dialog_ids.h"
#include "graph_dialogs.h"

namespace qorform {
namespace {
// Every control gets the object name of its control id, since that name is how a dialog finds the
// control; positions are fixed pixels in the parent.
template <class W>
W* place(W* w, const char* name, int x, int y, int width, int height) {
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(x, y, width, height);
  return w;
}
}  // namespace

QGroupBox* group(QWidget* parent, const char* name, const char* title, int x, int y, int w, int h) {
  return place(new QGroupBox(QString::fromLatin1(title), parent), name, x, y, w, h);
}
QLabel* label(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h) {
  QLabel* l = place(new QLabel(QString::fromLatin1(text), parent), name, x, y, w, h);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return l;
}
QLineEdit* edit(QWidget* parent, const char* name, int x, int y, int w, int h) {
  return place(new QLineEdit(parent), name, x, y, w, h);
}
QPushButton* button(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h) {
  return place(new QPushButton(QString::fromLatin1(text), parent), name, x, y, w, h);
}
QCheckBox* check(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h) {
  return place(new QCheckBox(QString::fromLatin1(text), parent), name, x, y, w, h);
}
QRadioButton* radio(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h) {
  return place(new QRadioButton(QString::fromLatin1(text), parent), name, x, y, w, h);
}
void frame(QDialog* dialog, const char* name, const char* title, int w, int h) {
  // An object name already set is kept, and the window cannot be resized.
  if (dialog->objectName().isEmpty()) dialog->setObjectName(QString::fromLatin1(name));
  dialog->setFixedSize(w, h);
  dialog->setWindowTitle(QString::fromLatin1(title));
  QFont f = dialog->font();
  f.setPointSize(8);
  dialog->setFont(f);
}
}  // namespace qorform

using namespace qorform;

namespace {
// Sets the tab order to the order of the list; with fewer than two widgets nothing changes.
void chain(const std::vector<QWidget*>& order) {
  for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// An exclusive group owned by the dialog, so that checking one of its buttons unchecks the others.
QButtonGroup* buttonGroup(QDialog* d, const char* name, const std::vector<QAbstractButton*>& buttons) {
  auto* g = new QButtonGroup(d);
  g->setObjectName(QString::fromLatin1(name));
  g->setExclusive(true);
  for (QAbstractButton* b : buttons) g->addButton(b);
  return g;
}
}  // namespace

// Graphics-parameter form (template 130): each control carries the registry's name for the id
// CQORMARVODIALOGView exchanges, such as IDC_GRPAR_XMAX for 1001.
void Ui_IDD_DIALOG1_setupUi(QDialog* d) {
  frame(d, "IDD_DIALOG1", "Viewport", 425, 297);
  group(d, "IDC_STATIC_2", "Graphics window size", 8, 4, 160, 252);
  auto* ax = check(d, "IDC_GRPAR_AXSFLAG", "Automatic XSize Flag ", 16, 22, 146, 18);
  label(d, "IDC_STATIC_3", "X max", 16, 44, 44, 20);
  auto* xmax = edit(d, "IDC_GRPAR_XMAX", 62, 44, 98, 20);
  label(d, "IDC_STATIC_4", "X min", 16, 68, 44, 20);
  auto* xmin = edit(d, "IDC_GRPAR_XMIN", 62, 68, 98, 20);
  label(d, "IDC_STATIC_11", "Format", 16, 92, 44, 20);
  auto* xf = edit(d, "IDC_GRPAR_XFORMAT", 62, 92, 98, 20);
  auto* ay = check(d, "IDC_GRPAR_AYSFLAG", "Automatic YSize Flag ", 16, 120, 146, 18);
  label(d, "IDC_STATIC_5", "Y max", 16, 142, 44, 20);
  auto* ymax = edit(d, "IDC_GRPAR_YMAX", 62, 142, 98, 20);
  label(d, "IDC_STATIC_6", "Y min", 16, 166, 44, 20);
  auto* ymin = edit(d, "IDC_GRPAR_YMIN", 62, 166, 98, 20);
  label(d, "IDC_STATIC_12", "Format", 16, 190, 44, 20);
  auto* yf = edit(d, "IDC_GRPAR_YFORMAT", 62, 190, 98, 20);
  auto* fmt = button(d, "ID_FORMATDEFAULTBUTTON", "Default Grid Format", 16, 220, 144, 24);

  group(d, "IDC_STATIC_7", "Graphics type", 174, 4, 150, 150);
  group(d, "IDC_STATIC_8", "X-scale", 182, 20, 134, 48);
  // The X-scale pair carries the names of ids 1039 and 1040, so DDX_Radio from 1039 gives 0 for
  // Radian and 1 for Degree.
  auto* rad = radio(d, "IDC_GRPAR_XINGHZ", "Radian", 190, 36, 60, 20);
  auto* deg = radio(d, "IDC_GRPAR_XINMHZ", "Degree", 252, 36, 62, 20);
  group(d, "IDC_STATIC_9", "Y-scale", 182, 70, 134, 78);
  auto* pat = radio(d, "IDC_GRPAR_YSKSV1", "Pattern", 190, 86, 120, 18);
  // Pattern dB carries the name the registration loop gives row 6's file id, 1053.
  auto* patDb = radio(d, "IDC_GREDIT_SFILENAME6", "Pattern dB", 190, 104, 120, 18);
  auto* norm = check(d, "IDC_STATICLEVEL1", "Normirovka", 190, 124, 120, 18);
  // Two separate groups, so an X choice never unchecks a Y choice.
  buttonGroup(d, "buttonGroup_1", {rad, deg});
  buttonGroup(d, "buttonGroup_2", {pat, patDb});

  group(d, "IDC_STATIC_14", "Point", 174, 158, 150, 98);
  auto* pf = check(d, "IDC_GRPAR_POINTFLAG", "DrawPoint ", 182, 176, 80, 18);
  auto* pr = check(d, "IDC_GRPAR_POINTFLAG2", "Reduct", 262, 176, 58, 18);
  label(d, "IDC_STATIC_13", "Point Size", 182, 202, 70, 20);
  auto* ps = edit(d, "IDC_GRPAR_POINTSIZE", 254, 202, 62, 20);

  group(d, "IDC_STATIC_10", "Color", 330, 4, 88, 160);
  // The colour buttons carry the names of ids 3 to 9, which CQORMARVODIALOGView maps to its
  // request handlers; IDOK6, id 7, asks for the background colour.
  auto* bk = button(d, "IDOK6", "Background", 336, 22, 76, 24);
  auto* gr = button(d, "IDOK4", "Grid", 336, 50, 76, 24);
  auto* axc = button(d, "IDOK5", "Axies", 336, 78, 76, 24);
  auto* pc = button(d, "IDOK3", "Point", 336, 106, 76, 24);
  auto* gc = button(d, "IDOK7", "Graphics", 336, 134, 76, 24);
  auto* font = button(d, "IDOK2", "Font", 336, 172, 76, 24);

  group(d, "IDC_STATIC", "DiagrPattern characteristics file name", 8, 258, 250, 36);
  // The characteristics file name is shown disabled on one unwrapped line.
  auto* file = new QPlainTextEdit(d);
  file->setObjectName(QStringLiteral("IDC_GRPAR_DATFILENAME"));
  file->setGeometry(14, 272, 238, 20);
  file->setEnabled(false);
  file->setLineWrapMode(QPlainTextEdit::NoWrap);
  file->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* ok = button(d, "IDOK", "OK", 266, 266, 72, 24);
  ok->setDefault(true);
  auto* cancel = button(d, "IDCANCEL", "Cancel", 346, 266, 72, 24);
  // The tab order is not the screen order: after Cancel come the file name, both format edits, the
  // format button, point size, Graphics, Reduct and Normirovka.
  chain({ax, xmax, xmin, ay, ymax, ymin, rad, deg, pf, pat, patDb, bk, gr, axc, pc, font, ok, cancel, file, xf, yf,
         fmt, ps, gc, pr, norm});
}

namespace {
// Top of each editor row: steps of 16 pixels with every fourth one 17, so row 20 starts at 377.
const int kRowTop[20] = {68, 85, 101, 117, 133, 150, 166, 182, 198, 215, 231, 247, 263, 280, 296, 312, 328, 345, 361, 377};
}  // namespace

// Document editor form (template 131): four columns of 20 rows under their groups, the buttons at
// the right.
void Ui_IDD_DIALOG2_setupUi(QDialog* d) {
  // The "Reduce" column is a little wider than the template's, for its Russian title.
  frame(d, "IDD_DIALOG2", "Characteristics", 372, 419);
  group(d, "IDC_STATIC_4", "File name for draw Pattern", 8, 0, 290, 41);
  // The document name is shown but not editable.
  edit(d, "IDC_GREDIT_DOCFILENAME", 15, 16, 276, 20)->setEnabled(false);
  group(d, "IDC_STATIC_2", "Data FileName", 8, 52, 89, 346);
  group(d, "IDC_STATIC", "GraphName", 107, 52, 74, 346);
  group(d, "IDC_STATIC_3", "Visible", 182, 52, 51, 346);
  group(d, "IDC_STATIC_5", "Reduce", 236, 52, 60, 346);
  std::vector<QWidget*> order;
  for (int k = 1; k <= 20; ++k) {
    const int y = kRowTop[k - 1];
    const QByteArray file = "IDC_GREDIT_SFILENAME" + QByteArray::number(k);
    const QByteArray name = "IDC_GREDIT_GRAPHNAME" + QByteArray::number(k);
    const QByteArray visible = "IDC_GREDIT_OUTFLAG" + QByteArray::number(k);
    // Row 1's Reduce check takes the name of id 1036, kReduceIds[0]; the others are
    // IDC_GREDIT_OUTFLAG(k + 20), which the registration gives 1191 + k, so row 2's is OUTFLAG22,
    // id 1193.
    const QByteArray reduce = k == 1 ? QByteArray("IDC_EXPORT_CHARACTERISTICS") : "IDC_GREDIT_OUTFLAG" + QByteArray::number(k + 20);
    // Rows 1, 5, 9, 13 and 17 place the Reduce check one pixel higher.
    const int reduceY = (k % 4 == 1) ? y - 1 : y;
    // Tab goes across a row, file, name, Visible, Reduce, before the next row.
    order.push_back(edit(d, file.constData(), 15, y, 60, 16));
    order.push_back(edit(d, name.constData(), 114, y, 60, 16));
    order.push_back(check(d, visible.constData(), "", 189, y, 15, 16));
    order.push_back(check(d, reduce.constData(), "", 242, reduceY, 15, 16));
  }
  auto* ok = button(d, "IDOK", "OK", 306, 59, 59, 23);
  ok->setDefault(true);
  button(d, "IDCANCEL", "Cancel", 306, 88, 59, 23);
  button(d, "IDC_ADD_CHARACTERISTICS", "Add", 306, 117, 59, 23);
  // These two buttons carry the names of ids 1041 and 1042, which CDialogDoc maps to the two
  // deviation hooks.
  button(d, "IDC_GRPAR_XINKHZ", "Make\nDistribution\nDeviation", 300, 174, 65, 50);
  button(d, "IDC_GRPAR_XINHZ", "Calculate\nDirectional\nPattern\nDeviation", 300, 258, 65, 65);
  chain(order);
}

void Ui_IDD_DIALOG3_setupUi(QDialog* d) {
  frame(d, "IDD_DIALOG3", "Time signal export to S-matrix", 632, 440);
  group(d, "IDC_STATIC_3", "S-matrix file name", 8, 4, 616, 44);
  // The S-matrix name edit and its Change and Delete buttons carry the names of ids 1135, 1136 and
  // 1137.
  auto* out = edit(d, "IDC_GREDIT_MOD2_5", 16, 20, 440, 20);
  auto* change = button(d, "IDC_GREDIT_MOD2_6", "Change", 464, 18, 74, 24);
  auto* del = button(d, "IDC_GREDIT_MOD2_7", "Delete", 544, 18, 74, 24);
  group(d, "IDC_STATIC", "S FileName", 8, 52, 280, 348);
  group(d, "IDC_STATIC_7", "Value for X axies", 292, 52, 150, 348);
  group(d, "IDC_STATIC_2", "Export", 446, 52, 56, 348);
  // Names of the X-value edits in row order, the registry's names for kXValueIds: row 1 uses the
  // name of id 1034, row 13 that of 1048 and row 14 that of 1068.
  static const char* const kXNames[20] = {
      "IDC_GREDIT_DOCFILENAME", "IDC_GREDIT_XVALUE2", "IDC_GREDIT_XVALUE3", "IDC_GRPAR_XINGHZ", "IDC_GRPAR_XINMHZ",
      "IDC_GRPAR_XINKHZ",       "IDC_GRPAR_XINHZ",    "IDC_GRPAR_XINHZ2",   "IDC_GRPAR_XINHZ3", "IDC_GREDIT_XVALUE10",
      "IDC_GREDIT_XVALUE11",    "IDC_GREDIT_XVALUE12", "IDC_GRPAR_YSKSV1",  "IDC_GREDIT_INP1_1", "IDC_GREDIT_INP1_2",
      "IDC_GREDIT_INP1_3",      "IDC_GREDIT_INP1_4",  "IDC_GREDIT_INP1_5",  "IDC_GREDIT_INP1_6", "IDC_GREDIT_INP1_7"};
  std::vector<QWidget*> rows, xs;
  for (int k = 1; k <= 20; ++k) {
    // Rows are 16 pixels apart: row 20 starts at 372 and ends at 387, inside the groups that end
    // at 400.
    const int y = 68 + (k - 1) * 16;
    const QByteArray file = "IDC_GREDIT_SFILENAME" + QByteArray::number(k);
    const QByteArray flag = "IDC_GREDIT_OUTFLAG" + QByteArray::number(k);
    rows.push_back(edit(d, file.constData(), 16, y, 264, 15));
    // Row k's Export check is named IDC_GREDIT_OUTFLAGk, the same name as the editor's Visible
    // check, so the export dialog exchanges it through kVisibleIds.
    rows.push_back(check(d, flag.constData(), "", 466, y, 16, 15));
    xs.push_back(edit(d, kXNames[k - 1], 300, y, 134, 15));
  }
  group(d, "IDC_STATIC_8", "Xmin", 508, 52, 116, 40);
  auto* xmin = edit(d, "IDC_GREDIT_XMIN", 514, 66, 104, 20);
  group(d, "IDC_STATIC_9", "d X", 508, 94, 116, 40);
  auto* dx = edit(d, "IDC_GREDIT_DX", 514, 108, 104, 20);
  // Named for id 1075, the Fill X value command.
  auto* fill = button(d, "IDC_GREDIT_INP1_8", "Fill X value", 508, 138, 116, 24);
  group(d, "IDC_STATIC_6", "Time unit", 508, 166, 116, 40);
  auto* unit = edit(d, "IDC_GREDIT_TUNIT", 514, 180, 104, 20);
  unit->setAlignment(Qt::AlignCenter);
  group(d, "IDC_STATIC_4", "Tmin", 508, 208, 116, 40);
  auto* tmin = edit(d, "IDC_GREDIT_TMIN", 514, 222, 104, 20);
  group(d, "IDC_STATIC_5", "Tmax", 508, 250, 116, 40);
  auto* tmax = edit(d, "IDC_GREDIT_TMAX", 514, 264, 104, 20);
  // Named for id 1036, the export command; Add below is named for 1035.
  auto* exp = button(d, "IDC_EXPORT_CHARACTERISTICS", "Export to S", 508, 296, 116, 24);
  auto* add = button(d, "IDC_ADD_CHARACTERISTICS", "Add", 508, 324, 116, 24);
  auto* ok = button(d, "IDOK", "OK", 508, 352, 116, 24);
  ok->setDefault(true);
  auto* cancel = button(d, "IDCANCEL", "Cancel", 508, 380, 116, 24);
  // Read-only line for the converter's message, id 1076.
  auto* message = edit(d, "IDC_GREDIT_INP1_9", 8, 408, 616, 22);
  message->setReadOnly(true);
  // Tab order: OK, Cancel, Add, the rows with each file name followed by its check, the S-matrix
  // and time fields, the X values, then Xmin, dX, the fill button, the message and Delete.
  std::vector<QWidget*> order{ok, cancel, add};
  order.insert(order.end(), rows.begin(), rows.end());
  order.insert(order.end(), {out, change, tmin, tmax, exp, unit});
  order.insert(order.end(), xs.begin(), xs.end());
  order.insert(order.end(), {xmin, dx, fill, message, del});
  chain(order);
}

namespace {
// The object name this program's registry gives a control id: the two style forms serve viewers
// whose registries name the same ids differently.
const char* named(int id) {
  // An id the registry does not know gives an empty object name.
  const char* name = MfcDialogRegistry::controlName((UINT)id);
  return name ? name : "";
}
}  // namespace

// Colour-level form (template 107): 16 rows 21 pixels apart, from y 16 for level 1 to y 331 for
// level 16, each Change button 3 pixels above its swatch.
void Ui_IDD_DIALOGBARCOLORH_setupUi(QDialog* d) {
  frame(d, "IDD_DIALOGBARCOLORH", "Graphics parameters", 123, 449);
  std::vector<QWidget*> changes;
  for (int n = 0; n < 16; ++n) {
    const int y = 16 + n * 21;
    label(d, named(qorgraphids::kLevelSampleIds[n]), "", 8, y, 26, 13);
    changes.push_back(button(d, named(qorgraphids::kLevelChangeIds[n]), "Change", 57, y - 3, 58, 20));
  }
  auto* def = button(d, "IDOK2", "Default", 30, 362, 65, 22);
  auto* ok = button(d, "IDOK", "OK", 24, 392, 75, 23);
  ok->setDefault(true);
  auto* cancel = button(d, "IDCANCEL", "Cancel", 24, 418, 75, 23);
  // Tab order: Cancel, the first Change button, OK, the other 15 Change buttons, Default.
  std::vector<QWidget*> order{cancel, changes[0], ok};
  order.insert(order.end(), changes.begin() + 1, changes.end());
  order.push_back(def);
  chain(order);
}

// Line-style form, registered under the template id of the current Form.
void Ui_IDD_DIALOGGRPARALL_setupUi(QDialog* d) {
  // The line types stand in a column wide enough for their longest Russian name.
  frame(d, "IDD_DIALOGGRPARALL", "Graphics parameters", 480, 141);
  group(d, "IDC_STATIC", "Style", 2, 5, 250, 125);
  static const int kSampleY[5] = {26, 47, 68, 89, 112};
  static const int kRadioY[5] = {24, 44, 65, 88, 111};
  static const char* const kStyleNames[5] = {"Solid", "Dash", "Dot", "DashDot", "DashDotDot"};
  // The style buttons take their names from the current Form, so UseForm must run before this form
  // is built; the sample labels and width buttons use the fixed lists.
  const CQorGrParColTypWid::Form& form = CQorGrParColTypWid::CurrentForm();
  std::vector<QAbstractButton*> styles, widths;
  for (int s = 0; s < 5; ++s) {
    label(d, named(qorgraphids::kStyleSampleIds[s]), "", 8, kSampleY[s], 26, 13);
    // Button s is style s, Solid first.
    styles.push_back(radio(d, named(form.styleIds[s]), kStyleNames[s], 42, kRadioY[s], 206, 16));
  }
  group(d, "IDC_STATIC_2", "Width", 258, 5, 129, 125);
  for (int w = 0; w < 5; ++w) {
    label(d, named(qorgraphids::kWidthSampleIds[w]), "", 264, kSampleY[w], 26, 13);
    widths.push_back(radio(d, named(qorgraphids::kWidthIds[w]), "", 329, kRadioY[w], 50, 16));
  }
  // Named for id 1049, which the style dialog maps to its colour chooser.
  auto* colour = button(d, named(1049), "Color", 395, 27, 75, 22);
  auto* ok = button(d, "IDOK", "OK", 395, 57, 75, 23);
  ok->setDefault(true);
  auto* cancel = button(d, "IDCANCEL", "Cancel", 395, 83, 75, 23);
  buttonGroup(d, "buttonGroup_4", styles);
  buttonGroup(d, "buttonGroup_6", widths);
  // Tab order: OK, Cancel, Color, the five styles, the five widths.
  std::vector<QWidget*> order{ok, cancel, colour};
  order.insert(order.end(), styles.begin(), styles.end());
  order.insert(order.end(), widths.begin(), widths.end());
  chain(order);
}

void QorRegisterCurveStyleForm(const CQorGrParColTypWid::Form& form) {
  // Records the form for CurrentForm, then registers its setup under the form's own template id.
  CQorGrParColTypWid::UseForm(form);
  MfcDialogRegistry::registerDialog(form.templateId,
                                    [](void* d) { Ui_IDD_DIALOGGRPARALL_setupUi(static_cast<QDialog*>(d)); });
}

void QorRegisterGraphForms() {
  // Each form is registered under the IDD of its dialog class: 130 graphics parameters, 131
  // editor, 132 export, 107 colour levels; the style form goes under kFrameworkForm's id.
  MfcDialogRegistry::registerDialog(130, [](void* d) { Ui_IDD_DIALOG1_setupUi(static_cast<QDialog*>(d)); });
  MfcDialogRegistry::registerDialog(131, [](void* d) { Ui_IDD_DIALOG2_setupUi(static_cast<QDialog*>(d)); });
  MfcDialogRegistry::registerDialog(132, [](void* d) { Ui_IDD_DIALOG3_setupUi(static_cast<QDialog*>(d)); });
  MfcDialogRegistry::registerDialog(107, [](void* d) { Ui_IDD_DIALOGBARCOLORH_setupUi(static_cast<QDialog*>(d)); });
  QorRegisterCurveStyleForm(CQorGrParColTypWid::kFrameworkForm);
}

void QorRegisterGraphControlNames() {
  // Fixed id-to-name pairs; the numbered row series are added by the loop below.
  static const struct {
    unsigned id;
    const char* name;
  } kNames[] = {
      {1, "IDOK"}, {2, "IDCANCEL"}, {3, "IDOK2"}, {4, "IDOK3"}, {5, "IDOK4"}, {6, "IDOK5"}, {7, "IDOK6"},
      {8, "ID_FORMATDEFAULTBUTTON"}, {9, "IDOK7"},
      {1000, "IDC_GRPAR_XMIN"}, {1001, "IDC_GRPAR_XMAX"}, {1002, "IDC_GRPAR_YMIN"}, {1003, "IDC_GRPAR_YMAX"},
      {1004, "IDC_GRPAR_AXSFLAG"}, {1005, "IDC_GRPAR_AYSFLAG"}, {1006, "IDC_GRPAR_XFORMAT"},
      {1007, "IDC_GRPAR_YFORMAT"}, {1008, "IDC_GRPAR_POINTSIZE"}, {1015, "IDC_GRPAR_DATFILENAME"},
      {1029, "IDC_GRPAR_POINTFLAG"}, {1030, "IDC_GRPAR_POINTFLAG2"}, {1031, "IDC_STATICLEVEL1"},
      {1032, "IDC_GREDIT_SFILENAME1"}, {1033, "IDC_GREDIT_OUTFLAG1"}, {1034, "IDC_GREDIT_DOCFILENAME"},
      {1035, "IDC_ADD_CHARACTERISTICS"}, {1036, "IDC_EXPORT_CHARACTERISTICS"}, {1037, "IDC_GREDIT_XVALUE2"},
      {1038, "IDC_GREDIT_XVALUE3"}, {1039, "IDC_GRPAR_XINGHZ"}, {1040, "IDC_GRPAR_XINMHZ"},
      {1041, "IDC_GRPAR_XINKHZ"}, {1042, "IDC_GRPAR_XINHZ"}, {1043, "IDC_GRPAR_XINHZ2"}, {1044, "IDC_GRPAR_XINHZ3"},
      {1045, "IDC_GREDIT_XVALUE10"}, {1046, "IDC_GREDIT_XVALUE11"}, {1047, "IDC_GREDIT_XVALUE12"},
      {1048, "IDC_GRPAR_YSKSV1"}, {1049, "IDC_GREDIT_SFILENAME2"},
      {1068, "IDC_GREDIT_INP1_1"}, {1069, "IDC_GREDIT_INP1_2"}, {1070, "IDC_GREDIT_INP1_3"},
      {1071, "IDC_GREDIT_INP1_4"}, {1072, "IDC_GREDIT_INP1_5"}, {1073, "IDC_GREDIT_INP1_6"},
      {1074, "IDC_GREDIT_INP1_7"}, {1075, "IDC_GREDIT_INP1_8"}, {1076, "IDC_GREDIT_INP1_9"},
      {1101, "IDC_GREDIT_MOD1_13"}, {1102, "IDC_GREDIT_MOD1_14"}, {1103, "IDC_GREDIT_MOD1_15"},
      {1105, "IDC_GREDIT_MOD1_17"}, {1106, "IDC_GREDIT_MOD1_18"}, {1107, "IDC_GREDIT_MOD1_19"},
      {1108, "IDC_GREDIT_MOD1_20"}, {1109, "IDC_OUT11"}, {1110, "IDC_GREDIT_INP2_1"}, {1111, "IDC_GREDIT_INP2_2"},
      {1112, "IDC_GREDIT_INP2_3"}, {1113, "IDC_GREDIT_INP2_4"}, {1114, "IDC_GREDIT_INP2_5"},
      {1115, "IDC_GREDIT_INP2_6"}, {1116, "IDC_GREDIT_INP2_7"}, {1117, "IDC_GREDIT_INP2_8"},
      {1129, "IDC_GREDIT_INP2_20"}, {1130, "IDC_RADIO2"}, {1131, "IDC_GREDIT_MOD2_1"}, {1132, "IDC_GREDIT_MOD2_2"},
      {1135, "IDC_GREDIT_MOD2_5"}, {1136, "IDC_GREDIT_MOD2_6"}, {1137, "IDC_GREDIT_MOD2_7"},
      {1213, "IDC_GREDIT_TMIN"}, {1214, "IDC_GREDIT_TMAX"}, {1215, "IDC_GREDIT_TUNIT"}, {1216, "IDC_GREDIT_XMIN"},
      {1217, "IDC_GREDIT_DX"},
      {32771, "ID_EDIT_EDIT"}, {32772, "ID_EDIT_GRAPHICSPARAMETERS"}, {32773, "ID_VIEW_GRAPHICS"},
      {32774, "ID_EDIT_DOCUMENT"}, {32775, "ID_EDIT_ADDCHARACTERISTICS"}, {32778, "ID_VIEW_RESIZECTRLR"},
      {32779, "ID_VIEW_RESIZEWINDOW"}, {32780, "ID_CONFIG_EDITOR"}, {32781, "ID_CONFIG_FONT"},
      {32784, "ID_CONFIG_COLORPOINT"}, {32785, "ID_CONFIG_COLOR_AXIS"}, {32786, "ID_CONFIG_COLOR_GRID"},
      {32787, "ID_CONFIG_COLOR_BACKGROUND"}, {32796, "ID_EDIT_TOSMATRIX"},
      {32798, "ID_VIEW_CHANGEXMAXXMIN_DECRIMENT"}, {32799, "ID_VIEW_CHANGEXMAXXMIN_INCREMENT"},
      {32800, "ID_VIEW_CHANGEYMAXYMIN_DECREMENT"}, {32801, "ID_VIEW_CHANGEYMAXYMIN_INCREMENT"},
      {32806, "ID_VIEW_AUTOXSIZE"}, {32807, "ID_CONFIG_COLOR_GRAPHICS"}, {32809, "ID_VIEW_AUTOYSIZE"},
      {32810, "ID_VIEW_ZOOM_ZOOM"}, {32811, "ID_VIEW_ZOOM_ZOOMX"}, {32812, "ID_VIEW_ZOOM_ZOOMY"},
      {32822, "ID_VIEW_ZOOM_ZOOMP"}, {32823, "ID_VIEW_ZOOM_ZOOMXP"}, {32824, "ID_VIEW_ZOOM_ZOOMYP"},
      {32825, "ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_HOME"}, {32826, "ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_END"},
  };
  for (const auto& n : kNames) MfcDialogRegistry::registerControlName(n.id, n.name);
  // The longest generated name, IDC_GREDIT_GRAPHNAME20, has 22 characters, well within 40. Each is
  // copied with qstrdup because the buffer is reused for the next name; the copies are not freed
  // here.
  char name[40];
  // The numbered series of the editor and export forms.
  const int files[20] = {1032, 1049, 1050, 1051, 1052, 1053, 1054, 1055, 1056, 1057,
                         1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067};
  for (int k = 1; k <= 20; ++k) {
    // Rows 1 and 2 give 1032 and 1049 the same names the fixed table gave them.
    std::snprintf(name, sizeof name, "IDC_GREDIT_SFILENAME%d", k);
    MfcDialogRegistry::registerControlName(files[k - 1], qstrdup(name));
    std::snprintf(name, sizeof name, "IDC_GREDIT_GRAPHNAME%d", k);
    // Graph-name ids skip 1163: row 10 is 1162 and row 11 is 1164.
    MfcDialogRegistry::registerControlName(k <= 10 ? 1152 + k : 1153 + k, qstrdup(name));
    // Row 1's Visible and Reduce ids, 1033 and 1036, are named in the fixed table; from row 2 on,
    // Visible k is 1172 + k (row 2 is 1174) and Reduce k is 1191 + k under the name OUTFLAG(k +
    // 20) (row 2 is 1193, OUTFLAG22).
    if (k >= 2) {
      std::snprintf(name, sizeof name, "IDC_GREDIT_OUTFLAG%d", k);
      MfcDialogRegistry::registerControlName(1172 + k, qstrdup(name));
      std::snprintf(name, sizeof name, "IDC_GREDIT_OUTFLAG%d", k + 20);
      MfcDialogRegistry::registerControlName(1191 + k, qstrdup(name));
    }
  }
}
