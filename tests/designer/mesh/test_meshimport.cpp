/*
 * Checks the import helpers from meshimport: placePoint and centeringShift, buildImportShapes, and
 * sliceProvenance. buildImportShapes turns sliced loops plus per-body choices into numbered, named
 * Shapes and notes. The ShapeBuilding fixture switches the texts to English before each test and
 * turns English off again afterwards, because the language switch is global.
 */
#include "meshimport.h"

#include <gtest/gtest.h>

using namespace quz;

namespace {

SliceLoop loop(const QList<QPointF>& points, bool closed)
{
    SliceLoop l;
    l.points = points;
    l.closed = closed;
    return l;
}

// The bodies have names and no triangles.
Mesh namedBodies(const QStringList& names)
{
    Mesh m;
    for (const QString& n : names) {
        MeshBody b;
        b.name = n;
        m.bodies.append(b);
    }
    return m;
}

const QList<QPointF> kSquare{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
// An L: not convex, three or so pieces.
const QList<QPointF> kEll{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}};

class ShapeBuilding : public ::testing::Test {
protected:
    void SetUp() override { setEnglish(true); }
    void TearDown() override { setEnglish(false); }
};

}  // namespace

TEST_F(ShapeBuilding, PlacementAndCentring)
{
    ImportPlacement p;
    p.mirror = true;
    p.quarterTurns = 1;
    // Mirrored and turned a quarter turn counter-clockwise, (1, 2) becomes (-2, -1).
    EXPECT_EQ(placePoint({1, 2}, p), QPointF(-2, -1));
    p.mirror = false;
    p.quarterTurns = -1;
    // -1 turns a quarter clockwise; 3 turns give the same (2, -1), and the shift below then adds
    // (10, -5).
    EXPECT_EQ(placePoint({1, 2}, p), QPointF(2, -1));
    p.quarterTurns = 3;
    p.dx = 10;
    p.dy = -5;
    EXPECT_EQ(placePoint({1, 2}, p), QPointF(12, -6));

    Box domain;  // 0..240 x 0..80
    EXPECT_EQ(centeringShift(SliceResult(), p, domain), QPointF(0, 0));
    SliceResult s;
    SliceBody b;
    b.loops = {loop({{0, 0}, {10, 0}, {10, 4}}, true)};
    s.bodies = {b};
    ImportPlacement plain;
    plain.dx = 1000;  // the shift of the placement plays no part
    // The loop's box centre (5, 2) is moved to the domain's centre (120, 40).
    EXPECT_EQ(centeringShift(s, plain, domain), QPointF(115, 38));
    plain.quarterTurns = 1;  // box -4..0 x 0..10
    // The turned box has its centre at (-2, 5), which gives (122, 35).
    EXPECT_EQ(centeringShift(s, plain, domain), QPointF(122, 35));
}

TEST_F(ShapeBuilding, OutlinesOfMetalWallsAndAbsorbers)
{
    const Mesh mesh = namedBodies({"  lid ", "wall", "frame"});
    SliceResult s;
    SliceBody lid;
    lid.body = 0;
    lid.loops = {loop({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 0.5}}, true)};
    SliceBody wall;
    wall.body = 1;
    wall.loops = {loop({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false)};
    SliceBody frame;
    frame.body = 2;
    frame.loops = {loop(kSquare, true), loop({{5, 5}}, true), loop({{0, 0}, {1, 1}}, true)};
    s.bodies = {lid, wall, frame};
    s.openChains = 1;
    QList<BodyChoice> choices(3);
    choices[1].kind = MagneticWall;
    choices[2].kind = Absorber;
    // Ids start at 7 and rise by one for each shape made.
    const ImportShapes r = buildImportShapes(mesh, s, choices, ImportPlacement(), 7);
    ASSERT_EQ(r.shapes.size(), 4);
    EXPECT_EQ(r.shapes[0].id, 7);
    // Surrounding spaces are trimmed from the body name.
    EXPECT_EQ(r.shapes[0].name, "lid");
    EXPECT_EQ(r.shapes[0].kind, Polygon);
    EXPECT_EQ(r.shapes[0].material, Metal);
    EXPECT_EQ(r.shapes[0].eps, 1.0);
    EXPECT_EQ(r.shapes[0].points.size(), 5);
    EXPECT_EQ(r.shapes[1].name, "wall");
    // The open wall loop becomes a polyline, while the closed lid loop became a polygon.
    EXPECT_EQ(r.shapes[1].kind, Polyline);
    EXPECT_EQ(r.shapes[1].material, MagneticWall);
    // The loop of one point is skipped and does not advance the number.
    EXPECT_EQ(r.shapes[2].name, "frame, loop 1");
    EXPECT_EQ(r.shapes[3].name, "frame, loop 2");
    EXPECT_EQ(r.shapes[3].kind, Polyline);  // a closed loop of two points
    EXPECT_EQ(r.shapes[3].id, 10);
    // count stays 0 when no body is dielectric; in the dielectric test it equals the number of
    // shapes made.
    EXPECT_EQ(r.count, 0);
    // The open-chain count from the slice result produces a single note.
    EXPECT_EQ(r.notes, QStringList{"loops that did not close: 1. Metal and walls were inserted as polylines - check "
                                   "the gaps on the canvas"});
    // Every other field is that of a fresh shape.
    EXPECT_TRUE(r.shapes[0].edges[0].present);
    EXPECT_EQ(r.shapes[0].x2, 0.0);
}

