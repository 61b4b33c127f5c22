// The task wizard driven through its controls: undo history, form rules, notes, check page.
#include "emit.h"
#include "ramestimate.h"
#include "sigfile.h"
#include "validate.h"
#include "ui_fixtures.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <cmath>

using uitest::child;

namespace {

// A run plan page of the test: it edits the project in place as the real editors do.
class FakePage : public quz::seams::ProjectPage {
public:
    // Holds the most recently built page, so the fixture can reach the page the window made
    // through the hook.
    static inline FakePage* last = nullptr;
    FakePage() { last = this; }
    void setProject(quz::Project* p) override { project = p; }
    void refresh() override {}
    // Brackets the change with aboutToEdit and edited, as the real editors do; each call adds one
    // undo step. Each shape gets the next free id and a 10 × 10 square.
    void addShape()
    {
        emit aboutToEdit();
        quz::Shape s;
        s.id = project->nextFreeId();
        s.name = QStringLiteral("s%1").arg(s.id);
        s.x1 = 10;
        s.x2 = 20;
        s.y1 = 10;
        s.y2 = 20;
        project->shapes << s;
        emit edited();
    }
    quz::Project* project = nullptr;
};

class Wizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::app();
        quz::setEnglish(true);
        // The hook must be set before the window is built, since the page is taken from last right
        // after. TearDown clears it.
        quz::seams::hooks().runPlanPage = [] { return new FakePage; };
        w = std::make_unique<MainWindow>();
        page = FakePage::last;
    }
    void TearDown() override { quz::seams::hooks().runPlanPage = nullptr; }
    template <class T>
    T* c(const char* name) { return child<T>(w.get(), name); }

    std::unique_ptr<MainWindow> w;
    FakePage* page = nullptr;
};

