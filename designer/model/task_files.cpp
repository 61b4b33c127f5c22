// Putting a task on disk: task files, include files, run scripts, signal and side files.
#include "emit.h"

#include "cp1251.h"
#include "geometry.h"
#include "numberformat.h"
#include "reader_preprocess.h"
#include "sigfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quz {
namespace writer {
namespace {

bool hasControl(const QString& name)
{
    for (const QChar ch : name)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            return true;
    return false;
}

// A name that becomes one file in the task folder: no folder part, no drive, nothing that
// Windows refuses in a file name and nothing that would break the quoting of the run scripts.
bool plainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || hasControl(name)
        || name.trimmed() != name)  // the kernels drop blanks around an included file name
        return false;
    for (const QChar ch : name)
        if (QStringLiteral("<>:\"/\\|?*").contains(ch))
            return false;
    return true;
}

// A side file may sit in a subfolder of the task folder, but never outside it.
bool insideFolder(const QString& name)
{
    if (name.isEmpty() || hasControl(name) || name.contains(QLatin1Char(':')) || name.startsWith(QLatin1Char('/'))
        || name.startsWith(QLatin1Char('\\')))
        return false;
    QString unified = name;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = unified.split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (part.isEmpty() || part.trimmed() == QLatin1String("..") || part == QLatin1String("."))
            return false;
    return true;
}

// The first character of a name that the task language would read instead of keeping it in the
// name: "!", "\\", square brackets, and a round or curly bracket that does not close or closes
// what is not open. Null when there is none.
QChar taskLanguageChar(const QString& name)
{
    int round = 0, curly = 0;
    for (const QChar c : name) {
        if (QStringLiteral("!\\[]").contains(c))
            return c;
        int* depth = (c == QLatin1Char('(') || c == QLatin1Char(')')) ? &round
                     : (c == QLatin1Char('{') || c == QLatin1Char('}')) ? &curly
                                                                          : nullptr;
        if (!depth)
            continue;
        *depth += (c == QLatin1Char('(') || c == QLatin1Char('{')) ? 1 : -1;
        if (*depth < 0)
            return c;
    }
    if (round > 0)
        return QLatin1Char('(');
    if (curly > 0)
        return QLatin1Char('{');
    return QChar();
}

bool cp1251Holds(const QString& text)
{
    bool lossy = false;
    toCp1251(text, &lossy);
    return !lossy;
}

// sh: inside double quotes only $ ` \ " are special; otherwise single quotes hold anything.
QString shQuote(const QString& text)
{
    static const QString special = QStringLiteral("$`\\\"");
    bool plain = true;
    for (const QChar ch : text)
        plain = plain && !special.contains(ch);
    if (plain)
        return QLatin1Char('"') + text + QLatin1Char('"');
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// A file argument of sh: a name that begins with "-" would be taken for an option.
QString shPath(const QString& name)
{
    return shQuote(name.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + name : name);
}

// cmd: inside double quotes only "%" still expands (the names hold no '"').
QString cmdQuoted(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// cmd: text of an unquoted echo; its operators are escaped so that a name cannot start a command.
QString cmdEcho(const QString& text)
{
    QString q;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('%'))
            q += QStringLiteral("%%");
        else if (QStringLiteral("^&|<>").contains(ch))
            q += QLatin1Char('^') + ch;
        else
            q += ch;
    }
    return q;
}

QString firstLast(const TaskChunk& c, bool last)
{
    if (c.freqs.isEmpty())
        return QString();
    return formatCompact(last ? c.freqs.last() : c.freqs.first());
}

// A file in its final bytes: CP1251 text with its line ends, or a side file as it is.
struct Target {
    QString name;
    QByteArray bytes;
};

// CP1251 with CR LF line ends, or with LF where the file is a shell script.
QByteArray encodeText(const QString& text, bool crLf, bool* replaced)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (crLf)
        t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return toCp1251(t, replaced);
}

QString outsideFolder(const QString& name)
{
    return tr("файл «%1» лёг бы вне папки задания — файлы не записаны",
              "the file '%1' would lie outside the task folder - nothing is written")
        .arg(name);
}

}  // namespace

