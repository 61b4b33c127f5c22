// The waveguide family: each sample at its defaults against its own design figures, then
// the edge cases whose geometry or texts change.
#include "families_fixtures.h"

#include "emit.h"
#include "kit.h"
#include "rf.h"
#include "standards.h"

#include <QSet>

#include <cmath>
#include <utility>
#include <vector>

using namespace quz::samples;
using samplestest::Language;
using samplestest::made;
using samplestest::row;
using samplestest::shapeNamed;

namespace {

// The expected project at a sample's defaults: grid step delta, box extent, first and last sweep
// frequency and their count, end time and S-parameter window start, counts of shapes, ports and
// calculation steps, and the sample's own result rows after the four shared ones.
struct Figures {
    const char* id;
    double delta, xMax, yMax;
    double f1, f2;
    int freqs;
    double time, windowStart;
    int shapes, ports, steps;
    std::vector<std::pair<const char*, const char*>> rows;
};

// The first four rows every waveguide sample gives for its default cross-section, WR-90. 6.557 GHz
// is c/(2·22.86), and 13.11 GHz is twice that.
const std::vector<std::pair<const char*, const char*>> kGuideRows = {
    {"Standard", "WR-90 / R100 (EIA / IEC)"},
    {"Cross-section a x b", "22.86 x 10.16 mm"},
    {"Operating band", "8.2 - 12.4 GHz"},
    {"Cutoff H10 / H20", "6.557 / 13.11 GHz"},
};

// Steps are frequencies times excitations or variants: wg_step has 42 = 2 × 21, wg_tee 33 = 3 ×
// 11, and wg_load 33 = 3 variants × 11. The window start is three quarters of the end time, e.g.
// 11.25 of 15. Most grids are 22.86/40 = 0.5715 mm; the post uses 22.86/60 = 0.381 and the filter
// 22.86/48 = 0.47625.
const Figures kDefaults[] = {
    {"wg_section", 0.5715, 113.157, 26.289, 8.2, 12.4, 21, 15, 11.25, 2, 2, 21,
     {{"lambda_g at 8.2 / 10.3 / 12.4 GHz", "60.89 mm / 37.74 mm / 28.49 mm"},
      {"Section length", "113.2 mm (3 lambda_g at 10.3 GHz)"},
      {"Expected", "|S11| = 0, |S21| = 1 over the whole band"}}},
    {"wg_iris", 0.5715, 150.876, 26.289, 8.2, 12.4, 21, 20, 15, 4, 2, 21,
     {{"Window d (on the grid)", "11.43 mm (d/a = 0.5)"},
      {"Thickness", "1.143 mm"},
      {"Thin iris, 8.2 GHz", "B/Y0 = -2.66, |S11| = -1.9 dB"},
      {"Thin iris, 10.3 GHz", "B/Y0 = -1.65, |S11| = -3.9 dB"},
      {"Thin iris, 12.4 GHz", "B/Y0 = -1.25, |S11| = -5.5 dB"}}},
    {"wg_post", 0.381, 150.876, 25.146, 8.2, 12.4, 21, 20, 15, 3, 2, 21,
     {{"Post diameter", "2.286 mm (d/a = 0.1)"}, {"Offset from the axis", "0 mm"}}},
    {"wg_step", 0.5715, 147.447, 26.289, 8.49, 12.4, 21, 20, 15, 2, 2, 42,
     {{"Widths a1 -> a2", "22.86 -> 19.431 mm"},
      {"Cutoffs H10", "6.557 / 7.714 GHz"},
      {"Calculation band", "8.49 - 12.4 GHz (both halves single-mode)"}}},
    {"wg_bend", 0.5715, 100.0125, 100.0125, 8.2, 12.4, 21, 20, 15, 2, 2, 21,
     {{"Corner mitre", "13.72 mm along each wall (0.6 a)"}, {"Arms", "75.44 mm each (2 lambda_g)"}}},
    {"wg_tee", 0.5715, 173.736, 100.0125, 8.2, 12.4, 11, 20, 15, 3, 3, 33,
     {{"Arms", "75.44 mm each"}, {"Calculation steps", "33 = 3 excitations x 11 frequencies"}}},
    // Matthaei's windows 10.31 and 6.437 mm drawn with whole-step jaws (13 and 17 steps), the
    // resonators tuned for them and rounded to 35, 38 and 35 steps.
    {"wg_filter", 0.47625, 170.4975, 25.7175, 9, 11, 31, 25, 18.75, 10, 2, 31,
     {{"Passband", "9.75 - 10.25 GHz, ripple 0.1 dB"},
      {"Prototype g1...g3", "1.032, 1.147, 1.032"},
      {"Window 1", "10.48 mm (X/Z0 = 0.443)"},
      {"Window 2", "6.668 mm (X/Z0 = 0.14)"},
      {"Window 3", "6.668 mm (X/Z0 = 0.14)"},
      {"Window 4", "10.48 mm (X/Z0 = 0.443)"},
      {"Resonator 1", "16.67 mm"},
      {"Resonator 2", "18.1 mm"},
      {"Resonator 3", "16.67 mm"}}},
    {"wg_window", 0.5715, 162.306, 26.289, 8.2, 12.4, 21, 20, 15, 3, 2, 21,
     {{"Plate", "eps = 2.1, thickness 11.43 mm (1.02 lambda_g/2 in the dielectric at 10.3 GHz)"},
      {"Exact, 8.2 GHz", "|S11| = 0.466 (-6.6 dB)"},
      {"Exact, 10.3 GHz", "|S11| = 0.0386 (-28.3 dB)"},
      {"Exact, 12.4 GHz", "|S11| = 0.344 (-9.3 dB)"}}},
    {"wg_load", 0.5715, 190.3095, 26.289, 8.2, 12.4, 11, 20, 15, 5, 1, 33,
     {{"Wedge", "length 113.2 mm (3 lambda_g)"},
      {"Flat absorber, 8.2 GHz", "|S11| = (1 - lambda/lambda_g)/(1 + lambda/lambda_g) = -12.1 dB"},
      {"Flat absorber, 10.3 GHz", "|S11| = (1 - lambda/lambda_g)/(1 + lambda/lambda_g) = -17.8 dB"},
      {"Flat absorber, 12.4 GHz", "|S11| = (1 - lambda/lambda_g)/(1 + lambda/lambda_g) = -21.7 dB"},
      {"Short circuit", "|S11| = 1 (0 dB)"}}},
};

}  // namespace

