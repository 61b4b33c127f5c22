/*
 * Builds the port signal viewer's graphics-parameters dialog and document-editor dialog. The two
 * dialog classes route command ids to handlers and move their members to and from controls by
 * numeric id. The two Qt forms create the widgets under object names, and the registration ties
 * each form to its dialog id and each control id to the object name the form gives it. The row id
 * helpers and row name helpers here feed both the exchange and the registration, so a row's id and
 * its widget name are set in one place. QorInstallDialogs_qorzeb runs the registration once per
 * process.
 */
#include "signal_dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>

#include "form_kit.h"

namespace qorzeb {

// Row 1 is 1032 and row 2 is 1049; rows 3 to 20 run from 1050 to 1067.
int QorDocSourceId(int k) { return k == 1 ? 1032 : (k == 2 ? 1049 : 1047 + k); }
// Rows 1 to 20 get 1068 to 1087, which ends just below row 1's falling button at 1088.
int QorDocInputId(int k) { return 1067 + k; }
// Example: row 10 gets 1162 and row 11 gets 1164, so 1163 is skipped; row 20 gets 1173.
int QorDocNameId(int k) { return k <= 10 ? 1152 + k : 1153 + k; }
// Row 1 is 1033; rows 2 to 20 get 1174 to 1192.
int QorDocVisibleId(int k) { return k == 1 ? 1033 : 1172 + k; }
// Rows 1 to 20 get the even ids 1088 to 1126; each row's scattering button takes the next id.
int QorDocFallingId(int k) { return 1086 + 2 * k; }

// ---- graphics parameters ----

CQORMARVODIALOGView::CQORMARVODIALOGView(CWnd* pParent) : CDialog(IDD, pParent) {}

void CQORMARVODIALOGView::QorBuildMessageMap(MfcMessageMap& map) {
  CDialog::QorBuildMessageMap(map);
  // Ids 3 to 7 and 9 are the side buttons IDOK2 to IDOK7 in the name table. Each one sets its own
  // flag and closes the dialog.
  map.commands[3] = [this] { OnOk2(); };
  map.commands[4] = [this] { OnOk3(); };
  map.commands[5] = [this] { OnOk4(); };
  map.commands[6] = [this] { OnOk5(); };
  map.commands[7] = [this] { OnOk6(); };
  map.commands[9] = [this] { OnOk7(); };
  // Keyed by the member, so a build that moves the button still reaches this handler.
  map.commands[m_idDefaultFormat] = [this] { OnFormatdefaultbutton(); };
  map.commands[1004] = [this] { OnGrparAxsflag(); };
  map.commands[1005] = [this] { OnGrparAysflag(); };
  map.commands[1029] = [this] { OnGrparPointflag(); };
}

BOOL CQORMARVODIALOGView::OnInitDialog() {
  CDialog::OnInitDialog();
  // Runs after the base setup, so the enabled states follow the members' starting values.
  EnableControls();
  return TRUE;
}

void CQORMARVODIALOGView::Enable(int controlId, bool on) {
  // An id with no control in the form is skipped.
  if (CWndCtrl* c = GetDlgItem(controlId)) c->EnableWindow(on);
}

void CQORMARVODIALOGView::EnableControls() {
  // The X limit fields take input only with automatic X off, and the point fields only with point
  // drawing on.
  Enable(1001, m_nAFlagX == 0);
  Enable(1000, m_nAFlagX == 0);
  Enable(1003, m_nAFlagY == 0);
  Enable(1002, m_nAFlagY == 0);
  Enable(1030, m_nPointDrawFlag != 0);
  Enable(m_idPointSize, m_nPointDrawFlag != 0);
}

void CQORMARVODIALOGView::ExchangeWindow(CDataExchange* pDX) {
  DDX_Check(pDX, 1004, m_nAFlagX);
  DDX_Check(pDX, 1005, m_nAFlagY);
  DDX_Text(pDX, 1015, m_sFileName);
  DDX_Text(pDX, 1001, m_dXmax);
  DDX_Text(pDX, 1000, m_dXmin);
  DDX_Text(pDX, 1003, m_dYmax);
  DDX_Text(pDX, 1002, m_dYmin);
  DDX_Check(pDX, 1029, m_nPointDrawFlag);
  // Both radio groups are exchanged from their first id: X from 1039, the first of six ids up to
  // 1044, and Y from 1048. The member holds the index of the chosen button.
  DDX_Radio(pDX, 1039, m_nXType);
  DDX_Radio(pDX, 1048, m_nYType);
}

void CQORMARVODIALOGView::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  ExchangeWindow(pDX);
  DDX_Text(pDX, m_idXFormat, m_sXFormat);
  // Format strings are limited to 300 characters, and the point size must lie in 0 to 100. The ids
  // come from members so the other build can place these controls differently.
  DDV_MaxChars(pDX, m_sXFormat, 300);
  DDX_Text(pDX, m_idYFormat, m_sYFormat);
  DDV_MaxChars(pDX, m_sYFormat, 300);
  DDX_Text(pDX, m_idPointSize, m_dPointSize);
  DDV_MinMaxDouble(pDX, m_dPointSize, 0, 100);
  DDX_Check(pDX, 1030, m_nPointReduct);
}

