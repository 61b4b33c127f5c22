// The property panel beside the canvas: edits of the selected shape, side, vertex's shape or port
// written in place, the derived hints, and the wizard's undo around each edit.
#include "designer_app.h"
#include "dtheme.h"
#include "editors.h"
#include "geometry.h"
#include "geometry_view.h"
#include "project_diff.h"
#include "property_panel.h"
#include "theme.h"
#include "ui_fixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>

#include <memory>

namespace {

class Panel : public ::testing::Test {
protected:
    void SetUp() override
    {
        uitest::app();
        quz::setEnglish(true);
        p = uitest::drawnProject();
        owner = std::make_unique<PropertyPanel>();
        owner->setProject(&p);
    }
    template <class T>
    T* c(const char* name)
    {
        return uitest::child<T>(owner.get(), name);
    }
    QString text(const char* label) { return c<QLabel>(label)->text(); }
    // The panel is never shown in these tests, so isVisible would be false for every row;
    // isVisibleTo(owner) asks only whether the panel itself hides the row.
    bool rowShown(const char* field) { return c<QWidget>(field)->isVisibleTo(owner.get()); }
    // The third field defaults to -1 for selections that name no side or vertex, such as a whole
    // shape or a port.
    void select(int kind, int id, int index = -1) { owner->showSelection(Selection{kind, id, index}); }
    // QLineEdit::setText does not emit editingFinished, and the panel writes a line edit only on
    // that signal, so it is emitted by hand to act like the user pressing Enter or leaving the
    // field.
    void setText(const char* edit, const QString& t)
    {
        c<QLineEdit>(edit)->setText(t);
        emit c<QLineEdit>(edit)->editingFinished();
    }
    // findData returns -1 for a value the combo does not hold, and setCurrentIndex(-1) then clears
    // the combo instead of choosing anything.
    void chooseData(const char* combo, int data)
    {
        auto* box = c<QComboBox>(combo);
        box->setCurrentIndex(box->findData(data));
    }

