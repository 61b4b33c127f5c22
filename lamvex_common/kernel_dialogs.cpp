/*
 * Implements the kernel's dialogs as views over copies that the caller fills in. The statistics
 * dialog works out its figures in PrepareData and only pushes them to the controls in
 * DoDataExchange. From it, the block browser runs as a loop of modal pages: one
 * CQorKVH_DialogBlock is refilled for each block. The calculation-time dialog shows and exports
 * the report of a shared timing record. Button clicks reach the handlers through
 * QorBuildMessageMap, which maps control ids to lambdas; the output-format dialog rewires its id-2
 * button by hand instead. The melody page exchanges an interval and one radio choice per note
 * column.
 */
#include "kernel_dialogs.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common_dialogs.h"
#include "kernel_forms.h"
#include "statistics_figures.h"
#include "status_panes.h"
#include "timing_report.h"
#include "user_file.h"

namespace {

// Speed of light in metres per second; the wavelength below is this divided by the frequency.
const double kLightSpeed = 299792458.0;
const double kPi = 3.141592653589;

// Cuts toward zero to a 32-bit integer, as the figures of the statistics are rounded.
double Trunc32(double v) {
  // Written as a negated range test so that NaN also fails it and gives 0; casting an out-of-range
  // double to int would be undefined. Example: Trunc32(2.7) is 2 and Trunc32(-2.7) is -2.
  if (!(v > -2147483648.0 && v < 2147483648.0)) return 0.0;
  return (double)(int)v;
}

// The format must consume exactly one double. Output longer than the 128-byte buffer is cut short
// by snprintf.
CString Format(const char* format, double value) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, value);
  return CString(buffer);
}

// Figures are shown the classic way, "%g": six significant digits.
void ShowDouble(CDataExchange* dx, int id, double value) {
  // For example, 0.299792458 is shown as "0.299792".
  CString text = Format("%g", value);
  DDX_Text(dx, id, text);
}

// Goes to the installed message handler when one is set, otherwise to stderr as one line.
void ShowMessage(const char* text) {
  if (QorMessageHandler handler = qor_message_handler_slot())
    handler(text);
  else
    std::fprintf(stderr, "%s\n", text);
}

}  // namespace

// ---- Statistics ----

CQorDialogStatistics::CQorDialogStatistics(CWnd* parent) : CDialog(IDD_QOR_STATISTICS, parent) {
  // Shown until PrepareData replaces it.
  csAccuracy = "100 %";
}

// The keys are the control ids registered for the form's buttons: 6 "Prev.", 7 "Next", 5 "View
// block list" and 1900 "Calc. time...".
void CQorDialogStatistics::QorBuildMessageMap(MfcMessageMap& map) {
  map.commands[6] = [this] { OnStepPrev(); };
  map.commands[7] = [this] { OnStepNext(); };
  map.commands[5] = [this] { OnViewBlockInformation(); };
  map.commands[1900] = [this] { OnCalcTime(); };
}

