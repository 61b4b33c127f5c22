// The document editor of the graph viewers.
#include "graph_dialogs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cdc.h"
#include "common_dialogs.h"
#include "graph_dialog_ids.h"

using namespace qorgraphids;

namespace {
// Hooks shared by every CDialogDoc, set through SetDeviationHooks and called by the two deviation
// buttons; while a hook is null its button does nothing.
CDialogDoc::DeviationHook g_makeDeviation = nullptr;
CDialogDoc::DeviationHook g_patternDeviation = nullptr;
}  // namespace

// ---- document editor ----

CDialogDoc::CDialogDoc(CWnd* parent) : CDialog(IDD, parent) {
  // Both check boxes of every row start set, so they show checked unless the caller clears the
  // members before the dialog opens.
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
  map.commands[1041] = [this] { OnAddMakedeviation(); };
  map.commands[1042] = [this] { OnAddMakedeviation2(); };
}

// Moves the document file name, then each row's graph name, visible check, file name and reduce
// check; every text is limited to 300 characters.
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

// The flag and the OK close together let code reading m_nAddCharacteristics after DoModal tell
// this button from a plain OK.
void CDialogDoc::OnAddCharacteristics() {
  m_nAddCharacteristics = 1;
  OnOK();
}

// The dialog stays open whether or not a hook is set.
void CDialogDoc::OnAddMakedeviation() {
  if (g_makeDeviation) g_makeDeviation();
}

void CDialogDoc::OnAddMakedeviation2() {
  if (g_patternDeviation) g_patternDeviation();
}

