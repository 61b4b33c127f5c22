// Checking and writing one task, and the run's order, in-process: the console lines, what lands on
// disk and what does not when checks or writes fail.
#include "labgen_fixtures.h"
#include "test_folders.h"

#include "cp1251.h"
#include "generator.h"


using namespace labtest;

namespace {

// The checker ignores the project it is handed and returns the fixed errors and warnings. This
// tests the emitter's output and write decisions apart from the real checks.
labgen::Checker fixedResult(const QStringList& errors, const QStringList& warnings)
{
    return [=](const quz::Project&) { return quz::Diagnostics{errors, warnings}; };
}

class Emit : public ::testing::Test {
protected:
    qortest::TempDir dir;
    QString text;
    QTextStream out{&text};

    // Every test gets its own temporary folder, and everything written to out collects in text.
    bool emitTask(const quz::Project& p, const labgen::Checker& check = labgen::defaultChecker())
    {
        const bool ok = labgen::emitProject(p, dir.path(), out, check);
        // QTextStream buffers what it is given, so without this flush text can miss the last
        // lines.
        out.flush();
        return ok;
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // A folder bearing a file's name makes opening that file for writing fail.
    void block(const QString& name) const { ASSERT_TRUE(QDir(dir.path()).mkdir(name)); }
};

TEST_F(Emit, WarningsThenErrorsAreReportedAndNothingIsWritten)
{
    // Although errors are passed first, the two warnings are printed before the two errors. Any
    // error means no file is written.
    EXPECT_FALSE(emitTask(task("wg_p1"), fixedResult({"e1", "e2"}, {"w1", "w2"})));
    EXPECT_EQ(text, QStringLiteral("  предупреждение (wg_p1): w1\n"
                                   "  предупреждение (wg_p1): w2\n"
                                   "  ОШИБКА (wg_p1): e1\n"
                                   "  ОШИБКА (wg_p1): e2\n"));
    EXPECT_EQ(filesIn(dir.path()), QStringList());
}

TEST_F(Emit, TheRealChecksStopATaskWithoutFrequencies)
{
    quz::Project p = task("wg_p1");
    // With no frequencies the real checks must raise at least one error. Every line must still be
    // an error or warning of this task.
    p.freqs.clear();
    EXPECT_FALSE(emitTask(p));
    ASSERT_FALSE(text.isEmpty());
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith(QStringLiteral("  ОШИБКА (wg_p1): "))
                    || line.startsWith(QStringLiteral("  предупреждение (wg_p1): ")))
            << line.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("  ОШИБКА (wg_p1): ")));
    EXPECT_EQ(filesIn(dir.path()), QStringList());
}

TEST_F(Emit, ATaskWithWarningsIsStillWrittenAfterThem)
{
    EXPECT_TRUE(emitTask(task("sweep"), fixedResult({}, {"w"})));
    // A warning alone does not stop the task: its file line follows the warning, and both files of
    // the macro form are written.
    EXPECT_EQ(text, QStringLiteral("  предупреждение (sweep): w\n  sweep.quz + sweep_step.h (21 шагов)\n"));
    EXPECT_EQ(filesIn(dir.path()), QStringList({"sweep.quz", "sweep_step.h"}));
}

TEST_F(Emit, SingleFileFormWritesOneFile)
{
    EXPECT_TRUE(emitTask(task("pulse"), fixedResult({}, {})));
    EXPECT_EQ(text, QStringLiteral("  pulse.quz\n"));
    EXPECT_EQ(filesIn(dir.path()), QStringList({"pulse.quz"}));
}

TEST_F(Emit, FailedTaskFileLeavesNoIncludeBehind)
{
    // The main file is blocked: the output is one error line, and the include is not written
    // either.
    block(QStringLiteral("wide.quz"));
    EXPECT_FALSE(emitTask(task("wide"), fixedResult({}, {})));
    const QString prefix = QStringLiteral("ОШИБКА: ") + path("wide.quz") + QStringLiteral(": не удалось открыть файл: ");
    EXPECT_TRUE(text.startsWith(prefix)) << text.toStdString();
    EXPECT_EQ(text.count('\n'), 1);
    EXPECT_FALSE(QFile::exists(path("wide_step.h")));
}

