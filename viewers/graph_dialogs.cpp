// Dialogs of the graph viewers: document editor, graphics parameters, line style, colour levels.
#include "graph_dialogs.h"

#include <QWidget>

#include <cstring>

#include "cdc.h"
#include "common_dialogs.h"

namespace {
// Row ids of the document editor (row k at index k - 1).
const int kFileIds[20] = {1032, 1049, 1050, 1051, 1052, 1053, 1054, 1055, 1056, 1057,
                          1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067};
// Row k's graph-name edit; 1163 is skipped, so rows 1 to 10 are 1152 + k and rows 11 to 20 are
// 1153 + k (row 11 is 1164), as the control-name registration assumes.
const int kNameIds[20] = {1153, 1154, 1155, 1156, 1157, 1158, 1159, 1160, 1161, 1162,
                          1164, 1165, 1166, 1167, 1168, 1169, 1170, 1171, 1172, 1173};
// Row 1's Visible check is 1033 and rows 2 to 20 are 1172 + k (row 2 is 1174).
const int kVisibleIds[20] = {1033, 1174, 1175, 1176, 1177, 1178, 1179, 1180, 1181, 1182,
                             1183, 1184, 1185, 1186, 1187, 1188, 1189, 1190, 1191, 1192};
// Row 1's Reduce check is 1036, the id the export form gives its "Export to S" button; rows 2 to
// 20 are 1191 + k (row 2 is 1193).
const int kReduceIds[20] = {1036, 1193, 1194, 1195, 1196, 1197, 1198, 1199, 1200, 1201,
                            1202, 1203, 1204, 1205, 1206, 1207, 1208, 1209, 1210, 1211};

// Shared by every CDialogDoc; null until SetDeviationHooks runs, and while null the deviation
// buttons do nothing.
CDialogDoc::DeviationHook g_makeDeviation = nullptr;
CDialogDoc::DeviationHook g_patternDeviation = nullptr;

void enable(CDialog* d, int id, bool on) { d->GetDlgItem(id)->EnableWindow(on ? TRUE : FALSE); }
}  // namespace

// ---- document editor ----

CDialogDoc::CDialogDoc(CWnd* parent) : CDialog(IDD, parent) {
  // Every row starts visible and reduced until the caller sets otherwise.
  for (int k = 0; k < kRows; ++k) {
    m_nOutFlag[k] = 1;
    m_nReduceFlag[k] = 1;
  }
}

void CDialogDoc::SetDeviationHooks(DeviationHook makeDeviation, DeviationHook patternDeviation) {
  g_makeDeviation = makeDeviation;
  g_patternDeviation = patternDeviation;
}

void CDialogDoc::QorBuildMessageMap(MfcMessageMap& map) {
  map.commands[1035] = [this] { OnAddCharacteristics(); };
  // 1041 and 1042 are the editor form's two deviation buttons.
  map.commands[1041] = [this] { OnAddMakedeviation(); };
  map.commands[1042] = [this] { OnAddMakedeviation2(); };
}

void CDialogDoc::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, 1034, m_sDocFileName);
  DDV_MaxChars(dx, m_sDocFileName, 300);
  for (int k = 0; k < kRows; ++k) {
    DDX_Text(dx, kNameIds[k], m_sGraphName[k]);
    DDV_MaxChars(dx, m_sGraphName[k], 300);
  }
  for (int k = 0; k < kRows; ++k) DDX_Check(dx, kVisibleIds[k], m_nOutFlag[k]);
  for (int k = 0; k < kRows; ++k) {
    DDX_Text(dx, kFileIds[k], m_sSFileName[k]);
    DDV_MaxChars(dx, m_sSFileName[k], 300);
  }
  for (int k = 0; k < kRows; ++k) DDX_Check(dx, kReduceIds[k], m_nReduceFlag[k]);
}

// Sets the flag and closes the dialog as OK; the caller checks m_nAddCharacteristics after DoModal
// returns and adds the file itself. Nothing here clears the flag.
void CDialogDoc::OnAddCharacteristics() {
  m_nAddCharacteristics = 1;
  OnOK();
}

void CDialogDoc::OnAddMakedeviation() {
  if (g_makeDeviation) g_makeDeviation();
}

