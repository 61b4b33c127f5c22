/*
 * Runs the kernel view's dialog commands: BuildMap binds each menu command id to a handler, and
 * QorInstallViewCommands installs that map together with QorViewConfigSetup as the view extension.
 * The five external programs are rows of kPrograms, indexed 0 to 4, which hold member-function
 * pointers that start the program and get or set its path on the document. Set-up fills each path
 * from the profile section, then the document's current value, then the row's fallback. Most
 * handlers copy the current values into a modal dialog, write them back only on OK, and then
 * persist through view->WriteFile.
 */
#include "view_commands.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <fstream>

#include "common_dialogs.h"
#include "kernel_dialogs.h"
#include "kernel_doc.h"
#include "kernel_forms.h"
#include "kernel_view.h"
#include "run_state.h"
#include "status_panes.h"
#include "task_preprocessor.h"
#include "user_file.h"
#include "win_app.h"

// QorViewOutputFormats shows this text when QorApplyOutputFormats reports that at least one
// entered format was not kept as typed.
const char* const kQorInvalidFormatMessage =
    "A format is not valid and is replaced by the default.\nA format must have one conversion: d (i, u, x, o) for a "
    "number, g (e, f) for a value, width and precision of at most 2 digits.";

namespace {

// Section header matched case-insensitively by QorWindowsProfileString, so "[lamvex_h config]"
// also selects it.
const char kSection[] = "Lamvex_H Config";

// One external program: key is its profile key, fallback is the name used when both the profile
// and the document give an empty name, and failure is the message shown when starting it fails.
struct ProgramRow {
  const char* key;
  const char* fallback;
  const char* filter;  // chooser filter; none for the editor
  const char* failure;
  // Null for the editor row, which StartProgram then runs through StartEditor instead.
  int (CLamvex_HDoc::*start)();
  CString (CLamvex_HDoc::*get)() const;
  void (CLamvex_HDoc::*set)(CString);
};

// The document has no run method for the editor, so its configured name is run directly;
// StartProgram treats a nonzero result as a successful start.
int StartEditor(CLamvex_HDoc* doc) { return doc->RunExeFile(doc->GetExternEditorName()); }

// Row order is the index used by QorViewChooseProgram, StartProgram, BuildMap and the header's
// numbering (0 editor to 4 directional-pattern viewer); reordering rows changes which command
// opens which program.
const ProgramRow kPrograms[5] = {
    {"ExternEditorName", "NOTEPAD.EXE", nullptr, "Please enter a name of the external editor", nullptr,
     &CLamvex_HDoc::GetExternEditorName, &CLamvex_HDoc::SetExternEditorName},
    {"ExternViewerName", "QORZEB.EXE", "Output Signal Viewer (QORZEB.exe)",
     "Please enter a name of the external output signal viewer", &CLamvex_HDoc::RunViewer,
     &CLamvex_HDoc::GetExternViewer, &CLamvex_HDoc::SetExternViewer},
    {"ExternHalvixerName", "VELDOR.EXE", "Field Viewer (Veldor.exe)", "Please enter a name of the external field viewer",
     &CLamvex_HDoc::RunViewerField, &CLamvex_HDoc::GetExternViewerField, &CLamvex_HDoc::SetExternViewerField},
    {"ExternSmatrixViewerName", "QORMARVO.EXE", "S-matrix Viewer (qormarvo.exe)",
     "Please enter a name of the external S-matrix viewer", &CLamvex_HDoc::RunViewerSmatrix,
     &CLamvex_HDoc::GetExternViewerSmatrix, &CLamvex_HDoc::SetExternViewerSmatrix},
    {"ExternDirectPatViewerName", "QOR_WQ.EXE", "Directional Pattern Viewer (QOR_WQ.exe)",
     "Please enter a name of the external directional pattern viewer", &CLamvex_HDoc::RunViewerDirectPattern,
     &CLamvex_HDoc::GetExternViewerDirectPat, &CLamvex_HDoc::SetExternViewerDirectionalpattern},
};

// Builds e.g. "Step:12;" with the error text appended only when the rect node reports an error;
// snprintf truncates anything past 4095 characters.
CString StepStatus(CLamvex_HDoc* doc) {
  char text[4096];
  std::snprintf(text, sizeof text, "Step:%d;%s", doc->GetnStep(),
                doc->GetRectNode()->IsError() ? doc->GetErrorMessage() : "");
  return CString(text);
}

// A failed start names the missing program and opens its chooser.
void StartProgram(CLamvex_HView* view, int which) {
  CLamvex_HDoc* doc = view->GetDocument();
  const ProgramRow& row = kPrograms[which];
  // For which = 0 row.start is null, so the editor is run by name; for 1 to 4 the row's document
  // method starts the viewer.
  const int started = row.start ? (doc->*row.start)() : StartEditor(doc);
  if (started != 0) return;
  QorKernelMessage(row.failure);
  QorViewChooseProgram(view, which);
}

// Strips spaces, tabs and line ends from both sides, e.g. "  Key = v \r" gives "Key = v"; an
// all-blank line gives an empty string.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool SameText(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Indices 0 to 4 in the chooser and start commands are kPrograms rows, so each program has one
// "choose" and one "start" command id.
void BuildMap(CLamvex_HView* view, MfcMessageMap& map) {
  map.commands[32781] = [view] { QorViewStatistics(view); };
  map.commands[32794] = [view] { QorViewOutputFormats(view); };
  map.commands[32810] = [view] { QorViewMelody(view); };
  map.commands[32793] = [view] { QorViewBackground(view); };
  map.commands[32817] = [view] { QorViewConfigSetup(view); };
  map.commands[57604] = [view] { QorViewSaveAs(view); };
  map.commands[32775] = [view] { QorViewChooseProgram(view, 0); };
  map.commands[32796] = [view] { QorViewChooseProgram(view, 1); };
  map.commands[32803] = [view] { QorViewChooseProgram(view, 2); };
  map.commands[32814] = [view] { QorViewChooseProgram(view, 3); };
  map.commands[32820] = [view] { QorViewChooseProgram(view, 4); };
  map.commands[32771] = [view] { StartProgram(view, 0); };
  map.commands[32785] = [view] { StartProgram(view, 1); };
  map.commands[32802] = [view] { StartProgram(view, 2); };
  map.commands[32813] = [view] { StartProgram(view, 3); };
  map.commands[32818] = [view] { StartProgram(view, 4); };
}

// Static storage, so the pointer handed to QorSetViewExtension stays valid for the whole process.
const QorViewExtension kExtension = {BuildMap, QorViewConfigSetup};

}  // namespace