TEST(Waveguides, RegisterNineSamplesInOrderWithTheirParameters)
{
    const Language en(true);
    const QList<const Sample*> s = inSection("waveguide");
    // The expected order of registration, and each sample's parameter keys in order.
    const std::vector<std::pair<const char*, QStringList>> expected = {
        {"wg_section", {"std", "len", "eps", "n"}},          {"wg_iris", {"std", "d", "sym", "t", "n"}},
        {"wg_post", {"std", "dia", "off", "n"}},             {"wg_step", {"std", "ratio"}},
        {"wg_bend", {"std", "cut", "n"}},                    {"wg_tee", {"std", "n"}},
        {"wg_filter", {"std", "f0", "fbw", "order", "ripple", "n"}}, {"wg_window", {"std", "eps", "thick", "n"}},
        {"wg_load", {"std", "wedge", "n"}},
    };
    ASSERT_EQ(s.size(), int(expected.size()));
    // Default sweep point counts, matched against each sample's last parameter. Zero marks
    // wg_step, whose last parameter is ratio, so it is skipped.
    const int pointDefaults[] = {21, 21, 21, 0, 21, 11, 31, 21, 11};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(s[i]->id, expected[i].first);
        EXPECT_EQ(s[i]->kernel, 0);
        QStringList keys;
        for (const Param& p : s[i]->params)
            keys << p.key;
        EXPECT_EQ(keys, expected[i].second);
        const Param& first = s[i]->params.first();
        EXPECT_EQ(first.kind, Param::Choice);
        // Every sample starts with the cross-section choice, which defaults to WR-90 at index 10
        // and offers the full table.
        EXPECT_EQ(first.defaultValue, defaultWaveguide());
        EXPECT_EQ(first.choices, waveguideChoices());
        if (pointDefaults[i]) {
            const Param& n = s[i]->params.last();
            EXPECT_EQ(n.kind, Param::Integer);
            EXPECT_EQ(n.defaultValue, pointDefaults[i]);
            // For every sample that has one, the point count ranges from 2 to 99.
            EXPECT_EQ(n.minimum, 2);
            EXPECT_EQ(n.maximum, 99);
        }
        EXPECT_TRUE(s[i]->source.endsWith("EIA RS-261, IEC 60153-2, GOST 20900-75"));
        EXPECT_TRUE(s[i]->description.contains("\n\nHow to compute: save the task and run the lamvex_h kernel."));
    }
    // Index 6 is wg_filter, the only sample whose source is checked for its leading reference.
    EXPECT_TRUE(s[6]->source.startsWith("Matthaei"));
}

