// The file maker. Its permittivity tab: the formula over its grid, the written file read back node
// for node, the refusals, and the bound on the grid it evaluates. Its signal tab: rows by waveform,
// tables taken from waveforms, typed and loaded, files saved and read back, and the refusals.
#include "dtheme.h"
#include "file_maker.h"
#include "project_diff.h"
#include "editors.h"
#include "seams.h"
#include "sigfile.h"
#include "signal_preview.h"
#include "test_folders.h"
#include "theme.h"
#include "ui_fixtures.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Fixture for the permittivity tab: each test builds its own FileMakerDialog over a fresh Project,
// so nothing carries over from one test to the next.
class EpsMaker : public ::testing::Test {
protected:
    // Runs before every test, so each dialog is created after the application exists and after the
    // language is set.
    void SetUp() override
    {
        uitest::app();
        // The tests compare visible texts word for word, so every dialog has to be built with
        // English texts.
        quz::setEnglish(true);
    }
};

// Reads the text of the named QLabel. It serves both tabs, and the lookup goes through
// uitest::child by object name.
QString text(QWidget* w, const char* name) { return uitest::child<QLabel>(w, name)->text(); }

// A default Project gives 81 x 81 nodes, 80 mm from -40 mm in each direction: 80 / 1 mm + 1 = 81
// per side, 81 × 81 = 6561.
TEST_F(EpsMaker, TheDefaultLensOverItsGrid)
{
    quz::Project p;
    FileMakerDialog d(p, nullptr);
    EXPECT_EQ(text(&d, "epsSummary"), "Grid 81 x 81 = 6561 nodes · domain 80 mm x 80 mm from (-40 mm; -40 mm) · eps "
                                      "from 1.001 to 3 · file about 77.1 KB");
    // This status colour is the one shown while the formula is accepted. RefusalsAndTheGridBound
    // checks the colour shown on refusal.
    EXPECT_EQ(uitest::child<QLabel>(&d, "epsStatus")->styleSheet(), "color:#5ce08a");
    // eps falling to -1 in the middle.
    uitest::child<QLineEdit>(&d, "epsFormula")->setText("1-2*exp(-(r/20)*(r/20))");
    // Once eps reaches zero or below anywhere on the grid, the status refuses the formula. That
    // check covers every node, not only the centre.
    EXPECT_TRUE(text(&d, "epsStatus").startsWith("Somewhere eps is not greater than zero"));
}

// Saves a constant file, opens it again and saves it once more. It then checks that the copy
// matches the first file byte for byte, and that leaving file mode goes back to the formula over
// the file's grid.
TEST_F(EpsMaker, AConstantFileReadsBackWithItsWeightsAndRewritesIdentically)
{
    qortest::TempDir dir;
    quz::Project p;
    FileMakerDialog d(p, nullptr);
    uitest::child<QLineEdit>(&d, "epsFormula")->setText("2");
    // Only the x range is narrowed: x runs from -40 to -36 mm at 1 mm, giving 5 columns, while y
    // keeps its 81 rows. That is why the node counts below read 5 x 81 = 405.
    uitest::child<QDoubleSpinBox>(&d, "epsXTo")->setValue(-36);  // centred: 4 mm wide, 5 columns
    const QString first = dir.filePath("first.eps");
    const QString second = dir.filePath("second.eps");
    uitest::Script script;
    // The paths are handed out in order, one to each file dialog: save to first, open first, then
    // save to second.
    script.path(first).path(first).path(second);
    uitest::child<QPushButton>(&d, "saveEps")->click();
    ASSERT_EQ(script.seen.size(), 1);
    EXPECT_EQ(script.seen[0].title, "Done");
    // fileDirs records what each file dialog was offered. On the first save that is the default
    // name "lens" with the .eps suffix.
    EXPECT_EQ(script.fileDirs.value(0), "lens.eps");
    uitest::child<QPushButton>(&d, "openEps")->click();
    // After opening, the summary is worked out from the file and not from the formula. It reports
    // the file's own grid and its range of eps increments.
    EXPECT_TRUE(text(&d, "epsSummary").startsWith("FROM FILE · grid 5 x 81 = 405 nodes"));
    EXPECT_TRUE(text(&d, "epsSummary").endsWith("eps increment from 0.25 to 1")) << text(&d, "epsSummary").toStdString();
    EXPECT_EQ(text(&d, "opened"), "opened first.eps");
    // The formula plays no part in file mode.
    uitest::child<QLineEdit>(&d, "epsFormula")->setText("7");
    EXPECT_TRUE(text(&d, "epsSummary").startsWith("FROM FILE"));
    uitest::child<QPushButton>(&d, "saveEps")->click();
    // The file was saved from file mode after the formula changed to 7, so matching bytes show
    // that nothing from the formula got in.
    EXPECT_EQ(uitest::readBytes(second), uitest::readBytes(first));
    uitest::child<QPushButton>(&d, "backToFormula")->click();
    // Going back to formula mode keeps the grid taken from the file, 5 x 81, and evaluates the
    // formula typed while in file mode, so eps runs from 7 to 7.
    EXPECT_TRUE(text(&d, "epsSummary").startsWith("Grid 5 x 81 = 405 nodes"));
    EXPECT_TRUE(text(&d, "epsSummary").contains("eps from 7 to 7"));
}