QStringList scriptNames(const Project& p)
{
    return {p.name + QStringLiteral("_run.bat"), p.name + QStringLiteral("_run.sh")};
}

QString writeProblem(const Project& p, const QMap<QString, QByteArray>& companions)
{
    // The task name names the task, include and script files and is written inside them:
    // a character that CP1251 cannot hold would give a file whose text names another one.
    if (!cp1251Holds(p.name))
        return tr("в имени задания «%1» есть символы вне CP1251 — файлы не записаны",
                  "the task name '%1' has characters outside CP1251 - nothing is written")
            .arg(p.name);
    QStringList names;  // names of files that the task text or the scripts refer to
    if (!p.name.isEmpty())
        names << p.name;
    QStringList sNames;  // S-matrix files: deleted by the scripts, named in a step parameter
    if (p.sMatrix && !p.sFile.isEmpty())
        sNames << p.sFile;
    for (const Variant& v : p.variants)
        if (!v.suffix.isEmpty())
            sNames << p.sFile + QLatin1Char('_') + v.suffix;
    names << sNames;
    for (const Port& port : p.ports)
        if (portUsesSignalFile(p, port))
            names << signalFileName(p, port);
    for (const QString& n : names) {
        if (!cp1251Holds(n))
            return tr("в имени файла «%1» есть символы вне CP1251 — файлы не записаны",
                      "the file name '%1' has characters outside CP1251 - nothing is written")
                .arg(n);
        if (!plainFileName(n))
            return tr("имя «%1» не годится в имя файла в папке задания (разделители папок, управляющие символы "
                      "или <>:\"|?*) — файлы не записаны",
                      "the name '%1' cannot be a file name in the task folder (folder separators, control "
                      "characters or <>:\"|?*) - nothing is written")
                .arg(n);
    }
    // Names written as step parameters: a ";" ends the parameter and leaves the kernel another
    // name; a parameter runs to a ";" outside brackets, so a bracket that does not close swallows
    // the rest of the line; square brackets enclose file names; "!" starts a comment and "\\"
    // joins the next line.
    QStringList parameters = names.mid(p.name.isEmpty() ? 0 : 1) + QStringList{p.outFile, p.patternFile};
    for (auto it = companions.begin(); it != companions.end(); ++it)
        parameters << it.key();
    for (const QString& n : parameters) {
        if (n.contains(QLatin1Char(';')))
            return tr("имя файла «%1» содержит «;», которой в задании кончается параметр — файлы не записаны",
                      "the file name '%1' has a ';', which ends a parameter in the task - nothing is written")
                .arg(n);
        const QChar bad = taskLanguageChar(n);
        if (!bad.isNull())
            return tr("имя файла «%1» содержит «%2», а в языке задания этот знак значит своё (квадратные скобки "
                      "обрамляют имя файла, незакрытая скобка забирает остаток строки, «!» начинает комментарий, "
                      "«\\» продолжает строку) — файлы не записаны",
                      "the file name '%1' has a '%2', which means something in the task language (square brackets "
                      "enclose a file name, a bracket left open takes the rest of the line, '!' starts a comment, "
                      "'\\' continues a line) - nothing is written")
                .arg(n, QString(bad));
    }
    // The task name is written in the "#include" line of the macro form, where "!" cuts it.
    if (p.name.contains(QLatin1Char('!')))
        return tr("имя задания «%1» содержит «!», которым в языке задания начинается комментарий — файлы не записаны",
                  "the task name '%1' has a '!', which starts a comment in the task language - nothing is written")
            .arg(p.name);
    for (const QString& n : {p.outFile, p.patternFile})
        if (hasControl(n) || !cp1251Holds(n))
            return tr("имя файла «%1» содержит управляющие символы или символы вне CP1251 — файлы не записаны",
                      "the file name '%1' has control characters or characters outside CP1251 - nothing is written")
                .arg(n);
    for (auto it = companions.begin(); it != companions.end(); ++it)
        if (!insideFolder(it.key()))
            return outsideFolder(it.key());
    return QString();
}

}  // namespace writer

QString runFlags(const Project& p)
{
    return p.timeReport ? QStringLiteral("/Arb /Time") : QStringLiteral("/Arb");
}