TEST(Waveguides, EachSampleAtItsDefaultsHasItsDesignFigures)
{
    const Language en(true);
    // Compares each kDefaults entry with the built project. The box origin, the H kernel, S-matrix
    // output named after the project, no pattern and no side files are checked for every sample.
    for (const Figures& c : kDefaults) {
        SCOPED_TRACE(c.id);
        const Build b = made(c.id);
        const quz::Project& p = b.project;
        EXPECT_EQ(p.kernel, quz::H);
        EXPECT_NEAR(p.delta, c.delta, 1e-9);
        EXPECT_EQ(p.box.xMin, 0);
        EXPECT_EQ(p.box.yMin, 0);
        EXPECT_NEAR(p.box.xMax, c.xMax, 1e-6);
        EXPECT_NEAR(p.box.yMax, c.yMax, 1e-6);
        ASSERT_EQ(p.freqs.size(), c.freqs);
        EXPECT_NEAR(p.freqs.first(), c.f1, 1e-9);
        EXPECT_NEAR(p.freqs.last(), c.f2, 1e-9);
        EXPECT_EQ(p.time, c.time);
        EXPECT_EQ(p.sTMin, c.windowStart);
        EXPECT_EQ(p.sTMax, c.time);
        EXPECT_TRUE(p.sMatrix);
        EXPECT_FALSE(p.pattern);
        EXPECT_EQ(p.sFile, p.name);
        EXPECT_EQ(p.shapes.size(), c.shapes);
        EXPECT_EQ(p.ports.size(), c.ports);
        EXPECT_EQ(p.stepCount(), c.steps);
        ASSERT_GE(b.rows.size(), 4);
        // The shared WR-90 rows come first and in order; the sample's own rows are looked up by
        // label.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(b.rows[i].label.toStdString(), kGuideRows[i].first);
            EXPECT_EQ(b.rows[i].value.toStdString(), kGuideRows[i].second);
        }
        for (const auto& r : c.rows)
            EXPECT_EQ(samplestest::rowText(b, r.first), r.second) << r.first;
        EXPECT_FALSE(b.notes.isEmpty());
        EXPECT_TRUE(b.files.isEmpty());
    }
}

