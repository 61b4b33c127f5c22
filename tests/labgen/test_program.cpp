// labgen as a real process: its console lines, exit codes and the files it leaves.
#include "labgen_fixtures.h"
#include "test_folders.h"

#include "cp1251.h"
#include "emit.h"
#include "generator.h"
#include "read_quz.h"
#include "validate.h"


using namespace labtest;

namespace {

// The file line of each task, in writing order.
const QStringList kFileLines = {
    "  wg_p1.quz",
    "  wg_p2.quz",
    "  pl_p1.quz",
    "  pl_p2.quz",
    "  sweep.quz + sweep_step.h (21 шагов)",
    "  wide.quz + wide_step.h (41 шагов)",
    "  pulse.quz",
    "  edges.quz",
    "  ultra.quz",
    "  plshapes.quz",
};

// A complete run's output: each task's check warnings, then its file line, then the final line.
QString completeOutput(const QString& absoluteFolder)
{
    QString text;
    const QList<quz::Project> tasks = allTasks();
    for (int i = 0; i < tasks.size(); ++i) {
        for (const QString& w : quz::validate(tasks[i]).warnings)
            text += QStringLiteral("  предупреждение (%1): %2\n").arg(tasks[i].name, w);
        text += kFileLines[i] + '\n';
    }
    return text + QStringLiteral("готово: ") + absoluteFolder + '\n';
}

TEST(Program, WithoutArgumentWritesEverythingIntoTheCurrentFolder)
{
    qortest::TempDir dir;
    const LabgenRun r = runLabgen({}, dir.path());
    EXPECT_EQ(r.exitCode, labgen::Done);
    EXPECT_EQ(r.out, completeOutput(QDir(dir.path()).absolutePath()));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(filesIn(dir.path()), allFiles());
}

// A user's files that merely look like the temporary files of labgen's writes (a process id that
// no process has) are not labgen's to remove.
TEST(Program, ALookAlikeOfATemporaryFileSurvivesARun)
{
    qortest::TempDir dir;
    const QStringList looks = {"wg_p1.quz.7ffffff0.0~", "sweep_step.h.7ffffff0.1~", "pulse.quz.2024.1~"};
    for (const QString& name : looks) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's");
    }
    const LabgenRun r = runLabgen({}, dir.path());
    EXPECT_EQ(r.exitCode, labgen::Done);
    QStringList expected = allFiles() + looks;
    expected.sort();
    EXPECT_EQ(filesIn(dir.path()), expected);
    for (const QString& name : looks) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("the user's"));
    }
}

TEST(Program, CreatesANestedRelativeFolderAndIgnoresFurtherArguments)
{
    qortest::TempDir dir;
    const LabgenRun r = runLabgen({"a/b/c", "ignored"}, dir.path());
    EXPECT_EQ(r.exitCode, labgen::Done);
    EXPECT_EQ(r.out, completeOutput(dir.filePath("a/b/c")));
    EXPECT_EQ(filesIn(dir.filePath("a/b/c")), allFiles());
    EXPECT_EQ(filesIn(dir.path()), QStringList({"a"}));
}

// "--help" or a mistyped key is not a folder: the usage is printed and nothing is created.
TEST(Program, AnArgumentLookingLikeAKeyPrintsTheUsageAndWritesNothing)
{
    qortest::TempDir dir;
    for (const QString& arg : {QStringLiteral("--help"), QStringLiteral("-h"), QStringLiteral("-")}) {
        const LabgenRun r = runLabgen({arg}, dir.path());
        EXPECT_EQ(r.exitCode, 1) << arg.toStdString();
        EXPECT_EQ(r.out, labgen::usage()) << arg.toStdString();
        EXPECT_TRUE(r.err.isEmpty());
        EXPECT_EQ(filesIn(dir.path()), QStringList()) << arg.toStdString();
    }
    // A folder whose name begins with "-" is still reachable as "./-name".
    EXPECT_EQ(runLabgen({"./-out"}, dir.path()).exitCode, labgen::Done);
    EXPECT_EQ(filesIn(dir.filePath("-out")), allFiles());
}