QString kernelProgram(Kernel kernel)
{
    return kernel == X ? QStringLiteral("lamvex_x") : QStringLiteral("lamvex_h");
}

namespace {

// The kernels take "-" keys on this platform; the task's own "/" flags are the same keys.
QString commandKeys(const Project& p)
{
    QString flags = runFlags(p);
    flags.replace(QLatin1Char('/'), QLatin1Char('-'));
    return flags;
}

// The kernel by its path: a bare name would have to be on the PATH.
QString kernelPath(const Project& p, const QString& kernelFolder)
{
    QString kernel = kernelFolder;
    if (!kernel.isEmpty() && !kernel.endsWith(QLatin1Char('/')))
        kernel += QLatin1Char('/');
    return kernel + kernelProgram(p.kernel);
}

}  // namespace

QString programFolder()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

QString kernelCommandLine(const Project& p, const QString& kernelFolder)
{
    using namespace writer;
    return QStringLiteral("%1 %2 %3")
        .arg(shQuote(kernelPath(p, kernelFolder)), shPath(p.name + QStringLiteral(".quz")), commandKeys(p));
}

QString kernelRunLine(const Project& p, const QString& taskFolder, const QString& kernelFolder)
{
    using namespace writer;
    return QStringLiteral("cd %1 && %2").arg(shPath(taskFolder), kernelCommandLine(p, kernelFolder));
}

QString batchRunLine(const Project& p, const QString& taskFolder, bool windows)
{
    using namespace writer;
    const QStringList scripts = scriptNames(p);
    if (windows)
        return cmdQuoted(QDir::toNativeSeparators(QDir(taskFolder).filePath(scripts[0])));
    return QStringLiteral("sh %1").arg(shPath(QDir(taskFolder).filePath(scripts[1])));
}