void CQORMARVODIALOGView::SideButton(int* flag) {
  *flag = 1;
  // Closes through the same path as OK, so the edited values are taken as with OK. The flag just
  // set tells the caller which follow-up chooser was asked for.
  CDialog::OnOK();
}

void CQORMARVODIALOGView::OnOk2() { SideButton(&m_bFont); }
void CQORMARVODIALOGView::OnOk3() { SideButton(&m_bColorPoint); }
void CQORMARVODIALOGView::OnOk4() { SideButton(&m_bColorGrid); }
void CQORMARVODIALOGView::OnOk5() { SideButton(&m_bColorAxies); }
void CQORMARVODIALOGView::OnOk6() { SideButton(&m_bColorBackground); }
void CQORMARVODIALOGView::OnOk7() { SideButton(&m_bColorGraphics); }

void CQORMARVODIALOGView::OnFormatdefaultbutton() {
  m_sXFormat = "%4.3lg";
  m_sYFormat = "%4.3lg";
  // Rewrites every exchanged control from the members, not only the two formats.
  UpdateData(FALSE);
}

void CQORMARVODIALOGView::OnGrparAxsflag() {
  // Reads the controls first, so the flag holds the check box's new state before the fields are
  // enabled.
  UpdateData(TRUE);
  Enable(1001, m_nAFlagX == 0);
  Enable(1000, m_nAFlagX == 0);
}

void CQORMARVODIALOGView::OnGrparAysflag() {
  UpdateData(TRUE);
  Enable(1003, m_nAFlagY == 0);
  Enable(1002, m_nAFlagY == 0);
}

void CQORMARVODIALOGView::OnGrparPointflag() {
  UpdateData(TRUE);
  Enable(1030, m_nPointDrawFlag != 0);
  Enable(m_idPointSize, m_nPointDrawFlag != 0);
}

// ---- document editor ----

CDialogDocBase::CDialogDocBase(CWnd* pParent) : CDialog(IDD, pParent) {
  for (int k = 0; k < kRows; ++k) {
    // Every row starts with input 1, the second radio button (scattering) chosen, and the curve
    // visible.
    m_nInp1[k] = 1;
    m_nMod1[k] = 1;
    m_nOutFlag[k] = 1;
  }
}

void CDialogDocBase::QorBuildMessageMap(MfcMessageMap& map) {
  CDialog::QorBuildMessageMap(map);
  map.commands[1035] = [this] { OnAddCharacteristics(); };
}

void CDialogDocBase::OnAddCharacteristics() {
  // Same pattern as the side buttons: a flag for the caller, then the OK path.
  m_bAddCharacteristics = 1;
  CDialog::OnOK();
}

void CDialogDocBase::ExchangeNames(CDataExchange* pDX) {
  DDX_Text(pDX, 1034, m_sDocFileName);
  // The document name and each graph name are limited to 300 characters.
  DDV_MaxChars(pDX, m_sDocFileName, 300);
  for (int k = 1; k <= kRows; ++k) {
    DDX_Text(pDX, QorDocNameId(k), m_sGraphName[k - 1]);
    DDV_MaxChars(pDX, m_sGraphName[k - 1], 300);
  }
}

