// Block and port lines of one step, and the plasma B rectangle.
#include "fixtures.h"
#include "plasma_rect.h"

#include <cmath>

using namespace fixtures;
using quz::writer::buildBlocks;
using quz::writer::EmittedBlock;

namespace {

// Fixture on top of WriterTest, so each test runs with English texts and gets a shorter call into
// buildBlocks.
class Blocks : public WriterTest
{
protected:
    // Reorders buildBlocks' arguments so a test names only what it varies. With the defaults,
    // excited -1 and a null variant write every port and shape as drawn, and an empty angle with
    // reference false writes rotating shapes unrotated. The {} list passed through names the
    // shapes whose eps profile file is written in this step, so here no shape writes one.
    QList<EmittedBlock> build(const quz::Project& p, int excited = -1, const quz::Variant* v = nullptr,
                              const QString& angle = QString(), bool reference = false, bool comments = true)
    {
        return buildBlocks(p, comments, v, excited, {}, angle, reference);
    }
};

// A default project has no shapes and no ports, so the result is an empty list rather than a
// header-only block.
TEST_F(Blocks, EmptyProjectHasNoBlocks)
{
    quz::Project p;
    EXPECT_TRUE(build(p).isEmpty());
}

// One block per shape and port in project order, each numbered by its id, matching the topology of
// the sweep macro. A name becomes the head comment, and ports add ACTIVE or passive. Dielectric
// eps is written minus one, so 2.2 becomes 1.2. The Right port links at (240, 0), as in that
// macro's "T 5" line.
TEST_F(Blocks, ShapesAndPortsKeepTheirIdsAndLinkPoints)
{
    const auto b = build(waveguide());
    ASSERT_EQ(b.size(), 5);
    EXPECT_EQ(b[0].number, 1);
    EXPECT_EQ(b[0].head, QStringLiteral("   ! top wall"));
    EXPECT_EQ(joined(b[0].lines), QStringLiteral("  RECT_STAT METAL; 0.0; 240.0; 75.0; 80.0;"));
    EXPECT_TRUE(b[1].head.isEmpty());  // a nameless shape has no comment
    EXPECT_EQ(joined(b[2].lines), QStringLiteral("  RECT_STAT 1.2; 100.0; 140.0; 5.0; 75.0;"));
    EXPECT_EQ(b[3].head, QStringLiteral("   ! in -- ACTIVE"));
    EXPECT_EQ(joined(b[3].lines), QStringLiteral("  INPUT_X ; 5.0; 75.0; 0; 115; 1; 0;"));
    EXPECT_EQ(b[4].head, QStringLiteral("   ! out -- passive"));
    EXPECT_EQ(joined(b[4].lines), QStringLiteral("  INPUT_X ; 5.0; 75.0; 230; 345; 0; 0;"));
    EXPECT_DOUBLE_EQ(b[4].linkX, 240.0);
    EXPECT_DOUBLE_EQ(b[4].linkY, 0.0);
}

TEST_F(Blocks, PortLines)
{
    quz::Project p;
    quz::Port passive = port(7, quz::Left, 0, 80, false);
    p.ports << passive;
    EXPECT_EQ(joined(build(p)[0].lines), QStringLiteral("  INPUT_X ; 0.0; 80.0; 230; 345; 0; 0;"));
    EXPECT_EQ(build(p)[0].head, QStringLiteral("   ! port -- passive"));

    quz::Port top = port(8, quz::Top, 10, 30, true);
    top.mode = quz::PlaneWave;
    top.signal.kind = 1;
    top.signal.center = 20;
    top.signal.dur = 5;
    top.signal.phase = 0.5;
    top.ownPlane = true;
    top.plane = 60;
    p.ports = {top};
    auto b = build(p);
    EXPECT_EQ(joined(b[0].lines),
              QStringLiteral("  INPUT_Y MAGNETIC; 10.0; 30.0; 0; 115; 1*exp(-((t-20)/5)*((t-20)/5)); 0.5;"));
    // With ownPlane set, the Top port links at x 0 and at y equal to plane (60).
    EXPECT_DOUBLE_EQ(b[0].linkX, 0.0);
    EXPECT_DOUBLE_EQ(b[0].linkY, 60.0);

    // The excited port of a queue step radiates; the others are written passive.
    quz::Port other = port(9, quz::Right, 0, 80, true);
    p.ports = {passive, other};
    // Port 7 is written active although drawn passive, while port 9, drawn active, is written with
    // the passive fields.
    b = build(p, 7);
    EXPECT_TRUE(b[0].lines[0].contains(QStringLiteral("; 0; 115; 1; 0;")));
    EXPECT_EQ(b[1].lines[0], QStringLiteral("  INPUT_X ; 0.0; 80.0; 230; 345; 0; 0;"));
}

// The port lies inside dielectric 1, so its line gets a trailing eps-1 field (2.2 gives 1.2). The
// shape is block 0, so the port is block 1. When the variant disables the shape, the port becomes
// block 0 and the extra field disappears.
TEST_F(Blocks, PortInADielectricIsMatchedToIt)
{
    quz::Project p;
    p.shapes << dielectric(1, 2.2, 0, 20, 0, 80);
    p.ports << port(2, quz::Left, 10, 70, true);
    EXPECT_EQ(build(p)[1].lines[0], QStringLiteral("  INPUT_X ; 10.0; 70.0; 0; 115; 1; 0; 1.2;"));
    quz::Variant v;
    v.disabled = {1};
    EXPECT_EQ(build(p, -1, &v)[0].lines[0], QStringLiteral("  INPUT_X ; 10.0; 70.0; 0; 115; 1; 0;"));
}

// Kinds 0 and 2 give the bare amplitude. Kind 1 gives amp*exp(-((t-center)/dur)^2), with the
// square written as a product. Kind 7 with amp 1 gives "1".
TEST_F(Blocks, AmplitudeExpressions)
{
    quz::Signal s;
    s.amp = 2.5;
    EXPECT_EQ(quz::ampExpression(s), QStringLiteral("2.5"));
    s.kind = 2;
    EXPECT_EQ(quz::ampExpression(s), QStringLiteral("2.5"));
    s.kind = 1;
    s.amp = 1;
    s.center = 20;
    s.dur = 5;
    EXPECT_EQ(quz::ampExpression(s), QStringLiteral("1*exp(-((t-20)/5)*((t-20)/5))"));
    s.kind = 7;
    EXPECT_EQ(quz::ampExpression(s), QStringLiteral("1"));
}

// Exponent literals become plain decimals with at least one fractional digit: 2.5e-3 gives 0.0025,
// .5e3 gives 500.0 and 3.0E+2 gives 300.0. An exponent glued to a name, as in x1e5, stays
// untouched, as do plain names.
TEST_F(Blocks, PlainLiterals)
{
    const QList<QPair<QString, QString>> cases = {
        {"2.5e-3*x", "0.0025*x"},
        {"1e18", "1000000000000000000.0"},
        {".5e3+y", "500.0+y"},
        {"x1e5", "x1e5"},
        {"3.0E+2", "300.0"},
        {"2*r", "2*r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quz::plainLiterals(c.first), c.second) << c.first.toStdString();
}

// With sides 1 and 3 gone, the rectangle splits into one polygon block per remaining side, each
// side written with its midpoint (0, 5, 10). The bottom keeps id 4, the top takes 5, and the port
// keeps its own id 2.
TEST_F(Blocks, RectangleWithMissingSidesGivesOneBlockPerSide)
{
    quz::Project p;
    quz::Shape s = rect(4, 0, 10, 0, 2);
    s.name = QStringLiteral("slot");
    s.edges[1].present = false;
    s.edges[3].present = false;
    p.shapes << s;
    quz::Port in = port(2, quz::Left, 0, 80, true);
    p.ports << in;
    const auto b = build(p);
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(b[0].number, 4);
    EXPECT_EQ(b[0].head, QStringLiteral("   ! slot -- bottom, metal"));
    EXPECT_EQ(joined(b[0].lines),
              QStringLiteral("  POLYGON_STAT METAL;\n   L 0.0; 0.0;\n   L 5.0; 0.0;\n   L 10.0; 0.0;"));
    EXPECT_EQ(b[1].number, 5);  // fresh number above every id
    EXPECT_EQ(b[1].head, QStringLiteral("   ! slot -- top, metal"));
    EXPECT_EQ(b[2].number, 2);
}

// Giving edge 2 its own absorber material splits the rectangle into four side blocks. The fresh
// numbers start at 21, above id 20, although shape 20 is switched off in the variant and emits
// nothing. The third block is edge 2, written with ABSORBER.
TEST_F(Blocks, FreshNumbersCountSwitchedOffShapes)
{
    quz::Project p;
    quz::Shape s = rect(1, 0, 10, 0, 2);
    s.edges[2].own = true;
    s.edges[2].material = quz::Absorber;
    p.shapes << s << rect(20, 0, 1, 0, 1);
    quz::Variant v;
    v.disabled = {20};
    const auto b = build(p, -1, &v);
    ASSERT_EQ(b.size(), 4);
    EXPECT_EQ(b[1].number, 21);
    EXPECT_EQ(b[2].lines[0], QStringLiteral("  POLYGON_STAT ABSORBER;"));
}

// A list that already ends at its start gets four L lines plus the kind line. A two-point list
// gains its midpoint (5, 0). The counterclockwise and clockwise squares come out identical, both
// starting at (0, 10) and running clockwise, with no closing repeat.
TEST_F(Blocks, PolygonPointLists)
{
    quz::Project p;
    quz::Shape closed;
    closed.id = 1;
    closed.kind = quz::Polygon;
    closed.points = {{0, 0}, {10, 0}, {10, 10}, {0, 0}};
    quz::Shape two = closed;
    two.id = 2;
    two.points = {{0, 0}, {10, 0}};
    quz::Shape ccw = closed;
    ccw.id = 3;
    ccw.material = quz::Dielectric;
    ccw.eps = 3;
    ccw.points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    quz::Shape cw = ccw;
    cw.id = 4;
    cw.points = {{0, 10}, {10, 10}, {10, 0}, {0, 0}};
    p.shapes << closed << two << ccw << cw;
    const auto b = build(p);
    EXPECT_EQ(b[0].lines.size(), 5);  // already closed: not closed twice
    EXPECT_EQ(joined(b[1].lines),
              QStringLiteral("  POLYGON_STAT METAL;\n   L 0.0; 0.0;\n   L 5.0; 0.0;\n   L 10.0; 0.0;"));
    EXPECT_EQ(joined(b[2].lines), QStringLiteral("  POLYGON_STAT 2.0;\n   L 0.0; 10.0;\n   L 10.0; 10.0;\n"
                                                 "   L 10.0; 0.0;\n   L 0.0; 0.0;"));
    EXPECT_EQ(joined(b[3].lines), joined(b[2].lines));
}

// Moving blocks are written in the layout the kernels read: velocity after mu, dz, hx, hy
// for rectangles and circles, on the kind line (with the angular speed) for polygons.
TEST_F(Blocks, MovingBlocksUseTheKernelLayout)
{
    quz::Project p;
    quz::Shape r = dielectric(1, 2, 0, 10, 0, 5);
    r.vx = 0.5;
    r.vy = -1;
    quz::Shape c;
    c.id = 2;
    c.kind = quz::Circle;
    c.material = quz::Dielectric;
    c.eps = 4;
    c.center = {50, 40};
    c.r2 = 5;
    c.a2 = 6.283185307179586;
    c.vx = 2;
    quz::Shape poly;
    poly.id = 3;
    poly.kind = quz::Polygon;
    poly.material = quz::Dielectric;
    poly.eps = 2;
    poly.points = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    poly.vy = 3;
    p.shapes << r << c << poly;
    // Eps 2 becomes 1.0 and eps 4 becomes 3.0, and the full circle end 2 pi is printed to nine
    // decimals. On the polygon kind line, eps-1 is followed by vx 0, vy 3 and a zero angular
    // speed.
    const auto b = build(p);
    EXPECT_EQ(joined(b[0].lines), QStringLiteral("  RECT_MOVE 1.0; 0.0; 10.0; 0.0; 5.0;\n"
                                                 "   1.0; 0.0; 0.0; 0.0; 0.5; -1.0;"));
    EXPECT_EQ(joined(b[1].lines), QStringLiteral("  CIRCLE_MOVE 3.0; 0.0; 5.0; 0.0; 6.283185307;\n"
                                                 "   1.0; 0.0; 0.0; 0.0; 2.0; 0.0;"));
    EXPECT_EQ(b[2].lines[0], QStringLiteral("  POLYGON_MOVE 1.0; 0.0; 3.0; 0.0;"));
    EXPECT_EQ(b[2].lines.size(), 5);
    for (const QString& line : b[2].lines.mid(1))
        EXPECT_TRUE(line.startsWith(QStringLiteral("   L "))) << line.toStdString();
}

// The kernels refuse a wall keyword under a MOVE kind and know no moving plasma kinds.
TEST_F(Blocks, MovingWallsAndPlasmaAreWrittenFixed)
{
    quz::Project p;
    p.kernel = quz::X;
    quz::Shape wall = rect(1, 0, 10, 0, 5);
    wall.vx = 1;
    quz::Shape plasma = rect(2, 100, 120, 20, 40);
    plasma.vx = 1;
    plasma.plasma.nOn = true;
    plasma.plasma.n = 1e17;
    p.shapes << wall << plasma;
    // The metal wall keeps RECT_STAT despite vx 1, and its head says so. The plasma density 1e17
    // goes out as RECT_STAT_N with the number in plain decimals.
    const auto b = build(p);
    EXPECT_EQ(joined(b[0].lines), QStringLiteral("  RECT_STAT METAL; 0.0; 10.0; 0.0; 5.0;"));
    EXPECT_TRUE(b[0].head.contains(QStringLiteral("written fixed")));
    EXPECT_EQ(joined(b[1].lines), QStringLiteral("  RECT_STAT_N 100000000000000000.0; 100.0; 120.0; 20.0; 40.0;"));
}

// The kernels take sector angles only within 0..2 pi.
TEST_F(Blocks, SectorAnglesStayInTheKernelRange)
{
    const double pi = 3.141592653589793;
    quz::Project p;
    quz::Shape c;
    c.id = 1;
    c.kind = quz::Circle;
    c.center = {50, 40};
    c.r1 = 2;
    c.r2 = 5;
    c.a1 = 0;
    c.a2 = pi / 2;
    p.shapes << c;
    // The link point is the sector's centre, and pi/2 is printed rounded to nine decimals.
    auto b = build(p);
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].lines[0], QStringLiteral("  CIRCLE_STAT METAL; 2.0; 5.0; 0.0; 1.570796327;"));
    EXPECT_DOUBLE_EQ(b[0].linkX, 50);

    p.shapes[0].a1 = -2 * pi;  // a whole turn below: shifted
    p.shapes[0].a2 = -1.5 * pi;
    // Adding 2 pi maps -2 pi..-1.5 pi onto 0..pi/2, so the written line matches the first case.
    b = build(p);
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].lines[0], QStringLiteral("  CIRCLE_STAT METAL; 2.0; 5.0; 0.0; 1.570796327;"));

    p.shapes[0].a1 = -pi / 2;  // across the zero direction: two pieces
    p.shapes[0].a2 = pi / 2;
    // -pi/2..pi/2 crosses zero and is written as two pieces. The first piece, 3 pi/2..2 pi, keeps
    // id 1. The second piece, 0..pi/2, takes fresh number 2 and also links to the centre (y 40).
    b = build(p);
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0].lines[0], QStringLiteral("  CIRCLE_STAT METAL; 2.0; 5.0; 4.71238898; 6.283185307;"));
    EXPECT_EQ(b[1].number, 2);
    EXPECT_EQ(b[1].lines[0], QStringLiteral("  CIRCLE_STAT METAL; 2.0; 5.0; 0.0; 1.570796327;"));
    EXPECT_DOUBLE_EQ(b[1].linkY, 40);
}

