// The antenna family: each sample at its defaults against its own design figures, then the
// geometry rules and the edge cases that change texts.
#include "families_fixtures.h"

#include "emit.h"
#include "kit.h"

#include <cmath>
#include <utility>
#include <vector>

using namespace quz::samples;
using samplestest::Language;
using samplestest::made;
using samplestest::row;
using samplestest::shapeNamed;

namespace {

// Used to turn the lens edge angle into degrees and the array's degree rows into radians.
constexpr double kPi = 3.14159265358979323846;

// One sample's expected state at its defaults: delta and the box extents are compared with
// tolerances, time serves as both the run length and the end of the S window, windowStart opens
// both the S and the pattern windows, and rows are label/value pairs matched verbatim in English.
struct Figures {
    const char* id;
    double delta, xMax, yMax;
    double time, windowStart;
    bool sMatrix;
    int shapes, ports, steps;
    std::vector<std::pair<const char*, const char*>> rows;
};

const Figures kDefaults[] = {
    {"ant_open_wg", 1.42875, 210.02625, 240.03, 20, 15, true, 7, 1, 1,
     {{"Feed", "WR-90 / R100, a = 22.86 mm, cutoff 6.557 GHz"},
      {"Wavelength lambda", "29.98 mm"},
      {"Aperture a/lambda", "0.763"}}},
    {"ant_horn", 1.42875, 290.03625, 240.03, 20, 15, true, 9, 1, 1,
     {{"Feed", "WR-90 / R100, a = 22.86 mm, cutoff 6.557 GHz"},
      {"Aperture A", "119.9 mm (4 lambda)"},
      {"Optimum length R = A^2/3lambda", "159.9 mm"},
      {"Flare length", "130 mm"},
      {"Flare angle", "41.1 deg"},
      {"Pattern width at -3 dB",
       "approx. 19.2 deg (integral over the cosine aperture with a phase error of 0.36 lambda at the edge; an in-phase "
       "aperture would give 68 lambda/A = 17 deg)"}}},
    {"ant_lens_horn", 1.42875, 298.60875, 270.03375, 20, 15, true, 10, 1, 2,
     {{"Aperture A", "149.9 mm (5 lambda)"},
      {"Length to the apex R", "124.9 mm (half the optimum)"},
      {"Phase error without the lens", "0.75 lambda at the edge (270 deg)"},
      {"Lens", "eps = 2.5 (n = 1.58), focus 124.9 mm, center thickness 32.86 mm"}}},
    {"ant_reflector", 1.42875, 300.0375, 420.0525, 25, 18.75, true, 8, 1, 1,
     {{"Aperture D", "299.8 mm (10 lambda)"},
      {"Focus F (F/D)", "119.9 mm (0.4)"},
      {"Edge illumination angle", "128 deg"},
      {"Pattern width at -3 dB", "approx. 7 deg (70 lambda/D)"}}},
    {"ant_array", 1.498962, 202.35987, 310.285134, 20, 15, false, 15, 6, 1,
     {{"Wavelength lambda", "29.98 mm"},
      {"Radiators", "6 pcs., width 17.99 mm, spacing 22.48 mm (0.75 lambda)"},
      {"Phase shift between neighbours", "-92.3 deg"},
      {"No grating lobes", "NO: d/lambda = 0.75 >= 0.745, a second beam will appear"}}},
};

}  // namespace

