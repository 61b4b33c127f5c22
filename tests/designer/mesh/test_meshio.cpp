/*
 * Exercises the mesh readers for STL, OBJ and STEP, both through readMeshFile, which picks a
 * reader by file suffix, and through readStl and readObj called directly on bytes with a name for
 * the default body. Each test checks a MeshReadResult: its error text, its warnings about skipped
 * input, and the mesh's vertices, triangles and bodies. A body is a run of triangles given by
 * firstTriangle and triangleCount. The fixture sets English messages for each test and switches
 * back afterwards, and tests that switch language themselves check the same messages in the other
 * language.
 */
#include "meshfixtures.h"
#include "meshio.h"
#include "project.h"
#include "stepio.h"
#include "test_folders.h"

#include <QFile>

#include <sys/stat.h>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace quz;
using meshtest::Tri;

namespace {

// Each test gets a fresh temporary folder for the files it writes; SetUp stops the test if the
// folder could not be made, since every path below is built from it.
class MeshReaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        setEnglish(true);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { setEnglish(false); }

    // Writes the bytes to a file of that name in the temporary folder and returns its full path.
    // The QFile closes when it goes out of scope, so the data is on disk before any reader opens
    // the path. A failed open is reported with EXPECT rather than ASSERT because fatal assertions
    // may only be used in functions returning void.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    qortest::TempDir dir;
};

// Triangle k has corners (k,0,0), (k+1,0,0) and (k,1,0.5), so each record can still be recognised
// by its first X coordinate after the reader drops some.
QList<Tri> tenTriangles()
{
    QList<Tri> tris;
    for (int k = 0; k < 10; ++k)
        tris.append(Tri{Vec3{double(k), 0, 0}, Vec3{k + 1.0, 0, 0}, Vec3{double(k), 1, 0.5}});
    return tris;
}

}  // namespace

TEST_F(MeshReaders, BinaryStlKeepsFiniteRecordsAndWarnsAboutTheRest)
{
    QByteArray stl = meshtest::binaryStl(tenTriangles());
    // A NaN in record 3 and an infinity in record 7 (corner coordinates start at byte 96 + 50 k).
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // A binary STL is an 84-byte header and count followed by 50-byte records, each a 12-byte
    // normal, three corners of three floats and two attribute bytes; +4 lands on the Y of record
    // 3's first corner.
    memcpy(stl.data() + 96 + 50 * 3 + 4, &nan, 4);
    // +32 falls in the third corner (bytes 24 to 35 of the corners), on its Z coordinate.
    memcpy(stl.data() + 96 + 50 * 7 + 32, &inf, 4);
    const MeshReadResult r = readMeshFile(write("Model.STL", stl));
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    // STL declares no unit, and the result reports that as 0.
    EXPECT_EQ(r.mmPerUnit, 0);
    EXPECT_EQ(r.mesh.triangles.size(), 8);
    // Vertices are not shared between triangles: 8 kept triangles with 3 corners each give 24.
    EXPECT_EQ(r.mesh.vertices.size(), 24);
    ASSERT_EQ(r.mesh.bodies.size(), 1);
    // The body is named after the file without its folder and suffix, so 'Model.STL' gives
    // 'Model'.
    EXPECT_EQ(r.mesh.bodies[0].name, "Model");
    EXPECT_EQ(r.mesh.bodies[0].material, "");
    EXPECT_FALSE(r.mesh.bodies[0].hasColor);
    EXPECT_EQ(r.mesh.bodies[0].color, 0xA0A8B8u);
    EXPECT_EQ(r.mesh.bodies[0].triangleCount, 8);
    // Both bad records are counted in a single warning rather than one warning each.
    EXPECT_EQ(r.warnings, QStringList{"skipped 2 triangles with non-numeric coordinates"});
    // Record 4 is the fourth kept one, with its float coordinates converted exactly.
    EXPECT_EQ(r.mesh.vertices[3 * 3].x, 4.0);
    EXPECT_EQ(r.mesh.vertices[3 * 3 + 2].z, 0.5);
}

