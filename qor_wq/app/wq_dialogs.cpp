// Dialogs of the pattern viewer and its dialog registry.
#include "wq_dialogs.h"

#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <string>

#include "common_dialogs.h"
#include "emitter_array.h"
#include "graph_dialogs.h"
#include "graph_forms.h"
#include "qormarvoview.h"

using namespace qorform;

// ---- progress of the background calculation ----

CThreadCalcDirPat::CThreadCalcDirPat(CWnd* parent) : CDialog(IDD, parent) {}

// Marks a start time before the modal loop; the first timer tick replaces it with the view's own
// start time.
int CThreadCalcDirPat::DoModal() {
  m_tStart = std::time(nullptr);
  return CDialog::DoModal();
}

// A 100 ms timer drives OnTimer, which refreshes the progress fields and closes the dialog when
// the calculation ends.
BOOL CThreadCalcDirPat::OnInitDialog() {
  CDialog::OnInitDialog();
  SetTimer(1, 100, nullptr);
  return TRUE;
}

// Ids match the control names registered in QorInstallDialogs_qor_wq: 1223 is "IDC_PROGRESS1" (the
// curve bar) and 1224 is "IDC_PROGRESS2" (the overall bar) in progressForm.
void CThreadCalcDirPat::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 1224, m_ctrlProgressAll);
  DDX_Control(dx, 1223, m_ctrlProgressCurve);
  DDX_Text(dx, 1225, m_sCurvePercent);
  DDX_Text(dx, 1226, m_sAllPercent);
  DDX_Text(dx, 1227, m_nCurDirPat);
  DDX_Text(dx, 1015, m_nDirPatCount);
  DDX_Text(dx, 1228, m_sTimeElaps);
  DDX_Text(dx, 1229, m_nNumbEmitters);
}

// Each field is space-padded to two characters: 45 s gives "45", 125 s gives " 2: 5", and 3725 s
// gives " 1: 2: 5".
CString CThreadCalcDirPat::FormatElapsed(long long s) {
  CString text;
  if (s <= 60)
    text.Format("%2d", (int)s);
  else if (s <= 3600)
    text.Format("%2d:%2d", (int)(s / 60), (int)(s % 60));
  else
    text.Format("%2d:%2d:%2d", (int)(s / 3600), (int)((s / 60) % 60), (int)(s % 60));
  return text;
}

// Once the running flag clears, the dialog ends with result 0, so the modal call in
// QorWqRunProgress returns.
void CThreadCalcDirPat::OnTimer(uint64_t) {
  if (!g_lQorWqCalcRunning) {
    EndDialog(0);
    return;
  }
  CQORMARVODoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
  if (!doc || !doc->m_pPatterns) return;
  const int n = doc->m_nGraph, c = doc->m_nCurGraph;
  // A tick with no current curve in range changes nothing and waits for the next one.
  if (n < 1 || c < 0 || c >= n) return;
  c2DArray& array = doc->m_pPatterns[c];
  // The integration over the circle, often the longest part, shows its own progress.
  const int points = array.nIntegrationPoints;
  // Integration progress is used when it has points, e.g. 100 done of 400 gives 25; otherwise
  // angle progress, and 0 when neither has a count.
  const double p = points > 0                ? array.nIntegrationDone * 100.0 / points
                   : array.GetnAngle() > 0 ? array.nAngleDone * 100.0 / array.GetnAngle()
                                           : 0.0;
  m_sCurvePercent.Format("%#5.3lg%%", p);
  // Overall share of all curves, e.g. n = 4, c = 1, p = 50 gives (100 + 50) / 4 = 37.5%.
  m_sAllPercent.Format("%#5.3lg%%", (c * 100 + p) / n);
  m_nCurDirPat = c + 1;
  m_nDirPatCount = n;
  m_nNumbEmitters = array.IsError() ? 0 : array.GetnIzl();
  m_tStart = m_pView->m_tStart;
  m_tNow = std::time(nullptr);
  m_sTimeElaps = FormatElapsed((long long)(m_tNow - m_tStart));
  UpdateData(FALSE);
  m_ctrlProgressCurve.SetPos((int)p);
  // The cast applies before the division, so the same example sets the bar to (int)150 / 4 = 37.
  m_ctrlProgressAll.SetPos((int)(c * 100 + p) / n);
}