// Opens the file maker and the calculator through the hooks on a copy of a drawn project, and
// closes both. The copy must then show no difference from the original.
TEST_F(EpsMaker, TheWizardsCommandsLeaveTheTaskAsItWas)
{
    quz::editors::registerEditors();
    // Hooks are replaced by registerEditors. The guard puts them back when the test ends, so later
    // tests see the hooks as they were.
    const uitest::HooksReset unhook;
    const quz::Project p = uitest::drawnProject();
    quz::Project copy = p;
    {
        uitest::Script script;
        // One "Close" answer for each of the two windows. The count of 2 shows that each window
        // opened exactly once.
        script.click("Close").click("Close");
        quz::seams::hooks().fileMaker(nullptr, copy);
        quz::seams::hooks().calculator(nullptr);
        EXPECT_EQ(script.seen.size(), 2);
    }
    // An empty list from projectDiff means the project did not change in any field.
    EXPECT_EQ(roundtrip::projectDiff(p, copy), QStringList());
}

TEST_F(EpsMaker, RefusalsAndTheGridBound)
{
    qortest::TempDir dir;
    quz::Project p;
    FileMakerDialog d(p, nullptr);
    // "freq" is not a name the formula can use, so the status reports a formula error and switches
    // to the refusal colour.
    uitest::child<QLineEdit>(&d, "epsFormula")->setText("1 + freq");
    EXPECT_TRUE(text(&d, "epsStatus").startsWith("Formula: ")) << text(&d, "epsStatus").toStdString();
    EXPECT_EQ(uitest::child<QLabel>(&d, "epsStatus")->styleSheet(), "color:#ff6b6b");
    {
        uitest::Script script;
        uitest::child<QPushButton>(&d, "saveEps")->click();
        ASSERT_EQ(script.seen.size(), 1);
        EXPECT_EQ(script.seen[0].title, "Formula cannot be evaluated");
        // The refusal comes before the file dialog: no file dialog title was recorded.
        EXPECT_TRUE(script.fileTitles.isEmpty());
    }
    // A step that would make 640 million nodes is refused before anything is evaluated.
    uitest::child<QLineEdit>(&d, "epsFormula")->setText("2");
    // Shrinking the step to 0.0001 mm makes the grid too large, and the bound is checked before
    // any node is evaluated. The status says so even though the formula "2" is valid.
    uitest::child<QDoubleSpinBox>(&d, "epsDelta")->setValue(0.0001);
    EXPECT_TRUE(text(&d, "epsStatus").contains("exceeds the limit")) << text(&d, "epsStatus").toStdString();
    {
        uitest::Script script;
        uitest::child<QPushButton>(&d, "saveEps")->click();
        // Saving at this step is refused with the same box as an invalid formula.
        ASSERT_EQ(script.seen.size(), 1);
        EXPECT_EQ(script.seen[0].title, "Formula cannot be evaluated");
    }
    // A file that is not a distribution file.
    const QString junk = dir.filePath("junk.eps");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A single line of text that is not a distribution file.
    f.write("hello\n");
    f.close();
    uitest::Script script;
    script.path(junk);
    uitest::child<QPushButton>(&d, "openEps")->click();
    ASSERT_EQ(script.seen.size(), 1);
    EXPECT_EQ(script.seen[0].title, "Not recognized");
    // The refused file leaves the name field at its default "lens". Only a file that is recognised
    // would change it.
    EXPECT_EQ(uitest::child<QLineEdit>(&d, "epsName")->text(), "lens");
}

}  // namespace

// ---- The signal tab ----

