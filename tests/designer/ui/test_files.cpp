// Tasks between the wizard and the disk, as a student works: labgen's tasks opened, walked
// through, generated into another folder and computed by the kernel.
#include "cp1251.h"
#include "designer_app.h"
#include "emit.h"
#include "geometry_view.h"
#include "issue_dialog.h"
#include "read_quz.h"
#include "sfile.h"
#include "start_window.h"
#include "test_folders.h"
#include "ui_fixtures.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include <sys/stat.h>

using uitest::child;
using uitest::readBytes;

namespace {

// Fixture for every Files test: a fresh temporary lab folder filled by labgen, the English
// interface and default settings. Tests that change the language or settings set them back
// themselves, and the next SetUp resets them again.
class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::app();
        quz::setEnglish(true);
        settings::setValues(settings::Values());
        // A fatal assertion in SetUp keeps the test body from running, so no test works on a lab
        // folder that was not created or that labgen did not fill.
        ASSERT_TRUE(lab.isValid());
        ASSERT_TRUE(uitest::runLabgen(lab.path()));
    }
    // Only joins the name to the lab folder; the file need not exist.
    QString labFile(const QString& name) const { return lab.filePath(name); }
    qortest::TempDir lab;
};

// Load -> Generate into another folder gives the very bytes labgen wrote, side files included
// (labgen writes its comments in Russian, the interface language of the round trip).
TEST_F(Files, EveryLabTaskRoundTripsByteForByte)
{
    // Not set back at the end of the test; the next test's SetUp puts English back.
    quz::setEnglish(false);
    const QStringList tasks = QDir(lab.path()).entryList({"*.quz"}, QDir::Files, QDir::Name);
    // At least eight tasks are required, so the loop cannot pass vacuously on a folder where
    // labgen wrote little or nothing.
    ASSERT_GE(tasks.size(), 8);
    for (const QString& task : tasks) {
        SCOPED_TRACE(task.toStdString());
        MainWindow w;
        qortest::TempDir out;
        uitest::Script s;
        // Three answers in the order the boxes come: an empty click for the read report after
        // loading, the output folder for the folder question, and the button of the creation box
        // that keeps the window on the task.
        s.click("").path(out.path()).click("Остаться в задании");  // the read report is closed unanswered
        ASSERT_TRUE(w.loadFromFile(labFile(task)));
        EXPECT_EQ(w.fileBase(), QFileInfo(task).completeBaseName());
        w.onGenerate();
        // The first box is the read report from loading and the second is the creation box, so
        // only seen[1] carries the creation title.
        ASSERT_EQ(s.seen.size(), 2);
        EXPECT_EQ(s.seen[1].title, "Задание создано");
        EXPECT_EQ(w.folder(), out.path());
        const quz::Project& p = w.currentProject();
        // The names come from the loaded project and its side files, so each file the generator
        // claims to write is compared byte for byte with labgen's copy.
        const QStringList written = quz::taskFileNames(p, w.sideFiles());
        ASSERT_FALSE(written.isEmpty());
        for (const QString& name : written) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(readBytes(out.filePath(name)), readBytes(labFile(name)));
        }
    }
}