// While the calculation runs, Cancel only sets the cancel flag that the curve reader checks; the
// button is relabelled and disabled so it can't be pressed again.
void CThreadCalcDirPat::OnCancel() {
  if (!g_lQorWqCalcRunning) {
    CDialog::OnClose();
    return;
  }
  // A long calculation can be stopped: the curves not yet computed are left out.
  g_lQorWqCalcCancel = 1;
  GetDlgItem(IDCANCEL)->SetWindowTextA("Stopping...");
  GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
}

// Closing the window goes through the same path, so it also only requests a stop while the
// calculation runs.
void CThreadCalcDirPat::OnClose() { OnCancel(); }

// Blocks until OnTimer sees the calculation finish and ends the dialog.
void QorWqRunProgress(CQORMARVOView* view) {
  CThreadCalcDirPat dlg(nullptr);
  dlg.m_pView = view;
  dlg.DoModal();
}

// ---- deviation tools ----

namespace {
// Sends the text to the installed message handler, or to stderr when none is set.
void report(const char* text) {
  CString message;
  message.Format("%s", text);
  if (QorMessageHandler handler = qor_message_handler_slot())
    handler(message);
  else
    std::fprintf(stderr, "%s\n", message.GetString());
}

// Caps a path at 999 characters and returns a writable copy, because the callees take char*.
std::string bounded(const CString& name) { return std::string(name.GetString()).substr(0, 999); }
}  // namespace

cDeviation::cDeviation(CWnd* parent) : CDialog(IDD, parent) {}

// 1132 opens the source chooser and 1133 opens the destination chooser.
void cDeviation::QorBuildMessageMap(MfcMessageMap& map) {
  map.commands[1132] = [this] { OnButtonsource(); };
  map.commands[1133] = [this] { OnButtondistination(); };
}

void cDeviation::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, 1130, m_sSourceFile);
  DDX_Text(dx, 1131, m_sDestFile);
  DDX_Text(dx, 1134, m_dDevX);
  DDX_Text(dx, 1137, m_dDevY);
  DDX_Text(dx, 1140, m_dDevFaza);
  DDX_Text(dx, 1139, m_dDevAmplitude);
}

// Fails when the call returns false or leaves the array in error; the array's error text is
// reported, and OnOK then keeps the dialog open.
bool cDeviation::MakeDeviation() {
  std::string source = bounded(m_sSourceFile), dest = bounded(m_sDestFile);
  c2DArray array;
  if (!array.MakeDeviation(&source[0], &dest[0], m_dDevX, m_dDevY, m_dDevAmplitude, m_dDevFaza) || array.IsError()) {
    report(array.GetError());
    return false;
  }
  return true;
}

// If a field can't be parsed, UpdateData fails and nothing is computed.
void cDeviation::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (MakeDeviation()) CDialog::OnOK();
}

// Reads the fields first so values typed elsewhere survive the UpdateData(FALSE) refresh after the
// choice.
void cDeviation::OnButtonsource() {
  UpdateData(TRUE);
  CFileDialog dlg(TRUE, nullptr, "*.dat", 0, "Borix Directional Pattern", nullptr);
  dlg.SetTitle("Change source *.dat file");
  if (dlg.DoModal() != IDOK) return;
  m_sSourceFile = dlg.GetPathName();
  UpdateData(FALSE);
}

// Picking a destination computes the deviation at once with the current values; OK computes it
// again.
void cDeviation::OnButtondistination() {
  UpdateData(TRUE);
  CFileDialog dlg(FALSE, nullptr, "*.dat", 0, "Borix Directional Pattern", nullptr);
  dlg.SetTitle("Change distination *.dat file");
  if (dlg.DoModal() != IDOK) return;
  m_sDestFile = dlg.GetPathName();
  UpdateData(FALSE);
  MakeDeviation();
}

CDeviatDirPat::CDeviatDirPat(CWnd* parent) : CDialog(IDD, parent) {}

