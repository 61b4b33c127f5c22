#include "run_state.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "win_app.h"

namespace {

struct FormatSlot {
  char buffer[128];
  const char* def;
  int kind;
  bool row;  // a ".t" row field: its width must keep the row's leading blank
};

// The field format may be empty (binary frames); the five row formats never are.
FormatSlot g_nT{"%9d", "%9d", QOR_FORMAT_INTEGER, true};
FormatSlot g_dTcurrent{"%15.7g", "%15.7g", QOR_FORMAT_FLOATING, false};
FormatSlot g_nB{"%4d", "%4d", QOR_FORMAT_INTEGER, false};
FormatSlot g_dInp{"%15.7g", "%15.7g", QOR_FORMAT_FLOATING, false};
FormatSlot g_dOut{"%15.7g", "%15.7g", QOR_FORMAT_FLOATING, false};
FormatSlot g_dFieldOut{"", "", QOR_FORMAT_FLOATING, false};

int bAutoRunFlag = 0;
int bBatchRunFlag = 0;
int bDemoRunFlag = 0;
int bTimeReportFlag = 0;
int nRunExitCode = 0;
char szRunWarning[1024] = "";
std::mutex g_warningLock;
HWND hRunMainWnd = nullptr;
int bRunClosing = 0;
CMainFrame* HwndMainFrame = nullptr;
// Set on the GUI thread, read by the calculation worker after every field frame.
std::atomic<CLamvex_HView*> pcView{nullptr};
std::atomic<void (*)(CLamvex_HView*)> g_viewFieldHook{nullptr};

int bConsoleInit = 0;
FILE* hConsoleOut = nullptr;
FILE* g_consoleOverride = nullptr;

void SetFormat(FormatSlot& slot, const char* candidate) {
  if (candidate && *candidate && QorIsValidNumberFormat(candidate, slot.kind, slot.row)) {
    std::snprintf(slot.buffer, sizeof slot.buffer, "%s", candidate);
    return;
  }
  std::snprintf(slot.buffer, sizeof slot.buffer, "%s", slot.def);
}

// Walks one key of the command line at p (after its prefix); true when it is exactly `key`
// (any case) followed by the end, a blank or a tab.
bool KeyAt(const char* p, const char* key) {
  size_t n = std::strlen(key);
  for (size_t i = 0; i < n; ++i)
    if (std::tolower((unsigned char)p[i]) != std::tolower((unsigned char)key[i])) return false;
  char end = p[n];
  return end == 0 || end == ' ' || end == '\t';
}

// Calls found(key) for every key outside double quotes: a prefix character of `prefixes` at the
// start of the text or after a blank or tab; stops when found returns true.
template <class F>
void ForEachKeyStart(const char* s, const char* prefixes, F found) {
  bool quoted = false;
  for (const char* p = s; *p; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    bool start = p == s || p[-1] == ' ' || p[-1] == '\t';
    if (start && std::strchr(prefixes, *p) && found(p + 1)) return;
  }
}

}  // namespace

bool QorIsValidNumberFormat(const char* format, int kind, bool rowStart) {
  if (!format) return false;
  size_t len = std::strlen(format);
  if (len >= 100) return false;
  int conversions = 0;
  for (size_t i = 0; i < len; ++i) {
    if (format[i] != '%') continue;
    if (format[i + 1] == '%') {
      ++i;
      continue;
    }
    ++i;
    bool blankFlag = false, minusFlag = false;
    while (format[i] && std::strchr(" #+-0", format[i])) {
      if (format[i] == ' ') blankFlag = true;
      if (format[i] == '-') minusFlag = true;
      ++i;
    }
    int width = 0, digits = 0;
    while (std::isdigit((unsigned char)format[i])) {
      width = width * 10 + (format[i] - '0');
      ++i;
      if (++digits > 2) return false;
    }
    if (format[i] == '.') {
      ++i;
      int pd = 0;
      while (std::isdigit((unsigned char)format[i])) {
        ++i;
        if (++pd > 2) return false;
      }
    }
    if (kind == QOR_FORMAT_FLOATING && format[i] == 'l') ++i;
    char letter = format[i];
    if (!letter) return false;
    const char* letters = kind == QOR_FORMAT_INTEGER ? "diuxXo" : "eEfFgG";
    if (!std::strchr(letters, letter)) return false;  // also refuses s, n, *, c, p, h, ll
    ++conversions;
    // A row of the ".t" file is a data row only when it begins with a blank: the step number
    // that starts it must be padded on the left (a width and no "-"), or carry the blank flag.
    if (rowStart) {
      bool leadingText = std::strcspn(format, "%") > 0;
      bool padded = width >= 2 && !minusFlag;
      if (!(leadingText ? format[0] == ' ' : (blankFlag || padded))) return false;
    }
  }
  return conversions == 1;
}

void SetnTFormat(CString f) { SetFormat(g_nT, f); }
const char* GetnTFormat() { return g_nT.buffer; }
void SetdTcurrentFormat(CString f) { SetFormat(g_dTcurrent, f); }
const char* GetdTcurrentFormat() { return g_dTcurrent.buffer; }
void SetnBFormat(CString f) { SetFormat(g_nB, f); }
const char* GetnBFormat() { return g_nB.buffer; }
void SetdInpFormat(CString f) { SetFormat(g_dInp, f); }
const char* GetdInpFormat() { return g_dInp.buffer; }
void SetdOutFormat(CString f) { SetFormat(g_dOut, f); }
const char* GetdOutFormat() { return g_dOut.buffer; }
void SetdFieldOutFormat(CString f) { SetFormat(g_dFieldOut, f); }
const char* GetdFieldOutFormat() { return g_dFieldOut.buffer; }