// A folder under a regular file cannot be made, whoever runs the test.
TEST(Program, AFolderThatCannotBeMadeGivesOneLineAndExitTwo)
{
    qortest::TempDir dir;
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const QString& folder : {QStringLiteral("plain/out/deeper"), QStringLiteral("plain")}) {
        const LabgenRun r = runLabgen({folder}, dir.path());
        EXPECT_EQ(r.exitCode, labgen::NoFolder) << folder.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("не удалось создать папку: ") + folder + '\n');
        EXPECT_EQ(filesIn(dir.path()), QStringList({"plain"}));
    }
}

// A folder standing where the third task's file should go makes that write fail.
TEST(Program, AFailedWriteStopsTheRunWithExitOne)
{
    qortest::TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("out/pl_p1.quz"));
    const LabgenRun r = runLabgen({"out"}, dir.path());
    EXPECT_EQ(r.exitCode, labgen::TaskFailed);
    const QStringList lines = r.lines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(0, 2), kFileLines.mid(0, 2));
    // labgen speaks Russian: the file module's reason too.
    EXPECT_EQ(lines.last(), QStringLiteral("ОШИБКА: out/pl_p1.quz: не удалось открыть файл: не обычный файл, а устройство, "
                                           "канал или папка"));
    EXPECT_FALSE(r.out.contains(QStringLiteral("готово")));
    EXPECT_EQ(filesIn(dir.filePath("out")), QStringList({"pl_p1.quz", "wg_p1.quz", "wg_p2.quz"}));
}

// A task file name that is a link out of the folder is never written through, and a task in the
// macro form is stopped before its main file when only its include is such a link.
TEST(Program, ALinkAmongATasksFilesStopsTheRunAndTheLinkedFileStays)
{
    struct Case {
        const char* link;
        QStringList written;  // what the folder holds afterwards besides the link
    } cases[] = {
        {"wg_p1.quz", {}},
        {"sweep_step.h", {"pl_p1.quz", "pl_p2.quz", "wg_p1.quz", "wg_p2.quz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        qortest::TempDir dir, elsewhere;
        const QString outside = elsewhere.filePath("theirs.txt");
        ASSERT_TRUE(quz::writeUserFileBytes(outside, "someone else's file\n"));
        ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
        ASSERT_TRUE(QFile::link(outside, dir.filePath(QStringLiteral("out/") + c.link)));

        const LabgenRun r = runLabgen({"out"}, dir.path());
        EXPECT_EQ(r.exitCode, labgen::TaskFailed);
        EXPECT_EQ(r.lines().last(), QStringLiteral("ОШИБКА: out/%1: не удалось открыть файл: символическая ссылка на %2: "
                                                   "через ссылку файл не записывается")
                                        .arg(c.link, outside));
        EXPECT_EQ(readBytes(outside), QByteArray("someone else's file\n"));
        QStringList expected = c.written;
        expected << c.link;
        expected.sort();
        EXPECT_EQ(filesIn(dir.filePath("out")), expected);
    }
}

// What a student opens in the designer or hands to a kernel: Windows-1251, CR LF, readable.
TEST(Program, EveryFileIsCp1251WithCrLfAndReadsBackWithoutErrors)
{
    qortest::TempDir dir;
    ASSERT_EQ(runLabgen({}, dir.path()).exitCode, labgen::Done);
    for (const QString& name : allFiles()) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readBytes(dir.filePath(name));
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
        EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n"));
        EXPECT_EQ(quz::toCp1251(quz::fromCp1251(bytes)), bytes);
        if (!name.endsWith(QStringLiteral(".quz")))
            continue;
        const quz::ReadResult read = quz::readQuzFile(dir.filePath(name));
        EXPECT_EQ(read.errors, QStringList());
        EXPECT_EQ(read.project.freqs.size(), task(name.chopped(4)).freqs.size());
    }
    // The Russian names are there in Windows-1251, not in UTF-8.
    const QByteArray lab = readBytes(dir.filePath("pl_p1.quz"));
    EXPECT_TRUE(lab.contains(quz::toCp1251(QStringLiteral("замагниченная плазма"))));
    EXPECT_FALSE(lab.contains(QStringLiteral("плазма").toUtf8()));
    // The macro form's main file names its include, which lies beside it.
    EXPECT_TRUE(readBytes(dir.filePath("sweep.quz")).contains("#include sweep_step.h"));
}

}  // namespace