// These ids belong to this form's Change buttons; 1139 here is "IDC_GREDIT_MOD2_9", which the
// make-deviation form uses as its amplitude edit.
void CDeviatDirPat::QorBuildMessageMap(MfcMessageMap& map) {
  map.commands[1139] = [this] { OnButtondeviatdirpattern(); };
  map.commands[1135] = [this] { OnButtondistramplfaza(); };
  map.commands[1138] = [this] { OnButtonrequrdirectpattern(); };
}

void CDeviatDirPat::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, 1137, m_sDevFile);
  DDX_Text(dx, 1134, m_sDatFile);
  DDX_Text(dx, 1136, m_sOptFile);
}

// On failure the returned error text is reported and false keeps the dialog open on OK.
bool CDeviatDirPat::CalculateDeviationDirectionalPattern() {
  std::string dat = bounded(m_sDatFile), opt = bounded(m_sOptFile), dev = bounded(m_sDevFile);
  CString error;
  if (!CalculatePatternDeviation(&dat[0], &opt[0], &dev[0], error)) {
    report(error);
    return false;
  }
  return true;
}

void CDeviatDirPat::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (CalculateDeviationDirectionalPattern()) CDialog::OnOK();
}

void CDeviatDirPat::OnButtondistramplfaza() {
  UpdateData(TRUE);
  CFileDialog dlg(TRUE, nullptr, "*.dat", 0, "Borix Directional Pattern", nullptr);
  dlg.SetTitle("Change *.dat file with Amplitude and Faza distribution");
  if (dlg.DoModal() != IDOK) return;
  m_sDatFile = dlg.GetPathName();
  UpdateData(FALSE);
}

void CDeviatDirPat::OnButtonrequrdirectpattern() {
  UpdateData(TRUE);
  CFileDialog dlg(TRUE, nullptr, "*.opt", 0, "Borix Required Directional Pattern", nullptr);
  dlg.SetTitle("Change *.opt file with Required Directional Pattern");
  if (dlg.DoModal() != IDOK) return;
  m_sOptFile = dlg.GetPathName();
  UpdateData(FALSE);
}

// Choosing where to save runs the deviation calculation at once with the three current paths.
void CDeviatDirPat::OnButtondeviatdirpattern() {
  UpdateData(TRUE);
  CFileDialog dlg(FALSE, nullptr, "*.dev", 0, "Borix Deviation Directional Pattern", nullptr);
  dlg.SetTitle("Save *.dev file with Deviation Directional Pattern");
  if (dlg.DoModal() != IDOK) return;
  m_sDevFile = dlg.GetPathName();
  UpdateData(FALSE);
  CalculateDeviationDirectionalPattern();
}

// ---- forms ----

