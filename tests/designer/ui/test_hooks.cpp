// The wizard's commands that reach the editors, the sample catalogue and the 3-D import through
// their registration hooks, with stand-ins of the test in their place.
#include "designer_app.h"
#include "start_window.h"
#include "tasks.h"
#include "ui_fixtures.h"
#include "validate.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStackedWidget>

namespace {

class Hooked : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::app();
        quz::setEnglish(true);
    }
    void TearDown() override { quz::seams::hooks() = quz::seams::Hooks(); }
};

// One active port with id 5 spanning 10..70 and one shape with id 2. The tests address the port by
// id 5, so ids such as 99 or -1 match nothing.
quz::Project withPort()
{
    quz::Project p;
    quz::Port port;
    port.id = 5;
    port.name = "in";
    port.from = 10;
    port.to = 70;
    port.active = true;
    p.ports << port;
    quz::Shape s;
    s.id = 2;
    s.name = "wall";
    p.shapes << s;
    return p;
}

TEST_F(Hooked, APortDialogThatWantsAFrequencySetsTheSingleFrequency)
{
    double wanted = 5;
    quz::seams::hooks().editPort = [&wanted](QWidget*, quz::Port* port, const quz::Project&, double* f) {
        port->name = "edited";
        *f = wanted;
        return true;
    };
    MainWindow w;
    w.setProject(withPort());
    w.onEditRequested(5);
    EXPECT_EQ(w.currentProject().ports[0].name, "edited");
    // The project came with no frequencies, so the wanted 5 becomes the only one. The hint then
    // prints it with four decimals, as 5.0000.
    EXPECT_EQ(w.currentProject().freqs, QList<double>{5});
    // One accepted edit leaves exactly one undo snapshot.
    EXPECT_EQ(w.undoCount(), 1);
    EXPECT_EQ(w.findChild<QLabel*>("hint")->text(), "The task frequency is set to 5.0000 GHz — the kernel matches this port at it.");

    // Two or more frequencies are left alone.
    quz::Project two = withPort();
    // With two frequencies already set, the wanted 5 must not replace either of them.
    two.freqs = {3, 4};
    w.setProject(two);
    w.onEditRequested(5);
    EXPECT_EQ(w.currentProject().freqs, (QList<double>{3, 4}));
    // A rejected dialog changes nothing and takes no snapshot; unknown ids are ignored.
    quz::seams::hooks().editPort = [](QWidget*, quz::Port* port, const quz::Project&, double*) {
        port->name = "x";
        return false;
    };
    w.onEditRequested(5);
    w.onEditRequested(99);
    w.onEditRequested(-1);
    EXPECT_EQ(w.currentProject().ports[0].name, "edited");
    EXPECT_EQ(w.undoCount(), 1);
}

TEST_F(Hooked, AnImportInsertsItsShapesWithOneSnapshot)
{
    MainWindow w;
    w.setProject(withPort());
    // An import with no shapes and an unchanged box adds no snapshot.
    quz::seams::Import none;
    w.insertImport(none, "model.stl");
    EXPECT_EQ(w.undoCount(), 0);

    quz::seams::Import imported;
    quz::Shape s;
    s.id = 6;
    s.kind = quz::Polygon;
    s.points = {{0, 0}, {10, 0}, {0, 10}};
    imported.shapes << s;
    // boxChanged tells insertImport to take the import's box. The check below sees xMax become
    // 300.
    imported.boxChanged = true;
    imported.box = {-10, 300, -5, 90};
    w.insertImport(imported, "model.stl, plane XY");
    EXPECT_EQ(w.undoCount(), 1);
    // The one polygon joins the one shape from withPort, giving 2.
    EXPECT_EQ(w.currentProject().shapes.size(), 2);
    EXPECT_EQ(w.currentProject().box.xMax, 300);
    EXPECT_EQ(w.currentProject().description, "model.stl, plane XY");
    // A second import with the same description leaves the description as it was rather than
    // repeating it.
    w.insertImport(imported, "model.stl, plane XY");
    EXPECT_EQ(w.currentProject().description, "model.stl, plane XY");
    // Two undos step back over both inserts. 240 is then the xMax the project had from withPort,
    // which sets no box of its own.
    w.undo();
    w.undo();
    EXPECT_EQ(w.currentProject().box.xMax, 240);

    // A model that cannot be read is reported and changes nothing.
    quz::seams::hooks().import3D = [](QWidget*, const quz::Project&, const QString&, quz::seams::Import*,
                                      QString* error) {
        *error = "not an STL file";
        return quz::seams::ImportOutcome::NotRead;
    };
    // Script answers each message box in turn and records it in seen. One OK click and one entry
    // prove the failure is reported exactly once.
    uitest::Script script;
    script.click("OK");
    w.onImport3D("/nowhere/model.stl");
    ASSERT_EQ(script.seen.size(), 1);
    EXPECT_EQ(script.seen[0].title, "Model not read");
    EXPECT_EQ(script.seen[0].text, "not an STL file");
}

