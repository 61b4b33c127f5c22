// Dialogs of the port signal viewer: its graphics parameters (time units and signal quantities)
// and its document editor (20 rows of source, input, wave, name and visibility). The S-matrix
// viewer derives its own builds from these.
#pragma once

#include "dialog.h"

class QDialog;

namespace qorzeb {

// Control ids of row k (1..20) of the document editors.
int QorDocSourceId(int k);
int QorDocInputId(int k);
int QorDocNameId(int k);
int QorDocVisibleId(int k);
// The signal editor's falling (incident) and scattering buttons of row k.
int QorDocFallingId(int k);

class CQORMARVODIALOGView : public CDialog {
 public:
  enum { IDD = 130 };
  explicit CQORMARVODIALOGView(CWnd* pParent = nullptr);

  void QorBuildMessageMap(MfcMessageMap& map) override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  void OnOk2();
  void OnOk3();
  void OnOk4();
  void OnOk5();
  void OnOk6();
  void OnOk7();
  void OnFormatdefaultbutton();
  void OnGrparAxsflag();
  void OnGrparAysflag();
  void OnGrparPointflag();

  int m_bColorGraphics = 0;
  int m_bColorBackground = 0;
  int m_bColorAxies = 0;
  int m_bColorGrid = 0;
  int m_bColorPoint = 0;
  int m_bFont = 0;
  int m_nAFlagX = 0;
  int m_nAFlagY = 0;
  CString m_sFileName;
  double m_dXmax = 0;
  double m_dXmin = 0;
  double m_dYmax = 0;
  double m_dYmin = 0;
  int m_nPointDrawFlag = 0;
  int m_nXType = -1;
  int m_nYType = -1;
  CString m_sXFormat;
  CString m_sYFormat;
  double m_dPointSize = 0;
  int m_nPointReduct = 0;

 protected:
  // The enabled states that follow from the members.
  virtual void EnableControls();
  void Enable(int controlId, bool on);
  // The exchange of the fields both builds share, up to the Y-scale group.
  void ExchangeWindow(CDataExchange* pDX);
  // Ids that differ between the builds.
  int m_idXFormat = 1006;
  int m_idYFormat = 1007;
  int m_idPointSize = 1008;
  int m_idDefaultFormat = 8;

 private:
  void SideButton(int* flag);
};

// The document editor: row k (1..20) is element k - 1 of the row members.
class CDialogDocBase : public CDialog {
 public:
  enum { IDD = 131, kRows = 20 };
  explicit CDialogDocBase(CWnd* pParent = nullptr);

  void QorBuildMessageMap(MfcMessageMap& map) override;
  void OnAddCharacteristics();

  int m_bAddCharacteristics = 0;
  CString m_sDocFileName;
  CString m_sSFileName[kRows];
  int m_nInp1[kRows];
  int m_nMod1[kRows];
  CString m_sGraphName[kRows];
  int m_nOutFlag[kRows];

 protected:
  // Sources are exchanged whole (a document line may hold longer ones than the field shows).
  void ExchangeSources(CDataExchange* pDX);
  void ExchangeNames(CDataExchange* pDX);
};

class CDialogDoc : public CDialogDocBase {
 public:
  explicit CDialogDoc(CWnd* pParent = nullptr) : CDialogDocBase(pParent) {}
  void DoDataExchange(CDataExchange* pDX) override;
};

struct Ui_IDD_DIALOG1 {
  void setupUi(QDialog* dialog);
};
struct Ui_IDD_DIALOG2 {
  void setupUi(QDialog* dialog);
};

// Registers the two forms and the object names of their controls.
void QorRegisterSignalDialogs();

}  // namespace qorzeb

// Registers every dialog form and control name of the signal viewer, once per process: the
// framework's (colour levels, line style, time-signal export) and the viewer's own.
void QorInstallDialogs_qorzeb();
