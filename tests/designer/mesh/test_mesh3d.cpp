/*
 * Checks Mesh from mesh3d: bounds and scale, weld with explicit and automatic tolerances, removal
 * of collapsed triangles with body ranges rewritten, behaviour on far and non-finite coordinates,
 * and packColor. Most cases build a vertex-only mesh with points, while the cube uses the soup
 * fixture.
 */
#include "mesh3d.h"
#include "meshfixtures.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace quz;

namespace {

// Vertices only, with no triangles or bodies, which is enough for bounds, scale and weld.
Mesh points(const QList<Vec3>& vs)
{
    Mesh m;
    m.vertices = vs;
    return m;
}

}  // namespace

TEST(MeshModel, EmptyMeshHasInvalidZeroBoxAndWeldChangesNothing)
{
    Mesh m;
    m.triangles.append({0, 1, 2});  // dangling on purpose: an empty vertex list must end the weld at once
    MeshBody b;
    b.triangleCount = 1;
    m.bodies.append(b);
    // With no vertices the box is invalid, and min.x, max.z and the size are all zero.
    const Bounds3 box = m.bounds();
    EXPECT_FALSE(box.valid);
    EXPECT_EQ(box.min.x, 0);
    EXPECT_EQ(box.max.z, 0);
    EXPECT_EQ(box.size(), 0);
    m.weld(0);
    EXPECT_EQ(m.triangles.size(), 1);
    EXPECT_EQ(m.bodies[0].triangleCount, 1);
}

TEST(MeshModel, BoundsAndScale)
{
    Mesh m = points({{1, -2, 3}, {-1, 4, 0}, {0, 0, 5}});
    Bounds3 b = m.bounds();
    ASSERT_TRUE(b.valid);
    EXPECT_EQ(b.min.x, -1);
    EXPECT_EQ(b.min.y, -2);
    EXPECT_EQ(b.min.z, 0);
    EXPECT_EQ(b.max.x, 1);
    EXPECT_EQ(b.max.y, 4);
    EXPECT_EQ(b.max.z, 5);
    // size is the diagonal: extents 2, 6 and 5 give sqrt(65).
    EXPECT_DOUBLE_EQ(b.size(), std::sqrt(4.0 + 36.0 + 25.0));
    m.scale(25.4);
    EXPECT_DOUBLE_EQ(m.vertices[0].x, 25.4);
    EXPECT_DOUBLE_EQ(m.vertices[0].y, -50.8);
    EXPECT_DOUBLE_EQ(m.bounds().size(), 25.4 * std::sqrt(65.0));
    // A single point gives a valid box of zero size, unlike the empty mesh.
    EXPECT_TRUE(points({{7, 7, 7}}).bounds().valid);
    EXPECT_EQ(points({{7, 7, 7}}).bounds().size(), 0);
}

TEST(MeshModel, WeldTolerancesAndScanOrder)
{
    struct Case {
        const char* what;
        QList<Vec3> in;
        double tol;
        QList<Vec3> out;
    };
    // The weld keeps the first vertex of a group and compares later ones only to kept vertices:
    // 0.8 joins 0, while 1.6 stays because it is 1.6 from the kept 0. A tolerance of 0 or below
    // means about 1e-7 of the diagonal, here 1e-6, so 1e-9 merges but 1e-5 stays. With cells 1
    // wide, 0.99 and 1.01, or -0.2 and 0.2, fall in neighbouring cells yet lie within 1 of each
    // other and merge.
    const QList<Case> cases = {
        {"distance equal to the tolerance merges", {{0, 0, 0}, {1, 0, 0}}, 1, {{0, 0, 0}}},
        {"just beyond stays", {{0, 0, 0}, {1.001, 0, 0}}, 1, {{0, 0, 0}, {1.001, 0, 0}}},
        {"neighbour cells are searched", {{0.99, 0, 0}, {1.01, 0, 0}}, 1, {{0.99, 0, 0}}},
        {"no chaining", {{0, 0, 0}, {0.8, 0, 0}, {1.6, 0, 0}}, 1, {{0, 0, 0}, {1.6, 0, 0}}},
        {"negative tolerance is automatic", {{0, 0, 0}, {1e-9, 0, 0}, {10, 0, 0}}, -5, {{0, 0, 0}, {10, 0, 0}}},
        {"automatic tolerance is relative", {{0, 0, 0}, {1e-5, 0, 0}, {10, 0, 0}}, 0, {{0, 0, 0}, {1e-5, 0, 0}, {10, 0, 0}}},
        {"negative coordinates floor", {{-0.2, -0.2, -0.2}, {0.2, 0.2, 0.2}}, 1, {{-0.2, -0.2, -0.2}}},
    };
    for (const Case& c : cases) {
        Mesh m = points(c.in);
        m.weld(c.tol);
        ASSERT_EQ(m.vertices.size(), c.out.size()) << c.what;
        for (int i = 0; i < c.out.size(); ++i) {
            EXPECT_EQ(m.vertices[i].x, c.out[i].x) << c.what;
            EXPECT_EQ(m.vertices[i].y, c.out[i].y) << c.what;
        }
    }
}