// nDirection is reset so that closing with OK reports 0; Prev, Next and Cancel overwrite it.
void CQorDialogStatistics::PrepareData() {
  csModel = GetModel();
  nDirection = 0;
#if QOR_KERNEL_H
  // The H kernel counts its own bytes a block and a node: its figures come from the kernel.
  {
    CQorKVH_BlockList* list = topology.GetBlockList();
    nBlock = topology.GetBlockNumber();
    const bool inMemory = pOutput && pOutput->GetFieldIntegrated()->bIsItegratedInMemory();
    const QorStatisticsFigures f = QorComputeStatistics(
        QorStatisticsInputOf(param, nBlock, list ? (double)list->GetnMemoryAll() : 0.0, inMemory));
    dDelta = f.delta;
    dFreq = f.freq;
    dT0 = f.dT;
    dTmin = f.tmin;
    dTmax = f.tmax;
    dXmin = f.xmin;
    dXmax = f.xmax;
    dYmin = f.ymin;
    dYmax = f.ymax;
    dWave = f.wavelength;
    dXsizeWave = f.xWaves;
    dYsizeWave = f.yWaves;
    dWaveDelta = f.nodesPerWave;
    nodeCount = f.nodes;
    dMemory = f.memoryMB;
    dTimeT0 = f.timeSteps;
    dTimeT = f.periods;
    dTPerT0 = f.stepsPerPeriod;
    csAccuracy = Format("%lg ", f.phaseErrorPercent) + "%";
    return;
  }
#endif
  // These figures are set only on some branches below, so they start at 0.
  dTimeT0 = dTimeT = dXsizeWave = dYsizeWave = nodeCount = dMemory = 0;
  // Each shown figure is divided by its unit factor and shows 0 when that factor is 0. Example:
  // delta 0.001 with a long unit of 0.001 shows as 1.
  const double L = param.rGetLongUnit(), F = param.rGetFreqUnit(), T = param.rGetTimeUnit();
  CQorKVH_BlockList* list = topology.GetBlockList();
  nBlock = topology.GetBlockNumber();
  const double delta = param.dGetDelta(), freq = param.dGetFreq(), dT = param.dGetdT();
  dDelta = L != 0 ? delta / L : 0;
  dFreq = F != 0 ? freq / F : 0;
  const double blockMemory = list ? (double)list->GetnMemoryAll() : 0.0;
  // dMemory starts as the raw block-list byte count; it is replaced by the MB estimate only when
  // dDelta is non-zero.
  if (list) dMemory = blockMemory;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  param.GetXYMinMax(xmin, xmax, ymin, ymax);
  // The sizes in wavelengths are rounded to thousandths. Example: freq 1e9 gives lambda
  // 0.299792458; a width of 0.3 gives 1000.69 + 0.5, truncated to 1001, so 1.001.
  if (std::fabs(freq) >= 1e-38 && std::fabs(L) >= 1e-38) {
    const double lambda = kLightSpeed / freq;
    dXsizeWave = Trunc32((xmax - xmin) * 1000 / lambda + 0.5) / 1000;
    dYsizeWave = Trunc32((ymax - ymin) * 1000 / lambda + 0.5) / 1000;
    dWave = lambda / L;
  } else {
    dWave = 0;
  }
  // The node count and the memory estimate depend on a non-zero delta; when delta is zero,
  // nodeCount stays 0.
  if (std::fabs(dDelta) < 1e-38) {
    dWaveDelta = 0;
  } else {
    dWaveDelta = dWave / dDelta;
    nodeCount = (double)param.CalcnX() * (double)param.CalcnY();
    // The estimate uses 112 bytes a node when the integrated field is kept in memory and 96
    // otherwise, plus 352 bytes a block.
    const double perNode = (pOutput && pOutput->GetFieldIntegrated()->bIsItegratedInMemory()) ? 112 : 96;
    // The result is in MB with three decimals. Example: 0 blocks, no block memory and 1e6 nodes at
    // 96 bytes give 96e9/1048576 = 91552.7, plus 0.5 truncated to 91553, so 91.553.
    dMemory = Trunc32((nBlock * 352.0 + blockMemory + nodeCount * perNode) * 1000 / 1048576.0 + 0.5) / 1000;
  }
  dT0 = T != 0 ? dT / T : 0;
  const double tmin = param.dGetTmin(), tmax = param.dGetTmax();
  // Example: dT 1e-11, freq 1e9, tmin 0 and tmax 1e-8 give 1000 steps, 10 periods and 100 steps
  // per period.
  if (std::fabs(dT * freq) >= 1e-38) {
    dTimeT0 = Trunc32((tmax - tmin) / dT + 0.5);
    dTimeT = Trunc32((tmax - tmin) * freq + 0.5);
    dTPerT0 = 1 / (dT * freq);
  } else {
    dTPerT0 = 0;
  }
  // The angle one time step covers of a period: 2π·f·dT, about 0.0628 for 100 steps per period.
  const double theta = dT * freq * 2 * kPi;
  double a = 0;
  // Below the smallest normal float the angle counts as zero and the figure stays 0. Otherwise the
  // ratio minus 1 is kept as a percentage cut to four decimals. Example: a ratio of 1.0015 gives
  // 1500 after the multiply and truncation, then 0.15.
  if (std::fabs(theta) >= 1.1754943508222875e-38)
    a = Trunc32((std::acos(2 * std::cos(theta) - 1) / (std::fabs(theta) * 1.4142135623730951) - 1) * 1000000) / 10000;
  // Example: 0.15 becomes "0.15 %".
  csAccuracy = Format("%lg ", a) + "%";
  dXmin = L != 0 ? xmin / L : 0;
  dXmax = L != 0 ? xmax / L : 0;
  dYmin = L != 0 ? ymin / L : 0;
  dYmax = L != 0 ? ymax / L : 0;
  dTmin = T != 0 ? tmin / T : 0;
  dTmax = T != 0 ? tmax / T : 0;
}

