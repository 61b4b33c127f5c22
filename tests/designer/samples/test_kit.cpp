/*
 * Exercises the kit helpers that sample builders share. The Builder grows a quz::Project and hands
 * out one id counter to shapes and ports in call order. The grid helpers chooseDelta, deltaFitting
 * and snap pick and round grid steps, settleTime gives a run time, the formatters db, ghz, mm and
 * num turn values into text, and band makes frequency lists. Tests that compare generated names or
 * units open an EnglishScope first, since those texts follow the language it sets: true for
 * English, false for Russian. Many assertions depend on the order of Builder calls, because both
 * the ids and the positions in project.shapes come from it.
 */
#include "kit.h"

#include "project.h"
#include "samples_fixtures.h"
#include "timing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quz::samples;
using namespace quz::samples::kit;

using EnglishScope = samplestest::Language;

// A fresh Builder takes only the project name. The kernel is compared with a default quz::Project,
// and the other values are the fixed defaults that later tests build on, such as the 240 x 80 box
// and delta 1.
TEST(KitBuilder, StartsFromTheTaskDefaults)
{
    const Builder b("Iris");
    const quz::Project d;
    EXPECT_EQ(b.project.name, "Iris");
    // Ids start at 1, and nextId always holds the id that the next shape or port will get.
    EXPECT_EQ(b.nextId, 1);
    EXPECT_EQ(b.project.kernel, d.kernel);
    EXPECT_EQ(b.project.box.xMax, 240);
    EXPECT_EQ(b.project.box.yMax, 80);
    EXPECT_EQ(b.project.delta, 1);
    EXPECT_EQ(b.project.time, 115);
    EXPECT_TRUE(b.project.shapes.isEmpty());
    EXPECT_TRUE(b.project.topology);
    EXPECT_TRUE(b.project.sMatrix);
    EXPECT_FALSE(b.project.pattern);
    EXPECT_EQ(b.project.sTMin, 100);
    EXPECT_EQ(b.project.sTMax, 110);
    EXPECT_EQ(b.project.freqsPerTask, 10);
}

TEST(KitBuilder, ShapesAndPortsShareConsecutiveIdsInCreationOrder)
{
    const EnglishScope en(true);
    Builder b("T");
    b.project.delta = 0.5;
    b.project.box = {0, 100, 0, 40};
    // With delta 0.5 the walls are one step thick and sit just outside the channel 10..30: bottom
    // 9.5..10, top 30..30.5. They take ids 1 and 2.
    b.guideX("Guide", 0, 100, 10, 30);
    // Four strips of 4 cells x 0.5 = 2 mm each take ids 3 to 6.
    b.absorberFrame(true, true, true, true, 4);
    // The corners arrive as x 10, 0 and y 5, 2 and come back ordered, x 0..10 and y 2..5. The rect
    // gets id 7 after the two walls and the four strips.
    quz::Shape& r = b.rect("Box", quz::Metal, 10, 0, 5, 2);
    EXPECT_EQ(r.id, 7);
    EXPECT_EQ(r.x1, 0);
    EXPECT_EQ(r.x2, 10);
    EXPECT_EQ(r.y1, 2);
    EXPECT_EQ(r.y2, 5);
    // Ports draw ids from the same counter as shapes, so this one is 8. Its reversed span 30, 10
    // is stored as 10..30, and the port is not added to project.shapes.
    const quz::Port& p = b.port("P1", quz::Left, 30, 10, true);
    EXPECT_EQ(p.id, 8);
    EXPECT_EQ(p.from, 10);
    EXPECT_EQ(p.to, 30);
    EXPECT_TRUE(p.active);
    EXPECT_TRUE(p.epsAuto);
    EXPECT_EQ(b.circle("C", quz::Dielectric, {50, 20}, 3).id, 9);
    EXPECT_EQ(b.nextId, 10);

    const QList<quz::Shape>& s = b.project.shapes;
    // The eight shapes are two guide walls, four absorber strips, the rect and the circle.
    ASSERT_EQ(s.size(), 8);
    // guideX: walls one grid step thick just outside the channel, bottom first.
    EXPECT_EQ(s[0].name, "Guide: bottom wall");
    EXPECT_EQ(s[0].id, 1);
    EXPECT_DOUBLE_EQ(s[0].y1, 9.5);
    EXPECT_DOUBLE_EQ(s[0].y2, 10);
    EXPECT_EQ(s[1].name, "Guide: top wall");
    EXPECT_DOUBLE_EQ(s[1].y1, 30);
    EXPECT_DOUBLE_EQ(s[1].y2, 30.5);
    // The frame: right, left, then bottom and top between them, 4 cells = 2 mm thick.
    const char* names[] = {"absorber right", "absorber left", "absorber bottom", "absorber top"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s[2 + i].name, names[i]);
        EXPECT_EQ(s[2 + i].material, quz::Absorber);
        EXPECT_EQ(s[2 + i].id, 3 + i);
    }
    // In the 100 x 40 box with 2 mm strips, the right strip starts at 98 and the left ends at 2.
    // The bottom and top strips run only between the sides, 2..98, and the top starts at 40 - 2 =
    // 38.
    EXPECT_DOUBLE_EQ(s[2].x1, 98);
    EXPECT_DOUBLE_EQ(s[3].x2, 2);
    EXPECT_DOUBLE_EQ(s[4].x1, 2);
    EXPECT_DOUBLE_EQ(s[4].x2, 98);
    EXPECT_DOUBLE_EQ(s[5].y1, 38);
    // A full circle.
    EXPECT_EQ(s[7].kind, quz::Circle);
    EXPECT_EQ(s[7].r1, 0);
    EXPECT_EQ(s[7].r2, 3);
    // r1 = 0 with a2 = 2π gives a solid, full circle.
    EXPECT_DOUBLE_EQ(s[7].a2, 2 * M_PI);
}