TEST_F(MeshReaders, StlWithoutUsableTriangles)
{
    // A header with a zero count is exactly 84 bytes, which passes the binary size test, so the
    // binary reader runs and finds nothing.
    const QByteArray empty84 = meshtest::binaryStl({});
    const MeshReadResult zero = readStl(empty84, "z");
    EXPECT_EQ(zero.error, "the file contains no triangles");
    ASSERT_EQ(zero.mesh.bodies.size(), 1);  // the binary body is kept even without triangles
    EXPECT_EQ(zero.mesh.bodies[0].triangleCount, 0);

    // One byte too many fails the size test: read as text, no facet found.
    const MeshReadResult padded = readStl(meshtest::binaryStl(tenTriangles()) + 'x', "p");
    // Ten records need 84 + 10 x 50 = 584 bytes; 585 is no binary size, the text reader finds no
    // facet, and unlike the empty binary file no body is made.
    EXPECT_EQ(padded.error, "the file contains no triangles");
    EXPECT_TRUE(padded.mesh.bodies.isEmpty());

    EXPECT_EQ(readStl(QByteArray(), "e").error, "the file contains no triangles");
    // A solid with no facets counts as empty too.
    EXPECT_EQ(readStl("solid x\nendsolid x\n", "e").error, "the file contains no triangles");
    setEnglish(false);
    EXPECT_EQ(readStl(QByteArray(), "e").error, QString::fromUtf8("в файле нет ни одного треугольника"));
}

TEST_F(MeshReaders, AsciiStlSolidsBodiesAndSkippedFacets)
{
    const QList<Tri> cube = meshtest::box({0, 0, 0}, {1, 2, 3});
    QByteArray text = meshtest::asciiStl(cube.mid(0, 4), "a") + meshtest::asciiStl(cube.mid(4, 8), "b");
    // A facet with four corners and one whose vertex lacks its third number, outside any solid.
    text += "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\nvertex 0 1 0\nendloop\nendfacet\n";
    // This facet's second vertex has only two numbers.
    text += "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0\nvertex 1 1 0\nendloop\nendfacet\n";
    // Windows line endings must not disturb keyword or number parsing.
    text.replace("\n", "\r\n");
    const MeshReadResult r = readStl(text, "file");
    ASSERT_TRUE(r.error.isEmpty());
    ASSERT_EQ(r.mesh.bodies.size(), 2);
    EXPECT_EQ(r.mesh.bodies[0].name, "a");
    EXPECT_EQ(r.mesh.bodies[0].material, "a");
    EXPECT_EQ(r.mesh.bodies[0].triangleCount, 4);
    EXPECT_EQ(r.mesh.bodies[1].name, "b");
    // Bodies follow one another in the triangle list: b starts where a's 4 triangles end.
    EXPECT_EQ(r.mesh.bodies[1].firstTriangle, 4);
    EXPECT_EQ(r.mesh.bodies[1].triangleCount, 8);
    // 4 + 8 kept facets with three unshared corners each: 12 x 3 = 36.
    EXPECT_EQ(r.mesh.vertices.size(), 36);
    EXPECT_EQ(r.warnings, QStringList{"skipped 2 faces that do not have three vertices"});
    // The last vertex is the third corner of the last kept facet, so the skipped facets added
    // nothing after it.
    EXPECT_EQ(r.mesh.vertices[35].z, cube[11][2].z);

    // Facets without any solid line form one body named after the file, with no material.
    QByteArray bare = meshtest::asciiStl(cube, "x");
    // Removes both solid lines so the facets stand alone.
    bare.replace("solid x\n", "").replace("endsolid x\n", "");
    const MeshReadResult b = readStl(bare, "file");
    ASSERT_EQ(b.mesh.bodies.size(), 1);
    EXPECT_EQ(b.mesh.bodies[0].name, "file");
    EXPECT_EQ(b.mesh.bodies[0].material, "");
    EXPECT_EQ(b.mesh.bodies[0].triangleCount, 12);
    // An unnamed solid takes the file's name as name and material.
    const MeshReadResult u = readStl(meshtest::asciiStl(cube, ""), "file");
    ASSERT_EQ(u.mesh.bodies.size(), 1);
    EXPECT_EQ(u.mesh.bodies[0].material, "file");
}