void CQorDialogStatistics::DoDataExchange(CDataExchange* dx) {
  // Shown only: nothing is read back.
  if (dx->m_bSaveAndValidate) return;
  // The unit names, file names and check states are copied into locals because the DDX calls take
  // references. Without pOutput the file names are blank and both boxes are unchecked.
  CString longUnit = param.csGetLongUnit(), freqUnit = param.csGetFreqUnit(), timeUnit = param.csGetTimeUnit(),
          angleUnit = param.csGetAngleUnit();
  CString fileT = pOutput ? pOutput->csFileT : CString(), fileEx = pOutput ? pOutput->csFileEx : CString(),
          fileTt = pOutput ? pOutput->csFileTt : CString();
  int field = pOutput ? (pOutput->bFieldOutput ? 1 : 0) : 0, topo = pOutput ? (pOutput->bTopology ? 1 : 0) : 0;
  // The ids run from 1000 and resolve through the kernel's control-name table. For example, 1022
  // to 1031 land on widgets named IDC_QORBLOCK… on the statistics form.
  DDX_Text(dx, 1000, csErrorMessage);
  DDX_Text(dx, 1001, nStep);
  ShowDouble(dx, 1002, dT0);
  DDX_Text(dx, 1003, longUnit);
  DDX_Text(dx, 1004, freqUnit);
  DDX_Text(dx, 1005, timeUnit);
  ShowDouble(dx, 1006, dFreq);
  ShowDouble(dx, 1007, dDelta);
  ShowDouble(dx, 1008, dTmin);
  ShowDouble(dx, 1009, dTmax);
  ShowDouble(dx, 1010, dXmin);
  ShowDouble(dx, 1011, dXmax);
  ShowDouble(dx, 1012, dYmin);
  ShowDouble(dx, 1013, dYmax);
  DDX_Text(dx, 1014, angleUnit);
  ShowDouble(dx, 1015, dWave);
  DDX_Text(dx, 1016, nBlock);
  DDX_Text(dx, 1017, fileT);
  DDX_Check(dx, 1018, field);
  DDX_Check(dx, 1019, topo);
  ShowDouble(dx, 1020, dWaveDelta);
  ShowDouble(dx, 1021, dTPerT0);
  ShowDouble(dx, 1022, dXsizeWave);
  ShowDouble(dx, 1023, dYsizeWave);
  ShowDouble(dx, 1024, dTimeT0);
  ShowDouble(dx, 1025, dTimeT);
  ShowDouble(dx, 1026, nodeCount);
  ShowDouble(dx, 1027, dMemory);
  DDX_Text(dx, 1028, fileEx);
  DDX_Text(dx, 1029, csModel);
  DDX_Text(dx, 1030, fileTt);
  DDX_Text(dx, 1031, csAccuracy);
}