namespace {

// Fixture for the signal tab. It holds its own temporary folder and dialog, and the helpers always
// look through dialog.get(), so a test that replaces the dialog can go on using them.
class SigMaker : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::app();
        quz::setEnglish(true);
        // qortest::TempDir is stored through a QTemporaryDir pointer. The folder and its files are
        // removed when the fixture is destroyed.
        dir.reset(new qortest::TempDir);
        quz::Project p;
        dialog.reset(new FileMakerDialog(p, nullptr));
    }
    QWidget* d() { return dialog.get(); }
    SignalGallery* gallery() { return uitest::child<SignalGallery>(d(), "sigGallery"); }
    QTableWidget* table() { return uitest::child<QTableWidget>(d(), "sigTable"); }
    void click(const char* name) { uitest::child<QPushButton>(d(), name)->click(); }
    QString label(const char* name) { return text(d(), name); }
    double value(const char* name) { return uitest::child<QDoubleSpinBox>(d(), name)->value(); }
    void setValue(const char* name, double v) { uitest::child<QDoubleSpinBox>(d(), name)->setValue(v); }
    // Writes raw bytes to a file in the temporary folder and returns its path. The QFile closes
    // itself at the end of the function, so the bytes are on disk before the path is used.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir->filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Every waveform field as one line, to compare two dialogs.
    QString fields()
    {
        // The first entry is the selected waveform, as a number.
        QStringList parts{QString::number(int(gallery()->current()))};
        for (const char* name : {"waveAmp", "waveStart", "waveDuration", "waveF1", "waveF2", "waveTau", "waveRise", "waveFall"})
            parts << QString::number(value(name), 'g', 17);
        for (const char* name : {"waveTones", "wavePeriods"})
            parts << QString::number(uitest::child<QSpinBox>(d(), name)->value());
        parts << uitest::child<QLineEdit>(d(), "waveFormula")->text();
        return parts.join(' ');
    }
    // Reads the table as (time, amplitude) pairs in row order. Every row must have both cells
    // filled in, or item() returns null.
    QList<QPointF> rows()
    {
        QList<QPointF> out;
        for (int r = 0; r < table()->rowCount(); ++r)
            out << QPointF(table()->item(r, 0)->text().toDouble(), table()->item(r, 1)->text().toDouble());
        return out;
    }
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<FileMakerDialog> dialog;
};

TEST_F(SigMaker, TheFrameHoldsTheSignalTabFirst)
{
    EXPECT_EQ(d()->windowTitle(), "Auxiliary files");
    // The frame has two tabs, and the signal tab, index 0, is selected when it opens.
    EXPECT_GE(d()->minimumWidth(), 880);
    auto* tabs = d()->findChild<QTabWidget*>();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Signal file (.sig)");
    EXPECT_EQ(tabs->tabText(1), "Distribution file (.eps)");
    EXPECT_EQ(tabs->currentIndex(), 0);
    // A task without a grid step or run time still gives the tabs usable values.
    quz::Project empty;
    // A zero step and a zero run time must not reach the spin boxes. Both tabs fall back to a 1 mm
    // step, and the signal tab to 40 ns.
    empty.delta = 0;
    empty.time = 0;
    FileMakerDialog other(empty, nullptr);
    EXPECT_EQ(uitest::child<QDoubleSpinBox>(&other, "sigDelta")->value(), 1);
    EXPECT_EQ(uitest::child<QDoubleSpinBox>(&other, "sigTime")->value(), 40);
    EXPECT_EQ(uitest::child<QDoubleSpinBox>(&other, "epsDelta")->value(), 1);
}

