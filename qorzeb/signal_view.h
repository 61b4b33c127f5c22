// The signal viewer's build of the graph view: port signals over time or step number as signal,
// envelope, VSWR, loss or phase, with its own legend, dialogs, Home and End. The framework's
// commands, mouse tools and live refresh are kept; every paint prepares the plotted values with
// the signal viewer's rules.
#pragma once

#include <vector>

#include "plot_prep.h"
#include "qormarvoview.h"

class CQorZebView : public CQORMARVOView {
 public:
  CQorZebView();

  void QorBuildMessageMap(MfcMessageMap& map) override;
  void OnDraw(CDC* dc) override;
  void OnRButtonDown(unsigned flags, CPoint point) override;

  // Plotted values, data ranges and limits of every drawn curve, then their logical points.
  virtual void PrepareSignalGraph();
  // The legend line of curve n.
  virtual void DrawLegend(CDC* dc, int n);

  void OnEditGraphicsparametersSignal();
  void OnEditDocumentSignal();
  void OnEditAddcharacteristicsSignal();
  void OnFileSaveAsSignal();
  void OnTranslateHome();
  void OnTranslateEnd();

 protected:
  // Replaces the view's caption tables.
  void SetCaptions(const std::vector<QorCaption>& x, const std::vector<QorCaption>& y);
  // Copies prepared curves into the view's value records.
  void StorePlotted(const std::vector<QorPlotCurve>& curves);
  // The window of the view, and back.
  QorPlotWindow Window() const;
  void SetWindow(const QorPlotWindow& w);
  // Moves the X window to start (Home) or end (End), keeping its width; stores it.
  void TranslateTo(double value, bool isStart);
  void Redraw();

  // Add characteristics: initial file name pattern and filter text of the file dialog.
  const char* m_sAddPattern = "*.t";
  const char* m_sAddFilter = "Borix Kv-Signal";
  const char* m_sSaveExt = "tos";

 private:
  bool m_bFitQueuedSignal = false;
};