// The caller reads nDirection after DoModal: +1 asks for the next step.
void CQorDialogStatistics::OnStepNext() {
  nDirection = 1;
  EndDialog(IDOK);
}

// -1 asks for the previous step; this still closes with IDOK.
void CQorDialogStatistics::OnStepPrev() {
  nDirection = -1;
  EndDialog(IDOK);
}

// Escape and Cancel also set -1, but they close with IDCANCEL, so the caller tells them apart from
// Prev by the return value.
void CQorDialogStatistics::OnCancel1() {
  nDirection = -1;
  EndDialog(IDCANCEL);
}

// Opens the report for the same timing record; without one, nothing opens.
void CQorDialogStatistics::OnCalcTime() {
  if (!pTiming) return;
  CQorDialogCalcTime dialog(nullptr);
  dialog.timing = pTiming;
  dialog.DoModal();
}

// Without blocks or a list there is nothing to browse.
void CQorDialogStatistics::OnViewBlockInformation() {
  CQorKVH_BlockList* list = topology.GetBlockList();
  if (nBlock <= 0 || !list) return;
  // The browser pages through the dialog's own copy of the block list.
  std::vector<CQorKVH_BlockList*> blocks;
  // The walk stops at the end of the chain, at a node whose GetnBlock() is 0, or once nBlock
  // pointers have been collected.
  for (CQorKVH_BlockList* b = list; b && b->GetnBlock() != 0 && (int)blocks.size() < nBlock; b = b->GetNext())
    blocks.push_back(b);
  // A chain shorter than nBlock opens no browser at all.
  if ((int)blocks.size() < nBlock) return;
  CQorKVH_DialogBlock dialog(nullptr);
  int index = 0;
  // Each pass shows one page, and the page sets the next index. Next past the last block (nIndex =
  // nBlock) is pulled back to the last page. OK sets -1, which ends the loop, and Cancel ends it
  // through the return value.
  for (;;) {
    if (index >= nBlock) {
      index = nBlock - 1;
      dialog.nIndex = index;
    }
    if (index < 0) break;
    dialog.nIndex = index;
    dialog.pParam = &param;
    // The same dialog object is reused; PrepareData clears its fields before refilling them from
    // this block.
    dialog.pBlock = blocks[(size_t)index];
    dialog.PrepareData();
    if (dialog.DoModal() != IDOK) break;
    index = dialog.nIndex;
  }
}

// ---- Block ----

CQorKVH_DialogBlock::CQorKVH_DialogBlock(CWnd* parent) : CDialog(IDD_QOR_KVH_TOPBLOCK, parent) {}

// On the block form, id 6 carries the caption "Next", id 5 "Previous" and id 4 "Cancel", so the
// mapping follows the captions rather than the registered names.
void CQorKVH_DialogBlock::QorBuildMessageMap(MfcMessageMap& map) {
  map.commands[6] = [this] { OnQorblockbuttonnext(); };
  map.commands[5] = [this] { OnQorblockbuttonprev(); };
  map.commands[4] = [this] { OnCancel1(); };
}