// Generating over existing files asks first and names them; with confirmation turned off, the only
// box shown is the creation box.
TEST_F(Files, GenerateAsksBeforeReplacingAnyFileAndNamesIt)
{
    MainWindow w;
    {
        // Scoped so that the answer to the read report cannot carry over to the generation scripts
        // below.
        uitest::Script s;
        s.click("");
        ASSERT_TRUE(w.loadFromFile(labFile("wide.quz")));
    }
    // The task must write at least two files (the task and its include), so a folder holding only
    // the include can be tested below.
    ASSERT_GE(quz::taskFileNames(w.currentProject(), {}).size(), 2);
    {
        // The folder of the opened file under the same name: the very file, and its include.
        uitest::Script s;
        // Cancel answers the overwrite question, so nothing is written into the lab folder.
        s.path(lab.path()).click("Cancel");
        w.onGenerate();
        ASSERT_EQ(s.seen.size(), 1);
        EXPECT_EQ(s.seen[0].title, "Overwrite the file?");
        EXPECT_TRUE(s.seen[0].text.startsWith("This is the very file you opened."));
        EXPECT_TRUE(s.seen[0].text.contains("wide_step.h"));
        // The folder question starts in the folder of the opened file.
        EXPECT_EQ(s.fileDirs.value(0), lab.path());
    }
    // Another folder that holds only the include file of the task.
    qortest::TempDir other;
    // Only the include exists here, with three known bytes, so it is possible to tell whether it
    // was replaced.
    QFile include(other.filePath("wide_step.h"));
    ASSERT_TRUE(include.open(QIODevice::WriteOnly));
    include.write("old");
    include.close();
    {
        uitest::Script s;
        s.path(other.path()).click("Cancel");
        w.onGenerate();
        ASSERT_EQ(s.seen.size(), 1);
        // Only the include is listed, because this folder holds no wide.quz yet.
        EXPECT_EQ(s.seen[0].text, "The file already exists and will be overwritten:\n\n" + other.filePath("wide_step.h"));
        // After Cancel, the old include is kept and the task file is not written.
        EXPECT_EQ(readBytes(other.filePath("wide_step.h")), "old");
        EXPECT_FALSE(QFile::exists(other.filePath("wide.quz")));
    }
    {
        uitest::Script s;
        // Save confirms the overwrite, then "Stay in the task" closes the creation box without
        // leaving the wizard.
        s.path(other.path()).click("Save").click("Stay in the task");
        w.onGenerate();
        ASSERT_EQ(s.seen.size(), 2);
        // The launch line changes into the chosen folder and runs a kernel from the application's
        // own directory; the kernel's name after the prefix is left unchecked.
        EXPECT_TRUE(s.seen[1].text.contains(QString("\nLaunch: cd \"%1\" && \"%2/lamvex_")
                                                .arg(other.path(), QCoreApplication::applicationDirPath())))
            << s.seen[1].text.toStdString();
        EXPECT_TRUE(QFile::exists(other.filePath("wide.quz")));
        EXPECT_NE(readBytes(other.filePath("wide_step.h")), "old");
    }
    // With confirmation off, the folder already holding both files raises no question, so the
    // first box is the creation box and Home on it leaves the task.
    settings::Values v;
    v.confirmOverwrite = false;
    settings::setValues(v);
    {
        uitest::Script s;
        s.path(other.path()).click("Home");
        bool home = false;
        QObject::connect(&w, &MainWindow::backToStartRequested, [&home] { home = true; });
        w.onGenerate();
        ASSERT_EQ(s.seen.size(), 1);
        EXPECT_EQ(s.seen[0].title, "Task created");
        EXPECT_TRUE(home);
    }
    // Restores the defaults so later tests confirm overwrites again.
    settings::setValues(settings::Values());
}