TEST(KitBuilder, AbsorberStripsWithoutSideStripsRunTheFullWidthAndNamesFollowTheLanguage)
{
    // false selects Russian, so the generated strip and wall names come back in Russian.
    const EnglishScope ru(false);
    Builder b("T");
    // Only the bottom strip is made. With no side strips it spans the full default width 0..240,
    // and 10 cells at the default delta 1 make it 10 mm high.
    b.absorberFrame(false, false, true, false, 10);
    // Each wall name joins the given guide name to a localized suffix.
    b.guideX("Канал", 0, 10, 20, 40);
    ASSERT_EQ(b.project.shapes.size(), 3);
    EXPECT_EQ(b.project.shapes[0].name, QString::fromUtf8("поглотитель снизу"));
    EXPECT_EQ(b.project.shapes[0].x1, 0);
    EXPECT_EQ(b.project.shapes[0].x2, 240);
    EXPECT_EQ(b.project.shapes[0].y2, 10);
    EXPECT_EQ(b.project.shapes[1].name, QString::fromUtf8("Канал: нижняя стенка"));
    EXPECT_EQ(b.project.shapes[2].name, QString::fromUtf8("Канал: верхняя стенка"));
}

TEST(KitBuilder, DielectricPolygonAndPolylineKeepTheirData)
{
    Builder b("T");
    // The eps of 2.5 is set on the shape, and the Dielectric material is carried onto its edges as
    // well.
    const quz::Shape& d = b.dielectric("Slab", 2.5, 40, 20, 0, 80);
    EXPECT_EQ(d.material, quz::Dielectric);
    EXPECT_EQ(d.eps, 2.5);
    EXPECT_EQ(d.edges[1].material, quz::Dielectric);
    // Polygon and polyline keep the given points unchanged and in order. They become shapes 1 and
    // 2, after the slab at 0.
    const QList<QPointF> pts{{0, 0}, {10, 0}, {10, 5}};
    EXPECT_EQ(b.polygon("Wedge", quz::Absorber, pts).kind, quz::Polygon);
    EXPECT_EQ(b.polyline("Wire", quz::Metal, pts).kind, quz::Polyline);
    EXPECT_EQ(b.project.shapes[1].points, pts);
    EXPECT_EQ(b.project.shapes[2].points, pts);
}

TEST(KitBuilder, RunTimeOutputsAndFrequencies)
{
    // time(t) rounds the run up, 37 to 40 and 8 to 10, and returns the length of the S-parameter
    // window, which ends at the run's end. For 40 that length is 10, so sTMin is 30; for 10 it is
    // 3, so sTMin is 7. Here the pattern window starts together with the S window, at 30.
    Builder b("Horn");
    EXPECT_EQ(b.time(37), 10);
    EXPECT_EQ(b.project.time, 40);
    EXPECT_EQ(b.project.sTMin, 30);
    EXPECT_EQ(b.project.sTMax, 40);
    EXPECT_EQ(b.project.patternTMin, 30);
    EXPECT_EQ(b.time(8), 3);
    EXPECT_EQ(b.project.time, 10);
    EXPECT_EQ(b.project.sTMin, 7);
    EXPECT_EQ(b.time(40), 10);  // an exact multiple stays

    // outputs(false, true) turns the S-matrix off and the pattern on. It also clears topology and
    // field output, and names every output file after the project.
    b.outputs(false, true);
    EXPECT_EQ(b.project.outFile, "Horn");
    EXPECT_EQ(b.project.sFile, "Horn");
    EXPECT_EQ(b.project.patternFile, "Horn");
    EXPECT_FALSE(b.project.sMatrix);
    EXPECT_TRUE(b.project.pattern);
    EXPECT_FALSE(b.project.topology);
    EXPECT_EQ(b.project.fields, 0);

    // freq sets a single frequency. freqs replaces the whole list with band(8, 12, 3).
    b.freq(9.5);
    EXPECT_EQ(b.project.freqs, QList<double>{9.5});
    b.freqs(8, 12, 3);
    EXPECT_EQ(b.project.freqs, (QList<double>{8, 10, 12}));
}

