// Dialogs of the S-matrix viewer: its graphics parameters with the user X unit, and its document
// editor with four selector numbers per row.
#pragma once

#include "signal_dialogs.h"

namespace qormarvo {

// Control ids of row k (1..20) of the editor's mode-1, input-2 and mode-2 fields.
int QorDocMode1Id(int k);
int QorDocInput2Id(int k);
int QorDocMode2Id(int k);

class CQORMARVODIALOGView : public qorzeb::CQORMARVODIALOGView {
 public:
  explicit CQORMARVODIALOGView(CWnd* pParent = nullptr);

  void QorBuildMessageMap(MfcMessageMap& map) override;
  void DoDataExchange(CDataExchange* pDX) override;
  int DoModal() override { return CDialog::DoModal(); }
  // Any X-scale button: the unit fields follow the choice of "User".
  void OnXScale();

  double m_dXAxiesUnit = 0;
  CString m_sXAxiesName;

 protected:
  void EnableControls() override;
};

class CDialogDoc : public qorzeb::CDialogDocBase {
 public:
  explicit CDialogDoc(CWnd* pParent = nullptr);
  void DoDataExchange(CDataExchange* pDX) override;

  int m_nInp2[kRows];
  int m_nMod2[kRows];
};

struct Ui_IDD_DIALOG1 {
  void setupUi(QDialog* dialog);
};
struct Ui_IDD_DIALOG2 {
  void setupUi(QDialog* dialog);
};

// Registers the two forms and the object names of their controls.
void QorRegisterSmatrixDialogs();

}  // namespace qormarvo

// Registers every dialog form and control name of the S-matrix viewer, once per process.
void QorInstallDialogs_qormarvo();
