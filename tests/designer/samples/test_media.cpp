// The media family: the eleven samples in their order, each build at its defaults against its own
// figures, the edge cases of the shared scene functions, and one invariant sweep over every
// parameter's range.
#include "catalogue.h"
#include "kit.h"
#include "rf.h"
#include "test_folders.h"

#include "epsfile.h"
#include "numberformat.h"
#include "samples_fixtures.h"
#include "validate.h"
#include "emit.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <cmath>

using namespace quz::samples;
using samplestest::Language;

namespace {

// These are the media section's sample ids, in the order inSection must return them.
const QStringList kIds = {"med_slab",  "med_grad",     "med_eps_file", "med_luneburg", "pl_slab",   "pl_magnetized",
                          "pl_column", "rcs_cylinder", "rcs_strip",    "rcs_airfoil",  "rcs_coated"};

// Looks up a sample by id and makes it with the given parameter values. An unknown id fails the
// test and returns an empty Build.
Build build(const char* id, const Values& values = {})
{
    const Sample* s = find(QString::fromLatin1(id));
    if (!s) {
        ADD_FAILURE() << "no sample " << id;
        return {};
    }
    return make(*s, values);
}

// Returns the value of the first row with that label. A missing label gives "<no row label>",
// which fails any comparison while showing the label, and which a leading "<" identifies.
QString row(const Build& b, const QString& label)
{
    for (const Row& r : b.rows)
        if (r.label == label)
            return r.value;
    return QStringLiteral("<no row %1>").arg(label);
}

// Returns the first shape with that name. A missing shape fails the test and returns a pointer to
// a static default Shape, so later reads through it do not crash.
const quz::Shape* shape(const quz::Project& p, const QString& name)
{
    for (const quz::Shape& s : p.shapes)
        if (s.name == name)
            return &s;
    ADD_FAILURE() << "no shape " << name.toStdString();
    static const quz::Shape none;
    return &none;
}

}  // namespace

TEST(Media, CatalogueListsTheElevenSamplesInOrderInBothLanguages)
{
    // The order, the kernels and the absence of hints must all hold in both languages.
    for (bool english : {true, false}) {
        const Language lang(english);
        const QList<const Sample*> media = inSection("media");
        QStringList ids;
        for (const Sample* s : media)
            ids << s->id;
        EXPECT_EQ(ids, kIds) << english;
        // Kernel 1 is used by the three plasma samples and the coated cylinder, 0 by the rest. The
        // Sample field must agree with the kernel of the built project.
        const QList<int> kernels = {0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1};
        for (int i = 0; i < media.size() && i < kernels.size(); ++i) {
            EXPECT_EQ(media[i]->kernel, kernels[i]) << media[i]->id.toStdString();
            EXPECT_EQ(make(*media[i], {}).project.kernel, kernels[i]) << media[i]->id.toStdString();
            for (const Param& p : media[i]->params)
                EXPECT_TRUE(p.hint.isEmpty());
        }
    }
    // In Russian the titles, parameter labels, units and row texts are all translated.
    // setEnglish(true) then switches back within the same scope.
    const Language ru(false);
    EXPECT_EQ(find("med_luneburg")->title, QString::fromUtf8("Линза Люнеберга"));
    EXPECT_EQ(find("pl_slab")->params[0].label, QString::fromUtf8("Сечение волновода"));
    EXPECT_EQ(find("rcs_strip")->params[0].unit, QString::fromUtf8("λ"));
    EXPECT_TRUE(build("pl_slab").rows[1].value.contains(QString::fromUtf8("м⁻³")));
    quz::setEnglish(true);
    EXPECT_EQ(find("med_luneburg")->title, "Luneburg lens");
    // The default of pl_slab's first parameter is an index into its choices, and it picks the
    // WR-284 entry.
    EXPECT_EQ(find("pl_slab")->params[0].choices.at(int(find("pl_slab")->params[0].defaultValue)).left(7), "WR-284 ");
    EXPECT_EQ(find("rcs_airfoil")->params[1].unit, "% of chord");
}

