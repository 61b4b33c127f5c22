// Finding and starting the task designer from a kernel program: the places that may name it
// (the remembered path in "Paths.ini", then the kernel's own folder and its neighbours), the
// question for it when it is nowhere, and its detached start on a task.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace qordesigner {

// "Paths.ini" in the suite's settings folder.
QString pathsIniFile();
// The candidate executables in the order they are tried; empty entries are left out. There is
// no registry on this platform, so the places it would name are not among them.
QStringList candidates(const QString& programFolder);
// The first candidate that names an existing file (not a folder), as an absolute path; empty
// when none does.
QString findDesigner(const QString& programFolder);
// Remembers a chosen designer under "QuzDesigner" in "Paths.ini".
void rememberDesigner(const QString& path);

// The question for the designer's file; tests replace it. Returns the chosen path or empty.
using AskFunction = QString (*)(QWidget* parent, const QString& title, const QString& folder, const QString& filter);
void setAskFunction(AskFunction ask);

// The designer's path; when it is nowhere and `ask` is set, asks for it and remembers the answer.
QString designerPath(QWidget* parent, bool ask);
// Starts the designer detached (on `task` unless empty) in the designer's folder; a failed start
// is reported in a warning box. False when nothing was started.
bool launchDesigner(QWidget* parent, const QString& task);
// The designer gets an Edit only for an existing task file ending in ".quz" (any letter case).
bool isDesignerTask(const QString& path);

}  // namespace qordesigner