// The formula is trimmed, its literals are made plain and 1 is subtracted, as for a constant eps.
// The [lensEps] prefix, which saves the file, appears only when id 3 is in the list passed to
// buildBlocks. Coordinates are relative to the rectangle centre (20, 10), so x 10..30 becomes
// -10..10, and the block links there. With fromFile set, a FILE line reads the profile instead.
TEST_F(Blocks, EpsProfileBlocks)
{
    quz::Project p;
    quz::Shape s = dielectric(3, 1, 10, 30, 0, 20);
    s.name = QStringLiteral("lens");
    s.epsProfile.on = true;
    s.epsProfile.formula = QStringLiteral(" 1+2e-1*x ");
    s.epsProfile.file = QStringLiteral("lensEps");
    p.shapes << s;
    auto b = buildBlocks(p, true, nullptr, -1, {3}, QString(), false);
    EXPECT_EQ(b[0].head, QStringLiteral("   ! lens -- eps profile by formula; the result is saved to lensEps.eps"));
    EXPECT_EQ(joined(b[0].lines), QStringLiteral("  RECT_STAT [lensEps](1+0.2*x)-1; -10.0; 10.0; -10.0; 10.0;"));
    EXPECT_DOUBLE_EQ(b[0].linkX, 20);
    EXPECT_DOUBLE_EQ(b[0].linkY, 10);
    b = build(p);
    EXPECT_EQ(b[0].head, QStringLiteral("   ! lens -- the same eps profile; the file was already written at the first step"));
    EXPECT_EQ(joined(b[0].lines), QStringLiteral("  RECT_STAT (1+0.2*x)-1; -10.0; 10.0; -10.0; 10.0;"));

    p.shapes[0].epsProfile.fromFile = true;
    b = build(p);
    EXPECT_EQ(b[0].head, QStringLiteral("   ! lens -- eps distribution is read from lensEps.eps"));
    EXPECT_EQ(joined(b[0].lines), QStringLiteral("  FILE lensEps; -10.0; 10.0; -10.0; 10.0;"));
}

