// The signal viewer's build of the graph view: its dialogs, Home and End and the export to
// S-matrix files. Its plotted values (port signals over time or step number as signal, envelope,
// VSWR, loss or phase) and legend are the view's values file (signal_values.cpp).
#pragma once

#include "graph_dialogs.h"
#include "graph_viewer_view.h"

class CQorZebView : public CQorGraphViewerView {
 public:
  void QorBuildMessageMap(MfcMessageMap& map) override;
  void OnEditGraphicsparametersSignal() override;
  void OnEditDocumentSignal() override;
  void OnTranslateHome();
  void OnTranslateEnd();
  std::unique_ptr<CDialogTtoS> NewTimeSignalDialog() override;
};

// The signal viewer's time-signal export: a row marked wideband is converted over all its
// frequencies, the library's warnings reach the message line, and "OK" stays open after a
// failed row and otherwise shows the last warning before closing.
class CQorZebDialogTtoS : public CDialogTtoS {
 public:
  using CDialogTtoS::CDialogTtoS;
  void ConvertOne(const CString& tName, double frequency) override;
  void OnOK() override;
};
