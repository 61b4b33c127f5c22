// The line style and colour-level dialogs of the graph viewers.
#include "graph_dialogs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cdc.h"
#include "common_dialogs.h"
#include "graph_dialog_ids.h"

using namespace qorgraphids;

// ---- line style of one level ----

void QorDrawLineSample(CDialog* dialog, int controlId, int style, int width, COLORREF colour) {
  // Draws a 30-pixel horizontal line at the top of the control with the given pen, puts the old
  // pen back and releases the context; without a context nothing is drawn.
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

namespace {
// Holds the form each later CQorGrParColTypWid is built with; it starts as kFrameworkForm until
// UseForm replaces it.
CQorGrParColTypWid::Form& programForm() {
  static CQorGrParColTypWid::Form form = CQorGrParColTypWid::kFrameworkForm;
  return form;
}
}  // namespace

const CQorGrParColTypWid::Form CQorGrParColTypWid::kFrameworkForm = {IDD, {1129, 1130, 1131, 1132, 1056}};
// Affects only dialogs constructed afterwards, since each copies the form in its constructor.
void CQorGrParColTypWid::UseForm(const Form& form) { programForm() = form; }
const CQorGrParColTypWid::Form& CQorGrParColTypWid::CurrentForm() { return programForm(); }

CQorGrParColTypWid::CQorGrParColTypWid(CWnd* parent)
    : CDialog(programForm().templateId, parent), m_form(programForm()) {}

// The first style button goes to OnRadio1; the other four go to OnRadio2, which also resets the
// width choice.
void CQorGrParColTypWid::QorBuildMessageMap(MfcMessageMap& map) {
  map.commands[1049] = [this] { OnGrParamColor(); };
  map.commands[(uint32_t)m_form.styleIds[0]] = [this] { OnRadio1(); };
  for (int s = 1; s < 5; ++s) map.commands[(uint32_t)m_form.styleIds[s]] = [this] { OnRadio2(); };
}

int CQorGrParColTypWid::DoModal() {
  m_nStyleChoice = (m_nStyle >= 0 && m_nStyle <= 4) ? m_nStyle : 0;
  m_nWidthChoice = (m_nWidth >= 1 && m_nWidth <= 5) ? m_nWidth - 1 : 5;
  return CDialog::DoModal();
}

// Width buttons 1 to 4 are enabled only for style 0; the first width button is never disabled.
void CQorGrParColTypWid::EnableWidths() {
  for (int w = 1; w < 5; ++w) enable(this, kWidthIds[w], m_nStyleChoice == 0);
}

// With a style other than 0 only the first width button stays enabled, so the choice is moved
// there and written to the controls.
BOOL CQorGrParColTypWid::OnInitDialog() {
  CDialog::OnInitDialog();
  EnableWidths();
  if (m_nStyleChoice != 0) m_nWidthChoice = 0;
  UpdateData(FALSE);
  return TRUE;
}

// Both radio groups are indexed from their first button: the form's first style id and 1057.
void CQorGrParColTypWid::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Radio(dx, m_form.styleIds[0], m_nStyleChoice);
  DDX_Radio(dx, 1057, m_nWidthChoice);
}

// Turns indexes back into style 0..4 and width 1..5 (index 2 gives width 3); an out-of-range index
// falls back to style 0 or width 3.
void CQorGrParColTypWid::OnOK() {
  UpdateData(TRUE);
  m_nStyle = (m_nStyleChoice >= 0 && m_nStyleChoice <= 4) ? m_nStyleChoice : 0;
  m_nWidth = (m_nWidthChoice >= 0 && m_nWidthChoice <= 4) ? m_nWidthChoice + 1 : 3;
  CDialog::OnOK();
}

// Style samples use the current width only for style 0 and width 1 otherwise; the width samples
// are solid at widths 1 to 5, all in the current colour.
void CQorGrParColTypWid::OnPaint() {
  for (int s = 0; s < 5; ++s) QorDrawLineSample(this, kStyleSampleIds[s], s, s == 0 ? m_nWidth : 1, m_nColor);
  for (int w = 0; w < 5; ++w) QorDrawLineSample(this, kWidthSampleIds[w], PS_SOLID, w + 1, m_nColor);
}

