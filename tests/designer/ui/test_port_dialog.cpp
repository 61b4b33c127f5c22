// The port dialog: untouched and edited results, notes against the H10 cutoff formula, table
// loading, the side change, and the wizard's frequency write-back.
#include "editors.h"
#include "port_dialog.h"
#include "project_diff.h"
#include "seams.h"
#include "signal_preview.h"
#include "test_folders.h"
#include "ui_fixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>

#include <cmath>

namespace {

// Same fixture as the hook tests: the application, English texts, and all hooks reset after each
// test.
class PortDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::app();
        quz::setEnglish(true);
    }
    void TearDown() override { quz::seams::hooks() = quz::seams::Hooks(); }
};

QString text(QWidget* d, const char* name) { return uitest::child<QLabel>(d, name)->text(); }

// An active port with id 7 and signal source 1, carrying a tone comb from f1 to f2 over duration
// 20. Callers choose the aperture from..to and the band.
quz::Port filePort(double from, double to, double f1, double f2)
{
    quz::Port p;
    p.id = 7;
    p.name = "feed";
    p.from = from;
    p.to = to;
    p.active = true;
    p.signal.source = 1;
    p.wave.kind = quz::ToneComb;
    p.wave.f1 = f1;
    p.wave.f2 = f2;
    p.wave.dur = 20;
    return p;
}

// Compares field by field with exact equality, so any rounding that widgets add on the way shows
// up as a failure.
void expectSamePort(const quz::Port& a, const quz::Port& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.side, b.side);
    EXPECT_EQ(a.from, b.from);
    EXPECT_EQ(a.to, b.to);
    EXPECT_EQ(a.plane, b.plane);
    EXPECT_EQ(a.ownPlane, b.ownPlane);
    EXPECT_EQ(a.active, b.active);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.eps, b.eps);
    EXPECT_EQ(a.epsAuto, b.epsAuto);
    EXPECT_EQ(a.signal.source, b.signal.source);
    EXPECT_EQ(a.signal.kind, b.signal.kind);
    EXPECT_EQ(a.signal.amp, b.signal.amp);
    EXPECT_EQ(a.signal.phase, b.signal.phase);
    EXPECT_EQ(a.signal.center, b.signal.center);
    EXPECT_EQ(a.signal.dur, b.signal.dur);
    EXPECT_EQ(a.wave.kind, b.wave.kind);
    EXPECT_EQ(a.wave.f1, b.wave.f1);
    EXPECT_EQ(a.wave.f2, b.wave.f2);
    EXPECT_EQ(a.wave.dur, b.wave.dur);
    EXPECT_EQ(a.wave.width, b.wave.width);
    EXPECT_EQ(a.wave.toneCount, b.wave.toneCount);
    EXPECT_EQ(a.wave.table, b.wave.table);
    EXPECT_EQ(a.wave.tones, b.wave.tones);
    EXPECT_EQ(a.wave.expr, b.wave.expr);
    EXPECT_EQ(a.sigFile, b.sigFile);
}

TEST_F(PortDialogTest, AcceptingUntouchedGivesBackEveryPortExactly)
{
    const quz::Project project = uitest::drawnProject();
    QList<quz::Port> ports = project.ports;
    // Values with many digits, such as 10.00012345 and 2.123456789, would expose rounding by spin
    // boxes the user never touched.
    quz::Port odd = filePort(10.00012345, 33.3333333, 3.14159265, 4.71238898);
    odd.epsAuto = false;
    odd.eps = 2.123456789;
    odd.signal.phase = 0.123456789;
    odd.signal.kind = 1;
    odd.ownPlane = true;
    odd.plane = 12.5;
    odd.wave.table = {{0, 0}, {0.5, 1}, {1, 0}};
    odd.wave.tones = {3, 4};
    odd.sigFile = "feed_in";
    ports << odd;
    // Each port of the drawn project, plus the odd one, must come back unchanged from a dialog
    // that was built and read without any edit.
    for (const quz::Port& p : ports) {
        PortDialog d(p, project, nullptr);
        expectSamePort(d.port(), p);
    }
}

