/*
 * Builds and registers the viewer's two forms: the graphics parameter dialog (template 130) and
 * the characteristics editor (template 131), whose rows each name a source and a (port, mode) pair
 * for the row and for the column. Each setupUi creates Qt widgets whose object names match the
 * names registered against numeric control ids, so the MFC-style dialog classes can exchange data
 * and enable controls by id; renaming a widget or a registration on one side alone breaks that
 * link. The dialog classes extend qorzeb bases, adding the user X axis fields and the second
 * selector pair. QorInstallDialogs_qormarvo installs all of it, once.
 */
#include "smatrix_dialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>

#include "form_kit.h"

namespace qormarvo {

// Control ids of row k's Mode 1, Input 2 and Mode 2 edits; with k from 1 to 20 they span 1089 to
// 1108, 1110 to 1129 and 1131 to 1150, so the three ranges never overlap. Row 3's Mode 1 edit, for
// instance, is 1091.
int QorDocMode1Id(int k) { return 1088 + k; }
int QorDocInput2Id(int k) { return 1109 + k; }
int QorDocMode2Id(int k) { return 1130 + k; }

// ---- graphics parameters ----

CQORMARVODIALOGView::CQORMARVODIALOGView(CWnd* pParent) : qorzeb::CQORMARVODIALOGView(pParent) {
  // These ids must equal the numbers under which IDC_GRPAR_XFORMAT, IDC_GRPAR_YFORMAT and
  // IDC_GRPAR_POINTSIZE__ are registered in QorRegisterSmatrixDialogs.
  m_idXFormat = 1009;
  m_idYFormat = 1008;
  m_idPointSize = 1010;
}

void CQORMARVODIALOGView::QorBuildMessageMap(MfcMessageMap& map) {
  qorzeb::CQORMARVODIALOGView::QorBuildMessageMap(map);
  // All five X scale radios, ids 1039 to 1043, go to OnXScale so that any change of scale
  // re-evaluates the user axis fields; the entries are written after the base map is built, so
  // they replace any base entry for those ids.
  for (unsigned id = 1039; id <= 1043; ++id) map.commands[id] = [this] { OnXScale(); };
}

void CQORMARVODIALOGView::EnableControls() {
  qorzeb::CQORMARVODIALOGView::EnableControls();
  // The user axis name (1007) and unit (1006) edits are usable only while m_nXType is 4; any other
  // X type disables both.
  Enable(1007, m_nXType == 4);
  Enable(1006, m_nXType == 4);
}

void CQORMARVODIALOGView::OnXScale() {
  // Pulls the controls into the members first, so m_nXType holds the radio just clicked rather
  // than the value from the last exchange.
  UpdateData(TRUE);
  Enable(1007, m_nXType == 4);
  Enable(1006, m_nXType == 4);
}

void CQORMARVODIALOGView::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // ExchangeWindow covers the base's fields; the lines below add the user axis fields, the formats
  // and the point options with their limits: a name of at most 99 characters, formats of at most
  // 300 and a point size from 0 to 100.
  ExchangeWindow(pDX);
  DDX_Text(pDX, 1006, m_dXAxiesUnit);
  DDX_Text(pDX, 1007, m_sXAxiesName);
  DDV_MaxChars(pDX, m_sXAxiesName, 99);
  DDX_Text(pDX, 1009, m_sXFormat);
  DDV_MaxChars(pDX, m_sXFormat, 300);
  DDX_Text(pDX, 1008, m_sYFormat);
  DDV_MaxChars(pDX, m_sYFormat, 300);
  DDX_Text(pDX, 1010, m_dPointSize);
  DDV_MinMaxDouble(pDX, m_dPointSize, 0, 100);
  DDX_Check(pDX, 1030, m_nPointReduct);
}

// ---- document editor ----

CDialogDoc::CDialogDoc(CWnd* pParent) : qorzeb::CDialogDocBase(pParent) {
  // Input 2 and Mode 2 of each row start at 1, the lowest value DoDataExchange accepts, so an
  // untouched row still passes validation.
  for (int k = 0; k < kRows; ++k) m_nInp2[k] = m_nMod2[k] = 1;
}