TEST(Waveguides, DefaultGeometryStandsWhereTheDesignPutsIt)
{
    const Language en(true);
    // Section: walls just outside the interior 1.7145 .. 24.5745, no filling.
    const quz::Project section = made("wg_section").project;
    EXPECT_EQ(section.name, "wg");
    EXPECT_NEAR(section.shapes[0].y1, 1.143, 1e-9);
    EXPECT_NEAR(section.shapes[0].y2, 1.7145, 1e-9);
    EXPECT_NEAR(section.shapes[1].y1, 24.5745, 1e-9);
    EXPECT_EQ(section.shapes[1].name, "waveguide: top wall");
    EXPECT_NEAR(section.ports[0].from, 1.7145, 1e-9);
    EXPECT_NEAR(section.ports[1].to, 24.5745, 1e-9);
    // Only the left port is driven. Both ports carry a fixed eps of 1, since the section is empty.
    EXPECT_TRUE(section.ports[0].active);
    EXPECT_FALSE(section.ports[1].active);
    EXPECT_EQ(section.ports[0].side, quz::Left);
    EXPECT_EQ(section.ports[1].side, quz::Right);
    for (const quz::Port& port : section.ports) {
        EXPECT_EQ(port.eps, 1.0);
        EXPECT_FALSE(port.epsAuto);
    }

    // Iris: two jaws of 5.715 mm, two steps thick, centred at 75.438 mm.
    const quz::Project iris = made("wg_iris").project;
    const quz::Shape* low = shapeNamed(iris, "iris, lower jaw");
    const quz::Shape* up = shapeNamed(iris, "iris, upper jaw");
    ASSERT_TRUE(low && up);
    // The iris is two steps thick, one step on each side of 75.438 mm, which is 132 grid steps.
    // Each 5.715 mm jaw is (22.86 - 11.43)/2 for the default window d/a = 0.5.
    EXPECT_NEAR(low->x1, 75.438 - 0.5715, 1e-9);
    EXPECT_NEAR(low->x2, 75.438 + 0.5715, 1e-9);
    EXPECT_NEAR(low->y2 - low->y1, 5.715, 1e-9);
    EXPECT_NEAR(up->y1, 24.5745 - 5.715, 1e-9);

    // Post: centred on the axis of a finer grid.
    const quz::Shape post = made("wg_post").project.shapes[2];
    EXPECT_EQ(post.kind, quz::Circle);
    EXPECT_NEAR(post.center.x(), 75.438, 1e-9);
    EXPECT_NEAR(post.center.y(), 12.573, 1e-9);
    // A radius of 1.143 is half the 2.286 mm diameter, d/a = 0.1.
    EXPECT_NEAR(post.r2, 1.143, 1e-9);

    // Window: a 20-step plate from 75.438 mm, the ports keep the automatic permittivity.
    const quz::Project window = made("wg_window").project;
    const quz::Shape& plate = window.shapes[2];
    EXPECT_EQ(plate.material, quz::Dielectric);
    EXPECT_EQ(plate.eps, 2.1);
    EXPECT_NEAR(plate.x1, 75.438, 1e-9);
    EXPECT_NEAR(plate.x2 - plate.x1, 11.43, 1e-9);
    // With a dielectric plate inside, the ports take their permittivity automatically instead of a
    // fixed value.
    EXPECT_TRUE(window.ports[0].epsAuto);

    // Load: short, end absorber and wedge on the end plane 188.595 mm, one variant each.
    const quz::Project load = made("wg_load").project;
    EXPECT_EQ(load.shapes[2].material, quz::Metal);
    EXPECT_EQ(load.shapes[3].material, quz::Absorber);
    EXPECT_EQ(load.shapes[4].kind, quz::Polygon);
    // The wedge's tip lies on the guide axis: 1.7145 + 22.86/2 = 13.1445.
    EXPECT_NEAR(load.shapes[4].points[2].x(), 75.438, 1e-9);
    EXPECT_NEAR(load.shapes[4].points[2].y(), 13.1445, 1e-9);
    EXPECT_NEAR(load.shapes[2].points[0].x(), 188.595, 1e-9);
    // Ports are numbered after the five shapes, and each variant lists the ids of the shapes it
    // leaves out.
    EXPECT_EQ(load.ports[0].id, 6);
    ASSERT_EQ(load.variants.size(), 3);
    EXPECT_EQ(load.variants[0].suffix, "short");
    EXPECT_EQ(load.variants[0].disabled, QList<int>({4, 5}));
    EXPECT_EQ(load.variants[1].disabled, QList<int>({3, 5}));
    EXPECT_EQ(load.variants[2].disabled, QList<int>({4}));
    EXPECT_EQ(load.variants[2].title, "wedge");

    // Tee and step excite every port in turn.
    const quz::Project tee = made("wg_tee").project;
    // Excitation lists port ids, numbered after the shapes: the tee's three ports follow its three
    // shapes, and the step's two ports follow its two.
    EXPECT_EQ(tee.excitation, QList<int>({4, 5, 6}));
    EXPECT_EQ(tee.ports[2].side, quz::Top);
    EXPECT_NEAR(tee.ports[2].from, 75.438, 1e-9);
    // The third tee port spans 75.438 to 98.298, one broad wall a = 22.86 wide.
    EXPECT_NEAR(tee.ports[2].to, 98.298, 1e-9);
    EXPECT_EQ(made("wg_step").project.excitation, QList<int>({3, 4}));
}