// A task is written whole or not at all: an include that cannot be written stops its task file too.
TEST_F(Emit, FailedIncludeWritesNoFileOfTheTask)
{
    block(QStringLiteral("wide_step.h"));
    EXPECT_FALSE(emitTask(task("wide"), fixedResult({}, {})));
    EXPECT_TRUE(text.startsWith(QStringLiteral("ОШИБКА: ") + path("wide_step.h") + QStringLiteral(": ")))
        << text.toStdString();
    EXPECT_EQ(text.count('\n'), 1);
    EXPECT_FALSE(QFileInfo::exists(path("wide.quz")));
}

// A task file or include the user protected is refused with the cause in Russian, before any file
// of the task is written, and keeps what it held.
TEST_F(Emit, AReadOnlyFileOfATaskIsRefusedAndNothingOfTheTaskIsWritten)
{
    // There are three cases: a single-file task, the macro task's main file, and its include. Each
    // runs in a fresh folder with that file holding "kept", made readable and not writable.
    const struct {
        const char* task;
        const char* file;
    } cases[] = {{"wg_p1", "wg_p1.quz"}, {"wide", "wide.quz"}, {"wide", "wide_step.h"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        qortest::TempDir fresh;
        const QString file = fresh.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(quz::writeUserFileBytes(file, "kept"));
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // The same stream is reused across cases, so text is emptied before each emit.
        text.clear();
        EXPECT_FALSE(labgen::emitProject(task(c.task), fresh.path(), out, fixedResult({}, {})));
        out.flush();
        // The error names the protected file and ends with the reason in Russian.
        EXPECT_EQ(text, QStringLiteral("ОШИБКА: %1: не удалось открыть файл: файл только для чтения\n").arg(file));
        EXPECT_EQ(readBytes(file), QByteArray("kept"));
        EXPECT_EQ(filesIn(fresh.path()), QStringList{QString::fromLatin1(c.file)});
    }
}

TEST_F(Emit, CharactersOutsideCp1251BecomeQuestionMarksWithAWarning)
{
    quz::Project p = task("wg_p1");
    // The character ∞ has no Windows-1251 code. The emitter replaces it with '?', prints a warning
    // with the path before the file line, and still returns true.
    p.shapes[0].name = QStringLiteral("стенка ∞");
    EXPECT_TRUE(emitTask(p));
    const QString file = path("wg_p1.quz");
    EXPECT_EQ(text, QStringLiteral("ВНИМАНИЕ: ") + file + QStringLiteral(": часть символов заменена на '?'\n  wg_p1.quz\n"));
    const QString written = quz::fromCp1251(readBytes(file));
    EXPECT_TRUE(written.contains(QStringLiteral("стенка ?"))) << written.toStdString();
}

TEST_F(Emit, RunStopsAtTheFirstFailedTask)
{
    // Only pl_p1, the third task in order, fails. The run returns TaskFailed after writing the
    // first two tasks, and prints no final line.
    const labgen::Checker check = [](const quz::Project& p) {
        return p.name == QStringLiteral("pl_p1") ? quz::Diagnostics{{"плохо"}, {}} : quz::Diagnostics{};
    };
    // The "out" folder does not exist beforehand; run creates it, since its two files appear
    // there.
    const QString folder = dir.filePath(QStringLiteral("out"));
    EXPECT_EQ(labgen::run(folder, out, check), labgen::TaskFailed);
    out.flush();
    EXPECT_EQ(text, QStringLiteral("  wg_p1.quz\n  wg_p2.quz\n  ОШИБКА (pl_p1): плохо\n"));
    EXPECT_EQ(filesIn(folder), QStringList({"wg_p1.quz", "wg_p2.quz"}));
}

}  // namespace
