/*
 * Tests that turn task text into a step model and check the result field by field. The fixture
 * wraps the given blocks and links in a #STEP text, parses it with parseSteps and converts the
 * first step with buildStep. Warnings go into a list that the tests compare word for word, so
 * every expected "line N" depends on where the block lands in the built text. Signal and
 * distribution files are written into the fixture's temporary folder before build, because that
 * folder is passed as the task folder. The remaining tests call the plasma index and sweep-marker
 * helpers directly, without the fixture.
 */
#include "reader_fixtures.h"
#include "reconstruct.h"
#include "rotation_marker.h"
#include "geometry.h"
#include "sigfile.h"
#include "test_folders.h"
#include "waveform.h"

#include <QFile>

#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

using namespace quz;
using namespace quz::reader;
using readertest::link;
using readertest::parm;
using readertest::rect;

namespace {

// Fixture shared by the TEST_F cases. It owns a fresh temporary task folder and the warning and
// error lists that each build passes to the reader.
class Reconstruct : public readertest::English {
protected:
    // One step of the blocks and links given, in a box 0..240 x 0..80 mm, TIME 0..115 ns.
    StepModel build(const QString& blocks, const QString& links, const QString& extraParm = QString())
    {
        // The sections are joined in the order #STEP, parameters, #TOPOLOGY, #LINK_LIST. Extra
        // parameter lines such as " LONG_UNIT cm;\n" or " ANGLE_UNIT gradus;\n" go into the
        // parameter part, ahead of the topology.
        const QString text = QStringLiteral("#STEP\n") + parm(3, extraParm) + QStringLiteral("#TOPOLOGY\n") + blocks
                             + QStringLiteral("#END_TOPOLOGY\n#LINK_LIST\n") + links
                             + QStringLiteral("#END_LINK_LIST\n#END_STEP\n");
        // Only the warnings are cleared, so a test that calls build several times checks just the
        // last call's warnings. Errors keep accumulating across builds within one test.
        m_warnings.clear();
        Ctx ctx;
        ctx.warnings = &m_warnings;
        ctx.errors = &m_errors;
        // Blocks that name files, such as [probe] or FILE lens.eps, are looked up relative to this
        // folder.
        ctx.folder = m_dir.path();
        // parseSteps reports these two flags through pointers, but no test here looks at them.
        bool header = false, eof = false;
        const QList<RawStep> steps = parseSteps(ctx, text, &header, &eof);
        // Precondition: the built text must yield at least one step, since first() is taken
        // without a check.
        return buildStep(ctx, steps.first());
    }
    void write(const QString& name, const QString& text)
    {
        // The file is closed and flushed when f leaves this scope. So a file written by this
        // helper is complete before a later build reads it.
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    // Each test gets its own folder, so files written by one test cannot be found by another.
    qortest::TempDir m_dir;
    QStringList m_warnings;
    QStringList m_errors;
};

TEST_F(Reconstruct, MaterialsAndProfiles)
{
    struct Case {
        const char* material;
        Material expected;
        double eps;
        bool profile;
        const char* formula;
        const char* file;
    };
    // Keywords give a fixed material with eps 1. A plain number n gives a Dielectric with eps n+1
    // (2.2 → 3.2). A [name] prefix records the profile file name. A formula ending in an outer
    // "-1" is stored without it ("(2+x)-1" → "2+x"); any other formula is wrapped as "(…)+1" ("x"
    // → "(x)+1"). "(x)-(y)-1" is not one bracketed term followed by -1, so it gets wrapped whole.
    const Case cases[] = {
        {"METAL", Metal, 1, false, "", ""},
        {"MAGNETIC", MagneticWall, 1, false, "", ""},
        {"ABSORBER", Absorber, 1, false, "", ""},
        {"2.2", Dielectric, 3.2, false, "", ""},
        {"[probe]2.2", Dielectric, 3.2, true, "3.2", "probe"},
        {"(2+x)-1", Dielectric, 1, true, "2+x", ""},
        {"x", Dielectric, 1, true, "(x)+1", ""},
        {"(x)-(y)-1", Dielectric, 1, true, "((x)-(y)-1)+1", ""},
        {"[lens] (3+y)-1", Dielectric, 1, true, "3+y", "lens"},
    };
    for (const Case& c : cases) {
        // The 10 × 10 block is linked at (20;30), so the shape spans x 20..30 and y 30..40. This
        // is why x1 is 20 and y2 is 40 below.
        const StepModel m = build(rect(1, QString::fromUtf8(c.material), 0, 10, 0, 10), link(1, 20, 30));
        ASSERT_EQ(m.shapes.size(), 1) << c.material;
        const Shape& s = m.shapes[0];
        EXPECT_EQ(s.material, c.expected) << c.material;
        EXPECT_DOUBLE_EQ(s.eps, c.eps) << c.material;
        EXPECT_EQ(s.epsProfile.on, c.profile) << c.material;
        EXPECT_FALSE(s.epsProfile.fromFile);
        EXPECT_EQ(s.epsProfile.formula, QString::fromUtf8(c.formula)) << c.material;
        EXPECT_EQ(s.epsProfile.file, QString::fromUtf8(c.file)) << c.material;
        EXPECT_EQ(s.x1, 20);
        EXPECT_EQ(s.y2, 40);
        // Formulas of the task are relative to the block position, those of the model to the shape centre.
        EXPECT_EQ(s.epsProfile.ownOrigin, c.profile) << c.material;
        EXPECT_TRUE(m_warnings.isEmpty()) << c.material;
    }
}

TEST_F(Reconstruct, LengthUnitScalesGeometryAndFormulas)
{
    // The block spans x 1..2 and is linked at x 2, which gives 3..4 in cm. The model is in mm, so
    // the shape spans 30..40. Profile formulas get the coordinate scale 0.1 applied.
    const StepModel m = build(rect(1, QStringLiteral("x"), 1, 2, 0, 1), link(1, 2, 0),
                              QStringLiteral(" LONG_UNIT cm;\n"));
    const Shape& s = m.shapes[0];
    EXPECT_DOUBLE_EQ(s.x1, 30);
    EXPECT_DOUBLE_EQ(s.x2, 40);
    // The expected text comes from scaleCoordinates itself. The test therefore checks only that
    // the formula is passed through it with the factor 0.1, not the rewritten text.
    EXPECT_EQ(s.epsProfile.formula, scaleCoordinates(QStringLiteral("(x)+1"), 0.1));
}

TEST_F(Reconstruct, UnlinkedBlockSitsAtTheOrigin)
{
    // With no link, block 7 keeps its own coordinates: x1 stays 1, which the warning reports as
    // position (0;0).
    const StepModel m = build(rect(7, QStringLiteral("METAL"), 1, 2, 3, 4), QString());
    EXPECT_EQ(m.shapes[0].x1, 1);
    EXPECT_EQ(m_warnings, QStringList{QStringLiteral("line 16: BLOCK 7 is not mentioned in #LINK_LIST - the kernel will "
                                                     "not accept such a file; position (0;0) assumed")});
}

TEST_F(Reconstruct, PolygonsAndCircles)
{
    const QString closedPoints = QStringLiteral(" L 0; 0;\n L 10; 0;\n L 10; 10;\n L 0; 10;\n L 0; 0;\n");
    // The blocks cover these cases: closed metal and dielectric outlines, an open outline with a
    // repeated vertex, a degenerate outline, a moving polyline with an extra velocity line, and a
    // circle whose last two values are read in degrees because of ANGLE_UNIT gradus.
    StepModel m = build(QStringLiteral(" BLOCK 1; POLYGON_STAT METAL;\n") + closedPoints
                            + QStringLiteral(" END_B\n BLOCK 2; POLYGON_STAT 1.5;\n") + closedPoints
                            + QStringLiteral(" END_B\n BLOCK 3; POLYGON_STAT METAL;\n L 0; 0;\n L 5; 0;\n L 5; 0;\n"
                                             " L 5; 7;\n END_B\n BLOCK 4; POLYGON_STAT METAL;\n L 1; 1;\n L 1; 1;\n"
                                             " END_B\n BLOCK 5; POLYGON_MOVE METAL;\n L 0; 0;\n L 4; 0;\n L 8; 0;\n"
                                             " 0.5; 0.25;\n END_B\n"
                                             " BLOCK 6; CIRCLE_STAT ABSORBER; 1; 2; 0; 90;\n END_B\n"),
                        link(1, 100, 10) + link(2) + link(3) + link(4) + link(5) + link(6, 50, 40),
                        QStringLiteral(" ANGLE_UNIT gradus;\n"));
    ASSERT_EQ(m.shapes.size(), 6);
    EXPECT_EQ(m.shapes[0].kind, Polygon);
    // For the closed metal outline, the fifth point, which repeats the first, is dropped and 4
    // vertices remain. The third vertex is (10;10) + link (100;10) = (110;20).
    EXPECT_EQ(m.shapes[0].points.size(), 4);
    EXPECT_EQ(m.shapes[0].points[2], QPointF(110, 20));
    EXPECT_EQ(m.shapes[1].kind, Polygon);
    // The same closed outline as a 1.5 dielectric keeps all 5 points.
    EXPECT_EQ(m.shapes[1].points.size(), 5);
    EXPECT_EQ(m.shapes[2].kind, Polyline);
    // The open outline (0;0), (5;0), (5;0), (5;7) loses the repeated (5;0), becomes a Polyline and
    // keeps 3 points.
    EXPECT_EQ(m.shapes[2].points.size(), 3);
    // The two equal points of block 4 merge into one, and this is the only case that warns.
    EXPECT_EQ(m.shapes[3].points.size(), 1);
    // A straight middle point of three goes; the velocity comes from the extra line.
    EXPECT_EQ(m.shapes[4].points, (QList<QPointF>{QPointF(0, 0), QPointF(8, 0)}));
    EXPECT_EQ(m.shapes[4].vx, 0.5);
    const Shape& c = m.shapes[5];
    EXPECT_EQ(c.kind, Circle);
    // A circle's centre is its link position (50;40). The 90 in degrees becomes π/2 in a2.
    EXPECT_EQ(c.center, QPointF(50, 40));
    EXPECT_DOUBLE_EQ(c.a2, 3.14159265358979323846 / 2);
    // The repeated vertex of block 3 is removed silently; only block 4 produces a warning.
    EXPECT_EQ(m_warnings, QStringList{QStringLiteral("line 37: BLOCK 4: the polygon has fewer than two vertices")});
}

TEST_F(Reconstruct, MovingBlocksInTheKernelsLayout)
{
    // Rectangles and circles carry mu, dz, hx and hy before Vx and Vy; a polygon carries
    // Vx, Vy and W on its kind line.
    const StepModel m = build(
        QStringLiteral(" BLOCK 1; RECT_MOVE 1.5; 0; 10; 0; 10;\n   2.0; 0.5; 0.0; 0.0; 3; -4;\n END_B\n"
                       " BLOCK 2; CIRCLE_MOVE 1.5; 0; 5; 0; 6.283185307; 1.0; 0.0; 0.0; 0.0; -1; 2;\n END_B\n"
                       " BLOCK 3; POLYGON_MOVE 1.5; 0.25; -0.5; 0.0;\n L 0; 0;\n L 0; 8;\n L 8; 0;\n END_B\n"
                       " BLOCK 4; RECT_MOVE 1.5; 20; 30; 0; 10;\n END_B\n"),
        link(1) + link(2, 50, 40) + link(3) + link(4));
    ASSERT_EQ(m.shapes.size(), 4);
    EXPECT_EQ(QPointF(m.shapes[0].vx, m.shapes[0].vy), QPointF(3, -4));
    EXPECT_EQ(m.shapes[0].x2, 10);
    EXPECT_EQ(QPointF(m.shapes[1].vx, m.shapes[1].vy), QPointF(-1, 2));
    EXPECT_EQ(QPointF(m.shapes[2].vx, m.shapes[2].vy), QPointF(0.25, -0.5));
    EXPECT_EQ(m.shapes[2].points.size(), 3);
    // A moving block without its velocity stands still, and says so.
    EXPECT_EQ(QPointF(m.shapes[3].vx, m.shapes[3].vy), QPointF(0, 0));
    // Block 4 lacks both velocities, so each one warns with an empty text and falls back to 0.
    EXPECT_EQ(m_warnings, (QStringList{QStringLiteral("line 26: could not evaluate Vx: '' - 0 taken"),
                                       QStringLiteral("line 26: could not evaluate Vy: '' - 0 taken")}));
}

// A task of thousands of plasma blocks: each block weighs the shapes of its own outline (and, for
// a B or Y rectangle, the later shapes it might enclose), never every earlier shape; the result is
// that of weighing every earlier shape.
TEST(PlasmaIndexTest, EachBlockWeighsOnlyItsCandidates)
{
    // Lays block i on a grid of 50 columns with a 10 mm pitch as a 5 mm square, widened by margin
    // on each side. For example, i = 51 gives x 10..15, y 10..15 at margin 0, and 9.5..15.5 at
    // margin 0.5. Its quantity value is i+1.
    auto block = [](int i, const char* quantity, double margin) {
        Shape s;
        s.x1 = 10 * (i % 50) - margin;
        s.x2 = 10 * (i % 50) + 5 + margin;
        s.y1 = 10 * (i / 50) - margin;
        s.y2 = 10 * (i / 50) + 5 + margin;
        applyPlasma(&s, QString::fromLatin1(quantity), i + 1.0, QString());
        return s;
    };
    // The same merges with the index and, on a part small enough, without it.
    auto merge = [&](int rects, bool withIndex, PlasmaIndex* index) {
        QList<Shape> shapes;
        for (int i = 0; i < rects; ++i)
            // N on the outline, B drawn a little around it, Y on the outline again.
            for (const Shape& s : {block(i, "_N", 0), block(i, "_B", 0.5), block(i, "_Y", 0)})
                if (!mergePlasmaInto(&shapes, s, 1.0, withIndex ? index : nullptr))
                    shapes.append(s);
        return shapes;
    };
    PlasmaIndex small;
    // 60 squares give 180 blocks. Both runs must end with 60 shapes, meaning each B and Y block
    // joined its N shape.
    const QList<Shape> indexed = merge(60, true, &small), plain = merge(60, false, nullptr);
    ASSERT_EQ(indexed.size(), 60);
    ASSERT_EQ(plain.size(), 60);
    for (int i = 0; i < 60; ++i) {
        EXPECT_TRUE(indexed[i].plasma.nOn && indexed[i].plasma.bOn && indexed[i].plasma.yOn) << i;
        // The merged values must agree with the full scan, not just the shape counts.
        EXPECT_EQ(indexed[i].plasma.b, plain[i].plasma.b);
        EXPECT_EQ(indexed[i].plasma.bExact, plain[i].plasma.bExact);
        EXPECT_EQ(indexed[i].plasma.y, plain[i].plasma.y);
    }
    // 3,003 blocks: one candidate for each B and Y block, where weighing every earlier shape
    // would take about a million.
    const int rects = 1001;
    // A separate index is used so that the large run's comparison count is not mixed with the
    // small run's.
    PlasmaIndex index;
    EXPECT_EQ(merge(rects, true, &index).size(), rects);
    // 2 * 1001 = 2002 allows one comparison per B block and one per Y block.
    EXPECT_LE(index.comparisons, 2 * rects);
}

TEST_F(Reconstruct, PlasmaBlocksMergeIntoTheirShape)
{
    struct Case {
        double margin;
        int shapes;
        bool exact;
    };
    // With margin 1, the B block spans 9..21 around the N square 10..20: it merges, but not
    // exactly. With margin 0 it coincides and merges with bExact. With margin 3 (7..23) it stays a
    // second shape, of Metal, carrying its own B.
    for (const Case& c : {Case{1, 1, false}, Case{0, 1, true}, Case{3, 2, false}}) {
        const QString blocks = QStringLiteral(" BLOCK 1; RECT_STAT_N 1e17; 10; 20; 10; 20;\n END_B\n")
                               + QStringLiteral(" BLOCK 2; RECT_STAT_B 0.1; %1; %2; %1; %2;\n END_B\n")
                                     .arg(10 - c.margin)
                                     .arg(20 + c.margin);
        const StepModel m = build(blocks, link(1) + link(2));
        ASSERT_EQ(m.shapes.size(), c.shapes) << c.margin;
        EXPECT_TRUE(m.plasma);
        const Shape& s = m.shapes[0];
        EXPECT_TRUE(s.plasma.nOn);
        EXPECT_DOUBLE_EQ(s.plasma.n, 1e17);
        if (c.shapes == 1) {
            EXPECT_TRUE(s.plasma.bOn);
            EXPECT_EQ(s.plasma.bExact, c.exact) << c.margin;
        } else {
            EXPECT_EQ(m.shapes[1].material, Metal);
            EXPECT_TRUE(m.shapes[1].plasma.bOn);
        }
    }
    // Two N blocks on one rectangle stay two; an N block is never fitted into a larger B block.
    StepModel m = build(QStringLiteral(" BLOCK 1; RECT_STAT_N 1e17; 10; 20; 10; 20;\n END_B\n"
                                       " BLOCK 2; RECT_STAT_N 2e17; 10; 20; 10; 20;\n END_B\n"),
                        link(1) + link(2));
    // Two N blocks on the same rectangle both stay as shapes.
    EXPECT_EQ(m.shapes.size(), 2);
    m = build(QStringLiteral(" BLOCK 1; RECT_STAT_B 0.1; 9; 21; 9; 21;\n END_B\n"
                             " BLOCK 2; RECT_STAT_N 1e17; 10; 20; 10; 20;\n END_B\n"),
              link(1) + link(2));
    // An earlier B block larger than a later N block does not absorb the N block.
    EXPECT_EQ(m.shapes.size(), 2);
    // A quantity given by a formula keeps its text; a file block sets the file name.
    m = build(QStringLiteral(" BLOCK 1; RECT_STAT_N 1e17*x; 10; 20; 10; 20;\n END_B\n"
                             " BLOCK 2; FILE_Y prof.EPS; 10; 20; 10; 20;\n END_B\n"),
              link(1, 5, 0) + link(2, 5, 0));
    // The N formula block and the FILE_Y block cover the same rectangle, so they become one shape.
    ASSERT_EQ(m.shapes.size(), 1);
    EXPECT_EQ(m.shapes[0].nText, QStringLiteral("1e17*x"));
    EXPECT_TRUE(m.shapes[0].plasmaOwnOrigin);
    // The ".EPS" extension is removed from the file name, leaving "prof".
    EXPECT_EQ(m.shapes[0].plasma.yFile, QStringLiteral("prof"));
}

TEST_F(Reconstruct, FileDistributionBlock)
{
    // Block 2 has an empty file name. It still becomes a shape but warns.
    const StepModel m = build(QStringLiteral(" BLOCK 1; FILE lens.eps; 0; 10; 0; 20;\n END_B\n"
                                             " BLOCK 2; FILE ;\n END_B\n"),
                              link(1, 5, 5) + link(2));
    ASSERT_EQ(m.shapes.size(), 2);
    const Shape& s = m.shapes[0];
    EXPECT_TRUE(s.epsProfile.on && s.epsProfile.fromFile);
    EXPECT_EQ(s.epsProfile.file, QStringLiteral("lens"));
    EXPECT_EQ(s.material, Dielectric);
    EXPECT_TRUE(s.epsProfile.ownOrigin);
    // The profile origin is the block's link position (5;5), and ownOrigin marks that formulas or
    // files are relative to it.
    EXPECT_EQ(s.epsProfile.origin, QPointF(5, 5));
    EXPECT_EQ(m_warnings,
              QStringList{QStringLiteral("line 18: BLOCK 2: the FILE block has no distribution file name")});
}

TEST_F(Reconstruct, PortsSignalsAndWindows)
{
    const QString gauss = QStringLiteral("2*exp(-((t-1)/0.5)*((t-1)/0.5))");
    // The eight port values after the profile appear to be: the cross-section span, the time
    // window, the amplitude, the phase and an optional W. Block 1 has amplitude 0. Block 2's
    // window 200..300 lies past TIME 115. Block 3 carries a Gaussian amplitude with a phase of
    // 90°. Block 4 has a 10..20 window with no phase. Block 5 uses expressions throughout.
    const QString blocks =
        QStringLiteral(" BLOCK 1; INPUT_X ; 0; 80; 0; 115; 0; 0;\n END_B\n"
                       " BLOCK 2; INPUT_X MAGNETIC; 0; 80; 200; 300; 1; 0;\n END_B\n"
                       " BLOCK 3; INPUT_Y METAL; 10; 20; 0; 115; %1; 90;\n END_B\n"
                       " BLOCK 4; INPUT_X ; 0; 80; 10; 20; 1.5;\n END_B\n"
                       " BLOCK 5; INPUT_X sin(y); 0; 80; 0; 115; 2*t; 0; t;\n END_B\n")
            .arg(gauss);
    const StepModel m =
        build(blocks, link(1) + link(2, 240, 0) + link(3, 100, 40) + link(4, 30, 0) + link(5, 0, 0),
              QStringLiteral(" ANGLE_UNIT gradus;\n"));
    ASSERT_EQ(m.ports.size(), 5);
    const Port& zero = m.ports[0];
    // A zero amplitude makes the port inactive, and its signal is reset to the default with
    // amplitude 1.
    EXPECT_FALSE(zero.active);
    // A port linked at x 0 sits on the Left side, on the box edge, so ownPlane stays false.
    EXPECT_EQ(zero.side, Left);
    EXPECT_FALSE(zero.ownPlane);
    EXPECT_EQ(zero.signal.amp, 1);  // back to the default signal
    const Port& late = m.ports[1];
    // A window that starts after TIME ends makes the port inactive. The MAGNETIC profile gives
    // PlaneWave, and the link at x 240 puts the port on the Right side.
    EXPECT_FALSE(late.active);
    EXPECT_EQ(late.mode, PlaneWave);
    EXPECT_EQ(late.side, Right);
    const Port& g = m.ports[2];
    EXPECT_TRUE(g.active);
    EXPECT_EQ(g.side, Bottom);
    EXPECT_TRUE(g.ownPlane);
    // A Y port linked at (100;40) lies inside the box, so it has its own plane at y 40. It starts
    // at 10 + 100 = 110.
    EXPECT_EQ(g.plane, 40);
    EXPECT_EQ(g.from, 110);
    // The amplitude 2*exp(-((t-1)/0.5)*((t-1)/0.5)) is recognised as a Gaussian: kind 1, amplitude
    // 2, centre 1, width 0.5.
    EXPECT_EQ(g.signal.kind, 1);
    EXPECT_DOUBLE_EQ(g.signal.amp, 2);
    EXPECT_DOUBLE_EQ(g.signal.center, 1);
    EXPECT_DOUBLE_EQ(g.signal.dur, 0.5);
    EXPECT_DOUBLE_EQ(g.signal.phase, 3.14159265358979323846 / 2);
    EXPECT_TRUE(std::isnan(g.eps));  // W not given
    const Port& pulse = m.ports[3];
    // A window of 10..20 becomes a pulse, kind 2, with centre 15 = (10+20)/2 and duration 10.
    EXPECT_EQ(pulse.signal.kind, 2);
    EXPECT_DOUBLE_EQ(pulse.signal.center, 15);
    EXPECT_DOUBLE_EQ(pulse.signal.dur, 10);
    EXPECT_DOUBLE_EQ(pulse.signal.amp, 1.5);
    EXPECT_TRUE(pulse.ownPlane);
    const Port& bad = m.ports[4];
    // Every expression in block 5 falls back: the profile to H10, the amplitude to 1, and eps to
    // 1. The port still stays active.
    EXPECT_TRUE(bad.active);
    EXPECT_EQ(bad.signal.amp, 1);
    EXPECT_EQ(bad.eps, 1);
    EXPECT_EQ(m_warnings,
              (QStringList{
                  QStringLiteral("line 25: BLOCK 5: the current kernel does not accept a port profile given by an "
                                 "expression ('sin(y)') - it expects METAL, MAGNETIC or empty; the H10 wave is assumed"),
                  QStringLiteral("line 25: could not evaluate the port amplitude: '2*t' - 1 taken"),
                  QStringLiteral("line 25: the model cannot express the amplitude expression '2*t' - a constant "
                                 "amplitude 1 is taken"),
                  QStringLiteral("line 25: BLOCK 5: the port W parameter ('t') contains t or f - the kernel will "
                                 "reject such a file. W will be written as a number when saving"),
                  QStringLiteral("line 25: could not evaluate eps in the port cross-section: 't' - 0 taken"),
                  QStringLiteral("line 25: BLOCK 5: the eps increment 't' could not be evaluated - the port is left "
                                 "in vacuum")}));
}

TEST_F(Reconstruct, PortPermittivityAndExtraParameters)
{
    const StepModel m = build(QStringLiteral(" BLOCK 1; INPUT_X ; 0; 80; 0; 115; 1; 0; 2.5;\n END_B\n"
                                             " BLOCK 2; INPUT_X ; 0; 80; 0; 115; 1; 0; -3; 9;\n END_B\n"),
                              link(1) + link(2, 240, 0));
    // Port eps is 1 plus W: 2.5 gives 3.5, and -3 gives -2. The negative result warns but is kept.
    EXPECT_DOUBLE_EQ(m.ports[0].eps, 3.5);
    EXPECT_DOUBLE_EQ(m.ports[1].eps, -2);
    // The ninth value, 9, of block 2 is dropped with a warning of its own.
    EXPECT_EQ(m_warnings,
              (QStringList{QStringLiteral("line 18: BLOCK 2: eps in the port cross-section = -2 - the kernel will not "
                                          "accept such a file"),
                           QStringLiteral("line 18: BLOCK 2: the port has more than eight parameters - the extra ones "
                                          "are discarded")}));
}

TEST_F(Reconstruct, SignalFilePorts)
{
    Port source;
    source.name = QStringLiteral("p");
    source.active = true;
    source.signal.source = 1;
    source.wave.kind = Chirp;
    source.wave.f1 = 2.5;
    Project project;
    project.ports = {source};
    // The file is saved as Probe.sig while block 1 names "[ probe ]". The port still picks up the
    // saved chirp, so the name is trimmed and matched regardless of case.
    write(QStringLiteral("Probe.sig"), sigFileText(project, source));
    // A hand-made file whose first line is a comment, with a #FREQ line listing tones 3 and 4,
    // followed by 5 rows of time and value.
    QString foreign = QStringLiteral("! made by hand\n#FREQ 3 4\n");
    for (int i = 0; i < 5; ++i)
        foreign += QStringLiteral("%1 %2\n").arg(i).arg(i * 0.5);
    write(QStringLiteral("hand.dat"), foreign);
    // A signal file holding a single point.
    write(QStringLiteral("one.sig"), QStringLiteral("0 1\n"));

    const StepModel m = build(QStringLiteral(" BLOCK 1; INPUT_X ; 0; 80; 0; 115; [ probe ]; 0;\n END_B\n"
                                             " BLOCK 2; INPUT_X ; 0; 80; 0; 115; [hand.dat]; 0;\n END_B\n"
                                             " BLOCK 3; INPUT_X ; 0; 80; 0; 115; [gone]; 0;\n END_B\n"
                                             " BLOCK 4; INPUT_X ; 0; 80; 0; 115; [one; 0;\n END_B\n"
                                             " BLOCK 5; INPUT_X ; 0; 80; 0; 115; [one]; 0;\n END_B\n"),
                              link(1) + link(2) + link(3) + link(4) + link(5));
    ASSERT_EQ(m.ports.size(), 5);
    const Port& a = m.ports[0];
    EXPECT_TRUE(a.active);
    EXPECT_EQ(a.signal.source, 1);
    EXPECT_EQ(a.sigFile, QStringLiteral("probe"));
    EXPECT_EQ(a.wave.kind, Chirp);
    EXPECT_EQ(a.wave.f1, 2.5);
    const Port& b = m.ports[1];
    EXPECT_EQ(b.sigFile, QStringLiteral("hand"));
    // A file not written by sigFileText is kept as a CustomTable of its 5 rows, and the tones come
    // from #FREQ.
    EXPECT_EQ(b.wave.kind, CustomTable);
    EXPECT_EQ(b.wave.table.size(), 5);
    EXPECT_EQ(b.wave.tones, (QList<double>{3, 4}));
    // Ports 2 and 3 (a missing file and an unclosed bracket) fall back to source 0 and kind 0 but
    // stay active.
    for (int i : {2, 3}) {
        EXPECT_EQ(m.ports[i].signal.source, 0);
        EXPECT_EQ(m.ports[i].signal.kind, 0);
        EXPECT_TRUE(m.ports[i].active);
    }
    EXPECT_EQ(m_warnings,
              (QStringList{QStringLiteral("line 18: file 'hand.dat' was not made by this program: the waveform is "
                                          "taken as a table of 5 points - this way nothing is lost"),
                           QStringLiteral("line 20: incident-wave file 'gone.sig' was not found next to the task - the "
                                          "signal waveform is lost, the port is switched to a continuous signal. Put "
                                          "the file next to the task and open the task again"),
                           QStringLiteral("line 22: the signal file name '[one' has no closing bracket - the kernel "
                                          "will not accept such a file; the port is left without a signal"),
                           QStringLiteral("line 24: file 'one.sig' has fewer than two points - the kernel will not "
                                          "accept it")}));
}

// Signal files a student may receive from someone else: nothing outside the task folder is read,
// devices and pipes are refused without blocking, and a count in the service line is bounded.
TEST_F(Reconstruct, HostileSignalFilesAreRefusedWithAMessage)
{
    qortest::TempDir elsewhere;
    // away.sig in the task folder is expected to lead to real.sig in another temporary folder, as
    // the "leads out of the task folder" warning for "away" shows.
    readertest::linkOutside(elsewhere, QStringLiteral("real.sig"), "0 0\n1 1\n",
                            m_dir.filePath(QStringLiteral("away.sig")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), m_dir.filePath(QStringLiteral("zero.sig"))));
    // A FIFO with no writer would block a plain open or read. The test expects an immediate
    // refusal instead.
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("pipe.sig"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/status"), m_dir.filePath(QStringLiteral("proc.sig"))));
    // The service line claims 2147483647 tones. The check on waveTones below holds every case to
    // at most 99.
    write(QStringLiteral("bomb.sig"), QStringLiteral("! @QUZD-SIG kind=0; amp=1; tones=2147483647\n0 0\n1 1\n"));
    // One byte more than the kernels read (a sparse file: nothing of it is on the disk).
    write(QStringLiteral("big.sig"), QString());
    // (32 << 20) + 1 = 33554433 bytes, one byte past 32 MB.
    ASSERT_EQ(::truncate(QFile::encodeName(m_dir.filePath(QStringLiteral("big.sig"))).constData(), (32 << 20) + 1), 0);

    struct Case {
        QString name;
        QString warning;
    } cases[] = {
        {QStringLiteral("/dev/./zero"), QStringLiteral("incident-wave file '/dev/./zero' lies outside the task folder")},
        {QStringLiteral("../real"), QStringLiteral("incident-wave file '../real' lies outside the task folder")},
        {QStringLiteral("away"), QStringLiteral("incident-wave file 'away.sig' is a link that leads out of the task folder")},
        {QStringLiteral("zero"), QStringLiteral("incident-wave file 'zero.sig' is a link that leads out of the task folder")},
        {QStringLiteral("proc"), QStringLiteral("incident-wave file 'proc.sig' is a link that leads out of the task folder")},
        {QStringLiteral("pipe"), QStringLiteral("incident-wave file 'pipe.sig' was not read: 'pipe.sig' is not an "
                                                "ordinary file but a device, a pipe or a folder - the signal waveform "
                                                "is lost")},
        {QStringLiteral("bomb"), QStringLiteral("file 'bomb.sig' was not made by this program: the waveform is taken as "
                                                "a table of 2 points")},
        {QStringLiteral("big"), QStringLiteral("incident-wave file 'big.sig' was not read: file 'big.sig' is larger than "
                                               "32 MB - the signal waveform is lost")},
    };
    for (const Case& c : cases) {
        const StepModel m =
            build(QStringLiteral(" BLOCK 1; INPUT_X ; 0; 80; 0; 115; [%1]; 0;\n END_B\n").arg(c.name), link(1));
        ASSERT_EQ(m.ports.size(), 1);
        // Each hostile name must produce exactly one warning.
        ASSERT_EQ(m_warnings.size(), 1) << c.name.toStdString();
        // startsWith is used because some messages continue past the part fixed here.
        EXPECT_TRUE(m_warnings.first().startsWith(QStringLiteral("line 16: ") + c.warning)) << m_warnings.first().toStdString();
        const bool bomb = c.name == QLatin1String("bomb");
        // Only the bomb file is read, as a 2-point table with source 1. Every other case leaves
        // the port without a file signal.
        EXPECT_EQ(m.ports.first().signal.source, bomb ? 1 : 0) << c.name.toStdString();
        EXPECT_LE(waveTones(m.ports.first().wave).size(), 99) << c.name.toStdString();
    }
    // Switches the messages to Russian. The build's result is ignored; only the translated
    // outside-folder warning is checked.
    setEnglish(false);
    build(QStringLiteral(" BLOCK 1; INPUT_X ; 0; 80; 0; 115; [../real]; 0;\n END_B\n"), link(1));
    EXPECT_TRUE(m_warnings.value(0).contains(QString::fromUtf8("лежит вне папки задания"))) << m_warnings.value(0).toStdString();
}

TEST(RotationMarker, ReadTheServiceLine)
{
    // The marker is found on a line after the first. The pivot value -4e1 is read as -40, and
    // ref=1 sets reference.
    SweepMarker m = readSweepMarker(
        QStringLiteral("#QOR_KV_H\n! @QUZD-SWEEP blocks=3,5; pivot=110.5,-4e1; angles=0,45,-90; ref=1\n"));
    EXPECT_TRUE(m.found);
    EXPECT_EQ(m.blocks, (QSet<int>{3, 5}));
    EXPECT_EQ(m.pivot, QPointF(110.5, -40));
    EXPECT_EQ(m.angles, (QList<double>{0, 45, -90}));
    EXPECT_TRUE(m.reference);
    // Each of these is rejected: an empty angle list, a space before "!", and ref=2. So ref must
    // be 0 or 1 and the line must start with "!".
    for (const char* text : {"! @QUZD-SWEEP blocks=3; pivot=1,2; angles=; ref=0\n",
                             " ! @QUZD-SWEEP blocks=3; pivot=1,2; angles=5; ref=0\n",
                             "! @QUZD-SWEEP blocks=3; pivot=1,2; angles=5; ref=2\n"})
        EXPECT_FALSE(readSweepMarker(QString::fromUtf8(text)).found) << text;
}

TEST(RotationMarker, UnrotateGivesTheShapeBack)
{
    Shape r;
    r.kind = Rect;
    r.x1 = 100;
    r.x2 = 130;
    r.y1 = 30;
    r.y2 = 50;
    // Rotating and then unrotating around the same pivot must give the axis-aligned rectangle back
    // within 1e-9, still a Rect with no point list. This holds for 30°, 90° and -135°.
    for (double angle : {30.0, 90.0, -135.0}) {
        const QPointF pivot(17.3, -4.1);
        const Shape back = unrotateShape(rotatedShape(r, pivot, angle), pivot, angle);
        ASSERT_EQ(back.kind, Rect) << angle;
        EXPECT_NEAR(back.x1, 100, 1e-9);
        EXPECT_NEAR(back.x2, 130, 1e-9);
        EXPECT_NEAR(back.y1, 30, 1e-9);
        EXPECT_NEAR(back.y2, 50, 1e-9);
        EXPECT_TRUE(back.points.isEmpty());
    }
    Shape c;
    c.kind = Circle;
    c.center = QPointF(10, 0);
    c.r2 = 3;
    // A circle at (10;0), rotated by 90° about the origin and back, must return to its centre
    // exactly, since EXPECT_EQ compares without a tolerance.
    const Shape back = unrotateShape(rotatedShape(c, QPointF(0, 0), 90), QPointF(0, 0), 90);
    EXPECT_EQ(back.kind, Circle);
    EXPECT_EQ(back.center, QPointF(10, 0));
}

TEST(RotationMarker, FileNameSuffixes)
{
    // "_am12p5" and "_ref" are stripped. "_a" without a number is left alone.
    EXPECT_EQ(stripSweepSuffix(QStringLiteral("horn_am12p5")), QStringLiteral("horn"));
    EXPECT_EQ(stripSweepSuffix(QStringLiteral("horn_ref")), QStringLiteral("horn"));
    EXPECT_EQ(stripSweepSuffix(QStringLiteral("horn_a")), QStringLiteral("horn_a"));
    // "_p3" is stripped, but "_p" with no digits is kept.
    EXPECT_EQ(stripExciterSuffix(QStringLiteral("horn_p3")), QStringLiteral("horn"));
    EXPECT_EQ(stripExciterSuffix(QStringLiteral("horn_p")), QStringLiteral("horn_p"));
    // The "p" stands for the decimal point: "_f3p5" is stripped only when the frequency passed is
    // 3.5, not 3.0.
    EXPECT_EQ(stripFreqSuffix(QStringLiteral("horn_f3p5"), 3.5), QStringLiteral("horn"));
    EXPECT_EQ(stripFreqSuffix(QStringLiteral("horn_f3p5"), 3.0), QStringLiteral("horn_f3p5"));
    // A single name is its own prefix. An empty member or an empty list gives an empty prefix.
    EXPECT_EQ(commonPrefix({QStringLiteral("one")}), QStringLiteral("one"));
    EXPECT_EQ(commonPrefix({QStringLiteral("horn_a"), QStringLiteral("horn_b")}), QStringLiteral("horn_"));
    EXPECT_EQ(commonPrefix({QStringLiteral("horn"), QString()}), QString());
    EXPECT_EQ(commonPrefix({}), QString());
}

}  // namespace
