// The shape dialog: what it gives back untouched and edited, its enabled states and hints, and
// the wizard's write-back through the editor hook.
#include "editors.h"
#include "project_diff.h"
#include "seams.h"
#include "shape_dialog.h"
#include "ui_fixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>

#include <cmath>

namespace {

// Shared fixture for the shape dialog tests.
class ShapeDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::app();
        quz::setEnglish(true);
    }
    // Resetting the hooks after each test keeps a hook installed during one test out of the next.
    void TearDown() override { quz::seams::hooks() = quz::seams::Hooks(); }
};

// Compares each stored field separately, covering profile, plasma, geometry, points and the four
// edges 0..3, so a failure names the field that changed.
void expectSameShape(const quz::Shape& a, const quz::Shape& b)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.material, b.material);
    EXPECT_EQ(a.eps, b.eps);
    EXPECT_EQ(a.epsProfile.on, b.epsProfile.on);
    EXPECT_EQ(a.epsProfile.fromFile, b.epsProfile.fromFile);
    EXPECT_EQ(a.epsProfile.formula, b.epsProfile.formula);
    EXPECT_EQ(a.epsProfile.file, b.epsProfile.file);
    EXPECT_EQ(a.epsProfile.ownOrigin, b.epsProfile.ownOrigin);
    EXPECT_EQ(a.epsProfile.origin, b.epsProfile.origin);
    EXPECT_EQ(a.plasma.n, b.plasma.n);
    EXPECT_EQ(a.plasma.nOn, b.plasma.nOn);
    EXPECT_EQ(a.plasma.nFile, b.plasma.nFile);
    EXPECT_EQ(a.plasma.b, b.plasma.b);
    EXPECT_EQ(a.plasma.sigma, b.plasma.sigma);
    EXPECT_EQ(a.nText, b.nText);
    EXPECT_EQ(a.x1, b.x1);
    EXPECT_EQ(a.x2, b.x2);
    EXPECT_EQ(a.y1, b.y1);
    EXPECT_EQ(a.y2, b.y2);
    EXPECT_EQ(a.center, b.center);
    EXPECT_EQ(a.r1, b.r1);
    EXPECT_EQ(a.r2, b.r2);
    EXPECT_EQ(a.a1, b.a1);
    EXPECT_EQ(a.a2, b.a2);
    EXPECT_EQ(a.points, b.points);
    EXPECT_EQ(a.vx, b.vx);
    EXPECT_EQ(a.vy, b.vy);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.edges[i].present, b.edges[i].present);
        EXPECT_EQ(a.edges[i].material, b.edges[i].material);
    }
}

// Accepting without edits must return stored values even when a control would round or clamp them.
// Each shape is checked under both the H and X kernels.
TEST_F(ShapeDialogTest, AcceptingUntouchedGivesBackEveryShapeExactly)
{
    QList<quz::Shape> shapes = uitest::drawnProject().shapes;
    // Values no control shows exactly: more decimals than the boxes, out of their range.
    quz::Shape odd = shapes[1];
    odd.id = 9;
    odd.eps = 2.123456789;
    odd.x1 = 60.00012345;
    odd.vx = 0.123456789;
    odd.plasma.n = 3.14159265e17;
    odd.plasma.nOn = true;
    quz::Shape sector = shapes[2];
    sector.id = 10;
    // The dialog must return these angles as stored and not as clamped by the angle box.
    sector.a1 = -0.3;  // below the angle box range
    sector.a2 = 7.0;   // above it
    quz::Shape poly = shapes[3];
    poly.id = 11;
    // These coordinates have more decimals than the table shows.
    poly.points = {{1.23456789, 2}, {3, 4.00000001}, {5, 6}};
    shapes << odd << sector << poly;
    for (const quz::Shape& s : shapes) {
        for (quz::Kernel k : {quz::H, quz::X}) {
            ShapeDialog d(s, k, nullptr);
            expectSameShape(d.shape(), s);
        }
    }
}

