// Process-wide run state of a kernel program: the printf number formats of the output files,
// the run flags of the command line, the exit code and last warning, the window closed after
// an automatic run, and the console lines of automatic runs.
#pragma once

#include <cstdio>

#include "core_types.h"
#include "launch.h"
#include "wnd.h"

class CMainFrame;
class CLamvex_HView;

// Number formats. Each getter returns the module's own buffer.
void SetnTFormat(CString format);
const char* GetnTFormat();
void SetdTcurrentFormat(CString format);
const char* GetdTcurrentFormat();
void SetnBFormat(CString format);
const char* GetnBFormat();
void SetdInpFormat(CString format);
const char* GetdInpFormat();
void SetdOutFormat(CString format);
const char* GetdOutFormat();
void SetdFieldOutFormat(CString format);
const char* GetdFieldOutFormat();
void SetDefaultOutputFormat();

// Kinds of the format check.
enum { QOR_FORMAT_INTEGER = 0, QOR_FORMAT_FLOATING = 1 };
// True when `format` is a valid number format of the kind: one conversion of the kind's type,
// flags, a width and a precision of at most two digits, no length modifier but "l" before a
// floating letter, and (for the ".t" row formats) a width that keeps the row's leading blank.
bool QorIsValidNumberFormat(const char* format, int kind, bool rowStart);

// Run flags.
void SetAutoRunOn();
void SetAutoRunOff();
int IsAutoRun();
int SwitchAutoRunFlag();
void SetDemoRunOn();
void SetDemoRunOff();
int IsDemoRun();
void SetBatchRunOn();
int IsBatchRun();
void SetTimeReportOn();
void SetTimeReportOff();
int IsTimeReport();

void SetRunExitCode(int code);
int GetRunExitCode();
void SetRunWarning(const char* text);
// A copy of the warning, taken under the module's lock.
CString GetRunWarning();

void SetRunMainWnd(HWND window);
void SetRunClosing();
void PostRunClose();
void SetMainFramePointer__(CMainFrame* frame);
CMainFrame* GetMainFramePointer__();
void SetPointerClassView(CLamvex_HView* view);
void RunOnViewField1();
// The kernel view's field-viewer hook; the kernel program installs it (the view class is its own).
void QorSetViewFieldHook(void (*hook)(CLamvex_HView* view));

void SetProcessInformation(PROCESS_INFORMATION info);

int Set_CommandLine_Flags(char* commandLine);

int ConsolePrint(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void ConsoleReportResult();

// Tests only: forgets the console choice so that the next line chooses the output again, and
// sends console lines to `file` (none restores standard output).
void QorConsoleRedirectForTest(FILE* file);