void CDialogDoc::OnAddMakedeviation2() {
  if (g_patternDeviation) g_patternDeviation();
}

// ---- graphics parameters ----

CQORMARVODIALOGView::CQORMARVODIALOGView(CWnd* parent) : CDialog(IDD, parent) {}

// Ids 3 to 9 are the font and colour buttons and the format default: 3 Font, 4 Point, 5 Grid, 6
// Axies, 7 Background, 8 Default Grid Format, 9 Graphics.
void CQORMARVODIALOGView::QorBuildMessageMap(MfcMessageMap& map) {
  map.commands[3] = [this] { OnOk2(); };
  map.commands[4] = [this] { OnOk3(); };
  map.commands[5] = [this] { OnOk4(); };
  map.commands[6] = [this] { OnOk5(); };
  map.commands[7] = [this] { OnOk6(); };
  map.commands[8] = [this] { OnFormatdefaultbutton(); };
  map.commands[9] = [this] { OnOk7(); };
  map.commands[1004] = [this] { OnGrparAxsflag(); };
  map.commands[1005] = [this] { OnGrparAysflag(); };
  map.commands[1029] = [this] { OnGrparPointflag(); };
}

// An automatic axis size disables that axis's max and min edits; the point size and Reduct fields
// are enabled only while points are drawn.
void CQORMARVODIALOGView::EnableControls() {
  enable(this, 1001, m_nAFlagX == 0);
  enable(this, 1000, m_nAFlagX == 0);
  enable(this, 1003, m_nAFlagY == 0);
  enable(this, 1002, m_nAFlagY == 0);
  enable(this, 1030, m_nPointDrawFlag != 0);
  enable(this, 1008, m_nPointDrawFlag != 0);
}

BOOL CQORMARVODIALOGView::OnInitDialog() {
  CDialog::OnInitDialog();
  // Sets the starting states from the flags the caller filled in before DoModal.
  EnableControls();
  return TRUE;
}

void CQORMARVODIALOGView::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Check(dx, 1004, m_nAFlagX);
  DDX_Check(dx, 1005, m_nAFlagY);
  DDX_Text(dx, 1015, m_sDatFileName);
  DDX_Text(dx, 1001, m_dXmax);
  DDX_Text(dx, 1000, m_dXmin);
  DDX_Text(dx, 1003, m_dYmax);
  DDX_Text(dx, 1002, m_dYmin);
  DDX_Check(dx, 1029, m_nPointDrawFlag);
  // Radio indexes count from the first button of each group: m_nXType 0 is Radian and 1 Degree,
  // m_nYType 0 is Pattern and 1 Pattern dB; -1 checks none.
  DDX_Radio(dx, 1039, m_nXType);
  DDX_Radio(dx, 1048, m_nYType);
  DDX_Text(dx, 1006, m_sXFormat);
  DDV_MaxChars(dx, m_sXFormat, 300);
  DDX_Text(dx, 1007, m_sYFormat);
  DDV_MaxChars(dx, m_sYFormat, 300);
  DDX_Text(dx, 1008, m_dPointSize);
  DDV_MinMaxDouble(dx, m_dPointSize, 0.0, 100.0);
  DDX_Check(dx, 1030, m_nPointReduct);
  DDX_Check(dx, 1031, m_nNormirovka);
}

// Each of these buttons records which chooser the caller should open and closes the dialog as OK;
// the caller opens it after DoModal returns.
void CQORMARVODIALOGView::OnOk2() {
  m_nAskFont = 1;
  CDialog::OnOK();
}
void CQORMARVODIALOGView::OnOk3() {
  m_nAskPointColor = 1;
  CDialog::OnOK();
}
void CQORMARVODIALOGView::OnOk4() {
  m_nAskGridColor = 1;
  CDialog::OnOK();
}
void CQORMARVODIALOGView::OnOk5() {
  m_nAskAxiesColor = 1;
  CDialog::OnOK();
}
void CQORMARVODIALOGView::OnOk6() {
  m_nAskBckgrdColor = 1;
  CDialog::OnOK();
}
void CQORMARVODIALOGView::OnOk7() {
  m_nAskGraphColors = 1;
  CDialog::OnOK();
}