// After 121 edits only 120 snapshots remain, so the state before the first edit is lost. Undoing
// all of them leaves one shape, and a further undo does nothing.
TEST_F(Wizard, UndoKeepsAtMost120WholeProjectSnapshots)
{
    for (int i = 0; i < 121; ++i)
        page->addShape();
    EXPECT_EQ(w->undoCount(), 120);
    for (int i = 0; i < 120; ++i)
        w->undo();
    EXPECT_EQ(w->undoCount(), 0);
    // The state before the first edit is gone: one shape remains.
    EXPECT_EQ(w->currentProject().shapes.size(), 1);
    QAction* undo = w->findChild<QAction*>("undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    w->undo();
    EXPECT_EQ(w->currentProject().shapes.size(), 1);

    // A redo restores the second shape. Any new edit then empties the redo history and disables
    // redo.
    w->redo();
    EXPECT_EQ(w->currentProject().shapes.size(), 2);
    page->addShape();
    EXPECT_EQ(w->redoCount(), 0);
    EXPECT_FALSE(w->findChild<QAction*>("redo")->isEnabled());
}

// A form value counts as its own undo step, so there are two steps. Undo restores the default time
// of 115 in both the project and the box, and keeps the step reached with onNext.
TEST_F(Wizard, UndoTakesBackFormValuesAndKeepsTheStep)
{
    page->addShape();
    c<QDoubleSpinBox>("timeMax")->setValue(50);
    EXPECT_EQ(w->currentProject().time, 50);
    EXPECT_EQ(w->undoCount(), 2);
    w->onNext();
    w->onNext();
    const int step = w->currentStep();
    w->undo();
    EXPECT_EQ(w->currentProject().time, 115);
    EXPECT_EQ(c<QDoubleSpinBox>("timeMax")->value(), 115);
    EXPECT_EQ(w->currentProject().shapes.size(), 1);
    w->undo();
    EXPECT_TRUE(w->currentProject().shapes.isEmpty());
    EXPECT_EQ(w->currentStep(), step);
}

// 3..5 at a step of 0.1 gives 21 values. The last equals, bit for bit, 3 with 0.1 added twenty
// times. A step of 0 gives only the start.
TEST_F(Wizard, FrequencyRangeAndStepProposal)
{
    c<QRadioButton>("freqRange")->setChecked(true);
    auto* a = c<QDoubleSpinBox>("freqStart");
    auto* b = c<QDoubleSpinBox>("freqEnd");
    auto* s = c<QDoubleSpinBox>("freqStep");
    a->setValue(3);
    b->setValue(5);
    s->setValue(0.1);
    QList<double> f = w->collectFreqs();
    ASSERT_EQ(f.size(), 21);
    double sum = 3;
    for (int i = 0; i < 20; ++i)
        sum += 0.1;
    EXPECT_EQ(f.last(), sum);
    s->setValue(0);
    EXPECT_EQ(w->collectFreqs(), QList<double>{3});

    // Proposed steps for each range, for example 1 to 50 with 0.5 and 3 to 12.8 with 0.1.
    struct Case {
        double a, b, step;
    } cases[] = {{1, 100, 1.011}, {1, 50, 0.5}, {3, 12.8, 0.1}, {1, 1.098, 0.002}};
    for (const Case& k : cases) {
        a->setValue(k.a);
        b->setValue(k.b);
        EXPECT_NEAR(w->stepForMaxFreqs(), k.step, 1e-12) << k.a << ".." << k.b;
    }
}

// 1..16 at 0.1 gives 151 frequencies, above the 99 the note states, so the note turns #ff6b6b. The
// "chunk" link ticks split and changes the note. The "step" link brings the list to 99 or fewer.
TEST_F(Wizard, TooManyFrequenciesShowTheRedNoteWhoseLinksMendIt)
{
    c<QRadioButton>("freqRange")->setChecked(true);
    c<QDoubleSpinBox>("freqStart")->setValue(1);
    c<QDoubleSpinBox>("freqEnd")->setValue(16);
    c<QDoubleSpinBox>("freqStep")->setValue(0.1);
    EXPECT_EQ(w->currentProject().freqs.size(), 151);
    auto* note = c<QLabel>("freqInfo");
    EXPECT_TRUE(note->text().contains("151 frequencies — no more than 99"));
    EXPECT_EQ(note->styleSheet(), "color:#ff6b6b;");
    emit note->linkActivated("chunk");
    EXPECT_TRUE(c<QCheckBox>("split")->isChecked());
    EXPECT_TRUE(w->currentProject().split);
    EXPECT_TRUE(note->text().startsWith("151 points"));
    emit note->linkActivated("step");
    EXPECT_LE(w->currentProject().freqs.size(), 99);
}

// The step is set before the end, so setting the end produces the huge range, which is cut at
// kMaxRangeFreqs; the note says 10000.
TEST_F(Wizard, AnEndlessRangeIsCutWithANote)
{
    c<QRadioButton>("freqRange")->setChecked(true);
    c<QDoubleSpinBox>("freqStart")->setValue(1);
    c<QDoubleSpinBox>("freqStep")->setValue(0.001);
    c<QDoubleSpinBox>("freqEnd")->setValue(99999);
    EXPECT_EQ(w->currentProject().freqs.size(), MainWindow::kMaxRangeFreqs);
    EXPECT_TRUE(c<QLabel>("freqInfo")->text().contains("cut at its first 10000 frequencies"));
}

// Both windows follow the run time: 50 gives 37.5..50, 8 gives 5..8 and 2 gives 0..2. Each case
// reloads a project with time 115, so every case starts from the same state.
TEST_F(Wizard, WindowsFollowTheRunTime)
{
    struct Case {
        double time, start, end;
    } cases[] = {{50, 37.5, 50}, {8, 5, 8}, {2, 0, 2}};
    for (const Case& k : cases) {
        quz::Project p;
        p.time = 115;
        w->setProject(p);
        c<QDoubleSpinBox>("timeMax")->setValue(k.time);
        const quz::Project& q = w->currentProject();
        EXPECT_EQ(q.sTMin, k.start);
        EXPECT_EQ(q.sTMax, k.end);
        EXPECT_EQ(q.patternTMin, k.start);
        EXPECT_EQ(q.patternTMax, k.end);
        EXPECT_EQ(c<QDoubleSpinBox>("sTmax")->value(), k.end);
    }
}

// Values that the form cannot show exactly stay as read until the user edits that very field.
TEST_F(Wizard, AnUnrelatedKeystrokeRewritesNoLoadedValue)
{
    // These values have more decimals than the boxes show, and the 500 per task is shown as 99.
    // Editing the name and topology rewrites none of them.
    quz::Project p;
    p.freqs = {1, 4.0 / 3, 5.0 / 3, 2};
    p.delta = 0.12345;
    p.time = 12.34567;
    p.sTMin = 1.23456;
    p.sTMax = 12.34567;
    p.patternTMin = 2.34567;
    p.patternTMax = 11.11111;
    p.freqsPerTask = 500;
    p.kernel = quz::Kernel(7);
    w->setProject(p);
    EXPECT_EQ(c<QSpinBox>("freqsPerTask")->value(), 99);
    c<QLineEdit>("taskName")->setText("renamed");
    c<QCheckBox>("topology")->setChecked(false);
    const quz::Project& q = w->currentProject();
    EXPECT_EQ(q.name, "renamed");
    EXPECT_EQ(q.freqs, p.freqs);
    EXPECT_EQ(q.delta, 0.12345);
    EXPECT_EQ(q.time, 12.34567);
    EXPECT_EQ(q.sTMin, 1.23456);
    EXPECT_EQ(q.patternTMax, 11.11111);
    EXPECT_EQ(q.freqsPerTask, 500);
    EXPECT_EQ(q.kernel, 7);

    // Touching the grid of the range replaces the list by the grid the form shows.
    c<QDoubleSpinBox>("freqStep")->setValue(0.25);
    // A step of 0.25 rebuilds 1..2 as five values.
    EXPECT_EQ(w->currentProject().freqs, (QList<double>{1, 1.25, 1.5, 1.75, 2}));
    c<QDoubleSpinBox>("delta")->setValue(0.5);
    EXPECT_EQ(w->currentProject().delta, 0.5);
}

// A keystroke in the form makes no signal file: a tone comb over a long run is a 15 MB text that
// took a second to make, each time. The check page makes it when it is shown.
TEST_F(Wizard, TypingInTheFormMakesNoSignalFile)
{
    // The port takes its signal from a tone comb waveshape, so showing the check page builds a
    // signal file text.
    quz::Project p = uitest::drawnProject();
    quz::Port& feed = p.ports[0];
    feed.signal.source = 1;
    feed.wave.kind = quz::ToneComb;
    feed.wave.f1 = 3;
    feed.wave.f2 = 5;
    feed.wave.dur = 20;
    p.freqs = {4};
    p.time = 100;
    w->setProject(p);
    // Section 0 is shown while typing, so the check page is not open during the keystrokes.
    w->onSectionChanged(0);
    auto* time = c<QDoubleSpinBox>("timeMax");
    auto* name = c<QLineEdit>("taskName");
    const qint64 before = quz::signalTextsMade();
    time->selectAll();
    QTest::keyClicks(time, "1300");
    name->selectAll();
    QTest::keyClicks(name, "comb");
    // Typing 1300 and "comb" builds no signal text; showing section 4 builds exactly one, named
    // comb_in1.sig.
    EXPECT_EQ(quz::signalTextsMade() - before, 0);
    EXPECT_EQ(w->currentProject().time, 1300);
    EXPECT_EQ(w->currentProject().name, "comb");
    w->onSectionChanged(4);
    EXPECT_EQ(quz::signalTextsMade() - before, 1);
    EXPECT_TRUE(c<QPlainTextEdit>("summaryText")->toPlainText().contains("  comb_in1.sig — incident wave, "));
}

TEST_F(Wizard, CheckPageShowsTheLaunchLineAndThePreview)
{
    // The launch line quotes the kernel path beside the application and "task.quz" with -Arb;
    // ticking timeKey appends -Time.
    w->onSectionChanged(4);
    auto* summary = c<QPlainTextEdit>("summaryText");
    auto* preview = c<QPlainTextEdit>("previewText");
    // The kernel by its path beside the designer: the line runs as printed in the task's folder.
    const QString kernel = QCoreApplication::applicationDirPath() + "/lamvex_h";
    EXPECT_TRUE(summary->toPlainText().contains("\nLAUNCH:\n  \"" + kernel + "\" \"task.quz\" -Arb\n"));
    c<QCheckBox>("timeKey")->setChecked(true);
    EXPECT_TRUE(summary->toPlainText().contains("\n  \"" + kernel + "\" \"task.quz\" -Arb -Time\n"));
    // The check box names the key as the launch line has it.
    EXPECT_EQ(c<QCheckBox>("timeKey")->text(), "Measure the run time (-Time key)");
    EXPECT_TRUE(summary->toPlainText().contains("task.timing_*.txt — run time report (-Time key)"));
    EXPECT_TRUE(summary->toPlainText().contains("File type: ordinary, one #STEP"));
    // The default task has no ports: the check fails and the preview waits for the fix.
    if (!quz::validate(w->currentProject()).errors.isEmpty()) {
        EXPECT_EQ(preview->toPlainText(), "Fix the errors — then the file will be shown.");
        EXPECT_FALSE(c<QPushButton>("btnGenerate")->isEnabled());
        EXPECT_TRUE(w->findChild<QListWidget*>("issueList")->item(0)->text().startsWith("Error: "));
    }
}

// A task bigger than the computer's memory is told in the issue list and on the check page,
// with the amount missing; on a computer with room for it nothing is said.
TEST_F(Wizard, TheCheckWarnsOfARunBiggerThanTheMachinesMemory)
{
    // A 1000 × 1000 box at a step of 0.05 needs more than 8 GiB, measured from gridBytes plus
    // patternBytes.
    const double gib = 1073741824.0;
    quz::Project p;
    p.box = {0, 1000, 0, 1000};
    p.delta = 0.05;
    const quz::RamEstimate e = quz::ramEstimate(p, 4 * gib);
    const double need = e.gridBytes + e.patternBytes;
    ASSERT_GT(need, 8 * gib);
    const QString warning = QString("the run needs about %1 of RAM — %2 more than this computer has in total (8.0 GB)")
                                .arg(quz::formatBytes(need), quz::formatBytes(need - 8 * gib));
    // Collects the issue list before switching to section 4, then checks both the issue list and
    // the summary for the same text.
    const auto told = [&] {
        QStringList issues;
        auto* list = w->findChild<QListWidget*>("issueList");
        for (int i = 0; i < list->count(); ++i)
            issues << list->item(i)->text();
        w->onSectionChanged(4);
        return QList<bool>{issues.join('\n').contains("Warning: " + warning),
                           c<QPlainTextEdit>("summaryText")->toPlainText().contains("  - " + warning)};
    };
    {
        // Machine sets the memory the window sees for its scope. The 8 GiB machine shows the
        // warning in both places.
        const uitest::Machine small(8 * gib);
        w->setProject(p);
        EXPECT_EQ(told(), (QList<bool>{true, true}));
    }
    {
        // With four times the need and after refreshAll, no warning remains.
        const uitest::Machine big(4 * need);
        w->refreshAll();
        EXPECT_FALSE(c<QPlainTextEdit>("summaryText")->toPlainText().contains("more than this computer has"));
    }
}

// Back starts disabled. Four Next clicks reach step 4, the last, where Next is disabled. Back
// returns to 3, and the step list's current item stores 3 under UserRole.
TEST_F(Wizard, NavigationRunsThroughTheStepList)
{
    auto* back = c<QPushButton>("btnBack");
    auto* next = c<QPushButton>("btnNext");
    EXPECT_FALSE(back->isEnabled());
    for (int i = 0; i < 4; ++i)
        next->click();
    EXPECT_EQ(w->currentStep(), 4);
    EXPECT_FALSE(next->isEnabled());
    back->click();
    EXPECT_EQ(w->currentStep(), 3);
    EXPECT_EQ(w->findChild<QTreeWidget*>("stepList")->currentItem()->data(0, Qt::UserRole).toInt(), 3);
}

}  // namespace

namespace {

// With errors present, onGenerate shows a single "Cannot create the file" dialog and never asks
// for a folder, so the folder stays empty.
TEST_F(Wizard, GenerateRefusesATaskWithErrorsBeforeAskingForAFolder)
{
    ASSERT_FALSE(quz::validate(w->currentProject()).errors.isEmpty());  // no ports yet
    uitest::Script s;
    s.click("Close");
    w->onGenerate();
    ASSERT_EQ(s.seen.size(), 1);
    EXPECT_EQ(s.seen[0].title, "Cannot create the file");
    EXPECT_TRUE(s.fileTitles.isEmpty());
    EXPECT_TRUE(w->folder().isEmpty());
}

}  // namespace