TEST(Antennas, RegisterFiveSamplesInOrderWithTheFrequencyFirst)
{
    // The guard switches to English for this test and restores the previous language when it goes
    // out of scope, so the English descriptions can be matched.
    const Language en(true);
    const QList<const Sample*> s = inSection("antenna");
    const std::vector<std::pair<const char*, QStringList>> expected = {
        {"ant_open_wg", {"f0"}},           {"ant_horn", {"f0", "ap"}},
        {"ant_lens_horn", {"f0", "ap", "eps"}}, {"ant_reflector", {"f0", "dia", "fd"}},
        {"ant_array", {"f0", "count", "pitch", "scan"}},
    };
    // An assertion rather than an expectation, so that indexing s[i] below never runs past a
    // shorter list.
    ASSERT_EQ(s.size(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(s[i]->id, expected[i].first);
        EXPECT_EQ(s[i]->kernel, 0);
        QStringList keys;
        for (const Param& p : s[i]->params)
            keys << p.key;
        EXPECT_EQ(keys, expected[i].second);
        // The frequency must be the first parameter of every antenna sample, with the same default
        // and 1 to 100 GHz range.
        const Param& f = s[i]->params.first();
        EXPECT_EQ(f.defaultValue, 10);
        EXPECT_EQ(f.minimum, 1);
        EXPECT_EQ(f.maximum, 100);
        EXPECT_EQ(f.unit, "GHz");
        EXPECT_TRUE(s[i]->description.contains("\n\nWhat to look at: |S11| of the feed in QORMARVO;"));
    }
}

TEST(Antennas, EachSampleAtItsDefaultsHasItsDesignFigures)
{
    const Language en(true);
    for (const Figures& c : kDefaults) {
        SCOPED_TRACE(c.id);
        // Each sample is built at its defaults; SCOPED_TRACE tags every failure with the sample's
        // id.
        const Build b = made(c.id);
        const quz::Project& p = b.project;
        EXPECT_EQ(p.kernel, quz::H);
        EXPECT_NEAR(p.delta, c.delta, 1e-9);
        EXPECT_NEAR(p.box.xMax, c.xMax, 1e-4);
        EXPECT_NEAR(p.box.yMax, c.yMax, 1e-4);
        EXPECT_EQ(p.freqs, QList<double>({10.0}));
        EXPECT_EQ(p.time, c.time);
        EXPECT_EQ(p.sTMin, c.windowStart);
        EXPECT_EQ(p.sTMax, c.time);
        EXPECT_EQ(p.patternTMin, c.windowStart);
        // The pattern window may end before the run does but must stay non-empty.
        EXPECT_LE(p.patternTMax, c.time);
        EXPECT_GT(p.patternTMax, p.patternTMin);
        EXPECT_TRUE(p.pattern);
        EXPECT_EQ(p.sMatrix, c.sMatrix);
        EXPECT_EQ(p.patternFile, p.name);
        EXPECT_EQ(p.shapes.size(), c.shapes);
        EXPECT_EQ(p.ports.size(), c.ports);
        EXPECT_EQ(p.stepCount(), c.steps);
        for (const auto& r : c.rows)
            EXPECT_EQ(samplestest::rowText(b, r.first), r.second) << r.first;
    }
}

TEST(Antennas, OpenSceneLinesTheDomainAndLeavesTheGuideMouthFree)
{
    const Language en(true);
    const quz::Project p = made("ant_open_wg").project;
    // Five absorber pieces, the left side split in two around the guide mouth, then the two feed
    // walls; the indices below rely on this order.
    const QStringList names = {"absorber right", "absorber top", "absorber bottom", "absorber left, bottom",
                               "absorber left, top", "feed waveguide: bottom wall", "feed waveguide: top wall"};
    ASSERT_EQ(p.shapes.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(p.shapes[i].name, names[i]);
    const double d = p.delta;
    EXPECT_NEAR(p.shapes[0].x1, p.box.xMax - 5 * d, 1e-9);
    EXPECT_NEAR(p.shapes[1].x1, 5 * d, 1e-9);
    // The walls sit on whole cells (108.585 = 76 cells, 131.445 = 92, a 16-cell guide of 22.86
    // mm), and the left absorber stops three cells short of each wall.
    EXPECT_NEAR(p.shapes[3].y2, 108.585 - 3 * d, 1e-9);
    EXPECT_NEAR(p.shapes[4].y1, 131.445 + 3 * d, 1e-9);
    EXPECT_NEAR(p.shapes[5].y2, 108.585, 1e-9);
    EXPECT_NEAR(p.shapes[6].y1, 131.445, 1e-9);
    // The top wall ends at 42 cells, 42 × 1.42875 = 60.0075 mm.
    EXPECT_NEAR(p.shapes[6].x2, 60.0075, 1e-9);
    EXPECT_EQ(p.ports[0].name, "port");
    // The port's id 8 follows the seven shapes, as in the array below where ids also run on from
    // the shapes.
    EXPECT_EQ(p.ports[0].id, 8);
    EXPECT_NEAR(p.ports[0].from, 108.585, 1e-9);
    EXPECT_NEAR(p.ports[0].to, 131.445, 1e-9);
    EXPECT_TRUE(p.ports[0].active);
}

TEST(Antennas, HornAndLensFollowTheirGeometry)
{
    const Language en(true);
    const quz::Project horn = made("ant_horn").project;
    const quz::Shape* low = shapeNamed(horn, "horn, bottom wall");
    ASSERT_NE(low, nullptr);
    ASSERT_EQ(low->points.size(), 3);
    EXPECT_NEAR(low->points[0].x(), 40.005, 1e-9);
    // 170.02125 - 40.005 = 130.016 mm, the 130 mm flare length of the rows.
    EXPECT_NEAR(low->points[2].x(), 170.02125, 1e-9);
    // yc is the guide's centre line; the flare's far corner lies half the 4-lambda aperture below
    // it, 299.792458 / 10 × 4 / 2 = 59.958 mm, exact to 1e-9, so the aperture edge is not snapped
    // to the grid.
    const double yc = (low->points[0].y() + 22.86 / 2);
    EXPECT_NEAR(low->points[2].y(), yc - 299.792458 / 10 * 4 / 2, 1e-9);
    // The horn flares outward at every allowed aperture and frequency.
    for (double f : {1.0, 37.0, 100.0})
        for (double ap : {1.5, 10.0}) {
            // The corner cases 1 and 100 GHz with a middle 37, at apertures 1.5 and 10; the wall
            // must still run right and down, i.e. open outward.
            const quz::Project q = made("ant_horn", {{"f0", f}, {"ap", ap}}).project;
            const quz::Shape* w = shapeNamed(q, "horn, bottom wall");
            ASSERT_NE(w, nullptr);
            EXPECT_GT(w->points[2].x(), w->points[0].x()) << f << " " << ap;
            EXPECT_LT(w->points[2].y(), w->points[0].y()) << f << " " << ap;
        }

    const Build lens = made("ant_lens_horn");
    const quz::Project& p = lens.project;
    const quz::Shape* l = shapeNamed(p, "lens");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->kind, quz::Polygon);
    EXPECT_EQ(l->material, quz::Dielectric);
    EXPECT_EQ(l->eps, 2.5);
    ASSERT_EQ(l->points.size(), 51);
    // Points 49 and 50 are the flat back corners, so their midpoint gives the axis; point 50 sits
    // half the 5-lambda aperture (149.896229 mm) below it.
    const double centre = (l->points[49].y() + l->points[50].y()) / 2;
    EXPECT_NEAR(l->points[24].x(), 145.7325, 1e-6);  // the vertex touches the aperture plane
    EXPECT_NEAR(l->points[24].y(), centre, 1e-9);
    // The back face is 178.59375 - 145.7325 = 32.86 mm behind the vertex, the centre thickness of
    // the rows.
    EXPECT_NEAR(l->points[49].x(), 178.59375, 1e-9);
    EXPECT_NEAR(l->points[50].y() - centre, -149.896229 / 2, 1e-6);
    EXPECT_NEAR(l->points[0].y() - centre, -149.896229 / 2, 1e-6);  // the face ends at the aperture edge
    // The angle is seen from the point 124.9135 mm before the vertex, the apex that the focus row
    // names.
    const double edge = std::atan2(centre - l->points[0].y(), l->points[0].x() - (145.7325 - 124.9135));
    EXPECT_NEAR(edge * 180 / kPi, 25.9, 0.05);
    ASSERT_EQ(p.variants.size(), 2);
    EXPECT_EQ(p.variants[0].title, "without lens");
    EXPECT_EQ(p.variants[0].suffix, "bare");
    // The bare variant disables just the lens by its id; the lens variant disables nothing.
    EXPECT_EQ(p.variants[0].disabled, QList<int>({l->id}));
    EXPECT_TRUE(p.variants[1].disabled.isEmpty());
    // The phase error of the half-length horn is the same at every aperture.
    EXPECT_EQ(row(made("ant_lens_horn", {{"ap", 2}, {"f0", 3}}), "Phase error without the lens"),
              "0.75 lambda at the edge (270 deg)");
}

// The note names the result files of the two variants as the task writer names them.
TEST(Antennas, LensNoteNamesTheFilesTheTaskWrites)
{
    const Language en(true);
    const Build b = made("ant_lens_horn");
    // The two names end in the variant suffixes bare and lens, in variant order.
    EXPECT_EQ(quz::writer::sMatrixNames(b.project), QStringList({"lenshorn_bare", "lenshorn_lens"}));
    ASSERT_EQ(b.notes.size(), 1);
    EXPECT_TRUE(b.notes[0].startsWith("One task, two variants: lenshorn_bare and lenshorn_lens."))
        << b.notes[0].toStdString();
}

TEST(Antennas, ReflectorParabolaHasItsFocusAtTheGuideMouth)
{
    const Language en(true);
    const quz::Project p = made("ant_reflector").project;
    const quz::Shape* r = shapeNamed(p, "reflector");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->points.size(), 41);
    // F = 0.4 × D with D = 10 lambda at 10 GHz, 119.917 mm; point 20 of the 41 is the vertex.
    const double F = 0.4 * 10 * 299.792458 / 10;
    const QPointF focus(r->points[20].x() - F, r->points[20].y());
    EXPECT_NEAR(r->points[20].x(), 240.03, 1e-9);
    for (const QPointF& q : r->points) {
        // Every point of a parabola is as far from the focus as from the directrix.
        const double toFocus = std::hypot(q.x() - focus.x(), q.y() - focus.y());
        // The directrix is the vertical line F beyond the vertex, so a point's distance to it is
        // vertex x + F - x.
        EXPECT_NEAR(toFocus, r->points[20].x() + F - q.x(), 1e-6);
    }
    // The focus falls at 240.03 - 119.917 = 120.113 mm, the feed's end at 84 cells (120.015 mm);
    // 0.72 allows about half a 1.42875 mm cell.
    EXPECT_NEAR(focus.x(), 120.015, 0.72);  // the feed's open end, up to snapping
    // At F/D = 0.25 the focus lies in the rim's plane, so the rim is seen at 180 degrees.
    EXPECT_EQ(row(made("ant_reflector", {{"fd", 0.25}}), "Edge illumination angle"), "180 deg");
}

