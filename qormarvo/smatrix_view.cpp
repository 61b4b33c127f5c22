/*
 * Binds the S-matrix viewer's dialogs and Home/End commands to the shared graph view. The graphics
 * dialog carries the document's user X factor and caption; after OK both go back to the document,
 * the caption table is rebuilt, the document is written and the view is redrawn. The document
 * editor is loaded with up to 20 curve rows of four selectors each. On OK the curves are rebuilt
 * from the rows that have a file name, and the document is written and read again.
 */
#include "smatrix_view.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "smatrix_dialogs.h"
#include "smatrix_prep.h"

CQorMarvoView::CQorMarvoView() {
  m_sAddPattern = "*.s;*.s2p;*.s4p;*.s6p;*.s8p;*.tab";
  m_sAddFilter = "Borix S-matrix";
  m_sAddTitle = "Add *.s characteristics";
  m_sSaveExt = "soc";
  // The document may not exist yet, so the user caption stays empty until OnInitialUpdate sets it
  // again.
  SetUserCaption();
}

std::string CQorMarvoView::UserAxisName() const {
  const CQORMARVODoc* doc = GetDocument();
  // The caption is held to 99 characters, the limit the X caption table keeps.
  return doc ? doc->dXAxiesName.substr(0, 99) : std::string();
}

void CQorMarvoView::SetUserCaption() {
  SetCaptions(QorSmatrixXCaptions(UserAxisName().c_str()), QorSmatrixYCaptions());
}

void CQorMarvoView::QorBuildMessageMap(MfcMessageMap& map) {
  CQorGraphViewerView::QorBuildMessageMap(map);
  // These base handlers are removed, and Home and End are bound to the S-matrix versions below.
  map.commands.erase(ID_EDIT_TOSMATRIX);
  map.commands.erase(ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_HOME);
  map.commands.erase(ID_VIEW_TRANSLATE_CHANGEXMAXXMIN_END);
  map.commands[ID_VIEW_TRANSLATE_HOME] = [this] { OnTranslateHomeSmatrix(); };
  map.commands[ID_VIEW_TRANSLATE_END] = [this] { OnTranslateEndSmatrix(); };
}

void CQorMarvoView::OnInitialUpdate() {
  CQorGraphViewerView::OnInitialUpdate();
  SetUserCaption();
}

void CQorMarvoView::OnEditGraphicsparametersSignal() {
  qormarvo::CQORMARVODIALOGView dlg(nullptr);
  FillParameters(dlg);
  dlg.m_dXAxiesUnit = GetDocument()->dXAxiesUnit;
  dlg.m_sXAxiesName = GetDocument()->dXAxiesName.c_str();
  // Cancel leaves the view and the document unchanged.
  if (dlg.DoModal() != IDOK) return;
  TakeParameters(dlg);
  GetDocument()->dXAxiesUnit = dlg.m_dXAxiesUnit;
  GetDocument()->dXAxiesName = dlg.m_sXAxiesName.GetString();
  SetUserCaption();
  WriteDoc([this] { return QorMarvoWriteDocFile(*GetDocument()); });
  RedrawViewGr();
  // A follow-up button (font or a colour) runs its configuration, then the dialog opens again.
  if (RunFollowUp(dlg)) OnEditGraphicsparametersSignal();
}

void CQorMarvoView::OnEditDocumentSignal() {
  CQORMARVODoc* doc = GetDocument();
  qormarvo::CDialogDoc dlg(nullptr);
  dlg.m_sDocFileName = doc->GetPathName().c_str();
  const int shown = doc->m_nGraph < 20 ? doc->m_nGraph : 20;
  for (int k = 0; k < shown; ++k) {
    const QOR_GR_DOC1& g = doc->m_pGraph[k];
    dlg.m_sSFileName[k] = g.TFileName;
    dlg.m_sGraphName[k] = g.GraphicsName;
    dlg.m_nInp1[k] = g.Input1;
    dlg.m_nMod1[k] = g.Mod1;
    dlg.m_nInp2[k] = g.Input2;
    dlg.m_nMod2[k] = g.Mod2;
    dlg.m_nOutFlag[k] = g.DrawFlag;
  }
  if (dlg.DoModal() == IDOK) {
    std::vector<QorCurveRow> rows;
    for (int k = 0; k < 20; ++k)
      if (!dlg.m_sSFileName[k].IsEmpty())
        rows.push_back(QorCurveRow{dlg.m_sSFileName[k].GetString(), dlg.m_sGraphName[k].GetString(), dlg.m_nOutFlag[k],
                                   dlg.m_nInp1[k], dlg.m_nMod1[k], dlg.m_nInp2[k], dlg.m_nMod2[k]});
    ReplaceCurves(rows);
    WriteDoc([doc] { return QorMarvoWriteDocFile(*doc); });
    // The document is read again so that the curves load with the edited selectors.
    ReadDocFileW();
    RedrawViewGr();
  }
  // The add request is honoured whether the dialog ended with OK or Cancel.
  if (dlg.m_bAddCharacteristics) OnEditAddcharacteristicsSignal();
}

void CQorMarvoView::OnTranslateHomeSmatrix() {
  double start = 0;
  CQORMARVODoc* doc = GetDocument();
  // Home does nothing under an automatic X scale or with no curves. The unit converts Hz to the
  // plotted axis; for example, MHz turns 2e9 Hz into 2000.
  if (m_nAFlagX || doc->m_nGraph < 1 || !QorSmatrixHome(*doc, QorSmatrixXUnit(m_nXType, doc->dXAxiesUnit), &start))
    return;
  TranslateTo(start, true);
}

void CQorMarvoView::OnTranslateEndSmatrix() {
  double end = 0;
  CQORMARVODoc* doc = GetDocument();
  if (m_nAFlagX || doc->m_nGraph < 1 || !QorSmatrixEnd(*doc, QorSmatrixXUnit(m_nXType, doc->dXAxiesUnit), &end))
    return;
  TranslateTo(end, false);
}