void CQorKVH_DialogBlock::PrepareData() {
  // Cleared first so that a page with no pParam or pBlock shows blanks and zeros.
  nBlock = nPoints = nType = 0;
  csBlock = csVx = csVy = csW = csEpsExpr = "";
  csLabel1 = csLabel2 = csLabel3 = csLabel4 = "";
  for (int i = 0; i < 10; ++i) csX[i] = csY[i] = "";
  csLongUnit = "";
  dX0 = dY0 = dValue1 = dValue2 = dValue3 = dValue4 = 0;
  if (!pParam || !pBlock) return;
  const double L = pParam->rGetLongUnit(), A = pParam->rGetAngleUnit(), T = pParam->rGetTimeUnit();
  auto div = [](double v, double f) { return f != 0 ? v / f : 0.0; };
  csLongUnit = pParam->csGetLongUnit();
  nBlock = pBlock->GetnBlock();
  nPoints = pBlock->GetnXY();
  nType = pBlock->GetnType();
  csBlock = pBlock->GetcsBlock();
  csVx = pBlock->GetcsVx();
  csVy = pBlock->GetcsVy();
  csW = pBlock->GetcsW();
  csEpsExpr = pBlock->GetcsEpsExpr();
  // Bytes to MB with three decimals. Example: 1572864 bytes give 1500 after rounding, so 1.5.
  dMemory = Trunc32(pBlock->GetnMemory() * 1000.0 / 1024 / 1024 + 0.5) / 1000;
  dX0 = div(pBlock->GetX0(), L);
  dY0 = div(pBlock->GetY0(), L);
  dValue1 = div(pBlock->GetXmin(), L);
  dValue2 = div(pBlock->GetXmax(), L);
  const std::string kind = csBlock.GetString();
  // The kinds are matched exactly, trailing blank included. Rectangles and files divide the second
  // pair by the long unit, circles by the angle unit.
  if (kind == "RECT_STAT " || kind == "RECT_MOVE " || kind == "FILE ") {
    dValue3 = div(pBlock->GetYmin(), L);
    dValue4 = div(pBlock->GetYmax(), L);
    csLabel1 = "Xmin", csLabel2 = "Xmax", csLabel3 = "Ymin", csLabel4 = "Ymax";
  } else if (kind == "CIRCLE_STAT " || kind == "CIRCLE_MOVE ") {
    dValue3 = div(pBlock->GetYmin(), A);
    dValue4 = div(pBlock->GetYmax(), A);
    csLabel1 = "Rmin", csLabel2 = "Rmax", csLabel3 = "FImin", csLabel4 = "FImax";
  } else if (kind == "INPUT_X " || kind == "INPUT_Y ") {
    dValue3 = div(pBlock->GetYmin(), T);
    dValue4 = div(pBlock->GetYmax(), T);
    const bool x = kind == "INPUT_X ";
    csLabel1 = x ? "Ymin" : "Xmin", csLabel2 = x ? "Ymax" : "Xmax", csLabel3 = "Tmin", csLabel4 = "Tmax";
  }
  // A kind that is not matched exactly but has a known prefix only gets labels; dValue3 and
  // dValue4 stay 0.
  if (csLabel1.IsEmpty()) {
    if (kind.rfind("RECT_", 0) == 0 || kind.rfind("FILE", 0) == 0)
      csLabel1 = "Xmin", csLabel2 = "Xmax", csLabel3 = "Ymin", csLabel4 = "Ymax";
    else if (kind.rfind("CIRCLE_", 0) == 0)
      csLabel1 = "Rmin", csLabel2 = "Rmax", csLabel3 = "FImin", csLabel4 = "FImax";
  }
  const double* px = pBlock->GetpX();
  const double* py = pBlock->GetpY();
  // At most 10 points are shown, and none when either coordinate array is missing.
  if (px && py)
    for (int i = 0; i < nPoints && i < 10; ++i) {
      csX[i] = Format("%lg", div(px[i], L));
      csY[i] = Format("%lg", div(py[i], L));
    }
}