// The figures each Part gives for its sample at the defaults.
TEST(Media, EveryBuildAtItsDefaultsHasItsFigures)
{
    const Language en(true);
    // Each case lists the grid step, the box size, the frequency count with its first and last
    // value, the run time, and the counts of shapes, ports and calculation steps.
    struct Case {
        const char* id;
        double delta, xMax, yMax;
        int freqs;
        double f1, f2, time;
        int shapes, ports, steps;
    };
    const Case cases[] = {
        {"med_slab", 0.6, 310.2, 16.2, 33, 2, 12, 20, 3, 2, 33},
        {"med_grad", 1, 180, 36, 16, 2.5, 10, 30, 5, 2, 32},
        {"med_eps_file", 0.8, 239.2, 209.6, 1, 10, 10, 20, 4, 1, 1},
        {"med_luneburg", 1, 300, 270, 1, 10, 10, 25, 4, 1, 1},
        {"pl_slab", 1.8035, 788.1295, 82.961, 21, 2.6, 3.95, 40, 3, 2, 21},
        {"pl_magnetized", 1.8035, 788.1295, 82.961, 21, 2.6, 3.95, 45, 3, 2, 21},
        {"pl_column", 1.8035, 771.898, 82.961, 21, 2.6, 3.95, 45, 3, 2, 21},
        {"rcs_cylinder", 1.5, 489, 489, 13, 2, 8, 30, 4, 1, 26},
        {"rcs_strip", 1.5, 360, 360, 1, 5, 5, 25, 4, 1, 38},
        {"rcs_airfoil", 1.5, 420, 420, 1, 5, 5, 30, 4, 1, 38},
        {"rcs_coated", 1.5, 510, 510, 9, 2, 8, 35, 5, 1, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const quz::Project p = build(c.id).project;
        EXPECT_NEAR(p.delta, c.delta, 1e-9);
        EXPECT_EQ(p.box.xMin, 0);
        EXPECT_EQ(p.box.yMin, 0);
        EXPECT_NEAR(p.box.xMax, c.xMax, 1e-6);
        EXPECT_NEAR(p.box.yMax, c.yMax, 1e-6);
        ASSERT_EQ(p.freqs.size(), c.freqs);
        EXPECT_DOUBLE_EQ(p.freqs.first(), c.f1);
        EXPECT_DOUBLE_EQ(p.freqs.last(), c.f2);
        EXPECT_EQ(p.time, c.time);
        // In every case the S window ends with the run and lasts max(time/4, 3). A 20 ns run gives
        // 15..20, and a 45 ns run gives 33.75..45.
        EXPECT_EQ(p.sTMax, p.time);
        EXPECT_EQ(p.sTMin, p.time - std::max(p.time / 4, 3.0));
        EXPECT_EQ(p.shapes.size(), c.shapes);
        EXPECT_EQ(p.ports.size(), c.ports);
        EXPECT_EQ(p.stepCount(), c.steps);
        EXPECT_TRUE(p.sMatrix);
        // Only the Luneburg lens asks for a pattern. Topology is off in all eleven, and each S
        // file is named after its project.
        EXPECT_EQ(p.pattern, QString(c.id) == "med_luneburg");
        EXPECT_FALSE(p.topology);
        EXPECT_EQ(p.sFile, p.name);
    }
}

TEST(Media, SlabRowsAreTheExactLayerOnItsGrid)
{
    const Language en(true);
    const Build b = build("med_slab");
    const quz::Project& p = b.project;
    EXPECT_EQ(p.name, "slab");
    EXPECT_EQ(p.description, "Plane wave on a dielectric layer: eps = 4, thickness 10.2 mm.");
    // The layer is 10.2 mm thick, which is 17 steps of 0.6, and it reaches one row past each
    // magnetic wall.
    const quz::Shape* layer = shape(p, "layer");
    EXPECT_NEAR(layer->x1, 150, 1e-9);
    EXPECT_NEAR(layer->x2, 160.2, 1e-9);
    EXPECT_NEAR(layer->y1, 1.2, 1e-9);  // a row beyond each wall (1.8 and 14.4 mm)
    EXPECT_NEAR(layer->y2, 15, 1e-9);
    EXPECT_EQ(layer->eps, 4);
    // The first shape is a three-point magnetic-wall polyline. The second starts at 12.6 + 1.8 =
    // 14.4 mm, the height of the upper wall.
    EXPECT_EQ(p.shapes[0].material, quz::MagneticWall);
    EXPECT_EQ(p.shapes[0].points.size(), 3);
    EXPECT_NEAR(p.shapes[1].points[0].y(), 12.6 + 1.8, 1e-9);
    for (const quz::Port& port : p.ports) {
        EXPECT_EQ(port.mode, quz::PlaneWave);
        EXPECT_NEAR(port.from, 2.4, 1e-9);  // the first field row above the wall at 1.8
        EXPECT_NEAR(port.to, 14.4, 1e-9);
        EXPECT_TRUE(port.epsAuto);
    }
    // The layer is transparent at c/(2·t·sqrt(eps)) = 299.792458/(2·10.2·2) = 7.348 GHz. A single
    // boundary reflects (2 - 1)/(2 + 1) = 0.333, since sqrt(4) = 2.
    EXPECT_EQ(row(b, "Layer"), "eps = 4, thickness 10.2 mm");
    EXPECT_EQ(row(b, "Layer is transparent at"), "7.348 GHz and multiples (thickness = k lambda/2 in the layer)");
    EXPECT_EQ(row(b, "Single boundary (half-space)"), "|Gamma| = 0.333");
    // A quarter-wave layer of eps 4 reflects 0.6 = (4 - 1)/(4 + 1): -4.4 dB at half the transparent frequency.
    const Build quarter = build("med_slab", {{"flo", 7.348 / 2}, {"fhi", 7.348 * 1.5}});
    // levels reads the third and seventh space-separated words of a row value as the two levels in
    // dB.
    const auto levels = [&](const QString& label) {
        const QString v = row(quarter, label);
        return std::make_pair(v.section(' ', 2, 2).toDouble(), v.section(' ', 6, 6).toDouble());
    };
    // At 7.348 GHz the layer passes everything. At 3.674 GHz the levels are 20·log10(0.6) = -4.4
    // dB and 20·log10(0.8) = -1.9 dB, and the powers add up: 0.36 + 0.64 = 1.
    EXPECT_LT(levels("Exact, 7.348 GHz").first, -40);
    EXPECT_EQ(levels("Exact, 7.348 GHz").second, 0);
    EXPECT_NEAR(levels("Exact, 3.674 GHz").first, 20 * std::log10(0.6), 0.06);
    EXPECT_NEAR(levels("Exact, 3.674 GHz").second, 20 * std::log10(0.8), 0.06);
    EXPECT_TRUE(b.notes.isEmpty());
    // A thin layer sets the grid: six steps across it.
    const quz::Project thin = build("med_slab", {{"t", 0.5}}).project;
    EXPECT_NEAR(thin.delta, 0.08, 1e-12);
    EXPECT_NEAR(shape(thin, "layer")->x2 - shape(thin, "layer")->x1, 0.48, 1e-9);
}

TEST(Media, GradientHoldsBothTransitionsInTwoVariants)
{
    const Language en(true);
    const Build b = build("med_grad");
    const quz::Project& p = b.project;
    const quz::Shape* sharp = shape(p, "sharp boundary");
    const quz::Shape* smooth = shape(p, "smooth profile");
    // The profile rises linearly from eps 1 at x = -30 to 6 at x = 30, over 60 mm, and is saved to
    // the file grad.
    EXPECT_EQ(smooth->epsProfile.formula, "1+(5.0)*(x+30.0)/60.0");
    EXPECT_EQ(smooth->epsProfile.file, "grad");
    EXPECT_TRUE(smooth->epsProfile.savesFile());
    EXPECT_NEAR(sharp->x1, 60, 1e-9);
    EXPECT_NEAR(sharp->x2, 120, 1e-9);
    // The step variant turns the smooth shape off and the taper variant turns the sharp one off,
    // so each variant holds exactly one transition.
    ASSERT_EQ(p.variants.size(), 2);
    EXPECT_EQ(p.variants[0].suffix, "step");
    EXPECT_EQ(p.variants[0].disabled, QList<int>{smooth->id});
    EXPECT_EQ(p.variants[1].suffix, "taper");
    EXPECT_EQ(p.variants[1].disabled, QList<int>{sharp->id});
    // The second port's eps is fixed at 6, while the first port's stays automatic.
    EXPECT_EQ(p.ports[1].eps, 6);
    EXPECT_FALSE(p.ports[1].epsAuto);
    EXPECT_TRUE(p.ports[0].epsAuto);
    EXPECT_EQ(row(b, "Transition"), "eps from 1 to 6 over a length of 60 mm (1 lambda at 5 GHz)");
    // A sharp step from 1 to 6 reflects (sqrt 6 - 1)/(sqrt 6 + 1) = 0.42, which is -7.5 dB,
    // independent of frequency.
    EXPECT_EQ(row(b, "Sharp boundary, exact"), "|S11| = -7.5 dB at all frequencies");
    // The profile shape is off in the first variant: the file is promised for the variant that holds it.
    EXPECT_TRUE(row(b, "Profile file").contains("\"smooth profile\" variant"));
    EXPECT_TRUE(find("med_grad")->description.contains("first step of the \"smooth profile\" variant"));
}

TEST(Media, EpsFileSampleReturnsItsGridFileOfTheTaskStep)
{
    const Language en(true);
    const Build b = build("med_eps_file");
    const quz::Project& p = b.project;
    EXPECT_EQ(p.shapes[0].name, "absorber right");
    EXPECT_EQ(p.shapes[2].name, "absorber top");
    // The body is a square with half side 44.8 around (120, 104.8). Its own eps stays 1, and the
    // distribution is read from the file lens.
    const quz::Shape* body = shape(p, "distribution from file");
    EXPECT_NEAR(body->x1, 120 - 44.8, 1e-9);
    EXPECT_NEAR(body->x2, 120 + 44.8, 1e-9);
    EXPECT_NEAR(body->y1, 104.8 - 44.8, 1e-9);
    EXPECT_TRUE(body->epsProfile.on && body->epsProfile.fromFile);
    EXPECT_EQ(body->epsProfile.file, "lens");
    EXPECT_EQ(body->eps, 1);
    EXPECT_NEAR(p.ports[0].from, 4.8, 1e-9);
    EXPECT_NEAR(p.ports[0].to, 204.8, 1e-9);
    // The Build has exactly one side file, lens.eps. Its header gives a step of 0.8 and 2·44.8/0.8
    // + 1 = 113 nodes each way, starting at -44.8.
    ASSERT_EQ(b.files.keys(), QStringList{"lens.eps"});
    quz::EpsGrid grid;
    QString error;
    ASSERT_TRUE(quz::readEpsHeader(b.files["lens.eps"], &grid, &error)) << error.toStdString();
    EXPECT_NEAR(grid.step, 0.8, 1e-12);
    EXPECT_EQ(grid.nX, 113);
    EXPECT_EQ(grid.nY, 113);
    EXPECT_NEAR(grid.x0, -44.8, 1e-9);
    const QList<double> v = quz::readEpsValues(b.files["lens.eps"], grid);
    ASSERT_EQ(v.size(), 113 * 113);
    // At the centre the file stores eps - 1 = 2. The row's 29.87 is 44.8/1.5 rounded, so at the
    // edge node, 44.8 mm out, the exponent is exactly 2.25.
    EXPECT_NEAR(v[56 * 113 + 56], 2, 1e-9);                      // the centre: eps 3 over vacuum
    EXPECT_NEAR(v[56 * 113], 0.5 * 2 * std::exp(-2.25), 1e-9);  // middle of an edge, border weight 1/2
    EXPECT_EQ(row(b, "File"), "lens.eps next to the task, grid 0.8 mm");
    EXPECT_EQ(row(b, "Distribution"), "eps = 1 + 2 exp(-(x^2+y^2)/29.87 mm^2), square 89.6 mm");
    EXPECT_EQ(b.notes.size(), 2);
}

TEST(Media, LuneburgLensFocusesOnItsBackEdge)
{
    const Language en(true);
    const Build b = build("med_luneburg");
    const quz::Shape* lens = shape(b.project, "lens");
    EXPECT_EQ(lens->kind, quz::Circle);
    // The radius is 2.5 wavelengths at 10 GHz, 2.5 x 29.979 = 74.948 mm, and the focus lies on the
    // far edge at 135 + 74.95 = 209.9 mm.
    EXPECT_NEAR(lens->center.x(), 135, 1e-9);
    EXPECT_NEAR(lens->center.y(), 135, 1e-9);
    EXPECT_NEAR(lens->r2, 74.948, 1e-3);
    // The formula writes the radius as formatNumber prints it.
    EXPECT_EQ(lens->epsProfile.formula, QStringLiteral("2-(r/%1)*(r/%1)").arg(quz::formatNumber(lens->r2)));
    EXPECT_EQ(row(b, "Focus"), "on the opposite edge: x = 209.9 mm, y = 135 mm");
    EXPECT_EQ(row(b, "Radius"), "74.95 mm (2.5 lambda)");
    EXPECT_EQ(b.project.description, "Luneburg lens of radius 74.95 mm: eps = 2 - (r/R)^2.");
}

TEST(Media, PlasmaSlabInWr284)
{
    const Language en(true);
    const Build b = build("pl_slab");
    const quz::Project& p = b.project;
    // The plasma samples run on kernel X.
    EXPECT_EQ(p.kernel, quz::X);
    const quz::Shape* layer = shape(p, "plasma");
    // The layer is 11 steps of 1.8035 thick, 19.84 mm. In y it spans a = 72.14 mm upward from the
    // bottom wall at 5.4105.
    EXPECT_NEAR(layer->x1, 384.1455, 1e-6);
    EXPECT_NEAR(layer->x2, 403.984, 1e-6);
    EXPECT_NEAR(layer->y1, 5.4105, 1e-9);
    EXPECT_NEAR(layer->y2, 77.5505, 1e-9);
    EXPECT_TRUE(layer->plasma.nOn);
    // N is set as a number, with nText left empty, and fp = 3 GHz gives about 1.116e17 m^-3. No
    // other plasma term is switched on.
    EXPECT_NEAR(layer->plasma.n / 1.116e17, 1, 1e-3);
    EXPECT_TRUE(layer->nText.isEmpty());
    EXPECT_FALSE(layer->plasma.bOn || layer->plasma.yOn || layer->plasma.sigmaOn);
    EXPECT_EQ(shape(p, "waveguide: bottom wall")->y2, layer->y1);
    EXPECT_EQ(p.ports[0].mode, quz::H10);
    // The cutoff is c/(2a) = 299.79/144.28 = 2.078 GHz, and with plasma it becomes sqrt(3² +
    // 2.078²) = 3.649 GHz. eps = 1 - fp²/f² is 1 - 9/6.76 = -0.331 at 2.6 GHz and 0.423 at 3.95
    // GHz.
    EXPECT_EQ(row(b, "Waveguide"), "WR-284 / R32, a = 72.14 mm, H10 cutoff 2.078 GHz");
    EXPECT_EQ(row(b, "Plasma"), "fp = 3 GHz, N = 1.116e17 m^-3, layer 19.84 mm");
    EXPECT_EQ(row(b, "Cutoff of the waveguide with plasma"), "sqrt(fp^2 + fc^2) = 3.649 GHz");
    EXPECT_TRUE(row(b, "Theory, 2.6 GHz").startsWith("eps = -0.331, |S11| = ")) << row(b, "Theory, 2.6 GHz").toStdString();
    EXPECT_TRUE(row(b, "Theory, 3.95 GHz").startsWith("eps = 0.423, |S11| = "));
    // A layer thinner than two grid steps is written two steps thick, and the row says so.
    const Build thin = build("pl_slab", {{"t", 2}});
    EXPECT_NEAR(shape(thin.project, "plasma")->x2 - shape(thin.project, "plasma")->x1, 2 * 1.8035, 1e-9);
    EXPECT_TRUE(row(thin, "Plasma").endsWith("layer 3.607 mm"));
}

TEST(Media, MagnetizedLayerLaysBExactlyWhenOnlyTheFullFieldEdgeResonates)
{
    const Language en(true);
    const Build b = build("pl_magnetized");
    const quz::Shape* layer = shape(b.project, "plasma");
    // The row gives fce = 1.5 GHz beside fp = 3 GHz. Then fUH = sqrt(9 + 2.25) = 3.354, fR = (1.5
    // + sqrt(2.25 + 36))/2 = 3.842 and fL = fR - 1.5 = 2.342 GHz. With B laid exactly, a second
    // note names the resonance at 2.598 GHz.
    EXPECT_TRUE(layer->plasma.bOn);
    EXPECT_NEAR(layer->plasma.b, 0.05359, 1e-5);
    EXPECT_TRUE(layer->plasma.bExact);
    EXPECT_EQ(row(b, "X-mode cutoffs fL / fR"), "2.342 / 3.842 GHz");
    EXPECT_EQ(row(b, "Upper hybrid fUH"), "3.354 GHz");
    EXPECT_EQ(row(b, "fp / fce"), "3 / 1.5 GHz");
    EXPECT_EQ(row(b, "Opaque for the X-mode"), "f < 2.342 GHz and 3.354 < f < 3.842 GHz");
    ASSERT_EQ(b.notes.size(), 2);
    EXPECT_TRUE(b.notes[1].contains("resonate at 2.598 GHz"));
    // Both edges resonant in the band, or the full-field one outside: the usual wider block.
    for (const Values& v : {Values{{"fce", 3}}, Values{{"fp", 1}, {"fce", 1}}}) {
        const Build other = build("pl_magnetized", v);
        EXPECT_FALSE(shape(other.project, "plasma")->plasma.bExact);
        EXPECT_EQ(other.notes.size(), 1);
    }
}

TEST(Media, ColumnDensityIsAParabolaWrittenWithoutExponent)
{
    const Language en(true);
    const Build b = build("pl_column");
    const quz::Shape* col = shape(b.project, "plasma column");
    // The radius is 0.2a = 14.428 mm, centred at mid-height 41.4805 = 5.4105 + 72.14/2. The
    // parabola's own radius, 15.8708, is 1.1 times the column radius.
    EXPECT_NEAR(col->r2, 14.428, 1e-9);
    EXPECT_NEAR(col->center.x(), 385.949, 1e-6);
    EXPECT_NEAR(col->center.y(), 41.4805, 1e-9);
    // nText is N0 written out in full digits times the parabola, so it holds no 'e'. Its leading
    // number divided by 1.985e17 gives 1.
    EXPECT_TRUE(col->nText.endsWith(".0*(1-(r/15.8708)*(r/15.8708))")) << col->nText.toStdString();
    EXPECT_FALSE(col->nText.contains('e'));
    EXPECT_NEAR(col->nText.section('*', 0, 0).toDouble() / 1.985e17, 1, 1e-3);
    EXPECT_EQ(row(b, "Column"), "radius 14.43 mm (0.2 a)");
    EXPECT_TRUE(row(b, "Profile").contains("N0 = 1.985e17 m^-3"));
    // The radius never falls below two grid steps.
    const Build small = build("pl_column", {{"r", 0.05}});
    // A radius of r = 0.05 is floored at two steps, 3.607 mm.
    EXPECT_GE(shape(small.project, "plasma column")->r2, 2 * 1.8035 - 1e-12);
}

TEST(Media, CylinderRowsAreTheMieSeries)
{
    const Language en(true);
    const Build b = build("rcs_cylinder");
    const quz::Project& p = b.project;
    const quz::Shape* body = shape(p, "cylinder");
    // The body sits at the centre of the 489 mm box with radius 20 mm, so ka = 2π·20/149.9 = 0.838
    // at 2 GHz and 3.35 at 8 GHz.
    EXPECT_NEAR(body->center.x(), 244.5, 1e-9);
    EXPECT_NEAR(body->r2, 20, 1e-12);
    // The ref variant turns the body off, and the second variant keeps every shape.
    ASSERT_EQ(p.variants.size(), 2);
    EXPECT_EQ(p.variants[0].suffix, "ref");
    EXPECT_EQ(p.variants[0].disabled, QList<int>{body->id});
    EXPECT_TRUE(p.variants[1].disabled.isEmpty());
    EXPECT_EQ(p.ports[0].mode, quz::PlaneWave);
    // The plane wave spans 9..480, six steps of 1.5 in from each side.
    EXPECT_NEAR(p.ports[0].from, 9, 1e-9);
    EXPECT_NEAR(p.ports[0].to, 480, 1e-9);
    EXPECT_EQ(row(b, "Cylinder"), "radius 20 mm, ka = 0.838 ... 3.35");
    // The row prints sigma through num with 4 digits, and its level in dB·m as
    // 10·log10(sigma/1000), with sigma taken in mm.
    const double sigma = rf::cylinderEchoWidth(20, 5, true);
    EXPECT_EQ(row(b, "Mie series (E along the axis), 5 GHz"),
              QStringLiteral("sigma = %1 mm (%2 dB*m)").arg(kit::num(sigma, 4), kit::num(10 * std::log10(sigma / 1000), 3)));
    // Large ka: the echo width tends to the optical limit pi a.
    EXPECT_NEAR(rf::cylinderEchoWidth(20, 60, true) / (3.141592653589793 * 20), 1, 0.1);
    // A small radius sets the grid.
    EXPECT_NEAR(build("rcs_cylinder", {{"r", 2}}).project.delta, 0.25, 1e-12);
    // A band reversed to one frequency still gives the three theory rows.
    const Build one = build("rcs_cylinder", {{"flo", 6}, {"fhi", 4}});
    EXPECT_EQ(one.project.freqs, QList<double>{6});
    EXPECT_NE(row(one, "Mie series (E along the axis), 5 GHz").left(1), "<");
}

TEST(Media, CoatedCylinderHasThreeVariants)
{
    const Language en(true);
    const Build b = build("rcs_coated");
    const quz::Project& p = b.project;
    const quz::Shape* metal = shape(p, "cylinder");
    const quz::Shape* ring = shape(p, "plasma sheath");
    // The sheath is a ring from 20 to 30 mm around the metal cylinder at the box centre 255. It is
    // a dielectric whose plasma density matches fp = 4 GHz.
    EXPECT_NEAR(ring->center.x(), 255, 1e-9);
    EXPECT_NEAR(ring->r1, 20, 1e-12);
    EXPECT_NEAR(ring->r2, 30, 1e-12);
    EXPECT_EQ(ring->material, quz::Dielectric);
    EXPECT_NEAR(ring->plasma.n / 1.985e17, 1, 1e-3);
    // Variant 1 holds neither body, variant 2 the bare cylinder, and variant 3 the coated one.
    ASSERT_EQ(p.variants.size(), 3);
    EXPECT_EQ(p.variants[0].disabled, (QList<int>{metal->id, ring->id}));
    EXPECT_EQ(p.variants[1].disabled, QList<int>{ring->id});
    EXPECT_EQ(p.variants[2].suffix, "plasma");
    EXPECT_EQ(row(b, "Plasma"), "fp = 4 GHz, N = 1.985e17 m^-3");
    // The kernels' shunt nodes compute the field along the axis: the rows hold that series, whose exact values
    // for a = 20 mm are 79.166 mm at 2 GHz and 65.388 mm at 8 GHz (across the axis: 76.386 and 66.706).
    EXPECT_EQ(row(b, "Bare cylinder, Mie series (E along the axis), 2 GHz"), "sigma = 79.17 mm");
    EXPECT_EQ(row(b, "Bare cylinder, Mie series (E along the axis), 8 GHz"), "sigma = 65.39 mm");
    // No row or note may describe the field across the axis.
    for (const Row& r : b.rows)
        EXPECT_FALSE(r.label.contains("perpendicular") || r.value.contains("in the plane")) << r.label.toStdString();
    EXPECT_FALSE(b.notes.join(' ').contains("in the plane"));
    // A 1 mm sheath sets the grid to 0.25.
    EXPECT_NEAR(build("rcs_coated", {{"t", 1}}).project.delta, 0.25, 1e-12);
}

TEST(Media, StripTurnsThroughItsAnglesWithAReferenceStep)
{
    const Language en(true);
    const Build b = build("rcs_strip");
    const quz::Project& p = b.project;
    const quz::Shape* strip = shape(p, "strip");
    // The strip lies at x 180 from y 120.04 to 239.96, about two wavelengths at 5 GHz. It turns
    // about the automatic pivot at the box centre, (180, 180).
    ASSERT_EQ(strip->points.size(), 2);
    EXPECT_NEAR(strip->points[0].x(), 180, 1e-9);
    EXPECT_NEAR(strip->points[0].y(), 120.04, 0.01);
    EXPECT_NEAR(strip->points[1].y(), 239.96, 0.01);
    EXPECT_TRUE(p.sweep && p.sweepReference && p.pivotAuto);
    EXPECT_EQ(p.sweepShapes, QList<int>{strip->id});
    EXPECT_EQ(p.pivot, QPointF(180, 180));
    // Angles 0..180 in steps of 5 give 37 angles, and with the reference step that makes 38 steps.
    EXPECT_EQ(p.sweepAngles.size(), 37);
    EXPECT_EQ(p.sweepAngles.last(), 180);
    EXPECT_EQ(row(b, "Angles"), "0...180 deg in steps of 5 deg, 38 steps");
    // 1507 mm is 1.507 m, and 10·log10(1.507) = 1.78 dB·m.
    EXPECT_EQ(row(b, "Phys. optics, rotation 0 deg"), "sigma = 1507 mm (1.78 dB*m)");
    EXPECT_TRUE(row(b, "Phys. optics, rotation 30 deg").endsWith("(-120 dB*m)"));
    EXPECT_FALSE(row(b, "Phys. optics, rotation 30 deg").contains("0.0000000"));  // no string of zeros at the null
    // A step of 7 stops at 175, since 182 would pass 180, giving 26 angles. A step of 45 gives
    // 0..180 in 5 angles, and a step of 2 gives 91. Each adds one reference step, and the last
    // note names the per-angle files.
    struct Steps {
        double step;
        int angles;
        double last;
    };
    for (const Steps& s : {Steps{7, 26, 175}, Steps{45, 5, 180}, Steps{2, 91, 180}}) {
        const Build made = build("rcs_strip", {{"step", s.step}});
        const quz::Project& q = made.project;
        EXPECT_TRUE(made.notes.last().contains(QStringLiteral("strip_a0.s, strip_a%1.s, ...").arg(s.step)));
        EXPECT_EQ(q.sweepAngles.size(), s.angles) << s.step;
        EXPECT_EQ(q.sweepAngles.last(), s.last) << s.step;
        EXPECT_EQ(q.stepCount(), s.angles + 1) << s.step;
    }
}

TEST(Media, AirfoilIsAClosedNacaProfile)
{
    const Language en(true);
    const Build b = build("rcs_airfoil");
    const quz::Shape* wing = shape(b.project, "airfoil");
    // The 48 points run from the leading edge at index 0 (x 120.062) to the trailing edge at index
    // 24 (x 299.938), on the axis y = 210. The chord of 179.876 mm is three wavelengths at 5 GHz.
    ASSERT_EQ(wing->points.size(), 48);
    EXPECT_NEAR(wing->points[0].x(), 120.062, 1e-3);
    EXPECT_NEAR(wing->points[0].y(), 210, 1e-9);
    EXPECT_NEAR(wing->points[24].x(), 299.938, 1e-3);
    EXPECT_NEAR(wing->points[24].y(), 210, 1e-9);
    double top = 0;
    int at = 0;
    for (int i = 0; i < wing->points.size(); ++i)
        if (wing->points[i].y() - 210 > top) {
            top = wing->points[i].y() - 210;
            at = i;
        }
    // The half thickness is 0.06 of the chord, 10.79 mm, and peaks near 31 % of the chord.
    EXPECT_NEAR(top, 10.79, 0.02);
    EXPECT_NEAR((wing->points[at].x() - 120.062) / 179.876, 0.31, 0.03);
    EXPECT_EQ(b.project.description, "RCS of airfoil NACA 0012 with chord 179.9 mm at 5 GHz: rotation by steps.");
    EXPECT_EQ(row(b, "Airfoil"), "NACA 0012, chord 179.9 mm (3 lambda)");
    // t = 6 with c = 1 gives NACA 0006 on a one-wavelength chord.
    const Build thin = build("rcs_airfoil", {{"t", 6}, {"c", 1}});
    EXPECT_TRUE(row(thin, "Airfoil").startsWith("NACA 0006"));
    // The thickness 0.06 lambda over six cells sets the grid: 0.01 lambda taken down to the series.
    EXPECT_NEAR(thin.project.delta, kit::chooseDelta(1e9, 0.01 * rf::lambda0(5), 1, 1), 1e-12);
    EXPECT_LT(thin.project.delta, rf::lambda0(5) / 30);
}

// Texts promise only what the build makes: the open-space tail names a variant only where
// the task has variants, and the swept bodies name the files the writer gives each angle.
TEST(Media, TextsDescribeWhatTheTaskHolds)
{
    const Language en(true);
    for (const QString& id : kIds) {
        const Sample* s = find(id);
        const Build b = make(*s, {});
        // Here a task counts as having variants when its first variant is titled "no object".
        const bool variants = !b.project.variants.isEmpty() && b.project.variants[0].title == "no object";
        EXPECT_EQ(s->description.contains("The first variant computes the same scene"),
                  variants && id.startsWith("rcs_"))
            << id.toStdString();
        // Every sweep task mentions its first step in the description, and its last note names
        // both the _a0 and the _ref S files.
        EXPECT_EQ(s->description.contains("The first step computes the same scene"), b.project.sweep)
            << id.toStdString();
        // Only med_slab and med_grad mention magnetic walls.
        EXPECT_EQ(s->description.contains("magnetic walls"), id == "med_slab" || id == "med_grad");
        EXPECT_FALSE(s->description.contains("labelled as 360"));
        for (const QString& note : b.notes)
            EXPECT_FALSE(note.contains("horizontal axis will show the angle")) << id.toStdString();
        if (b.project.sweep) {
            EXPECT_TRUE(b.notes.last().contains(b.project.name + "_a0.s")) << id.toStdString();
            EXPECT_TRUE(b.notes.last().contains(b.project.name + "_ref.s")) << id.toStdString();
        }
    }
}

// Every sample at its defaults and at each parameter's ends: a task the writer and the kernels take.
TEST(Media, EveryParameterRangeGivesASoundTask)
{
    for (bool english : {true, false}) {
        const Language lang(english);
        for (const QString& id : kIds) {
            const Sample* s = find(id);
            ASSERT_NE(s, nullptr);
            // The sets are the defaults, then each parameter alone at its minimum and at its
            // maximum with the rest at defaults: two sets per parameter plus one.
            QList<Values> sets = {{}};
            for (const Param& p : s->params)
                sets << Values{{p.key, p.minimum}} << Values{{p.key, p.maximum}};
            for (const Values& v : sets) {
                // The trace names the sample and its one changed value, or "defaults".
                const QString where = id + ' ' + (v.isEmpty() ? QStringLiteral("defaults") : v.keys().first() + '=' +
                                                                                             QString::number(v.begin().value()));
                SCOPED_TRACE(where.toStdString());
                const Build b = make(*s, v);
                const quz::Project& p = b.project;
                const quz::Box& box = p.box;
                const double tol = 1e-6;
                // Every shape's bounding box must lie inside the domain, within 1e-6.
                for (const quz::Shape& sh : p.shapes) {
                    double x0, x1, y0, y1;
                    sh.bounds(&x0, &x1, &y0, &y1);
                    EXPECT_TRUE(x0 >= box.xMin - tol && x1 <= box.xMax + tol && y0 >= box.yMin - tol &&
                                y1 <= box.yMax + tol)
                        << sh.name.toStdString();
                }
                for (const quz::Port& port : p.ports) {
                    // Left and right ports run along y, the others along x. Each must have from <
                    // to and stay within that side.
                    const bool vertical = port.side == quz::Left || port.side == quz::Right;
                    EXPECT_LT(port.from, port.to);
                    EXPECT_GE(port.from, (vertical ? box.yMin : box.xMin) - tol);
                    EXPECT_LE(port.to, (vertical ? box.yMax : box.xMax) + tol);
                }
                QList<int> ids;
                for (const quz::Shape& sh : p.shapes)
                    ids << sh.id;
                for (const quz::Port& port : p.ports)
                    ids << port.id;
                std::sort(ids.begin(), ids.end());  // the scattering scenes make their port before the body
                // After sorting, the shape and port ids together must be exactly 1..n, with no gap
                // and no duplicate.
                for (int i = 0; i < ids.size(); ++i)
                    EXPECT_EQ(ids[i], i + 1);
                QSet<int> shapeIds;
                for (const quz::Shape& sh : p.shapes)
                    shapeIds.insert(sh.id);
                // Variants and the sweep may name only ids of shapes that exist.
                for (const quz::Variant& var : p.variants)
                    for (int d : var.disabled)
                        EXPECT_TRUE(shapeIds.contains(d));
                for (int d : p.sweepShapes)
                    EXPECT_TRUE(shapeIds.contains(d));
                // A swept body stays inside the absorber frame at every angle.
                if (p.sweep) {
                    // reach is the distance from the pivot to the farthest point of any swept
                    // shape, and shapes without points add nothing. It must stay below half the
                    // box width less five steps.
                    double reach = 0;
                    for (const quz::Shape& sh : p.shapes)
                        if (p.sweepShapes.contains(sh.id))
                            for (const QPointF& q : sh.points)
                                reach = std::max(reach, std::hypot(q.x() - p.pivot.x(), q.y() - p.pivot.y()));
                    EXPECT_LT(reach, box.xMax / 2 - 5 * p.delta);
                }
                // The S window must have positive length and lie inside the run. When a pattern is
                // asked for, so must the pattern window.
                EXPECT_GT(p.sTMin, 0);
                EXPECT_LT(p.sTMin, p.sTMax);
                EXPECT_LE(p.sTMax, p.time);
                if (p.pattern) {
                    EXPECT_LT(p.patternTMin, p.patternTMax);
                    EXPECT_LE(p.patternTMax, p.time);
                }
                // The build may have at most 99 frequencies, no "nan" or "inf" in its row values,
                // and no validation errors.
                EXPECT_LE(p.freqs.size(), 99);
                for (const Row& r : b.rows) {
                    EXPECT_FALSE(r.value.contains("nan") || r.value.contains("inf")) << r.value.toStdString();
                }
                const quz::Diagnostics d = quz::validate(p);
                EXPECT_TRUE(d.errors.isEmpty()) << d.errors.join('\n').toStdString();
            }
        }
    }
}

// The files the texts name are the ones the written task makes.
TEST(Media, PromisedFilesAreTheWrittenOnes)
{
    const Language en(true);
    // Joins every emitted chunk's text and include into one string.
    const auto text = [](const Build& b) {
        QString all;
        for (const quz::TaskChunk& c : quz::emitChunks(b.project))
            all += c.text + c.include;
        return all;
    };
    // The profile is saved in the first written step of the variant that holds it.
    const QString grad = text(build("med_grad"));
    // RECT_STAT [grad] must come after the smooth-profile variant's first #STEP. Between it and
    // the next #END_STEP, exactly one SMATRIX grad_taper; line must appear.
    const int saved = grad.indexOf("RECT_STAT [grad]");
    ASSERT_GE(saved, 0);
    EXPECT_GT(saved, grad.indexOf("! variant: smooth profile\n#STEP"));
    EXPECT_EQ(grad.mid(saved).section("#END_STEP", 0, 0).count("SMATRIX grad_taper;"), 1);
    // One S-matrix file per angle and one for the reference step.
    const QString strip = text(build("rcs_strip"));
    // The strip task writes the reference S file strip_ref and one line for each angle, such as
    // strip_a5 for 5 degrees.
    EXPECT_TRUE(strip.contains("SMATRIX strip_ref;"));
    EXPECT_TRUE(strip.contains("striprot 0; strip_a0; strip_a0;"));
    EXPECT_TRUE(strip.contains("striprot 5; strip_a5; strip_a5;"));
    // The side file of the permittivity-file sample is written beside the task it is read by.
    const Build file = build("med_eps_file");
    qortest::TempDir dir;
    // writeTask puts lens.eps beside the task and lists it among its files, and the task text
    // names both FILE and lens.
    const quz::WriteResult w = quz::writeTask(dir.path(), file.project, file.files);
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    EXPECT_TRUE(w.files.contains("lens.eps"));
    EXPECT_TRUE(text(file).contains("FILE") && text(file).contains("lens"));
}
