#include "generator.h"

#include "cp1251.h"
#include "emit.h"
#include "file_reason.h"
#include "tasks.h"
#include "validate.h"

#include "user_file.h"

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

namespace {

bool failed(const QString& path, const QString& error, QTextStream& out)
{
    out << "ОШИБКА: " << path << ": " << error << '\n';
    return false;
}

// A task is written whole or not at all: a link among its files stops it before any is written,
// with the line the writer itself would give for it.
bool writable(const QStringList& paths, QTextStream& out)
{
    for (const QString& path : paths) {
        std::string reason;
        if (!QorUserFileWritable(QFile::encodeName(path).constData(), &reason))
            return failed(path, QString::fromUtf8("не удалось открыть файл: %1").arg(quz::userFileReason(reason)), out);
    }
    return true;
}

}  // namespace

bool write(const QString& path, const QString& text, QTextStream& out)
{
    QString error;
    bool replaced = false;
    const bool ok = quz::writeCp1251File(path, text, &error, &replaced);
    if (!ok)
        failed(path, error, out);
    else if (replaced)
        out << "ВНИМАНИЕ: " << path << ": часть символов заменена на '?'" << '\n';
    return ok;
}

bool emitProject(const quz::Project& project, const QString& folder, QTextStream& out, const Checker& check)
{
    const quz::Diagnostics d = check(project);
    for (const QString& w : d.warnings)
        out << "  предупреждение (" << project.name << "): " << w << '\n';
    for (const QString& e : d.errors)
        out << "  ОШИБКА (" << project.name << "): " << e << '\n';
    if (!d.errors.isEmpty())
        return false;

    const QDir dir(folder);
    const QString taskFile = project.name + QStringLiteral(".quz");
    if (quz::needsMacro(project)) {
        const quz::MacroFiles m = quz::emitMacro(project);
        if (!writable({dir.filePath(taskFile), dir.filePath(m.includeName)}, out))
            return false;
        // The include goes only after its task file, so a failed task leaves no new include behind.
        if (!write(dir.filePath(taskFile), m.main, out) || !write(dir.filePath(m.includeName), m.include, out))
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
    if (!QDir().mkpath(folder)) {
        out << "не удалось создать папку: " << folder << '\n';
        return NoFolder;
    }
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