TEST_F(PortDialogTest, PassivePortAndKernelFormulaTexts)
{
    quz::Project project;
    quz::Port port;
    port.from = 0;
    port.to = 10;
    // A default port is passive: its source widgets are disabled, the hint is grey and wantedFreq
    // is 0.
    PortDialog d(port, project, nullptr);
    EXPECT_FALSE(uitest::child<QStackedWidget>(&d, "sourceStack")->isEnabled());
    EXPECT_FALSE(uitest::child<QComboBox>(&d, "mode")->isEnabled());
    EXPECT_FALSE(uitest::child<QRadioButton>(&d, "byFile")->isEnabled());
    EXPECT_EQ(text(&d, "taskFile"), "To file: Amp = 0; window after the end of the run");
    EXPECT_EQ(uitest::child<QLabel>(&d, "portHint")->styleSheet(), "color:#6c7d97;");
    EXPECT_EQ(d.wantedFreq(), 0);

    uitest::child<QRadioButton>(&d, "active")->setChecked(true);
    uitest::child<QComboBox>(&d, "signalKind")->setCurrentIndex(2);
    uitest::child<QDoubleSpinBox>(&d, "center")->setValue(10);
    uitest::child<QDoubleSpinBox>(&d, "duration")->setValue(4);
    // Turning the port active with centre 10 and duration 4 gives the window 10 − 4/2 … 10 + 4/2,
    // that is 8...12 ns, and the hint turns amber.
    EXPECT_EQ(text(&d, "taskFile"), "To file: Amp = 1;  window 8...12 ns");
    EXPECT_EQ(uitest::child<QLabel>(&d, "portHint")->styleSheet(), "color:#e3b341;");
    uitest::child<QDoubleSpinBox>(&d, "phase")->setValue(90);
    // Phase is entered in degrees and stored in radians: 90 becomes π/2.
    EXPECT_EQ(d.port().signal.phase, 90 * 3.141592653589793 / 180);
}

// The signal file's note gives the step the file is written with and how it stands to the
// kernel's: half of it, or, for a signal too long for the file's rows, the coarser step, longer or
// shorter than the kernel's. With QOR_RENDER_DIR set, the coarsened notes are saved there as
// pictures to look at.
TEST_F(PortDialogTest, TheSignalFileNoteSaysHowItsStepStandsToTheKernels)
{
    quz::Project project;
    project.time = 2000;
    // In the cases, 1000 and 500 both reach 400000 points, so the coarse step is duration /
    // 400000: 0.0025 and 0.00125. The first is 0.0025 / 0.002359 ≈ 1.06 times the kernel step and
    // the second 0.53 of it. For 20, the step 0.001179 is half of 0.002359.
    const struct {
        double duration;
        bool english;
        const char* step;
    } cases[] = {
        {20, true, ": 16959 points, step 0.001179 ns (half the kernel step 0.002359 ns). Signal peak "},
        {20, false, ": 16959 точек, шаг 0.001179 нс (вдвое мельче шага ядра 0.002359 нс). Пик сигнала "},
        {1000, true, ": 400000 points, step 0.0025 ns (coarsened: 1.06 times the kernel step 0.002359 ns). Signal peak "},
        {1000, false, ": 400000 точек, шаг 0.0025 нс (укрупнён: в 1.06 раза длиннее шага ядра 0.002359 нс). Пик сигнала "},
        // Coarsened from half the kernel step, yet shorter than the kernel step itself.
        {500, true, ": 400000 points, step 0.00125 ns (coarsened, yet shorter than the kernel step 0.002359 ns: 0.53 of "
                    "it). Signal peak "},
        {500, false, ": 400000 точек, шаг 0.00125 нс (укрупнён, но короче шага ядра 0.002359 нс: 0.53 от него). Пик "
                     "сигнала "},
    };
    const QString pictures = uitest::renderFolder();
    for (const auto& c : cases) {
        quz::setEnglish(c.english);
        quz::Port port = filePort(0, 22.86, 3, 4.8);
        port.wave.dur = c.duration;
        PortDialog d(port, project, nullptr);
        EXPECT_TRUE(text(&d, "sigNote").contains(QString::fromUtf8(c.step))) << text(&d, "sigNote").toStdString();
        // Only the coarsened cases are saved as pictures, and only when the render folder is set.
        if (!pictures.isEmpty() && c.duration > 20) {
            d.show();
            auto* note = d.findChild<QLabel*>("sigNote");
            // Walks up the parents to the enclosing scroll area so the note is scrolled into view
            // before the grab.
            for (QWidget* w = note; w; w = w->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(w)) {
                    area->ensureWidgetVisible(note);
                    break;
                }
            QCoreApplication::processEvents();
            d.grab().save(QStringLiteral("%1/%2_port_dialog_coarsened_%3.png")
                              .arg(pictures, c.english ? "en" : "ru")
                              .arg(c.duration));
        }
    }
    // Puts English back, since the last case switched it off and the later tests expect English
    // texts.
    quz::setEnglish(true);
}

