/*
 * Adds the signal viewer's own handlers to the shared graph view and its own time-signal export
 * dialog. The Home and End commands are bound in QorBuildMessageMap and use QorSignalHome and
 * QorSignalEnd to shift the X window. The document dialog copies at most twenty curves in,
 * rebuilds the curve list from its rows, then writes the document, reads it back and redraws. The
 * export dialog passes each row to QorTtoSConvertOne with its times in seconds. On OK it clears
 * the shared warning before the run and shows it afterwards.
 */
#include "signal_view.h"

#include <cstdio>
#include <string>

#include "signal_doc.h"
#include "signal_prep.h"
#include "ttos_export.h"

void CQorZebView::QorBuildMessageMap(MfcMessageMap& map) {
  CQorGraphViewerView::QorBuildMessageMap(map);
  map.commands[ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_HOME] = [this] { OnTranslateHome(); };
  map.commands[ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_END] = [this] { OnTranslateEnd(); };
}

void CQorZebView::OnEditGraphicsparametersSignal() {
  qorzeb::CQORMARVODIALOGView dlg(nullptr);
  FillParameters(dlg);
  if (dlg.DoModal() != IDOK) return;
  TakeParameters(dlg);
  WriteDoc();
  RedrawViewGr();
  // The dialog reopens itself through recursion for as long as RunFollowUp returns true, each time
  // after the changes are already written and redrawn.
  if (RunFollowUp(dlg)) OnEditGraphicsparametersSignal();
}

void CQorZebView::OnEditDocumentSignal() {
  CQORMARVODoc* doc = GetDocument();
  qorzeb::CDialogDoc dlg(nullptr);
  dlg.m_sDocFileName = doc->GetPathName().c_str();
  // The dialog has twenty rows; curves beyond the twentieth are not shown and are not in the
  // rebuilt list.
  const int shown = doc->m_nGraph < 20 ? doc->m_nGraph : 20;
  for (int k = 0; k < shown; ++k) {
    const QOR_GR_DOC1& g = doc->m_pGraph[k];
    dlg.m_sSFileName[k] = g.TFileName;
    dlg.m_sGraphName[k] = g.GraphicsName;
    dlg.m_nInp1[k] = g.Input1;
    dlg.m_nMod1[k] = g.Mod1;
    dlg.m_nOutFlag[k] = g.DrawFlag;
  }
  if (dlg.DoModal() == IDOK) {
    std::vector<QorCurveRow> rows;
    // Rows with an empty file name are dropped. Input2 and Mod2 come from the document's curve at
    // the same dialog index, or default to 1 for a new row.
    for (int k = 0; k < 20; ++k)
      if (!dlg.m_sSFileName[k].IsEmpty())
        rows.push_back(QorCurveRow{dlg.m_sSFileName[k].GetString(), dlg.m_sGraphName[k].GetString(), dlg.m_nOutFlag[k],
                                   dlg.m_nInp1[k], dlg.m_nMod1[k], k < shown ? doc->m_pGraph[k].Input2 : 1,
                                   k < shown ? doc->m_pGraph[k].Mod2 : 1});
    ReplaceCurves(rows);
    WriteDoc();
    ReadDocFileW();
    RedrawViewGr();
  }
  // This runs whether the dialog was confirmed or cancelled.
  if (dlg.m_bAddCharacteristics) OnEditAddcharacteristicsSignal();
}

void CQorZebView::OnTranslateHome() {
  double start = 0;
  // While m_nAFlagX is set, or when no drawn curve has points, Home leaves the window as it is.
  if (m_nAFlagX || !QorSignalHome(*GetDocument(), m_nXType, &start)) return;
  TranslateTo(start, true);
}

void CQorZebView::OnTranslateEnd() {
  double end = 0;
  if (m_nAFlagX || !QorSignalEnd(*GetDocument(), m_nXType, &end)) return;
  TranslateTo(end, false);
}

std::unique_ptr<CDialogTtoS> CQorZebView::NewTimeSignalDialog() { return std::make_unique<CQorZebDialogTtoS>(nullptr); }

void CQorZebDialogTtoS::ConvertOne(const CString& tName, double frequency) {
  // The dialog's limits are multiplied by m_dTimeUnit to give the seconds QorTtoSConvertOne
  // expects.
  QorTtoSConvertOne(tName, m_sSMatrixFileName, m_dTmin * m_dTimeUnit, m_dTmax * m_dTimeUnit, frequency, &m_sMessage,
                    &m_nLastError);
}

void CQorZebDialogTtoS::OnOK() {
  m_nLastError = 0;
  // Clearing the shared warning first keeps a warning from an earlier run from being shown after
  // this one.
  g_csTtoSWarning = "";
  // A failed export returns here, so the dialog stays open and no warning is shown.
  if (!OnExportCharacteristics()) return;
  QorTtoSShowWarning();
  CDialog::OnOK();
}
