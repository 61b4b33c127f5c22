// The run plan page: excitation queue, rotation sweep and variants written into the project,
// with the step count and estimate; every change bracketed for the wizard's undo.
#include "project_diff.h"
#include "run_plan_page.h"
#include "ui_fixtures.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QListWidget>
#include <QSignalSpy>

namespace {

// Shared fixture for the run plan page tests.
class RunPlan : public ::testing::Test {
protected:
    // Widgets need the app object, and the label texts are compared in English.
    void SetUp() override
    {
        uitest::app();
        quz::setEnglish(true);
    }
};

// Returns the text of the QLabel child with the given object name.
QString text(QWidget* w, const char* name) { return uitest::child<QLabel>(w, name)->text(); }

// Sets the check state of one row of the named list; the page reacts to that change as an edit.
void tick(QWidget* page, const char* list, int row, bool on)
{
    uitest::child<QListWidget>(page, list)->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Without setProject no control edits anything: aboutToEdit never fires and no variant is current
// (-1).
TEST_F(RunPlan, WithoutAProjectNothingChangesAndNothingIsSignalled)
{
    RunPlanPage page;
    QSignalSpy before(&page, &RunPlanPage::aboutToEdit);
    uitest::child<QPushButton>(&page, "addVariant")->click();
    uitest::child<QPushButton>(&page, "preset")->click();
    uitest::child<QCheckBox>(&page, "sweepOn")->setChecked(true);
    EXPECT_EQ(before.count(), 0);
    EXPECT_EQ(page.currentVariant(), -1);
}

// setProject and refresh alone emit nothing and leave the project equal to its copy. Ticking row 1
// and then row 0 stores {5, 6}, so the order follows the rows, not the ticks. Each tick is one
// bracketed edit, giving two aboutToEdit and two edited.
TEST_F(RunPlan, TheQueueFollowsThePortListAndNamesItsColumns)
{
    quz::Project p = uitest::drawnProject();
    const quz::Project original = p;
    RunPlanPage page;
    QSignalSpy before(&page, &RunPlanPage::aboutToEdit);
    QSignalSpy after(&page, &RunPlanPage::edited);
    page.setProject(&p);
    page.refresh();
    EXPECT_EQ(before.count(), 0);  // showing the plan changes nothing
    EXPECT_EQ(roundtrip::projectDiff(original, p), QStringList());
    auto* ports = uitest::child<QListWidget>(&page, "portList");
    EXPECT_EQ(ports->item(0)->text(), "S11, S21   —   excite port 1 \"Port 1\"");
    EXPECT_EQ(ports->item(1)->text(), "S12, S22   —   excite port 2 \"Port 2\"");
    tick(&page, "portList", 1, true);
    tick(&page, "portList", 0, true);
    EXPECT_EQ(p.excitation, (QList<int>{5, 6}));
    EXPECT_EQ(before.count(), 2);
    EXPECT_EQ(after.count(), 2);
    EXPECT_EQ(text(&page, "portResult"), "Result: S11, S21, S12, S22. This is the full matrix.");
    tick(&page, "portList", 1, false);
    EXPECT_EQ(text(&page, "portResult"), "Result: S11, S21. The other columns will stay empty.");
    // With one excitation left, the result note is coloured #e3b341.
    EXPECT_EQ(uitest::child<QLabel>(&page, "portResult")->styleSheet(), "color:#e3b341;");
}

// Turning the sweep on for the first time selects shapes 1 and 3 and leaves out absorber 2. It
// also fills 37 angles ending at 180 and turns the reference on, so there are 38 run steps. The
// variants group is disabled while the sweep is on.
TEST_F(RunPlan, FirstSweepDefaultsAndAngleRanges)
{
    quz::Project p;
    quz::Shape wall;
    wall.id = 1;
    wall.name = "wall";
    quz::Shape absorber = wall;
    absorber.id = 2;
    absorber.material = quz::Absorber;
    quz::Shape insert = wall;
    insert.id = 3;
    insert.material = quz::Dielectric;
    p.shapes = {wall, absorber, insert};
    RunPlanPage page;
    page.setProject(&p);
    uitest::child<QCheckBox>(&page, "sweepOn")->setChecked(true);
    EXPECT_EQ(p.sweepShapes, (QList<int>{1, 3}));
    ASSERT_EQ(p.sweepAngles.size(), 37);
    EXPECT_EQ(p.sweepAngles.last(), 180);
    EXPECT_TRUE(p.sweepReference);
    EXPECT_EQ(text(&page, "summary"), "Run steps: 38 (object rotation: 37 angles + reference step).  Roughly 8.9 min of "
                                      "computation for a 240x80 grid and a 1 mm step.");
    EXPECT_FALSE(uitest::child<QGroupBox>(&page, "variantsGroup")->isEnabled());

    // With the end at 100 and a step of 30 the list is 0, 30, 60, 90: the last angle never passes
    // the end, and the end box keeps 100.
    uitest::child<QDoubleSpinBox>(&page, "angleTo")->setValue(100);
    uitest::child<QDoubleSpinBox>(&page, "angleStep")->setValue(30);
    EXPECT_EQ(p.sweepAngles, (QList<double>{0, 30, 60, 90}));
    // The end stays as set, so a step up and back of any field gives the same list again.
    EXPECT_EQ(uitest::child<QDoubleSpinBox>(&page, "angleTo")->value(), 100);

    // The list ends exactly at 1 with 11 values. Its fourth value equals 0.3 exactly, which 3 ×
    // 0.1 in doubles does not give.
    uitest::child<QDoubleSpinBox>(&page, "angleStep")->setValue(0.1);
    uitest::child<QDoubleSpinBox>(&page, "angleTo")->setValue(1);
    ASSERT_EQ(p.sweepAngles.size(), 11);
    EXPECT_EQ(p.sweepAngles[3], 0.3);
    EXPECT_EQ(p.sweepAngles.last(), 1);

    // The span -360..720 at a step of 0.1 would give 10801 angles. The list is capped at 400,
    // ending at -360 + 399 × 0.1 = -320.1.
    uitest::child<QDoubleSpinBox>(&page, "angleFrom")->setValue(-360);
    uitest::child<QDoubleSpinBox>(&page, "angleTo")->setValue(720);
    ASSERT_EQ(p.sweepAngles.size(), 400);
    EXPECT_EQ(p.sweepAngles.last(), -320.1);

    // Unticking the automatic pivot stores the current centre of the object.
    uitest::child<QCheckBox>(&page, "pivotAuto")->setChecked(false);
    // Once the automatic pivot is off, the pivot boxes become editable.
    EXPECT_FALSE(p.pivotAuto);
    EXPECT_TRUE(uitest::child<QDoubleSpinBox>(&page, "pivotX")->isEnabled());
}

// An uneven list read from a task survives changes to the reference box and to the shape ticks.
// Ticking row 2 adds shape 3 to {2}.
TEST_F(RunPlan, AnAngleListReadFromATaskSurvivesOtherSweepChanges)
{
    quz::Project p = uitest::drawnProject();
    p.sweep = true;
    p.sweepShapes = {2};
    p.sweepAngles = {0, 7, 20, 45};  // not an even range
    RunPlanPage page;
    page.setProject(&p);
    uitest::child<QCheckBox>(&page, "reference")->setChecked(false);
    tick(&page, "sweepShapes", 2, true);
    EXPECT_EQ(p.sweepAngles, (QList<double>{0, 7, 20, 45}));
    EXPECT_EQ(p.sweepShapes, (QList<int>{2, 3}));
    EXPECT_FALSE(p.sweepReference);
    // Editing the range does replace it.
    uitest::child<QDoubleSpinBox>(&page, "angleTo")->setValue(21);
    // Moving the end to 21 rebuilds the list from the boxes' start and step: 0, 7, 14, 21.
    EXPECT_EQ(p.sweepAngles, (QList<double>{0, 7, 14, 21}));
}

// The preset makes two variants. The first is "Empty" with suffix wg and disables shape 2; the
// second disables nothing. Variant 0 becomes current.
TEST_F(RunPlan, VariantsPresetAddDeleteAndTheSummary)
{
    quz::Project p = uitest::drawnProject();
    RunPlanPage page;
    page.setProject(&p);
    uitest::child<QPushButton>(&page, "preset")->click();
    ASSERT_EQ(p.variants.size(), 2);
    EXPECT_EQ(p.variants[0].title, "Empty");
    EXPECT_EQ(p.variants[0].suffix, "wg");
    EXPECT_EQ(p.variants[0].disabled, QList<int>{2});  // the profiled dielectric
    EXPECT_TRUE(p.variants[1].disabled.isEmpty());
    EXPECT_EQ(page.currentVariant(), 0);

    // A variant without any shape is flagged.
    page.refresh();
    auto* list = uitest::child<QListWidget>(&page, "variantList");
    list->setCurrentRow(1);
    for (int i = 0; i < 4; ++i)
        tick(&page, "variantShapes", i, false);
    // Unticking all four rows disables shapes 1 to 4, and the list row is then flagged EMPTY.
    EXPECT_EQ(p.variants[1].disabled, (QList<int>{1, 2, 3, 4}));
    page.refresh();
    EXPECT_TRUE(list->item(1)->text().endsWith("EMPTY: no shapes at all"));

    uitest::child<QPushButton>(&page, "addVariant")->click();
    // The new variant is named from the count plus one, "Variant 3", and becomes current. Deleting
    // it returns the selection to 0.
    EXPECT_EQ(p.variants.last().title, "Variant 3");
    EXPECT_EQ(page.currentVariant(), 2);
    uitest::child<QPushButton>(&page, "deleteVariant")->click();
    EXPECT_EQ(p.variants.size(), 2);
    EXPECT_EQ(page.currentVariant(), 0);

    p.excitation = {5, 6, 99};  // an id that names no port still counts
    p.freqs = {1, 2, 3, 4, 5};
    page.refresh();
    // 2 variants × 3 excitation ids × 5 frequencies = 30 steps. Without the page this would be 2 ×
    // 3 = 6 separate tasks.
    EXPECT_EQ(text(&page, "summary"), "Run steps: 2 variants x 3 excitations x 5 frequencies = 30.  Roughly 7.0 min of "
                                      "computation for a 240x80 grid and a 1 mm step.\nWithout this page the same data "
                                      "would need 6 separate tasks and 6 launches.");
}

}  // namespace
