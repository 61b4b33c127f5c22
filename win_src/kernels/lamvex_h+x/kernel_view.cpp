/*
 * Turns the task window's commands into document calls: starting and stopping the worker threads,
 * moving between steps and reloading their data, launching the external editor and viewers, and
 * toggling output switches. Most toggles write the profile section again at once. A mutex-guarded,
 * process-wide set records the views that still exist, so work queued from a calculation worker
 * can check its view before acting. The view's own bBusy guards only the synchronous reads and
 * worker starts, and is cleared after each stop. Settings are filled in three layers when the
 * window opens: fallback names, then the extension's setup, then non-empty profile values.
 */
#include "kernel_view.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "common_dialogs.h"
#include "message_map.h"
#include "run_state.h"
#include "status_panes.h"
#include "win_app.h"
#include "win_thread.h"

namespace {

// ReadSettings and WriteFile share this section, so every key written here is read back on the
// next open.
const char kSection[] = "Lamvex_H Config";

// Set through QorSetViewExtension; while it is null the view has no dialog commands and
// OnConfigSetup does nothing.
std::atomic<const QorViewExtension*> g_extension{nullptr};

// Function-local statics are built on first use, so views constructed during static initialisation
// still find the lock and the set.
std::mutex& LiveLock() {
  static std::mutex m;
  return m;
}
std::set<CLamvex_HView*>& LiveViews() {
  static std::set<CLamvex_HView*> s;
  return s;
}

// The run state calls the field-viewer hook on the calculation worker; anything that may open a
// window goes to the GUI thread.
void FieldViewerHook(CLamvex_HView* view) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!view || !app) return;
  // Already on the GUI thread: the viewer is started directly.
  if (QThread::currentThread() == app->thread()) {
    view->OnViewField11();
    return;
  }
  // The lambda holds a raw pointer, so it checks QorViewAlive when it runs, because the view may
  // have been destroyed while the call was queued.
  QMetaObject::invokeMethod(
      app, [view]() { if (QorViewAlive(view)) view->OnViewField11(); }, Qt::QueuedConnection);
}

// The format must take an int and then a string, in that order; output longer than 4095 characters
// is cut by snprintf.
CString Fmt2(const char* format, int n, const char* text) {
  char buffer[4096];
  std::snprintf(buffer, sizeof buffer, format, n, text);
  return CString(buffer);
}

}  // namespace

int CLamvex_HView::s_restartDelayMs = 1000;
int CLamvex_HView::s_demoStartDelayMs = 1000;

void QorSetViewExtension(const QorViewExtension* extension) { g_extension = extension; }

void QorKernelMessage(const char* text) {
  if (QorMessageHandler handler = qor_message_handler_slot())
    handler(text);
  else
    std::fprintf(stderr, "%s\n", text ? text : "");
}

// The same lock as the constructor and destructor, so a check from a queued call cannot race an
// insert or erase.
bool QorViewAlive(CLamvex_HView* view) {
  std::lock_guard<std::mutex> lock(LiveLock());
  return LiveViews().count(view) != 0;
}

CLamvex_HView::CLamvex_HView() {
  std::lock_guard<std::mutex> lock(LiveLock());
  LiveViews().insert(this);
  // Every view installs the same hook, so a later view repeats the installation with no change.
  QorSetViewFieldHook(FieldViewerHook);
}

// The view leaves the live set last, and from then on queued viewer calls for it do nothing.
CLamvex_HView::~CLamvex_HView() {
  bBusy = 0;
  SetPointerClassView(nullptr);
  std::lock_guard<std::mutex> lock(LiveLock());
  LiveViews().erase(this);
}

BOOL CLamvex_HView::DestroyWindow() {
  // Closing the document stops its worker before the window goes away. The result is TRUE whether
  // or not a document exists.
  if (GetDocument()) GetDocument()->OnCloseDocument();
  bBusy = 0;
  OnDestroy();
  return TRUE;
}

bool CLamvex_HView::IsIdle() const {
  CLamvex_HDoc* doc = GetDocument();
  // Idle needs a document that is not reading, not running a step, and has no worker that is still
  // alive.
  return doc && !doc->IsReadData() && !doc->IsRun() && !doc->IsWorkerRunning();
}

