// The STEP reader against files that Open CASCADE's own writer makes here: placements of one
// part, names, colours, materials and a file declared in inches.
#include "meshio.h"
#include "project.h"
#include "stepio.h"
#include "test_folders.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <Interface_Static.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Controller.hxx>
#include <TCollection_AsciiString.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_MaterialTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Trsf.hxx>

#include <QFile>

#include <gtest/gtest.h>

using namespace quz;

namespace {

// One XCAF document being put together, then written as STEP in the given unit.
class StepFixture {
public:
    StepFixture()
    {
        XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", document);
        shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
        colours = XCAFDoc_DocumentTool::ColorTool(document->Main());
        materials = XCAFDoc_DocumentTool::MaterialTool(document->Main());
    }
    ~StepFixture() { XCAFApp_Application::GetApplication()->Close(document); }

    TDF_Label part(double dx, double dy, double dz, const char* name)
    {
        const TDF_Label label = shapes->AddShape(BRepPrimAPI_MakeBox(dx, dy, dz).Shape(), false);
        if (name)
            TDataStd_Name::Set(label, TCollection_ExtendedString(name, true));
        return label;
    }
    TDF_Label assembly(const char* name)
    {
        const TDF_Label label = shapes->NewShape();
        if (name)
            TDataStd_Name::Set(label, TCollection_ExtendedString(name, true));
        return label;
    }
    TDF_Label place(const TDF_Label& into, const TDF_Label& part, double x, double y, double z)
    {
        gp_Trsf move;
        move.SetTranslation(gp_Vec(x, y, z));
        return shapes->AddComponent(into, part, TopLoc_Location(move));
    }
    void colour(const TDF_Label& label, double r, double g, double b)
    {
        colours->SetColor(label, Quantity_Color(r, g, b, Quantity_TOC_RGB), XCAFDoc_ColorSurf);
    }
    void material(const TDF_Label& label, const char* name)
    {
        const TDF_Label m = materials->AddMaterial(new TCollection_HAsciiString(name), new TCollection_HAsciiString(""),
                                                   8.9, new TCollection_HAsciiString("density"),
                                                   new TCollection_HAsciiString("POSITIVE_RATIO_MEASURE"));
        materials->SetMaterial(label, m);
    }
    bool write(const QString& path, const char* unit = "MM")
    {
        shapes->UpdateAssemblies();
        STEPControl_Controller::Init();
        Interface_Static::SetCVal("write.step.unit", unit);
        STEPCAFControl_Writer writer;
        writer.SetNameMode(true);
        writer.SetColorMode(true);
        writer.SetMaterialMode(true);
        const bool ok = writer.Transfer(document, STEPControl_AsIs)
                        && writer.Write(path.toLocal8Bit().constData()) == IFSelect_RetDone;
        Interface_Static::SetCVal("write.step.unit", "MM");
        return ok;
    }

    Handle(TDocStd_Document) document;
    Handle(XCAFDoc_ShapeTool) shapes;
    Handle(XCAFDoc_ColorTool) colours;
    Handle(XCAFDoc_MaterialTool) materials;
};

// The writer names a product without a name after its shape type; a file from elsewhere may
// leave it empty, which is what the reader's fallbacks are for.
void blankUnnamedProducts(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    text.replace("PRODUCT('SOLID','SOLID'", "PRODUCT('',''");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

Bounds3 bodyBounds(const Mesh& mesh, const MeshBody& body)
{
    Mesh part;
    for (int t = body.firstTriangle; t < body.firstTriangle + body.triangleCount; ++t)
        for (int corner : mesh.triangles[t])
            part.vertices.append(mesh.vertices[corner]);
    return part.bounds();
}

class StepReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        setEnglish(true);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { setEnglish(false); }
    qortest::TempDir dir;
};

}  // namespace

