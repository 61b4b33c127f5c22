/*
 * Drives Import3DDialog the way a user would. SetUp writes an ASCII STL of three boxes into a
 * temporary folder. A test then loads it with loadFile, picks a section plane with choosePlane or
 * the slider, and checks the dialog's labels, body table, imported and preview shapes. Widgets are
 * found by object name through child. QSettings is pointed at an INI file inside the same
 * temporary folder, so a material choice saved by one dialog can be read back by a second dialog
 * in the same test.
 */
#include "import3ddialog.h"
#include "test_folders.h"

#include "mesh_ui_app.h"
#include "meshview.h"
#include "project.h"
#include "stepio.h"
#include "qori18n.h"
#include "theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quz;

namespace {


// ASCII STL of closed boxes, one solid per named box.
QByteArray stl(const QList<std::tuple<QByteArray, Vec3, Vec3>>& solids)
{
    // Each named triple becomes one solid of 12 facets, so three boxes give the 36 triangles the
    // file label reports.
    QByteArray out;
    for (const auto& [name, lo, hi] : solids) {
        out += "solid " + name + "\n";
        // Bit 0 of k picks hi.x, bit 1 hi.y and bit 2 hi.z; for example k = 5 (binary 101) is the
        // corner (hi.x, lo.y, hi.z).
        Vec3 c[8];
        for (int k = 0; k < 8; ++k)
            c[k] = Vec3{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
        // Each row lists the four corners of one box face by the index scheme above.
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            // The quad is split into two triangles that share the edge from f[0] to f[2].
            const int tris[2][3] = {{f[0], f[1], f[2]}, {f[0], f[2], f[3]}};
            for (const auto& t : tris) {
                out += "facet normal 0 0 0\nouter loop\n";
                for (int i : t)
                    out += QByteArray("vertex ") + QByteArray::number(c[i].x) + " " + QByteArray::number(c[i].y) + " "
                           + QByteArray::number(c[i].z) + "\n";
                out += "endloop\nendfacet\n";
            }
        }
        out += "endsolid " + name + "\n";
    }
    return out;
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function; a missing name is
// reported with that name and nullptr is returned.
template <typename T>
T* child(QObject* parent, const char* name)
{
    T* w = parent->findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class ImportDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creates the one QApplication before any widget is built.
        meshUiApplication();
        setEnglish(true);
        ASSERT_TRUE(dir.isValid());
        QSettings::setDefaultFormat(QSettings::IniFormat);
        // The organization and application names set below decide the file name under this path,
        // so remembered choices stay inside the temporary folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
        QCoreApplication::setOrganizationName(QStringLiteral("QOR_Suite_Qt"));
        QCoreApplication::setApplicationName(QStringLiteral("QUZ Designer"));
        // Copper strip over a substrate; the substrate reaches from z = 0 to 1, the strip to 1.2.
        model = write("board.stl", stl({{"Copper", Vec3{2, 2, 1}, Vec3{8, 3, 1.2}},
                                        {"FR4", Vec3{0, 0, 0}, Vec3{10, 5, 1}},
                                        {"mystery part", Vec3{0, 6, 0}, Vec3{1, 7, 1}}}));
    }
    void TearDown() override { setEnglish(false); }
    // Returns the full path; f is closed when it leaves scope, so the bytes are on disk before the
    // caller loads them.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    qortest::TempDir dir;
    QString model;
    // Project the dialog imports into; its nextFreeId gives the first imported shape its id.
    Project task;
};

}  // namespace