// Kernel dialog forms are registered before the extension that opens them is installed.
void QorInstallViewCommands() {
  QorInstallKernelDialogs();
  QorSetViewExtension(&kExtension);
}

// A setter may replace an invalid format with its default, so each one is read back through its
// getter and compared exactly with the entered text; all six are applied even after one fails, and
// any mismatch makes the result false.
bool QorApplyOutputFormats(const CString formats[6]) {
  void (*const setters[6])(CString) = {SetnTFormat,   SetdTcurrentFormat, SetnBFormat,
                                       SetdInpFormat, SetdOutFormat,      SetdFieldOutFormat};
  const char* (*const getters[6])() = {GetnTFormat,   GetdTcurrentFormat, GetnBFormat,
                                       GetdInpFormat, GetdOutFormat,      GetdFieldOutFormat};
  bool valid = true;
  for (int i = 0; i < 6; ++i) {
    setters[i](formats[i]);
    if (std::string(getters[i]()) != formats[i].GetString()) valid = false;
  }
  return valid;
}

// Reads win.ini line by line, skipping blanks and ';' comments; a "[...]" line switches inSection
// on only for the kernel section, and the first "key = value" in that section whose key matches
// case-insensitively returns its trimmed value. An unreadable file or an absent key gives
// defaultValue, while a present key with an empty value returns an empty string.
std::string QorWindowsProfileString(const char* key, const std::string& defaultValue) {
  std::ifstream in(qorprofile::settingsFolder() + "/win.ini");
  if (!in) return defaultValue;
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      inSection = t.back() == ']' && SameText(t.substr(1, t.size() - 2), kSection);
      continue;
    }
    const size_t eq = t.find('=');
    if (inSection && eq != std::string::npos && SameText(Trim(t.substr(0, eq)), key)) return Trim(t.substr(eq + 1));
  }
  return defaultValue;
}

// Precedence per program: profile value first, then the document's current name, which is passed
// as the default, then the row's fallback.
void QorViewConfigSetup(CLamvex_HView* view) {
  CLamvex_HDoc* doc = view->GetDocument();
  if (!doc) return;
  // Editor, output-signal viewer, field viewer, S-matrix viewer, directional-pattern viewer.
  for (const ProgramRow& row : kPrograms) {
    std::string name = QorWindowsProfileString(row.key, (doc->*row.get)().GetString());
    // Reached when the profile key exists but is blank, or when the profile is absent and the
    // document's name is empty.
    if (name.empty()) name = row.fallback;
    (doc->*row.set)(CString(name.c_str()));
  }
}

// An index outside 0 to 4 is ignored; on OK the chosen path is stored on the document and written
// out at once.
void QorViewChooseProgram(CLamvex_HView* view, int which) {
  if (which < 0 || which > 4) return;
  const ProgramRow& row = kPrograms[which];
  // Programs here have no ".exe": the chooser keeps its title text and shows every file.
  const std::string filter = row.filter ? std::string(row.filter) + "|*||" : std::string();
  // The editor row has no filter, so the chooser opens without one.
  CFileDialog dialog(TRUE, nullptr, nullptr, 0, row.filter ? filter.c_str() : nullptr, nullptr);
  if (dialog.DoModal() != IDOK) return;
  (view->GetDocument()->*row.set)(dialog.GetPathName());
  view->WriteFile();
}