// On kernel X, a plasma with N, B, sigma and Y on gives four blocks. The N block keeps id 1 and
// the rest take fresh numbers (2 for B). The B rectangle is two grid steps wider on each side, so
// 100..120 becomes 98..122 at the default step. The Y file name is trimmed. A nameless shape is
// called "shape 1" in its head.
TEST_F(Blocks, PlasmaBlocks)
{
    quz::Project p;
    p.kernel = quz::X;
    quz::Shape s = rect(1, 100, 120, 20, 40);
    s.plasma.nOn = true;
    s.plasma.n = 1e18;
    s.plasma.bOn = true;
    s.plasma.b = 0.1;
    s.plasma.sigmaOn = true;
    s.sigmaText = QStringLiteral("2*x");
    s.plasma.yOn = true;
    s.plasma.yFile = QStringLiteral(" yfile ");
    p.shapes << s;
    const auto b = build(p);
    ASSERT_EQ(b.size(), 4);
    EXPECT_EQ(b[0].number, 1);
    EXPECT_EQ(b[0].head, QStringLiteral("   ! shape 1 -- density N = 1000000000000000000 m^-3"));
    EXPECT_EQ(b[1].number, 2);
    EXPECT_EQ(joined(b[1].lines), QStringLiteral("  RECT_STAT_B 0.1; 98.0; 122.0; 18.0; 42.0;"));
    EXPECT_EQ(b[1].head, QStringLiteral("   ! shape 1 -- magnetization B = 0.1 T, block wider than the plasma by 2 steps"));
    EXPECT_EQ(joined(b[2].lines), QStringLiteral("  FILE_Y yfile; 100.0; 120.0; 20.0; 40.0;"));
    EXPECT_EQ(b[2].head, QStringLiteral("   ! shape 1 -- parameter Y is read from file yfile.eps"));
    EXPECT_EQ(joined(b[3].lines), QStringLiteral("  RECT_STAT_S 2*x; 100.0; 120.0; 20.0; 40.0;"));

    // Own origin: geometry, B and file rectangles relative to it, every block linked there.
    p.shapes[0].plasmaOwnOrigin = true;
    p.shapes[0].plasmaOrigin = {110, 30};
    // Relative to origin (110, 30), the plasma 100..120 becomes -10..10 and the wider B rectangle
    // 98..122 becomes -12..12.
    const auto o = build(p);
    EXPECT_EQ(joined(o[0].lines), QStringLiteral("  RECT_STAT_N 1000000000000000000.0; -10.0; 10.0; -10.0; 10.0;"));
    EXPECT_EQ(joined(o[1].lines), QStringLiteral("  RECT_STAT_B 0.1; -12.0; 12.0; -12.0; 12.0;"));
    for (const EmittedBlock& e : o) {
        EXPECT_DOUBLE_EQ(e.linkX, 110);
        EXPECT_DOUBLE_EQ(e.linkY, 30);
    }
}