TEST_F(ImportDialog, LoadingAsksForAPlaneAndChoosingOneBuildsShapes)
{
    Import3DDialog d(task);
    QString error;
    // A missing file fails, and the message starts with the "could not be opened" text.
    EXPECT_FALSE(d.loadFile(dir.filePath("missing.stl"), &error));
    EXPECT_TRUE(error.startsWith("the file could not be opened: "));
    // After loading, no plane is chosen yet, so Apply stays off until choosePlane runs.
    ASSERT_TRUE(d.loadFile(model, &error)) << error.toStdString();
    EXPECT_EQ(d.windowTitle(), "3D model section");
    auto* info = child<QLabel>(&d, "sliceInfo");
    auto* apply = child<QPushButton>(&d, "import3dApply");
    auto* offset = child<QDoubleSpinBox>(&d, "sliceOffset");
    auto* slider = child<QSlider>(&d, "sliceSlider");
    EXPECT_EQ(info->text(), "Choose a plane: click a colored rectangle on the model or the XY, YZ, XZ button.");
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&d, "planeXY")->isChecked());
    // The model spans z = 0 to 1.2, so the middle is 0.6. The slider's 500 is its middle too:
    // setting 1000 below gives the top value, 1.2.
    EXPECT_DOUBLE_EQ(offset->value(), 0.6);
    EXPECT_EQ(slider->value(), 500);
    EXPECT_TRUE(child<QComboBox>(&d, "import3dUnits")->isEnabled());
    EXPECT_TRUE(child<QLabel>(&d, "import3dFile")->text().startsWith("<b>board.stl</b> — 3 bodies, 36 triangles; size 10"));

    // Recognised materials: the strip is copper, the substrate FR-4, the third is unknown.
    auto* table = child<QTableWidget>(&d, "import3dBodies");
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 1)->text(), "copper");
    EXPECT_EQ(table->item(1, 1)->text(), "FR-4 (eps 4.4)");
    EXPECT_EQ(table->item(2, 1)->text(), "? mystery part");
    // Combo index 3 is the dielectric entry; the later test saves "dielectric:7.5" after choosing
    // that same index.
    EXPECT_EQ(qobject_cast<QComboBox*>(table->cellWidget(1, 2))->currentIndex(), 3);
    EXPECT_DOUBLE_EQ(qobject_cast<QDoubleSpinBox*>(table->cellWidget(1, 3))->value(), 4.4);

    d.choosePlane(XY);
    // At z = 0.6 only the substrate and the third body are cut.
    EXPECT_EQ(info->text(), "Section XY at Z = 0.6 mm: 2 bodies hit, 2 contours -> 2 shapes go into the task.");
    // The copper strip spans z = 1 to 1.2, so a cut at 0.6 misses it and only two shapes remain.
    ASSERT_EQ(d.imported.shapes.size(), 2);
    EXPECT_EQ(d.imported.shapes[0].name, "FR4");
    EXPECT_EQ(d.imported.shapes[0].material, Dielectric);
    EXPECT_EQ(d.imported.shapes[0].id, task.nextFreeId());
    EXPECT_TRUE(apply->isEnabled());
    // The preview holds every shape already in the task plus the two new ones.
    EXPECT_EQ(d.preview.shapes.size(), task.shapes.size() + 2);
    EXPECT_EQ(d.provenance(), "Geometry: slice of model board.stl by plane XY at Z = 0.6 mm");

    // The same plane keeps the offset; another moves to the middle of its range.
    slider->setValue(1000);
    EXPECT_DOUBLE_EQ(offset->value(), 1.2);
    d.choosePlane(XY);
    EXPECT_DOUBLE_EQ(offset->value(), 1.2);
    // A different plane moves to the middle of its own axis range: x runs from 0 to 10, so the
    // offset becomes 5 and the slider goes back to 500.
    d.choosePlane(YZ);
    EXPECT_DOUBLE_EQ(offset->value(), 5);
    EXPECT_EQ(slider->value(), 500);
    EXPECT_EQ(child<QLabel>(&d, "sliceInfo")->text().left(22), "Section YZ at X = 5 mm");
    // The YZ range ends at x = 10, so 50 is clamped to 10.
    offset->setValue(50);  // clamped to the range
    EXPECT_DOUBLE_EQ(offset->value(), 10);
}

// A STEP reading that does not end shows a progress window after a moment that names the file and
// says how long the reading has gone and may go; its Cancel stops the reading, the dialog reports
// it and the designer goes on.
TEST_F(ImportDialog, LongStepReadingShowsProgressAndCanBeCancelled)
{
    if (!stepSupported())
        GTEST_SKIP() << "no STEP support";
    // Makes the STEP reading never end, so only Cancel can stop it; it is reset right after
    // loadFile, so later tests read normally.
    stepio::setChildFaultForTests(stepio::ChildFault::Hang);
    QWidget parent;
    Import3DDialog d(task, &parent);
    bool seen = false;
    QTimer poll;
    // The timer can only fire while loadFile processes events, so the check and the Cancel happen
    // during the blocked load.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // findChild searches recursively, so the progress window is found whether it hangs off the
        // dialog or off parent.
        if (auto* progress = parent.findChild<QProgressDialog*>()) {
            // The label must name the file and its size, show an elapsed time starting with 0:0,
            // and show the limit as whole minutes of timeLimitMs.
            seen = progress->labelText().startsWith("Reading 'slow.step' (1 KB): 0:0")
                   && progress->labelText().contains(
                       QStringLiteral("within %1:00").arg(stepio::timeLimitMs() / 60000));
            // A picture of the window for a person to look at, with QOR_PICTURE_DIR under Xvfb.
            if (!qEnvironmentVariableIsEmpty("QOR_PICTURE_DIR"))
                progress->grab().save(qEnvironmentVariable("QOR_PICTURE_DIR") + "/step_progress.png");
            progress->cancel();
        }
    });
    poll.start(100);
    QString error;
    EXPECT_FALSE(d.loadFile(write("slow.step", "ISO-10303-21;\n"), &error));
    stepio::setChildFaultForTests(stepio::ChildFault::None);
    EXPECT_TRUE(seen);
    EXPECT_EQ(error, "reading the STEP file was cancelled");
}