    // PropertyPanel keeps only the address of this project, so every edit made through the panel
    // lands here and can be compared with a copy taken before it.
    quz::Project p;
    // Declared after p, so it is destroyed first and never holds the address of a project that is
    // already gone.
    std::unique_ptr<PropertyPanel> owner;
};

TEST_F(Panel, WithoutProjectOrElementItShowsNothingAndWritesNothing)
{
    // No setProject call, so this panel has no project to write to.
    PropertyPanel alone;
    QSignalSpy before(&alone, &PropertyPanel::aboutToEdit);
    alone.showSelection(Selection{1, 1, -1});
    uitest::child<QLineEdit>(&alone, "shapeName")->setText("x");
    emit uitest::child<QLineEdit>(&alone, "shapeName")->editingFinished();
    // With no project even the undo bracket stays silent: aboutToEdit is never emitted.
    EXPECT_EQ(before.count(), 0);
    EXPECT_EQ(uitest::child<QLabel>(&alone, "title")->text(), "Nothing selected");

    // A stale id selects nothing: every row hidden, the element buttons off, an edit is bracketed
    // but writes nothing.
    const quz::Project original = p;
    // No shape in the drawn project has id 99, so this selection is stale.
    select(1, 99);
    EXPECT_EQ(text("title"), "Nothing selected");
    EXPECT_FALSE(rowShown("shapeName"));
    for (const char* button : {"allProperties", "duplicateShape", "deleteShape"})
        EXPECT_FALSE(c<QPushButton>(button)->isEnabled()) << button;
    QSignalSpy full(owner.get(), &PropertyPanel::fullPropertiesRequested);
    select(1, 2);
    EXPECT_TRUE(c<QPushButton>("deleteShape")->isEnabled());
    c<QPushButton>("allProperties")->click();
    ASSERT_EQ(full.count(), 1);
    // The request carries the id of the selected shape, here 2.
    EXPECT_EQ(full[0][0].toInt(), 2);
    select(1, 99);
    QSignalSpy before2(owner.get(), &PropertyPanel::aboutToEdit);
    QSignalSpy after(owner.get(), &PropertyPanel::edited);
    setText("shapeName", "ghost");
    EXPECT_EQ(before2.count(), 1);
    EXPECT_EQ(after.count(), 1);
    // projectDiff lists one line for each field that differs, so an empty list means the stale
    // edit wrote nothing.
    EXPECT_EQ(roundtrip::projectDiff(original, p), QStringList());
    select(0, -1);
    EXPECT_FALSE(c<QPushButton>("deleteShape")->isEnabled());
    // A disabled QPushButton emits no clicked signal, so the count stays at one.
    c<QPushButton>("allProperties")->click();
    EXPECT_EQ(full.count(), 1);
}

// The values below are ones the controls cannot show as they are: a long double, a material and a
// port mode with no combo entry. Loading them into the controls must not fire an edit that writes
// the shown value back.
TEST_F(Panel, ShowingAnyElementWritesNothing)
{
    p.kernel = quz::X;
    p.shapes[2].plasma.nOn = true;
    p.shapes[2].plasma.n = 1.23456789e18;
    p.shapes[0].material = quz::Material(7);  // no entry in the combo
    p.ports[1].mode = quz::PortMode(5);
    const quz::Project original = p;
    QSignalSpy before(owner.get(), &PropertyPanel::aboutToEdit);
    // The list covers a side index beyond the sides (9), a vertex, both ports, and a return to
    // shape 2 after the others, so each kind of control is refilled over old values.
    for (const Selection& s : {Selection{1, 1, -1}, Selection{2, 1, 1}, Selection{2, 1, 9}, Selection{1, 3, -1},
                               Selection{3, 4, 1}, Selection{4, 5, -1}, Selection{4, 6, -1}, Selection{1, 2, -1}})
        owner->showSelection(s);
    // Zero here means filling the controls did not even open an undo bracket.
    EXPECT_EQ(before.count(), 0);
    EXPECT_EQ(roundtrip::projectDiff(original, p), QStringList());
}

// A box shows its value rounded to its decimals and clamped to its range: an edit of another
// control must leave every value the user did not touch exactly as stored.
TEST_F(Panel, AnEditWritesOnlyWhatTheUserChanged)
{
    p.kernel = quz::X;
    quz::Shape& wall = p.shapes[0];
    wall.x1 = 10.123456789;
    wall.x2 = 250000;  // beyond the box's range
    wall.eps = 2.123456789;
    wall.center = {1.00004, 2.00006};
    wall.a1 = 0.5;
    wall.a2 = 3.5;
    wall.plasma.n = 1.23456789e18;
    quz::Port& in = p.ports[0];
    in.from = 30.00001;
    in.to = 69.99999;
    quz::Port& out = p.ports[1];
    out.ownPlane = true;
    out.plane = 180.1234567;
    out.side = quz::Right;
    const quz::Project original = p;

    // Renaming and ticking N change exactly two fields. Any rounded or clamped value written back
    // would make the diff longer than two.
    select(1, 1);
    setText("shapeName", "Renamed");
    c<QCheckBox>("nBox")->setChecked(true);
    QStringList diff = roundtrip::projectDiff(original, p);
    ASSERT_EQ(diff.size(), 2) << diff.join('\n').toStdString();
    EXPECT_EQ(p.shapes[0].name, "Renamed");
    EXPECT_TRUE(p.shapes[0].plasma.nOn);

    // The touched box writes its value, once; the others still keep theirs.
    c<QDoubleSpinBox>("shapeXMin")->setValue(12);
    EXPECT_EQ(p.shapes[0].x1, 12);
    EXPECT_EQ(p.shapes[0].x2, 250000);
    EXPECT_EQ(p.shapes[0].a1, 0.5);
    EXPECT_EQ(p.shapes[0].plasma.n, 1.23456789e18);
    // Back to the value it first showed: that is an edit too.
    c<QDoubleSpinBox>("shapeXMin")->setValue(10.123);
    EXPECT_EQ(p.shapes[0].x1, 10.123);

    // A rename of port 1 keeps its aperture to the last digit. It also stores the plane the port
    // already had from the box edge, as its own plane.
    select(4, 5);
    setText("shapeName", "in");
    EXPECT_EQ(p.ports[0].from, 30.00001);
    EXPECT_EQ(p.ports[0].to, 69.99999);
    EXPECT_TRUE(p.ports[0].ownPlane);  // written as its own plane, at the exact edge
    EXPECT_EQ(p.ports[0].plane, quz::portPlane(original.ports[0], original.box));
    select(4, 6);
    // Choosing role 0 makes the port active. Its plane keeps all its digits and its side stays
    // Right, although neither control was touched.
    c<QComboBox>("role")->setCurrentIndex(0);
    EXPECT_TRUE(p.ports[1].active);
    EXPECT_EQ(p.ports[1].plane, 180.1234567);
    EXPECT_EQ(p.ports[1].side, quz::Right);
}

TEST_F(Panel, APolylineFilledWithDielectricClosesAndFileNamesStayWithRectangles)
{
    p.kernel = quz::X;
    // Index 2 is the sector. Its old file name is used below to show that an edit of a
    // non-rectangle clears it.
    p.shapes[2].plasma.nFile = "old";  // a sector
    p.shapes[0].plasma.nOn = true;
    // Id 4 is an open line. Filling it with dielectric turns its kind into a Polygon, because an
    // area fill needs a closed outline, and the eps row appears.
    select(1, 4);
    EXPECT_EQ(text("title"), "Line 1 — line");
    // The hint begins with the number of vertices, 3 for this line.
    EXPECT_EQ(text("vertexHint"), "3 — drag with the mouse, Del removes the selected one");
    chooseData("material", quz::Dielectric);
    EXPECT_EQ(p.shapes[3].kind, quz::Polygon);
    EXPECT_EQ(p.shapes[3].material, quz::Dielectric);
    EXPECT_EQ(text("title"), "Line 1 — closed polygon");
    EXPECT_TRUE(rowShown("eps"));
    EXPECT_EQ(text("explanation"), "Area fill: the file gets the eps increment eps-1, not eps itself.");

    select(1, 3);
    // For the sector the nFile row stays hidden, and this edit writes the sector back with its
    // file name cleared.
    c<QCheckBox>("nBox")->setChecked(true);
    EXPECT_FALSE(rowShown("nFile"));
    EXPECT_EQ(p.shapes[2].plasma.nFile, QString());

    select(1, 1);
    EXPECT_TRUE(rowShown("nFile"));
    EXPECT_FALSE(rowShown("bFile"));
    // The stored file name is trimmed of the spaces around it.
    setText("nFile", "  dens ");
    EXPECT_EQ(p.shapes[0].plasma.nFile, "dens");
    // A file name gives N, so the numeric N field is disabled while one is set.
    EXPECT_FALSE(c<QLineEdit>("nEdit")->isEnabled());  // the file gives N
    EXPECT_EQ(text("title"), "Wall — rectangle");
    EXPECT_EQ(text("epsHint"), "Plasma block: no material is set, the region is treated as a fill.");
}

TEST_F(Panel, SidesAreEditedAloneAndAnIndexOutsideTheSidesEditsTheShape)
{
    // Kind 2 selects a side; index 1 is the right side, as the title shows.
    select(2, 1, 1);
    EXPECT_EQ(text("title"), "Wall — right side");
    EXPECT_FALSE(c<QCheckBox>("sideExists")->isChecked());
    // The shape's own coordinate rows stay visible for a side. The shape material row is hidden,
    // and the side's material row appears only once sideOwn is ticked.
    EXPECT_TRUE(rowShown("shapeXMin"));
    EXPECT_FALSE(rowShown("material"));
    EXPECT_FALSE(rowShown("sideMaterial"));
    c<QCheckBox>("sideOwn")->setChecked(true);
    EXPECT_TRUE(rowShown("sideMaterial"));
    chooseData("sideMaterial", quz::Absorber);
    // Material, own and present are written one at a time, and all three end up stored on edge 1.
    // The shape's name is left untouched.
    c<QCheckBox>("sideExists")->setChecked(true);
    EXPECT_EQ(p.shapes[0].edges[1].material, quz::Absorber);
    EXPECT_TRUE(p.shapes[0].edges[1].own);
    EXPECT_TRUE(p.shapes[0].edges[1].present);
    EXPECT_EQ(p.shapes[0].name, "Wall");

    // Index 7 names no side: the title's side part is empty and edits go to the whole shape, while
    // edge 1 keeps its absorber.
    select(2, 1, 7);
    EXPECT_EQ(text("title"), "Wall — ");
    setText("shapeName", "Box");
    EXPECT_EQ(p.shapes[0].name, "Box");
    EXPECT_EQ(p.shapes[0].edges[1].material, quz::Absorber);
}

TEST_F(Panel, TheRoundingRowFollowsTheSelectionKind)
{
    // Making shape 4 a polygon lets one table cover it. The row shows for the polygon's vertex but
    // not for the polygon as a whole. It shows for rectangle 1 and for its side, and is hidden for
    // the sector (id 3) and for a port.
    p.shapes[3].kind = quz::Polygon;
    const struct {
        Selection sel;
        bool shown;
    } cases[] = {{{3, 4, 1}, true}, {{1, 4, -1}, false}, {{1, 1, -1}, true}, {{2, 1, 0}, true},
                 {{1, 3, -1}, false}, {{4, 5, -1}, false}};
    for (const auto& k : cases) {
        owner->showSelection(k.sel);
        EXPECT_EQ(rowShown("roundRadius"), k.shown) << k.sel.kind << " " << k.sel.id;
    }
    // Clicking roundOff emits filletRequested with the radius box's current value.
    QSignalSpy fillet(owner.get(), &PropertyPanel::filletRequested);
    owner->showSelection({3, 4, 1});
    c<QDoubleSpinBox>("roundRadius")->setValue(2.5);
    c<QPushButton>("roundOff")->click();
    ASSERT_EQ(fillet.count(), 1);
    EXPECT_EQ(fillet[0][0].toDouble(), 2.5);
}

// Rows leave the form while hidden and come back in their place and shape: a hint across the
// whole width, a check box in the field column, the same order.
TEST_F(Panel, HiddenRowsComeBackWhereTheyWere)
{
    // X kernel with N and B on, so the plasma hint and the bExact row are part of the form.
    p.kernel = quz::X;
    p.shapes[0].plasma.nOn = true;
    p.shapes[0].plasma.bOn = true;
    auto* form = owner->findChild<QFormLayout*>();
    ASSERT_NE(form, nullptr);
    // Keys are 2*row, plus 0 for the label and 1 for anything else. Each entry is the role number
    // and the object name, so the values, in key order, read the form from top to bottom. For
    // example, a spanning hint in row 5 is stored under key 11 as "2 epsHint".
    const auto places = [&] {
        QMap<int, QString> out;
        for (QWidget* w : owner->findChildren<QWidget*>()) {
            int row = -1;
            QFormLayout::ItemRole role;
            // Qt sets row to -1 for widgets that are not an item of this form, and those are
            // skipped.
            form->getWidgetPosition(w, &row, &role);
            if (row >= 0)
                out[2 * row + (role == QFormLayout::LabelRole ? 0 : 1)] +=
                    QStringLiteral("%1 %2").arg(int(role)).arg(w->objectName());
        }
        return out.values();
    };
    select(1, 1);
    const QStringList shape = places();
    // Role 2 is QFormLayout::SpanningRole, so both hints take the full width. Role 1 is FieldRole,
    // so bExact sits in the field column.
    EXPECT_EQ(shape.filter(QRegularExpression("^2 (epsHint|plasmaHint)$")).size(), 2) << shape.join(", ").toStdString();
    EXPECT_EQ(shape.filter(QRegularExpression("^1 bExact$")).size(), 1) << shape.join(", ").toStdString();
    select(4, 5);
    // A port shows a different set of rows. Going back to the shape must give exactly the same
    // list, in the same order and with the same roles.
    EXPECT_NE(places(), shape);
    select(1, 1);
    EXPECT_EQ(places(), shape);
}

TEST_F(Panel, TheDirectionChoosesTheOrientationAndThePlaneTheSide)
{
    // Domain 0..200 x 0..100; port 1 stands at the left edge with aperture 30..70.
    select(4, 5);
    EXPECT_EQ(text("title"), "Port 1 — port");
    // Right and Left share one orientation, so asking for Right on a left-edge port changes
    // nothing. The side stays Left and the combo snaps back to Left.
    chooseData("direction", quz::Right);
    EXPECT_EQ(p.ports[0].side, quz::Left);
    EXPECT_EQ(c<QComboBox>("direction")->currentData().toInt(), quz::Left);
    // Plane 150 lies past the domain's middle, x = 100, so the port becomes a right-side port with
    // its own plane at 150, and the combo follows.
    c<QDoubleSpinBox>("plane")->setValue(150);
    EXPECT_EQ(p.ports[0].side, quz::Right);
    EXPECT_TRUE(p.ports[0].ownPlane);
    EXPECT_EQ(p.ports[0].plane, 150);
    EXPECT_EQ(c<QComboBox>("direction")->currentData().toInt(), quz::Right);

    // A change of orientation turns the port by 90° about (plane, aperture centre).
    const struct {
        double yMax;
        quz::PortSide side;
    } turns[] = {{100, quz::Bottom}, {50, quz::Top}};
    for (const auto& t : turns) {
        quz::Port& port = p.ports[0];
        port.side = quz::Left;
        port.ownPlane = false;
        port.from = 20;
        port.to = 40;
        p.box.yMax = t.yMax;
        // Selecting nothing and then the port again makes the panel reload the port as reset
        // above, instead of keeping the previous turn's controls.
        select(0, -1);
        select(4, 5);
        chooseData("direction", quz::Bottom);
        EXPECT_EQ(port.plane, 30);
        EXPECT_TRUE(port.ownPlane);
        EXPECT_EQ(port.from, -10);
        EXPECT_EQ(port.to, 10);
        EXPECT_EQ(port.side, t.side);
        // The controls show the new placement, so the next edit builds on it.
        EXPECT_EQ(c<QDoubleSpinBox>("plane")->value(), 30);
        EXPECT_EQ(c<QDoubleSpinBox>("apertureFrom")->value(), -10);
        EXPECT_EQ(c<QDoubleSpinBox>("apertureTo")->value(), 10);
        EXPECT_EQ(c<QComboBox>("direction")->currentData().toInt(), t.side);
        // Only the aperture's upper end changes, because the boxes already hold the turned
        // placement.
        c<QDoubleSpinBox>("apertureTo")->setValue(12);
        EXPECT_EQ(port.from, -10);
        EXPECT_EQ(port.to, 12);
        EXPECT_EQ(port.plane, 30);
        EXPECT_EQ(port.side, t.side);
    }
}

TEST_F(Panel, PortHintGivesTheSingleModeBand)
{
    const struct {
        double from, to, eps;
        const char* hint;
    } cases[] = {{10, 33, 1, "Aperture 23 mm: single-mode band 6.517...13.034 GHz."},
                 // A filling of eps 4 halves the cutoffs.
                 {10, 33, 4,
                  "Aperture 23 mm: single-mode band 3.259...6.517 GHz. The cutoff accounts for the filling eps = 4."},
                 {40, 40, 1, "Zero aperture — the port will be rejected."},
                 {40, 30, 1, "Zero aperture — the port will be rejected."}};
    for (const auto& k : cases) {
        p.ports[0].from = k.from;
        p.ports[0].to = k.to;
        // With epsAuto off the hint uses the port's own eps, set next.
        p.ports[0].epsAuto = false;
        p.ports[0].eps = k.eps;
        select(4, 5);
        EXPECT_EQ(text("portHint"), k.hint);
    }
    EXPECT_TRUE(rowShown("waveType"));
    // Port 2 hides the wave type row. Ports never show the material row.
    select(4, 6);
    EXPECT_FALSE(rowShown("waveType"));
    EXPECT_FALSE(rowShown("material"));
}

TEST_F(Panel, PlasmaHintGivesTheCutoffsOrSaysWhyNot)
{
    p.kernel = quz::X;
    quz::Shape& s = p.shapes[0];
    const QString bNote = "\nThe program writes B as a rectangle two steps wider than the plasma: at the block "
                          "boundary the kernel halves the value, and B exactly over the plasma would give a false "
                          "resonance at its edge.";
    const QString nNote = "\nWithout density N the magnetization has no effect: the plasma branch of the computation "
                          "turns on only when N != 0.";
    s.plasma.bOn = true;
    s.plasma.b = 1;
    s.plasma.nOn = true;
    s.plasma.n = 1e18;
    select(1, 1);
    // Worked numbers: f_p = 8.979 * sqrt(n / 1e18) GHz and f_ce = 27.992 * B GHz. f_R and f_L =
    // (sqrt(f_ce² + 4 f_p²) ± f_ce) / 2 = (33.257 ± 27.992) / 2, giving 30.625 and 2.632.
    EXPECT_EQ(text("plasmaHint"), "f_p = 8.979 GHz, f_ce = 27.992 GHz. X-mode cutoffs: f_L = 2.632, f_R = 30.625 GHz." + bNote);
    EXPECT_TRUE(rowShown("bExact"));
    // With bExact ticked, B is written exactly over the plasma, so the note about the wider
    // rectangle is dropped.
    c<QCheckBox>("bExact")->setChecked(true);
    EXPECT_EQ(text("plasmaHint"), "f_p = 8.979 GHz, f_ce = 27.992 GHz. X-mode cutoffs: f_L = 2.632, f_R = 30.625 GHz.");

    // Only sigma is on, so N and B are zero. Every figure is 0 and the note says why B alone does
    // nothing.
    s.plasma = quz::Plasma();
    s.plasma.sigmaOn = true;
    s.plasma.sigma = 0.5;
    // Selecting nothing and then the shape again makes the panel reread the shape changed above.
    select(0, -1);
    select(1, 1);
    EXPECT_EQ(text("plasmaHint"), "f_p = 0.000 GHz, f_ce = 0.000 GHz. X-mode cutoffs: f_L = 0.000, f_R = 0.000 GHz." + nNote);
    EXPECT_EQ(text("epsHint"), "Plasma block: no material is set, the region is treated as a fill.");

    // A formula text, whatever its flag, stops the figures.
    setText("nEdit", "1e18*exp(-x/10)");
    // The formula is kept as text and the numeric N is set to 0.
    EXPECT_EQ(s.nText, "1e18*exp(-x/10)");
    EXPECT_EQ(s.plasma.n, 0);
    EXPECT_TRUE(text("plasmaHint").startsWith("The quantity is given by a formula of coordinates"));
    // An origin of its own adds a line telling where x and y are measured from.
    s.plasmaOwnOrigin = true;
    s.plasmaOrigin = {5, 7.5};
    select(0, -1);
    select(1, 1);
    EXPECT_TRUE(text("plasmaHint").endsWith("\nx and y in the formula are measured from (5; 7.5) mm."));

    s.plasma = quz::Plasma();
    select(0, -1);
    select(1, 1);
    EXPECT_TRUE(text("plasmaHint").startsWith("Magnetized plasma is N and B in ONE region"));
    // Under the H kernel the N row is hidden for shape 2.
    p.kernel = quz::H;
    select(1, 2);
    EXPECT_FALSE(rowShown("nEdit"));
}

TEST_F(Panel, BrowseTakesTheFileBaseNameAndTicksTheQuantity)
{
    p.kernel = quz::X;
    select(1, 1);
    uitest::Script script;
    script.path("/tmp/some dir/prof.v2.eps");
    QSignalSpy before(owner.get(), &PropertyPanel::aboutToEdit);
    c<QPushButton>("bFileBrowse")->click();
    EXPECT_EQ(script.fileTitles, QStringList{"Magnetization B from file"});
    // The base name drops the folder and only the last suffix: "/tmp/some dir/prof.v2.eps" gives
    // "prof.v2". Picking a file also ticks B on, inside one undo bracket.
    EXPECT_EQ(p.shapes[0].plasma.bFile, "prof.v2");
    EXPECT_TRUE(p.shapes[0].plasma.bOn);
    EXPECT_EQ(before.count(), 1);
    // Cancelled: nothing changes.
    c<QPushButton>("yFileBrowse")->click();
    EXPECT_EQ(before.count(), 1);
    EXPECT_FALSE(p.shapes[0].plasma.yOn);
}

TEST_F(Panel, TheJoinButtonExplainsItself)
{
    QSignalSpy merge(owner.get(), &PropertyPanel::mergeRequested);
    auto* join = c<QPushButton>("mergeShapes");
    // The button starts disabled and carries its built-in tooltip.
    EXPECT_FALSE(join->isEnabled());
    EXPECT_TRUE(join->toolTip().startsWith("Stitches the selected lines"));
    // A disabled join shows the reason passed in as its tooltip.
    owner->setMergeEnabled(false, "not these");
    EXPECT_EQ(join->toolTip(), "not these");
    owner->setMergeEnabled(true, QString());
    join->click();
    EXPECT_EQ(merge.count(), 1);
}

// In the wizard: one edit is one undo step, and undo brings the panel back to the old values.
TEST(PanelInWizard, OneEditIsOneUndoStep)
{
    uitest::app();
    quz::setEnglish(true);
    // The wizard's real editors are registered before the window is built.
    quz::editors::registerEditors();
    const uitest::HooksReset unhook;
    MainWindow w;
    w.setProject(uitest::drawnProject());
    auto* panel = w.findChild<PropertyPanel*>();
    ASSERT_NE(panel, nullptr);
    // The selection is made on the canvas, not on the panel, so this checks that the wizard passes
    // it on.
    w.canvas()->setSelection({1, 2, -1});
    auto* eps = uitest::child<QDoubleSpinBox>(panel, "eps");
    EXPECT_EQ(uitest::child<QLabel>(panel, "title")->text(), "Slab — rectangle");
    EXPECT_EQ(w.undoCount(), 0);
    // One setValue writes the project once and adds exactly one undo step. The hint then shows 4.5
    // - 1 = 3.5.
    eps->setValue(4.5);
    EXPECT_EQ(w.currentProject().shapes[1].eps, 4.5);
    EXPECT_EQ(w.undoCount(), 1);
    EXPECT_EQ(uitest::child<QLabel>(panel, "epsHint")->text(), "The file gets the eps increment eps-1 = 3.5.");
    // Undo restores eps 1 both in the project and in the box.
    w.undo();
    EXPECT_EQ(w.currentProject().shapes[1].eps, 1);
    EXPECT_EQ(eps->value(), 1);
    EXPECT_EQ(w.undoCount(), 0);
    // The canvas's selection of a port reaches the panel as well.
    w.canvas()->setSelection({4, 6, -1});
    EXPECT_EQ(uitest::child<QLabel>(panel, "title")->text(), "Port 2 — port");
}

// The geometry page with the panel on a shape, a side, a port and a plasma shape, for a look by
// eye at a laptop's screen size. Runs only when QOR_RENDER_DIR names a folder (under xvfb-run).
TEST(PanelPictures, TheGeometryPageInBothLanguages)
{
    const QString out = uitest::renderFolder();
    if (out.isEmpty())
        GTEST_SKIP() << "QOR_RENDER_DIR is not set";
    quz::editors::registerEditors();
    const uitest::HooksReset unhook;
    quz::Project p = uitest::drawnProject();
    p.kernel = quz::X;
    // A copy of the wall with a new id (7), placed at 120..140 by 20..40, with its right side
    // present and N and B on, so the plasma view shows the full set of hints.
    quz::Shape plasma = p.shapes[0];
    plasma.id = 7;
    plasma.name = QStringLiteral("Plasma");
    plasma.x1 = 120;
    plasma.x2 = 140;
    plasma.y1 = 20;
    plasma.y2 = 40;
    plasma.edges[1].present = true;
    plasma.plasma.nOn = true;
    plasma.plasma.n = 1e18;
    plasma.plasma.bOn = true;
    plasma.plasma.b = 1;
    p.shapes << plasma;
    for (const bool english : {true, false}) {
        const QString lang = english ? "en" : "ru";
        uitest::speak(english);
        Pages pages;
        std::unique_ptr<QMainWindow> window(createMainWindow(&pages));
        // The wizard page is made current before the window is sized and shown.
        static_cast<QStackedWidget*>(window->centralWidget())->setCurrentWidget(pages.wizard);
        window->resize(1366, 740);
        window->show();
        pages.wizard->setProject(p);
        // Section 1 is the geometry page that the pictures are meant to show.
        pages.wizard->onSectionChanged(1);
        const struct {
            Selection sel;
            const char* name;
        } views[] = {{{1, 2, -1}, "shape"}, {{2, 1, 1}, "side"}, {{4, 5, -1}, "port"}, {{1, 7, -1}, "plasma"}};
        for (const auto& v : views) {
            pages.wizard->canvas()->setSelection(v.sel);
            // Pending layout and paint events run first, so the grab shows the new selection.
            QCoreApplication::processEvents();
            window->grab().save(QStringLiteral("%1/%2_panel_%3.png").arg(out, lang, QLatin1String(v.name)));
            // The whole panel as it scrolls, at the width the page gives it.
            window->findChild<PropertyPanel*>()->grab().save(
                QStringLiteral("%1/%2_panel_%3_whole.png").arg(out, lang, QLatin1String(v.name)));
        }
    }
    // Back to English with no style sheet, so the tests that run after this one start from the
    // same state as before it.
    uitest::speak(true);
    qApp->setStyleSheet(QString());
}

}  // namespace
