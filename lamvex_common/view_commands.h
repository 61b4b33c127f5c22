// The kernel view's commands that open the program's dialogs: statistics, output formats,
// melodies, background colour, the program choosers, Save As and the Windows-profile set-up.
#pragma once

#include <string>

#include "core_types.h"

class CLamvex_HView;

// Installs the commands into every kernel view (and the dialog forms they need); once per process.
void QorInstallViewCommands();

// Hands the six entered formats (nT, dT, nB, dInp, dOut, dOutField) to the solver's setters; false
// when any of them was replaced by its default because it was not valid.
bool QorApplyOutputFormats(const CString formats[6]);
extern const char* const kQorInvalidFormatMessage;

// A key of the kernel's section "Lamvex_H Config" of the Windows profile ("win.ini" in the
// settings folder); the default when the file or the key is absent.
std::string QorWindowsProfileString(const char* key, const std::string& defaultValue);

void QorViewStatistics(CLamvex_HView* view);
void QorViewOutputFormats(CLamvex_HView* view);
void QorViewMelody(CLamvex_HView* view);
void QorViewBackground(CLamvex_HView* view);
void QorViewConfigSetup(CLamvex_HView* view);
void QorViewSaveAs(CLamvex_HView* view);
// Choosers of the external programs: 0 editor, 1 output-signal viewer, 2 field viewer,
// 3 S-matrix viewer, 4 directional-pattern viewer.
void QorViewChooseProgram(CLamvex_HView* view, int which);