// The sweep uses the fixed pivot (100, 40) and the angle text "Ang__". The circle centre sits 10
// from the pivot, so its link point is written as the pivot plus 10 cos/sin of the angle in
// degrees converted to radians. The sector ends get the same angle term. The dielectric rectangle
// is written as a four-point polygon so that it can turn.
TEST_F(Blocks, RotatedShapes)
{
    quz::Project p;
    quz::Shape c;
    c.id = 1;
    c.kind = quz::Circle;
    c.center = {110, 40};
    c.r2 = 5;
    c.a1 = 0;
    c.a2 = 1;
    quz::Shape r = dielectric(2, 3, 95, 105, 35, 45);
    p.shapes << c << r;
    p.sweep = true;
    p.sweepShapes = {1, 2};
    p.sweepAngles = {30};
    p.pivotAuto = false;
    p.pivot = {100, 40};
    auto b = build(p, -1, nullptr, QStringLiteral("Ang__"));
    ASSERT_EQ(b.size(), 2);
    EXPECT_TRUE(b[0].rotates);
    EXPECT_EQ(b[0].head, QStringLiteral("   ! shape 1 -- rotates together with the object"));
    EXPECT_EQ(b[0].linkXText, QStringLiteral("100.0+(10.0)*cos((Ang__)*0.0174532925199433)"));
    EXPECT_EQ(b[0].linkYText, QStringLiteral("40.0+(10.0)*sin((Ang__)*0.0174532925199433)"));
    EXPECT_EQ(b[0].lines[0], QStringLiteral("  CIRCLE_STAT METAL; 0.0; 5.0; 0.0+(Ang__)*0.0174532925199433; "
                                            "1.0+(Ang__)*0.0174532925199433;"));
    EXPECT_EQ(b[1].lines[0], QStringLiteral("  POLYGON_STAT 2.0;"));
    EXPECT_EQ(b[1].lines.size(), 5);
    // A sector stored below zero gets whole turns so that every sweep angle keeps it in 0..2 pi.
    p.shapes[0].a1 = -1.5707963267948966;
    p.shapes[0].a2 = -0.7853981633974483;
    // -pi/2 and -pi/4 plus 2 pi give 4.71238898 and 5.497787144, and the angle term is then added
    // to both.
    b = build(p, -1, nullptr, QStringLiteral("Ang__"));
    EXPECT_EQ(b[0].lines[0], QStringLiteral("  CIRCLE_STAT METAL; 0.0; 5.0; 4.71238898+(Ang__)*0.0174532925199433; "
                                            "5.497787144+(Ang__)*0.0174532925199433;"));
    // A full ring keeps plain angles.
    p.shapes[0].a1 = 0;
    p.shapes[0].a2 = 6.283185307179586;
    // A full 0..2 pi ring looks the same at any angle, so even with angle "30" no angle term is
    // added.
    b = build(p, -1, nullptr, QStringLiteral("30"));
    EXPECT_EQ(b[0].lines[0], QStringLiteral("  CIRCLE_STAT METAL; 0.0; 5.0; 0.0; 6.283185307;"));
    // Reference step: rotated shapes are left out; no angle: written as drawn.
    EXPECT_TRUE(build(p, -1, nullptr, QStringLiteral("30"), true).isEmpty());
    // Without an angle the circle is not marked rotating, and the dielectric stays a RECT_STAT
    // rectangle.
    b = build(p);
    EXPECT_FALSE(b[0].rotates);
    EXPECT_EQ(b[1].lines[0], QStringLiteral("  RECT_STAT 2.0; 95.0; 105.0; 35.0; 45.0;"));
}