void CLamvex_HView::QorBuildMessageMap(MfcMessageMap& map) {
  auto idle = [this](CCmdUI* ui) { ui->Enable(IsIdle()); };
  map.commands[32771] = [this] { OnEditEdit(); };
  map.commands[32773] = [this] { OnRunAll(); };
  map.updates[32773] = idle;
  map.commands[32774] = [this] { OnRunStop(); };
  // Stop is enabled in exactly the states that disable the idle-gated run commands.
  map.updates[32774] = [this](CCmdUI* ui) {
    CLamvex_HDoc* doc = GetDocument();
    ui->Enable(doc && (doc->IsReadData() || doc->IsRun() || doc->IsWorkerRunning()));
  };
  map.commands[32776] = [this] { OnRunSkipstep(); };
  map.updates[32776] = idle;
  map.commands[32777] = [this] { OnRunBackstep(); };
  map.updates[32777] = idle;
  map.commands[32778] = [this] { OnRunRestartall(); };
  map.updates[32778] = idle;
  map.commands[32779] = [this] { OnRunStartstep(); };
  map.updates[32779] = idle;
  map.commands[32780] = [this] { OnRunRestartstep(); };
  map.updates[32780] = idle;
  map.commands[32783] = [this] { OnViewTopology(); };
  map.updates[32783] = [this](CCmdUI* ui) { ui->SetCheck(GetDocument()->GetTopologyFlag() ? 1 : 0); };
  map.commands[32784] = [this] { OnViewField(); };
  map.updates[32784] = [this](CCmdUI* ui) { ui->SetCheck(GetDocument()->GetFieldFlag() ? 1 : 0); };
  map.commands[32785] = [this] { OnViewOutput(); };
  map.commands[32802] = [this] { OnViewField1(); };
  map.updates[32802] = [this](CCmdUI* ui) {
    ui->Enable(GetDocument()->GetFieldFlag() && GetDocument()->GetTopologyFlag());
  };
  map.commands[32804] = [this] { OnConfigSinchronization(); };
  map.updates[32804] = [this](CCmdUI* ui) {
    ui->SetCheck(GetDocument()->GetSinchronizationFieldOutput() ? 1 : 0);
    ui->Enable(GetDocument()->GetFieldFlag() ? 1 : 0);
  };
  map.commands[32808] = [this] { OnConfigSound(); };
  map.updates[32808] = [this](CCmdUI* ui) { ui->SetCheck(GetDocument()->GetSoundEffect() ? 1 : 0); };
  map.commands[32813] = [this] { OnConfigSmatrix(); };
  map.commands[32815] = [this] { OnConfigAutorun(); };
  map.updates[32815] = [](CCmdUI* ui) { ui->SetCheck(IsAutoRun() ? 1 : 0); };
  map.commands[32818] = [this] { OnViewDirectionalpattern(); };
  map.updates[32818] = [this](CCmdUI* ui) { ui->Enable(GetDocument()->GetOutput()->GetFieldIntegrated()->bIsFieldDistr()); };
  map.commands[32821] = [this] { OnConfigDirectionalpattern(); };
  map.updates[57602] = idle;
  // Printing is done by the main window; these mark the commands as handled.
  map.commands[57607] = [] {};
  map.commands[57608] = [] {};
  map.commands[57609] = [] {};
  // The extension fills the map last, so it can replace any entry set above for the same command
  // ID.
  if (const QorViewExtension* ext = g_extension.load())
    if (ext->buildMap) ext->buildMap(this, map);
}

void CLamvex_HView::OnDraw(CDC* dc) {
  if (!dc) return;
  tagRECT rect{};
  GetClientRect(&rect);
  CClientDC client(this);
  OnPrepareDC(&client);
  // In MM_HIMETRIC the y axis points up, so the converted rectangle has top above bottom; the
  // swaps normalise it before filling.
  client.DPtoLP(&rect);
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  dc->FillSolidRect(&rect, (COLORREF)crBackGround);
}

void CLamvex_HView::OnConfigSetup() {
  if (const QorViewExtension* ext = g_extension.load())
    if (ext->configSetup) ext->configSetup(this);
}