namespace {
// Widget object names match the registered control names, so DDX ids such as 1225 ("IDC_EDIT1")
// find them; the "Hide" button is IDCANCEL, so it reaches OnCancel.
void progressForm(QDialog* d) {
  frame(d, "IDD_READDATA_THREAD", "PLEASE WAIT : Calculate data for draw directional pattern", 605, 146);
  auto readOnly = [](QLineEdit* e) {
    e->setReadOnly(true);
    return e;
  };
  group(d, "IDC_STATIC", "", 6, 2, 593, 46);
  label(d, "IDC_STATIC_3", "Directional Pattern", 14, 16, 120, 22);
  readOnly(edit(d, "IDC_EDIT_CURDIRPAT", 136, 16, 40, 22));
  label(d, "IDC_STATIC_4", "Number of emitters", 186, 16, 120, 22);
  readOnly(edit(d, "IDC_EDIT_NUMBEMITTERS", 308, 16, 70, 22));
  readOnly(edit(d, "IDC_EDIT1", 388, 16, 60, 22));
  auto* curve = new QProgressBar(d);
  curve->setObjectName(QStringLiteral("IDC_PROGRESS1"));
  curve->setGeometry(456, 18, 136, 18);
  curve->setTextVisible(false);
  group(d, "IDC_STATIC_2", "", 6, 50, 593, 46);
  label(d, "IDC_STATIC_5", "Number of Directional Pattern", 14, 64, 180, 22);
  readOnly(edit(d, "IDC_GRPAR_DATFILENAME", 196, 64, 50, 22));
  label(d, "IDC_STATIC_6", "Already calculate:", 256, 64, 124, 22);
  readOnly(edit(d, "IDC_EDIT2", 388, 64, 60, 22));
  auto* all = new QProgressBar(d);
  all->setObjectName(QStringLiteral("IDC_PROGRESS2"));
  all->setGeometry(456, 66, 136, 18);
  all->setTextVisible(false);
  label(d, "IDC_STATIC_7", "Elaps. Time:", 14, 110, 90, 24);
  readOnly(edit(d, "IDC_EDIT_TIMEELAPS", 106, 110, 90, 24));
  button(d, "IDCANCEL", "Hide", 500, 108, 92, 28);
}

// The explicit tab order runs through the four values, then source path and Change, destination
// path and Change, then OK and Cancel.
void makeDeviationForm(QDialog* d) {
  frame(d, "IDD_DIALOGMAKEDEVIAT", "Make deviation form source file", 440, 218);
  group(d, "IDC_STATIC", "Deviation", 8, 4, 150, 170);
  label(d, "IDC_STATIC_2", "X mm", 16, 24, 70, 22);
  auto* x = edit(d, "IDC_GREDIT_MOD2_4", 88, 24, 62, 22);
  label(d, "IDC_STATIC_3", "Y mm", 16, 60, 70, 22);
  auto* y = edit(d, "IDC_GREDIT_MOD2_7", 88, 60, 62, 22);
  label(d, "IDC_STATIC_4", "Amplitude %", 16, 96, 70, 22);
  auto* a = edit(d, "IDC_GREDIT_MOD2_9", 88, 96, 62, 22);
  label(d, "IDC_STATIC_5", "Faza degree", 16, 132, 70, 22);
  auto* f = edit(d, "IDC_GREDIT_MOD2_10", 88, 132, 62, 22);
  group(d, "IDC_STATIC_6", "From", 166, 4, 266, 60);
  auto* from = edit(d, "IDC_RADIO2", 174, 26, 180, 22);
  auto* change1 = button(d, "IDC_GREDIT_MOD2_2", "Change", 360, 24, 64, 26);
  group(d, "IDC_STATIC_7", "To", 166, 70, 266, 60);
  auto* to = edit(d, "IDC_GREDIT_MOD2_1", 174, 92, 180, 22);
  auto* change2 = button(d, "IDC_GREDIT_MOD2_3", "Change", 360, 90, 64, 26);
  auto* ok = button(d, "IDOK", "OK", 266, 182, 76, 28);
  ok->setDefault(true);
  auto* cancel = button(d, "IDCANCEL", "Cancel", 350, 182, 76, 28);
  QWidget::setTabOrder(x, y);
  QWidget::setTabOrder(y, a);
  QWidget::setTabOrder(a, f);
  QWidget::setTabOrder(f, from);
  QWidget::setTabOrder(from, change1);
  QWidget::setTabOrder(change1, to);
  QWidget::setTabOrder(to, change2);
  QWidget::setTabOrder(change2, ok);
  QWidget::setTabOrder(ok, cancel);
}

// Three rows, each with a path edit and its Change button: the distribution file, the required
// pattern and the deviation output.
void calcDeviationForm(QDialog* d) {
  frame(d, "IDD_DIALOGCALCDEVIAT", "Calculate deviation directional pattern", 440, 218);
  group(d, "IDC_STATIC", "File with Distribution Amplitude and Faza", 8, 4, 424, 54);
  edit(d, "IDC_GREDIT_MOD2_4", 16, 24, 328, 24);
  button(d, "IDC_GREDIT_MOD2_5", "Change", 352, 22, 72, 28);
  group(d, "IDC_STATIC_2", "File with requred Directional Pattern", 8, 62, 424, 54);
  edit(d, "IDC_GREDIT_MOD2_6", 16, 82, 328, 24);
  button(d, "IDC_GREDIT_MOD2_8", "Change", 352, 80, 72, 28);
  group(d, "IDC_STATIC_3", "File name for save Deviation Directional Pattern", 8, 120, 424, 54);
  edit(d, "IDC_GREDIT_MOD2_7", 16, 140, 328, 24);
  button(d, "IDC_GREDIT_MOD2_9", "Change", 352, 138, 72, 28);
  auto* ok = button(d, "IDOK", "OK", 266, 182, 76, 28);
  ok->setDefault(true);
  button(d, "IDCANCEL", "Cancel", 350, 182, 76, 28);
}

void aboutForm(QDialog* d) {
  frame(d, "IDD_ABOUTBOX", "About  Borix Directional Pattern Viewer", 351, 132);
  label(d, "IDC_QOR_DOCLINK", "", 60, 107, 255, 16);
  label(d, "IDC_STATIC_6", "https://example.org", 77, 75, 159, 13);
  label(d, "IDC_STATIC_5", "Version 4.1", 60, 41, 105, 16);
  label(d, "IDC_STATIC_4", "for draw directional pattern Borix program on graphics ", 60, 24, 263, 16);
  button(d, "IDOK", "OK", 249, 68, 68, 23)->setDefault(true);
  label(d, "IDC_STATIC_3", "(c) 2026 QOR Suite team", 60, 57, 168, 13);
  label(d, "IDC_STATIC_2", "Borix Directional Pattern Viewer", 60, 8, 270, 16);
  label(d, "IDC_STATIC", "", 17, 28, 30, 33);
}
}  // namespace