TEST_F(PortDialogTest, CutoffNotesFollowTheApertureAndFilling)
{
    quz::Project project;
    quz::Port port;
    port.from = 0;
    port.to = 10;
    port.epsAuto = false;
    port.eps = 4;
    PortDialog d(port, project, nullptr);
    // fc10 = c / (2 a sqrt(eps)) = 299.792458 / 40.
    EXPECT_EQ(text(&d, "apertureNote"), "Aperture 10 mm: single-mode band 7.495...14.990 GHz (H10 turns on at 7.495, H20 "
                                        "at 14.990). The cutoff accounts for the filling eps = 4.");
    // eps 4 is written as the increment 4 − 1 = 3.
    EXPECT_TRUE(text(&d, "epsNote").startsWith("The file gets the increment (eps-1) = 3."));
    uitest::child<QDoubleSpinBox>(&d, "eps")->setValue(1);
    EXPECT_EQ(text(&d, "epsNote"), "1 — vacuum: the parameter is not written to the file at all.");
    // With eps 1 the aperture note no longer mentions the filling.
    EXPECT_FALSE(text(&d, "apertureNote").contains("filling"));
    // An aperture of 0 gets the rejection note.
    uitest::child<QDoubleSpinBox>(&d, "to")->setValue(0);
    EXPECT_EQ(text(&d, "apertureNote"), "Zero aperture — the port will be rejected.");

    // Automatic eps reads the slab under the aperture's middle.
    quz::Project slab = uitest::drawnProject();
    slab.shapes[1].x1 = -1;  // reach the left edge at y 30..70
    slab.shapes[1].epsProfile = quz::EpsProfile();
    slab.shapes[1].eps = 2.5;
    PortDialog a(slab.ports[0], slab, nullptr);
    EXPECT_FALSE(uitest::child<QDoubleSpinBox>(&a, "eps")->isEnabled());
    // In automatic mode the eps spin box is disabled and the port takes the slab's 2.5.
    EXPECT_EQ(a.port().eps, 2.5);
    EXPECT_TRUE(text(&a, "epsNote").startsWith("Taken from the shape under the port. "));
}

TEST_F(PortDialogTest, BandWarningsAgainstTheSingleModeRange)
{
    quz::Project project;
    struct Case {
        double f1, f2;
        int mode;
        const char* expected;
    } cases[] = {
        {3.0, 9.0, 0, "below the H10 cutoff"},
        {7.0, 13.5, 0, "above the H20 cutoff"},
        {3.0, 9.0, 1, nullptr},
    };
    for (const Case& c : cases) {
        quz::Port port = filePort(0, 23, c.f1, c.f2);
        port.mode = quz::PortMode(c.mode);
        PortDialog d(port, project, nullptr);
        const QString hint = text(&d, "portHint");
        // The aperture 23 gives 299.792458 / 46 = 6.517 GHz for H10 and twice that, 13.034, for
        // H20. The band 3..9 starts below the first, and 7..13.5 ends above the second.
        EXPECT_TRUE(text(&d, "apertureNote").contains("6.517...13.034 GHz"));
        if (c.expected) {
            EXPECT_TRUE(hint.contains(c.expected)) << hint.toStdString();
            EXPECT_EQ(uitest::child<QLabel>(&d, "portHint")->styleSheet(), "color:#e3b341;");
        } else {
            // With mode 1 the same 3..9 band draws no ⚠ warning.
            EXPECT_FALSE(hint.contains("⚠")) << hint.toStdString();
        }
        // The wanted frequency is the band's midpoint, for example (3 + 9) / 2 = 6.
        EXPECT_DOUBLE_EQ(d.wantedFreq(), (c.f1 + c.f2) / 2);
    }
    quz::Port formula = filePort(0, 23, 7, 9);
    formula.wave.kind = quz::CustomFormula;
    formula.wave.expr = "sin(t)";
    formula.wave.dur = 5;
    formula.wave.toneCount = 0;
    PortDialog f(formula, project, nullptr);
    // A formula signal asks for no frequency.
    EXPECT_EQ(f.wantedFreq(), 0);
    EXPECT_EQ(text(&f, "portHint"), "The program writes the file: no need to edit it by hand.");
    EXPECT_EQ(uitest::child<QSpinBox>(&f, "tones")->value(), 2);
    // A tone count of 0 is not kept: both the spin box and the port read 2.
    EXPECT_EQ(f.port().wave.toneCount, 2);
}

