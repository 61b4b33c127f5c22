/*
 * Checks convexPieces against exact expected pieces for small outlines and for a near-duplicate
 * abscissa. For a star and a holed ring it checks properties instead: each piece is convex and
 * counter-clockwise, and the piece areas sum to the input's area. The last test checks
 * padTriangle.
 */
#include "convexsplit.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using namespace quz;

namespace {

using Poly = QList<QPointF>;

// Every turn must be left or straight, allowing -1e-9 for rounding; the positive signed area then
// rejects clockwise or flat outlines whose turns all pass.
bool convexCcw(const Poly& p)
{
    const qsizetype n = p.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = p[i], b = p[(i + 1) % n], c = p[(i + 2) % n];
        if ((b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x()) < -1e-9)
            return false;
    }
    return polyArea(p) > 0;
}

// Even-odd area of the outlines when each piece is convex and they do not overlap.
double totalArea(const QList<Poly>& pieces)
{
    double sum = 0;
    for (const Poly& p : pieces)
        sum += polyArea(p);
    return sum;
}

Poly square(double lo, double hi, bool clockwise = false)
{
    // Counter-clockwise by default; reversed, it serves as a hole.
    Poly p{{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    if (clockwise)
        std::reverse(p.begin(), p.end());
    return p;
}

}  // namespace

TEST(ConvexPieces, KnownShapes)
{
    struct Case {
        const char* what;
        QList<Poly> in;
        QList<Poly> out;
    };
    // Expected pieces are counter-clockwise and cut along vertical lines through vertices: the
    // hole splits the square into slabs 0-1, 1-2 above and below, and 2-3. A zero-width input
    // gives nothing, and the triangle's two halves come back as one piece.
    const QList<Case> cases = {
        {"empty", {}, {}},
        {"one abscissa", {{{1, 0}, {1, 2}, {1, 5}}}, {}},
        {"rectangle, clockwise input", {{{0, 0}, {0, 1}, {2, 1}, {2, 0}}}, {{{0, 0}, {2, 0}, {2, 1}, {0, 1}}}},
        {"triangle drops its collinear bottom point", {{{0, 0}, {2, 0}, {1, 1}}}, {{{0, 0}, {2, 0}, {1, 1}}}},
        {"L shape", {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
         {{{0, 0}, {1, 0}, {1, 2}, {0, 2}}, {{1, 0}, {2, 0}, {2, 1}, {1, 1}}}},
        {"square with a hole", {square(0, 3), square(1, 2, true)},
         {{{0, 0}, {1, 0}, {1, 3}, {0, 3}},
          {{1, 0}, {2, 0}, {2, 1}, {1, 1}},
          {{1, 2}, {2, 2}, {2, 3}, {1, 3}},
          {{2, 0}, {3, 0}, {3, 3}, {2, 3}}}},
        {"notch in the top", {{{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}},
         {{{0, 0}, {1, 0}, {1, 1}, {0, 2}}, {{1, 0}, {2, 0}, {2, 2}, {1, 1}}}},
    };
    // The whole list is compared, so the order of the pieces and each piece's starting corner
    // matter.
    for (const Case& c : cases)
        EXPECT_EQ(convexPieces(c.in), c.out) << c.what;
}

TEST(ConvexPieces, NearlyEqualAbscissaeAreBridged)
{
    // The second vertex sits 1e-14 right of x = 1: that slab is skipped, and the pieces on
    // either side meet within the tolerance and join.
    const Poly quad{{0, 0}, {1, 0}, {1 + 1e-14, 0}, {2, 0}, {2, 1}, {0, 1}};
    const QList<Poly> pieces = convexPieces({quad});
    ASSERT_EQ(pieces.size(), 1);
    // The points at x = 1 and 1 + 1e-14 lie on the bottom edge and are gone.
    EXPECT_EQ(pieces[0].size(), 4);
    EXPECT_NEAR(polyArea(pieces[0]), 2.0, 1e-12);
}

TEST(ConvexPieces, StarAndRingAreCoveredByConvexPieces)
{
    Poly star;
    for (int i = 0; i < 10; ++i) {
        // Ten corners alternate between radius 5 and 2, start straight up and are 36 degrees
        // apart.
        const double a = M_PI / 2 + M_PI * i / 5, r = i % 2 ? 2.0 : 5.0;
        star.append({r * std::cos(a), r * std::sin(a)});
    }
    Poly outer, inner;
    for (int i = 0; i < 32; ++i) {
        const double a = 2 * M_PI * i / 32 + 0.1;
        outer.append({10 * std::cos(a) + 3, 10 * std::sin(a)});
        // The inner circle runs clockwise (angle -a), so its signed area is negative and the
        // expected ring area is the outer area minus the hole.
        inner.append({4 * std::cos(-a) + 4, 4 * std::sin(-a) + 1});
    }
    struct Case {
        const char* what;
        QList<Poly> in;
        double area;
    };
    for (const Case& c : {Case{"star", {star}, std::fabs(polyArea(star))},
                          Case{"ring", {outer, inner}, polyArea(outer) + polyArea(inner)}}) {
        const QList<Poly> pieces = convexPieces(c.in);
        EXPECT_GT(pieces.size(), 1) << c.what;
        for (const Poly& p : pieces) {
            EXPECT_GE(p.size(), 3) << c.what;
            EXPECT_TRUE(convexCcw(p)) << c.what;
        }
        EXPECT_NEAR(totalArea(pieces), c.area, 1e-9 * c.area) << c.what;
    }
}

TEST(ConvexPieces, PadTriangle)
{
    // padTriangle inserts the midpoint of the longest side after that side's first corner; here
    // side 0, of length 2, gets (1, 0).
    EXPECT_EQ(padTriangle({{0, 0}, {2, 0}, {1, 1}}), (Poly{{0, 0}, {1, 0}, {2, 0}, {1, 1}}));
    // Here the longest side is the closing one, from (2, 0) to (0, 0), so its midpoint is appended
    // last.
    EXPECT_EQ(padTriangle({{0, 0}, {1, 1}, {2, 0}}), (Poly{{0, 0}, {1, 1}, {2, 0}, {1, 0}}));
    // The sides measure 1, sqrt(10) and 3, so the middle side gets (0.5, 1.5).
    EXPECT_EQ(padTriangle({{0, 0}, {1, 0}, {0, 3}}), (Poly{{0, 0}, {1, 0}, {0.5, 1.5}, {0, 3}}));
    // Two longest sides of equal length: the lower side number wins.
    EXPECT_EQ(padTriangle({{0, 0}, {5, 0}, {4, 3}}), (Poly{{0, 0}, {2.5, 0}, {5, 0}, {4, 3}}));
    const Poly equilateral{{0, 0}, {2, 0}, {1, std::sqrt(3.0)}};
    const Poly padded = padTriangle(equilateral);
    ASSERT_EQ(padded.size(), 4);
    EXPECT_EQ(padTriangle({{0, 0}, {4, 0}, {4, 4}, {0, 4}}).size(), 4);
    EXPECT_EQ(padTriangle({{0, 0}, {4, 0}}), (Poly{{0, 0}, {4, 0}}));
    EXPECT_DOUBLE_EQ(polyArea(padded), polyArea(equilateral));
    EXPECT_EQ(polyArea({}), 0);
}
