#include "convexsplit.h"
#include "meshfixtures.h"
#include "meshslice.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace quz;
using meshtest::Tri;

namespace {

Mesh welded(const QList<Tri>& tris)
{
    Mesh m = meshtest::soup(tris);
    m.weld(0);
    return m;
}

bool hasPoint(const QList<QPointF>& pts, double x, double y, double tol = 1e-9)
{
    for (const QPointF& p : pts)
        if (std::fabs(p.x() - x) <= tol && std::fabs(p.y() - y) <= tol)
            return true;
    return false;
}

}  // namespace

TEST(PlaneSection, PlaneNamesAndAxes)
{
    EXPECT_EQ(slicePlaneName(XY), "XY");
    EXPECT_EQ(slicePlaneName(YZ), "YZ");
    EXPECT_EQ(slicePlaneName(XZ), "XZ");
    EXPECT_EQ(slicePlaneName(SlicePlane(7)), "");
    EXPECT_EQ(planeAxes(YZ), (std::array<int, 3>{1, 2, 0}));
    EXPECT_EQ(planeAxes(XZ), (std::array<int, 3>{0, 2, 1}));
    EXPECT_EQ(planeAxes(SlicePlane(-1)), (std::array<int, 3>{0, 1, 2}));
    EXPECT_EQ(normalAxisName(YZ), "X");
    EXPECT_EQ(normalAxisName(XZ), "Y");
    EXPECT_EQ(normalAxisName(SlicePlane(9)), "Z");
    EXPECT_EQ(axisValue(Vec3{1, 2, 3}, 0), 1);
    EXPECT_EQ(axisValue(Vec3{1, 2, 3}, 1), 2);
    EXPECT_EQ(axisValue(Vec3{1, 2, 3}, 5), 3);
    const QList<QPointF> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    EXPECT_TRUE(pointInPolygon({1, 1}, square));
    EXPECT_FALSE(pointInPolygon({3, 1}, square));
    EXPECT_FALSE(pointInPolygon({1, 1}, {}));
}

TEST(PlaneSection, CubeCutAcrossGivesItsSquareInEveryPlane)
{
    // Box 1 x 2 x 3 at an offset origin; each plane through its middle shows the matching face.
    const Mesh m = welded(meshtest::box({1, 2, 3}, {2, 4, 6}));
    struct Case {
        SlicePlane plane;
        double offset, u0, v0, u1, v1;
    };
    for (const Case& c : {Case{XY, 4.5, 1, 2, 2, 4}, Case{YZ, 1.5, 2, 3, 4, 6}, Case{XZ, 3, 1, 3, 2, 6}}) {
        const SliceResult r = sliceMesh(m, c.plane, c.offset);
        ASSERT_EQ(r.bodies.size(), 1);
        EXPECT_EQ(r.openChains, 0);
        ASSERT_EQ(r.bodies[0].loops.size(), 1);
        const SliceLoop& loop = r.bodies[0].loops[0];
        EXPECT_TRUE(loop.closed);
        EXPECT_EQ(loop.depth, 0);
        // Four corners and the crossing of each side face's diagonal.
        EXPECT_EQ(loop.points.size(), 8);
        EXPECT_NEAR(std::fabs(polyArea(loop.points)), (c.u1 - c.u0) * (c.v1 - c.v0), 1e-9);
        EXPECT_TRUE(hasPoint(loop.points, c.u0, c.v0));
        EXPECT_TRUE(hasPoint(loop.points, c.u1, c.v1));
        for (const QPointF& p : loop.points) {
            EXPECT_GE(p.x(), c.u0 - 1e-12);
            EXPECT_LE(p.x(), c.u1 + 1e-12);
        }
        // Simplified, the section is exactly its four corners.
        const QList<QPointF> s = simplifyPolyline(loop.points, 0.05, true);
        // Point 0 stays even in the middle of a side.
        const QPointF f = loop.points.first();
        const bool corner = (f.x() == c.u0 || f.x() == c.u1) && (f.y() == c.v0 || f.y() == c.v1);
        EXPECT_EQ(s.size(), corner ? 4 : 5);
        EXPECT_NEAR(std::fabs(polyArea(s)), (c.u1 - c.u0) * (c.v1 - c.v0), 1e-9);
    }
}