// Shape 9 lacks side 0, so the split-side heads are checked too. The loop switches language
// itself, and TearDown restores it afterwards.
TEST_F(Blocks, HeadsBeginWithThreeBlanksInBothLanguages)
{
    quz::Project p = waveguide();
    quz::Shape s = rect(9, 0, 10, 0, 2);
    s.edges[0].present = false;
    p.shapes << s;
    for (bool english : {true, false}) {
        quz::setEnglish(english);
        for (const EmittedBlock& b : build(p)) {
            if (!b.head.isEmpty()) {
                EXPECT_TRUE(b.head.startsWith(QStringLiteral("   !"))) << b.head.toStdString();
            }
        }
    }
}

// ---- plasma B rectangle ------------------------------------------------------------------

quz::Shape plasmaRect(int id, double x1, double x2, double y1, double y2)
{
    // Plasma dielectric with density 1e17 and B 0.1, both switched on, used by the plasmaBRect
    // tests below.
    quz::Shape s = rect(id, x1, x2, y1, y2, quz::Dielectric);
    s.plasma.nOn = true;
    s.plasma.n = 1e17;
    s.plasma.bOn = true;
    s.plasma.b = 0.1;
    return s;
}

// Compares all four edges of the rectangle plasmaBRect returns.
void expectRect(const quz::RectMm& r, double x0, double x1, double y0, double y1)
{
    EXPECT_DOUBLE_EQ(r.x0, x0);
    EXPECT_DOUBLE_EQ(r.x1, x1);
    EXPECT_DOUBLE_EQ(r.y0, y0);
    EXPECT_DOUBLE_EQ(r.y1, y1);
}