void CDialogDoc::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  ExchangeNames(pDX);
  // Exchanges one selector column for every row: row k's control is id(k) and its value sits at
  // index k-1; each value must lie from 1 to 10000, and a value out of range fails the exchange at
  // that control.
  auto numbers = [pDX](int (*id)(int), int* values) {
    for (int k = 1; k <= kRows; ++k) {
      DDX_Text(pDX, id(k), values[k - 1]);
      DDV_MinMaxInt(pDX, values[k - 1], 1, 10000);
    }
  };
  numbers(qorzeb::QorDocInputId, m_nInp1);
  numbers(QorDocInput2Id, m_nInp2);
  numbers(QorDocMode1Id, m_nMod1);
  numbers(QorDocMode2Id, m_nMod2);
  // The Visible check boxes use the same 1-based row numbering and k-1 indexing as the selector
  // columns.
  for (int k = 1; k <= kRows; ++k) DDX_Check(pDX, qorzeb::QorDocVisibleId(k), m_nOutFlag[k - 1]);
  ExchangeSources(pDX);
}

// ---- forms ----

namespace {
using namespace qorform;

// Builds a per-row object name, e.g. number("IDC_GREDIT_INP1_", 3) gives IDC_GREDIT_INP1_3;
// setupUi and the registration both use it, so a row's widget and its id carry the same name.
std::string number(const char* stem, int k) { return stem + std::to_string(k); }

// Top edge of each of the 20 rows of the characteristics editor, spaced 16 or 17 units apart (57,
// 73, 89, 106, and so on).
const int kRowY[20] = {57, 73, 89, 106, 122, 138, 154, 171, 187, 203, 219, 236, 252, 268, 284, 301, 317, 333, 349, 366};
}  // namespace