QString runBat(const Project& p, const QList<TaskChunk>& chunks)
{
    using namespace writer;
    const bool x = p.kernel == X;
    const QString kernel = x ? QStringLiteral("lamvex_x.exe") : QStringLiteral("lamvex_h.exe");
    const QString alt = x ? QStringLiteral("qor_kvx.exe") : QStringLiteral("qor_kvh.exe");
    const QString flags = runFlags(p);
    QStringList l;
    l << QStringLiteral("@echo off");
    // cmd looks for a kernel named without a folder in the current folder first: one found there
    // or given by a relative path is named by its full path before the folder changes.
    l << tr("rem Ядро, заданное относительным путём, ищется от папки, из которой запущен этот файл.",
            "rem A kernel given by a relative path is found from the folder this file is started in.");
    l << QStringLiteral("if defined KERNEL for %%k in (%KERNEL%) do if exist \"%%~k\" set \"KERNEL=\"%%~fk\"\"");
    l << tr("rem Задания читаются из папки этого файла, откуда бы его ни запустили.",
            "rem The tasks are read from this file's folder, wherever it is started from.");
    l << QStringLiteral("pushd \"%~dp0\"");
    l << tr("rem Прогон заданий конвейера по очереди.", "rem Runs the pipeline tasks one after another.");
    l << tr("rem Сгенерировано QUZ Designer. Частот всего %1, заданий %2.",
            "rem Generated by QUZ Designer. Frequencies in total: %1, tasks: %2.")
             .arg(p.freqs.size())
             .arg(chunks.size());
    l << QStringLiteral("rem");
    l << tr("rem Положите ядро в PATH либо задайте полный путь: set KERNEL=...",
            "rem Put the kernel in PATH or set the full path: set KERNEL=...");
    l << tr("rem Файлы .s удаляются ПЕРЕД прогоном: ядро их дописывает, а не",
            "rem The .s files are deleted BEFORE the run: the kernel appends to them rather");
    l << tr("rem перезаписывает, и от старых данных результат молча испортится.",
            "rem than overwriting, and old data would silently spoil the result.");
    l << QStringLiteral("rem");
    l << tr("rem Задания независимы, поэтому их можно считать и одновременно:",
            "rem The tasks are independent, so they can also be run simultaneously:");
    l << QStringLiteral("rem   for %%f in (*.quz) do start \"\" %%KERNEL%% \"%%f\" %1").arg(flags);
    l << QString();
    l << QStringLiteral("if not defined KERNEL (");
    l << QStringLiteral("  set KERNEL=%1").arg(kernel);
    l << QStringLiteral("  where /q %1 || set KERNEL=%2").arg(kernel, alt);
    l << QStringLiteral(")");
    l << QString();
    for (const TaskChunk& c : chunks) {
        l << tr("echo === %1 (%2...%3 ГГц) ===", "echo === %1 (%2...%3 GHz) ===")
                 .arg(cmdEcho(c.name), firstLast(c, false), firstLast(c, true));
        for (const QString& s : c.sFiles)
            l << QStringLiteral("if exist %1 del %1").arg(cmdQuoted(s + QStringLiteral(".s")));
        l << QStringLiteral("%KERNEL% %1 %2").arg(cmdQuoted(c.name + QStringLiteral(".quz")), flags);
    }
    l << QString();
    l << QStringLiteral("popd");
    l << tr("echo Готово.", "echo Done.");
    return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString runSh(const Project& p, const QList<TaskChunk>& chunks, const QString& kernelFolder)
{
    using namespace writer;
    const QString kernel = kernelProgram(p.kernel);
    QStringList l;
    l << QStringLiteral("#!/bin/sh");
    l << tr("# Прогон заданий конвейера по очереди.", "# Runs the pipeline tasks one after another.");
    l << tr("# Сгенерировано QUZ Designer. Частот всего %1, заданий %2.",
            "# Generated by QUZ Designer. Frequencies in total: %1, tasks: %2.")
             .arg(p.freqs.size())
             .arg(chunks.size());
    l << QStringLiteral("#");
    l << tr("# Linux: ядро называется %1.", "# Linux: the kernel is called %1.").arg(kernel);
    l << tr("# Ядро в другом месте (в macOS - программа внутри пакета .app): его полный путь в KERNEL --",
            "# A kernel elsewhere (on macOS, the program inside the .app bundle): its full path in KERNEL --");
    l << QStringLiteral("#   KERNEL=/.../%1 sh %2").arg(kernel, shQuote(QStringLiteral("/.../") + writer::scriptNames(p)[1]));
    l << QStringLiteral("#");
    l << tr("# Файлы .s удаляются ПЕРЕД прогоном: ядро их дописывает, а не",
            "# The .s files are deleted BEFORE the run: the kernel appends to them rather");
    l << tr("# перезаписывает, и от старых данных результат молча испортится.",
            "# than overwriting, and old data would silently spoil the result.");
    l << QString();
    l << QStringLiteral("set -e");
    l << QStringLiteral("KERNEL=${KERNEL:-%1}").arg(shQuote(kernelPath(p, kernelFolder)));
    l << tr("# Ядро, заданное относительным путём, ищется от папки, из которой запущен сценарий.",
            "# A kernel given by a relative path is found from the folder the script is started in.");
    l << QStringLiteral("case $KERNEL in /*) ;; */*) KERNEL=\"$PWD/$KERNEL\" ;; esac");
    l << tr("# Задания читаются из папки сценария, откуда бы его ни запустили.",
            "# The tasks are read from the script's folder, wherever it is started from.");
    l << QStringLiteral("cd -- \"$(dirname -- \"$0\")\"");
    l << QStringLiteral("FLAGS=\"%1\"").arg(commandKeys(p));
    l << QString();
    for (const TaskChunk& c : chunks) {
        l << QStringLiteral("echo %1")
                 .arg(shQuote(QStringLiteral("=== %1 (%2...%3 GHz) ===").arg(c.name, firstLast(c, false), firstLast(c, true))));
        for (const QString& s : c.sFiles)
            l << QStringLiteral("rm -f %1").arg(shPath(s + QStringLiteral(".s")));
        l << QStringLiteral("\"$KERNEL\" %1 $FLAGS").arg(shPath(c.name + QStringLiteral(".quz")));
    }
    l << QString();
    l << QStringLiteral("echo \"Done.\"");
    return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QStringList sideFileNames(const Project& p)
{
    QStringList names;
    auto add = [&names](const QString& base) {
        const QString name = base.trimmed() + QStringLiteral(".eps");
        if (!base.trimmed().isEmpty() && !names.contains(name))
            names << name;
    };
    for (const Shape& s : p.shapes) {
        if (s.epsProfile.on && s.epsProfile.fromFile)
            add(epsProfileFile(s));
        if (s.plasma.nOn)
            add(s.plasma.nFile);
        if (s.plasma.bOn)
            add(s.plasma.bFile);
        if (s.plasma.yOn)
            add(s.plasma.yFile);
    }
    return names;
}

QStringList taskFileNames(const Project& p, const QMap<QString, QByteArray>& companions)
{
    QStringList names;
    const QList<TaskChunk> chunks = emitChunks(p);
    for (const TaskChunk& c : chunks) {
        names << c.name + QStringLiteral(".quz");
        if (!c.includeName.isEmpty())
            names << c.includeName;
    }
    if (chunks.size() > 1)
        names << writer::scriptNames(p);
    names << signalCompanions(p).keys();
    names << companions.keys();
    return names;
}

WriteResult writeTask(const QString& folder, const Project& p, const QMap<QString, QByteArray>& companions,
                      const QString& kernelFolder)
{
    WriteResult r;
    const QString problem = writer::writeProblem(p, companions);
    if (!problem.isEmpty()) {
        r.error = problem;
        return r;
    }
    bool lossy = false;
    const QMap<QString, QByteArray> sigFiles = signalCompanions(p, &lossy);
    if (lossy) {
        r.replacedChars = true;
        r.error = tr("в файле сигнала .sig есть символы вне CP1251 — файлы не записаны",
                     "the signal file .sig has characters outside CP1251 - nothing is written");
        return r;
    }
    const QDir dir(folder);

    // Everything is encoded first and every target checked before the first byte is written, and
    // every file reaches its temporary file before any replaces its old one, so that a refused or
    // failed save leaves the folder as it was.
    QList<writer::Target> targets;
    const auto addText = [&](const QString& name, const QString& text, bool crLf) {
        bool replaced = false;
        targets.append({name, writer::encodeText(text, crLf, &replaced)});
        r.replacedChars = r.replacedChars || replaced;
    };
    const QList<TaskChunk> chunks = emitChunks(p);
    for (const TaskChunk& c : chunks) {
        addText(c.name + QStringLiteral(".quz"), c.text, true);
        if (!c.includeName.isEmpty())
            addText(c.includeName, c.include, true);
    }
    const QStringList scripts = writer::scriptNames(p);
    if (chunks.size() > 1) {
        addText(scripts[0], runBat(p, chunks), true);
        addText(scripts[1], runSh(p, chunks, kernelFolder), false);
    }
    QMap<QString, QByteArray> files = sigFiles;
    for (auto it = companions.begin(); it != companions.end(); ++it)
        files.insert(it.key(), it.value());
    for (auto it = files.begin(); it != files.end(); ++it)
        targets.append({it.key(), it.value()});
    for (const writer::Target& t : targets) {
        const QString path = dir.absoluteFilePath(t.name);
        const QString refused = writeRefusal(path);
        if (!refused.isEmpty()) {
            r.error = refused + tr(" — файлы не записаны", " - nothing is written");
            return r;
        }
        // A subfolder of the task folder that is a link would take the file out of it.
        const QString parent = QFileInfo(path).absolutePath();
        if (t.name.contains(QLatin1Char('/')) && QFileInfo::exists(parent)
            && !reader::resolvesInsideFolder(parent, dir.absolutePath())) {
            r.error = writer::outsideFolder(t.name);
            return r;
        }
    }

    QDir().mkpath(dir.absolutePath());
    QList<FileToWrite> writes;
    for (const writer::Target& t : targets) {
        const QString path = dir.absoluteFilePath(t.name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The Unix script runs as ./name_run.sh.
        writes.append({path, t.bytes, chunks.size() > 1 && t.name == scripts[1]});
    }
    int placed = 0;
    r.ok = writeUserFiles(writes, &r.error, &placed);
    for (int i = 0; i < placed; ++i)
        r.files << targets[i].name;
    return r;
}

}  // namespace quz