TEST_F(ShapeBuilding, DielectricAreasBecomeConvexPieces)
{
    // Body 4's name is trimmed, and its non-ASCII character comes out as '?'.
    const Mesh mesh = namedBodies({"sub", "ell", "open", "gone", QString::fromUtf8("  \xe2\x98\x83 part ")});
    SliceResult s;
    SliceBody sub;
    sub.body = 0;
    sub.loops = {loop(kSquare, true)};
    SliceBody ell;
    ell.body = 1;
    ell.loops = {loop(kEll, true), loop({{0, 0}, {1, 0}}, false)};
    SliceBody open;
    open.body = 2;
    open.loops = {loop({{0, 0}, {1, 0}, {1, 1}}, false)};
    SliceBody gone;
    gone.body = 3;
    gone.loops = {loop(kSquare, true)};
    SliceBody odd;
    odd.body = 4;
    odd.loops = {loop({{0, 0}, {1, 0}, {0, 1}}, true)};
    SliceBody beyond;
    beyond.body = 9;
    beyond.loops = {loop(kSquare, true)};
    s.bodies = {sub, ell, open, gone, odd, beyond};
    QList<BodyChoice> choices(5);
    for (BodyChoice& c : choices) {
        c.kind = Dielectric;
        c.eps = 4.4;
    }
    // Body 3 is switched off and yields neither shapes nor notes; slice body 9 has no mesh body or
    // choice, so it is skipped.
    choices[3].use = false;
    const ImportShapes r = buildImportShapes(mesh, s, choices, ImportPlacement(), 1);

    ASSERT_GE(r.shapes.size(), 4);
    EXPECT_EQ(r.shapes[0].name, "sub");
    EXPECT_EQ(r.shapes[0].material, Dielectric);
    EXPECT_EQ(r.shapes[0].eps, 4.4);
    const int pieces = r.count - 2;  // the square and the triangle are one piece each
    ASSERT_GE(pieces, 2);
    for (int i = 0; i < pieces; ++i)
        EXPECT_EQ(r.shapes[1 + i].name, QString("ell, part %1 of %2").arg(i + 1).arg(pieces));
    const Shape& triangle = r.shapes.last();
    EXPECT_EQ(triangle.name, "? part");
    EXPECT_EQ(triangle.points.size(), 4);  // padded
    EXPECT_EQ(r.shapes.size(), 2 + pieces);
    for (int i = 0; i < r.shapes.size(); ++i)
        EXPECT_EQ(r.shapes[i].id, 1 + i);
    // The notes follow body order: ell's open loop, then ell's split, then the open body.
    ASSERT_EQ(r.notes.size(), 3);
    EXPECT_EQ(r.notes[0], "'ell': 1 loop not closed - such loops cannot be filled and were not inserted. The model is "
                          "apparently not watertight: check in CAD that the body is solid");
    EXPECT_EQ(r.notes[1], QString("'ell' is not convex: the kernel fills only a convex polygon, so the section is split "
                                  "into %1 convex pieces with the same eps")
                              .arg(pieces));
    EXPECT_TRUE(r.notes[2].startsWith("'open': 1 loop not closed"));
}

TEST_F(ShapeBuilding, RussianTextsAndDefaultNames)
{
    setEnglish(false);
    const Mesh mesh = namedBodies({"a", "b", "   "});
    SliceResult s;
    SliceBody blank;
    blank.body = 2;
    QList<SliceLoop> many;
    for (int i = 0; i < 22; ++i)
        many.append(loop({{0, 0}, {1, 0}, {1, 1}}, false));
    blank.loops = many;
    s.bodies = {blank};
    QList<BodyChoice> choices(3);
    // Body 3's blank name becomes a default that carries its number, and all 22 open loops are
    // counted in one note.
    choices[2].kind = Dielectric;
    const ImportShapes r = buildImportShapes(mesh, s, choices, ImportPlacement(), 1);
    ASSERT_EQ(r.notes.size(), 1);
    EXPECT_TRUE(r.notes[0].startsWith(QString::fromUtf8("«тело 3»: 22 контура не замкнулось"))) << r.notes[0].toStdString();
    // The axis named is the one normal to the plane, so YZ is at X.
    EXPECT_EQ(sliceProvenance("m.stl", YZ, 12.5), QString::fromUtf8("Геометрия: срез модели m.stl плоскостью YZ при X = 12.5 мм"));
    setEnglish(true);
    // 1e-7 is written in fixed notation, and the non-ASCII character of the file name appears as
    // '?'.
    EXPECT_EQ(sliceProvenance(QString::fromUtf8("\xe2\x98\x83.stl"), XZ, 1e-7),
              "Geometry: slice of model ?.stl by plane XZ at Y = 0.0000001 mm");
}

TEST_F(ShapeBuilding, PlaceholdersInABodyNameStayAsWritten)
{
    // Names come from the model: their "%1" and "%2" are text, not places for the numbers.
    const Mesh mesh = namedBodies({"Flange %2", "Rib %1 %3"});
    SliceResult s;
    SliceBody flange;
    flange.body = 0;
    flange.loops = {loop(kSquare, true), loop({{5, 5}, {6, 5}, {6, 6}}, true)};
    SliceBody rib;
    rib.body = 1;
    rib.loops = {loop(kEll, true)};
    s.bodies = {flange, rib};
    QList<BodyChoice> choices(2);
    choices[1].kind = Dielectric;
    const ImportShapes r = buildImportShapes(mesh, s, choices, ImportPlacement(), 1);
    ASSERT_GE(r.shapes.size(), 4);
    // A body with several closed loops names each one "loop i", and the %2 in the name stays
    // literal.
    EXPECT_EQ(r.shapes[0].name, "Flange %2, loop 1");
    EXPECT_EQ(r.shapes[1].name, "Flange %2, loop 2");
    const int pieces = r.shapes.size() - 2;
    // pieces is what is left after the flange's two loops.
    EXPECT_EQ(r.shapes[2].name, QStringLiteral("Rib %1 %3, part 1 of ") + QString::number(pieces));
}