TEST_F(PortDialogTest, LoadedTablesAreSortedByTimeWithTheirTones)
{
    qortest::TempDir dir;
    const QString many = dir.filePath("many.txt");
    {
        QFile f(many);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The #FREQ header lists 150 values, 1.00 to 2.49. The 1000 rows follow with ';' between
        // time and value.
        QByteArray body = "! a table\n#FREQ";
        for (int i = 0; i < 150; ++i)
            body += " " + QByteArray::number(1 + 0.01 * i);
        body += "\n";
        for (int i = 999; i >= 0; --i)  // written backwards
            body += QByteArray::number(i * 0.01) + "; " + QByteArray::number(std::sin(i * 0.1)) + "\n";
        f.write(body);
    }
    const QString lonely = dir.filePath("lonely.txt");
    {
        QFile f(lonely);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A header and a single data row, which is reported as "No points found".
        f.write("time value\n0 1\n");
    }
    quz::Project project;
    PortDialog d(filePort(0, 23, 3, 4.8), project, nullptr);
    uitest::Script script;
    // The two paths are handed out in order, one to each of the two loadPoints clicks below.
    script.path(lonely).path(many);
    uitest::child<QPushButton>(&d, "loadPoints")->click();
    ASSERT_EQ(script.seen.size(), 1);
    EXPECT_EQ(script.seen[0].title, "No points found");
    // The failed load leaves the table empty.
    EXPECT_TRUE(d.port().wave.table.isEmpty());
    uitest::child<QPushButton>(&d, "loadPoints")->click();
    ASSERT_EQ(script.seen.size(), 2);
    EXPECT_EQ(script.seen[1].title, "More than 99 tones");
    const quz::Port p = d.port();
    EXPECT_EQ(p.wave.kind, quz::CustomTable);
    ASSERT_EQ(p.wave.table.size(), 1000);
    EXPECT_EQ(p.wave.table.first().x(), 0);
    // The backwards rows come out sorted by time, from 0 to 9.99.
    EXPECT_EQ(p.wave.table.last().x(), 9.99);
    EXPECT_EQ(p.wave.tones.size(), 150);
    // All 150 tones are kept in the port, while the summary says only the first 99 will be taken.
    EXPECT_EQ(text(&d, "tableSummary"), "1000 points, 150 tones in #FREQ — the first 99 will be taken");
}

TEST_F(PortDialogTest, ASideChangeAcrossTheAxisDropsTheOwnPlaneAndRereadsTheMedium)
{
    quz::Project project = uitest::drawnProject();
    project.shapes[1].epsProfile = quz::EpsProfile();
    project.shapes[1].eps = 3;
    project.shapes[1].x1 = 0;
    // The slab with eps 3 touches the bottom edge.
    project.shapes[1].y1 = 0;  // the slab now touches the bottom edge at x 0..110
    quz::Port port = project.ports[0];
    port.from = 40;
    port.to = 80;
    port.ownPlane = true;
    port.plane = 150;  // a plane across x, outside the slab
    PortDialog d(port, project, nullptr);
    // On its starting side the port sees no slab, so eps is 1.
    EXPECT_EQ(d.port().eps, 1);
    auto* side = uitest::child<QComboBox>(&d, "side");
    side->setCurrentIndex(side->findData(int(quz::Right)));
    EXPECT_TRUE(d.port().ownPlane);  // same axis: the plane stays
    // Moving to Bottom crosses the axis. The own plane is dropped, the plane falls back to the
    // box's yMin, and eps is read again as 3, so the note gives (eps-1) = 2.
    side->setCurrentIndex(side->findData(int(quz::Bottom)));
    const quz::Port moved = d.port();
    EXPECT_FALSE(moved.ownPlane);
    EXPECT_EQ(moved.plane, project.box.yMin);
    EXPECT_EQ(moved.eps, 3);
    EXPECT_TRUE(text(&d, "epsNote").contains("(eps-1) = 2"));
}

TEST_F(PortDialogTest, TheWizardSetsTheFrequencyTheSignalFileNeeds)
{
    // Registers the real editors, so onEditRequested opens the real PortDialog, which the script
    // closes with Apply.
    quz::editors::registerEditors();
    quz::Project project = uitest::drawnProject();
    project.ports[0] = filePort(30, 70, 3.0, 4.8);
    project.ports[0].id = 5;
    project.freqs = {10};
    MainWindow w;
    w.setProject(project);
    const quz::Project before = w.currentProject();
    {
        uitest::Script script;
        script.click("Apply");
        w.onEditRequested(5);
    }
    ASSERT_EQ(w.currentProject().freqs.size(), 1);
    // The single 10 is replaced by the band's midpoint, (3.0 + 4.8) / 2 = 3.9.
    EXPECT_NEAR(w.currentProject().freqs[0], 3.9, 1e-12);
    expectSamePort(w.currentProject().ports[0], project.ports[0]);
    // Apart from the frequency, the project must match its state before the edit, down to the port
    // itself.
    quz::Project expected = before;
    expected.freqs = w.currentProject().freqs;
    EXPECT_EQ(roundtrip::projectDiff(expected, w.currentProject()), QStringList());
}

}  // namespace
