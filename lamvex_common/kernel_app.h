// Start-up of a kernel program: program identity, profile repair, run keys, main window,
// the checks of an automatic start and the exit code.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

struct QorAppInfo {
  const char* name;
  const char* title;
  const char* fileFilter;
  const char* aboutText;
  const char* versionText;
  const char* legalText;
  const char* iconPath;
};

// The running program's information record; set by the program's main before anything else.
void QorSetAppInfo(const QorAppInfo* info);
const QorAppInfo* QorLamvexApp();

// The program's own resources and dialog forms, installed by the main window's constructor
// before any dialog can open.
void QorSetResourceInstaller(void (*installer)());
void QorInstallProgramResources();

// Before the application object is made: without a display (no DISPLAY, no WAYLAND_DISPLAY and
// no platform chosen by QT_QPA_PLATFORM or "-platform"), an automatic run takes Qt's "offscreen"
// platform; a windowed start is refused with the one line of `message` (false).
bool QorPrepareDisplay(int argc, char** argv, std::string& message);

// The whole start-up; returns the process exit code.
int QorKernelMain(int argc, char** argv, const QorAppInfo* info, void (*installResources)());

// The command line handed to the run-key parser: arguments holding a blank or a tab in double
// quotes, joined by single blanks.
QString QorJoinCommandLine(const QStringList& arguments);
// The task argument: the first argument that is not a key. An argument beginning with "/" is a
// key only when it is one of the run keys (so "/Arb" is a key and "/home/u/task.quz" a task).
QString QorTaskArgument(const QStringList& arguments);
// Its place in the list, -1 when there is none.
int QorTaskArgumentIndex(const QStringList& arguments);
bool QorIsKernelKey(const QString& argument);
// One line for each argument that begins with "-" and is no key: it is neither a key nor the
// task, and the line says how a task of such a name is given.
QStringList QorUnknownKeyWarnings(const QStringList& arguments);

// Repairs the program names of the kernel profile section that name no usable program: the four
// viewers become the suite's programs beside the kernel, the editor the task designer there.
void QorSeedViewerDefaults(const QString& programFolder);
void QorSeedEditorDefault(const QString& programFolder);