void SetDefaultOutputFormat() {
  for (FormatSlot* s : {&g_nT, &g_dTcurrent, &g_nB, &g_dInp, &g_dOut, &g_dFieldOut})
    std::snprintf(s->buffer, sizeof s->buffer, "%s", s->def);
}

void SetAutoRunOn() { bAutoRunFlag = 1; }
void SetAutoRunOff() { bAutoRunFlag = 0; }
int IsAutoRun() { return bAutoRunFlag; }
int SwitchAutoRunFlag() {
  bAutoRunFlag = !bAutoRunFlag;
  return bAutoRunFlag;
}
void SetDemoRunOn() { bDemoRunFlag = 1; }
void SetDemoRunOff() { bDemoRunFlag = 0; }
int IsDemoRun() { return bDemoRunFlag; }
void SetBatchRunOn() { bBatchRunFlag = 1; }
int IsBatchRun() { return bBatchRunFlag; }
void SetTimeReportOn() { bTimeReportFlag = 1; }
void SetTimeReportOff() { bTimeReportFlag = 0; }
int IsTimeReport() { return bTimeReportFlag; }

void SetRunExitCode(int code) { nRunExitCode = code; }
int GetRunExitCode() { return nRunExitCode; }

void SetRunWarning(const char* text) {
  std::lock_guard<std::mutex> lock(g_warningLock);
  std::snprintf(szRunWarning, sizeof szRunWarning, "%s", text ? text : "");
}

CString GetRunWarning() {
  std::lock_guard<std::mutex> lock(g_warningLock);
  return CString(szRunWarning);
}

void SetRunMainWnd(HWND window) { hRunMainWnd = window; }
void SetRunClosing() { bRunClosing = 1; }

void PostRunClose() {
  if (bRunClosing) return;
  if (hRunMainWnd && QorIsWindow(hRunMainWnd)) QorPostMessage(hRunMainWnd, WM_CLOSE, 0, 0);
}

void SetMainFramePointer__(CMainFrame* frame) { HwndMainFrame = frame; }
CMainFrame* GetMainFramePointer__() { return HwndMainFrame; }
void SetPointerClassView(CLamvex_HView* view) { pcView = view; }
void QorSetViewFieldHook(void (*hook)(CLamvex_HView*)) { g_viewFieldHook = hook; }

void RunOnViewField1() {
  CLamvex_HView* view = pcView.load();
  void (*hook)(CLamvex_HView*) = g_viewFieldHook.load();
  if (view && hook) hook(view);
}

// The information of a program started in demonstration mode is not kept: the launcher of
// this platform gives no handles that would need closing.
void SetProcessInformation(PROCESS_INFORMATION) {}

int Set_CommandLine_Flags(char* commandLine) {
  bAutoRunFlag = 0;
  bDemoRunFlag = 0;
  bTimeReportFlag = 0;
  const char* s = commandLine ? commandLine : "";
  ForEachKeyStart(s, "-/", [](const char* key) {
    if (!KeyAt(key, "Time")) return false;
    bTimeReportFlag = 1;
    return true;
  });
  ForEachKeyStart(s, "-/\\", [](const char* key) {
    if (KeyAt(key, "Ar")) {
      bAutoRunFlag = 1;
    } else if (KeyAt(key, "Arb")) {
      bAutoRunFlag = 1;
      bBatchRunFlag = 1;
    } else if (KeyAt(key, "D")) {
      bAutoRunFlag = 1;
      bBatchRunFlag = 1;
      bDemoRunFlag = 1;
    }
    return false;
  });
  nRunExitCode = bAutoRunFlag ? 3 : 0;
  return nRunExitCode;
}

void QorConsoleRedirectForTest(FILE* file) {
  bConsoleInit = 0;
  g_consoleOverride = file;
}

int ConsolePrint(const char* format, ...) {
  if (!bAutoRunFlag) return 0;
  if (!bConsoleInit) {
    // Standard output serves whether it is a terminal, a file or a pipe on this platform.
    hConsoleOut = g_consoleOverride ? g_consoleOverride : stdout;
    bConsoleInit = 1;
  }
  if (!hConsoleOut) return 0;
  char buffer[4093 + 2];
  int used = std::snprintf(buffer, 4093, "[%s] ", qorprofile::appName().c_str());
  if (used < 0 || used >= 4093) used = 0;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer + used, 4093 - used, format ? format : "", args);
  va_end(args);
  size_t len = n < 0 ? (size_t)used : std::strlen(buffer);
  buffer[len++] = '\r';
  buffer[len++] = '\n';
  size_t written = std::fwrite(buffer, 1, len, hConsoleOut);
  std::fflush(hConsoleOut);
  return (int)written;
}

void ConsoleReportResult() {
  int code = nRunExitCode;
  switch (code) {
    case 0:
      ConsolePrint("RESULT %d: OK - all steps are calculated", code);
      break;
    case 1:
      ConsolePrint("RESULT %d: ERROR in .quz file - calculation is not done", code);
      break;
    case 2:
      ConsolePrint("RESULT %d: ERROR during calculation", code);
      break;
    default:
      ConsolePrint("RESULT %d: STOPPED - calculation is not finished", code);
      break;
  }
}
