// The kernel's own dialogs: statistics of a step with its block browser, the output-format
// dialog, the calculation-time report and the sound-effect melody sheet.
#pragma once

#include <string>

#include "block_list.h"
#include "dialog.h"
#include "indan_output.h"
#include "indan_param.h"
#include "indan_topology.h"
#include "property_sheet.h"
#include "timing_step.h"

// Modal page of one calculation step. The caller fills the inputs, calls PrepareData, then
// DoModal, and reads nDirection when it returns.
class CQorDialogStatistics : public CDialog {
 public:
  explicit CQorDialogStatistics(CWnd* parent = nullptr);

  void QorBuildMessageMap(MfcMessageMap& map) override;
  void DoDataExchange(CDataExchange* dx) override;
  // Escape and the close box go through OnCancel1, so they also set nDirection to -1.
  void OnCancel() override { OnCancel1(); }

  // Computes the figures from the copies; the caller fills nStep, csErrorMessage, param,
  // topology, pOutput and pTiming first.
  void PrepareData();
  void OnStepNext();
  void OnStepPrev();
  void OnCancel1();
  void OnCalcTime();
  void OnViewBlockInformation();

  CString csModel;
  // +1 for Next, -1 for Prev or Cancel, and 0 for OK.
  int nDirection = 0;
  int nStep = 0;
  // Kept as a double: it is the product nX·nY, computed in double.
  double nodeCount = 0;
  double dMemory = 0;
  int nBlock = 0;
  CString csErrorMessage;
  CQorKVH_IndanParam param;
  CQorKVH_IndanTopology topology;
  // May be null; the output file fields then show blank.
  CQorKVH_IndanOutput* pOutput = nullptr;
  CQorCalcTiming* pTiming = nullptr;
  double dDelta = 0, dFreq = 0, dT0 = 0, dTPerT0 = 0, dTimeT0 = 0, dTimeT = 0, dXsizeWave = 0, dXmin = 0, dXmax = 0,
         dYsizeWave = 0, dYmin = 0, dYmax = 0, dTmin = 0, dTmax = 0, dWave = 0, dWaveDelta = 0;
  CString csAccuracy;
};

// One page of the block browser. nIndex carries the page asked for next: -1 ends browsing.
class CQorKVH_DialogBlock : public CDialog {
 public:
  explicit CQorKVH_DialogBlock(CWnd* parent = nullptr);

  void QorBuildMessageMap(MfcMessageMap& map) override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;

  void PrepareData();
  void OnQorblockbuttonnext();
  void OnQorblockbuttonprev();
  void OnCancel1();

  CQorKVH_IndanParam* pParam = nullptr;
  CQorKVH_BlockList* pBlock = nullptr;
  int nIndex = 0;
  // Coordinates of at most the first 10 points, already divided by the long unit.
  CString csX[10], csY[10];
  int nBlock = 0, nType = 0, nPoints = 0;
  double dMemory = 0;
  CString csBlock, csVx, csVy, csW, csEpsExpr;
  double dX0 = 0, dY0 = 0;
  CString csLabel1, csLabel2, csLabel3, csLabel4;
  double dValue1 = 0, dValue2 = 0, dValue3 = 0, dValue4 = 0;
  CString csLongUnit;
};

class CQorKVH_DialogFormatOutFile : public CDialog {
 public:
  explicit CQorKVH_DialogFormatOutFile(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  // "Set default": keeps what was typed and asks the caller for the defaults.
  void OnSetDefaultFormat();

  CString csnT, csdT, csnB, csdInp, csdOut, csdOutField;
  // Set to 1 only by the "Set default" button; the caller reads it after the dialog closes.
  int bSetDefault = 0;
};

class CQorDialogCalcTime : public CDialog {
 public:
  explicit CQorDialogCalcTime(CWnd* parent = nullptr);

  void QorBuildMessageMap(MfcMessageMap& map) override;
  BOOL OnInitDialog() override;
  void OnRefresh() { ShowReport(); }
  void ShowReport();
  void OnExport();

  // Without one, the report shows "No data" and Export does nothing.
  CQorCalcTiming* timing = nullptr;
  CFont reportFont;
};

class CQorSoundMel1 : public CPropertyPage {
 public:
  CQorSoundMel1();
  void DoDataExchange(CDataExchange* dx) override;

  CString csPageText;
  int nInterval = 1;
  // One chosen row for each of the 12 note columns.
  int nNotes[12];
};

class CQorSoundEffProp : public CPropertySheet {
 public:
  CQorSoundEffProp(const char* caption, CWnd* parent = nullptr, UINT firstPage = 0);
  CQorSoundEffProp(UINT captionId, CWnd* parent = nullptr, UINT firstPage = 0);

  // Two pages of the same kind; the constructor taking a caption text adds them in this order.
  CQorSoundMel1 page1;
  CQorSoundMel1 page2;
};