TEST(Antennas, ArrayPhasesSteerTheBeam)
{
    const Language en(true);
    const Build b = made("ant_array");
    ASSERT_EQ(b.notes.size(), 2);
    // The first note reports the spacing replaced; the second is not checked here.
    EXPECT_EQ(b.notes[0], "Spacing 0.7 lambda is smaller than the radiator width; 0.75 lambda is used.");
    const quz::Project& p = b.project;
    // No common excitation: each radiator port carries its own signal phase.
    EXPECT_TRUE(p.excitation.isEmpty());
    const double step = -92.3 * kPi / 180;
    for (int i = 0; i < p.ports.size(); ++i) {
        EXPECT_TRUE(p.ports[i].active);
        EXPECT_EQ(p.ports[i].name, QStringLiteral("radiator %1").arg(i + 1));
        // The tolerance grows with i because the -92.3 of the row is rounded and its error adds up
        // from port to port; remainder compares modulo 2 pi since phases are wrapped.
        EXPECT_NEAR(std::remainder(p.ports[i].signal.phase - i * step, 2 * kPi), 0, 0.01 * (i + 1));
        EXPECT_LE(std::fabs(p.ports[i].signal.phase), kPi);
        if (i) {
            // 0.75 × 29.9792 = 22.48443 mm between neighbouring ports.
            EXPECT_NEAR(p.ports[i].from - p.ports[i - 1].from, 22.48443, 1e-5);
        }
    }
    // Ids: three absorbers, then two walls and a port per radiator.
    EXPECT_EQ(p.ports[0].id, 6);
    // 6 + 3 × 5 = 21.
    EXPECT_EQ(p.ports[5].id, 21);

    const Build broadside = made("ant_array", {{"scan", 0}, {"pitch", 0.9}});
    for (const quz::Port& port : broadside.project.ports)
        EXPECT_EQ(port.signal.phase, 0);
    // At this spacing no spacing note is added, so only one note remains.
    EXPECT_EQ(row(broadside, "No grating lobes"), "yes: d/lambda = 0.9 < 1");
    EXPECT_EQ(broadside.notes.size(), 1);

    const Build wide = made("ant_array", {{"scan", 60}, {"pitch", 2}});
    // -360 × 2 × sin 60° = -623.5, printed as -624; the port phases must still be wrapped into
    // plus or minus pi.
    EXPECT_EQ(row(wide, "Phase shift between neighbours"), "-624 deg");
    for (const quz::Port& port : wide.project.ports)
        EXPECT_LE(std::fabs(port.signal.phase), kPi);
}