// Values are only shown; nothing is read back.
void CQorKVH_DialogBlock::DoDataExchange(CDataExchange* dx) {
  if (dx->m_bSaveAndValidate) return;
  // Row 1 of each column uses ids 1015 and 1016 and rows 2 to 10 the rest. Each id's registered
  // name is the one the block form gives to that row's widget.
  static const int xIds[10] = {1015, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025};
  static const int yIds[10] = {1016, 1027, 1028, 1029, 1030, 1031, 1032, 1033, 1034, 1035};
  DDX_Text(dx, 1002, nBlock);
  DDX_Text(dx, 1036, nPoints);
  DDX_Text(dx, 1037, nType);
  ShowDouble(dx, 1041, dMemory);
  DDX_Text(dx, 1005, csBlock);
  DDX_Text(dx, 1012, csVx);
  DDX_Text(dx, 1014, csVy);
  DDX_Text(dx, 1013, csW);
  DDX_Text(dx, 1007, csEpsExpr);
  ShowDouble(dx, 1003, dX0);
  ShowDouble(dx, 1004, dY0);
  DDX_Text(dx, 1026, csLabel1);
  DDX_Text(dx, 1038, csLabel2);
  DDX_Text(dx, 1039, csLabel3);
  DDX_Text(dx, 1040, csLabel4);
  ShowDouble(dx, 1008, dValue1);
  ShowDouble(dx, 1009, dValue2);
  ShowDouble(dx, 1010, dValue3);
  ShowDouble(dx, 1011, dValue4);
  DDX_Text(dx, 1006, csLongUnit);
  for (int i = 0; i < 10; ++i) {
    DDX_Text(dx, xIds[i], csX[i]);
    DDX_Text(dx, yIds[i], csY[i]);
  }
}

// OK ends the browsing: the caller's loop stops on a negative index.
void CQorKVH_DialogBlock::OnOK() {
  nIndex = -1;
  EndDialog(IDOK);
}

// An index past the last block is pulled back by the caller's loop.
void CQorKVH_DialogBlock::OnQorblockbuttonnext() {
  ++nIndex;
  EndDialog(IDOK);
}

void CQorKVH_DialogBlock::OnQorblockbuttonprev() {
  // Prev stops at the first block instead of going negative.
  if (--nIndex < 0) nIndex = 0;
  EndDialog(IDOK);
}

void CQorKVH_DialogBlock::OnCancel1() { EndDialog(IDCANCEL); }

// ---- Output formats ----

CQorKVH_DialogFormatOutFile::CQorKVH_DialogFormatOutFile(CWnd* parent) : CDialog(IDD_QOR_CONFIG_OUTFFORMAT, parent) {}

BOOL CQorKVH_DialogFormatOutFile::OnInitDialog() {
  CDialog::OnInitDialog();
  // The button of id 2 is "Set default", not Cancel: Escape and the close box only close the
  // window, the button alone asks for the defaults.
  if (QDialog* dialog = qorDialog()) {
    // Removes every connection from the button's clicked signal to the dialog, which takes away
    // its closing link before the default request is attached.
    if (auto* button = qobject_cast<QAbstractButton*>(findControl(dialog, IDCANCEL))) {
      QObject::disconnect(button, &QAbstractButton::clicked, dialog, nullptr);
      QObject::connect(button, &QAbstractButton::clicked, dialog, [this] { OnSetDefaultFormat(); });
    }
  }
  return TRUE;
}

// The one kernel dialog here that reads values back: the six format strings go both ways through
// the edits registered for ids 1019 to 1024.
void CQorKVH_DialogFormatOutFile::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, 1019, csnT);
  DDX_Text(dx, 1021, csdT);
  DDX_Text(dx, 1020, csnB);
  DDX_Text(dx, 1022, csdInp);
  DDX_Text(dx, 1023, csdOut);
  DDX_Text(dx, 1024, csdOutField);
}

// Raises the flag for the caller, then closes through OnOK like the OK button.
void CQorKVH_DialogFormatOutFile::OnSetDefaultFormat() {
  bSetDefault = 1;
  OnOK();
}

// ---- Calculation time ----

CQorDialogCalcTime::CQorDialogCalcTime(CWnd* parent) : CDialog(IDD_QOR_CALCTIME, parent) {}

// 1903 is the "Refresh" button and 1902 is "Export to TXT...".
void CQorDialogCalcTime::QorBuildMessageMap(MfcMessageMap& map) {
  map.commands[1903] = [this] { ShowReport(); };
  map.commands[1902] = [this] { OnExport(); };
}