TEST_F(ShapeDialogTest, EditedValuesAreStoredInModelUnits)
{
    quz::Shape sector = uitest::drawnProject().shapes[2];
    ShapeDialog d(sector, quz::H, nullptr);
    // A sector opens on page 1 of the dimensions stack.
    EXPECT_EQ(uitest::child<QStackedWidget>(&d, "dimensions")->currentIndex(), 1);
    uitest::child<QDoubleSpinBox>(&d, "a2")->setValue(90);
    uitest::child<QDoubleSpinBox>(&d, "r2")->setValue(25.5);
    uitest::child<QLineEdit>(&d, "name")->setText(" Sector A ");
    const quz::Shape s = d.shape();
    // Angles are typed in degrees and stored in radians: 90 gives π/2. The untouched a1 keeps its
    // stored value.
    EXPECT_EQ(s.a2, 90 * 3.141592653589793 / 180);
    EXPECT_EQ(s.a1, sector.a1);
    EXPECT_EQ(s.r2, 25.5);
    // The name is kept with its spaces, untrimmed.
    EXPECT_EQ(s.name, " Sector A ");

    // Points: add appends "0", "0"; delete without a current row does nothing; bad text is 0.
    quz::Shape line = uitest::drawnProject().shapes[3];
    ShapeDialog p(line, quz::H, nullptr);
    auto* table = uitest::child<QTableWidget>(&p, "points");
    // Clearing the current cell leaves no row to delete, so the table keeps its three rows.
    table->setCurrentCell(-1, -1);
    uitest::child<QPushButton>(&p, "deletePoint")->click();
    EXPECT_EQ(table->rowCount(), 3);
    uitest::child<QPushButton>(&p, "addPoint")->click();
    EXPECT_EQ(table->item(3, 0)->text(), "0");
    table->item(0, 0)->setText("abc");
    table->item(1, 1)->setText("51.5");
    const quz::Shape edited = p.shape();
    // "abc" reads as 0, giving (0, 20) first. The edited y is 51.5, and the appended row gives (0,
    // 0).
    EXPECT_EQ(edited.points, (QList<QPointF>{{0, 20}, {40, 51.5}, {30, 80}, {0, 0}}));
    EXPECT_TRUE(uitest::child<QLabel>(&p, "pointsNote")->text().startsWith("Polyline:"));
}

TEST_F(ShapeDialogTest, KindRulesForOriginFilesAndPlasma)
{
    // Under the H kernel the plasma group is off but its loaded values come back.
    quz::Shape plasma = uitest::drawnProject().shapes[0];
    plasma.plasma.nOn = true;
    plasma.plasma.n = 1e18;
    plasma.plasma.nFile = "dens";
    ShapeDialog h(plasma, quz::H, nullptr);
    // The plasma group, the parent of nBox, is disabled under H, yet the loaded nFile "dens" is
    // returned.
    EXPECT_FALSE(h.findChild<QCheckBox*>("nBox")->parentWidget()->isEnabled());
    EXPECT_EQ(h.shape().plasma.nFile, "dens");

    // A file name in the N-file edit disables the number; emptying it enables the number again.
    ShapeDialog x(plasma, quz::X, nullptr);
    auto* nEdit = uitest::child<QLineEdit>(&x, "n");
    // While nFile holds a name, the density edit is disabled.
    EXPECT_FALSE(nEdit->isEnabled());
    uitest::child<QLineEdit>(&x, "nFile")->clear();
    EXPECT_TRUE(nEdit->isEnabled());
    uitest::child<QLineEdit>(&x, "nFile")->setText("dens2");
    // A polygon keeps neither the file names nor the from-file flag.
    uitest::child<QComboBox>(&x, "kind")->setCurrentIndex(2);
    EXPECT_TRUE(x.shape().plasma.nFile.isEmpty());

    // A circle never keeps its own origin.
    quz::Shape slab = uitest::drawnProject().shapes[1];
    slab.epsProfile.ownOrigin = true;
    slab.epsProfile.origin = {5, 5};
    ShapeDialog c(slab, quz::H, nullptr);
    // The rectangle keeps its own origin until the kind becomes index 1, the circle.
    EXPECT_TRUE(c.shape().epsProfile.ownOrigin);
    uitest::child<QComboBox>(&c, "kind")->setCurrentIndex(1);
    EXPECT_FALSE(c.shape().epsProfile.ownOrigin);
}