TEST_F(StepReader, TwoPlacementsOfOnePartNamesColoursAndMaterials)
{
    ASSERT_TRUE(stepSupported());
    StepFixture f;
    const TDF_Label top = f.assembly("board");
    const TDF_Label pin = f.part(1, 2, 3, "pin");
    f.material(pin, "Copper");
    f.colour(pin, 1.0, 0.5, 0.0);
    const TDF_Label first = f.place(top, pin, 0, 0, 0);
    const TDF_Label second = f.place(top, pin, 10, 0, 0);
    f.colour(second, 0.0, 0.0, 1.0);  // the instance's colour wins over the part's
    (void)first;
    const TDF_Label plate = f.part(20, 10, 1, nullptr);
    f.place(top, plate, 0, 0, -2);
    const QString path = dir.filePath("board.step");
    ASSERT_TRUE(f.write(path));
    blankUnnamedProducts(path);

    const MeshReadResult r = readMeshFile(path);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.mmPerUnit, 1.0);
    EXPECT_TRUE(r.warnings.isEmpty());
    ASSERT_EQ(r.mesh.bodies.size(), 3);

    const MeshBody& a = r.mesh.bodies[0];
    const MeshBody& b = r.mesh.bodies[1];
    const MeshBody& c = r.mesh.bodies[2];
    EXPECT_EQ(a.name, "pin");
    EXPECT_EQ(b.name, "pin");
    EXPECT_EQ(a.material, "Copper");
    EXPECT_EQ(b.material, "Copper");
    EXPECT_TRUE(a.hasColor);
    EXPECT_EQ(a.color, 0xFF8000u);
    EXPECT_EQ(b.color, 0x0000FFu);
    // A part without a name inside a named assembly takes the assembly's name and, without a
    // material, its body name as material.
    EXPECT_EQ(c.name, "board");
    EXPECT_EQ(c.material, "board");
    EXPECT_FALSE(c.hasColor);
    EXPECT_EQ(c.color, kDefaultMeshColor);

    // Each placement has its own vertices at its own place.
    const Bounds3 ba = bodyBounds(r.mesh, a), bb = bodyBounds(r.mesh, b), bc = bodyBounds(r.mesh, c);
    EXPECT_NEAR(ba.min.x, 0, 1e-6);
    EXPECT_NEAR(ba.max.x, 1, 1e-6);
    EXPECT_NEAR(bb.min.x, 10, 1e-6);
    EXPECT_NEAR(bb.max.x, 11, 1e-6);
    EXPECT_NEAR(bb.max.z, 3, 1e-6);
    EXPECT_NEAR(bc.min.z, -2, 1e-6);
    EXPECT_NEAR(bc.max.y, 10, 1e-6);
    // Unwelded: the six faces of a box bring their own corners.
    EXPECT_EQ(a.triangleCount, 12);
    Mesh welded = r.mesh;
    welded.weld(0);
    EXPECT_EQ(welded.vertices.size(), 3 * 8);
}

TEST_F(StepReader, InchFileIsReadInMillimetres)
{
    StepFixture f;
    f.part(25.4, 50.8, 2.54, "bar");
    const QString path = dir.filePath("inch.stp");
    ASSERT_TRUE(f.write(path, "INCH"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.readAll().toUpper().contains("'INCH'"));  // the file really declares inches

    const MeshReadResult r = readStepFile(path, 0);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.mmPerUnit, 1.0);
    const Bounds3 b = r.mesh.bounds();
    EXPECT_NEAR(b.max.x - b.min.x, 25.4, 1e-6);
    EXPECT_NEAR(b.max.y - b.min.y, 50.8, 1e-6);
    EXPECT_NEAR(b.max.z - b.min.z, 2.54, 1e-6);
    ASSERT_EQ(r.mesh.bodies.size(), 1);
    EXPECT_EQ(r.mesh.bodies[0].name, "bar");
    EXPECT_FALSE(r.mesh.bodies[0].hasColor);
}