TEST_F(ImportDialog, UnitsRotationDomainAndRememberedChoices)
{
    task.box = Box{0, 20, 0, 20};
    Import3DDialog d(task);
    ASSERT_TRUE(d.loadFile(model, nullptr));
    auto* units = child<QComboBox>(&d, "import3dUnits");
    // Index 3 means inches: the box that is 10 units wide becomes 10 × 25.4 = 254 mm.
    units->setCurrentIndex(3);  // inches
    EXPECT_NEAR(d.mesh.bounds().max.x, 254, 1e-9);
    d.choosePlane(XY);
    // 254 mm does not fit into 20 mm: the domain grows to ten steps beyond the shapes.
    EXPECT_TRUE(d.boxChanged());
    const double xMin = d.box.xMin, xMax = d.box.xMax;
    // The enlarged domain spans the shapes plus 20 mm in total.
    EXPECT_NEAR(xMax - xMin, 254 + 20, 1e-6);
    EXPECT_TRUE(child<QLabel>(&d, "import3dNotes")->text().contains("it will be enlarged to"));
    // The third of the three check boxes turns domain enlargement on or off.
    QList<QCheckBox*> boxes = d.findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 3);
    boxes[2]->setChecked(false);  // no enlargement
    EXPECT_FALSE(d.boxChanged());
    EXPECT_TRUE(child<QLabel>(&d, "import3dNotes")->text().contains("Turn on domain enlargement"));

    // Four quarter turns bring the section back.
    const QList<Shape> before = d.imported.shapes;
    auto* rotate = child<QPushButton>(&d, "import3dRotate");
    // Four quarter turns must give back exactly the same points, so rotation adds no rounding
    // drift here.
    for (int i = 0; i < 4; ++i)
        rotate->click();
    ASSERT_EQ(d.imported.shapes.size(), before.size());
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(d.imported.shapes[i].points, before[i].points);

    // A material change is remembered under the material and shown on the next import.
    auto* table = child<QTableWidget>(&d, "import3dBodies");
    // Row 2 is the mystery part; the choice is saved at once under its name, with no Apply needed.
    qobject_cast<QComboBox*>(table->cellWidget(2, 2))->setCurrentIndex(3);
    qobject_cast<QDoubleSpinBox*>(table->cellWidget(2, 3))->setValue(7.5);
    EXPECT_EQ(QSettings().value("import3d/materials/mystery part").toString(), "dielectric:7.5");
    for (int row = 0; row < 3; ++row)
        qobject_cast<QComboBox*>(table->cellWidget(row, 2))->setCurrentIndex(4);
    EXPECT_TRUE(d.imported.shapes.isEmpty());
    EXPECT_FALSE(child<QPushButton>(&d, "import3dApply")->isEnabled());
    EXPECT_TRUE(child<QLabel>(&d, "sliceInfo")->text().endsWith("-> 0 shapes go into the task."));

    // Stores a value of -1 for fr4; the second dialog's FR4 row then shows dielectric with 2.0,
    // not -1 and not the 4.4 recognised before.
    QSettings().setValue("import3d/materials/fr4", "dielectric:-1");
    Import3DDialog again(task);
    ASSERT_TRUE(again.loadFile(model, nullptr));
    auto* next = child<QTableWidget>(&again, "import3dBodies");
    EXPECT_EQ(next->item(2, 1)->text(), "mystery part (remembered)");
    EXPECT_EQ(qobject_cast<QComboBox*>(next->cellWidget(2, 2))->currentIndex(), 4);  // the last choice: skip
    EXPECT_EQ(qobject_cast<QComboBox*>(next->cellWidget(1, 2))->currentIndex(), 3);
    EXPECT_DOUBLE_EQ(qobject_cast<QDoubleSpinBox*>(next->cellWidget(1, 3))->value(), 2.0);
    // A skipped row has no permittivity to edit, so its value box is disabled.
    EXPECT_FALSE(qobject_cast<QDoubleSpinBox*>(next->cellWidget(2, 3))->isEnabled());
}

// Writes a picture of the dialog for a person to look at; run under Xvfb with QOR_PICTURE_DIR.
TEST_F(ImportDialog, DISABLED_Picture)
{
    const QByteArray folder = qgetenv("QOR_PICTURE_DIR");
    if (folder.isEmpty())
        GTEST_SKIP();
    theme::setProgram(QStringLiteral("quzdesigner"));
    theme::apply();
    // QOR_PICTURE_LANG=ru switches both the stored language setting and the test's English flag,
    // so the picture is taken in Russian.
    const bool russian = qgetenv("QOR_PICTURE_LANG") == "ru";
    qori18n::setSetting(russian ? qori18n::LangRussian : qori18n::LangEnglish);
    setEnglish(!russian);
    Import3DDialog d(task);
    ASSERT_TRUE(d.loadFile(model, nullptr));
    d.show();
    d.choosePlane(XY);
    QCoreApplication::processEvents();
    d.grab().save(QString::fromLocal8Bit(folder) + "/import3d.png");
    // A second picture is taken with the preview shown.
    d.showPreview(true);
    QCoreApplication::processEvents();
    d.grab().save(QString::fromLocal8Bit(folder) + "/import3d_preview.png");
}
