// Shared helpers of the labgen tests: the ten tasks in writing order and a run of the program.
#pragma once

#include "tasks.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// PrintTo is declared in Qt's namespace so that googletest finds it by argument-dependent lookup
// and prints QString values as quoted text in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace labtest {

// Every task the program writes, in its order.
inline QList<quz::Project> allTasks()
{
    // The order is every labgen::cases row through labTask first, then every demonstration
    // builder. The file lines the program tests expect follow this same order.
    QList<quz::Project> tasks;
    for (const labgen::LabCase& row : labgen::cases)
        tasks << labgen::labTask(row);
    for (labgen::TaskBuilder build : labgen::demonstrations)
        tasks << build();
    return tasks;
}

inline quz::Project task(const QString& name)
{
    for (const quz::Project& p : allTasks()) {
        if (p.name == name)
            return p;
    }
    // An unknown name records a test failure but does not stop the test. The caller gets a
    // default-constructed Project.
    ADD_FAILURE() << "no task " << name.toStdString();
    return {};
}

// The files of a complete run, sorted by name.
inline QStringList allFiles()
{
    // There are ten tasks but twelve files, because sweep and wide each add an include. The list
    // is sorted so it compares equal to filesIn, which lists by name.
    QStringList files = {"wg_p1.quz", "wg_p2.quz", "pl_p1.quz", "pl_p2.quz", "sweep.quz", "sweep_step.h",
                         "wide.quz",  "wide_step.h", "pulse.quz", "edges.quz", "ultra.quz", "plshapes.quz"};
    files.sort();
    return files;
}

inline QStringList filesIn(const QString& folder)
{
    // Folders are listed too, so a folder standing where a file should be counts as an entry. The
    // "." and ".." entries are left out.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

struct LabgenRun {
    int exitCode = -1;
    QString out;  // standard output, UTF-8
    QByteArray err;
    QStringList lines() const { return out.split('\n', Qt::SkipEmptyParts); }
};

inline LabgenRun runLabgen(const QStringList& args, const QString& workDir)
{
    LabgenRun r;
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(QOR_BIN_DIR "/labgen"), args);
    // The wait is at most 60 s. A timeout or crash adds a failure and returns r with exitCode
    // still -1 and empty output.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "labgen did not finish";
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = p.readAllStandardError();
    return r;
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives empty bytes, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace labtest