TEST_F(SigMaker, RowsFollowTheWaveform)
{
    // For each waveform, the field keys that should be visible, in the order of rowsByName, and
    // the label expected on the frequency field, where it has one.
    struct Case {
        quz::Waveform form;
        const char* rows;
        const char* f1Label;
    };
    const Case cases[] = {
        {quz::ToneComb, "dur f1 f2 tones", "Lower frequency:"},
        {quz::Chirp, "dur f1 f2", "Lower frequency:"},
        {quz::SineBurst, "f1 periods", "Carrier:"},
        {quz::RfPulse, "f1 tau", "Carrier:"},
        {quz::VideoPulse, "tau", nullptr},
        {quz::Monocycle, "tau", nullptr},
        {quz::Trapezoid, "dur rise fall", nullptr},
        {quz::Sawtooth, "dur f1", "Repetition rate:"},
        {quz::Triangle, "dur f1", "Repetition rate:"},
        {quz::SquareWave, "dur f1", "Repetition rate:"},
        {quz::CustomFormula, "dur formula", nullptr},
        {quz::CustomTable, "table", nullptr},
    };
    // Maps each short key to the object name of its field in the form. The table group counts as
    // one field.
    const std::pair<const char*, const char*> rowsByName[] = {
        {"dur", "waveDuration"}, {"f1", "waveF1"},     {"f2", "waveF2"},     {"tones", "waveTones"},
        {"periods", "wavePeriods"}, {"tau", "waveTau"}, {"rise", "waveRise"}, {"fall", "waveFall"},
        {"formula", "waveFormula"}, {"table", "sigTableGroup"}};
    auto* form = qobject_cast<QFormLayout*>(uitest::child<QWidget>(d(), "waveParams")->layout());
    ASSERT_NE(form, nullptr);
    for (const Case& c : cases) {
        gallery()->setCurrent(c.form);
        QStringList shown;
        for (const auto& [key, name] : rowsByName) {
            QWidget* field = uitest::child<QWidget>(d(), name);
            // isHidden is used rather than isVisible because the dialog is never shown, and
            // isVisible would be false for every field.
            if (!field->isHidden())
                shown << key;
            // Fields without a label in the form are skipped. Any field that does have one must be
            // hidden or shown together with it.
            if (QWidget* l = form->labelForField(field)) {
                EXPECT_EQ(l->isHidden(), field->isHidden()) << name << " of waveform " << int(c.form);
            }
        }
        EXPECT_EQ(shown.join(' '), c.rows) << "waveform " << int(c.form);
        // Amplitude and start are shown for every waveform, including the two custom ones.
        EXPECT_FALSE(uitest::child<QWidget>(d(), "waveAmp")->isHidden());
        EXPECT_FALSE(uitest::child<QWidget>(d(), "waveStart")->isHidden());
        if (c.f1Label) {
            EXPECT_EQ(qobject_cast<QLabel*>(form->labelForField(uitest::child<QWidget>(d(), "waveF1")))->text(), c.f1Label);
        }
    }
}

// With Δ = 1 mm, c = 299.792458 mm/ns: kernel step = 1/(299.792458·√2) ≈ 0.002359 ns. Halved, it
// is ≈ 0.0011795 ns. 40 / 0.0011795 ≈ 33917, so the floor plus the starting point gives 33918
// points.
TEST_F(SigMaker, TheSummaryCountsHalfKernelSteps)
{
    // The default comb, 0…40 ns over DELTA 1 mm: the kernel's Courant step DELTA/(c·√2), written twice as often.
    const double kernelStep = 1 / (299.792458 * std::sqrt(2.0));
    const int count = int(40 / (kernelStep / 2)) + 1;
    EXPECT_EQ(count, 33918);
    EXPECT_TRUE(label("sigSummary").startsWith(QString("write step 0.00118 ns (kernel step 0.00236 ns) · %1 points, about "
                                                       "795.0 KB · band 3…4.8 GHz · matching FREQ 3.9 GHz · peak ")
                                                   .arg(count)))
        << label("sigSummary").toStdString();
    EXPECT_EQ(label("sigWarnings"), "");
    // A 20 ns run time is shorter than the 40 ns default signal, which brings up the warning in
    // the warning colour.
    setValue("sigTime", 20);
    EXPECT_EQ(label("sigWarnings"), "The signal is longer than the run time: the tail will be cut off.");
    EXPECT_EQ(uitest::child<QLabel>(d(), "sigWarnings")->styleSheet(), "color:#e3b341");
    // The custom formula starts out empty, so the warning gets a request for a(t) added after the
    // run-time warning.
    gallery()->setCurrent(quz::CustomFormula);
    EXPECT_TRUE(label("sigWarnings").endsWith(" Enter the formula a(t)."));
}