void CLamvex_HView::ReadSettings() {
  CLamvex_HDoc* doc = GetDocument();
  // Names of the programs: the document's, with the fallback names of the suite for empty ones.
  if (doc->GetExternEditorName().IsEmpty()) doc->SetExternEditorName("NOTEPAD.EXE");
  if (doc->GetExternViewer().IsEmpty()) doc->SetExternViewer("QORZEB.EXE");
  if (doc->GetExternViewerField().IsEmpty()) doc->SetExternViewerField("VELDOR.EXE");
  if (doc->GetExternViewerSmatrix().IsEmpty()) doc->SetExternViewerSmatrix("QORMARVO.EXE");
  if (doc->GetExternViewerDirectPat().IsEmpty()) doc->SetExternViewerDirectionalpattern("QOR_WQ.EXE");
  OnConfigSetup();
  CWinApp* app = AfxGetApp();
  auto read = [&](const char* key) { return app->GetProfileStringA(kSection, key, ""); };
  CString v;
  if (!(v = read("ExternEditorName")).IsEmpty()) doc->SetExternEditorName(v);
  if (!(v = read("ExternViewerName")).IsEmpty()) doc->SetExternViewer(v);
  if (!(v = read("ExternHalvixerName")).IsEmpty()) doc->SetExternViewerField(v);
  if (!(v = read("ExternDirectPatViewerName")).IsEmpty()) doc->SetExternViewerDirectionalpattern(v);
  if (!(v = read("ExternSmatrixViewerName")).IsEmpty()) doc->SetExternViewerSmatrix(v);
  // atoi turns a value that is not a number into 0.
  if (!(v = read("BackGroundColor")).IsEmpty()) crBackGround = std::atoi(v);
  // Keys and setters are paired by index; both arrays must keep the same length and order as the
  // loop bound of 6.
  const char* formatKeys[] = {"OutputFormatnT", "OutputFormatdT", "OutputFormatnB",
                              "OutputFormatdInp", "OutputFormatdOut", "OutputFormatdOutField"};
  void (*setters[])(CString) = {SetnTFormat, SetdTcurrentFormat, SetnBFormat, SetdInpFormat, SetdOutFormat,
                                SetdFieldOutFormat};
  for (int i = 0; i < 6; ++i)
    if (!(v = read(formatKeys[i])).IsEmpty()) setters[i](v);
  int flag = 0;
  // A flag value that does not begin with a number is ignored.
  if (std::sscanf(read("OutputSinchrFlagdOutField"), "%d", &flag) == 1) doc->SetOutSinchrFieldOutFlag(flag);
  if (std::sscanf(read("OutputFlagdOutField"), "%d", &flag) == 1) doc->SetOutFieldOutFlag(flag);
  // SoundEffectsFlag holds 27 integers, laid out as WriteFile writes them: the sound flag, two
  // melody intervals, twelve notes of melody 1 (s[3]..s[14]), then twelve of melody 2
  // (s[15]..s[26]). With fewer than 27 numbers, no sound setting changes.
  int s[27];
  v = read("SoundEffectsFlag");
  if (std::sscanf(v, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", &s[0], &s[1],
                  &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &s[8], &s[9], &s[10], &s[11], &s[12], &s[13], &s[14],
                  &s[15], &s[16], &s[17], &s[18], &s[19], &s[20], &s[21], &s[22], &s[23], &s[24], &s[25],
                  &s[26]) == 27) {
    doc->SetSoundFlag(s[0]);
    SetMelody1Interval(s[1]);
    SetMelody2Interval(s[2]);
    SetMelody1(s + 3);
    SetMelody2(s + 15);
  }
}