TEST_F(Hooked, SaveAsSampleTakesTheFirstDescriptionLineAsTitle)
{
    QString savedTitle;
    int saves = 0;
    quz::seams::hooks().saveUserSample = [&](const QString& title, const QString&, const quz::Project&,
                                            const QMap<QString, QByteArray>&, QString* folder) {
        savedTitle = title;
        ++saves;
        *folder = "/samples/one";
        quz::WriteResult r;
        r.ok = true;
        return r;
    };
    MainWindow w;
    quz::Project p = labgen::labTask(labgen::cases[0]);
    // The first description line is 100 'a's. Only its first 80 are expected as the title, and the
    // second line never reaches it.
    p.description = QString(100, QLatin1Char('a')) + "\nsecond line";
    w.setProject(p);
    // Precondition: the project has no validation errors, so nothing else can stop the save.
    ASSERT_TRUE(quz::validate(w.currentProject()).errors.isEmpty());
    uitest::Script s;
    QString shownTitle;
    // Runs as each dialog opens, before the scripted Save click, and reads the proposed title from
    // the sampleTitle field.
    s.onDialog = [&](QDialog* d) {
        if (auto* e = d->findChild<QLineEdit*>("sampleTitle"))
            shownTitle = e->text();
    };
    s.click("Save").click("OK");
    w.onSaveAsSample();
    EXPECT_EQ(shownTitle, QString(80, QLatin1Char('a')));
    EXPECT_EQ(savedTitle, shownTitle);
    // Two boxes in all: the save dialog and the confirmation.
    ASSERT_EQ(s.seen.size(), 2);
    EXPECT_EQ(s.seen[1].title, "Sample saved");

    // A title of blanks only saves nothing.
    s.onDialog = [](QDialog* d) {
        if (auto* e = d->findChild<QLineEdit*>("sampleTitle"))
            e->setText("   ");
    };
    s.click("Save");
    w.onSaveAsSample();
    // The count stays 1 because the hook is not called for a title of blanks.
    EXPECT_EQ(saves, 1);
}

// A bare SamplesPageBase with the inherited constructors. The test emits its openRequested and
// backRequested signals directly.
class FakeLibrary : public quz::seams::SamplesPageBase {
public:
    using SamplesPageBase::SamplesPageBase;
};

TEST_F(Hooked, ASampleReplacesTheTaskOnlyWhenConfirmed)
{
    FakeLibrary* library = nullptr;
    // The factory stores the page it creates, so the test can check that the main window took this
    // very page.
    quz::seams::hooks().samplesPage = [&library] { return library = new FakeLibrary; };
    Pages pages;
    std::unique_ptr<QMainWindow> window(createMainWindow(&pages));
    auto* stack = static_cast<QStackedWidget*>(window->centralWidget());
    ASSERT_EQ(pages.samples, library);
    // The start page's "samples" button brings the library to the front of the stack.
    uitest::child<QPushButton>(pages.start, "samples")->click();
    EXPECT_EQ(stack->currentWidget(), library);

    quz::Project sample = withPort();
    sample.name = "horn";
    const QMap<QString, QByteArray> sides{{"horn_in1.sig", "x"}};
    emit library->openRequested(sample, sides);  // an empty wizard takes it at once
    EXPECT_EQ(stack->currentWidget(), pages.wizard);
    EXPECT_EQ(pages.wizard->currentProject().name, "horn");
    EXPECT_EQ(pages.wizard->sideFiles(), sides);
    // A project taken from the library comes with no folder of its own.
    EXPECT_TRUE(pages.wizard->folder().isEmpty());

    stack->setCurrentWidget(library);
    uitest::Script s;
    // The wizard now holds "horn", so the next two opens ask first. Cancel answers the first and
    // "Open sample" the second, matching the two emits below.
    s.click("Cancel").click("Open sample");
    sample.name = "other";
    emit library->openRequested(sample, {});
    // Cancel keeps "horn" and leaves the library showing.
    EXPECT_EQ(pages.wizard->currentProject().name, "horn");
    EXPECT_EQ(stack->currentWidget(), library);
    emit library->openRequested(sample, {});
    EXPECT_EQ(pages.wizard->currentProject().name, "other");
    // The second sample's empty side map replaces the earlier side files instead of merging with
    // them.
    EXPECT_TRUE(pages.wizard->sideFiles().isEmpty());
    emit library->backRequested();
    // backRequested returns to the start page.
    EXPECT_EQ(stack->currentWidget(), static_cast<QWidget*>(pages.start));
}

}  // namespace
