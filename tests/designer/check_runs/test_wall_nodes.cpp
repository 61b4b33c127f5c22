// The check's magnetic-wall nodes against the kernel's own: the blocks the task writer writes,
// placed by the kernel's block model and joined as a step joins them.
#include "check_fixtures.h"
#include "kernel_blocks.h"
#include "wall_nodes.h"

#include "magwall_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace quz;
using namespace quzcheck;

namespace {

using Nodes = std::set<std::pair<int, int>>;  // (column, row)

// The magnetic-wall nodes of the written task as the kernel places and joins them.
Nodes kernelWallNodes(const Project& p)
{
    Nodes out;
    KernelBlocks k(p);
    for (const std::string& refusal : k.refusals)
        EXPECT_EQ(refusal, "");
    if (k.blocks.empty())
        return out;
    QorJoinMagneticWalls(k.blocks.data(), int(k.refusals.size()), &k.list, k.param);
    const int64_t nx = k.param.CalcnX();
    for (const CQorKVHNodeDiel& d : k.blocks)
        if (d.nType == 107)
            for (int64_t i = 0; i < d.nNumNode; ++i)
                out.emplace(int(d.pNode[i].nNode % nx), int(d.pNode[i].nNode / nx));
    return out;
}

Nodes checkWallNodes(const Project& p)
{
    Nodes out;
    for (const QSet<QPoint>& wall : checks::magneticWallNodes(p))
        for (const QPoint& n : wall)
            out.emplace(n.x(), n.y());
    return out;
}

// The nodes one side holds and the other does not, "(c,r)" each.
std::string difference(const Nodes& a, const Nodes& b)
{
    std::string text;
    for (const auto& n : a)
        if (!b.count(n))
            text += "(" + std::to_string(n.first) + "," + std::to_string(n.second) + ") ";
    return text;
}

// A 20 x 20 mm box on a 1 mm grid holding the given walls.
Project wallTask(const QList<Shape>& walls)
{
    Project p = cleanProject();
    p.box = {0, 20, 0, 20};
    p.delta = 1;
    p.ports.clear();
    p.shapes = walls;
    return p;
}

void expectSameNodes(const Project& p, const std::string& what)
{
    const Nodes kernel = kernelWallNodes(p), check = checkWallNodes(p);
    EXPECT_FALSE(kernel.empty()) << what;
    EXPECT_EQ(check, kernel) << what << "\n  the check only: " << difference(check, kernel)
                             << "\n  the kernel only: " << difference(kernel, check);
}

}  // namespace

// A single free edge from the middle to every end within five nodes, drawn out and drawn back:
// every direction, shallow, steep and at 45 degrees, each end free at the start and at the far
// end of the walk.
TEST(WallNodes, FreeEndsInEveryDirectionAsTheKernelPlacesThem)
{
    for (int dx = -5; dx <= 5; ++dx)
        for (int dy = -5; dy <= 5; ++dy) {
            if (dx == 0 && dy == 0)
                continue;
            const QPointF a(10, 10), z(10 + dx, 10 + dy);
            for (const bool back : {false, true})
                expectSameNodes(wallTask({polygon(1, "w", back ? QList<QPointF>{z, a} : QList<QPointF>{a, z},
                                                  MagneticWall, Polyline)}),
                                "edge to (" + std::to_string(dx) + ", " + std::to_string(dy) + ")" +
                                    (back ? " drawn back" : ""));
        }
}

// Ends that meet other walls, their own outline and the border, corners, closed outlines and ring
// sectors.
TEST(WallNodes, JoinsCornersOutlinesAndSectorsAsTheKernelPlacesThem)
{
    const auto line = [](int id, const QList<QPointF>& points, ShapeKind kind = Polyline) {
        return polygon(id, "w", points, MagneticWall, kind);
    };
    struct Case {
        const char* what;
        QList<Shape> walls;
    } cases[] = {
        {"corners, both ends free", {line(1, {{3, 3}, {12, 5}, {8, 14}, {15, 16}})}},
        {"closed triangle", {line(1, {{3, 3}, {14, 6}, {7, 15}, {3, 3}}, Polygon)}},
        {"closed polygon drawn back", {line(1, {{4, 15}, {15, 12}, {12, 3}, {5, 5}}, Polygon)}},
        {"end onto its own outline", {line(1, {{3, 4}, {15, 7}, {10, 14}, {8, 5}})}},
        {"into the right and top border", {line(1, {{8, 6}, {20, 9}}), line(2, {{5, 8}, {9, 20}})}},
        {"into the left and bottom border", {line(1, {{0, 6}, {8, 9}}), line(2, {{9, 0}, {12, 8}})}},
        // Where a free end would give up the nodes past it, an end at the border keeps them.
        {"rising into the left border", {line(1, {{8, 6}, {0, 9}})}},
        {"falling into the bottom border", {line(1, {{5, 8}, {9, 0}})}},
    };
    for (const Case& c : cases)
        expectSameNodes(wallTask(c.walls), c.what);
    // A wall rectangle without its top side is written side by side, each side a line with free
    // ends that meet its neighbours; a slanting wall runs into its opening onto the bottom side.
    Shape open = rect(2, "box", 5, 15, 4, 12, MagneticWall);
    open.edges[2].present = false;
    expectSameNodes(wallTask({open, line(1, {{8, 17}, {11, 4}})}), "into an open wall rectangle");
    // A slanting wall running onto a straight one and onto a wall rectangle from either side, in
    // every direction, listed before and after what it meets.
    for (const QPointF& from : {QPointF(4, 14), QPointF(16, 14), QPointF(4, 4), QPointF(16, 4), QPointF(8, 16),
                                QPointF(13, 3), QPointF(2, 8), QPointF(18, 12)})
        for (const bool back : {false, true}) {
            const QPointF to(10, from.y() > 10 ? 10 : 8);
            const Shape slant = line(1, back ? QList<QPointF>{to, from} : QList<QPointF>{from, to});
            const std::string what = "from (" + std::to_string(from.x()) + ", " + std::to_string(from.y()) + ")" +
                                     (back ? " drawn back" : "");
            const Shape straight = line(2, {{2, to.y()}, {18, to.y()}});
            expectSameNodes(wallTask({slant, straight}), what + " onto a line");
            expectSameNodes(wallTask({straight, slant}), what + " onto a line listed first");
            const Shape box = rect(2, "r", 6, 14, to.y() > 9 ? 10 : 5, to.y() > 9 ? 13 : 8, MagneticWall);
            expectSameNodes(wallTask({slant, box}), what + " onto a rectangle");
        }
    // Degrees; the last piece runs across the zero direction.
    for (const auto& [a1, a2] : {std::pair{20.0, 110.0}, {200.0, 340.0}, {0.0, 360.0}, {-60.0, 60.0}})
        expectSameNodes(wallTask({circle(1, "ring", 10, 10, 3, 7, a1 * M_PI / 180, a2 * M_PI / 180, MagneticWall)}),
                        "sector " + std::to_string(a1) + " to " + std::to_string(a2));
}