// With delta 0.5, each free side grows by 1 mm (two steps), and the out-pointer reports that it
// widened.
TEST(PlasmaBRect, WidensWhereAllowed)
{
    quz::Project p;
    p.delta = 0.5;
    p.shapes << plasmaRect(1, 100, 120, 20, 40);
    bool widened = false;
    expectRect(quz::plasmaBRect(p, p.shapes[0], &widened), 99, 121, 19, 41);
    EXPECT_TRUE(widened);

    p.shapes[0].x1 = 0;  // touches the left domain edge
    // Only the left side stays at 0; the other three still grow.
    expectRect(quz::plasmaBRect(p, p.shapes[0]), 0, 121, 19, 41);

    p.shapes[0].plasma.bExact = true;
    // bExact stops all widening and clears the flag.
    expectRect(quz::plasmaBRect(p, p.shapes[0], &widened), 0, 120, 20, 40);
    EXPECT_FALSE(widened);

    p.shapes[0].plasma.bExact = false;
    p.delta = 0;
    // A zero step gives zero growth, so the flag stays false.
    expectRect(quz::plasmaBRect(p, p.shapes[0], &widened), 0, 120, 20, 40);
    EXPECT_FALSE(widened);
}

TEST(PlasmaBRect, OtherPlasmaAndFormulaBlockASide)
{
    quz::Project p;
    p.shapes << plasmaRect(1, 100, 120, 20, 40) << plasmaRect(2, 121, 140, 20, 40);
    // The neighbour plasma starts at 121, within the two-step margin of the right edge 120, so
    // only that side stays put.
    expectRect(quz::plasmaBRect(p, p.shapes[0]), 98, 120, 18, 42);

    p.shapes[1].x1 = 110;  // overlapping: the same plasma, blocks nothing
    // An overlapping plasma counts as the same plasma, and the right side widens to 122 again.
    expectRect(quz::plasmaBRect(p, p.shapes[0]), 98, 122, 18, 42);

    p.shapes.removeLast();
    p.shapes[0].bText = QStringLiteral("1/(x-100)");  // no number on x = 100 of the left strip
    // Only the right side grows: x = 100 is excluded on the left, and the bottom and top strips
    // keep 20..40 as well.
    expectRect(quz::plasmaBRect(p, p.shapes[0]), 100, 122, 20, 40);
}

}  // namespace