// The report is rebuilt from the timing record on every call.
void CQorDialogCalcTime::ShowReport() {
  if (timing)
    SetDlgItemTextA(1901, QorTimingBuildReport(*timing));
  else
    SetDlgItemTextA(1901, "No data");
}

BOOL CQorDialogCalcTime::OnInitDialog() {
  CDialog::OnInitDialog();
  // A fixed-pitch face keeps the report's columns aligned.
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = -12;
  lf.lfWeight = 400;
  std::strcpy(lf.lfFaceName, "Courier New");
  reportFont.CreateFontIndirect(&lf);
  GetDlgItem(1901)->SetFont(&reportFont, TRUE);
  ShowReport();
  // After the text is set, the cursor goes back to the start so the report opens at its top.
  if (auto* text = qobject_cast<QPlainTextEdit*>(GetDlgItem(1901)->qorWidget())) {
    QTextCursor cursor = text->textCursor();
    cursor.movePosition(QTextCursor::Start);
    text->setTextCursor(cursor);
  }
  GetDlgItem(IDOK)->SetFocus();
  // Returns 0 because the focus was set by hand just above.
  return 0;
}

void CQorDialogCalcTime::OnExport() {
  if (!timing) return;
  // Only the task and title are copied under the timing's lock, so the lock is not held across the
  // modal file dialog.
  EnterCriticalSection(&timing->cs);
  const std::string task = timing->csTaskFile.GetString();
  const std::string title = timing->csTitle.GetString();
  LeaveCriticalSection(&timing->cs);
  const std::string name = QorTimingReportPath(task, title.c_str());
  CFileDialog dialog(FALSE, "txt", name.c_str(), 6, "Text files (*.txt)|*.txt|All files (*.*)|*.*||", this);
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  // The report is built again at save time, so the file holds the current figures and not
  // necessarily the text on screen.
  const CString report = QorTimingBuildReport(*timing);
  std::string why;
  const bool ok = QorWriteUserFile(path, report.GetString(), std::strlen(report), &why);
  // A refused write names its cause under the file's name.
  const std::string shown = ok ? std::string(path.GetString()) : std::string(path.GetString()) + "\n" + why;
  char text[4096];
  // A path longer than the 4096-byte buffer is cut short in the message.
  std::snprintf(text, sizeof text, ok ? "Report saved:\n%s" : "Can't write file:\n%s", shown.c_str());
  ShowMessage(text);
}

// ---- Sound effects ----

CQorSoundMel1::CQorSoundMel1() : CPropertyPage(IDD_QOR_SOUND_MELODY1) {
  // Each note starts at 12, the position of "End" in the form's caption order.
  for (int& n : nNotes) n = 12;
}

void CQorSoundMel1::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Text(dx, 1022, nInterval);
  // Values outside 1 to 60000 are refused on save.
  DDV_MinMaxInt(dx, nInterval, 1, 60000);
  // Column 1's group starts at id 1023. Columns 2 to 12 start at 1122 + 13·i, one id per row, so
  // column 2 starts at 1122 and column 12 at 1252.
  DDX_Radio(dx, 1023, nNotes[0]);
  for (int i = 0; i <= 10; ++i) DDX_Radio(dx, 1122 + 13 * i, nNotes[i + 1]);
  DDX_Text(dx, 1024, csPageText);
}

CQorSoundEffProp::CQorSoundEffProp(const char* caption, CWnd* parent, UINT firstPage)
    : CPropertySheet(caption, parent, firstPage) {
  // Both pages use the same form and differ only in their page text.
  AddPage(&page1);
  AddPage(&page2);
  page1.csPageText = "Step finish calculation";
  page2.csPageText = "All finish calculation";
}

CQorSoundEffProp::CQorSoundEffProp(UINT captionId, CWnd* parent, UINT firstPage)
    : CPropertySheet(captionId, parent, firstPage) {}