TEST(KitBuilder, DoneClosesAnOpenPatternWindowInsideTheRun)
{
    Builder b("Horn");
    b.freq(1);  // one period is 1 ns: the window 7..10 cannot close by 10 ns
    b.outputs(true, true);
    b.time(8);
    // After time(8) the run ends at 10 ns, and the window 7..10 is set by hand to reach right to
    // that end.
    b.project.patternTMin = 7;
    b.project.patternTMax = 10;
    // done copies the given rows and notes into the Build. With pattern output on, it also moves
    // patternTMax below 10, so that the window closes.
    const Build built = b.done({{"a", "b"}}, {"note"});
    EXPECT_LT(built.project.patternTMax, 10);
    EXPECT_TRUE(quz::patternWindowCloses(built.project, built.project.patternTMin, built.project.patternTMax));
    EXPECT_EQ(built.rows.size(), 1);
    EXPECT_EQ(built.notes, QStringList{"note"});
    EXPECT_TRUE(built.files.isEmpty());
    // Without pattern output the window is left alone.
    b.project.pattern = false;
    // The builder stays usable after done, so a second call with pattern off shows the window left
    // untouched.
    EXPECT_EQ(b.done().project.patternTMax, 10);
}

TEST(KitGrid, ChooseDeltaTakesTheLadderBelowTheFinerDemand)
{
    // Each case gives lambda, s, nl, ns and the expected step. The demand v is the smaller of
    // lambda/nl and s/ns, and the step is the ladder value at or below v. For example, 14/20 = 0.7
    // is smaller than 100/10 = 10, and 0.7 goes down to 0.6.
    struct Case {
        double lambda, s, nl, ns, want;
    };
    const Case cases[] = {
        {14, 100, 20, 10, 0.6},    // v = 0.7
        {7.4, 100, 20, 10, 0.3},   // v = 0.37
        {38, 100, 20, 10, 1.5},    // v = 1.9
        {198, 1000, 20, 10, 8},    // v = 9.9
        {20, 100, 20, 10, 1.0},    // v = 1.0 exactly
        {19.8, 100, 20, 10, 0.8},  // v = 0.99
        {100, 3, 20, 10, 0.3},     // v = 0.3: a step on the ladder stays itself
        {100, 1.2, 20, 4, 0.3},
        {100, 0.06, 20, 10, 0.006},
        {30, 0.9, 30, 10, 0.08},   // 0.09: the feature decides
        {2000, 1000, 20, 10, 100}, // exact power of ten
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(chooseDelta(c.lambda, c.s, c.nl, c.ns), c.want) << c.lambda << " " << c.s;
}

TEST(KitGrid, DeltaFittingAndSnap)
{
    // deltaFitting splits a length into the fewest whole cells no larger than the limit. 10/3 =
    // 3.33 needs 4 cells of 2.5, 9/3 fits exactly in 3 cells of 3, and 22.86/0.58 = 39.4 needs 40
    // cells of 0.5715.
    EXPECT_DOUBLE_EQ(deltaFitting(10, 3), 2.5);
    EXPECT_DOUBLE_EQ(deltaFitting(9, 3), 3);
    EXPECT_DOUBLE_EQ(deltaFitting(22.86, 0.58), 0.5715);  // WR-90 in 40 cells
    // snap rounds to the nearest multiple of the step. 7.4/0.5 = 14.8 becomes 15 steps, which is
    // 7.5, and 0.25/0.5 = 0.5 rounds up to one whole step.
    EXPECT_DOUBLE_EQ(snap(7.4, 0.5), 7.5);
    EXPECT_DOUBLE_EQ(snap(-0.75, 0.5), -1.0);  // halves away from zero
    EXPECT_DOUBLE_EQ(snap(0.25, 0.5), 0.5);
}

TEST(KitTime, SettleTimeFollowsTheGroupSpeed)
{
    // The expected time is six times the first argument divided by the group speed c·sqrt(1 - r²),
    // plus a 10 ns tail. Here c = 299.792458 mm/ns and r is the third argument over the second, so
    // 6.557/10 gives about 12.65 ns.
    const double r = 6.557 / 10;
    EXPECT_NEAR(settleTime(100, 10, 6.557, 0), 6 * 100 / (299.792458 * std::sqrt(1 - r * r)) + 10, 1e-12);
    EXPECT_NEAR(settleTime(100, 10, 6.557, 0), 12.65, 0.01);
    // Near and below cut-off the speed stays at the r = 0.95 value.
    const double slow = 299.792458 * std::sqrt(0.0975);
    EXPECT_NEAR(slow, 93.61, 0.01);
    EXPECT_NEAR(settleTime(100, 10, 9.6, 0), 6 * 100 / slow + 10, 1e-12);
    EXPECT_NEAR(settleTime(100, 10, 20, 0), 6 * 100 / slow + 10, 1e-12);
    // With the third argument at 0 the speed is c itself, and a fourth argument of 5 lengthens the
    // tail by 5 ns.
    EXPECT_NEAR(settleTime(100, 10, 0, 5), 6 * 100 / 299.792458 + 15, 1e-12);
}

TEST(KitText, LevelsNumbersAndUnits)
{
    {
        const EnglishScope en(true);
        // db takes an amplitude ratio, so 20·log10(0.5) = -6.02 prints as -6.0. Zero prints as the
        // floor of -240.0 dB.
        EXPECT_EQ(db(0), "-240.0 dB");
        EXPECT_EQ(db(0.5), "-6.0 dB");
        EXPECT_EQ(db(1), "0.0 dB");
        EXPECT_EQ(ghz(10.3), "10.3 GHz");
        EXPECT_EQ(mm(22.86), "22.86 mm");
        EXPECT_EQ(mm(0.57150001), "0.5715 mm");
    }
    {
        const EnglishScope ru(false);
        EXPECT_EQ(db(0.5), QString::fromUtf8("-6.0 дБ"));
        EXPECT_EQ(ghz(10), QString::fromUtf8("10 ГГц"));
        EXPECT_EQ(mm(1.5), QString::fromUtf8("1.5 мм"));
    }
    // These cases pin down when num stays plain and when it switches to exponent form. 12345 and
    // -1234567 stay whole, and 1.5e-6 stays a plain fraction. 9999999 at four digits rounds up to
    // 1e7, and 3.21e-28 takes an exponent.
    EXPECT_EQ(num(0, 4), "0");
    EXPECT_EQ(num(0.70710678, 3), "0.707");
    EXPECT_EQ(num(12345, 4), "12345");
    EXPECT_EQ(num(0.00001234, 4), "0.00001234");
    EXPECT_EQ(num(-1234567, 3), "-1234567");
    EXPECT_EQ(num(2.5, 4), "2.5");
    // A plasma density and an echo width at a null keep their stated digits, not 18 of them.
    EXPECT_EQ(num(111632040185170000.0, 4), "1.116e17");
    EXPECT_EQ(num(-2.5e9, 3), "-2.5e9");
    EXPECT_EQ(num(3.21e-28, 4), "3.21e-28");
    EXPECT_EQ(num(9999999, 4), "1e7");
    EXPECT_EQ(num(1.5e-6, 2), "0.0000015");
}

TEST(KitBand, EvenlySpacedAndRounded)
{
    // band(lo, hi, n) gives the single value lo when n is 1 or hi is not above lo; otherwise it
    // gives n values from lo to hi. For 8.2..12.4 in 7 values the step is 4.2/6 = 0.7. Values are
    // rounded to 0.001, so 1..2 in 4 gives 1.333 and 1.667.
    EXPECT_EQ(band(10, 10, 5), QList<double>{10});
    EXPECT_EQ(band(12, 10, 5), QList<double>{12});
    EXPECT_EQ(band(8, 12, 1), QList<double>{8});
    EXPECT_EQ(band(8, 12, 3), (QList<double>{8, 10, 12}));
    const QList<double> b = band(8.2, 12.4, 7);
    ASSERT_EQ(b.size(), 7);
    EXPECT_DOUBLE_EQ(b[1], 8.9);
    EXPECT_DOUBLE_EQ(b.last(), 12.4);
    const QList<double> t = band(1, 2, 4);  // thirds rounded to 0.001
    EXPECT_DOUBLE_EQ(t[1], 1.333);
    EXPECT_DOUBLE_EQ(t[2], 1.667);
}
