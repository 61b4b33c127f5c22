// The signal viewer's build of the graph view: port signals over time or step number as signal,
// envelope, VSWR, loss or phase, with its legend, dialogs, Home and End.
#pragma once

#include "graph_viewer_view.h"

class CQorZebView : public CQorGraphViewerView {
 public:
  CQorZebView();

  void QorBuildMessageMap(MfcMessageMap& map) override;
  void PrepareSignalGraph() override;
  void DrawLegend(CDC* dc, int n) override;
  void OnEditGraphicsparametersSignal() override;
  void OnEditDocumentSignal() override;
  void OnTranslateHome();
  void OnTranslateEnd();
};