TEST_F(StepReader, UnnamedPartsAndFailures)
{
    StepFixture f;
    f.part(1, 1, 1, nullptr);
    const QString path = dir.filePath("plain.step");
    ASSERT_TRUE(f.write(path));
    blankUnnamedProducts(path);
    MeshReadResult r = readStepFile(path, 0.01);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_EQ(r.mesh.bodies.size(), 1);
    EXPECT_EQ(r.mesh.bodies[0].name, "body");
    setEnglish(false);
    EXPECT_EQ(readStepFile(path, 0).mesh.bodies.value(0).name, QString::fromUtf8("тело"));
    setEnglish(true);

    QFile junk(dir.filePath("junk.step"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("solid not a step file\n");
    junk.close();
    r = readMeshFile(junk.fileName());
    EXPECT_EQ(r.error, "STEP file not read: it is damaged or is not STEP");
    EXPECT_TRUE(r.warnings.isEmpty());
    // Open CASCADE gets only a regular file: a missing one is named by the system's reason.
    EXPECT_EQ(readMeshFile(dir.filePath("missing.stp")).error, "could not read this STEP file: No such file or directory");
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.step")));
    EXPECT_EQ(readMeshFile(dir.filePath("zero.step")).error,
              "'zero.step' is not an ordinary file but a device, a pipe or a folder");
    setEnglish(false);
    EXPECT_EQ(readStepFile(junk.fileName(), 0).error,
              QString::fromUtf8("файл STEP не прочитан: он повреждён или это не STEP"));
}

// A STEP file with one point deleted makes Open CASCADE's transfer crash; the reading runs apart,
// so only it ends: the test process (the designer) goes on and reads the next file as before.
TEST_F(StepReader, CrashHangAndCancelEndOnlyTheReading)
{
    StepFixture f;
    f.part(1, 2, 3, "pin");
    const QString good = dir.filePath("good.step");
    ASSERT_TRUE(f.write(good));
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    const qsizetype point = lines.indexOf(QByteArray("#12 = CARTESIAN_POINT('',(0.,0.,0.));"));
    ASSERT_GE(point, 0);
    lines.removeAt(point);
    QFile broken(dir.filePath("broken.step"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(lines.join('\n'));
    broken.close();

    // The signal number depends on how the library fails; the message names it.
    EXPECT_TRUE(readMeshFile(broken.fileName()).error.startsWith("could not read this STEP file: Open CASCADE"));
    setEnglish(false);
    EXPECT_TRUE(readStepFile(broken.fileName(), 0)
                    .error.startsWith(QString::fromUtf8("не удалось прочитать этот файл STEP: Open CASCADE")));
    setEnglish(true);

    stepio::setTimeLimitForTests(300);
    stepio::setChildFaultForTests(stepio::ChildFault::Hang);
    EXPECT_EQ(readStepFile(good, 0).error, "could not read this STEP file: Open CASCADE did not finish it within 0.3 s");
    stepio::setTimeLimitForTests(60000);
    int polls = 0;
    EXPECT_EQ(readStepFile(good, 0, [&] { return ++polls < 3; }).error, "reading the STEP file was cancelled");
    EXPECT_EQ(polls, 3);
    stepio::setChildFaultForTests(stepio::ChildFault::None);

    // Still alive: a good file reads as before.
    const MeshReadResult r = readMeshFile(good);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_EQ(r.mesh.bodies.size(), 1);
    EXPECT_EQ(r.mesh.bodies[0].name, "pin");
    EXPECT_EQ(r.mesh.triangles.size(), 12);
}

// A model whose faces all failed to triangulate says so, instead of passing for one without
// surfaces; a model of curves and points alone still says that.
TEST_F(StepReader, NoTrianglesNamesTheFacesThatFailed)
{
    EXPECT_EQ(stepio::noTrianglesError(6, 6),
              "6 of 6 faces of the STEP file could not be triangulated: there is nothing to slice");
    EXPECT_EQ(stepio::noTrianglesError(0, 0), "the STEP file has no surfaces: only curves or points");
    setEnglish(false);
    EXPECT_EQ(stepio::noTrianglesError(6, 6),
              QString::fromUtf8("6 из 6 граней файла STEP не удалось разбить на треугольники — срезать нечего"));
    setEnglish(true);
}