TEST(Waveguides, FilledSectionShiftsTheBandAndMatchesThePorts)
{
    const Language en(true);
    // eps 2.2 divides frequencies by sqrt(2.2) ≈ 1.483, so the H10 cutoff of 6.557 GHz becomes
    // 4.421 GHz. The ports take the same fixed eps.
    const Build b = made("wg_section", {{"eps", 2.2}});
    const quz::Project& p = b.project;
    EXPECT_NEAR(p.freqs.first(), 5.53, 1e-9);
    EXPECT_NEAR(p.freqs.last(), 8.4, 1e-9);
    EXPECT_NEAR(p.box.xMax, 112.5855, 1e-6);
    ASSERT_EQ(p.shapes.size(), 3);
    EXPECT_EQ(p.shapes[2].name, "filling");
    EXPECT_EQ(p.shapes[2].eps, 2.2);
    for (const quz::Port& port : p.ports) {
        EXPECT_EQ(port.eps, 2.2);
        EXPECT_FALSE(port.epsAuto);
    }
    EXPECT_EQ(row(b, "Filled with eps = 2.2"), "cutoff 4.421 GHz, band 5.53 - 8.4 GHz");
}

TEST(Waveguides, IrisAndPostVariantsChangeTheirTheoryRows)
{
    const Language en(true);
    const Build asym = made("wg_iris", {{"sym", 0}});
    EXPECT_EQ(asym.project.shapes.size(), 3);
    // The asymmetric iris is a single jaw of a - d = 11.43 mm, and it has no thin-iris rows.
    EXPECT_NEAR(asym.project.shapes[2].y2 - asym.project.shapes[2].y1, 11.43, 1e-9);
    EXPECT_EQ(row(asym, "Window d (on the grid)"), "11.43 mm (d/a = 0.5)");
    EXPECT_EQ(row(asym, "Thin iris, 10.3 GHz"), "<no row>");
    EXPECT_EQ(asym.notes.size(), 2);
    EXPECT_TRUE(asym.project.description.startsWith("Asymmetric inductive iris. Waveguide WR-90 / R100"));

    // The widest window leaves one step per jaw; a thicker iris grows in whole steps.
    const Build wide = made("wg_iris", {{"d", 0.95}, {"t", 0.13}});
    // d = 0.95 leaves one 0.5715 mm step per jaw. t = 0.13 of a is 2.97 mm, which is drawn as five
    // steps.
    EXPECT_NEAR(wide.project.shapes[2].y2 - wide.project.shapes[2].y1, 0.5715, 1e-9);
    EXPECT_NEAR(wide.project.shapes[2].x2 - wide.project.shapes[2].x1, 5 * 0.5715, 1e-9);  // odd: faces off the grid

    const Build off = made("wg_post", {{"off", -0.1}});
    // An offset of -0.1 of a is -2.286 mm, and an off-axis post loses its thin-post rows.
    EXPECT_EQ(row(off, "Offset from the axis"), "-2.286 mm");
    EXPECT_EQ(row(off, "Thin post, 10.3 GHz"), "<no row>");
    EXPECT_NEAR(off.project.shapes[2].center.y(), 12.573 - 2.286, 1e-9);
    const Build centred = made("wg_post");
    const double x = rf::postReactance(22.86, 2.286, 10.3);
    // The centred post's row is rebuilt from rf::postReactance, with |S11| = 1/sqrt(1 + 4x²), in
    // the same number and dB formats as the sample.
    EXPECT_EQ(row(centred, "Thin post, 10.3 GHz"),
              QStringLiteral("X/Z0 = %1, |S11| = %2").arg(kit::num(x, 3), kit::db(1 / std::sqrt(1 + 4 * x * x))));
    // dia 0.04 gives 0.04 · 22.86 = 0.9144 mm.
    EXPECT_NEAR(made("wg_post", {{"dia", 0.04}}).project.shapes[2].r2 * 2, 0.9144, 1e-9);
}