TEST_F(SigMaker, TakeFromWaveformSamplesTheShape)
{
    {
        uitest::Script script;
        click("tableFromShape");
        // Taking the table from the default comb shows no message box.
        EXPECT_TRUE(script.seen.isEmpty());
    }
    // 20 samples per period of the top tone: ceil(40 ns × 4.8 GHz × 20) intervals.
    ASSERT_EQ(table()->rowCount(), 3841);
    EXPECT_EQ(gallery()->current(), quz::CustomTable);
    EXPECT_FALSE(uitest::child<QWidget>(d(), "sigTableGroup")->isHidden());
    EXPECT_EQ(table()->item(0, 0)->text(), "0");
    EXPECT_EQ(table()->item(1, 0)->text(), "0.010417");
    EXPECT_EQ(table()->item(3840, 0)->text(), "40");
    EXPECT_TRUE(label("tableInfo").startsWith("3841 points, 0…40 ns."));
    // The comb's ten tones go with the table into the #FREQ line.
    EXPECT_TRUE(label("tableInfo").endsWith(" Tones in the #FREQ line: 10.")) << label("tableInfo").toStdString();
    // The comb's tones give the table its band.
    EXPECT_TRUE(label("sigSummary").contains("band 3…4.8 GHz · matching FREQ 3.9 GHz"));
    {
        // With the custom table already selected there is no waveform to sample. The refusal
        // leaves all 3841 rows in place.
        uitest::Script script;
        click("tableFromShape");
        ASSERT_EQ(script.seen.size(), 1);
        EXPECT_EQ(script.seen[0].title, "Select a waveform");
        EXPECT_EQ(table()->rowCount(), 3841);
    }
    // Another waveform hides the points; the custom table brings them back.
    gallery()->setCurrent(quz::Chirp);
    EXPECT_TRUE(uitest::child<QWidget>(d(), "sigTableGroup")->isHidden());
    gallery()->setCurrent(quz::CustomTable);
    EXPECT_TRUE(label("tableInfo").startsWith("3841 points"));
    // A formula has no band: 400 intervals.
    gallery()->setCurrent(quz::CustomFormula);
    uitest::child<QLineEdit>(d(), "waveFormula")->setText("sin(t)");
    click("tableFromShape");
    // A formula gives no top frequency, so it falls back to 400 intervals over 0…40 ns. That puts
    // the last row at t = 40, with the value sin(40).
    EXPECT_EQ(table()->rowCount(), 401);
    EXPECT_NEAR(table()->item(400, 1)->text().toDouble(), std::sin(40.0), 1e-9);
    EXPECT_FALSE(label("tableInfo").contains("#FREQ"));
}

TEST_F(SigMaker, AWideCombIsCoarsenedToTheTableLimit)
{
    // Raising the top tone to 100 GHz needs 40 × 100 × 20 = 80000 intervals. The table is held to
    // 50000 intervals, 50001 rows, with a box telling the user so.
    setValue("waveF2", 100);
    uitest::Script script;
    click("tableFromShape");
    EXPECT_EQ(table()->rowCount(), 50001);
    ASSERT_EQ(script.seen.size(), 1);
    EXPECT_EQ(script.seen[0].title, "Table coarsened");
    EXPECT_TRUE(script.seen[0].text.startsWith("To reproduce the waveform exactly, 80000 rows would be needed — the "
                                               "table cannot hold that many, 50000 taken."))
        << script.seen[0].text.toStdString();
}

