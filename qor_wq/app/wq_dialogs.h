// Dialogs of the pattern viewer: the progress of the background calculation and the two
// deviation tools of the document editor.
#pragma once

#include <ctime>

#include "dialog.h"

class CQORMARVOView;

class CThreadCalcDirPat : public CDialog {
 public:
  enum { IDD = 104 };
  explicit CThreadCalcDirPat(CWnd* parent = nullptr);

  int DoModal() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnTimer(uint64_t id) override;
  // While the calculation runs: asks it to stop (the dialog closes once it has stopped).
  void OnCancel() override;
  void OnClose() override;
  static CString FormatElapsed(long long seconds);

  CQORMARVOView* m_pView = nullptr;
  CProgressCtrl m_ctrlProgressAll;
  CProgressCtrl m_ctrlProgressCurve;
  CString m_sCurvePercent;
  CString m_sAllPercent;
  int m_nCurDirPat = 1;
  int m_nDirPatCount = 1;
  CString m_sTimeElaps;
  int m_nNumbEmitters = 0;
  time_t m_tNow = 0;
  time_t m_tStart = 0;
};

class cDeviation : public CDialog {
 public:
  enum { IDD = 138 };
  explicit cDeviation(CWnd* parent = nullptr);

  void QorBuildMessageMap(MfcMessageMap& map) override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnButtonsource();
  void OnButtondistination();
  bool MakeDeviation();

  CString m_sSourceFile;
  CString m_sDestFile;
  double m_dDevX = 0;
  double m_dDevY = 0;
  double m_dDevFaza = 0;
  double m_dDevAmplitude = 0;
};

class CDeviatDirPat : public CDialog {
 public:
  enum { IDD = 139 };
  explicit CDeviatDirPat(CWnd* parent = nullptr);

  void QorBuildMessageMap(MfcMessageMap& map) override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnButtondistramplfaza();
  void OnButtonrequrdirectpattern();
  void OnButtondeviatdirpattern();
  bool CalculateDeviationDirectionalPattern();

  CString m_sDevFile;
  CString m_sDatFile;
  CString m_sOptFile;
};

// The pattern viewer's forms and control names: the framework's, the progress and deviation
// forms and the classic about form. Once per process.
void QorInstallDialogs_qor_wq();
// Runs the progress dialog of a view's background calculation (the view's progress hook).
void QorWqRunProgress(CQORMARVOView* view);