TEST(PlaneSection, CubeAtItsFacesAndMisses)
{
    const Mesh m = welded(meshtest::box({0, 0, 0}, {1, 1, 1}));
    const SliceResult top = sliceMesh(m, XY, 1.0);
    ASSERT_EQ(top.bodies.size(), 1);
    ASSERT_EQ(top.bodies[0].loops.size(), 1);
    EXPECT_TRUE(top.bodies[0].loops[0].closed);
    EXPECT_NEAR(std::fabs(polyArea(top.bodies[0].loops[0].points)), 1.0, 1e-12);
    // Everything on the plane or above counts as the positive side.
    EXPECT_TRUE(sliceMesh(m, XY, 0.0).bodies.isEmpty());
    EXPECT_TRUE(sliceMesh(m, XY, 1.5).bodies.isEmpty());
    EXPECT_TRUE(sliceMesh(m, XY, -0.5).bodies.isEmpty());
    EXPECT_TRUE(sliceMesh(Mesh(), XZ, 0).bodies.isEmpty());
    Mesh noBodies = m;
    noBodies.bodies.clear();
    EXPECT_TRUE(sliceMesh(noBodies, XY, 0.5).bodies.isEmpty());
}

TEST(PlaneSection, UnweldedSoupDoesNotClose)
{
    // Without shared vertex indices every triangle's segment stands alone.
    const Mesh soup = meshtest::soup(meshtest::box({0, 0, 0}, {1, 1, 1}));
    const SliceResult r = sliceMesh(soup, XY, 0.5);
    ASSERT_EQ(r.bodies.size(), 1);
    EXPECT_EQ(r.openChains, 8);
    for (const SliceLoop& loop : r.bodies[0].loops) {
        EXPECT_FALSE(loop.closed);
        EXPECT_EQ(loop.points.size(), 2);
    }
}

TEST(PlaneSection, CylinderGivesACircleOfTheRightArea)
{
    const double radius = 5;
    const Mesh m = welded(meshtest::cylinder(radius, -1, 3, 72));
    for (double z : {-0.5, 0.0, 2.9}) {
        const SliceResult r = sliceMesh(m, XY, z);
        ASSERT_EQ(r.bodies.size(), 1);
        ASSERT_EQ(r.bodies[0].loops.size(), 1);
        const SliceLoop& loop = r.bodies[0].loops[0];
        ASSERT_TRUE(loop.closed);
        EXPECT_EQ(loop.points.size(), 72 * 2);  // a rim point and a diagonal crossing per segment
        for (const QPointF& p : loop.points)
            EXPECT_LE(std::hypot(p.x(), p.y()), radius + 1e-9);
        EXPECT_NEAR(std::fabs(polyArea(loop.points)), M_PI * radius * radius, 0.005 * M_PI * radius * radius);
    }
    // Cut along its axis the cylinder shows its 10 x 4 rectangle.
    const SliceResult side = sliceMesh(m, XZ, 0.0);
    ASSERT_EQ(side.bodies.size(), 1);
    ASSERT_EQ(side.bodies[0].loops.size(), 1);
    EXPECT_NEAR(std::fabs(polyArea(side.bodies[0].loops[0].points)), 2 * radius * 4, 1e-9);
}

TEST(PlaneSection, TorusGivesNestedLoopsAcrossAndTwoDisksAlong)
{
    const double major = 10, minor = 2;
    const Mesh m = welded(meshtest::torus(major, minor, 48, 24));
    const SliceResult across = sliceMesh(m, XY, 0.3);
    ASSERT_EQ(across.bodies.size(), 1);
    const QList<SliceLoop>& loops = across.bodies[0].loops;
    ASSERT_EQ(loops.size(), 2);
    EXPECT_EQ(across.openChains, 0);
    const SliceLoop& outer = loops[0].depth == 0 ? loops[0] : loops[1];
    const SliceLoop& inner = loops[0].depth == 0 ? loops[1] : loops[0];
    EXPECT_EQ(outer.depth, 0);
    EXPECT_EQ(inner.depth, 1);
    const double reach = std::sqrt(minor * minor - 0.3 * 0.3);
    EXPECT_NEAR(std::fabs(polyArea(outer.points)), M_PI * std::pow(major + reach, 2), 0.01 * M_PI * std::pow(major + reach, 2));
    EXPECT_NEAR(std::fabs(polyArea(inner.points)), M_PI * std::pow(major - reach, 2), 0.01 * M_PI * std::pow(major - reach, 2));

    // The ring filled even-odd: its convex pieces cover the annulus.
    QList<QList<QPointF>> outlines;
    for (const SliceLoop& l : loops)
        outlines.append(simplifyPolyline(l.points, 0.01, true));
    double covered = 0;
    for (const QList<QPointF>& piece : convexPieces(outlines))
        covered += polyArea(piece);
    const double outerArea = std::fabs(polyArea(outlines[loops[0].depth == 0 ? 0 : 1]));
    const double innerArea = std::fabs(polyArea(outlines[loops[0].depth == 0 ? 1 : 0]));
    EXPECT_NEAR(covered, outerArea - innerArea, 1e-6 * covered);

    // Along the axis: two separate disks of the tube's radius, neither inside the other.
    const SliceResult along = sliceMesh(m, XZ, 0.0);
    ASSERT_EQ(along.bodies.size(), 1);
    ASSERT_EQ(along.bodies[0].loops.size(), 2);
    for (const SliceLoop& l : along.bodies[0].loops) {
        EXPECT_TRUE(l.closed);
        EXPECT_EQ(l.depth, 0);
        EXPECT_NEAR(std::fabs(polyArea(l.points)), M_PI * minor * minor, 0.02 * M_PI * minor * minor);
    }
}

