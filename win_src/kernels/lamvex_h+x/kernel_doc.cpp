/*
 * Runs a document's calculation steps and launches external viewers on its output files. bBusy
 * serves both as a re-entry guard and as the cancel signal: RunStep and RunAll1 set it, Stop and
 * StopAndWait clear it, and the step loop checks it between phases. RunAll wraps RunAll1 with
 * timing and exception handling. The run exit code is 0 when done, 1 on an input error, 2 on
 * calculation errors or exceptions, and 3 when stopped. Programs given by bare name are looked up
 * first in the executable's own folder, then on the search path, and are started in the document's
 * folder.
 */
#include "kernel_doc.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <new>

#include "launch.h"
#include "run_state.h"
#include "status_panes.h"
#include "timing_report.h"
#include "user_file.h"

namespace {

CString Fmt(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Formats into a fixed 4096-byte buffer; vsnprintf cuts longer text to 4095 characters.
CString Fmt(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return CString(buffer);
}

}  // namespace

CLamvex_HDoc::CLamvex_HDoc()
    : csExternViewerField("winword.exe"), csExternViewer("winword.exe"), csExternEditorName("winword.exe") {
  InstallWorkerOps();
}

CLamvex_HDoc::~CLamvex_HDoc() {
  // The main window has stopped and waited for the worker before it deletes the document.
  delete hRunThread;
  hRunThread = nullptr;
}

void CLamvex_HDoc::InstallWorkerOps() {
  QorKernelDocumentOps ops;
  // Each callback gets the document back from the void pointer, so code holding only that pointer
  // can query the state and start runs.
  ops.isReadData = [](void* d) { return static_cast<CLamvex_HDoc*>(d)->IsReadData(); };
  ops.isRun = [](void* d) { return static_cast<CLamvex_HDoc*>(d)->IsRun(); };
  ops.runStep = [](void* d) { static_cast<CLamvex_HDoc*>(d)->RunStep(); };
  ops.runAll = [](void* d) { static_cast<CLamvex_HDoc*>(d)->RunAll(); };
  QorSetKernelDocumentOps(ops);
}

BOOL CLamvex_HDoc::CanCloseFrame(CFrameWnd*) {
  // A frame may close only when no read or run is in progress, whether here or inside rectNode.
  return (bBusy || rectNode.IsReadData() || rectNode.IsRunStep()) ? FALSE : TRUE;
}

void CLamvex_HDoc::ReadData() {
  if (bBusy) return;
  bBusy = 1;
  PutTrace("Read Data");
  rectNode.ReadData(PathName(), nStep);
  bBusy = 0;
}

void CLamvex_HDoc::SetFirstStep() {
  if (bBusy) return;
  nStep = 1;
}

void CLamvex_HDoc::SkipStep() {
  if (bBusy) return;
  bBusy = 1;
  // The step count comes from the task file, so stepping forward never passes the last #STEP.
  int n = rectNode.GetNStepMax(PathName());
  bBusy = 0;
  if (nStep < n) nStep = nStep + 1;
}

void CLamvex_HDoc::BackStep() {
  if (bBusy) return;
  if (nStep > 1) nStep = nStep - 1;
}

void CLamvex_HDoc::Stop() {
  // Clearing bBusy is the cancel signal: running loops test it and stop at their next check.
  bBusy = 0;
  rectNode.Stop();
}

void CLamvex_HDoc::SetRunThread(CWinThread* thread) {
  // The document owns the thread object; a replaced one is deleted unless it is the same object.
  if (hRunThread && hRunThread != thread) delete hRunThread;
  hRunThread = thread;
}

bool CLamvex_HDoc::IsWorkerRunning() const {
  // A zero-timeout wait that times out means the thread has not ended yet.
  return hRunThread && hRunThread->m_hThread && QorWaitForSingleObject(hRunThread->m_hThread, 0) == WAIT_TIMEOUT;
}

void CLamvex_HDoc::StopAndWait() {
  // Marks the run as closing before clearing bBusy and stopping the node, then blocks until the
  // thread ends and its object is deleted.
  SetRunClosing();
  bBusy = 0;
  rectNode.Stop();
  WaitForWorker();
}

void CLamvex_HDoc::WaitForWorker() {
  if (!hRunThread) return;
  void* handle = hRunThread->m_hThread;
  QElapsedTimer sinceNotice;
  sinceNotice.start();
  // Waits in 100 ms slices with a wait that also returns for messages. After every 30 s of
  // waiting, a trace line says it is still waiting.
  while (handle && QorMsgWaitForMultipleObjects(1, &handle, FALSE, 100) == WAIT_TIMEOUT) {
    if (sinceNotice.elapsed() > 30000) {
      PutTrace("Waiting for the calculation thread to stop...");
      sinceNotice.restart();
    }
  }
  delete hRunThread;
  hRunThread = nullptr;
}

void CLamvex_HDoc::RunStep() {
  if (bBusy) return;
  bBusy = 1;
  if (rectNode.IsError()) {
    bBusy = 0;
    return;
  }
  int step = nStep;
  PutTrace(Fmt("Start step %d", step));
  rectNode.RunStep();
  if (rectNode.IsError()) {
    // A refused step leaves the output as it was; any other failure writes a zero S-matrix for the
    // blocks.
    if (!rectNode.IsStepRefused()) GetOutput()->PutSmatrixZero(GetTopology()->GetBlockList());
    bBusy = 0;
    return;
  }
  // A bBusy that is still set means no Stop came during the step.
  PutTrace(Fmt(bBusy ? "Finish step %d" : "User cancel run step %d thread", step));
  bBusy = 0;
}

void CLamvex_HDoc::RunAll() {
  if (bBusy) return;
  CQorCalcTiming& timing = rectNode.cTiming;
  {
    // Each update to the timing holds its lock. User and kernel seconds stay -1 until the run
    // ends.
    QorTimingLock lock(timing);
    timing.list.clear();
    timing.preprocTicks = 0;
    timing.nRunWall = 0;
    timing.nRunStart = QorPerfCounter();
    timing.tRunStart = QorTimingLocalNow();
    timing.dUserSeconds = timing.dKernelSeconds = -1.0;
    timing.runAll = 1;
    timing.running = 1;
  }
  try {
    RunAll1();
  } catch (CException* e) {
    char message[512] = "";
    e->GetErrorMessage(message, sizeof message);
    delete e;
    ConsolePrint("ERROR in calculation (step %d): exception: %s", (int)nStep, message);
    PutTrace("Error: exception in calculation");
    SetRunExitCode(2);
    bBusy = 0;
  } catch (std::bad_alloc&) {
    ConsolePrint("ERROR in calculation (step %d): not enough memory", (int)nStep);
    PutTrace("Error: not enough memory");
    SetRunExitCode(2);
    bBusy = 0;
  } catch (...) {
    ConsolePrint("ERROR in calculation (step %d): unknown exception", (int)nStep);
    PutTrace("Error: exception in calculation");
    SetRunExitCode(2);
    bBusy = 0;
  }
  {
    // Wall time and thread CPU times are recorded whether or not the run threw.
    QorTimingLock lock(timing);
    timing.running = 0;
    timing.nRunWall = QorPerfCounter() - timing.nRunStart;
    QorTimingThreadTimes(timing.dUserSeconds, timing.dKernelSeconds);
  }
  if (IsTimeReport()) {
    CString task;
    {
      QorTimingLock lock(timing);
      task = timing.csTaskFile;
    }
    // The report is named after the task file recorded in the timing, or after the document path
    // when none was recorded.
    QorWriteTimingReport(timing, task.IsEmpty() ? GetPathName() : std::string(task.GetString()));
  }
  if (IsAutoRun()) {
    ConsoleReportResult();
    // An automatic run closes itself after success; in batch mode it closes even after errors.
    if (GetRunExitCode() == 0 || IsBatchRun()) PostRunClose();
  }
}

int CLamvex_HDoc::RunAll1() {
  // Returns the nonzero busy flag when a run is already active. Every other path returns 0, and
  // the outcome is carried in the exit code.
  if (bBusy) return bBusy;
  bBusy = 1;
  SetRunWarning("");
  int64_t t0 = QorPerfCounter();
  int n = rectNode.GetNStepMax(PathName());
  {
    QorTimingLock lock(rectNode.cTiming);
    // Counting the steps is added to preprocessing time.
    rectNode.cTiming.preprocTicks += QorPerfCounter() - t0;
  }
  if (rectNode.IsError()) {
    ConsolePrint("ERROR in .quz: %s", rectNode.GetErrorMessage());
    SetRunExitCode(1);
    bBusy = 0;
    return 0;
  }
  // The loop starts at nStep; past the last step there is nothing to run.
  if (nStep > n) {
    ConsolePrint("ERROR in .quz: no #STEP to calculate (steps found: %d)", n);
    SetRunExitCode(1);
    bBusy = 0;
    return 0;
  }
  ConsolePrint("Steps: %d", n);
  int failures = 0, refused = 0;
  std::string failureList, firstFailure;
  // Common exit for a cancel: a trace line, a console line and exit code 3.
  auto stopped = [&](const char* consoleFormat, int j) {
    PutTrace(Fmt("User cancel run step %d thread", j));
    ConsolePrint(consoleFormat, j, n);
    SetRunExitCode(3);
  };
  for (int j = nStep; j <= n; ++j) {
    nStep = j;
    if (!bBusy) {
      stopped("STOPPED before step %d of %d", j);
      return 0;
    }
    // Each step reads its own data afresh. A read error ends the whole run with code 1.
    rectNode.ReadData(PathName(), j);
    if (rectNode.IsError()) {
      ConsolePrint("ERROR in .quz (step %d of %d): %s", j, n, rectNode.GetErrorMessage());
      SetRunExitCode(1);
      bBusy = 0;
      return 0;
    }
    PutTrace(Fmt("Start step %d", j));
    ConsolePrint("Step %d of %d: start", j, n);
    if (!bBusy) {
      stopped("STOPPED at step %d of %d", j);
      return 0;
    }
    rectNode.RunStep();
    if (!rectNode.IsError()) {
      if (!bBusy) {
        stopped("STOPPED at step %d of %d", j);
        return 0;
      }
      PutTrace(Fmt("Finish step %d", j));
      ConsolePrint("Step %d of %d: done", j, n);
      continue;
    }
    // A failed step gets a zero S-matrix column and the loop goes on; a refused step leaves the
    // folder as it was.
    if (rectNode.IsStepRefused()) ++refused;
    // r > 0 means zeros were written, and r < 0 means writing them failed. A refused step gives 0
    // and writes nothing.
    int r = rectNode.IsStepRefused() ? 0 : GetOutput()->PutSmatrixZero(GetTopology()->GetBlockList());
    const char* suffix = r > 0   ? " - the S-matrix of this step is zeros in the .s"
                         : r < 0 ? " - zeros could not be written to the .s"
                                 : "";
    CQorKVH_IndanParam* param = GetParam();
    // A zero frequency factor is replaced by 1 so the division stays finite.
    double unit = param->rGetFreqUnit() != 0 ? param->rGetFreqUnit() : 1.0;
    double freq = param->dGetFreq() / unit;
    CString unitName = param->csGetFreqUnit();
    std::string error = rectNode.GetErrorMessage();
    ConsolePrint("ERROR in calculation (step %d of %d, %lg %s): %s%s", j, n, freq, unitName.GetString(),
                 error.c_str(), suffix);
    CString status = Fmt("Error at step %d (%lg %s): %s", j, freq, unitName.GetString(), error.c_str());
    PutTrace(status);
    if (failures == 0) firstFailure = status.GetString();
    // Only the first ten failed steps are listed; the summary appends ", ..." from the eleventh
    // on.
    if (failures < 10)
      failureList += Fmt("%s%d (%lg %s)", failures ? ", " : "", j, freq, unitName.GetString()).GetString();
    if (!bBusy) {
      ConsolePrint("STOPPED at step %d of %d", j, n);
      SetRunExitCode(3);
      return 0;
    }
    // failures is counted after the cancel check, so a cancel right after a failure returns before
    // the summary.
    ++failures;
  }
  if (failures) {
    // refused < failures means at least one failed step got a zero S-matrix.
    CString text = Fmt("Calculated with errors at %d step(s): %s%s%s. First: %s", failures, failureList.c_str(),
                       failures >= 11 ? ", ..." : "", refused < failures ? " - the S-matrix there is zeros" : "",
                       firstFailure.c_str());
    ConsolePrint("%s", text.GetString());
    PutTrace(text);
    SetRunExitCode(2);
  } else {
    CString warning = GetRunWarning();
    if (!warning.IsEmpty()) PutTrace(warning);
    SetRunExitCode(0);
  }
  bBusy = 0;
  return 0;
}

// ---- External programs ----

std::string QorViewerCommandLine(const char* program, const char* file, const char* fallback) {
  // Quotes both the program and the file; a null or empty file is replaced by fallback. Example:
  // ("viewer", "", "task") yields the two words "viewer" and "task", each in quotes.
  std::string line = "\"";
  line += program ? program : "";
  line += "\" \"";
  line += (file && *file) ? file : (fallback ? fallback : "");
  line += "\"";
  return line;
}

std::string QorFindProgram(const std::string& token, const std::string& ownFolder) {
  // Names of 260 characters or more are refused before any lookup.
  if (token.empty() || token.size() >= 260) return std::string();
  std::string name = token;
  if (name.find('.') == std::string::npos) name += ".exe";
  // A suite program named the Windows way ("VELDOR.EXE", "qorzeb.exe") is its executable here.
  std::string suite = qorlaunch::suiteExecutable(name);
  std::string plain = name;
  if (plain.size() > 4 && QString::fromStdString(plain.substr(plain.size() - 4)).toLower() == ".exe")
    plain.erase(plain.size() - 4);
  // Candidates are tried in this order: the suite executable, the name with its extension, then
  // the name without .exe. For "qorzeb" that means the suite name (if any), then "qorzeb.exe",
  // then "qorzeb".
  std::vector<std::string> names;
  if (!suite.empty()) names.push_back(suite);
  names.push_back(name);
  names.push_back(plain);
  // The own folder is searched first, so a program beside this one wins over one on the search
  // path.
  for (const std::string& n : names) {
    if (ownFolder.empty()) break;
    QFileInfo info(QString::fromLocal8Bit((ownFolder + "/" + n).c_str()));
    if (info.exists() && info.isFile()) return info.absoluteFilePath().toLocal8Bit().toStdString();
  }
  for (const std::string& n : names) {
    QString found = QStandardPaths::findExecutable(QString::fromLocal8Bit(n.c_str()));
    if (!found.isEmpty()) return found.toLocal8Bit().toStdString();
  }
  return std::string();
}

int CLamvex_HDoc::CreatProc(char* commandLine) {
  if (!commandLine) return 0;
  std::string path = GetPathName();
  size_t sep = path.find_last_of("/\\");
  std::string folder = sep == std::string::npos ? std::string() : path.substr(0, sep);
  std::string line = commandLine;
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  std::string token, rest;
  // The first token is the quoted text, or else the text up to the first blank or tab; rest keeps
  // everything after it, separators included.
  if (line[i] == '"') {
    size_t close = line.find('"', i + 1);
    token = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    rest = close == std::string::npos ? std::string() : line.substr(close + 1);
  } else {
    size_t end = line.find_first_of(" \t", i);
    token = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
    rest = end == std::string::npos ? std::string() : line.substr(end);
  }
  if (token.size() > 260) token.resize(260);
  // Only a bare name is looked up; anything with a slash, backslash or colon is passed as written.
  // A bare name that cannot be found starts nothing and returns 0.
  if (token.find_first_of("\\/:") == std::string::npos) {
    std::string own = qorlaunch::executableFolder();
    if (!own.empty() && own.back() == '/') own.pop_back();
    std::string found = QorFindProgram(token, own);
    if (found.empty()) return 0;
    line = "\"" + found + "\"" + rest;
    if (line.size() > 9999) line.resize(9999);
  }
  // Builds a writable, NUL-terminated copy of the line for the process call.
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back(0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // The child starts in the document's folder, or in the current folder when the path has none.
  BOOL ok = QorCreateProcess(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             folder.empty() ? nullptr : folder.c_str(), &startup, &info);
  // In a demo run the process information is handed on with its handles still open, whether or not
  // the start succeeded. Otherwise both handles are closed at once and only the success flag is
  // returned.
  if (IsDemoRun()) {
    SetProcessInformation(info);
    return ok;
  }
  if (!ok) return 0;
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return ok;
}

int CLamvex_HDoc::RunExeFile(char* program) {
  std::string line = QorViewerCommandLine(program, GetPathName().c_str(), GetTitle().c_str());
  return CreatProc(line.data());
}

// The CString overloads copy into a std::string capped at 9999 characters to obtain a writable
// char pointer.
int CLamvex_HDoc::RunExeFile(CString program) {
  std::string copy = program.GetString();
  if (copy.size() > 9999) copy.resize(9999);
  return RunExeFile(copy.data());
}

int CLamvex_HDoc::RunExeFile(char* program, char* file) {
  std::string line = QorViewerCommandLine(program, file, GetTitle().c_str());
  return CreatProc(line.data());
}

int CLamvex_HDoc::RunExeFile(CString program, CString file) {
  std::string p = program.GetString(), f = file.GetString();
  if (p.size() > 9999) p.resize(9999);
  if (f.size() > 9999) f.resize(9999);
  return RunExeFile(p.data(), f.data());
}

void CLamvex_HDoc::OpenViewerOn(const CString& program, const CString& file, int* result) {
  // A viewer always starts on an existing file, even before the calculation has written it.
  // Only a missing file is made: whatever else is under the name (a link, a device) is left
  // as it is, for the viewer to refuse.
  QorFileRefusal refusal = kQorFileOpened;
  if (!file.IsEmpty() && !QorCheckUserFile(file, -1, nullptr, &refusal) && refusal == kQorFileNotOpened &&
      errno == ENOENT)
    QorWriteUserFile(file, "", 0);
  *result = RunExeFile(program, file);
}

// Each RunViewer method opens its own program on its own output file through OpenViewerOn and
// returns the start result.
int CLamvex_HDoc::RunViewer() {
  int r = 0;
  OpenViewerOn(csExternViewer, GetOutput()->csFileT, &r);
  return r;
}

int CLamvex_HDoc::RunViewerField() {
  int r = 0;
  OpenViewerOn(csExternViewerField, GetOutput()->csFileEx, &r);
  return r;
}

int CLamvex_HDoc::RunViewerSmatrix() {
  int r = 0;
  OpenViewerOn(csExternViewerSmatrix, GetOutput()->csFileS, &r);
  return r;
}

int CLamvex_HDoc::RunViewerDirectPattern() {
  int r = 0;
  // The field integrator knows the current pattern source name.
  CString file = GetOutput()->GetFieldIntegrated()->GetcsDirectPatternFile();
  OpenViewerOn(csExternViewerDirectPat, file, &r);
  return r;
}
