/*
 * Turns the built task projects into files. run creates the folder, then passes the laboratory
 * cases and the demonstration builders, in that order, through emitProject. emitProject checks
 * each task and writes it through write. write encodes every text in CP1251 first, hands the whole
 * set to one grouped write, and prints lossy-character warnings only after that succeeds. The
 * first task with check errors or a failed write ends the run with TaskFailed, so no task after it
 * is written.
 */
#include "generator.h"

#include "cp1251.h"
#include "emit.h"
#include "file_reason.h"
#include "tasks.h"
#include "validate.h"

#include <QDir>
#include <QFile>

namespace labgen {

QString usage()
{
    return QStringLiteral("использование: labgen [папка]\n"
                          "  записывает лабораторные и демонстрационные задания в папку (по умолчанию в текущую);\n"
                          "  папку, имя которой начинается с '-', указывайте как ./-имя\n");
}

Checker defaultChecker()
{
    return [](const quz::Project& p) { return quz::validate(p); };
}

bool write(const QString& path, const QString& text, QTextStream& out)
{
    return write({{path, text}}, out);
}

bool write(const QList<std::pair<QString, QString>>& files, QTextStream& out)
{
    // Every file is encoded before anything is written. A text that loses characters is still
    // written, and its path is only kept for a later warning.
    QList<quz::FileToWrite> encoded;
    QStringList lossy;
    for (const auto& [path, text] : files) {
        bool replaced = false;
        encoded.append({path, quz::cp1251Lines(text, &replaced)});
        if (replaced)
            lossy << path;
    }
    QString error;
    int failed = -1;
    // On failure, the index that comes back through failed picks the path that goes into the error
    // line.
    if (!quz::writeFilesTogether(encoded, &error, &failed)) {
        out << "ОШИБКА: " << files[failed].first << ": " << error << '\n';
        return false;
    }
    // The replaced-character warnings appear only after a successful write; a failed write prints
    // just its error line.
    for (const QString& path : lossy)
        out << "ВНИМАНИЕ: " << path << ": часть символов заменена на '?'" << '\n';
    return true;
}

bool emitProject(const quz::Project& project, const QString& folder, QTextStream& out, const Checker& check)
{
    // All warnings and errors are printed before the decision, so a task with warnings only is
    // still written.
    const quz::Diagnostics d = check(project);
    for (const QString& w : d.warnings)
        out << "  предупреждение (" << project.name << "): " << w << '\n';
    for (const QString& e : d.errors)
        out << "  ОШИБКА (" << project.name << "): " << e << '\n';
    if (!d.errors.isEmpty())
        return false;

    const QDir dir(folder);
    const QString taskFile = project.name + QStringLiteral(".quz");
    // A task in macro form becomes a main file plus an include file named by emitMacro. The step
    // count printed is the number of frequencies, for example 21 for sweep.
    if (quz::needsMacro(project)) {
        const quz::MacroFiles m = quz::emitMacro(project);
        // A task is written whole or not at all: both files reach the disk before either replaces
        // its old one.
        if (!write({{dir.filePath(taskFile), m.main}, {dir.filePath(m.includeName), m.include}}, out))
            return false;
        out << "  " << taskFile << " + " << m.includeName << " (" << project.freqs.size() << " шагов)" << '\n';
        return true;
    }
    if (!write(dir.filePath(taskFile), quz::emitMono(project), out))
        return false;
    out << "  " << taskFile << '\n';
    return true;
}

int run(const QString& folder, QTextStream& out, const Checker& check)
{
    // mkpath also succeeds for a folder that already exists, so a rerun overwrites the tasks in
    // place.
    if (!QDir().mkpath(folder)) {
        out << "не удалось создать папку: " << folder << '\n';
        return NoFolder;
    }
    // The first failing task returns at once, and the files written before it stay on disk.
    for (const LabCase& row : cases) {
        if (!emitProject(labTask(row), folder, out, check))
            return TaskFailed;
    }
    for (TaskBuilder build : demonstrations) {
        if (!emitProject(build(), folder, out, check))
            return TaskFailed;
    }
    out << "готово: " << QDir(folder).absolutePath() << '\n';
    return Done;
}

}  // namespace labgen
