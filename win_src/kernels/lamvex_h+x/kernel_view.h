// The view of one task window: turns the Run, View and Edit commands into calls of its document
// (worker threads, step reading, external programs, output switches) and draws a plain background.
#pragma once

#include "core_types.h"
#include "kernel_doc.h"
#include "wnd.h"

class CLamvex_HView : public CScrollView {
 public:
  CLamvex_HView();
  ~CLamvex_HView() override;

  void QorBuildMessageMap(MfcMessageMap& map) override;
  void OnDraw(CDC* dc) override;
  void OnInitialUpdate() override;
  BOOL DestroyWindow() override;

  CLamvex_HDoc* GetDocument() const { return static_cast<CLamvex_HDoc*>(m_pDocument); }
  void ReadData();
  // Starts the Run All or Run Step worker; false when refused (busy, reading, or a worker of this
  // document still runs).
  bool StartWorker(bool all);

  void OnRunAll();
  void OnRunStartstep();
  void OnRunStop();
  void OnRunSkipstep();
  void OnRunBackstep();
  void OnRunRestartall();
  void OnRunRestartstep();
  void OnEditEdit();
  void OnViewOutput();
  void OnViewField1();
  void OnConfigSmatrix();
  void OnViewDirectionalpattern();
  void OnViewField();
  void OnViewTopology();
  void OnConfigSinchronization();
  void OnConfigSound();
  void OnConfigAutorun();
  void OnConfigDirectionalpattern();
  // Starts the field viewer once per process; called on the GUI thread.
  void OnViewField11();

  // The settings section the view reads when its window opens and writes after every change.
  int WriteFile();

  int GetBackGroundColor() const { return crBackGround; }
  void SetBackGroundColor(int colour) { crBackGround = colour; }

  // Reads the program names of the Windows profile (the profile is not written).
  void OnConfigSetup();

  // Delay of Load first step after stopping (ms); tests shorten it.
  static int s_restartDelayMs;
  // Wait of a demonstration's start after the run has begun (ms).
  static int s_demoStartDelayMs;

 private:
  bool IsIdle() const;
  void ReadSettings();
  void StartProgram(int (CLamvex_HDoc::*start)(), const char* failure);

  int crBackGround = 0;
  int bBusy = 0;
};

// The view's dialog commands live with the program's dialogs: the program installs them here
// (the settings dialogs, the choosers, Save As, and the program names of the Windows profile
// that the view reads when its window opens).
struct QorViewExtension {
  void (*buildMap)(CLamvex_HView* view, MfcMessageMap& map);
  void (*configSetup)(CLamvex_HView* view);
};
void QorSetViewExtension(const QorViewExtension* extension);

// Plain messages of the kernel view through the window layer's message slot (empty: standard error).
void QorKernelMessage(const char* text);
// Whether a view still exists (requests queued from a worker check it before they act).
bool QorViewAlive(CLamvex_HView* view);