TEST(PlaneSection, OpenWallAndSeparateBodies)
{
    // One wall of two triangles: an open chain of three points.
    Mesh wall = welded({Tri{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 0, 1}}, Tri{Vec3{0, 0, 0}, Vec3{1, 0, 1}, Vec3{0, 0, 1}}});
    const SliceResult r = sliceMesh(wall, XY, 0.5);
    ASSERT_EQ(r.bodies.size(), 1);
    EXPECT_EQ(r.openChains, 1);
    ASSERT_EQ(r.bodies[0].loops.size(), 1);
    EXPECT_FALSE(r.bodies[0].loops[0].closed);
    EXPECT_EQ(r.bodies[0].loops[0].points.size(), 3);

    // Two touching cubes in separate bodies keep separate contours; the body index survives a miss.
    QList<Tri> tris = meshtest::box({0, 0, 5}, {1, 1, 6});
    tris += meshtest::box({0, 0, 0}, {1, 1, 1});
    tris += meshtest::box({1, 0, 0}, {2, 1, 1});
    Mesh two = meshtest::soup(tris);
    two.bodies = {MeshBody{"high", "", false, kDefaultMeshColor, 0, 12}, MeshBody{"a", "", false, kDefaultMeshColor, 12, 12},
                  MeshBody{"b", "", false, kDefaultMeshColor, 24, 12}};
    two.weld(0);
    const SliceResult s = sliceMesh(two, XY, 0.5);
    ASSERT_EQ(s.bodies.size(), 2);
    EXPECT_EQ(s.bodies[0].body, 1);
    EXPECT_EQ(s.bodies[1].body, 2);
    for (const SliceBody& b : s.bodies) {
        ASSERT_EQ(b.loops.size(), 1);
        EXPECT_TRUE(b.loops[0].closed);
        EXPECT_NEAR(std::fabs(polyArea(b.loops[0].points)), 1.0, 1e-12);
    }
}

TEST(PlaneSection, TubeHasAHoleOfDepthOne)
{
    // A square tube: outer wall 0..4, inner wall 1..3, as one body of two closed walls.
    QList<Tri> tris;
    auto wall = [&](double lo, double hi) {
        const QList<Tri> b = meshtest::box({lo, lo, 0}, {hi, hi, 1});
        tris += b.mid(4);  // the side faces only
    };
    wall(0, 4);
    wall(1, 3);
    const SliceResult r = sliceMesh(welded(tris), XY, 0.5);
    ASSERT_EQ(r.bodies.size(), 1);
    ASSERT_EQ(r.bodies[0].loops.size(), 2);
    int holes = 0;
    for (const SliceLoop& l : r.bodies[0].loops) {
        EXPECT_TRUE(l.closed);
        if (l.depth == 1) {
            ++holes;
            EXPECT_NEAR(std::fabs(polyArea(l.points)), 4.0, 1e-12);
        } else {
            EXPECT_NEAR(std::fabs(polyArea(l.points)), 16.0, 1e-12);
        }
    }
    EXPECT_EQ(holes, 1);
}

TEST(PlaneSection, ThousandsOfTrianglesOnOneCutEdgeChainInLinearTime)
{
    // 40,000 fins around one edge crossing the plane: every fin's segment meets that edge, and
    // a walk that re-scanned its segment list at every visit would take quadratic time.
    const int fins = 40000;
    Mesh m;
    m.vertices = {Vec3{0, 0, -1}, Vec3{0, 0, 1}};
    for (int i = 0; i < fins; ++i) {
        const double a = 6.283185307179586 * i / fins;
        m.vertices.append(Vec3{std::cos(a), std::sin(a), 1});
        m.triangles.append({0, 1, 2 + i});
    }
    MeshBody b;
    b.triangleCount = fins;
    m.bodies = {b};
    const SliceResult r = sliceMesh(m, XY, 0);
    // Each segment is looked at a few times, where re-scanning would look 800 million times.
    EXPECT_LE(r.segmentLooks, 4 * fins);
    ASSERT_EQ(r.bodies.size(), 1);
    EXPECT_EQ(r.openChains, fins / 2);
    qsizetype points = 0;
    for (const SliceLoop& loop : r.bodies[0].loops)
        points += loop.points.size();
    EXPECT_EQ(points, 3 * fins / 2);
}