// Writes every key that ReadSettings reads. The return value is that of the last write only.
int CLamvex_HView::WriteFile() {
  CLamvex_HDoc* doc = GetDocument();
  CWinApp* app = AfxGetApp();
  auto num = [](int n) {
    char b[32];
    std::snprintf(b, sizeof b, "%d", n);
    return CString(b);
  };
  app->WriteProfileStringA(kSection, "ExternEditorName", doc->GetExternEditorName());
  app->WriteProfileStringA(kSection, "ExternViewerName", doc->GetExternViewer());
  app->WriteProfileStringA(kSection, "ExternHalvixerName", doc->GetExternViewerField());
  app->WriteProfileStringA(kSection, "ExternDirectPatViewerName", doc->GetExternViewerDirectPat());
  app->WriteProfileStringA(kSection, "ExternSmatrixViewerName", doc->GetExternViewerSmatrix());
  app->WriteProfileStringA(kSection, "BackGroundColor", num(crBackGround));
  app->WriteProfileStringA(kSection, "OutputSinchrFlagdOutField", num(doc->GetOutput()->bSinchronization));
  app->WriteProfileStringA(kSection, "OutputFlagdOutField", num(doc->GetOutput()->bFieldOutput));
  app->WriteProfileStringA(kSection, "OutputFormatnT", GetnTFormat());
  app->WriteProfileStringA(kSection, "OutputFormatdT", GetdTcurrentFormat());
  app->WriteProfileStringA(kSection, "OutputFormatnB", GetnBFormat());
  app->WriteProfileStringA(kSection, "OutputFormatdInp", GetdInpFormat());
  app->WriteProfileStringA(kSection, "OutputFormatdOut", GetdOutFormat());
  app->WriteProfileStringA(kSection, "OutputFormatdOutField", GetdFieldOutFormat());
  int m1[12], m2[12];
  GetMelody1(m1);
  GetMelody2(m2);
  // For example: "1 200 300" followed by the 24 notes. The order must match the 27-number parse in
  // ReadSettings.
  std::string sound = num(doc->GetSoundEffect()).GetString();
  sound += " " + std::string(num(GetMelody1Interval())) + " " + std::string(num(GetMelody2Interval()));
  for (int c : m1) sound += " " + std::string(num(c));
  for (int c : m2) sound += " " + std::string(num(c));
  return app->WriteProfileStringA(kSection, "SoundEffectsFlag", sound.c_str());
}

void CLamvex_HView::OnInitialUpdate() {
  SetScrollSizes(MM_HIMETRIC, tagSIZE{18000, 18000}, tagSIZE{18000, 18000}, tagSIZE{18000, 18000});
  ReadSettings();
  ReadSystemType();
  // ReadData runs synchronously, so the auto-run check below normally sees the current step's data
  // already loaded.
  ReadData();
  CLamvex_HDoc* doc = GetDocument();
  if (IsDemoRun()) {
    // A demonstration takes the program names of the Windows profile over the kernel's own.
    OnConfigSetup();
    WriteFile();
    doc->SetOutFieldOutFlag(1);
  }
  if (IsAutoRun()) {
    // An automatic run starts Run All only when nothing is reading; a refused start is silent
    // here.
    if (!bBusy && !doc->IsReadData()) StartWorker(true);
    if (IsDemoRun()) {
      // The field viewer starts by itself once the first field frame is written.
      SetPointerClassView(this);
      doc->SetOutSinchrFieldOutFlag(1);
      // This Sleep blocks the GUI thread for the whole delay.
      Sleep((DWORD)s_demoStartDelayMs);
    }
  }
  // Written again so that the flags set for a demonstration are kept.
  WriteFile();
}

void CLamvex_HView::ReadData() {
  CLamvex_HDoc* doc = GetDocument();
  // Reading is refused while the document reads or runs, or while this view is already busy.
  if (!doc || doc->IsReadData() || doc->IsRun() || bBusy) return;
  bBusy = 1;
  doc->ReadData();
  // Gives, for example, "Step:3;" with no error, or "Step:3;" followed by the error text when the
  // step failed.
  PutTrace(Fmt2("Step:%d;%s", doc->GetnStep(), doc->GetRectNode()->IsError() ? doc->GetErrorMessage() : ""));
  bBusy = 0;
}

