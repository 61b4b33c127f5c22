/*
 * Checks simplifyPolyline, which thins a 2D outline to the points it needs to stay within a
 * tolerance, and simplifySlice, which does the same to every loop of a slice result. The cases pin
 * down its rules. Point 0 is kept. Near-repeats within a tiny merge distance go before thinning,
 * and tolerance 0 does only that. A point exactly at the tolerance is dropped, distance is
 * measured to the segment rather than to its infinite line, and a closed loop is not thinned below
 * three points.
 */
#include "convexsplit.h"
#include "meshfixtures.h"
#include "meshslice.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace quz;

namespace {

// A unit cube's section as slicing gives it: four corners with the side midpoints between them,
// starting at a corner.
const QList<QPointF> kCubeSectionFromCorner{{0, 0}, {0.5, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0.5, 1}, {0, 1}, {0, 0.5}};

// n points evenly spaced counter-clockwise on a circle, so its area is positive; phase turns the
// start away from the X axis.
QList<QPointF> circle(double radius, int n, double phase = 0)
{
    QList<QPointF> pts;
    for (int i = 0; i < n; ++i) {
        const double a = phase + 2 * M_PI * i / n;
        pts.append({radius * std::cos(a), radius * std::sin(a)});
    }
    return pts;
}

}  // namespace

TEST(OutlineSimplification, SquareSectionKeepsCornersAndItsStart)
{
    EXPECT_EQ(simplifyPolyline(kCubeSectionFromCorner, 0.05, true), (QList<QPointF>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    QList<QPointF> fromMiddle = kCubeSectionFromCorner.mid(1) + kCubeSectionFromCorner.mid(0, 1);
    // Rotated to start at a side midpoint: that point is kept, so five points remain instead of
    // four.
    EXPECT_EQ(simplifyPolyline(fromMiddle, 0.05, true), (QList<QPointF>{{0.5, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}));
    // A closing repeat within the merge distance goes before the reduction; tolerance 0 only cleans.
    QList<QPointF> repeated = kCubeSectionFromCorner;
    // A near-repeat of (1,0) and, at the end, a near-repeat of the starting point that closes the
    // loop.
    repeated.insert(3, QPointF(1, 1e-13));
    repeated.append(QPointF(1e-13, 0));
    EXPECT_EQ(simplifyPolyline(repeated, 0.0, true), kCubeSectionFromCorner);
    EXPECT_EQ(simplifyPolyline(repeated, 0.05, true).size(), 4);
}

TEST(OutlineSimplification, OpenChainsAndDegenerateInput)
{
    struct Case {
        const char* what;
        QList<QPointF> in;
        double tol;
        bool closed;
        QList<QPointF> out;
    };
    // In 'beyond an end', (3,0) projects past the segment from (0,0) to (2,0), so its distance 1
    // is taken from (2,0) and exceeds 0.5. In the thin triangle the apex lies 0.1 from the base,
    // under 0.5, yet the closed loop keeps three points.
    const QList<Case> cases = {
        {"far middle stays", {{0, 0}, {1, 0.2}, {2, 0}}, 0.1, false, {{0, 0}, {1, 0.2}, {2, 0}}},
        {"near middle goes", {{0, 0}, {1, 0.05}, {2, 0}}, 0.1, false, {{0, 0}, {2, 0}}},
        {"distance equal to the tolerance goes", {{0, 0}, {1, 0.25}, {2, 0}}, 0.25, false, {{0, 0}, {2, 0}}},
        {"beyond an end is measured from that end", {{0, 0}, {3, 0}, {2, 0}}, 0.5, false, {{0, 0}, {3, 0}, {2, 0}}},
        {"empty", {}, 1, true, {}},
        {"one point", {{1, 1}}, 1, false, {{1, 1}}},
        {"repeats collapse", {{0, 0}, {0, 0}, {1e-13, 0}, {1, 0}}, 0, false, {{0, 0}, {1, 0}}},
        {"flat closed loop keeps its cleaned points", {{0, 0}, {1, 0}, {2, 0}, {1, 0}}, 0.5, true,
         {{0, 0}, {1, 0}, {2, 0}, {1, 0}}},
        {"thin triangle would become two points", {{0, 0}, {10, 0}, {5, 0.1}}, 0.5, true, {{0, 0}, {10, 0}, {5, 0.1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(simplifyPolyline(c.in, c.tol, c.closed), c.out) << c.what;
}

TEST(OutlineSimplification, CircleStaysWithinToleranceOfItself)
{
    const QList<QPointF> ring = circle(10, 400, 0.01);
    const double area = polyArea(ring);
    for (double tol : {0.005, 0.05, 0.5}) {
        const QList<QPointF> s = simplifyPolyline(ring, tol, true);
        EXPECT_LT(s.size(), ring.size());
        EXPECT_GE(s.size(), 3);
        EXPECT_EQ(s.first(), ring.first());
        // Every dropped point lies within the tolerance of the thinned outline, so the area
        // changes by at most the perimeter times the tolerance.
        for (const QPointF& p : ring)
            EXPECT_LE(meshtest::distanceToPolyline(p, s, true), tol + 1e-12) << tol;
        // For radius 10 the perimeter is about 62.8, so tolerance 0.5 allows the area to change by
        // about 31.4.
        EXPECT_NEAR(polyArea(s), area, 2 * M_PI * 10 * tol) << tol;
        EXPECT_GT(polyArea(s), 0);  // orientation kept
    }
}

TEST(OutlineSimplification, SliceResultKeepsItsStructure)
{
    SliceResult r;
    SliceBody b;
    b.body = 3;
    b.loops.append(SliceLoop{kCubeSectionFromCorner, true, 1});
    b.loops.append(SliceLoop{{{0, 0}, {1, 0.01}, {2, 0}}, false, 0});
    // Two equal points, which cleaning merges into one.
    b.loops.append(SliceLoop{{{5, 5}, {5, 5}}, false, 0});
    r.bodies.append(b);
    r.openChains = 2;
    simplifySlice(&r, 0.05);
    ASSERT_EQ(r.bodies.size(), 1);
    EXPECT_EQ(r.bodies[0].body, 3);
    ASSERT_EQ(r.bodies[0].loops.size(), 3);
    EXPECT_EQ(r.bodies[0].loops[0].points.size(), 4);
    EXPECT_TRUE(r.bodies[0].loops[0].closed);
    EXPECT_EQ(r.bodies[0].loops[0].depth, 1);
    // The open chain's middle point lies 0.01 from its chord, under 0.05, so it goes.
    EXPECT_EQ(r.bodies[0].loops[1].points, (QList<QPointF>{{0, 0}, {2, 0}}));
    EXPECT_EQ(r.bodies[0].loops[2].points, (QList<QPointF>{{5, 5}}));  // kept, however little is left
    // simplifySlice changes only points; the open-chain count and each loop's closed flag and
    // depth stay as they were.
    EXPECT_EQ(r.openChains, 2);
    // A null result must be accepted without a crash.
    simplifySlice(nullptr, 1);
}
