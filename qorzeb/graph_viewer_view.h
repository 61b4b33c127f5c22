// The common part of the signal and S-matrix viewers' builds of the graph view. The framework's
// painting, commands, mouse tools and live refresh are kept; each viewer compiles its own values
// file (plotted values, legend, captions and statistics text of the framework view), and its
// dialogs and file patterns replace the framework's. Compiled into each viewer with its document
// traits.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plot_prep.h"
#include "signal_dialogs.h"
#include "qormarvoview.h"

class CQorGraphViewerView : public CQORMARVOView {
 public:
  void QorBuildMessageMap(MfcMessageMap& map) override;
  void OnRButtonDown(unsigned flags, CPoint point) override;

  // The viewer's graphics parameters and document editor.
  virtual void OnEditGraphicsparametersSignal() = 0;
  virtual void OnEditDocumentSignal() = 0;

  void OnEditAddcharacteristicsSignal();
  void OnFileSaveAsSignal();

 protected:
  // Replaces the view's caption tables.
  void SetCaptions(const std::vector<QorCaption>& x, const std::vector<QorCaption>& y);
  // Moves the X window to start (Home) or end (End), keeping its width; stores it.
  void TranslateTo(double value, bool isStart);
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
  const char* m_sAddTitle = nullptr;  // Qt's own caption when none
  const char* m_sSaveExt = "tos";
};

// Shared by the viewers' values files: a caption table as the view keeps it; the view's axis
// window.
QorAxisName* QorNewCaptionTable(const std::vector<QorCaption>& from);
QorPlotWindow QorViewWindow(const CQORMARVOView& view);
// The view's plotted values by a viewer's rules, once its data are read: the statistics text,
// then the curves prepared on the view's window (which automatic ranges set) and copied into the
// value records of the drawn curves.
using QorCurvePreparer =
    std::function<void(CQORMARVODoc& doc, QorPlotWindow* window, std::vector<QorPlotCurve>* curves)>;
void QorPrepareViewValues(CQORMARVOView& view, const QorCurvePreparer& prepare);