void CQORMARVODIALOGView::OnFormatdefaultbutton() {
  m_sXFormat = "%4.3lg";
  m_sYFormat = "%4.3lg";
  UpdateData(FALSE);
}

void CQORMARVODIALOGView::OnGrparAxsflag() {
  // The check box is read first so EnableControls sees its new state.
  UpdateData(TRUE);
  EnableControls();
}
void CQORMARVODIALOGView::OnGrparAysflag() {
  UpdateData(TRUE);
  EnableControls();
}
void CQORMARVODIALOGView::OnGrparPointflag() {
  UpdateData(TRUE);
  EnableControls();
}

// ---- line style of one level ----

void QorDrawLineSample(CDialog* dialog, int controlId, int style, int width, COLORREF colour) {
  // Draws a 30-pixel horizontal line along the top edge of the label; when the label has no device
  // context nothing is drawn. The old pen goes back into the context before it is released.
  CWndCtrl* label = dialog->GetDlgItem(controlId);
  CDC* dc = label->GetDC();
  if (!dc) return;
  CPen pen(style, width, colour);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(0, 0);
  dc->LineTo(30, 0);
  dc->SelectObject(old);
  label->ReleaseDC(dc);
}

CQorGrParColTypWid::CQorGrParColTypWid(CWnd* parent) : CDialog(IDD, parent) {}

void CQorGrParColTypWid::QorBuildMessageMap(MfcMessageMap& map) {
  map.commands[1049] = [this] { OnGrParamColor(); };
  map.commands[1129] = [this] { OnRadio1(); };
  for (uint32_t id : {1130u, 1131u, 1132u, 1056u}) map.commands[id] = [this] { OnRadio2(); };
}

int CQorGrParColTypWid::DoModal() {
  // Maps the stored values to radio indexes: a style outside 0 to 4 shows Solid, and a width of 1
  // to 5 checks button width - 1 (width 3 checks the third); any other width gives 5, past the
  // last of the five width buttons.
  m_nStyleChoice = (m_nStyle >= 0 && m_nStyle <= 4) ? m_nStyle : 0;
  m_nWidthChoice = (m_nWidth >= 1 && m_nWidth <= 5) ? m_nWidth - 1 : 5;
  return CDialog::DoModal();
}

void CQorGrParColTypWid::EnableWidths() {
  // Only a Solid line may be wider than one pixel: width buttons 2 to 5 (1058 to 1061) are enabled
  // only while Solid is chosen, and the width-1 button stays enabled.
  for (int id = 1058; id <= 1061; ++id) enable(this, id, m_nStyleChoice == 0);
}

BOOL CQorGrParColTypWid::OnInitDialog() {
  CDialog::OnInitDialog();
  EnableWidths();
  // A dashed or dotted style starts at width 1.
  if (m_nStyleChoice != 0) m_nWidthChoice = 0;
  UpdateData(FALSE);
  return TRUE;
}

void CQorGrParColTypWid::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Radio(dx, 1129, m_nStyleChoice);
  DDX_Radio(dx, 1057, m_nWidthChoice);
}

void CQorGrParColTypWid::OnOK() {
  UpdateData(TRUE);
  // Maps back: index 0 to 4 becomes width 1 to 5, and anything else, such as 5 when no width was
  // checked, becomes width 3.
  m_nStyle = (m_nStyleChoice >= 0 && m_nStyleChoice <= 4) ? m_nStyleChoice : 0;
  m_nWidth = (m_nWidthChoice >= 0 && m_nWidthChoice <= 4) ? m_nWidthChoice + 1 : 3;
  CDialog::OnOK();
}

void CQorGrParColTypWid::OnPaint() {
  const int styleIds[5] = {1032, 1033, 1034, 1035, 1036};
  // Style index s is used as the pen style, and style 0 is PS_SOLID in GDI numbering, so only the
  // Solid sample shows the stored width; the width samples at 1037 to 1041 are solid lines of
  // width 1 to 5.
  for (int s = 0; s < 5; ++s) QorDrawLineSample(this, styleIds[s], s, s == 0 ? m_nWidth : 1, m_nColor);
  for (int w = 1; w <= 5; ++w) QorDrawLineSample(this, 1036 + w, PS_SOLID, w, m_nColor);
}

