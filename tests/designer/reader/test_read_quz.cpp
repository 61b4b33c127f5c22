/*
 * Tests readQuzFile and readQuzText, which turn a .quz task into a Project plus errors, warnings
 * and read statistics. Tasks are either taken from the QOR_TEST_DATA_DIR files or built from the
 * readertest helpers (step, rect, link, out, task, wallSide, leftPort). The tests cover whole-file
 * errors, the banner, the single and macro forms, undoing a rotation sweep, re-joining wall sides
 * and parameter checks. They also cover include and signal files, and counters that show repeated
 * steps and a shared signal file are read only once. After an error the project keeps its default
 * fields, while warnings leave it filled.
 */
#include "read_quz.h"
#include "reader_fixtures.h"
#include "emit.h"
#include "sigfile.h"
#include "step_parser.h"
#include "cp1251.h"
#include "test_folders.h"

#include <QDir>
#include <QFile>

#include <cmath>

using namespace quz;
using namespace readertest;

namespace {

// Resolves a file in the test data folder, whose path is set at build time.
QString dataFile(const char* name)
{
    return QDir(QStringLiteral(QOR_TEST_DATA_DIR)).filePath(QString::fromUtf8(name));
}

// Shape ids in model order, so one comparison checks both the set of shapes and their order.
QList<int> ids(const QList<Shape>& shapes)
{
    QList<int> out;
    for (const Shape& s : shapes)
        out.append(s.id);
    return out;
}

class ReadQuz : public English {
};

TEST_F(ReadQuz, WholeFileErrors)
{
    // The missing file gives one error, in Russian even under the English fixture, naming the path
    // with native separators. The project keeps its default box (xMax 240).
    const QString missing = QStringLiteral("/nonexistent/folder/task.quz");
    ReadResult r = readQuzFile(missing);
    EXPECT_EQ(r.errors, QStringList{QString::fromUtf8("не удалось открыть файл: %1").arg(QDir::toNativeSeparators(missing))});
    EXPECT_TRUE(r.project.name.isEmpty());
    EXPECT_EQ(r.project.box.xMax, 240);

    const QString body = step(3, rect(1, QStringLiteral("METAL"), 0, 10, 0, 10), link(1), out(QStringLiteral("t")));
    // A task without the #QOR_KV_H header is refused as a whole, and no shapes are read.
    r = readQuzText(body + QStringLiteral("#EOF\n"), QString());
    EXPECT_EQ(r.errors, QStringList{QStringLiteral("this is not a .quz task file: no #QOR_KV_H header")});
    EXPECT_TRUE(r.project.shapes.isEmpty());

    // A header with no #STEP is an error on its own, without any warnings.
    r = readQuzText(QStringLiteral("#QOR_KV_H\n#EOF\n"), QString());
    EXPECT_EQ(r.errors, QStringList{QStringLiteral("the task has no #STEP - nothing to compute")});
    EXPECT_TRUE(r.warnings.isEmpty());

    // A missing #EOF is only a warning; the shapes are still read.
    r = readQuzText(QStringLiteral("#QOR_KV_H\n") + body, QString());
    EXPECT_TRUE(r.errors.isEmpty());
    EXPECT_EQ(r.warnings, QStringList{QStringLiteral("the file has no #EOF - the kernel will not accept such a file")});
    EXPECT_EQ(r.project.shapes.size(), 1);

    setEnglish(false);
    r = readQuzText(QStringLiteral("#QOR_KV_H\n"), QString());
    EXPECT_EQ(r.errors, QStringList{QString::fromUtf8("в задании нет ни одного #STEP — считать нечего")});
}

TEST_F(ReadQuz, SingleFormWithVariants)
{
    setEnglish(false);
    // The sample is read with Russian messages and must give no warnings at all.
    const ReadResult r = readQuzFile(dataFile("single.quz"));
    EXPECT_TRUE(r.errors.isEmpty());
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join('\n').toStdString();
    const Project& p = r.project;
    EXPECT_EQ(p.name, QStringLiteral("single"));
    EXPECT_EQ(p.description, QString::fromUtf8("Рупор с линзой\n  два варианта"));
    EXPECT_EQ(p.kernel, H);
    EXPECT_EQ(p.freqs, (QList<double>{3.0, 4.5}));
    // The narrow lens is met after the wall in a later step and goes right after it.
    EXPECT_EQ(ids(p.shapes), (QList<int>{1, 3, 2}));
    EXPECT_EQ(p.shapes[0].name, QString::fromUtf8("Стенка"));
    EXPECT_EQ(p.shapes[1].name, QString::fromUtf8("Линза узкая"));
    ASSERT_EQ(p.variants.size(), 2);
    EXPECT_EQ(p.variants[0].suffix, QStringLiteral("wide"));
    EXPECT_EQ(p.variants[0].title, QString::fromUtf8("широкий"));
    // disabled lists the ids of the shapes switched off in a variant: shape 3 in the wide one,
    // shape 2 in the narrow one.
    EXPECT_EQ(p.variants[0].disabled, QList<int>{3});
    EXPECT_EQ(p.variants[1].suffix, QStringLiteral("narrow"));
    EXPECT_EQ(p.variants[1].disabled, QList<int>{2});
    EXPECT_EQ(p.outFile, QStringLiteral("horn"));
    EXPECT_EQ(p.sFile, QStringLiteral("horn_s"));
    EXPECT_TRUE(p.sWindowAlways);
    ASSERT_EQ(p.ports.size(), 1);
    EXPECT_EQ(p.ports[0].name, QString::fromUtf8("Вход"));
    EXPECT_TRUE(p.ports[0].active);
    EXPECT_TRUE(p.ports[0].epsAuto);
    EXPECT_TRUE(p.excitation.isEmpty());
    EXPECT_EQ(p.stepCount(), 4);
    EXPECT_FALSE(r.macrosExpanded);
}

TEST_F(ReadQuz, MacroFormWithIncludeFile)
{
    // The macro form must read to a full project; macrosExpanded and includedFiles tell that
    // expansion and an include took place.
    const ReadResult r = readQuzFile(dataFile("macro.quz"));
    EXPECT_TRUE(r.errors.isEmpty());
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join('\n').toStdString();
    EXPECT_TRUE(r.macrosExpanded);
    EXPECT_EQ(r.includedFiles, QStringList{QStringLiteral("horn_steps.inc")});
    const Project& p = r.project;
    EXPECT_EQ(p.name, QStringLiteral("macro"));
    EXPECT_EQ(p.outFile, QStringLiteral("horn"));
    EXPECT_EQ(p.freqs, (QList<double>{3.0, 5.0}));
    ASSERT_EQ(p.ports.size(), 2);
    EXPECT_EQ(p.ports[0].name, QStringLiteral("Left port"));
    EXPECT_EQ(p.ports[1].name, QStringLiteral("Right port"));
    EXPECT_EQ(p.ports[1].side, Right);
    EXPECT_EQ(p.excitation, (QList<int>{2, 3}));
    EXPECT_TRUE(p.ports[0].active);
    EXPECT_FALSE(p.ports[1].active);
    EXPECT_EQ(p.shapes.size(), 1);
    EXPECT_EQ(p.shapes[0].name, QStringLiteral("Horn"));
    EXPECT_EQ(p.stepCount(), 4);
}

TEST_F(ReadQuz, RotationSweepIsUndone)
{
    const ReadResult r = readQuzFile(dataFile("sweep.quz"));
    EXPECT_TRUE(r.errors.isEmpty());
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join('\n').toStdString();
    const Project& p = r.project;
    // The plate, id 2, is rotated by 90 and 180 degrees with a reference step. It is read back as
    // one unrotated rectangle, 100..130 by 30..50, whose centre (115, 40) is the automatic pivot.
    EXPECT_TRUE(p.sweep);
    EXPECT_EQ(p.sweepShapes, QList<int>{2});
    EXPECT_EQ(p.sweepAngles, (QList<double>{90, 180}));
    EXPECT_TRUE(p.sweepReference);
    EXPECT_TRUE(p.pivotAuto);
    EXPECT_EQ(p.pivot, QPointF(115, 40));
    ASSERT_EQ(ids(p.shapes), (QList<int>{1, 2}));
    const Shape& plate = p.shapes[1];
    EXPECT_EQ(plate.kind, Rect);
    EXPECT_NEAR(plate.x1, 100, 1e-9);
    EXPECT_NEAR(plate.x2, 130, 1e-9);
    EXPECT_NEAR(plate.y1, 30, 1e-9);
    EXPECT_NEAR(plate.y2, 50, 1e-9);
    EXPECT_EQ(p.outFile, QStringLiteral("plate"));
    EXPECT_EQ(p.sFile, QStringLiteral("plate_s"));
    EXPECT_EQ(p.fields, 2);  // every angle step, not the reference step
    EXPECT_TRUE(p.variants.isEmpty());

    // A marker that does not fit the step count leaves the steps as they are.
    QFile f(dataFile("sweep.quz"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromLatin1(f.readAll());
    // Two angles plus the reference step make three steps, so a marker naming three angles cannot
    // fit. The reader then warns, drops the sweep and keeps each step's shapes as read, so the
    // second shape is a polygon.
    text.replace(QStringLiteral("angles=90,180"), QStringLiteral("angles=90,180,270"));
    const ReadResult bad = readQuzText(text, QString());
    EXPECT_TRUE(bad.warnings.contains(QStringLiteral("the header records an object rotation by 3 angles, but the file "
                                                     "has 3 steps - the rotation is not restored, the steps are read "
                                                     "as they are")));
    EXPECT_FALSE(bad.project.sweep);
    EXPECT_EQ(bad.project.shapes.size(), 3);
    EXPECT_EQ(bad.project.shapes[1].kind, Polygon);
}

// One rotation step edited by hand (a corner moved, or another angle written) must not turn into
// a second object that saving would put into every step: the object stays one, the change is told.
TEST_F(ReadQuz, HandEditedRotationStepIsReportedNotMultiplied)
{
    QFile f(dataFile("sweep.quz"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Line ends are made "\n" so that the multi-line from-strings below can match.
    const QString original = QString::fromLatin1(f.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    struct Case {
        const char* what;
        QString from, to;
    } cases[] = {
        {"a moved corner", QStringLiteral(" L 100; 50;"), QStringLiteral(" L 99; 50;")},
        {"the plate of the previous angle",
         QStringLiteral(" L 130; 50;\n L 100; 50;\n L 100; 30;\n L 130; 30;\n L 130; 50;"),
         QStringLiteral(" L 125; 25;\n L 125; 55;\n L 105; 55;\n L 105; 25;\n L 125; 25;")},
    };
    for (const Case& c : cases) {
        QString text = original;
        ASSERT_TRUE(text.contains(c.from)) << c.what;
        text.replace(c.from, c.to);
        const ReadResult r = readQuzText(text, QString());
        EXPECT_TRUE(r.project.sweep) << c.what;
        // Either way the model keeps shapes 1 and 2 only, with one warning naming the differing
        // step's line.
        EXPECT_EQ(ids(r.project.shapes), (QList<int>{1, 2})) << c.what;
        ASSERT_EQ(r.warnings.size(), 1) << c.what << r.warnings.join('\n').toStdString();
        EXPECT_TRUE(r.warnings[0].startsWith(QStringLiteral("the rotated object is not the same in every step once "
                                                            "its rotation is undone (steps at lines 77) - the model "
                                                            "keeps it as the first rotation step has it")))
            << r.warnings[0].toStdString();
        // Saved again: the same three steps with the same blocks as before.
        const QString saved = emitMono(r.project);
        EXPECT_EQ(saved.count(QStringLiteral("BLOCK 2;")), 2) << c.what;
        EXPECT_EQ(saved.count(QStringLiteral("#STEP")), 3) << c.what;
    }
}

TEST_F(ReadQuz, DescriptionBanner)
{
    const QString steps = step(3, QString(), QString(), out(QStringLiteral("t")));
    // After the generated-by line, one blank after '!' is removed ("!  two blanks" keeps one,
    // "!none" gives "none"). The kernel line sets the kernel, and no line after it goes into the
    // description.
    ReadResult r = readQuzText(task(steps, QStringLiteral("! Task generated by QUZ Designer.\n!  two blanks\n!none\n"
                                                          "! Kernel: lamvex_h\n! after\n")),
                               QString());
    EXPECT_EQ(r.project.description, QStringLiteral(" two blanks\nnone"));
    EXPECT_EQ(r.project.kernel, H);
    // A description line that begins like the kernel line stays in the description.
    r = readQuzText(task(steps, QStringLiteral("! Task generated by QUZ Designer.\n! Kernel: as a word\n! more\n"
                                               "! Kernel: qor_kvh (H-mode)\n! Delete t_s.s before the run\n")),
                    QString());
    EXPECT_EQ(r.project.description, QStringLiteral("Kernel: as a word\nmore"));
    EXPECT_EQ(r.project.kernel, H);
    // The kernel line of the banner keeps a task without plasma on the X-mode kernel.
    r = readQuzText(task(steps, QString::fromUtf8("! Задание сгенерировано QUZ Designer.\n! Ядро: qor_kvx (X-мода)\n")),
                    QString());
    EXPECT_EQ(r.project.kernel, X);
    EXPECT_TRUE(r.project.description.isEmpty());
    // A generated-by line after six comment lines is not read as a banner, so no description is
    // taken from it.
    r = readQuzText(task(steps, QStringLiteral("!\n!\n!\n!\n!\n!\n! Task generated by QUZ Designer.\n! text\n")),
                    QString());
    EXPECT_TRUE(r.project.description.isEmpty());
}

TEST_F(ReadQuz, SideBlocksOfAWallRectangleJoinAgain)
{
    // The writer's blocks of a rectangle without its top side and with an absorbing right side.
    const QString blocks = wallSide(4, "frame -- bottom, metal", "METAL", {10, 20}, {30, 20})
                           + wallSide(7, "frame -- right, absorber", "ABSORBER", {30, 20}, {30, 50})
                           + wallSide(8, "frame — лево, металл", "METAL", {10, 50}, {10, 20})
                           // A lone side does not tell where the rectangle ends.
                           + wallSide(9, "post -- left, metal", "METAL", {60, 50}, {60, 20});
    const ReadResult r = readQuzText(task(step(3, blocks, link(4) + link(7) + link(8) + link(9), out("t"))), QString());
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join('\n').toStdString();
    ASSERT_EQ(r.project.shapes.size(), 2);
    const Shape& frame = r.project.shapes[0];
    // The joined rectangle keeps the id of its first side and the name before the separator.
    EXPECT_EQ(frame.id, 4);
    EXPECT_EQ(frame.name, QStringLiteral("frame"));
    EXPECT_EQ(frame.kind, Rect);
    EXPECT_EQ(frame.material, Metal);
    EXPECT_EQ(QList<double>({frame.x1, frame.x2, frame.y1, frame.y2}), QList<double>({10, 30, 20, 50}));
    // edges run bottom, right, top, left. The absorbing right side keeps its own material, and the
    // missing top side is not present.
    EXPECT_TRUE(frame.edges[0].present && !frame.edges[0].own);
    EXPECT_TRUE(frame.edges[1].present && frame.edges[1].own);
    EXPECT_EQ(frame.edges[1].material, Absorber);
    EXPECT_FALSE(frame.edges[2].present);
    EXPECT_TRUE(frame.edges[3].present && !frame.edges[3].own);
    EXPECT_EQ(r.project.shapes[1].kind, Polyline);
    EXPECT_EQ(r.project.shapes[1].name, QStringLiteral("post"));
}

TEST_F(ReadQuz, ParametersOfTheFirstStepAndDifferingSteps)
{
    const QString s1 = step(3, QString(), QString(), out(QStringLiteral("t")));
    QString s2 = s1;
    // A Y_MAX change of 1e-10 still counts as the same box; a change of 1e-6 does not. So only one
    // of the two altered steps is reported.
    s2.replace(QStringLiteral(" Y_MAX  80.0;"), QStringLiteral(" Y_MAX  80.0000000001;"));
    QString s3 = s1;
    s3.replace(QStringLiteral(" Y_MAX  80.0;"), QStringLiteral(" Y_MAX  80.000001;"));
    const ReadResult r = readQuzText(task(s1 + s2 + s3), QString());
    EXPECT_EQ(r.warnings.filter(QStringLiteral("different domain")),
              QStringList{QStringLiteral("the step at line 50 computes a different domain or a different grid step - "
                                         "the model stores one box for the whole task, the parameters of the first "
                                         "step are taken")});
    EXPECT_EQ(r.project.box.yMax, 80);

    // A step with TIME_UNIT removed, centimetres as the length unit and a run that starts at 2.5.
    // It gives the two warnings listed below, and the model keeps only the run's end, 115.
    QString odd = s1;
    odd.replace(QStringLiteral(" TIME_UNIT  ns;\n"), QString());
    odd.replace(QStringLiteral(" LONG_UNIT  mm;"), QStringLiteral(" LONG_UNIT  cm;"));
    odd.replace(QStringLiteral(" TIME   0.; 115.0;"), QStringLiteral(" TIME   2.5; 115.0;"));
    const ReadResult o = readQuzText(task(odd), QString());
    EXPECT_EQ(o.project.lengthUnit, Cm);
    EXPECT_EQ(o.project.box.xMax, 2400);
    EXPECT_EQ(o.project.delta, 10);
    EXPECT_EQ(o.project.time, 115);
    EXPECT_EQ(o.warnings, (QStringList{QStringLiteral("TIME_UNIT is not set. By default the kernel assumes seconds, the "
                                                      "editor assumed nanoseconds - check the run time"),
                                       QStringLiteral("the start of the run TIME = 2.5 ns is not zero - the model "
                                                      "stores only the end of the run")}));
}

TEST_F(ReadQuz, UnitLinesBelowValuesAreListedEitherWay)
{
    QString s = step(3, QString(), QString(), out(QStringLiteral("t")));
    s.replace(QStringLiteral(" LONG_UNIT  mm;\n"), QString());
    // LONG_UNIT is moved below the values it scales.
    s.replace(QStringLiteral("#END_PARM"), QStringLiteral(" LONG_UNIT  cm;\n#END_PARM"));
    // The third argument decides whether such a unit line still applies. The line is listed either
    // way, but only when it is ignored (xMax 240 rather than 2400) is there a warning.
    const ReadResult off = readQuzText(task(s), QString(), false);
    const ReadResult on = readQuzText(task(s), QString(), true);
    EXPECT_EQ(off.unitAfterValueLines, QList<int>{14});
    EXPECT_EQ(on.unitAfterValueLines, off.unitAfterValueLines);
    EXPECT_EQ(off.project.box.xMax, 240);
    EXPECT_EQ(on.project.box.xMax, 2400);
    EXPECT_EQ(off.warnings.filter(QStringLiteral("below its value")).size(), 1);
    EXPECT_TRUE(on.warnings.filter(QStringLiteral("below its value")).isEmpty());
}

TEST_F(ReadQuz, MissingIncludeGivesOnlyThePreprocessorWarning)
{
    qortest::TempDir dir;
    // The include is missing, so the shape gets the default name "shape 1", and the only warning
    // is the preprocessor's.
    const QString text = QStringLiteral("#QOR_KV_H\n#include gone.inc\n")
                         + step(3, rect(1, QStringLiteral("METAL"), 0, 1, 0, 1), link(1), out(QStringLiteral("t")))
                         + QStringLiteral("#EOF\n");
    const ReadResult r = readQuzText(text, dir.path());
    EXPECT_EQ(r.warnings, QStringList{QStringLiteral("include file 'gone.inc' was not found next to the task - its "
                                                     "macros are not expanded, the task is read incompletely")});
    EXPECT_EQ(r.project.shapes[0].name, QStringLiteral("shape 1"));
    EXPECT_TRUE(r.includedFiles.isEmpty());
}

TEST_F(ReadQuz, PreprocessorLimitIsAnError)
{
    QString text = QStringLiteral("#QOR_KV_H\n");
    // 1024 definitions reach the preprocessor's definition budget; the reader turns that limit
    // into an error and leaves the project empty.
    for (int i = 0; i < 1024; ++i)
        text += QStringLiteral("#define M%1 @ %1\n").arg(i);
    const ReadResult r = readQuzText(text, QString());
    EXPECT_EQ(r.errors, QStringList{QStringLiteral("too many macro definitions - parsing stopped")});
    EXPECT_TRUE(r.project.name.isEmpty());
}

TEST_F(ReadQuz, SignalFilePortAndWindowlessSMatrix)
{
    qortest::TempDir dir;
    Port source;
    source.active = true;
    // A port driven from a signal file with a sine-burst wave. sigFileText writes it to probe.sig
    // in the folder, and the step refers to it as "[probe]".
    source.signal.source = 1;
    source.wave.kind = SineBurst;
    Project project;
    project.ports = {source};
    QFile sig(QDir(dir.path()).filePath(QStringLiteral("probe.sig")));
    ASSERT_TRUE(sig.open(QIODevice::WriteOnly));
    sig.write(sigFileText(project, source).toUtf8());
    sig.close();

    // SMATRIX without a window is accepted here because the port reads a signal file, so
    // sWindowAlways stays false.
    const QString output = QStringLiteral(" FILE t;\n SMATRIX t_s;\n");
    const QString text = task(step(3, leftPort(1, QStringLiteral("[probe]")), link(1), output));
    ReadResult r = readQuzText(text, dir.path());
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join('\n').toStdString();
    ASSERT_EQ(r.project.ports.size(), 1);
    EXPECT_EQ(r.project.ports[0].signal.source, 1);
    EXPECT_EQ(r.project.ports[0].wave.kind, SineBurst);
    EXPECT_FALSE(r.project.sWindowAlways);
    EXPECT_FALSE(r.project.topology);

    // Without the folder the port loses its file and the windowless S-matrix is reported.
    r = readQuzText(text, QString());
    // Without the folder, probe.sig cannot be found, which is one warning. The windowless SMATRIX
    // is then reported as the second.
    EXPECT_EQ(r.warnings.size(), 2);
    EXPECT_TRUE(r.warnings[1].startsWith(QStringLiteral("SMATRIX without a T_min; T_max window is valid only for a "
                                                        "port with a signal file")));
}

// A frequency sweep names the same signal file in every step: opening the task reads it once.
TEST_F(ReadQuz, LongSweepWithOneSignalFileOpensQuickly)
{
    qortest::TempDir dir;
    // 3000 sample lines make the file over 110000 bytes, so reading it once per step would show
    // clearly in the byte count.
    QString sig = QStringLiteral("! @QUZD-SIG kind=11; amp=1; start=0; dur=40; f1=3; f2=4; tones=10; periods=1\n");
    for (int i = 0; i < 3000; ++i)
        sig += QStringLiteral("%1  %2\n").arg(i * 0.01, 16, 'f', 9).arg(std::sin(i * 0.1), 18, 'e', 9);
    QFile file(QDir(dir.path()).filePath(QStringLiteral("probe.sig")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sig.toLatin1());
    file.close();
    ASSERT_GT(file.size(), 110000);

    QString steps;
    // 1021 steps, each at its own frequency, and every one names the same signal file.
    for (int i = 0; i < 1021; ++i)
        steps += step(3 + i * 0.001, leftPort(1, QStringLiteral("[probe]")) + rect(2, QStringLiteral("METAL"), 0, 240, 0, 5),
                      link(1) + link(2), out(QStringLiteral("t")));
    const qint64 before = regularFileBytesRead();
    const ReadResult r = readQuzText(task(steps), dir.path());
    EXPECT_TRUE(r.errors.isEmpty());
    EXPECT_EQ(r.project.freqs.size(), 1021);
    ASSERT_EQ(r.project.ports.size(), 1);
    EXPECT_EQ(r.project.ports[0].wave.table.size(), 3000);
    // The file's bytes once, where a read per step would take a thousand times as many.
    EXPECT_EQ(regularFileBytesRead() - before, file.size());
}

// A step macro called once per frequency repeats its blocks in every step (3,003 in the second
// laboratory work, 31 times): they are read once, their shapes built, their wall sides joined and
// folded once, and every step has them. A step that warns is still told at its own line, in
// every step, and so is built on its own.
TEST_F(ReadQuz, RepeatedStepsReadTheirBlocksOnce)
{
    using reader::ShapeStage;
    const struct Case {
        const char* name;
        QString links;
        int warnings;
        // In the quiet case, four shapes are built and joined once, and the frame's two sides fold
        // into one, leaving three. When block 3 is not linked, each of the five steps warns and is
        // built on its own: 4 × 5 = 20 built and joined, 3 × 5 = 15 folded.
        qint64 built, joined, folded;  // shapes: two rectangles and two sides of a frame, joined into one
    } cases[] = {{"quiet", link(1) + link(2) + link(3) + link(4) + link(7), 0, 4, 4, 3},
                 {"block 3 not linked", link(1) + link(2) + link(4) + link(7), 5, 20, 20, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString steps;
        for (int i = 0; i < 5; ++i)
            steps += step(3 + i * 0.5, leftPort(1) + rect(2, QStringLiteral("METAL"), 0, 240, 0, 5)
                                           + rect(3, QStringLiteral("METAL"), 0, 240, 75, 80)
                                           + wallSide(4, "frame -- bottom, metal", "METAL", {10, 20}, {30, 20})
                                           + wallSide(7, "frame -- right, metal", "METAL", {30, 20}, {30, 50}),
                          c.links, out(QStringLiteral("t")));
        const qint64 before = reader::blocksRead();
        const qint64 built = reader::shapesCounted(ShapeStage::Built);
        const qint64 joined = reader::shapesCounted(ShapeStage::Joined);
        const qint64 folded = reader::shapesCounted(ShapeStage::Folded);
        const ReadResult r = readQuzText(task(steps), QString());
        // Blocks 1, 2, 3, 4 and 7 are read once in both cases, even when the steps are built
        // separately.
        EXPECT_EQ(reader::blocksRead() - before, 5);
        EXPECT_EQ(reader::shapesCounted(ShapeStage::Built) - built, c.built);
        EXPECT_EQ(reader::shapesCounted(ShapeStage::Joined) - joined, c.joined);
        EXPECT_EQ(reader::shapesCounted(ShapeStage::Folded) - folded, c.folded);
        EXPECT_TRUE(r.errors.isEmpty());
        EXPECT_EQ(r.project.freqs, (QList<double>{3, 3.5, 4, 4.5, 5}));
        // Block 1 is the port, not a shape, and sides 4 and 7 are joined into shape 4.
        EXPECT_EQ(ids(r.project.shapes), (QList<int>{2, 3, 4}));
        EXPECT_EQ(r.project.shapes.last().kind, Rect);
        EXPECT_EQ(r.project.ports.size(), 1);
        EXPECT_EQ(r.project.stepCount(), 5);
        EXPECT_EQ(r.warnings.size(), c.warnings) << r.warnings.join('\n').toStdString();
        QStringList lines;
        for (const QString& w : r.warnings)
            lines << w.section(QLatin1Char(':'), 0, 0);
        lines.removeDuplicates();
        EXPECT_EQ(lines.size(), c.warnings);
    }
}

}  // namespace