void CDialogDocBase::ExchangeSources(CDataExchange* pDX) {
  // No length limit here, unlike the names.
  for (int k = 1; k <= kRows; ++k) DDX_Text(pDX, QorDocSourceId(k), m_sSFileName[k - 1]);
}

void CDialogDoc::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  ExchangeNames(pDX);
  for (int k = 1; k <= kRows; ++k) {
    DDX_Text(pDX, QorDocInputId(k), m_nInp1[k - 1]);
    // Each input selector must lie in 1 to 10000.
    DDV_MinMaxInt(pDX, m_nInp1[k - 1], 1, 10000);
  }
  // Index 0 of each row's group is its falling button and index 1 its scattering button.
  for (int k = 1; k <= kRows; ++k) DDX_Radio(pDX, QorDocFallingId(k), m_nMod1[k - 1]);
  for (int k = 1; k <= kRows; ++k) DDX_Check(pDX, QorDocVisibleId(k), m_nOutFlag[k - 1]);
  ExchangeSources(pDX);
}

// ---- forms ----

namespace {
using namespace qorform;

// Example: number("IDC_GREDIT_SFILENAME", 3) gives "IDC_GREDIT_SFILENAME3".
std::string number(const char* stem, int k) { return stem + std::to_string(k); }

// Object names of row k's falling and scattering buttons.
std::string fallingName(int k) {
  if (k == 1) return "IDC_INP1";
  // Rows 2 to 10 take the even suffixes 2 to 18, and their scattering buttons the odd suffixes 3
  // to 19.
  if (k <= 10) return number("IDC_GREDIT_MOD1_", 2 * k - 2);
  if (k == 11) return "IDC_GREDIT_MOD1_20";
  // Rows 12 to 20 take the odd suffixes 1 to 17 here and the even 2 to 18 in scatteringName. Row
  // 12 gets IDC_GREDIT_INP2_1 and IDC_GREDIT_INP2_2.
  return number("IDC_GREDIT_INP2_", 2 * k - 23);
}
std::string scatteringName(int k) {
  if (k == 1) return "IDC_GREDIT_MOD1_1";
  if (k <= 10) return number("IDC_GREDIT_MOD1_", 2 * k - 1);
  if (k == 11) return "IDC_OUT11";
  return number("IDC_GREDIT_INP2_", 2 * k - 22);
}

// Top edge of each editor row, in steps of 16 or 17.
const int kRowY[20] = {68, 85, 101, 117, 133, 150, 166, 182, 198, 215, 231, 247, 263, 280, 296, 312, 328, 345, 361, 377};
}  // namespace

