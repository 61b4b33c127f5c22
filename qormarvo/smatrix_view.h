// The S-matrix viewer's build of the graph view: its dialogs, Home and End, and the caption of the
// user X axis, whose factor and caption the document keeps. Its plotted values (elements over
// frequency as VSWR, loss, |S| or phase) and legend are the view's values file (smatrix_values.cpp).
#pragma once

#include "graph_viewer_view.h"
#include "smatrix_doc.h"

#define ID_VIEW_TRANSLATE_HOME 32808
#define ID_VIEW_TRANSLATE_END 32813

class CQorMarvoView : public CQorGraphViewerView {
 public:
  CQorMarvoView();

  void QorBuildMessageMap(MfcMessageMap& map) override;
  void OnInitialUpdate() override;

  void OnEditGraphicsparametersSignal() override;
  void OnEditDocumentSignal() override;
  void OnTranslateHomeSmatrix();
  void OnTranslateEndSmatrix();

  // The caption of the document's user X axis reaches the X caption table.
  void SetUserCaption();
  std::string UserAxisName() const;
};