// Shows statistics only while no calculation runs; the dialog's arrows move one step back or
// forward, reload that step and reopen the dialog on it.
void QorViewStatistics(CLamvex_HView* view) {
  CLamvex_HDoc* doc = view->GetDocument();
  CQorDialogStatistics dialog(nullptr);
  if (doc->IsRun()) {
    QorKernelMessage("Statistics is shown when the calculation is stopped or finished.");
    return;
  }
  // Parameters and topology are copied by value into the dialog; output and timing are passed as
  // pointers into the document.
  dialog.nStep = doc->GetnStep();
  dialog.csErrorMessage = doc->GetErrorMessage();
  dialog.param = *doc->GetParam();
  dialog.topology = *doc->GetTopology();
  dialog.pOutput = doc->GetOutput();
  dialog.pTiming = &doc->GetRectNode()->cTiming;
  dialog.PrepareData();
  // Cancel or a zero direction ends the chain; a negative direction steps back and a positive one
  // skips forward.
  if (dialog.DoModal() != IDOK || dialog.nDirection == 0) return;
  if (dialog.nDirection < 0)
    doc->BackStep();
  else
    doc->SkipStep();
  // The new step's data must be loaded before the dialog reopens, or it would show the previous
  // step.
  doc->ReadData();
  // The dialog of the new step opens first; the step's status follows when the chain ends.
  QorViewStatistics(view);
  // Runs as each level of the recursion unwinds, so every step move adds one trace, and each of
  // them reports the step that is current at the end.
  PutTrace(StepStatus(doc));
}

// Loops so that after "set default" the dialog reopens showing the restored defaults; a plain OK
// or a cancel ends it.
void QorViewOutputFormats(CLamvex_HView* view) {
  for (;;) {
    CQorKVH_DialogFormatOutFile dialog(nullptr);
    dialog.csnT = GetnTFormat();
    dialog.csdT = GetdTcurrentFormat();
    dialog.csnB = GetnBFormat();
    dialog.csdInp = GetdInpFormat();
    dialog.csdOut = GetdOutFormat();
    dialog.csdOutField = GetdFieldOutFormat();
    if (dialog.DoModal() != IDOK) return;
    const CString formats[6] = {dialog.csnT, dialog.csdT, dialog.csnB, dialog.csdInp, dialog.csdOut, dialog.csdOutField};
    // The formats are written out even when one was replaced; the message only tells the user
    // which text was kept.
    if (!QorApplyOutputFormats(formats)) QorKernelMessage(kQorInvalidFormatMessage);
    view->WriteFile();
    if (!dialog.bSetDefault) return;
    SetDefaultOutputFormat();
  }
}

void QorViewMelody(CLamvex_HView* view) {
  CQorSoundEffProp sheet("Sound Effects", nullptr, 0);
  sheet.page1.nInterval = GetMelody1Interval();
  GetMelody1(sheet.page1.nNotes);
  sheet.page2.nInterval = GetMelody2Interval();
  GetMelody2(sheet.page2.nNotes);
  if (sheet.DoModal() != IDOK) return;
  SetMelody2(sheet.page2.nNotes);
  SetMelody2Interval(sheet.page2.nInterval);
  SetMelody1(sheet.page1.nNotes);
  SetMelody1Interval(sheet.page1.nInterval);
  view->WriteFile();
}

// After the colour is saved, the view is invalidated and repainted at once so the new background
// shows immediately.
void QorViewBackground(CLamvex_HView* view) {
  CColorDialog dialog(0, 0, nullptr);
  if (dialog.DoModal() != IDOK) return;
  view->SetBackGroundColor((int)dialog.GetColor());
  view->WriteFile();
  view->Invalidate();
  view->UpdateWindow();
}

// Copies the current task file, up to kQorTaskMaxBytes, to the chosen target; only after the write
// succeeds does the document take the target's absolute path.
void QorViewSaveAs(CLamvex_HView* view) {
  CLamvex_HDoc* doc = view->GetDocument();
  CFileDialog dialog(FALSE, "quz", "*.quz", 0, nullptr, nullptr);
  if (dialog.DoModal() != IDOK) return;
  const std::string target = dialog.GetPathName().GetString();
  // A copy that could not be completed on disk leaves the document on its old file.
  std::string task;
  if (!QorReadUserFile(doc->GetPathName().c_str(), kQorTaskMaxBytes, &task, nullptr)) return;
  if (!QorWriteUserFile(target.c_str(), task.data(), task.size())) return;
  // The path goes through QFileInfo in the local 8-bit encoding, so a relative name typed in the
  // dialog is stored absolute.
  if (!target.empty()) doc->SetPathName(QFileInfo(QString::fromLocal8Bit(target.c_str())).absoluteFilePath().toLocal8Bit().constData());
}