void CQorGrParColTypWid::OnGrParamColor() {
  CColorDialog dlg(m_nColor, 0, nullptr);
  if (dlg.DoModal() != IDOK) return;
  m_nColor = dlg.GetColor();
  // Repaints the samples in the new colour when a window is attached.
  if (m_pQtDialog) m_pQtDialog->update();
}

void CQorGrParColTypWid::OnRadio1() {
  UpdateData(TRUE);
  EnableWidths();
}

void CQorGrParColTypWid::OnRadio2() {
  UpdateData(TRUE);
  EnableWidths();
  // Choosing any style other than Solid resets the width to 1.
  m_nWidthChoice = 0;
  UpdateData(FALSE);
}

// ---- colour levels ----

namespace {
// A built-in level: its colour and up to 10 polyline points, of which count are used.
struct Level {
  COLORREF color;
  int points[10][2];
  int count;
};
const Level kBuiltIn[16] = {
    {0xFF0000, {{-200, -200}, {-200, 200}, {200, 200}, {200, -200}, {-200, -200}}, 5},
    {0x00FF00, {{-200, -200}, {200, 200}, {0, 0}, {-200, 200}, {200, -200}}, 5},
    {0xFFFF00, {{-200, -200}, {0, 200}, {200, -200}, {-200, -200}}, 4},
    {0xFF00FF, {{-200, 200}, {0, -200}, {200, 200}, {-200, 200}}, 4},
    {0x00FFFF, {{-200, 0}, {0, 200}, {200, 0}, {0, -200}, {-200, 0}}, 5},
    {0x800000, {{-200, 0}, {200, 0}, {0, 0}, {0, -200}, {0, 200}}, 5},
    {0x008000, {{0, -200}, {-200, 0}, {200, 200}, {0, -200}}, 4},
    {0x808000, {{0, -200}, {200, 0}, {-200, 200}, {0, -200}}, 4},
    {0x001480, {{0, 200}, {-200, 0}, {200, -200}, {0, 200}}, 4},
    {0x800080, {{0, 200}, {200, 0}, {-200, -200}, {0, 200}}, 4},
    {0x008080, {{-200, -200}, {-200, 200}, {200, 0}, {-200, -200}}, 4},
    {0x808080, {{200, -200}, {200, 200}, {-200, 0}, {200, -200}}, 4},
    {0xC00000, {{-100, -100}, {-100, 100}, {100, 100}, {100, -100}, {-100, -100}}, 5},
    {0x00C000, {{-100, 0}, {0, 100}, {100, 0}, {0, -100}, {-100, 0}}, 5},
    {0xC0C000, {{-100, -100}, {0, 100}, {100, -100}, {-100, -100}}, 4},
    {0x00C0C0, {{0, 100}, {100, 0}, {-100, -100}, {0, 100}}, 4},
};
// Level n's sample label and Change button; 1043, 1045, 1047, 1049 and 1104 are skipped, and the
// level form names its controls from the same lists in graph_dialog_ids.h.
const int kSampleIds[16] = {1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1042, 1044, 1046, 1048, 1050};
const int kChangeIds[16] = {1101, 1102, 1103, 1105, 1106, 1107, 1108, 1109, 1110, 1111, 1112, 1113, 1114, 1115, 1116, 1117};

// The style fields a level carries between the dialog and the caller's records.
void copyStyle(QOR_GR_DOC1& to, const QOR_GR_DOC1& from) {
  // Copies everything but nWidth and the name pointers sPathName, TFileName and GraphicsName; the
  // callers convert nWidth themselves. pX, pS and pExpression are copied as pointers, so both
  // records point at the same data.
  to.nReserved = from.nReserved;
  to.pX = from.pX;
  to.pS = from.pS;
  to.pExpression = from.pExpression;
  to.Input1 = from.Input1;
  to.Mod1 = from.Mod1;
  to.Input2 = from.Input2;
  to.Mod2 = from.Mod2;
  to.nColor = from.nColor;
  to.nType = from.nType;
  std::memcpy(to.Point, from.Point, sizeof to.Point);
  to.nPointColor = from.nPointColor;
  to.nPointType = from.nPointType;
  to.nPointWidth = from.nPointWidth;
  to.DrawFlag = from.DrawFlag;
  to.ftLastWrite = from.ftLastWrite;
}
}  // namespace