void Ui_IDD_DIALOG1::setupUi(QDialog* dialog) {
  frame(dialog, "IDD_DIALOG1", "Viewport", 425, 297);
  group(dialog, "IDC_STATIC", "Graphics window size", 5, 3, 129, 223);
  group(dialog, "IDC_STATIC_2", "Graphics type", 138, 2, 194, 167);
  group(dialog, "IDC_STATIC_3", "X-scale", 155, 24, 68, 122);
  group(dialog, "IDC_STATIC_4", "Y-scale", 221, 24, 98, 122);
  group(dialog, "IDC_STATIC_5", "Point", 198, 180, 138, 64);
  group(dialog, "IDC_STATIC_6", "Color", 344, 2, 74, 143);
  group(dialog, "IDC_STATIC_7", "S-matrix output characteristics file name", 6, 247, 330, 41);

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
  auto* defaults = button(dialog, "ID_FORMATDEFAULTBUTTON", "Default Grid Format", 12, 204, 116, 20);

  // X button i gets id 1039 + i through the name table, in the same order as these texts.
  const char* xNames[6] = {"IDC_GRPAR_XINGHZ", "IDC_GRPAR_XINMHZ", "IDC_GRPAR_XINKHZ",
                           "IDC_GRPAR_XINHZ",  "IDC_GRPAR_XINHZ2", "IDC_GRPAR_XINHZ3"};
  const char* xTexts[6] = {"nT", "psec", "nsec", "mksec", "msec", "sec"};
  // Buttons 2 to 6 share object names with the editor's source fields, which the registration
  // gives ids 1049 to 1053 through QorDocSourceId.
  const char* yNames[6] = {"IDC_GRPAR_YSKSV1",      "IDC_GREDIT_SFILENAME2", "IDC_GREDIT_SFILENAME5",
                           "IDC_GREDIT_SFILENAME3", "IDC_GREDIT_SFILENAME4", "IDC_GREDIT_SFILENAME6"};
  const char* yTexts[6] = {"Signal", "Amplitude ", "Phase rad", "Phase gradus", "WSVR", "L dB"};
  QRadioButton* x[6];
  QRadioButton* y[6];
  for (int i = 0; i < 6; ++i) {
    x[i] = radio(dialog, xNames[i], xTexts[i], 162, 42 + 17 * i, 58, 17);
    y[i] = radio(dialog, yNames[i], yTexts[i], 228, 42 + 17 * i, 88, 17);
  }
  radioGroup(dialog, "buttonGroup_1", {x[0], x[1], x[2], x[3], x[4], x[5]});
  radioGroup(dialog, "buttonGroup_2", {y[0], y[1], y[2], y[3], y[4], y[5]});

  auto* drawPoint = check(dialog, "IDC_GRPAR_POINTFLAG", "DrawPoint ", 206, 196, 72, 18);
  auto* reduct = check(dialog, "IDC_GRPAR_POINTFLAG2", "Reduct", 280, 196, 52, 18);
  label(dialog, nullptr, "Point Size", 206, 220, 58, 20);
  auto* pointSize = edit(dialog, "IDC_GRPAR_POINTSIZE", 266, 220, 62, 20);

  auto* background = button(dialog, "IDOK6", "Background", 350, 18, 62, 22);
  auto* grid = button(dialog, "IDOK4", "Grid", 350, 42, 62, 22);
  auto* axes = button(dialog, "IDOK5", "Axies", 350, 66, 62, 22);
  auto* point = button(dialog, "IDOK3", "Point", 350, 90, 62, 22);
  auto* graphics = button(dialog, "IDOK7", "Graphics", 350, 114, 62, 22);
  auto* font = button(dialog, "IDOK2", "Font", 350, 160, 62, 23);
  auto* ok = defaultButton(dialog, "IDOK", "OK", 350, 232, 62, 23);
  auto* cancel = button(dialog, "IDCANCEL", "Cancel", 350, 262, 62, 23);
  // The file name is only shown and cannot be edited; it is exchanged through id 1015.
  auto* file = plain(dialog, "IDC_GRPAR_DATFILENAME", 12, 262, 318, 22);
  file->setEnabled(false);

  // Follows the layout from the X group down to the buttons, with the file name last.
  tabOrder({axs, xmax, xmin, xformat, ays, ymax, ymin, yformat, defaults, x[0], x[1], x[2], x[3], x[4], x[5],
                    y[0], y[1], y[2], y[3], y[4], y[5], drawPoint, reduct, pointSize, background, grid, axes, point,
                    graphics, font, ok, cancel, file});
  // Runs after every widget exists, so slots named after these object names can find their
  // senders.
  QMetaObject::connectSlotsByName(dialog);
}