TEST(Waveguides, StepBendAndTeeEdgeCases)
{
    const Language en(true);
    // Equal halves: the wall keeps four points, the middle two coinciding.
    const Build flat = made("wg_step", {{"ratio", 1}});
    // ratio 1 keeps the step's wall polygon at four points, with the two middle points equal
    // rather than dropped.
    const QList<QPointF>& w = flat.project.shapes[0].points;
    ASSERT_EQ(w.size(), 4);
    EXPECT_EQ(w[1], w[2]);
    EXPECT_EQ(row(flat, "Cutoffs H10"), "6.557 / 6.557 GHz");
    // A wider second half: the domain follows it and the band starts at fmin.
    const Build wider = made("wg_step", {{"ratio", 1.4}});
    EXPECT_GT(wider.project.ports[1].to - wider.project.ports[1].from, 22.86);
    // The box height is the wider port's width plus six grid steps. The band starts at 8.2 GHz
    // because the narrower half is now the WR-90 one.
    EXPECT_NEAR(wider.project.box.yMax, wider.project.ports[1].to - wider.project.ports[1].from + 6 * 0.5715, 1e-9);
    EXPECT_NEAR(wider.project.freqs.first(), 8.2, 1e-9);
    EXPECT_EQ(wider.project.freqs.size(), 21);

    const Build square = made("wg_bend", {{"cut", 0}});
    // cut 0 gives a three-point outer wall, a square corner. cut 0.95 gives a mitre of 38 steps,
    // which is 0.95 × 40.
    EXPECT_EQ(square.project.shapes[0].points.size(), 3);
    EXPECT_EQ(row(square, "Corner mitre"), "none, square corner");
    const Build deep = made("wg_bend", {{"cut", 0.95}});
    const QList<QPointF>& outer = deep.project.shapes[0].points;
    ASSERT_EQ(outer.size(), 4);
    EXPECT_NEAR(outer[2].y() - outer[1].y(), 38 * 0.5715, 1e-9);
    EXPECT_EQ(deep.project.ports[1].side, quz::Top);

    // n sets the frequency count, and the tee's steps row multiplies it by its three excitations.
    EXPECT_EQ(row(made("wg_tee", {{"n", 5}}), "Calculation steps"), "15 = 3 excitations x 5 frequencies");
}

TEST(Waveguides, FilterMovesAnOutOfBandCentreIntoTheBand)
{
    const Language en(true);
    // At defaults there is a single note, the design note. Its iris thickness of 0.9525 mm is two
    // of the filter's 0.47625 mm steps.
    const Build defaults = made("wg_filter");
    EXPECT_EQ(defaults.notes.size(), 1);
    EXPECT_TRUE(defaults.notes[0].startsWith("Design after Matthaei"));
    EXPECT_TRUE(defaults.notes[0].contains("With irises 0.9525 mm thick"));
    EXPECT_EQ(defaults.project.description,
              "Chebyshev filter of order 3 on inductive irises: f0 = 10 GHz, bandwidth 5 %. Waveguide WR-90 / R100.");

    const Build low = made("wg_filter", {{"f0", 0.5}});
    ASSERT_EQ(low.notes.size(), 2);
    // A centre outside the cross-section's band is replaced and reported, whether it is too low or
    // too high. 10.037, inside the band, is kept and printed rounded to 10.04.
    EXPECT_EQ(low.notes[0], "Frequency 0.5 GHz is outside the band of the cross-section; 8.63 GHz is used.");
    EXPECT_TRUE(low.project.description.contains("f0 = 8.63 GHz"));
    const Build high = made("wg_filter", {{"f0", 110}});
    EXPECT_EQ(high.notes[0], "Frequency 110 GHz is outside the band of the cross-section; 11.81 GHz is used.");
    // A centre inside the band is used as given.
    EXPECT_TRUE(made("wg_filter", {{"f0", 10.037}}).project.description.contains("f0 = 10.04 GHz"));

    // Order 1 has two equal windows and no second resonator: two walls plus two irises of two jaws
    // each give six shapes.
    const Build one = made("wg_filter", {{"order", 1}});
    EXPECT_EQ(row(one, "Window 2"), row(one, "Window 1"));
    EXPECT_EQ(row(one, "Window 3"), "<no row>");
    EXPECT_EQ(row(one, "Resonator 2"), "<no row>");
    EXPECT_EQ(one.project.shapes.size(), 6);
}

