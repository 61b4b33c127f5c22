// Checks and writes the laboratory and demonstration tasks into one folder, reporting each step
// on a text stream in Russian.
#pragma once

#include "diagnostics.h"
#include "project.h"

#include <QList>
#include <QString>
#include <QTextStream>

#include <functional>
#include <utility>

namespace labgen {

enum ExitCode { Done = 0, TaskFailed = 1, BadArgument = 1, NoFolder = 2 };

// The usage lines printed for an argument that looks like a key.
QString usage();

// The task checks; tests put another in place to see how the generator treats their results.
using Checker = std::function<quz::Diagnostics(const quz::Project&)>;
Checker defaultChecker();

// Writes one file in CP1251 with CR LF; a failure or replaced characters get their console line.
bool write(const QString& path, const QString& text, QTextStream& out);
// Writes the files of one task (path and text) together: none replaces its old file before all
// are written.
bool write(const QList<std::pair<QString, QString>>& files, QTextStream& out);
// Checks one task and, when it has no errors, writes it in the single-file or the macro form.
bool emitProject(const quz::Project& project, const QString& folder, QTextStream& out,
                 const Checker& check = defaultChecker());
// The whole run into `folder` (used as given, relative to the current directory); an exit code.
int run(const QString& folder, QTextStream& out, const Checker& check = defaultChecker());

}  // namespace labgen
