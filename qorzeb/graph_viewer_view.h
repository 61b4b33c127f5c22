// The common part of the signal and S-matrix viewers' builds of the graph view. The framework's
// commands, mouse tools and live refresh are kept; every paint prepares the plotted values by
// the viewer's own rules, and the viewer's legend, dialogs and file patterns replace the
// framework's. Compiled into each viewer with its document traits.
#pragma once

#include <string>
#include <vector>

#include "plot_prep.h"
#include "signal_dialogs.h"
#include "qormarvoview.h"

// One curve line of the document editor's result.
struct QorCurveRow {
  std::string file, name;
  int drawFlag, input1, mod1, input2, mod2;
};

class CQorGraphViewerView : public CQORMARVOView {
 public:
  void QorBuildMessageMap(MfcMessageMap& map) override;
  void OnDraw(CDC* dc) override;
  void OnRButtonDown(unsigned flags, CPoint point) override;

  // Plotted values, data ranges and limits of every drawn curve, then their logical points.
  virtual void PrepareSignalGraph() = 0;
  // The legend line of curve n.
  virtual void DrawLegend(CDC* dc, int n) = 0;
  // The viewer's graphics parameters and document editor.
  virtual void OnEditGraphicsparametersSignal() = 0;
  virtual void OnEditDocumentSignal() = 0;

  void OnEditAddcharacteristicsSignal();
  void OnFileSaveAsSignal();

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
  // The document editor's new curve list: the rows, then every curve beyond the twentieth as it
  // was; the document takes the view's window and types.
  void ReplaceCurves(std::vector<QorCurveRow> rows);
  // Copies the view's settings into a graphics-parameters dialog, and back after OK, into the
  // document and the profile.
  void FillParameters(qorzeb::CQORMARVODIALOGView& dlg);
  void TakeParameters(const qorzeb::CQORMARVODIALOGView& dlg);
  // After a graphics-parameters dialog: its follow-up chooser; false when none was asked for.
  bool RunFollowUp(const qorzeb::CQORMARVODIALOGView& dlg);

  // Add characteristics: initial file name pattern and filter text of the file dialog.
  const char* m_sAddPattern = "*.t";
  const char* m_sAddFilter = "Borix Kv-Signal";
  const char* m_sSaveExt = "tos";

 private:
  bool m_bFitQueuedSignal = false;
};