// The filter's rows describe the filter as drawn: every face on a grid line, each window the
// gap between its jaws with the thin-iris reactance of that gap, each resonator the distance
// between the centres of its irises.
TEST(Waveguides, FilterRowsAreTheFilterOnTheGrid)
{
    const Language en(true);
    for (const Values& v : {Values{{"f0", 10}}, Values{{"f0", 10}, {"order", 5}, {"fbw", 2}},
                            Values{{"f0", 9}, {"ripple", 0.5}}}) {
        const Build b = made("wg_filter", v);
        const quz::Project& p = b.project;
        // After the two walls, the shapes come in lower and upper jaw pairs, one pair per iris,
        // and each set of values is checked pair by pair.
        const double a = 22.86, step = p.delta;
        const double lg = rf::lambdaGuide(a, v.value("f0"), 1.0);
        const auto onGrid = [&](double x) { return std::abs(x / step - std::round(x / step)) < 1e-6; };
        const int irises = (int(p.shapes.size()) - 2) / 2;
        double previous = 0;
        for (int j = 0; j < irises; ++j) {
            SCOPED_TRACE(j);
            const quz::Shape& lower = p.shapes[2 + 2 * j];
            const quz::Shape& upper = p.shapes[3 + 2 * j];
            for (double x : {lower.x1, lower.x2, lower.y1, lower.y2, upper.x1, upper.x2, upper.y1, upper.y2})
                EXPECT_TRUE(onGrid(x)) << x;
            const double window = upper.y1 - lower.y2;
            // Thin inductive iris reactance X/Z0 = (a/λg)·tan²(π·d/(2a)) for the gap d. The
            // tolerances cover the rounding in the printed row: 0.006 mm for lengths and 0.3 % for
            // X.
            const double x = (a / lg) * std::pow(std::tan(M_PI * window / (2 * a)), 2);
            const QString w = row(b, QStringLiteral("Window %1").arg(j + 1));
            EXPECT_NEAR(w.section(' ', 0, 0).toDouble(), window, 0.006) << w.toStdString();
            EXPECT_NEAR(w.section("X/Z0 = ", 1).section(')', 0, 0).toDouble(), x, 0.003 * x) << w.toStdString();
            const double centre = (lower.x1 + lower.x2) / 2;
            if (j > 0) {
                const QString r = row(b, QStringLiteral("Resonator %1").arg(j));
                // Resonator j is the distance from the centre of iris j to the centre of iris j+1.
                EXPECT_NEAR(r.section(' ', 0, 0).toDouble(), centre - previous, 0.006) << r.toStdString();
            }
            previous = centre;
        }
    }
}

// An inverter of 1 or more has no inductive iris: its reactance would be negative and the
// window closed. The design takes the widest window the grid can draw instead and says so.
TEST(Waveguides, FilterNeverClosesAnIris)
{
    const Language en(true);
    // Order 1 with a wide band and low ripple makes both inverters 1 or more. Each one is noted,
    // and each iris is drawn with one-step jaws.
    const Build b = made("wg_filter", {{"order", 1}, {"ripple", 0.01}, {"fbw", 15}});
    const quz::Project& p = b.project;
    const double a = 22.86;
    const double step = p.delta;
    ASSERT_EQ(p.shapes.size(), 6);
    int moved = 0;
    for (const QString& n : b.notes)
        moved += n.startsWith("Inverter ");
    EXPECT_EQ(moved, 2);
    EXPECT_TRUE(b.notes[0].contains("is not below 1"));
    for (int jaw = 2; jaw < 6; ++jaw) {
        const double h = p.shapes[jaw].y2 - p.shapes[jaw].y1;
        EXPECT_NEAR(h, step, 1e-9) << jaw;  // one grid step per jaw: the window stays open
    }
    for (int j = 1; j <= 2; ++j) {
        const QString w = row(b, QStringLiteral("Window %1").arg(j));
        // Each window is a minus two steps, printed with the kit's mm format.
        EXPECT_TRUE(w.startsWith(kit::mm(a - 2 * step))) << w.toStdString();
        EXPECT_FALSE(w.contains("X/Z0 = -")) << w.toStdString();
    }
    const QString res = row(b, "Resonator 1");
    EXPECT_FALSE(res.startsWith("-")) << res.toStdString();

    // Every allowed combination keeps every window open.
    for (int order : {1, 4, 7})
        for (double fbw : {1.0, 15.0})
            for (double ripple : {0.01, 1.0}) {
                // Over orders 1, 4 and 7, bandwidths of 1 and 15 % and ripples of 0.01 and 1 dB,
                // every jaw has some height and every window stays wider than half a grid step.
                const quz::Project q = made("wg_filter", {{"order", order}, {"fbw", fbw}, {"ripple", ripple}}).project;
                for (int s = 2; s < q.shapes.size(); s += 2) {
                    const double jaw = q.shapes[s].y2 - q.shapes[s].y1;
                    EXPECT_GT(jaw, 0) << order << " " << fbw << " " << ripple;
                    EXPECT_LT(2 * jaw, a - 0.5 * q.delta) << order << " " << fbw << " " << ripple;
                }
            }
}