TEST_F(ShapeDialogTest, ProfileFileModeAndFormulaHints)
{
    quz::Shape slab = uitest::drawnProject().shapes[1];  // "2 + 0.05*x" on a 50 x 40 rectangle
    ShapeDialog d(slab, quz::H, nullptr);
    auto* hint = uitest::child<QLabel>(&d, "formulaHint");
    // x runs from -25 to 25 about the centre.
    EXPECT_EQ(hint->text(), "eps in the region: from 0.75 to 3.25.");
    uitest::child<QLineEdit>(&d, "formula")->setText("2 + freq*x");
    EXPECT_EQ(hint->text(), "Unknown names: freq. Frequency cannot appear in an eps formula: the kernel does not pass it there.");
    // 1/x over a span that includes x = 0 gives no number, so the hint says so.
    uitest::child<QLineEdit>(&d, "formula")->setText("1/x");
    EXPECT_TRUE(hint->text().contains("no number is obtained")) << hint->text().toStdString();

    // File mode disables the formula edit and the hint asks for a name. Given "lens", the hint
    // names lens.eps.
    uitest::child<QCheckBox>(&d, "fileBox")->setChecked(true);
    EXPECT_FALSE(uitest::child<QLineEdit>(&d, "formula")->isEnabled());
    EXPECT_EQ(uitest::child<QLabel>(&d, "fileNameLabel")->text(), "Distribution file:");
    EXPECT_TRUE(hint->text().startsWith("Enter the distribution file name"));
    uitest::child<QLineEdit>(&d, "fileName")->setText("lens");
    EXPECT_TRUE(hint->text().startsWith("The medium will be read from lens.eps."));

    // With the formula box off, the file box is disabled and the material hint says eps comes only
    // from the file.
    uitest::child<QCheckBox>(&d, "formulaBox")->setChecked(false);
    EXPECT_EQ(uitest::child<QLabel>(&d, "fileNameLabel")->text(), "Distribution file:");
    EXPECT_FALSE(uitest::child<QCheckBox>(&d, "fileBox")->isEnabled());
    EXPECT_EQ(uitest::child<QLabel>(&d, "materialHint")->text(),
              "eps is taken from the ready file; neither the number above nor the formula is used.");

    // With no profile and eps 1, the hint shows the increment eps − 1 = 0.
    quz::Shape plain = slab;
    plain.epsProfile = quz::EpsProfile();
    plain.eps = 1;
    ShapeDialog e(plain, quz::H, nullptr);
    EXPECT_EQ(uitest::child<QLabel>(&e, "materialHint")->text(),
              "The file will get the eps increment eps-1 = 0. Filled over the area.");
}

// Shape id 3 is shapes[2], "Sector 1". Apply without edits still records one undo step, but the
// project diff is empty and the shape is unchanged.
TEST_F(ShapeDialogTest, TheWizardWritesTheAcceptedShapeBack)
{
    quz::editors::registerEditors();
    MainWindow w;
    w.setProject(uitest::drawnProject());
    const quz::Project before = w.currentProject();
    {
        uitest::Script script;
        script.click("Apply");
        w.onEditRequested(3);
    }
    EXPECT_EQ(w.undoCount(), 1);
    expectSameShape(w.currentProject().shapes[2], uitest::drawnProject().shapes[2]);
    EXPECT_EQ(roundtrip::projectDiff(before, w.currentProject()), QStringList());
    {
        uitest::Script script;
        // onDialog edits the name before the queued click.
        script.onDialog = [](QDialog* d) { d->findChild<QLineEdit*>("name")->setText("Renamed"); };
        script.click("Cancel");
        w.onEditRequested(3);
    }
    // Cancel discards the rename.
    EXPECT_EQ(w.currentProject().shapes[2].name, "Sector 1");
    {
        uitest::Script script;
        script.onDialog = [](QDialog* d) { d->findChild<QLineEdit*>("name")->setText("Renamed"); };
        script.click("Apply");
        w.onEditRequested(3);
    }
    // Apply with the rename writes it back into the project.
    EXPECT_EQ(w.currentProject().shapes[2].name, "Renamed");
}

}  // namespace