TEST(MeshModel, AutomaticToleranceFollowsScale)
{
    // 1e-7 of a diagonal of about 10 is 1e-6: 5e-7 apart merges; after scaling both by 25.4 the
    // tolerance grows with them, so the result is the same.
    Mesh m = points({{0, 0, 0}, {5e-7, 0, 0}, {10, 0, 0}});
    Mesh scaled = m;
    scaled.scale(25.4);
    m.weld(0);
    scaled.weld(0);
    EXPECT_EQ(m.vertices.size(), 2);
    EXPECT_EQ(scaled.vertices.size(), 2);
}

TEST(MeshModel, WeldedCubeIsClosedWithEightVertices)
{
    Mesh m = meshtest::soup(meshtest::box({0, 0, 0}, {1, 1, 1}));
    // 12 triangles of three fresh vertices each.
    ASSERT_EQ(m.vertices.size(), 36);
    m.weld(0);
    EXPECT_EQ(m.vertices.size(), 8);
    ASSERT_EQ(m.triangles.size(), 12);
    EXPECT_EQ(m.bodies[0].firstTriangle, 0);
    EXPECT_EQ(m.bodies[0].triangleCount, 12);
    // Closed: every undirected edge is shared by exactly two triangles.
    QHash<QPair<int, int>, int> edges;
    // The key puts the smaller index first, so both directions of an edge count together; 36
    // corners taken in pairs give 18 edges.
    for (const auto& t : m.triangles)
        for (int e = 0; e < 3; ++e)
            ++edges[qMakePair(std::min(t[e], t[(e + 1) % 3]), std::max(t[e], t[(e + 1) % 3]))];
    EXPECT_EQ(edges.size(), 18);
    for (int count : edges)
        EXPECT_EQ(count, 2);
}

TEST(MeshModel, WeldDropsCollapsedTrianglesAndRewritesBodyRanges)
{
    Mesh m;
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {5, 5, 5.0000001}, {6, 5, 5},
                  {9, 9, 9}, {9, 9, 9},      {9, 9, 9}, {0, 0, 1}, {1, 0, 1},         {0, 1, 1}};
    m.triangles = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}, {2, 1, 0}};
    // Body a: a good triangle and one whose two corners merge; body b: all collapse; body c: two good;
    // body d: an empty range.
    MeshBody a, b, c, d;
    a.name = "a", a.firstTriangle = 0, a.triangleCount = 2;
    b.name = "b", b.firstTriangle = 2, b.triangleCount = 1;
    c.name = "c", c.firstTriangle = 3, c.triangleCount = 2;
    d.name = "d", d.firstTriangle = 5, d.triangleCount = 0;
    m.bodies = {a, b, c, d};
    m.weld(1e-3);
    // Vertices 3 and 4 lie 1e-7 apart and 6, 7 and 8 coincide, so triangles 1 and 2 collapse; the
    // reversed copy 2, 1, 0 survives, which leaves three triangles.
    ASSERT_EQ(m.triangles.size(), 3);
    ASSERT_EQ(m.bodies.size(), 4);
    EXPECT_EQ(m.bodies[0].firstTriangle, 0);
    EXPECT_EQ(m.bodies[0].triangleCount, 1);
    EXPECT_EQ(m.bodies[1].name, "b");
    // An emptied body keeps its place and name, and starts where the next kept triangle goes.
    EXPECT_EQ(m.bodies[1].firstTriangle, 1);
    EXPECT_EQ(m.bodies[1].triangleCount, 0);
    EXPECT_EQ(m.bodies[2].firstTriangle, 1);
    EXPECT_EQ(m.bodies[2].triangleCount, 2);
    // The empty body d now starts at the end, index 3.
    EXPECT_EQ(m.bodies[3].firstTriangle, 3);
    EXPECT_EQ(m.bodies[3].triangleCount, 0);
    // Corner order is kept and the reversed copy maps onto the same vertices.
    EXPECT_EQ(m.triangles[2][0], m.triangles[0][2]);
    EXPECT_EQ(m.triangles[2][2], m.triangles[0][0]);
}

TEST(MeshModel, ColourPacking)
{
    // Each channel is clamped to 0..1, scaled by 255 and rounded into the red, green and blue
    // bytes: 0.5 gives 127.5, which rounds to 0x80.
    EXPECT_EQ(packColor(1.2, 0.5, -0.1), 0xFF8000u);
    EXPECT_EQ(packColor(0, 0, 1), 0x0000FFu);
    EXPECT_EQ(packColor(0.2, 0.4, 0.6), (51u << 16) | (102u << 8) | 153u);
}

TEST(MeshModel, WeldSurvivesFarAndNonFiniteVertices)
{
    // Readers refuse such coordinates; the weld must still stay defined if a caller brings them.
    Mesh m;
    const double inf = std::numeric_limits<double>::infinity();
    m.vertices = {Vec3{0, 0, 0}, Vec3{1e300, -1e300, 0}, Vec3{std::nan(""), 0, inf}, Vec3{0, 0, 0}, Vec3{1, 0, 0},
                  Vec3{1e300, -1e300, 0}};
    m.triangles = {{0, 1, 2}, {3, 4, 5}};
    MeshBody b;
    b.triangleCount = 2;
    m.bodies = {b};
    m.weld(1e-9);
    // The triangle with the NaN corner still has three distinct corners, so it stays.
    EXPECT_EQ(m.triangles.size(), 2);
    EXPECT_EQ(m.triangles[1][0], 0);  // the repeated origin is merged
    // The second far point still merges with the first and becomes index 1.
    EXPECT_EQ(m.triangles[1][2], 1);
}