// On Cancel the colour stays as it was; after OK the Qt dialog is asked to update so the samples
// are redrawn in the new colour.
void CQorGrParColTypWid::OnGrParamColor() {
  CColorDialog dlg(m_nColor, 0, nullptr);
  if (dlg.DoModal() != IDOK) return;
  m_nColor = dlg.GetColor();
  if (m_pQtDialog) m_pQtDialog->update();
}

void CQorGrParColTypWid::OnRadio1() {
  UpdateData(TRUE);
  EnableWidths();
}

void CQorGrParColTypWid::OnRadio2() {
  UpdateData(TRUE);
  EnableWidths();
  m_nWidthChoice = 0;
  UpdateData(FALSE);
}

// ---- colour levels ----

namespace {
// The style fields a level carries between the dialog and the caller's records.
void copyStyle(QOR_GR_DOC1& to, const QOR_GR_DOC1& from) {
  // Copies every style field except nWidth, whose unit differs between the dialog and the records;
  // callers convert it themselves.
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

// Every record is zeroed before SetDefault sets its style, so fields that SetDefault does not
// touch start at zero.
CQorMarvoColorGraphDialog::CQorMarvoColorGraphDialog(CWnd* parent) : CDialog(IDD, parent) {
  std::memset(m_Graph, 0, sizeof m_Graph);
  SetDefault();
}

void CQorMarvoColorGraphDialog::SetDefault() {
  for (int n = 0; n < kLevels; ++n) QorDefaultSlotStyle(m_Graph[n], n, 3, 0xFFFF00);
}

// Null is ignored; otherwise records must hold kLevels entries. Width is divided by 15 with
// integer division: 45 gives 3, and 50 also gives 3.
void CQorMarvoColorGraphDialog::SetGraphParam(QOR_GR_DOC1* records) {
  if (!records) return;
  for (int n = 0; n < kLevels; ++n) {
    copyStyle(m_Graph[n], records[n]);
    m_Graph[n].nWidth = records[n].nWidth / 15;
  }
}

// The inverse of SetGraphParam: a width of 3 goes back as 45, so a record read as 50 returns as
// 45.
void CQorMarvoColorGraphDialog::GetGraphParam(QOR_GR_DOC1* records) {
  if (!records) return;
  for (int n = 0; n < kLevels; ++n) {
    copyStyle(records[n], m_Graph[n]);
    records[n].nWidth = m_Graph[n].nWidth * 15;
  }
}

void CQorMarvoColorGraphDialog::QorBuildMessageMap(MfcMessageMap& map) {
  // Each level's change button captures its own index, so one handler serves every level.
  for (int n = 0; n < kLevels; ++n) map.commands[(uint32_t)kLevelChangeIds[n]] = [this, n] { ChangeGraphicsPar(n); };
  map.commands[3] = [this] { OnGrapparcordefault(); };
}

// Unlike update(), repaint() in Qt paints at once.
void CQorMarvoColorGraphDialog::Repaint() {
  if (m_pQtDialog) m_pQtDialog->repaint();
}

// The level is edited in a style dialog built from the current form; only OK copies colour, style
// and width back, and the samples are repainted either way.
void CQorMarvoColorGraphDialog::ChangeGraphicsPar(int index) {
  if (index < 0 || index >= kLevels) return;
  QOR_GR_DOC1& g = m_Graph[index];
  CQorGrParColTypWid dlg(nullptr);
  dlg.m_nColor = (COLORREF)g.nColor;
  dlg.m_nStyle = g.nType;
  dlg.m_nWidth = g.nWidth;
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

// The same rule as the style dialog: a level's width is shown only for style 0, and every other
// style is drawn 1 wide.
void CQorMarvoColorGraphDialog::OnPaint() {
  for (int n = 0; n < kLevels; ++n) {
    const QOR_GR_DOC1& g = m_Graph[n];
    QorDrawLineSample(this, kLevelSampleIds[n], g.nType, g.nType == 0 ? g.nWidth : 1, (COLORREF)g.nColor);
  }
}