void Ui_IDD_DIALOG1::setupUi(QDialog* dialog) {
  frame(dialog, "IDD_DIALOG1", "Viewport", 480, 273);
  group(dialog, "IDC_STATIC", "Graphics window size", 5, 2, 129, 223);
  group(dialog, "IDC_STATIC_2", "Graphics type", 138, 2, 254, 172);
  group(dialog, "IDC_STATIC_3", "X-scale", 146, 20, 152, 151);
  group(dialog, "IDC_STATIC_4", "Y-scale", 299, 20, 90, 102);
  group(dialog, "IDC_STATIC_5", "Point", 201, 174, 137, 50);
  group(dialog, "IDC_STATIC_6", "Color", 399, 2, 74, 143);
  group(dialog, "IDC_STATIC_7", "S-matrix output characteristics file name", 6, 226, 332, 41);

  auto* axs = check(dialog, "IDC_GRPAR_AXSFLAG", "Automatic XSize Flag ", 12, 18, 118, 18);
  label(dialog, nullptr, "X max", 12, 40, 42, 20);
  auto* xmax = edit(dialog, "IDC_GRPAR_XMAX", 56, 40, 72, 20);
  label(dialog, nullptr, "X min", 12, 64, 42, 20);
  auto* xmin = edit(dialog, "IDC_GRPAR_XMIN", 56, 64, 72, 20);
  label(dialog, nullptr, "Format", 12, 88, 42, 20);
  auto* xformat = edit(dialog, "IDC_GRPAR_XFORMAT", 56, 88, 72, 20);
  auto* ays = check(dialog, "IDC_GRPAR_AYSFLAG", "Automatic YSize Flag ", 12, 114, 118, 18);
  label(dialog, nullptr, "Y max", 12, 136, 42, 20);
  auto* ymax = edit(dialog, "IDC_GRPAR_YMAX", 56, 136, 72, 20);
  label(dialog, nullptr, "Y min", 12, 160, 42, 20);
  auto* ymin = edit(dialog, "IDC_GRPAR_YMIN", 56, 160, 72, 20);
  label(dialog, nullptr, "Format", 12, 184, 42, 20);
  auto* yformat = edit(dialog, "IDC_GRPAR_YFORMAT", 56, 184, 72, 20);
  auto* defaults = button(dialog, "ID_DEFAULT_GRID_FORMAT", "Default Grid Format", 12, 204, 116, 20);

  const char* xNames[5] = {"IDC_GRPAR_XINGHZ", "IDC_GRPAR_XINMHZ", "IDC_GRPAR_XINKHZ", "IDC_GRPAR_XINHZ",
                           "IDC_GRPAR_XINHZ2"};
  const char* xTexts[5] = {"GHz", "MHz", "KHz", "Hz", "User"};
  const char* yNames[5] = {"IDC_GRPAR_YSKSV1", "IDC_GREDIT_SFILENAME2", "IDC_GREDIT_SFILENAME3",
                           "IDC_GREDIT_SFILENAME4", "IDC_GREDIT_SFILENAME5"};
  const char* yTexts[5] = {"WSVR", "L dB", "|S|", "Phase S rad", "Phase S grad"};
  QRadioButton* x[5];
  QRadioButton* y[5];
  for (int i = 0; i < 5; ++i) {
    // Two columns of five radios, X scales at x 154 and Y quantities at x 306, each 17 units below
    // the last: tops at 36, 53, 70, 87 and 104.
    x[i] = radio(dialog, xNames[i], xTexts[i], 154, 36 + 17 * i, 80, 17);
    y[i] = radio(dialog, yNames[i], yTexts[i], 306, 36 + 17 * i, 80, 17);
  }
  // Each column is its own exclusive group, so one X scale and one Y quantity are chosen
  // independently.
  radioGroup(dialog, "buttonGroup_1", {x[0], x[1], x[2], x[3], x[4]});
  radioGroup(dialog, "buttonGroup_2", {y[0], y[1], y[2], y[3], y[4]});
  label(dialog, nullptr, "Name", 154, 124, 36, 20);
  auto* name = edit(dialog, "IDC_GRPAR_XUSERAXIESNAME", 192, 124, 100, 20);
  label(dialog, nullptr, "Unit", 154, 146, 36, 20);
  auto* unit = edit(dialog, "IDC_GRPAR_XUSERUNIT", 192, 146, 100, 20);

  auto* drawPoint = check(dialog, "IDC_GRPAR_POINTFLAG", "DrawPoint ", 209, 186, 72, 16);
  auto* reduct = check(dialog, "IDC_GRPAR_POINTFLAG2", "Reduct", 283, 186, 52, 16);
  label(dialog, nullptr, "PointSize", 209, 203, 58, 18);
  auto* pointSize = edit(dialog, "IDC_GRPAR_POINTSIZE__", 270, 203, 62, 18);

  auto* background = button(dialog, "IDOK6", "Background", 405, 18, 62, 22);
  auto* grid = button(dialog, "IDOK4", "Grid", 405, 42, 62, 22);
  auto* axes = button(dialog, "IDOK5", "Axies", 405, 66, 62, 22);
  auto* point = button(dialog, "IDOK3", "Point", 405, 90, 62, 22);
  auto* graphics = button(dialog, "IDOK7", "Graphics", 405, 114, 62, 22);
  auto* font = button(dialog, "IDOK2", "Font", 405, 160, 62, 23);
  auto* ok = defaultButton(dialog, "IDOK", "OK", 405, 212, 62, 23);
  auto* cancel = button(dialog, "IDCANCEL", "Cancel", 405, 242, 62, 23);
  auto* file = plain(dialog, "IDC_GRPAR_DATFILENAME", 12, 241, 320, 22);
  // The output file name is shown for reference only and takes no input.
  file->setEnabled(false);

  // Tab order runs down the size column, then the X scales, their user fields, the Y scales, the
  // point options, the colour buttons, OK, Cancel and the file name.
  tabOrder({axs,  xmax, xmin, xformat, ays,  ymax,      ymin,      yformat,    defaults, x[0],     x[1],
            x[2], x[3], x[4], name,    unit, y[0],      y[1],      y[2],       y[3],     y[4],     drawPoint,
            reduct, pointSize, background, grid, axes, point, graphics, font, ok, cancel, file});
  // Connects slots named after the widgets' object names, one more reason the names above must
  // stay as written.
  QMetaObject::connectSlotsByName(dialog);
}