// An include name in the chosen folder that links to someone else's file, or an include the user
// protected: the save error says so in the interface language, and neither that file (nor the one
// the link leads to) nor the task's own is written.
TEST_F(Files, ASaveOntoALinkOrAReadOnlyFileIsRefusedWithTheFileNamed)
{
    // Confirmation is off so that the first and only box is the refusal, not an overwrite
    // question.
    settings::Values v;
    v.confirmOverwrite = false;
    settings::setValues(v);
    qortest::TempDir linked, locked, elsewhere;
    const QString outside = elsewhere.filePath("theirs.h");
    ASSERT_TRUE(quz::writeUserFileBytes(outside, "someone else's"));
    // The include name in the linked folder is a symbolic link to a file in a third folder.
    ASSERT_TRUE(QFile::link(outside, linked.filePath("wide_step.h")));
    const QString include = locked.filePath("wide_step.h");
    ASSERT_TRUE(quz::writeUserFileBytes(include, "someone else's"));
    // Read bits only, for owner, group and others: the include cannot be written.
    ASSERT_TRUE(QFile::setPermissions(include, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QString link = linked.filePath("wide_step.h");
    // Each kind of refusal in both languages. The field kept is the file whose contents must
    // survive: the link's target for the link case, and the protected include for the read-only
    // case.
    const struct {
        bool english;
        const QTemporaryDir& folder;
        QString title, text, kept;
    } cases[] = {
        {true, linked, "Could not write",
         QStringLiteral("'%1': a symbolic link to %2: a file is never written through a link - nothing is written")
             .arg(link, outside),
         outside},
        {false, linked, "Не удалось записать",
         QStringLiteral("«%1»: символическая ссылка на %2: через ссылку файл не записывается — файлы не записаны")
             .arg(link, outside),
         outside},
        {true, locked, "Could not write", QStringLiteral("'%1': the file is read-only - nothing is written").arg(include),
         include},
        {false, locked, "Не удалось записать",
         QStringLiteral("«%1»: файл только для чтения — файлы не записаны").arg(include), include},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Set before the window is built, so the window and its boxes use this language.
        uitest::speak(c.english);
        MainWindow w;
        {
            uitest::Script s;
            s.click("");
            ASSERT_TRUE(w.loadFromFile(labFile("wide.quz")));
        }
        uitest::Script s;
        // The empty click closes the error box.
        s.path(c.folder.path()).click("");
        w.onGenerate();
        ASSERT_EQ(s.seen.size(), 1);
        EXPECT_EQ(s.seen[0].title, c.title);
        EXPECT_EQ(s.seen[0].text, c.text);
        // Neither the file behind the link nor the protected include is changed, and the task file
        // is not written either.
        EXPECT_EQ(readBytes(c.kept), "someone else's");
        EXPECT_FALSE(QFile::exists(c.folder.filePath("wide.quz")));
    }
    // Puts back English and default settings for the tests that follow.
    uitest::speak(true);
    settings::setValues(settings::Values());
}

// A task split into parts: the box names every file the parts read beside them and gives the
// run lines by the scripts' paths, which run from any folder; the check page says the same. With
// QOR_RENDER_DIR set, the box and the page are saved there as pictures to look at.
TEST_F(Files, ASplitTaskNamesItsIncludesAndRunsByItsScriptsPath)
{
    const QString pictures = uitest::renderFolder();
    settings::Values v;
    v.confirmOverwrite = false;
    settings::setValues(v);
    qortest::TempDir out;
    // A folder name with a space, so the run lines below must quote the path.
    const QString folder = out.filePath("my tasks");
    for (const bool english : {true, false}) {
        SCOPED_TRACE(english);
        uitest::speak(english);
        MainWindow w;
        {
            uitest::Script s;
            s.click("");
            ASSERT_TRUE(w.loadFromFile(labFile("wide.quz")));
        }
        quz::Project p = w.currentProject();
        // Splitting at 20 frequencies per task must give exactly three parts for wide; the
        // assertion below guards that count.
        p.split = true;
        p.freqsPerTask = 20;
        w.setProject(p);
        ASSERT_EQ(p.chunkCount(), 3);
        // The expected run lines hold the folder's absolute path, so they work from any current
        // folder: sh with the script for Linux and macOS, and the .bat alone for Windows.
        const QString sh = QStringLiteral("sh \"%1/wide_run.sh\"").arg(folder);
        const QString bat = QStringLiteral("\"%1/wide_run.bat\"").arg(folder);
        // The third argument chooses the form: false gives the sh line, true gives the Windows
        // line.
        EXPECT_EQ(quz::batchRunLine(p, folder, false), sh);
        EXPECT_EQ(quz::batchRunLine(p, folder, true), bat);
        const QString lang = english ? "en" : "ru";
        uitest::Script s;
        // The box is grabbed only when a picture folder was given; otherwise no callback is set.
        if (!pictures.isEmpty())
            s.onDialog = [&](QDialog* d) { d->grab().save(pictures + "/" + lang + "_dialog_task_created.png"); };
        s.path(folder).click(english ? "Stay in the task" : "Остаться в задании");
        w.onGenerate();
        // Confirmation is off and the folder is new, so the creation box is the only box.
        ASSERT_EQ(s.seen.size(), 1);
        const QString text = s.seen[0].text;
        EXPECT_TRUE(text.contains(english ? "The files must lie NEXT TO the tasks: the kernel looks for "
                                            "wide_1_step.h, wide_2_step.h only in the task folder."
                                          : "Файлы должны лежать РЯДОМ с заданиями: ядро ищет wide_1_step.h, "
                                            "wide_2_step.h только в папке задания."))
            << text.toStdString();
        EXPECT_TRUE(text.contains(
            QString::fromUtf8(english ? "Run the whole batch from any folder: %1 (Windows) or %2 (Linux, macOS)."
                                      : "Запуск всей пачки из любой папки: %1 (Windows) или %2 (Linux, macOS).")
                .arg(bat, sh)))
            << text.toStdString();
        // Section 4 is the check page, and its text is filled only when the page is shown.
        w.onSectionChanged(4);  // the check page is written when it is shown
        auto* page = w.findChild<QPlainTextEdit*>("summaryText");
        const QString summary = page->toPlainText();
        if (!pictures.isEmpty()) {
            // A laptop's window size, scrolled to the bottom where the launch lines stand, so the
            // picture shows them.
            w.resize(1366, 715);
            w.show();
            page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
            w.grab().save(pictures + "/" + lang + "_check_split_launch.png");
        }
        // The page gives a placeholder for the folder, not the chosen path.
        EXPECT_TRUE(summary.contains(english ? "  sh \"<task folder>/wide_run.sh\"      (Linux and macOS)"
                                             : "  sh \"<папка задания>/wide_run.sh\"      (Linux и macOS)"))
            << summary.toStdString();
    }
    uitest::speak(true);
    settings::setValues(settings::Values());
}

// A read that fails leaves the loaded task, its name and its file base untouched.
TEST_F(Files, AFileThatCannotBeReadLeavesTheTaskAsItWas)
{
    MainWindow w;
    {
        uitest::Script s;
        s.click("");
        ASSERT_TRUE(w.loadFromFile(labFile("wg_p1.quz")));
    }
    uitest::Script s;
    // Close answers the read error box.
    s.click("Close");
    EXPECT_FALSE(w.loadFromFile(lab.filePath("missing.quz")));
    ASSERT_EQ(s.seen.size(), 1);
    EXPECT_EQ(s.seen[0].title, "Could not read the file");
    EXPECT_EQ(w.fileBase(), "wg_p1");
    EXPECT_EQ(w.currentProject().name, "wg_p1");
}

// A task whose steps sit in an include that is missing or leads out of the folder fails with the
// reader's own reason, not only with its consequence (no #STEP).
TEST_F(Files, AFailedReadSaysWhyTheTaskCouldNotBeRead)
{
    // Two includes: a name absent from the folder, and a path that climbs out of it.
    qortest::TempDir dir;
    for (const char* include : {"steps.inc", "../steps.inc"}) {
        QFile task(dir.filePath("inc.quz"));
        ASSERT_TRUE(task.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A minimal task whose only content is the include line, so without the include it has no
        // #STEP.
        task.write(QByteArray("#QOR_KV_H\n#include ") + include + "\n#EOF\n");
        task.close();
        QString report;
        uitest::Script s;
        // Keeps the HTML of the issue dialog only; any other box passes by unrecorded.
        s.onDialog = [&](QDialog* d) {
            if (auto* issues = qobject_cast<IssueDialog*>(d))
                report = issues->html();
        };
        s.click("");
        MainWindow w;
        EXPECT_FALSE(w.loadFromFile(task.fileName()));
        EXPECT_TRUE(report.contains("the task has no #STEP")) << report.toStdString();
        // The expected reason depends on the include: a path starting with ".." leaves the folder,
        // while the plain name is simply missing.
        const QString why = QString(include).startsWith("..") ? QStringLiteral("lies outside the task folder")
                                                               : QStringLiteral("include file 'steps.inc' was not found");
        EXPECT_TRUE(report.contains(why)) << include << ": " << report.toStdString();
    }
}

// Side files named by the task come along: eps distributions and plasma N, B and Y grids.
TEST_F(Files, LoadingKeepsEverySideFileTheTaskNames)
{
    // Loaded only to get a real project with a plasma shape to edit.
    MainWindow source;
    {
        uitest::Script s;
        s.click("");
        ASSERT_TRUE(source.loadFromFile(labFile("pl_p1.quz")));
    }
    quz::Project p = source.currentProject();
    ASSERT_FALSE(p.shapes.isEmpty());
    // Picks the last shape with the plasma N or B grid on; plasma stays -1 if there is none, which
    // the assertion below rejects.
    int plasma = -1;
    for (int i = 0; i < p.shapes.size(); ++i)
        if (p.shapes[i].plasma.nOn || p.shapes[i].plasma.bOn)
            plasma = i;
    ASSERT_GE(plasma, 0);
    quz::Shape& s = p.shapes[plasma];
    // Both grids are turned on with names whose files, with the .eps suffix, are supplied in the
    // sides map below.
    s.plasma.nOn = true;
    s.plasma.nFile = "dens";
    s.plasma.bOn = true;
    s.plasma.bFile = "field";
    p.name = "withfiles";
    qortest::TempDir first;
    const QMap<QString, QByteArray> sides{{"dens.eps", QByteArray("density grid")}, {"field.eps", QByteArray("B grid")}};
    // Writes the task and both side files into the first folder.
    ASSERT_TRUE(quz::writeTask(first.path(), p, sides).ok);

    MainWindow w;
    uitest::Script script;
    script.click("");
    ASSERT_TRUE(w.loadFromFile(first.filePath("withfiles.quz")));
    // Both the names and the bytes of the side files come back on loading.
    EXPECT_EQ(w.sideFiles(), sides);
    qortest::TempDir second;
    // This path answers the folder question; "Stay in the task" closes the creation box.
    script.path(second.path()).click("Stay in the task");
    w.onGenerate();
    EXPECT_EQ(readBytes(second.filePath("dens.eps")), "density grid");
    EXPECT_EQ(readBytes(second.filePath("field.eps")), "B grid");

    // A task from someone else: one grid is a pipe, the other a link to a device outside the
    // folder. Neither is read (reading them would block or never end); the report names both.
    ASSERT_TRUE(QFile::remove(first.filePath("dens.eps")));
    ASSERT_TRUE(QFile::remove(first.filePath("field.eps")));
    // A named pipe with no writer: opening it to read would block.
    ASSERT_EQ(::mkfifo(QFile::encodeName(first.filePath("dens.eps")).constData(), 0600), 0);
    // A link to /dev/zero, which reads without end, and lies outside the task folder.
    ASSERT_TRUE(QFile::link("/dev/zero", first.filePath("field.eps")));
    QString report;
    uitest::Script hostile;
    hostile.onDialog = [&](QDialog* d) {
        if (auto* issues = qobject_cast<IssueDialog*>(d))
            report = issues->html();
    };
    hostile.click("");
    MainWindow other;
    ASSERT_TRUE(other.loadFromFile(first.filePath("withfiles.quz")));
    // The task still loads, but neither grid is read, so no side files are kept.
    EXPECT_TRUE(other.sideFiles().isEmpty());
    EXPECT_TRUE(report.contains("distribution file 'dens.eps' was not read: 'dens.eps' is not an ordinary file"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("distribution file 'field.eps' lies outside the task folder")) << report.toStdString();
}

TEST_F(Files, ALanguageSwitchKeepsTaskSideFilesHistoryAndFolder)
{
    // createMainWindow fills Pages with the start page and the wizard; the stack is the window's
    // central widget.
    Pages pages;
    qori18n::setSetting(qori18n::LangEnglish);
    quz::setEnglish(true);
    std::unique_ptr<QMainWindow> window(createMainWindow(&pages));
    auto* stack = static_cast<QStackedWidget*>(window->centralWidget());
    {
        uitest::Script s;
        s.click("");
        ASSERT_TRUE(pages.wizard->loadFromFile(labFile("wg_p1.quz")));
    }
    stack->setCurrentWidget(pages.wizard);
    // The snapshot and the step forward give history and a step other than the first, both checked
    // after the switch.
    pages.wizard->snapshot();
    pages.wizard->onNext();
    const quz::Project before = pages.wizard->currentProject();
    // The setting equals the language in force, so switchLanguage returns false and rebuilds
    // nothing.
    EXPECT_FALSE(switchLanguage(stack, &pages));  // the language in force: nothing happens

    qori18n::setSetting(qori18n::LangRussian);
    // A changed setting rebuilds the pages; everything checked below must carry across that
    // rebuild.
    ASSERT_TRUE(switchLanguage(stack, &pages));
    EXPECT_FALSE(quz::english());
    EXPECT_EQ(stack->currentWidget(), pages.wizard);
    EXPECT_EQ(pages.wizard->currentProject().name, before.name);
    EXPECT_EQ(pages.wizard->currentProject().shapes.size(), before.shapes.size());
    EXPECT_EQ(pages.wizard->undoCount(), 1);
    EXPECT_EQ(pages.wizard->folder(), lab.path());
    EXPECT_EQ(pages.wizard->fileBase(), "wg_p1");
    EXPECT_EQ(pages.wizard->currentStep(), 1);
    EXPECT_EQ(child<QPushButton>(pages.wizard, "btnNext")->text(), "Далее");
    // The rebuild must not mark the task as changed.
    EXPECT_FALSE(pages.wizard->hasUnsavedChanges());  // still the task as it was read

    // The same through the language menu: the pages are rebuilt once the menu has closed.
    QAction* english = nullptr;
    // The menu action is found by its visible text.
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == "English")
            english = a;
    ASSERT_NE(english, nullptr);
    english->trigger();
    // The rebuild runs once the menu has closed, so events are processed before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(quz::english());
    EXPECT_EQ(child<QPushButton>(pages.wizard, "btnNext")->text(), "Next");
    EXPECT_EQ(pages.wizard->undoCount(), 1);
}

TEST_F(Files, NewTaskAsksWhenTheWizardHoldsOne)
{
    Pages pages;
    std::unique_ptr<QMainWindow> window(createMainWindow(&pages));
    auto* stack = static_cast<QStackedWidget*>(window->centralWidget());
    {
        uitest::Script s;
        s.click("");
        ASSERT_TRUE(pages.wizard->loadFromFile(labFile("wg_p1.quz")));
    }
    stack->setCurrentWidget(pages.start);
    uitest::Script s;
    // Two answers for two questions: the first keeps the current task, the second starts a new
    // one.
    s.click("Back to current task").click("Start new");
    // Answered with "Back to current task": the wizard is shown, still holding wg_p1.
    child<QPushButton>(pages.start, "create")->click();
    EXPECT_EQ(stack->currentWidget(), pages.wizard);
    EXPECT_EQ(pages.wizard->currentProject().name, "wg_p1");
    // Answered with "Start new": the wizard is reset to a task named "task" with no file behind
    // it.
    child<QPushButton>(pages.start, "create")->click();
    EXPECT_EQ(pages.wizard->currentProject().name, "task");
    EXPECT_TRUE(pages.wizard->fileBase().isEmpty());
    ASSERT_EQ(s.seen.size(), 2);
    EXPECT_EQ(s.seen[0].title, "Start a new task?");
    // After the reset the wizard holds no task, so no question is asked and the count stays at
    // two.
    child<QPushButton>(pages.start, "create")->click();  // an empty wizard is reset silently
    EXPECT_EQ(s.seen.size(), 2);
}

// Closing the window (title-bar button, Alt+F4) with a task changed since it was opened offers
// to save it first; an untouched task closes at once.
TEST(Closing, AChangedTaskIsOfferedForSavingBeforeTheWindowCloses)
{
    // No fixture here, so the application, language and settings are set up by hand.
    uitest::app();
    quz::setEnglish(true);
    settings::setValues(settings::Values());
    qortest::TempDir out;
    // The answer to the save question, whether the close must succeed, and whether a task file
    // must appear.
    struct Case {
        const char* answer;
        bool closes;
        bool saved;
    };
    for (const Case& c : {Case{"Cancel", false, false}, Case{"Discard", true, false}, Case{"Save", true, true}}) {
        SCOPED_TRACE(c.answer);
        Pages pages;
        std::unique_ptr<QMainWindow> window(createMainWindow(&pages));
        window->resize(1280, 800);
        window->show();
        // A sample task is opened without a file and without side files; opening it counts as no
        // change.
        pages.wizard->openSample(uitest::drawnProject(), {});
        // Visiting all five pages must not mark the task as changed, so the close below asks
        // nothing.
        for (int step = 0; step < 5; ++step)  // looking at every page changes nothing
            pages.wizard->onSectionChanged(step);
        {
            uitest::Script quiet;
            EXPECT_TRUE(window->close());
            EXPECT_TRUE(quiet.seen.isEmpty());
        }
        // The close above hid the window; it is shown again for drawing.
        window->show();
        auto* stack = static_cast<QStackedWidget*>(window->centralWidget());
        stack->setCurrentWidget(pages.wizard);
        pages.wizard->onSectionChanged(1);
        QCoreApplication::processEvents();
        // A rectangle drawn with the mouse.
        GeometryView* canvas = pages.wizard->canvas();
        canvas->setTool(Tool::Rectangle);
        // Scene points in millimetres are mapped to viewport pixels. The move before the press
        // puts the pointer there first, as a real drag would.
        const QPoint a = canvas->mapFromScene(QPointF(120, 40)), b = canvas->mapFromScene(QPointF(140, 60));
        QTest::mouseMove(canvas->viewport(), a);
        QTest::mousePress(canvas->viewport(), Qt::LeftButton, {}, a);
        QTest::mouseMove(canvas->viewport(), b);
        QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, {}, b);
        const quz::Project drawn = pages.wizard->currentProject();
        ASSERT_EQ(drawn.shapes.size(), uitest::drawnProject().shapes.size() + 1);

        uitest::Script s;
        // Each answer gets its own folder, so a file saved in one case cannot be seen by another;
        // only Save reaches the folder question.
        s.click(c.answer).path(out.filePath(c.answer));
        EXPECT_EQ(window->close(), c.closes);
        ASSERT_FALSE(s.seen.isEmpty());
        EXPECT_EQ(s.seen[0].title, "Save the task?");
        // The window stays visible exactly when the close was refused.
        EXPECT_EQ(window->isVisible(), !c.closes);
        // No answer changes the drawn task, not even Discard.
        EXPECT_TRUE(pages.wizard->currentProject() == drawn);
        // The file is named after the sample project, inside the folder named after the answer.
        const QString file = out.filePath(QString(c.answer) + "/drawn.quz");
        ASSERT_EQ(QFileInfo::exists(file), c.saved);
        if (c.saved) {
            const quz::ReadResult r = quz::readQuzFile(file, false);
            EXPECT_EQ(r.project.shapes.size(), drawn.shapes.size());
            // Saved, the task is untouched again.
            window->show();
            // A saved task counts as untouched, so this close asks nothing.
            uitest::Script again;
            EXPECT_TRUE(window->close());
            EXPECT_EQ(again.seen.size(), 0);
        }
    }
    // A save that cannot happen (the task has errors) keeps the window and the task.
    Pages pages;
    std::unique_ptr<QMainWindow> window(createMainWindow(&pages));
    window->show();
    // A fresh wizard holding only a name: the save cannot happen. Save answers the question and
    // the empty click closes the error that follows.
    pages.wizard->findChild<QLineEdit*>("taskName")->setText("broken");
    uitest::Script s;
    s.click("Save").click("");
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(pages.wizard->currentProject().name, "broken");
    // The save stops before the folder question is asked.
    EXPECT_TRUE(s.fileTitles.isEmpty());  // no folder was asked for
}

TEST_F(Files, TheCommandLineTaskOpensTheWizardUnlessItIsAKey)
{
    Pages pages;
    std::unique_ptr<QMainWindow> window(createMainWindow(&pages));
    auto* stack = static_cast<QStackedWidget*>(window->centralWidget());
    uitest::Script s;
    // An argument starting with "-" is taken as a key, not a task, and a bare command line opens
    // nothing; neither raises a box and the start page stays.
    EXPECT_FALSE(openCommandLineTask({"QuzDesigner", "-" + labFile("wg_p1.quz")}, stack, &pages));
    EXPECT_FALSE(openCommandLineTask({"QuzDesigner"}, stack, &pages));
    EXPECT_TRUE(s.seen.isEmpty());
    EXPECT_EQ(stack->currentIndex(), 0);
    s.click("Close");
    // A missing file raises an error box, answered Close, and the start page stays.
    EXPECT_FALSE(openCommandLineTask({"QuzDesigner", lab.filePath("none.quz")}, stack, &pages));
    EXPECT_EQ(stack->currentIndex(), 0);
    s.click("");
    // Only the first argument is read as the task; the rest are ignored.
    EXPECT_TRUE(openCommandLineTask({"QuzDesigner", labFile("wg_p1.quz"), "ignored"}, stack, &pages));
    EXPECT_EQ(stack->currentWidget(), pages.wizard);
    // The two boxes are the error from none.quz above and the read report for wg_p1.
    EXPECT_EQ(s.seen.size(), 2);  // the read report came before the window is shown
}

// read stays -1 until read_S_matrix runs; the tests below take 0 as a successful read.
struct SResult {
    int read = -1;
    std::vector<double> freqs;
    std::vector<std::vector<_complex>> matrices;
};

// Reads an S file and copies, for each frequency, its value and its matrix stored row after row
// (nSize 2 gives 4 entries), then frees the reader's buffers.
SResult readS(const QString& path)
{
    SResult s;
    S_INDEX* index = nullptr;
    _complex** mat = nullptr;
    FREQUENCY frq{};
    INPUT_DATA* input = nullptr;
    int k = 0;
    s.read = read_S_matrix(path.toLocal8Bit().constData(), &index, &k, &mat, &frq, &input);
    // On a failed read, returns the reader's code with empty vectors.
    if (s.read)
        return s;
    for (int f = 0; f < frq.nf; ++f) {
        s.freqs.push_back(frq.frq_list[f]);
        s.matrices.emplace_back(mat[f], mat[f] + (size_t)input[f].nSize * input[f].nSize);
    }
    // Freed only after copying, so the vectors hold their own copies and nothing points into the
    // freed buffers.
    Free_S(input, &index, frq.frq_list, &mat, frq.nf, k);
    return s;
}

// Runs the kernel "-Arb" on each task at once, every one in its own folder.
bool runKernels(const QString& kernel, const QStringList& tasks)
{
    // All kernels are started before any is waited on, so they run at the same time.
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const QString& task : tasks) {
        runs.push_back(std::make_unique<QProcess>());
        // Each kernel runs in its task's folder, so it finds the task's side files there and
        // writes its S file beside the task.
        runs.back()->setWorkingDirectory(QFileInfo(task).absolutePath());
        runs.back()->start(QStringLiteral(QOR_BIN_DIR "/") + kernel, {task, QStringLiteral("-Arb")});
    }
    bool ok = true;
    for (auto& run : runs)
        ok = run->waitForFinished(120000) && run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0 && ok;
    return ok;
}

// As a student: start, open a lab task, walk the wizard, check, generate elsewhere, compute.
TEST_F(Files, EndToEndTheGeneratedTaskComputesTheSameSMatrix)
{
    // The iris task of the H kernel: the smallest lab task that a kernel computes in seconds.
    if (!QFileInfo(QStringLiteral(QOR_BIN_DIR "/lamvex_h")).isExecutable())
        GTEST_FAIL() << "lamvex_h is not built";
    Pages pages;
    std::unique_ptr<QMainWindow> window(createMainWindow(&pages));
    auto* stack = static_cast<QStackedWidget*>(window->centralWidget());
    window->show();
    qortest::TempDir out;
    uitest::Script s;
    // The open dialog is answered with the lab task, and the empty click closes its read report.
    s.path(labFile("edges.quz")).click("");
    child<QPushButton>(pages.start, "open")->click();
    ASSERT_EQ(stack->currentWidget(), pages.wizard);
    // Four Next clicks bring the wizard to the check page.
    for (int i = 0; i < 4; ++i)
        child<QPushButton>(pages.wizard, "btnNext")->click();
    EXPECT_TRUE(child<QPlainTextEdit>(pages.wizard, "summaryText")->toPlainText().contains("/lamvex_h\" \"edges.quz\" -Arb"));
    auto* generate = child<QPushButton>(pages.wizard, "btnGenerate");
    ASSERT_TRUE(generate->isEnabled());
    s.path(out.path()).click("Stay in the task");
    generate->click();
    ASSERT_TRUE(QFile::exists(out.filePath("edges.quz")));

    const quz::Project& p = pages.wizard->currentProject();
    // The original and the generated task are computed side by side, each writing an S file under
    // the same name in its own folder.
    ASSERT_TRUE(runKernels("lamvex_h", {labFile("edges.quz"), out.filePath("edges.quz")}));
    const SResult a = readS(labFile(p.sFile + ".s"));
    const SResult b = readS(out.filePath(p.sFile + ".s"));
    ASSERT_EQ(a.read, 0);
    ASSERT_EQ(b.read, 0);
    ASSERT_FALSE(a.matrices.empty());
    ASSERT_EQ(a.freqs, b.freqs);
    ASSERT_EQ(a.matrices.size(), b.matrices.size());
    // Real and imaginary parts must match exactly, not within a tolerance: the same task must give
    // the same numbers.
    for (size_t f = 0; f < a.matrices.size(); ++f)
        for (size_t i = 0; i < a.matrices[f].size(); ++i) {
            EXPECT_EQ(a.matrices[f][i].x, b.matrices[f][i].x);
            EXPECT_EQ(a.matrices[f][i].y, b.matrices[f][i].y);
        }
}

}  // namespace