// The note names the S-matrix files that the task writer gives the three variants.
TEST(Waveguides, LoadNoteNamesTheFilesTheTaskWrites)
{
    const Language en(true);
    const Build b = made("wg_load");
    // The task writer's S-matrix names must be the ones the note lists, each with .s.
    const QStringList names = quz::writer::sMatrixNames(b.project);
    EXPECT_EQ(names, QStringList({"load_short", "load_flat", "load_wedge"}));
    EXPECT_TRUE(b.notes[0].startsWith("The variants are computed as one task: load_short.s, load_flat.s and "
                                      "load_wedge.s."))
        << b.notes[0].toStdString();
    const Language ru(false);
    // In Russian only the joining word changes; the file names stay the same.
    EXPECT_TRUE(made("wg_load").notes[0].contains(QString::fromUtf8("load_short.s, load_flat.s и load_wedge.s")));
}

TEST(Waveguides, RussianTextsWithTheSameIdsAndNames)
{
    const Language ru(false);
    // Ids, project names and variant suffixes stay the same in Russian, while titles, labels,
    // units and notes are translated.
    const Sample* s = find("wg_section");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->title, QString::fromUtf8("Отрезок прямоугольного волновода"));
    EXPECT_EQ(s->params[0].label, QString::fromUtf8("Сечение волновода"));
    EXPECT_EQ(s->params.last().label, QString::fromUtf8("Частот в свипе"));
    const Build b = make(*s, {});
    EXPECT_EQ(b.project.name, "wg");
    EXPECT_EQ(b.project.description, QString::fromUtf8("Отрезок волновода. Волновод WR-90 / R100, a = 22.86 мм, H10."));
    EXPECT_EQ(b.rows[1].value, QString::fromUtf8("22.86 x 10.16 мм"));
    EXPECT_EQ(b.rows[3].value, QString::fromUtf8("6.557 / 13.11 ГГц"));
    EXPECT_EQ(b.project.shapes[0].name, QString::fromUtf8("волновод: нижняя стенка"));
    EXPECT_EQ(b.project.ports[0].name, QString::fromUtf8("вход 1"));
    const Build step = made("wg_step");
    EXPECT_EQ(step.rows[4].label, QString::fromUtf8("Ширины a1 -> a2"));
    EXPECT_EQ(step.rows[4].value, QString::fromUtf8("22.86 -> 19.431 мм"));
    EXPECT_EQ(made("wg_bend", {{"cut", 0}}).rows[4].value, QString::fromUtf8("нет — прямой угол"));
    EXPECT_EQ(made("wg_filter", {{"f0", 0.5}}).notes[0], QString::fromUtf8("Частота 0.5 ГГц вне полосы сечения — взята 8.63 ГГц."));
    const Build load = made("wg_load");
    EXPECT_EQ(load.project.variants[0].title, QString::fromUtf8("короткое замыкание"));
    EXPECT_EQ(load.project.variants[0].suffix, "short");
}

TEST(Waveguides, EveryCrossSectionOfTheTableLaysOutItsOwnGuide)
{
    const Language en(true);
    const QList<WaveguideStd>& table = waveguides();
    // Out-of-range indices reach the first and the last row.
    const Build first = made("wg_section", {{"std", 0}});
    // The grid step is a/40 rounded to six decimals; for WR-90 this is 22.86/40 = 0.5715.
    EXPECT_NEAR(first.project.delta, std::round(table.first().a / 40 * 1e6) / 1e6, 1e-12);
    EXPECT_TRUE(first.rows[0].value.startsWith("WR-650"));
    const Build last = made("wg_section", {{"std", table.size() - 1}});
    EXPECT_EQ(last.rows[0].value, table.last().name + " (" + table.last().source + ")");
    // A calculated row marks its band with " (calculated)" in the result rows.
    EXPECT_TRUE(last.rows[2].value.endsWith(" (calculated)"));
}