bool CLamvex_HView::StartWorker(bool all) {
  CLamvex_HDoc* doc = GetDocument();
  // A second start while a worker of this document still runs is refused: its thread object is
  // kept until it has ended, so closing always waits for the right thread.
  if (!doc || bBusy || doc->IsReadData() || doc->IsWorkerRunning()) return false;
  // Run Step is also refused while a step is running; Run All is not refused for that reason.
  if (!all && doc->IsRun()) return false;
  bBusy = 1;
  // The thread starts suspended so that the document owns its object before the body can run and
  // finish.
  CWinThread* thread =
      AfxBeginThread(all ? RunAllGlobal : RunStepGlobal, doc, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (thread) {
    doc->SetRunThread(thread);
    thread->ResumeThread();
    if (all) PutTrace(Fmt2("Step:%d;%s", doc->GetnStep(), doc->GetRectNode()->IsError() ? doc->GetErrorMessage() : ""));
  } else {
    PutTrace("Can't open thread for read data");
  }
  // bBusy covers only the start; afterwards the running state comes from the document.
  bBusy = 0;
  return thread != nullptr;
}

void CLamvex_HView::OnRunAll() { StartWorker(true); }
void CLamvex_HView::OnRunStartstep() { StartWorker(false); }

// Clears the view's flag so that the next command is not refused.
void CLamvex_HView::OnRunStop() {
  GetDocument()->Stop();
  bBusy = 0;
}

void CLamvex_HView::OnRunSkipstep() {
  CLamvex_HDoc* doc = GetDocument();
  // Skip and Back are ignored while a step runs. Otherwise any worker is stopped, the step moves,
  // and the new step's data is read at once.
  if (doc->IsRun()) return;
  doc->Stop();
  bBusy = 0;
  doc->SkipStep();
  ReadData();
}

void CLamvex_HView::OnRunBackstep() {
  CLamvex_HDoc* doc = GetDocument();
  if (doc->IsRun()) return;
  doc->Stop();
  bBusy = 0;
  doc->BackStep();
  ReadData();
}

void CLamvex_HView::OnRunRestartall() {
  CLamvex_HDoc* doc = GetDocument();
  doc->Stop();
  bBusy = 0;
  // The GUI thread sleeps s_restartDelayMs between stopping and loading the first step.
  Sleep((DWORD)s_restartDelayMs);
  doc->SetFirstStep();
  ReadData();
}

void CLamvex_HView::OnRunRestartstep() {
  GetDocument()->Stop();
  bBusy = 0;
  ReadData();
}

void CLamvex_HView::StartProgram(int (CLamvex_HDoc::*start)(), const char* failure) {
  // A result of 0 from the document's start method means the program was not started; the user
  // then gets the failure text.
  if ((GetDocument()->*start)() == 0) QorKernelMessage(failure);
}

void CLamvex_HView::OnEditEdit() {
  if (GetDocument()->RunExeFile(GetDocument()->GetExternEditorName()) == 0)
    QorKernelMessage("Please enter a name of the external editor");
}
void CLamvex_HView::OnViewOutput() {
  StartProgram(&CLamvex_HDoc::RunViewer, "Please enter a name of the external output signal viewer");
}
void CLamvex_HView::OnViewField1() {
  StartProgram(&CLamvex_HDoc::RunViewerField, "Please enter a name of the external field viewer");
}
void CLamvex_HView::OnConfigSmatrix() {
  StartProgram(&CLamvex_HDoc::RunViewerSmatrix, "Please enter a name of the external S-matrix viewer");
}
void CLamvex_HView::OnViewDirectionalpattern() {
  StartProgram(&CLamvex_HDoc::RunViewerDirectPattern, "Please enter a name of the external directional pattern viewer");
}

void CLamvex_HView::OnViewField11() {
  static std::atomic<bool> started{false};
  // The flag is shared by all views and is never reset. Only the first call in the process tries
  // to start the viewer, and a failed attempt is not retried.
  if (started.exchange(true)) return;
  if (GetDocument()->RunViewerField() != 0) return;
  const char* failure = "Please enter a name of the external field viewer";
  // An automatic run never waits for a user: the failure goes to the status bar only.
  if (IsAutoRun()) {
    PutTrace(failure);
    std::fprintf(stderr, "%s\n", failure);
  } else {
    QorKernelMessage(failure);
  }
}

void CLamvex_HView::OnViewField() {
  // Each switch change is written to the profile at once.
  GetDocument()->OnOffFieldOutput();
  WriteFile();
}

void CLamvex_HView::OnViewTopology() {
  if (GetDocument()->IsRun()) {
    // While a step runs, the topology is not written, and the profile is left as it is.
    QorKernelMessage("The topology file is written when the calculation is stopped or finished.");
    return;
  }
  GetDocument()->PutTopology();
  WriteFile();
}

void CLamvex_HView::OnConfigSinchronization() {
  GetDocument()->OnOffSinchronizationFieldOutput();
  WriteFile();
}

void CLamvex_HView::OnConfigSound() {
  GetDocument()->OnOffSoundEffects();
  WriteFile();
}

// Unlike the other switches, the auto-run switch does not write the profile here.
void CLamvex_HView::OnConfigAutorun() { SwitchAutoRunFlag(); }
void CLamvex_HView::OnConfigDirectionalpattern() { GetDocument()->ExportToDirectionalPatter(); }