TEST(Antennas, RussianTextsWithTheSameIdsAndNames)
{
    // Russian texts for the same catalogue; the guard restores the former language afterwards.
    const Language ru(false);
    const Sample* s = find("ant_horn");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->title, QString::fromUtf8("H-секторальный рупор"));
    EXPECT_EQ(s->params[1].unit, QString::fromUtf8("λ"));
    const Build b = make(*s, {});
    // Project names, ids and variant suffixes stay the same in both languages, so the file names
    // below do not change.
    EXPECT_EQ(b.project.name, "horn");
    EXPECT_EQ(b.rows[0].value, QString::fromUtf8("WR-90 / R100, a = 22.86 мм, отсечка 6.557 ГГц"));
    EXPECT_EQ(b.project.ports[0].name, QString::fromUtf8("вход"));
    // made() is called inside the same guard, so the lens sample is also built with Russian texts.
    const Build lens = made("ant_lens_horn");
    EXPECT_EQ(lens.project.variants[1].title, QString::fromUtf8("с линзой"));
    EXPECT_EQ(lens.project.variants[1].suffix, "lens");
    EXPECT_TRUE(lens.notes[0].contains(QString::fromUtf8("lenshorn_bare и lenshorn_lens")));
    EXPECT_EQ(find("ant_array")->title, QString::fromUtf8("Фазированная решётка"));
}