void Ui_IDD_DIALOG2::setupUi(QDialog* dialog) {
  frame(dialog, "IDD_DIALOG2", "Characteristics", 600, 406);
  group(dialog, "IDC_STATIC_8", "S-matrix output characteristics file name", 8, 0, 582, 41);
  group(dialog, "IDC_STATIC", "S FileName or expression", 8, 41, 186, 346);
  group(dialog, "IDC_STATIC_2", "Input 1", 198, 41, 38, 346);
  group(dialog, "IDC_STATIC_3", "Mod 1", 243, 41, 38, 346);
  group(dialog, "IDC_STATIC_4", "Input 2", 288, 41, 38, 346);
  group(dialog, "IDC_STATIC_5", "Mod 2", 333, 41, 38, 346);
  group(dialog, "IDC_STATIC_6", "GraphName", 378, 41, 74, 346);
  group(dialog, "IDC_STATIC_7", "Visible", 453, 41, 56, 346);
  auto* docName = edit(dialog, "IDC_GREDIT_DOCFILENAME", 15, 16, 566, 20);
  docName->setEnabled(false);
  auto* ok = defaultButton(dialog, "IDOK", "OK", 513, 47, 77, 23);
  auto* cancel = button(dialog, "IDCANCEL", "Cancel", 513, 75, 77, 23);
  auto* add = button(dialog, "IDC_ADD_CHARACTERISTICS", "Add", 513, 104, 77, 23);
  // Tab order is chained from Cancel through each row's seven widgets, left to right and row by
  // row, then to the document name and Add; previous always holds the last widget linked.
  QWidget* previous = cancel;
  QWidget::setTabOrder(ok, cancel);
  for (int k = 1; k <= 20; ++k) {
    const int y = kRowY[k - 1];
    // The check box is placed at y + 2: it is 16 high against the edits' 20, so (20 - 16) / 2 = 2
    // centres it on the row.
    QWidget* row[] = {edit(dialog, number("IDC_GREDIT_SFILENAME", k).c_str(), 15, y, 176, 20),
                      edit(dialog, number("IDC_GREDIT_INP1_", k).c_str(), 206, y, 23, 20),
                      edit(dialog, number("IDC_GREDIT_MOD1_", k).c_str(), 251, y, 23, 20),
                      edit(dialog, number("IDC_GREDIT_INP2_", k).c_str(), 296, y, 23, 20),
                      edit(dialog, number("IDC_GREDIT_MOD2_", k).c_str(), 341, y, 23, 20),
                      edit(dialog, number("IDC_GREDIT_GRAPHNAME", k).c_str(), 386, y, 60, 20),
                      check(dialog, number("IDC_GREDIT_OUTFLAG", k).c_str(), nullptr, 461, y + 2, 15, 16)};
    for (QWidget* w : row) {
      QWidget::setTabOrder(previous, w);
      previous = w;
    }
  }
  QWidget::setTabOrder(previous, docName);
  QWidget::setTabOrder(docName, add);
  QMetaObject::connectSlotsByName(dialog);
}