CQorMarvoColorGraphDialog::CQorMarvoColorGraphDialog(CWnd* parent) : CDialog(IDD, parent) {
  // Zeroes every field before SetDefault fills the style of each level.
  std::memset(m_Graph, 0, sizeof m_Graph);
  SetDefault();
}

void CQorMarvoColorGraphDialog::SetDefault() {
  for (int n = 0; n < kLevels; ++n) {
    QOR_GR_DOC1& g = m_Graph[n];
    g.nReserved = 0;
    g.pX = nullptr;
    g.pS = nullptr;
    g.pExpression = nullptr;
    g.Input1 = g.Mod1 = g.Input2 = 0;
    g.sPathName = g.TFileName = g.GraphicsName = nullptr;
    g.ftLastWrite = FILETIME{0, 0};
    g.nColor = (int)kBuiltIn[n].color;
    g.nType = 0;
    g.nWidth = 3;
    for (int k = 0; k < 10; ++k) {
      // A level with fewer than 10 points repeats its last one: with count 4, Point[4] to Point[9]
      // all copy point 3.
      const int* p = kBuiltIn[n].points[k < kBuiltIn[n].count ? k : kBuiltIn[n].count - 1];
      g.Point[k].x = p[0];
      g.Point[k].y = p[1];
    }
    g.nPointColor = 0xFFFF00;
    g.nPointType = 0;
    g.nPointWidth = 10;
    g.DrawFlag = 1;
  }
}

// records must hold at least kLevels entries. The record width is 15 times the dialog's 1 to 5: 45
// gives 3, and integer division makes 50 give 3 as well, which GetGraphParam returns as 45.
void CQorMarvoColorGraphDialog::SetGraphParam(QOR_GR_DOC1* records) {
  if (!records) return;
  for (int n = 0; n < kLevels; ++n) {
    copyStyle(m_Graph[n], records[n]);
    m_Graph[n].nWidth = records[n].nWidth / 15;
  }
}

void CQorMarvoColorGraphDialog::GetGraphParam(QOR_GR_DOC1* records) {
  if (!records) return;
  for (int n = 0; n < kLevels; ++n) {
    copyStyle(records[n], m_Graph[n]);
    records[n].nWidth = m_Graph[n].nWidth * 15;
  }
}

void CQorMarvoColorGraphDialog::QorBuildMessageMap(MfcMessageMap& map) {
  // Each level's Change button calls ChangeGraphicsPar with its own index captured.
  for (int n = 0; n < kLevels; ++n) map.commands[(uint32_t)kChangeIds[n]] = [this, n] { ChangeGraphicsPar(n); };
  // Id 3 is this form's Default button.
  map.commands[3] = [this] { OnGrapparcordefault(); };
}

void CQorMarvoColorGraphDialog::Repaint() {
  if (m_pQtDialog) m_pQtDialog->repaint();
}

void CQorMarvoColorGraphDialog::ChangeGraphicsPar(int index) {
  if (index < 0 || index >= kLevels) return;
  QOR_GR_DOC1& g = m_Graph[index];
  CQorGrParColTypWid dlg(nullptr);
  dlg.m_nColor = (COLORREF)g.nColor;
  dlg.m_nStyle = g.nType;
  dlg.m_nWidth = g.nWidth;
  // The level changes only when the style dialog ends with OK; the window is repainted either way.
  if (dlg.DoModal() == IDOK) {
    g.nColor = (int)dlg.m_nColor;
    g.nType = dlg.m_nStyle;
    g.nWidth = dlg.m_nWidth;
  }
  Repaint();
}

void CQorMarvoColorGraphDialog::OnGrapparcordefault() {
  SetDefault();
  Repaint();
}

void CQorMarvoColorGraphDialog::OnPaint() {
  for (int n = 0; n < kLevels; ++n) {
    const QOR_GR_DOC1& g = m_Graph[n];
    // Same width rule as the style dialog: only a Solid level is drawn at its width, others at 1.
    QorDrawLineSample(this, kSampleIds[n], g.nType, g.nType == 0 ? g.nWidth : 1, (COLORREF)g.nColor);
  }
}
