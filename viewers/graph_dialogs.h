// Dialogs of the graph viewers: the document editor, the graphics parameters, the colour levels
// and the line style of one level. Each is a CDialog bound to its form by template id; a viewer
// registers the forms (graph_forms.h) before the first dialog runs.
#pragma once

#include "dialog.h"
#include "graph_record.h"

class CDialogDoc : public CDialog {
 public:
  enum { IDD = 131, kRows = 20 };
  explicit CDialogDoc(CWnd* parent = nullptr);

  void QorBuildMessageMap(MfcMessageMap& map) override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnAddCharacteristics();
  void OnAddMakedeviation();
  void OnAddMakedeviation2();

  // The pattern viewer's two deviation dialogs, run by the editor's two deviation buttons.
  typedef void (*DeviationHook)();
  static void SetDeviationHooks(DeviationHook makeDeviation, DeviationHook patternDeviation);

  CString m_sDocFileName;
  // Row k (1 to 20) is index k - 1.
  CString m_sSFileName[kRows];
  CString m_sGraphName[kRows];
  int m_nOutFlag[kRows];
  int m_nReduceFlag[kRows];
  int m_nAddCharacteristics = 0;
};

class CQORMARVODIALOGView : public CDialog {
 public:
  enum { IDD = 130 };
  explicit CQORMARVODIALOGView(CWnd* parent = nullptr);

  void QorBuildMessageMap(MfcMessageMap& map) override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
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

  int m_nAskGraphColors = 0;
  int m_nAskBckgrdColor = 0;
  int m_nAskAxiesColor = 0;
  int m_nAskGridColor = 0;
  int m_nAskPointColor = 0;
  int m_nAskFont = 0;
  int m_nAFlagX = 0;
  int m_nAFlagY = 0;
  CString m_sDatFileName;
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
  int m_nNormirovka = 0;

 private:
  void EnableControls();
};

class CQorGrParColTypWid : public CDialog {
 public:
  enum { IDD = 137 };
  // The curve style form of a program: its template id and its five line-type buttons, Solid
  // first, in tab order. The viewers differ in both; a program that has another form says so at
  // start (UseForm), before the first dialog runs.
  struct Form {
    UINT templateId;
    int styleIds[5];
  };
  static const Form kFrameworkForm;
  static void UseForm(const Form& form);
  static const Form& CurrentForm();

  explicit CQorGrParColTypWid(CWnd* parent = nullptr);

  void QorBuildMessageMap(MfcMessageMap& map) override;
  int DoModal() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnPaint() override;
  void OnGrParamColor();
  void OnRadio1();
  void OnRadio2();  // Dash; Dot, DashDot and DashDotDot do the same

  int m_nStyle = 0;
  int m_nWidth = 2;
  COLORREF m_nColor = 0xFFFF00;
  int m_nStyleChoice = -1;
  int m_nWidthChoice = -1;

 private:
  void EnableWidths();
  const Form m_form;
};

class CQorMarvoColorGraphDialog : public CDialog {
 public:
  enum { IDD = 107, kLevels = 16 };
  explicit CQorMarvoColorGraphDialog(CWnd* parent = nullptr);

  void QorBuildMessageMap(MfcMessageMap& map) override;
  void DoDataExchange(CDataExchange*) override {}
  void OnPaint() override;
  void SetDefault();
  void SetGraphParam(QOR_GR_DOC1* records);
  void GetGraphParam(QOR_GR_DOC1* records);
  void ChangeGraphicsPar(int index);
  void OnGrapparcordefault();

  QOR_GR_DOC1 m_Graph[kLevels];

 private:
  void Repaint();
};

// Draws one line sample into a label of a dialog (pen style, width, colour).
void QorDrawLineSample(CDialog* dialog, int controlId, int style, int width, COLORREF colour);

// Time-signal export: converts up to 20 port-signal files (".t") into columns of one S-matrix
// file (".s"), each under its row's frequency, within a time window given in the view's unit.
class CDialogTtoS : public CDialog {
 public:
  enum { IDD = 132, kRows = 20 };
  explicit CDialogTtoS(CWnd* parent = nullptr);

  void QorBuildMessageMap(MfcMessageMap& map) override;
  int DoModal() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnChangeSfilename();
  void OnChangeSfiledelet();
  void OnAddCharacteristics();
  void OnExportFillxvalue();
  // Converts the checked rows; false when a row failed (its message is shown).
  bool OnExportCharacteristics();
  // Converts one port-signal file into m_sSMatrixFileName over the dialog's time window; sets
  // m_sMessage and m_nLastError. The library's single-frequency converter here; a viewer with
  // other conversions overrides it.
  virtual void ConvertOne(const CString& tName, double frequency);
  // The document's folder and the S-matrix name derived from the document's file name.
  static CString DocumentFolder(const CString& docPath);
  static CString SMatrixNameFor(const CString& docPath);

  double m_dTimeUnit = 1.0;
  // Nonzero when the last conversion failed.
  int m_nLastError = 0;
  CString m_sDocFileName;
  int m_nOutFlag[kRows];
  CString m_sSMatrixFileName;
  CString m_sSFileName[kRows];
  double m_dTmax = 0;
  double m_dTmin = 0;
  CString m_sTimeUnit;
  double m_dXValue[kRows];
  double m_dXmin = 1e10;
  double m_dDX = 1e8;
  CString m_sMessage;

 private:
  // An export that succeeded and whose values were not changed since: OK does not repeat it.
  bool m_bExported = false;
};
