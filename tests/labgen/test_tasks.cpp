// The ten tasks as projects: what each holds, and that the checks and the reader accept them.
#include "labgen_fixtures.h"
#include "test_folders.h"

#include "emit.h"
#include "read_quz.h"
#include "validate.h"


using namespace labtest;

namespace {

// Collects the shape ids in the project's own order, so the comparison with a table row also
// checks that order; for example, pl_p1 gives {1, 2, 20}.
QList<int> shapeIds(const quz::Project& p)
{
    QList<int> ids;
    for (const quz::Shape& s : p.shapes)
        ids << s.id;
    return ids;
}

// Keeps only the ids of ports whose active flag is set, in port order; for example, wg_p2 gives
// {12} because its port 7 is left inactive.
QList<int> activePortIds(const quz::Project& p)
{
    QList<int> ids;
    for (const quz::Port& port : p.ports) {
        if (port.active)
            ids << port.id;
    }
    return ids;
}

// One row per task. Rows are matched to allTasks() by position, not by name, so the table must
// list the tasks in the same order.
struct Expected {
    const char* name;
    quz::Kernel kernel;
    int freqCount;
    double first, last;  // GHz
    bool macro;
    const char* outFile;
    const char* sFile;
    QList<int> shapes;
    QList<int> active;
};

TEST(LabTasks, EveryTaskHasItsKernelFrequenciesFormOutputsAndBlocks)
{
    // Only sweep and wide have more than one frequency, and they are the only rows expecting
    // needsMacro. Sweep has 21 values, 3.0 to 5.0 in steps of 0.1; wide has 41 values, 2.6 to 4.6
    // in steps of 0.05.
    const QList<Expected> table = {
        {"wg_p1", quz::X, 1, 4.0, 4.0, false, "wg_p1", "wg", {1, 2}, {7}},
        {"wg_p2", quz::X, 1, 4.0, 4.0, false, "wg_p2", "wg", {1, 2}, {12}},
        {"pl_p1", quz::X, 1, 4.0, 4.0, false, "pl_p1", "pl", {1, 2, 20}, {7}},
        {"pl_p2", quz::X, 1, 4.0, 4.0, false, "pl_p2", "pl", {1, 2, 20}, {12}},
        {"sweep", quz::X, 21, 3.0, 5.0, true, "wgm", "wgm", {1, 2}, {7}},
        {"wide", quz::X, 41, 2.6, 4.6, true, "wd", "wd", {1, 2}, {7}},
        {"pulse", quz::X, 1, 4.0, 4.0, false, "pulse", "pg", {1, 2}, {7}},
        {"edges", quz::H, 1, 4.0, 4.0, false, "edges", "edg", {1, 2}, {7}},
        {"ultra", quz::H, 1, 4.0, 4.0, false, "u", "u", {1, 2, 14}, {7}},
        {"plshapes", quz::X, 1, 5.5, 5.5, false, "plshapes", "pls", {1, 2, 30, 31}, {7}},
    };
    const QList<quz::Project> tasks = allTasks();
    // Asserting the sizes first keeps table[i] in range for every task index.
    ASSERT_EQ(tasks.size(), table.size());
    for (int i = 0; i < tasks.size(); ++i) {
        const quz::Project& p = tasks[i];
        const Expected& e = table[i];
        // Each failure inside the loop is labelled with the task's name instead of a bare index.
        SCOPED_TRACE(e.name);
        EXPECT_EQ(p.name, QString::fromUtf8(e.name));
        EXPECT_EQ(p.kernel, e.kernel);
        // Asserting here stops first() and last() from being called on an empty list.
        ASSERT_EQ(p.freqs.size(), e.freqCount);
        EXPECT_NEAR(p.freqs.first(), e.first, 1e-12);
        EXPECT_NEAR(p.freqs.last(), e.last, 1e-12);
        EXPECT_EQ(quz::needsMacro(p), e.macro);
        EXPECT_EQ(p.outFile, QString::fromUtf8(e.outFile));
        EXPECT_TRUE(p.sMatrix);
        EXPECT_EQ(p.sFile, QString::fromUtf8(e.sFile));
        EXPECT_TRUE(p.topology);
        EXPECT_EQ(p.fields, 0);
        EXPECT_EQ(shapeIds(p), e.shapes);
        EXPECT_EQ(activePortIds(p), e.active);
        // Every task is the 240 x 80 mm guide with a port across it at each end.
        EXPECT_EQ(p.box.xMax, 240);
        EXPECT_EQ(p.box.yMax, 80);
        EXPECT_EQ(p.delta, 1);
        EXPECT_EQ(p.time, 115);
        // Fatal, because ports[0] and ports[1] are indexed below.
        ASSERT_EQ(p.ports.size(), 2);
        for (const quz::Port& port : p.ports) {
            EXPECT_EQ(port.from, 10);
            EXPECT_EQ(port.to, 70);
            EXPECT_EQ(port.mode, quz::H10);
        }
        EXPECT_EQ(p.ports[0].id, 7);
        EXPECT_EQ(p.ports[0].side, quz::Left);
        EXPECT_EQ(p.ports[0].name, QStringLiteral("вход 1"));
        EXPECT_EQ(p.ports[1].id, 12);
        EXPECT_EQ(p.ports[1].side, quz::Right);
        EXPECT_EQ(p.ports[1].name, QStringLiteral("вход 2"));
    }
}

TEST(LabTasks, SweepFrequenciesAreStepsOfOneTenth)
{
    // Traced at the ends: sweep index 20 gives 3.0 + 2.0 = 5.0, and wide index 40 gives 2.6 +
    // 0.05·40 = 4.6, both matching the last values in the table.
    const quz::Project sweep = task("sweep");
    for (int i = 0; i < sweep.freqs.size(); ++i)
        EXPECT_NEAR(sweep.freqs[i], 3.0 + 0.1 * i, 1e-12) << i;
    const quz::Project wide = task("wide");
    for (int i = 0; i < wide.freqs.size(); ++i)
        EXPECT_NEAR(wide.freqs[i], 2.6 + 0.05 * i, 1e-12) << i;
}

// The two tasks of a pair must describe one structure, or their columns would not make one matrix.
TEST(LabTasks, PairsDifferOnlyInNameOutputFileAndExcitedPort)
{
    // Each pair's sFile is shared, so only the excited port tells their S-matrix columns apart.
    for (const auto& [first, second] : {std::pair{"wg_p1", "wg_p2"}, std::pair{"pl_p1", "pl_p2"}}) {
        const quz::Project a = task(first);
        quz::Project b = task(second);
        EXPECT_EQ(a.sFile, b.sFile);
        EXPECT_NE(a.outFile, b.outFile);
        // Name, output file and excitation are copied from a into b, so any other difference
        // between the pair still shows up in the emitted text.
        b.name = a.name;
        b.outFile = a.outFile;
        // The second task of a pair excites port 12 at index 1, so the flags are swapped to excite
        // port 7 as the first task does.
        b.ports[0].active = true;
        b.ports[1].active = false;
        EXPECT_EQ(quz::emitMono(b), quz::emitMono(a)) << first;
    }
}

TEST(LabTasks, WallsAndMagnetisedPlasma)
{
    const quz::Project p = task("pl_p1");
    ASSERT_EQ(p.shapes.size(), 3);
    const quz::Shape& low = p.shapes[0];
    EXPECT_EQ(low.name, QStringLiteral("нижняя стенка"));
    EXPECT_EQ(low.material, quz::Metal);
    EXPECT_EQ(low.kind, quz::Rect);
    // Fields are compared in x1, x2, y1, y2 order. The lower wall is 1 mm thick, between y 9 and
    // 10, just outside the ports' 10 to 70 span.
    EXPECT_EQ(QList<double>({low.x1, low.x2, low.y1, low.y2}), QList<double>({0, 240, 9, 10}));
    const quz::Shape& high = p.shapes[1];
    EXPECT_EQ(high.name, QStringLiteral("верхняя стенка"));
    EXPECT_EQ(QList<double>({high.x1, high.x2, high.y1, high.y2}), QList<double>({0, 240, 70, 71}));
    const quz::Shape& plasma = p.shapes[2];
    EXPECT_EQ(plasma.name, QStringLiteral("замагниченная плазма"));
    EXPECT_EQ(QList<double>({plasma.x1, plasma.x2, plasma.y1, plasma.y2}), QList<double>({100, 140, 20, 60}));
    EXPECT_TRUE(plasma.plasma.nOn);
    // Exact equality, so the stored value must be the very double written as this literal.
    EXPECT_EQ(plasma.plasma.n, 3.1e17);
    EXPECT_TRUE(plasma.plasma.bOn);
    EXPECT_EQ(plasma.plasma.b, 0.071);
    EXPECT_TRUE(plasma.plasma.bExact);  // keeps the edge resonance off the 4 GHz band
    EXPECT_FALSE(plasma.plasma.yOn);
    EXPECT_FALSE(plasma.plasma.sigmaOn);
    // Every shape must keep relative permittivity 1 and all its edges present.
    for (const quz::Shape& s : p.shapes) {
        EXPECT_EQ(s.eps, 1);
        for (const quz::Edge& e : s.edges)
            EXPECT_TRUE(e.present);
    }
}

TEST(LabTasks, OnlyTheFirstPortOfPulseCarriesThePulse)
{
    const quz::Project p = task("pulse");
    EXPECT_EQ(p.ports[0].signal.kind, 1);
    EXPECT_EQ(p.ports[0].signal.center, 20);
    EXPECT_EQ(p.ports[0].signal.dur, 5);
    // A default-constructed Signal provides the field values that a port without a pulse is
    // expected to keep.
    const quz::Signal plain;
    const quz::Signal& second = p.ports[1].signal;
    EXPECT_FALSE(p.ports[1].active);
    EXPECT_EQ(second.kind, plain.kind);
    EXPECT_EQ(second.center, plain.center);
    EXPECT_EQ(second.dur, plain.dur);
    EXPECT_EQ(second.amp, plain.amp);
}

TEST(LabTasks, EdgesUltraAndPlasmaShapes)
{
    const quz::Project edges = task("edges");
    const quz::Shape& guide = edges.shapes[0];
    // The guide's rectangle spans exactly the ports' 10 to 70 range.
    EXPECT_EQ(QList<double>({guide.x1, guide.x2, guide.y1, guide.y2}), QList<double>({0, 240, 10, 70}));
    // bottom, right, top, left: only the two long sides are walls.
    EXPECT_EQ(QList<bool>({guide.edges[0].present, guide.edges[1].present, guide.edges[2].present,
                           guide.edges[3].present}),
              QList<bool>({true, false, true, false}));
    const quz::Shape& iris = edges.shapes[1];
    EXPECT_EQ(iris.kind, quz::Polyline);
    EXPECT_EQ(iris.material, quz::Metal);
    EXPECT_EQ(iris.points, QList<QPointF>({QPointF(120, 10), QPointF(120, 25)}));

    const quz::Project ultra = task("ultra");
    // The third shape has id 14 according to the table, which is the block that the first variant
    // disables to leave an empty guide.
    EXPECT_EQ(ultra.shapes[2].material, quz::Dielectric);
    EXPECT_EQ(ultra.shapes[2].eps, 4);
    EXPECT_EQ(ultra.excitation, QList<int>({7, 12}));
    ASSERT_EQ(ultra.variants.size(), 2);
    EXPECT_EQ(ultra.variants[0].title, QStringLiteral("пустой волновод"));
    EXPECT_EQ(ultra.variants[0].suffix, QStringLiteral("wg"));
    EXPECT_EQ(ultra.variants[0].disabled, QList<int>({14}));
    EXPECT_EQ(ultra.variants[1].title, QStringLiteral("с диэлектриком eps=4"));
    EXPECT_EQ(ultra.variants[1].suffix, QStringLiteral("di"));
    EXPECT_TRUE(ultra.variants[1].disabled.isEmpty());
    // Each variant names its own S-matrix file.
    const QString text = quz::emitMono(ultra);
    EXPECT_TRUE(text.contains(QStringLiteral("SMATRIX u_wg;"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("SMATRIX u_di;")));

    const quz::Project pl = task("plshapes");
    const quz::Shape& column = pl.shapes[2];
    EXPECT_EQ(column.kind, quz::Circle);
    EXPECT_EQ(column.center, QPointF(120, 40));
    EXPECT_EQ(column.r1, 0);
    EXPECT_EQ(column.r2, 20);
    EXPECT_EQ(column.a1, 0);
    // Compared exactly against 6.28, not against 2π.
    EXPECT_EQ(column.a2, 6.28);  // not widened to a full turn
    EXPECT_TRUE(column.plasma.nOn && column.plasma.bOn && !column.plasma.yOn);
    EXPECT_EQ(column.plasma.n, 1e17);
    EXPECT_EQ(column.plasma.b, 0.05);
    const quz::Shape& lossy = pl.shapes[3];
    EXPECT_EQ(QList<double>({lossy.x1, lossy.x2, lossy.y1, lossy.y2}), QList<double>({150, 170, 20, 60}));
    EXPECT_TRUE(lossy.plasma.nOn && lossy.plasma.yOn && !lossy.plasma.bOn);
    EXPECT_EQ(lossy.plasma.n, 5e16);
    EXPECT_EQ(lossy.plasma.y, 0.02);
}

// What the designer checks and reads back: no task may carry an error either way.
TEST(LabTasks, EveryTaskPassesTheChecksAndReadsBack)
{
    // Checks each task both ways: validate() must find no error, and the emitted text must read
    // back without one.
    for (const quz::Project& p : allTasks()) {
        SCOPED_TRACE(p.name.toStdString());
        EXPECT_EQ(quz::validate(p).errors, QStringList());
        // A fresh folder per task keeps one task's include file from being found by another.
        qortest::TempDir dir;
        QString text;
        // A macro task is read from its main text, with the include written under its own name
        // into the folder that is passed to the reader below.
        if (quz::needsMacro(p)) {
            const quz::MacroFiles m = quz::emitMacro(p);
            QFile include(dir.filePath(m.includeName));
            ASSERT_TRUE(include.open(QIODevice::WriteOnly));
            include.write(m.include.toUtf8());
            include.close();
            text = m.main;
        } else {
            text = quz::emitMono(p);
        }
        // The folder is passed so that an include named by the main text can be found there.
        const quz::ReadResult r = quz::readQuzText(text, dir.path());
        EXPECT_EQ(r.errors, QStringList());
        // The kernel is not read back: a task file does not name it.
        EXPECT_EQ(r.project.freqs.size(), p.freqs.size());
        EXPECT_EQ(r.project.ports.size(), 2);
    }
}

}  // namespace