TEST_F(SigMaker, TypedRowsAndClear)
{
    // The table comes from the comb, so the tones kept through Clear are the comb's ten.
    click("tableFromShape");  // the comb's ten tones stay through Clear
    click("clearTable");
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_TRUE(label("tableInfo").startsWith("No points."));
    // An empty custom table is flagged in the warning label as well as in tableInfo.
    EXPECT_EQ(label("sigWarnings"), "For a custom table you need to load points.");
    for (int i = 0; i < 4; ++i)
        click("addRow");
    ASSERT_EQ(table()->rowCount(), 4);
    // Added rows start at time 0, so four of them count as four points spanning 0…0 ns.
    EXPECT_TRUE(label("tableInfo").startsWith("4 points, 0…0 ns."));
    // A comma is read as a decimal point and spaces are trimmed. A non-numeric time or an empty
    // amplitude drops that row, so only (2.5, 1) and (1, 0.5) count.
    const char* typed[4][2] = {{"2,5", "1"}, {"abc", "3"}, {" 1 ", "0,5"}, {"3", ""}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            table()->item(r, c)->setText(typed[r][c]);
    // Rows out of time order stay so on screen; the list behind them is in time order.
    EXPECT_EQ(table()->item(0, 0)->text(), "2,5");
    EXPECT_TRUE(label("tableInfo").startsWith("2 points, 1…2.5 ns.")) << label("tableInfo").toStdString();
    EXPECT_TRUE(label("tableInfo").endsWith(" Tones in the #FREQ line: 10."));
    // A new row goes below the current one.
    table()->setCurrentCell(0, 0);
    // The new row takes index 1, below current row 0, with time 0. That adds a third valid point
    // and stretches the span to 0…2.5 ns.
    click("addRow");
    EXPECT_EQ(table()->item(1, 0)->text(), "0");
    EXPECT_EQ(table()->item(2, 0)->text(), "abc");
    EXPECT_TRUE(label("tableInfo").startsWith("3 points, 0…2.5 ns."));
    // Removing the added row leaves the two typed points again.
    click("deleteRow");
    EXPECT_TRUE(label("tableInfo").startsWith("2 points, 1…2.5 ns."));

    const QString path = dir->filePath("typed.sig");
    uitest::Script script;
    script.path(path);
    click("saveSig");
    const QString saved = QString::fromLatin1(uitest::readBytes(path));
    // The saved file still carries the ten comb tones in its #FREQ line.
    EXPECT_EQ(quz::parseSigTones(saved).size(), 10);
    // The signal between the typed points: 0.5 at 1 ns rising to 1 at 2.5 ns.
    const QList<QPointF> samples = quz::parseSigPoints(saved);
    ASSERT_GT(samples.size(), 100);
    EXPECT_NEAR(samples.first().x(), 1, 1e-9);
    EXPECT_NEAR(samples.first().y(), 0.5, 1e-9);
    // The saved samples follow the straight line between the two points: slope (1 − 0.5) / (2.5 −
    // 1) = 1/3, so a = 0.5 + (t − 1)/3.
    for (const QPointF& s : samples)
        EXPECT_NEAR(s.y(), 0.5 + (s.x() - 1) / 3, 1e-6);
}

// Sets every waveform field away from its default, saves the comb, and opens it in a new dialog.
// The fields must come back identical, and the table must come back empty.
TEST_F(SigMaker, ACombSavedAndReopenedComesBackWhole)
{
    uitest::child<QLineEdit>(d(), "sigName")->setText("comb1");
    setValue("waveAmp", 2.5);
    setValue("waveStart", 1.5);
    setValue("waveDuration", 12);
    setValue("waveF1", 2.2);
    setValue("waveF2", 5.5);
    uitest::child<QSpinBox>(d(), "waveTones")->setValue(7);
    uitest::child<QSpinBox>(d(), "wavePeriods")->setValue(3);
    setValue("waveTau", 0.35);
    setValue("waveRise", 0.1);
    setValue("waveFall", 0.2);
    const QString before = fields();
    const QString path = dir->filePath("comb1.sig");
    {
        uitest::Script script;
        script.path(path);
        click("saveSig");
        // The save dialog is offered the name field plus the .sig suffix.
        EXPECT_EQ(script.fileDirs.value(0), "comb1.sig");
        ASSERT_EQ(script.seen.size(), 1);
        EXPECT_EQ(script.seen[0].title, "Done");
        EXPECT_TRUE(script.seen[0].text.startsWith("File comb1.sig written ("));
        // The Done box tells the user what the simulation input needs: the name in brackets,
        // [comb1].
        EXPECT_TRUE(script.seen[0].text.contains("must have [comb1] in place"));
    }
    const QByteArray bytes = uitest::readBytes(path);
    // Lines end in a bare newline, with no carriage return.
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_EQ(quz::parseSigTones(QString::fromLatin1(bytes)).size(), 7);

    // A fresh dialog holding points of its own: the comb's file replaces the fields and empties both lists.
    quz::Project p;
    // Replacing the dialog also changes the target of the fixture's helpers. The table is filled
    // first, so that opening the file has to empty it.
    dialog.reset(new FileMakerDialog(p, nullptr));
    click("tableFromShape");
    ASSERT_NE(fields(), before);
    uitest::Script script;
    script.path(path);
    click("openSig");
    ASSERT_EQ(script.seen.size(), 1);
    EXPECT_EQ(script.seen[0].title, "Opened");
    EXPECT_TRUE(script.seen[0].text.contains("waveform “Tone comb”"));
    // The waveform choice and every field match what was saved, down to the last bit of each
    // double.
    EXPECT_EQ(fields(), before);
    EXPECT_EQ(uitest::child<QLineEdit>(d(), "sigName")->text(), "comb1");
    EXPECT_TRUE(label("tableInfo").startsWith("No points."));
    EXPECT_EQ(table()->rowCount(), 0);
}

TEST_F(SigMaker, ACustomTableSavedAndReopenedKeepsItsCurveAndTones)
{
    // A foreign table out of time order, with three tones.
    const QString source = write("bumps.csv", "! a foreign table\n#FREQ 1.5 2 2.5\n2;-1\n0;0\n1;1\n3;0\n");
    {
        uitest::Script script;
        script.path(source);
        click("tableFromFile");
        EXPECT_TRUE(script.seen.isEmpty());
    }
    const QList<QPointF> original = rows();
    // Loading from a file sorts the rows by time.
    ASSERT_EQ(original, (QList<QPointF>{{0, 0}, {1, 1}, {2, -1}, {3, 0}}));
    // Loading a table from a file leaves the name field alone, while opening a .sig file
    // (ForeignFiles) takes its name from the file.
    EXPECT_EQ(uitest::child<QLineEdit>(d(), "sigName")->text(), "signal");
    const QString path = dir->filePath("bumps.sig");
    {
        uitest::Script script;
        script.path(path);
        click("saveSig");
    }
    quz::Project p;
    dialog.reset(new FileMakerDialog(p, nullptr));
    uitest::Script script;
    script.path(path);
    click("openSig");
    ASSERT_EQ(script.seen.size(), 1);
    EXPECT_TRUE(script.seen[0].text.contains("“Custom table”"));
    EXPECT_EQ(gallery()->current(), quz::CustomTable);
    EXPECT_TRUE(label("tableInfo").endsWith(" Tones in the #FREQ line: 3."));
    EXPECT_TRUE(label("sigSummary").contains("band 1.5…2.5 GHz"));
    // The file holds the table's polyline at the write step: every row lies on it.
    const QList<QPointF> back = rows();
    // The reopened file is sampled at the write step, so 0…3 ns yields more than 2000 rows, and
    // the last one may fall just short of 3.
    ASSERT_GT(back.size(), 2000);
    EXPECT_NEAR(back.first().x(), 0, 1e-9);
    EXPECT_NEAR(back.last().x(), 3, 0.002);
    for (const QPointF& r : back) {
        const double t = r.x();
        // The piecewise-linear curve through (0,0), (1,1), (2,−1) and (3,0). Each reopened row
        // must lie on it.
        const double a = t < 1 ? t : t < 2 ? 1 - 2 * (t - 1) : -1 + (t - 2);
        ASSERT_NEAR(r.y(), a, 1e-6) << "t = " << t;
    }
}

TEST_F(SigMaker, ForeignFiles)
{
    // Points in time order in the table, whatever their order in the file; a service line below the data is data.
    const QString plain = write("probe.txt", "# t a\n0.5 2\n0.1 1\n! @QUZD-SIG kind=3\n0.3 3\n");
    {
        uitest::Script script;
        script.path(plain);
        click("openSig");
        ASSERT_EQ(script.seen.size(), 1);
        EXPECT_EQ(script.seen[0].title, "Opened");
        EXPECT_TRUE(script.seen[0].text.startsWith("File probe.txt has no service line"));
        EXPECT_TRUE(script.seen[0].text.contains("3 points read"));
    }
    // The three points come out in time order. The service-marked line does not add a fourth.
    EXPECT_EQ(rows(), (QList<QPointF>{{0.1, 1}, {0.3, 3}, {0.5, 2}}));
    EXPECT_EQ(gallery()->current(), quz::CustomTable);
    // The name field takes the file name without its suffix.
    EXPECT_EQ(uitest::child<QLineEdit>(d(), "sigName")->text(), "probe");

    // 120 tones: the warning and no "Opened" box; all tones stay in the list.
    QStringList many;
    for (int i = 1; i <= 120; ++i)
        many << QString::number(i);
    // A #FREQ line with 120 tones followed by two points.
    const QString toned = write("toned.sig", ("#FREQ " + many.join(' ') + "\n0 0\n1 1\n").toLatin1());
    {
        uitest::Script script;
        script.path(toned);
        click("openSig");
        ASSERT_EQ(script.seen.size(), 1);
        EXPECT_EQ(script.seen[0].title, "More than 99 tones");
    }
    // All 120 tones are kept in the list, and the info text says only 99 reach a saved file.
    EXPECT_TRUE(label("tableInfo").endsWith(" Tones in the #FREQ line: 120 — the first 99 go into the file."));

    // Too little to read, and no file at all: the tab keeps its points.
    const QString single = write("single.dat", "1 2\nthree four\n");
    uitest::Script script;
    // Three answers for three dialogs: open single.dat, open a path that does not exist, then load
    // single.dat as a table.
    script.path(single).path(dir->filePath("missing.sig")).path(single);
    click("openSig");
    click("openSig");
    click("tableFromFile");
    ASSERT_EQ(script.seen.size(), 3);
    EXPECT_EQ(script.seen[0].title, "Nothing to read");
    EXPECT_EQ(script.seen[1].title, "Cannot read");
    EXPECT_EQ(script.seen[2].title, "Empty");
    // Each refusal leaves in place the two points from toned.sig.
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(uitest::child<QLineEdit>(d(), "sigName")->text(), "single");
}

TEST_F(SigMaker, SavesThatCannotBeWrittenWriteNothing)
{
    // A Greek letter has no CP1251 code: refused before any file dialog.
    gallery()->setCurrent(quz::CustomFormula);
    // π has no code in CP1251, so the formula cannot be written in that encoding.
    uitest::child<QLineEdit>(d(), "waveFormula")->setText("sin(2*π*t)");
    {
        uitest::Script script;
        script.path(dir->filePath("greek.sig"));
        click("saveSig");
        ASSERT_EQ(script.seen.size(), 1);
        EXPECT_EQ(script.seen[0].title, "Wrong encoding");
        // No file dialog was opened and, as the next check confirms, no file was created.
        EXPECT_TRUE(script.fileTitles.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(dir->filePath("greek.sig")));
    // A target that cannot take the file is a failure, never "Done".
    uitest::child<QLineEdit>(d(), "waveFormula")->setText("sin(t)");
    uitest::Script script;
    // The target path is the folder itself, which cannot be opened as a file.
    script.path(dir->path());
    click("saveSig");
    ASSERT_EQ(script.seen.size(), 1);
    EXPECT_EQ(script.seen[0].title, "Write failed");
    // Nor is a file written through a link to another one.
    const QString theirs = dir->filePath("theirs.txt");
    QFile other(theirs);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("kept");
    other.close();
    // linked.sig is a symbolic link to another file. The script keeps its list of boxes, so the
    // new refusal is at index 1.
    ASSERT_TRUE(QFile::link(theirs, dir->filePath("linked.sig")));
    script.path(dir->filePath("linked.sig"));
    click("saveSig");
    ASSERT_EQ(script.seen.size(), 2);
    EXPECT_EQ(script.seen[1].title, "Write failed");
    EXPECT_EQ(script.seen[1].text, QString("'%1': a symbolic link to %2: a file is never written through a link")
                                       .arg(dir->filePath("linked.sig"), theirs));
    // The file behind the link is unchanged.
    EXPECT_EQ(uitest::readBytes(theirs), "kept");
}

// Inside the file maker opened through its hook, a table is taken from the waveform and the dialog
// is then closed with Escape. The project copy must still equal the original.
TEST_F(SigMaker, EscapeAfterWorkLeavesTheTaskAsItWas)
{
    quz::editors::registerEditors();
    const uitest::HooksReset unhook;
    const quz::Project p = uitest::drawnProject();
    quz::Project copy = p;
    {
        uitest::Script script;
        // onDialog runs on the dialog that the hook opens. The button is looked up by name, so the
        // click happens only if the dialog contains it.
        script.onDialog = [](QDialog* dlg) {
            if (auto* take = dlg->findChild<QPushButton*>("tableFromShape"))
                take->click();
            QTest::keyClick(dlg, Qt::Key_Escape);
        };
        quz::seams::hooks().fileMaker(nullptr, copy);
        // Exactly one dialog was opened.
        ASSERT_EQ(script.seen.size(), 1);
    }
    EXPECT_EQ(roundtrip::projectDiff(p, copy), QStringList());
}

// Pictures of the signal tab for a look by eye: the dialog as it opens and the whole scrolled
// tab. Runs only when QOR_RENDER_DIR names a folder (under xvfb-run, with the real fonts).
TEST(SigMakerPictures, ThreeWaveformsInBothLanguages)
{
    const QString out = uitest::renderFolder();
    if (out.isEmpty())
        GTEST_SKIP() << "QOR_RENDER_DIR is not set";
    // Two languages times three setups make six dialogs, each saved twice: as it opens, and with
    // the scrolled tab stretched to full height.
    for (const bool english : {true, false}) {
        uitest::speak(english);
        const QString lang = english ? "en" : "ru";
        for (const QString& form : {QString("comb"), QString("table"), QString("formula")}) {
            quz::Project p;
            FileMakerDialog d(p, nullptr);
            auto* gallery = d.findChild<SignalGallery*>("sigGallery");
            if (form == "table") {
                // A 4 GHz top tone over 6 ns keeps the table short enough to show.
                d.findChild<QDoubleSpinBox*>("waveF2")->setValue(4);
                d.findChild<QDoubleSpinBox*>("waveDuration")->setValue(6);
                d.findChild<QPushButton*>("tableFromShape")->click();
            } else if (form == "formula") {
                gallery->setCurrent(quz::CustomFormula);
                // A 20 ns run time brings up both warnings, the run-time one and the empty-formula
                // one, for the picture.
                d.findChild<QDoubleSpinBox*>("sigTime")->setValue(20);
            }
            d.show();
            // Lets the shown dialog lay out and paint before it is grabbed.
            QCoreApplication::processEvents();
            d.grab().save(out + "/" + lang + "_sig_" + form + ".png");
            QWidget* inner = d.findChild<QScrollArea*>()->widget();
            // The scroll area's inner widget is given the height of its size hint, so one grab
            // holds the whole tab instead of only the part in view.
            inner->resize(inner->width(), inner->sizeHint().height());
            QCoreApplication::processEvents();
            inner->grab().save(out + "/" + lang + "_sig_" + form + "_whole.png");
        }
    }
}

}  // namespace