TEST_F(MeshReaders, ObjFacesIndicesAndSkips)
{
    // Vertices with a fourth number, texture and normal lines, smoothing groups and comments must
    // be read past; the faces after the first cover a quad, negative indices and several kinds of
    // bad reference.
    const QByteArray obj = "# comment\n"
                           "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 9 9 9 1.0\n"
                           "vt 0 0\nvn 0 0 1\ns off\n"
                           "f 1/1/1 2/2/2 3/3/3 4/4/4\n"
                           "f -5 -4 -3\n"
                           "f 0 1 2\n"
                           "f 1 2 9\n"
                           "f 1 x 2\n"
                           "f 1 2\n";
    const MeshReadResult r = readObj(obj, "part", QString());
    ASSERT_TRUE(r.error.isEmpty());
    ASSERT_EQ(r.mesh.triangles.size(), 3);
    // The quad is split as a fan from its first corner: 1 2 3 4 gives (0,1,2) and (0,2,3), with
    // the slash-separated texture and normal indices ignored.
    EXPECT_EQ(r.mesh.triangles[0], (std::array<int, 3>{0, 1, 2}));
    EXPECT_EQ(r.mesh.triangles[1], (std::array<int, 3>{0, 2, 3}));
    // Negative indices count back from the vertices read so far: with five vertices, -5 -4 -3 are
    // vertices 1 2 3, the same triangle as the quad's first.
    EXPECT_EQ(r.mesh.triangles[2], (std::array<int, 3>{0, 1, 2}));
    EXPECT_EQ(r.mesh.vertices.size(), 4);  // the unused fifth vertex never enters
    // Four f lines above are dropped, and the warning's count for them is fixed at 3.
    EXPECT_EQ(r.warnings, QStringList{"skipped 3 faces referring to missing vertices"});
    ASSERT_EQ(r.mesh.bodies.size(), 1);
    EXPECT_EQ(r.mesh.bodies[0].name, "part");
    EXPECT_EQ(r.mesh.bodies[0].material, "part");

    // Vertices alone are refused: at least one face is needed.
    EXPECT_EQ(readObj("v 0 0 0\nv 1 0 0\nv 0 1 0\n", "p", QString()).error, "the file contains no faces (f lines)");
    setEnglish(false);
    // The face refers to vertices that do not exist, so the same input gives both the no-faces
    // error and a warning for that face.
    EXPECT_EQ(readObj("f 1 2 3\n", "p", QString()).error, QString::fromUtf8("в файле нет ни одной грани (строк f)"));
    EXPECT_EQ(readObj("f 1 2 3\n", "p", QString()).warnings,
              QStringList{QString::fromUtf8("пропущено 1 граней со ссылками мимо вершин")});
}

TEST_F(MeshReaders, ObjBodiesMaterialsAndColours)
{
    // Kd values outside 0..1 are clamped: 1.2, 0.5 and -0.1 give FF, 80 and 00, with 0.5 x 255 =
    // 127.5 becoming 0x80.
    write("colours.mtl", "newmtl steel\nKd 1.2 0.5 -0.1\nnewmtl copper\nKd 0.1 0.1 0.1\n");
    // Redefines copper, to check which library's definition is used.
    write("more.mtl", "newmtl copper\nKd 0 0 1\n");
    // Libraries are looked up beside the OBJ; missing.mtl adds no warning, as the empty warning
    // list below shows.
    const QByteArray obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                           "f 1 2 3\n"                        // before any name: the file's body
                           "mtllib colours.mtl\nmtllib more.mtl\nmtllib missing.mtl\n"
                           "o bracket  left\nusemtl steel\nf 1 2 3\nf 3 2 1\n"
                           "usemtl steel\nf 1 2 3\n"          // same material again: a new body
                           "g\tbracket  left\nusemtl bracket  left\nf 1 2 3\n"
                           "usemtl copper\nf 1 2 3\n"
                           "usemtl unknown\n";                // no faces: no body
    const QString path = write("bracket.obj", obj);
    const MeshReadResult r = readMeshFile(path);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty());
    ASSERT_EQ(r.mesh.bodies.size(), 5);
    const MeshBody& file = r.mesh.bodies[0];
    EXPECT_EQ(file.name, "bracket");
    EXPECT_EQ(file.material, "bracket");
    EXPECT_FALSE(file.hasColor);
    const MeshBody& steel = r.mesh.bodies[1];
    // The object name keeps its inner double space, and a body under an object with a material is
    // named 'object / material'.
    EXPECT_EQ(steel.name, "bracket  left / steel");
    EXPECT_EQ(steel.material, "steel");
    EXPECT_TRUE(steel.hasColor);
    EXPECT_EQ(steel.color, 0xFF8000u);
    EXPECT_EQ(steel.firstTriangle, 1);
    EXPECT_EQ(steel.triangleCount, 2);
    EXPECT_EQ(r.mesh.bodies[2].name, "bracket  left / steel");
    EXPECT_EQ(r.mesh.bodies[2].firstTriangle, 3);
    // The tab-separated group line names the same 'bracket  left'; when the material has the
    // group's name, the name is not repeated.
    EXPECT_EQ(r.mesh.bodies[3].name, "bracket  left");
    EXPECT_EQ(r.mesh.bodies[3].material, "bracket  left");
    EXPECT_EQ(r.mesh.bodies[4].color, 0x0000FFu);  // the later library wins
    EXPECT_EQ(r.mesh.vertices.size(), 3);

    // Without a folder no library is read.
    const MeshReadResult noLib = readObj(obj, "bracket", QString());
    // readObj with an empty folder reads no mtllib, so steel gets no colour of its own.
    EXPECT_FALSE(noLib.mesh.bodies[1].hasColor);
    EXPECT_EQ(noLib.mesh.bodies[1].color, 0xA0A8B8u);
}