void Ui_IDD_DIALOG2::setupUi(QDialog* dialog) {
  frame(dialog, "IDD_DIALOG2", "Characteristics", 459, 418);
  group(dialog, "IDC_STATIC_6", "File name for draw Time Output Signal ", 8, 0, 437, 41);
  group(dialog, "IDC_STATIC_2", "S FileName", 8, 52, 74, 346);
  group(dialog, "IDC_STATIC_3", "Input", 90, 52, 38, 346);
  group(dialog, "IDC_STATIC_4", "Falling or Scattering", 135, 52, 110, 346);
  group(dialog, "IDC_STATIC", "GraphName", 249, 52, 74, 346);
  group(dialog, "IDC_STATIC_5", "Visible", 324, 52, 51, 346);
  auto* docName = edit(dialog, "IDC_GREDIT_DOCFILENAME", 15, 16, 423, 20);
  docName->setEnabled(false);
  auto* ok = defaultButton(dialog, "IDOK", "OK", 386, 62, 59, 23);
  auto* cancel = button(dialog, "IDCANCEL", "Cancel", 386, 91, 59, 23);
  auto* add = button(dialog, "IDC_ADD_CHARACTERISTICS", "Add", 386, 120, 59, 23);
  QWidget* previous = add;
  // OK, Cancel and Add come first; the rows follow, and the document name comes last.
  QWidget::setTabOrder(ok, cancel);
  QWidget::setTabOrder(cancel, add);
  for (int k = 1; k <= 20; ++k) {
    const int y = kRowY[k - 1];
    auto* source = edit(dialog, number("IDC_GREDIT_SFILENAME", k).c_str(), 15, y, 60, 20);
    auto* input = edit(dialog, number("IDC_GREDIT_INP1_", k).c_str(), 98, y, 23, 20);
    // Row 1's buttons are sized slightly differently from the other rows.
    auto* falling = radio(dialog, fallingName(k).c_str(), nullptr, 153, y + 1, k == 1 ? 17 : 18, k == 1 ? 16 : 18);
    auto* scattering = radio(dialog, scatteringName(k).c_str(), nullptr, 203, y + 1, k == 1 ? 15 : 20, 18);
    // The groups are named buttonGroup_0 to buttonGroup_19.
    radioGroup(dialog, number("buttonGroup_", k - 1).c_str(), {falling, scattering});
    auto* name = edit(dialog, number("IDC_GREDIT_GRAPHNAME", k).c_str(), 257, y, 60, 20);
    auto* visible = check(dialog, number("IDC_GREDIT_OUTFLAG", k).c_str(), nullptr, 332, y + 2, 15, 16);
    // Each row tabs through source, input, falling, scattering, name and visible, continuing from
    // the previous row.
    for (QWidget* w : {static_cast<QWidget*>(source), static_cast<QWidget*>(input), static_cast<QWidget*>(falling),
                       static_cast<QWidget*>(scattering), static_cast<QWidget*>(name), static_cast<QWidget*>(visible)}) {
      QWidget::setTabOrder(previous, w);
      previous = w;
    }
  }
  QWidget::setTabOrder(previous, docName);
  QMetaObject::connectSlotsByName(dialog);
}

void QorRegisterSignalDialogs() {
  // 130 and 131 are the IDD values of the two dialog classes.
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
                {8, "ID_FORMATDEFAULTBUTTON"},
                {9, "IDOK7"},
                {1000, "IDC_GRPAR_XMIN"},
                {1001, "IDC_GRPAR_XMAX"},
                {1002, "IDC_GRPAR_YMIN"},
                {1003, "IDC_GRPAR_YMAX"},
                {1004, "IDC_GRPAR_AXSFLAG"},
                {1005, "IDC_GRPAR_AYSFLAG"},
                {1006, "IDC_GRPAR_XFORMAT"},
                {1007, "IDC_GRPAR_YFORMAT"},
                {1008, "IDC_GRPAR_POINTSIZE"},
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
                {1044, "IDC_GRPAR_XINHZ3"},
                {1048, "IDC_GRPAR_YSKSV1"}};
  for (const auto& n : kNames) MfcDialogRegistry::registerControlName(n.id, n.name);
  // Uses the same id and name helpers as the exchange and the form, so each row's ids and object
  // names match.
  for (int k = 1; k <= 20; ++k) {
    MfcDialogRegistry::registerControlName(QorDocSourceId(k), number("IDC_GREDIT_SFILENAME", k).c_str());
    MfcDialogRegistry::registerControlName(QorDocInputId(k), number("IDC_GREDIT_INP1_", k).c_str());
    MfcDialogRegistry::registerControlName(QorDocFallingId(k), fallingName(k).c_str());
    // The scattering button takes the id after its row's falling button, as the second button of
    // the group DDX_Radio starts at the falling id.
    MfcDialogRegistry::registerControlName(QorDocFallingId(k) + 1, scatteringName(k).c_str());
    MfcDialogRegistry::registerControlName(QorDocNameId(k), number("IDC_GREDIT_GRAPHNAME", k).c_str());
    MfcDialogRegistry::registerControlName(QorDocVisibleId(k), number("IDC_GREDIT_OUTFLAG", k).c_str());
  }
}

}  // namespace qorzeb

void QorInstallDialogs_qorzeb() {
  static bool done = false;
  // The static flag makes every later call return at once.
  if (done) return;
  done = true;
  // The framework's forms and names are registered before the viewer's own.
  QorRegisterGraphForms();
  QorRegisterGraphControlNames();
  qorzeb::QorRegisterSignalDialogs();
}
