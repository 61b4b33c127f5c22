// The graphics parameters dialog of the graph viewers.
#include "graph_dialogs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cdc.h"
#include "common_dialogs.h"
#include "graph_dialog_ids.h"

using namespace qorgraphids;

// ---- graphics parameters ----

CQORMARVODIALOGView::CQORMARVODIALOGView(CWnd* parent) : CDialog(IDD, parent) {}

// Ids 3 to 7 and 9 each set one request flag and close the dialog; 8 resets the formats; the three
// check boxes update which fields may be edited.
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

// Each axis's max and min fields can be edited only while that axis's flag is clear; point size
// and point reduction only while points are drawn.
void CQORMARVODIALOGView::EnableControls() {
  enable(this, 1001, m_nAFlagX == 0);
  enable(this, 1000, m_nAFlagX == 0);
  enable(this, 1003, m_nAFlagY == 0);
  enable(this, 1002, m_nAFlagY == 0);
  enable(this, 1030, m_nPointDrawFlag != 0);
  enable(this, 1008, m_nPointDrawFlag != 0);
}

// EnableControls reads the members, so the enabled state matches the values the dialog opened
// with.
BOOL CQORMARVODIALOGView::OnInitDialog() {
  CDialog::OnInitDialog();
  EnableControls();
  return TRUE;
}

// Point size is checked to lie in [0, 100] and both formats to have at most 300 characters.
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

// Each OnOk handler sets exactly one request flag before closing with OK, so after DoModal the
// flag tells which follow-up (font or a colour) the dialog closed for.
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

// UpdateData(FALSE) writes every member to its control, so unsaved edits in other fields go back
// to the member values.
void CQORMARVODIALOGView::OnFormatdefaultbutton() {
  m_sXFormat = "%4.3lg";
  m_sYFormat = "%4.3lg";
  UpdateData(FALSE);
}

// Reading the controls first lets EnableControls see the check box state just clicked.
void CQORMARVODIALOGView::OnGrparAxsflag() {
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