void QorRegisterSmatrixDialogs() {
  // Templates 130 and 131 build the graphics parameter form and the characteristics editor; each
  // call sets up the dialog it is given with a fresh Ui object.
  MfcDialogRegistry::registerDialog(130, [](void* d) { Ui_IDD_DIALOG1().setupUi(static_cast<QDialog*>(d)); });
  MfcDialogRegistry::registerDialog(131, [](void* d) { Ui_IDD_DIALOG2().setupUi(static_cast<QDialog*>(d)); });
  static const struct {
    unsigned id;
    const char* name;
  } kNames[] = {{1, "IDOK"},
                {2, "IDCANCEL"},
                {3, "IDOK2"},
                {4, "IDOK3"},
                {5, "IDOK4"},
                {6, "IDOK5"},
                {7, "IDOK6"},
                {8, "ID_DEFAULT_GRID_FORMAT"},
                {9, "IDOK7"},
                {1000, "IDC_GRPAR_XMIN"},
                {1001, "IDC_GRPAR_XMAX"},
                {1002, "IDC_GRPAR_YMIN"},
                {1003, "IDC_GRPAR_YMAX"},
                {1004, "IDC_GRPAR_AXSFLAG"},
                {1005, "IDC_GRPAR_AYSFLAG"},
                {1006, "IDC_GRPAR_XUSERUNIT"},
                {1007, "IDC_GRPAR_XUSERAXIESNAME"},
                {1008, "IDC_GRPAR_YFORMAT"},
                {1009, "IDC_GRPAR_XFORMAT"},
                {1010, "IDC_GRPAR_POINTSIZE__"},
                {1015, "IDC_GRPAR_DATFILENAME"},
                {1029, "IDC_GRPAR_POINTFLAG"},
                {1030, "IDC_GRPAR_POINTFLAG2"},
                {1034, "IDC_GREDIT_DOCFILENAME"},
                {1035, "IDC_ADD_CHARACTERISTICS"},
                {1039, "IDC_GRPAR_XINGHZ"},
                {1040, "IDC_GRPAR_XINMHZ"},
                {1041, "IDC_GRPAR_XINKHZ"},
                {1042, "IDC_GRPAR_XINHZ"},
                {1043, "IDC_GRPAR_XINHZ2"},
                {1048, "IDC_GRPAR_YSKSV1"}};
  // Each fixed id is given the object name its widget has in setupUi, e.g. 1043 is
  // IDC_GRPAR_XINHZ2, the radio labelled User.
  for (const auto& n : kNames) MfcDialogRegistry::registerControlName(n.id, n.name);
  for (int k = 1; k <= 20; ++k) {
    // Row names use the same stems as Ui_IDD_DIALOG2, so QorDocMode1Id(3), which is 1091, is bound
    // to IDC_GREDIT_MOD1_3, the Mode 1 edit of row 3.
    MfcDialogRegistry::registerControlName(qorzeb::QorDocSourceId(k), number("IDC_GREDIT_SFILENAME", k).c_str());
    MfcDialogRegistry::registerControlName(qorzeb::QorDocInputId(k), number("IDC_GREDIT_INP1_", k).c_str());
    MfcDialogRegistry::registerControlName(QorDocMode1Id(k), number("IDC_GREDIT_MOD1_", k).c_str());
    MfcDialogRegistry::registerControlName(QorDocInput2Id(k), number("IDC_GREDIT_INP2_", k).c_str());
    MfcDialogRegistry::registerControlName(QorDocMode2Id(k), number("IDC_GREDIT_MOD2_", k).c_str());
    MfcDialogRegistry::registerControlName(qorzeb::QorDocNameId(k), number("IDC_GREDIT_GRAPHNAME", k).c_str());
    MfcDialogRegistry::registerControlName(qorzeb::QorDocVisibleId(k), number("IDC_GREDIT_OUTFLAG", k).c_str());
  }
}

}  // namespace qormarvo

void QorInstallDialogs_qormarvo() {
  // A static flag lets only the first call register anything; later calls return at once.
  static bool done = false;
  if (done) return;
  done = true;
  // No time-signal export here: its template 132 is this viewer's curve style form.
  MfcDialogRegistry::registerDialog(107, [](void* d) { Ui_IDD_DIALOGBARCOLORH_setupUi(static_cast<QDialog*>(d)); });
  // Template 132 is registered as a curve style form whose controls are ids 1052 to 1056.
  QorRegisterCurveStyleForm(CQorGrParColTypWid::Form{132, {1052, 1053, 1054, 1055, 1056}});
  QorRegisterGraphControlNames();
  qormarvo::QorRegisterSmatrixDialogs();
  static const struct {
    unsigned id;
    const char* name;
  } kLevelNames[] = {{1036, "IDC_STATICLEVEL6"},  {1037, "IDC_STATICLEVEL7"},  {1038, "IDC_STATICLEVEL8"},
                     {1044, "IDC_STATICLEVEL13"}, {1046, "IDC_STATICLEVEL14"}, {1109, "ID_ColorLevelAutoSet8"}};
  for (const auto& n : kLevelNames) MfcDialogRegistry::registerControlName(n.id, n.name);
}