// Runs once per process; the shared graph forms and control names are registered before this
// viewer's own forms (ids 100, 138, 139, 104) and names.
void QorInstallDialogs_qor_wq() {
  static bool done = false;
  if (done) return;
  done = true;
  QorRegisterGraphForms();
  MfcDialogRegistry::registerDialog(100, [](void* d) { aboutForm(static_cast<QDialog*>(d)); });
  MfcDialogRegistry::registerDialog(138, [](void* d) { makeDeviationForm(static_cast<QDialog*>(d)); });
  MfcDialogRegistry::registerDialog(139, [](void* d) { calcDeviationForm(static_cast<QDialog*>(d)); });
  MfcDialogRegistry::registerDialog(104, [](void* d) { progressForm(static_cast<QDialog*>(d)); });
  QorRegisterGraphControlNames();
  static const struct {
    unsigned id;
    const char* name;
  } kNames[] = {{100, "IDD_ABOUTBOX"},         {3000, "IDC_QOR_DOCLINK"},       {104, "IDD_READDATA_THREAD"},
                {107, "IDD_DIALOGBARCOLORH"},  {128, "IDR_MAINFRAME"},          {129, "IDR_QORKVOTYPE"},
                {130, "IDD_DIALOG1"},          {131, "IDD_DIALOG2"},            {132, "IDD_DIALOG3"},
                {137, "IDD_DIALOGGRPARALL"},   {138, "IDD_DIALOGMAKEDEVIAT"},   {139, "IDD_DIALOGCALCDEVIAT"},
                {1133, "IDC_GREDIT_MOD2_3"},   {1134, "IDC_GREDIT_MOD2_4"},     {1138, "IDC_GREDIT_MOD2_8"},
                {1139, "IDC_GREDIT_MOD2_9"},   {1140, "IDC_GREDIT_MOD2_10"},    {1224, "IDC_PROGRESS2"},
                {1223, "IDC_PROGRESS1"},       {1225, "IDC_EDIT1"},             {1226, "IDC_EDIT2"},
                {1227, "IDC_EDIT_CURDIRPAT"},  {1228, "IDC_EDIT_TIMEELAPS"},    {1229, "IDC_EDIT_NUMBEMITTERS"}};
  for (const auto& n : kNames) MfcDialogRegistry::registerControlName(n.id, n.name);
  // The first hook opens the make-deviation dialog preset to zero X and Y offsets and 10 for phase
  // and amplitude; the second opens the deviation-pattern calculator.
  CDialogDoc::SetDeviationHooks(
      [] {
        cDeviation dlg(nullptr);
        dlg.m_dDevX = 0;
        dlg.m_dDevY = 0;
        dlg.m_dDevFaza = 10;
        dlg.m_dDevAmplitude = 10;
        dlg.DoModal();
      },
      [] {
        CDeviatDirPat dlg(nullptr);
        dlg.DoModal();
      });
  // Lets the graph view show the progress dialog through QorWqRunProgress while curves are
  // computed.
  QorSetGraphViewHooks(QorWqRunProgress, nullptr);
}