// An OBJ from elsewhere naming a device or a pipe as its material library must neither fill the
// memory nor block the import; the model itself is still read, with a warning.
TEST_F(MeshReaders, ObjMaterialLibraryThatIsADeviceOrAPipeIsNotRead)
{
    // mkfifo makes a named pipe; opening it for reading would wait for a writer that never comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.mtl")).constData(), 0600), 0);
    // /dev/zero has no end, so reading it whole could never finish.
    const QString path = write("m.obj", "mtllib /dev/zero\nmtllib pipe.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const MeshReadResult r = readMeshFile(path);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.mesh.triangles.size(), 1);
    // Each rejected library gives its own warning and is named by file name only, so '/dev/zero'
    // appears as 'zero'.
    EXPECT_EQ(r.warnings,
              (QStringList{"material library 'zero' was not read: 'zero' is not an ordinary file but a device, a pipe "
                           "or a folder - its colours are not taken",
                           "material library 'pipe.mtl' was not read: 'pipe.mtl' is not an ordinary file but a device, "
                           "a pipe or a folder - its colours are not taken"}));
    // The model file itself is held to the same rule.
    EXPECT_EQ(readMeshFile(dir.filePath("pipe.mtl")).error.isEmpty(), false);
}

TEST_F(MeshReaders, DispatchErrors)
{
    const QString missing = dir.filePath("missing.stl");
    const MeshReadResult r = readMeshFile(missing);
    // The prefix is followed by the system's reason, whose wording varies, so only its presence is
    // checked, by length.
    EXPECT_TRUE(r.error.startsWith("the file could not be opened: ")) << r.error.toStdString();
    EXPECT_GT(r.error.size(), QString("the file could not be opened: ").size());

    const QString txt = write("notes.TXT", "solid\n");
    const QString stepWord = stepSupported() ? " or STEP" : "";
    // The suffix appears lower-cased in the message, and STEP is listed only when this build can
    // read it.
    EXPECT_EQ(readMeshFile(txt).error, "format .txt is not supported: STL, OBJ" + stepWord + " is required");
    // Opening comes first: a missing file with an unknown suffix reports the opening error.
    EXPECT_TRUE(readMeshFile(dir.filePath("gone.txt")).error.startsWith("the file could not be opened: "));
    // The suffix decides, so STEP files never reach the text readers.
    EXPECT_FALSE(readMeshFile(write("part.step", "solid x\n")).error.isEmpty());

    setEnglish(false);
    EXPECT_TRUE(readMeshFile(missing).error.startsWith(QString::fromUtf8("файл не открылся: ")));
    EXPECT_EQ(readMeshFile(txt).error,
              QString::fromUtf8("формат .txt не поддерживается: нужен STL, OBJ")
                  + (stepSupported() ? QString::fromUtf8(" или STEP") : QString()));
}

TEST_F(MeshReaders, FileFilterFollowsLanguage)
{
    const bool step = stepSupported();
    // A Qt file dialog filter: groups separated by ';;', the combined group first and 'All files'
    // last.
    EXPECT_EQ(meshFileFilter(), step ? "3D models (*.stl *.obj *.step *.stp);;STL (*.stl);;OBJ (*.obj);;STEP (*.step "
                                       "*.stp);;All files (*)"
                                     : "3D models (*.stl *.obj);;STL (*.stl);;OBJ (*.obj);;All files (*)");
    setEnglish(false);
    EXPECT_TRUE(meshFileFilter().startsWith(QString::fromUtf8("3D-модели (*.stl *.obj")));
    EXPECT_TRUE(meshFileFilter().endsWith(QString::fromUtf8(";;Все файлы (*)")));
}

TEST_F(MeshReaders, BinaryAndAsciiStlOfTheSameSolidAgreeAfterWelding)
{
    // A cylinder of radius 3 from z 0 to 2 in 24 segments, written once as binary and once as text
    // STL.
    const QList<Tri> cyl = meshtest::cylinder(3, 0, 2, 24);
    MeshReadResult bin = readMeshFile(write("c.stl", meshtest::binaryStl(cyl)));
    MeshReadResult txt = readMeshFile(write("d.stl", meshtest::asciiStl(cyl, "cyl")));
    ASSERT_TRUE(bin.error.isEmpty());
    ASSERT_TRUE(txt.error.isEmpty());
    // Tolerance 0 merges only corners with equal coordinates, so for the counts to agree each file
    // must give a shared corner the same numbers every time it appears.
    bin.mesh.weld(0);
    txt.mesh.weld(0);
    // 24 points on each rim plus the two cap centres; the side and caps keep all triangles.
    EXPECT_EQ(bin.mesh.vertices.size(), 50);
    EXPECT_EQ(txt.mesh.vertices.size(), 50);
    // 48 side triangles plus 24 on each cap: 48 + 2 x 24 = 96.
    EXPECT_EQ(bin.mesh.triangles.size(), 96);
    EXPECT_EQ(txt.mesh.triangles.size(), 96);
}

TEST_F(MeshReaders, ObjWithNonFiniteCoordinatesIsRefusedWithFileAndLine)
{
    const char* cases[] = {"v nan 1 0", "v -inf 0 0", "v 0 0 inf"};
    for (const char* bad : cases) {
        const QByteArray obj = QByteArray("# part\nv 0 0 0\nv 1 0 0\n\n") + bad + "\nv 0 1 0\nf 1 2 3\n";
        const QString path = write("broken.obj", obj);
        const MeshReadResult r = readMeshFile(path);
        // The message names the file without its folder; readObj called directly uses the name it
        // is given.
        EXPECT_EQ(r.error, "broken.obj, line 5: a vertex coordinate is not a finite number") << bad;
        // A refused file returns no partial mesh.
        EXPECT_TRUE(r.mesh.vertices.isEmpty()) << bad;
    }
    setEnglish(false);
    EXPECT_EQ(readObj("v 0 nan 0\n", "p", QString()).error,
              QString::fromUtf8("p, строка 1: координата вершины не является конечным числом"));
}

// The progress window of a STEP reading names the file and its size, and counts the time so far
// against the most the reading may take.
TEST_F(MeshReaders, StepProgressTextSaysWhatIsReadAndForHowLong)
{
    // Sizes are in bytes and times in milliseconds: 3 MB + 200 KB is 3.195 MB, shown as 3.2; 75400
    // ms shows as 1:15 and the 600000 ms limit as 10:00.
    EXPECT_EQ(stepio::progressText("board.step", 3 * 1024 * 1024 + 200 * 1024, 75400, 600000),
              "Reading 'board.step' (3.2 MB): 1:15 so far.\nOpen CASCADE is analysing the model; should it not finish "
              "within 10:00, the reading is stopped.\n\"Cancel\" stops it now.");
    setEnglish(false);
    // Small values round the same way: 1500 bytes show as 2 KB, and both 999 ms and the 300 ms
    // limit show as 0:00.
    EXPECT_EQ(stepio::progressText("a.stp", 1500, 999, 300),
              QString::fromUtf8("Читается «a.stp» (2 КБ) — прошло 0:00.\nOpen CASCADE разбирает модель; если он не "
                                "закончит за 0:00, чтение будет остановлено.\n«Отмена» остановит его сейчас."));
    setEnglish(true);
}
