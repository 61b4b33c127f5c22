// The microstrip family: the planar model's shared functions, each builder at its defaults
// against the figures of its design, an invariant sweep over every parameter's extremes,
// and tasks computed by the kernel: a uniform line, which must be matched, an open end, a
// coupler and a closed cavity against what they must do, and others against their own
// summary rows.
#include "catalogue.h"
#include "emit.h"
#include "kit.h"
#include "msp.h"
#include "rf.h"
#include "samples_fixtures.h"
#include "standards.h"
#include "test_folders.h"
#include "validate.h"

#include <QDir>
#include <QRectF>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quz::samples;
using samplestest::Language;

namespace {

Build buildOf(const QString& id, const Values& values = {})
{
    const Sample* s = find(id);
    if (!s)
        ADD_FAILURE() << "no sample " << id.toStdString();
    return s ? make(*s, values) : Build{};
}

QString rowValue(const Build& b, const QString& label)
{
    for (const Row& r : b.rows)
        if (r.label == label)
            return r.value;
    return QStringLiteral("<no row %1>").arg(label);
}

double numberAfter(const QString& text, const QString& marker)
{
    const int at = text.indexOf(marker);
    return at < 0 ? NAN : text.mid(at + marker.size()).section(' ', 0, 0).toDouble();
}

const quz::Shape* shapeNamed(const quz::Project& p, const QString& name)
{
    for (const quz::Shape& s : p.shapes)
        if (s.name == name)
            return &s;
    return nullptr;
}

}  // namespace

TEST(MicrostripModel, BoardReadsTheTableByTruncatedIndexAndOwnThickness)
{
    const QList<Substrate>& table = substrates();
    ASSERT_GE(table.size(), 3);
    EXPECT_EQ(msp::board({{"sub", 2.7}}).name, table[2].name);
    EXPECT_EQ(msp::board({{"sub", 20}}).name, table.last().name);
    EXPECT_EQ(msp::board({{"sub", -1}}).name, table[0].name);
    EXPECT_DOUBLE_EQ(msp::board({}).h, 1.5);
    EXPECT_DOUBLE_EQ(msp::board({{"h", 0.8}}).h, 0.8);
    EXPECT_DOUBLE_EQ(msp::board({{"h", 0.8}}).hTable, 1.5);
    const Language en(true);
    const QList<Row> rows = msp::boardRows(msp::board({}));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value, "FR-4: eps = 4.4, h = 1.5 mm");
}

// The default line of the family: 50 Ohm on FR-4; the planar channel has the strip's
// impedance as a parallel-plate line of height h.
TEST(MicrostripModel, FiftyOhmLineOnTheDefaultBoard)
{
    const msp::Line l = msp::line(msp::board({}), 50);
    EXPECT_NEAR(l.w, 2.890, 0.001);
    EXPECT_NEAR(l.epsEff, 3.332, 0.001);
    EXPECT_NEAR(l.wEff, 6.191, 0.001);
    EXPECT_NEAR(376.730313668 * 1.5 / (l.wEff * std::sqrt(l.epsEff)), 50, 1e-9);
    const double lg = msp::lambdaG(l, 3);
    EXPECT_NEAR(lg, 54.74, 0.01);
    const double d = kit::chooseDelta(lg, l.wEff, 20, 10);
    EXPECT_DOUBLE_EQ(d, 0.6);
    EXPECT_NEAR(kit::deltaFitting(l.wEff, d), 0.56284, 1e-6);
    const Language en(true);
    EXPECT_EQ(msp::lineRow("L", l, 3).value, "w = 2.89 mm, eps_eff = 3.33, W_eff = 6.19 mm, lambda_g = 54.74 mm at 3 GHz");
    const QList<QPointF> s = msp::seg({0, 0}, {10, 4});
    EXPECT_EQ(s, (QList<QPointF>{{0, 0}, {5, 2}, {10, 4}}));
    const Param corr = msp::corrParam(17);
    EXPECT_EQ(corr.decimals, 0);
    EXPECT_EQ(corr.minimum, -40);
    EXPECT_EQ(corr.maximum, 40);
}

// A wall line fills its own grid row and the one above it, so a channel between wall lines
// n + 1 steps apart is n steps wide; a port spans it from wall to wall. The lines of a
// circuit of several widths are whole channels of the step chosen for them, and the rows give
// the impedance of what was built.
TEST(MicrostripModel, ChannelsAreWholeStepsAndTheRowsNameWhatWasBuilt)
{
    const msp::Board fr4 = msp::board({});
    const msp::Line l50 = msp::line(fr4, 50), l100 = msp::line(fr4, 100), l70 = msp::line(fr4, 70.71);
    const double d = msp::stepFor({l50, l100, l70}, 0.3);
    EXPECT_LE(d, 0.3);
    for (const msp::Line& l : {l50, l100, l70}) {
        const msp::Line g = msp::onGrid(l, d);
        EXPECT_NEAR(g.wGrid, g.cells * d, 1e-12);
        EXPECT_NEAR(g.wGrid / l.wEff, 1, 0.02);
        EXPECT_NEAR(376.730313668 * fr4.h / (g.wGrid * std::sqrt(g.epsEff)), g.zGrid, 1e-9);
        const msp::Walls w = msp::across(g, 10 * d, d);
        EXPECT_NEAR(w.hi - w.lo, (g.cells + 1) * d, 1e-12);
        EXPECT_NEAR(std::remainder(w.lo, d), 0, 1e-9);  // on a grid line
    }
    // A coarse step rounds a narrow channel to two steps at least.
    EXPECT_EQ(msp::onGrid(l100, 10).cells, 2);

    const Language en(true);
    const Build qwt = buildOf("ms_qwt");
    const quz::Project& p = qwt.project;
    ASSERT_EQ(p.ports.size(), 2);
    for (const auto& [port, label] : {std::pair{0, "Line 50 Ohm"}, std::pair{1, "Line 100 Ohm"}}) {
        const int cells = rowValue(qwt, label).section("built channel ", 1).section(' ', 0, 0).toInt();
        EXPECT_GT(cells, 9) << label;
        EXPECT_NEAR((p.ports[port].to - p.ports[port].from) / p.delta, cells, 1e-6) << label;
    }
}

// A rectangle gives its border nodes half weight and its corners a quarter, and a wall fills
// the row above (column right of) its line: the fillings of a line with a stub, carried past
// their walls, give every node of both channels its whole filling, the wall nodes on the top
// and right included, and no node more.
TEST(MicrostripModel, FillingsCarryEveryChannelNodeWhole)
{
    const Language en(true);
    kit::Builder b("fill");
    b.project.delta = 1;
    b.project.box = {0, 10, 0, 12};
    // Walls on the lines y = 0 and y = 4 (the line), x = 4, x = 7 and y = 8 (the stub).
    msp::fill(b, {{"line", 2, 0, 10, 0, 4}, {"stub", 2, 4, 7, 4, 8}});
    double w[11][13] = {};
    for (const quz::Shape& sh : b.project.shapes) {
        ASSERT_EQ(sh.material, quz::Dielectric);
        for (int i = int(std::lround(sh.x1)); i <= int(std::lround(sh.x2)); ++i)
            for (int j = int(std::lround(sh.y1)); j <= int(std::lround(sh.y2)); ++j)
                w[i][j] += (i == std::lround(sh.x1) || i == std::lround(sh.x2) ? 0.5 : 1)
                           * (j == std::lround(sh.y1) || j == std::lround(sh.y2) ? 0.5 : 1);
    }
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 12; ++j) {
            SCOPED_TRACE(testing::Message() << i << ", " << j);
            EXPECT_LE(w[i][j], 1 + 1e-12);
            const bool line = i > 0 && i < 10 && j >= 1 && j <= 4;  // the port columns aside
            const bool stub = i >= 5 && i <= 7 && j >= 4 && j <= 8;
            if (line || stub)
                EXPECT_NEAR(w[i][j], 1, 1e-12);
        }
    // The stub reaches past its open end, a strip carries it past its right wall, and strips
    // carry the line's top on beside the stub.
    const QList<QPair<QString, QRectF>> want{{"line", {0, 0, 10, 4}},
                                             {"line, edge", {0, 4, 4, 1}},
                                             {"line, edge", {8, 4, 2, 1}},
                                             {"stub", {4, 4, 3, 5}},
                                             {"stub, edge", {7, 4, 1, 5}}};
    ASSERT_EQ(b.project.shapes.size(), want.size());
    for (int k = 0; k < want.size(); ++k) {
        const quz::Shape& sh = b.project.shapes[k];
        EXPECT_EQ(sh.name, want[k].first) << k;
        EXPECT_EQ(QRectF(sh.x1, sh.y1, sh.x2 - sh.x1, sh.y2 - sh.y1), want[k].second) << k;
    }
}

TEST(MicrostripFamily, SectionListsTheFourteenSamplesInOrderInBothLanguages)
{
    const QStringList ids{"ms_line", "ms_stub", "ms_lpf", "ms_branchline", "ms_qwt", "ms_bend", "ms_tee",
                         "ms_load", "ms_openend", "ms_tdr", "ms_delay", "ms_taper", "ms_patch", "ms_bsf"};
    for (bool english : {true, false}) {
        const Language lang(english);
        QStringList got;
        for (const Sample* s : inSection("microstrip")) {
            got << s->id;
            EXPECT_EQ(s->kernel, 0);
            EXPECT_TRUE(s->description.endsWith(msp::planarNote()));
            EXPECT_TRUE(s->source.endsWith(msp::source()));
            ASSERT_GE(s->params.size(), 2);
            EXPECT_EQ(s->params[0].key, "sub");
            EXPECT_EQ(s->params[1].key, "h");
            const Build b = make(*s, {});
            EXPECT_FALSE(b.project.description.isEmpty());
            ASSERT_FALSE(b.rows.isEmpty());
            EXPECT_EQ(b.rows[0].label, english ? "Substrate" : "Подложка");
        }
        EXPECT_EQ(got, ids);
    }
}

// Each builder at its defaults against the figures of its design.
TEST(MicrostripFamily, BuildersAtDefaultsGiveTheirDesignFigures)
{
    struct Case {
        const char* id;
        double delta, xMax, yMax, f1, f2;
        int nFreq;
        double time;
        int ports;
        QList<QPair<QString, QString>> rows;
    };
    const Language en(true);
    const double d = 0.56284;
    const QList<Case> cases{
        {"ms_line", d, 109.7538, 6.191 + 7 * d, 1.8, 4.8, 21, 15, 2,
         {{"Synthesis check", "Z0(w) = 50 Ohm"}, {"Length", "109.8 mm (2 lambda_g)"}}},
        {"ms_stub", d, 2 * (97 + 6) * d, 6.191 + 7 * d + 23 * d, 1.5, 4.5, 41, 20, 2,
         {{"Stub", "12.95 mm from the line edge (lambda_g/4 from the axis, correction 17 %)"}}},
        {"ms_lpf", 0.360054, 115.2173, 17.2826, 0.4, 4, 37, 20, 2,
         {{"Element 1 (20 Ohm)", "g = 0.618, length 2.52 mm, channel 14.76 mm, Z0 = 19.82 Ohm"},
          {"Element 2 (100 Ohm)", "g = 1.618, length 9.721 mm, channel 3.24 mm, Z0 = 100 Ohm"},
          {"Element 3 (20 Ohm)", "g = 2, length 8.641 mm, channel 14.76 mm, Z0 = 19.82 Ohm"},
          {"Expected", "|S21| = -3 dB at 2 GHz"},
          {"Length correction", "-12 %"}}},
        {"ms_branchline", d, 77.6719, 28.142, 1.8, 4.2, 21, 20, 4,
         {{"Arms 35.4 Ohm (Z0/sqrt(2))",
           "w = 4.92 mm, eps_eff = 3.49, W_eff = 8.56 mm, lambda_g = 53.51 mm at 3 GHz; built channel 15 steps = "
           "8.443 mm, Z0 = 35.84 Ohm"},
          {"Ring between axes", "15.76 mm x 15.76 mm"},
          {"Length correction", "16 %"}}},
        // The step fits the 100 Ohm channel to 11 steps; 50 and 70.7 Ohm round to 21 and 15.
        {"ms_qwt", 0.29459, 126.3791, 8.2485, 1.2, 4.8, 25, 15, 2,
         {{"Line 50 Ohm",
           "w = 2.89 mm, eps_eff = 3.33, W_eff = 6.19 mm, lambda_g = 54.74 mm at 3 GHz; built channel 21 steps = "
           "6.186 mm, Z0 = 50.04 Ohm"},
          {"Transmission-line theory, 1.5 GHz", "|S11| = -12.4 dB"},
          {"Transmission-line theory, 3 GHz", "|S11| = -36.2 dB"},
          {"Transmission-line theory, 4.5 GHz", "|S11| = -12.2 dB"},
          {"Band for |S11| < -20 dB", "36 % of f0"},
          {"Without transformer", "|S11| = -9.6 dB"},
          {"Transformer length", "14.14 mm (correction 0 %)"}}},
        {"ms_bend", d, 63.0381, 63.0381, 1.8, 4.8, 21, 15, 2,
         {{"Mitre", "57 % of the channel width, i.e. 3.377 mm"}}},
        {"ms_tee", 0.29459, 112.2388, 64.8098, 1.8, 4.2, 21, 25, 3,
         {{"DC matching", "two arms of 100 Ohm in parallel = 50 Ohm (input 50 Ohm)"}}},
        {"ms_load", d, 109.7538, 10.1311, 1.5, 4.5, 21, 20, 1,
         {{"Absorber", "1 layers of 0.5628 mm at the domain edge (x from 109.8 mm to 109.8 mm)"}}},
        {"ms_openend", d, 56.284, 10.1311, 1.5, 4.5, 21, 15, 1,
         {{"Length to the end", "54.6 mm (0.997 wavelengths in the line)"},
          {"S11 phase by transmission-line theory", "-358.1 deg. at f0 (ideal open circuit)"},
          {"Edge extension (Hammerstad)", "0.5833 mm: this is what the planar model does NOT take into account"}}},
        {"ms_tdr", 0.29459, 336.1272, 8.2485, 0.9684, 0.9684, 1, 15, 2,
         {{"Reflection from the step", "Gamma = 0.333 (-9.6 dB)"},
          {"Pulse duration", "tau = 0.2498 ns, band up to about 1.937 GHz"},
          {"What to look at", "in the file mstdr.t: the incident pulse, then the reflected one after 1.998 ns"}}},
        {"ms_delay", d, 109.7538, 37.1474, 0.9273, 0.9273, 1, 10, 2,
         {{"Pulse duration", "tau = 0.2609 ns"}}},
        {"ms_taper", 0.29459, 109.5875, 8.2485, 0.9, 6, 35, 15, 2,
         {{"Taper theory, 1.5 GHz", "|S11| = -31.6 dB (the steps as built; a smooth exponential taper -69.8 dB)"},
          {"Taper theory, 3 GHz", "|S11| = -29.4 dB (the steps as built; a smooth exponential taper -69.8 dB)"},
          {"Taper theory, 6 GHz", "|S11| = -27.8 dB (the steps as built; a smooth exponential taper -69.8 dB)"},
          {"Without taper", "|S11| = -9.6 dB"}}},
        {"ms_patch", 0.5, 118, 80.5, 2.1, 3.9, 25, 0, 1,
         {{"Resonance from the grid dimensions", "2.98 GHz"},
          {"Snapped to the grid", "25 mm x 30 mm with step 0.5 mm: the resonance is computed from THESE dimensions"}}},
        {"ms_bsf", 0.348395, 114.2736, 21.6005, 1.5, 4.5, 41, 25, 2,
         {{"Stubs", "3, spacing between axes 16.03 mm, length from the line edge 12.89 mm"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Build b = buildOf(c.id);
        const quz::Project& p = b.project;
        EXPECT_NEAR(p.delta, c.delta, 1e-6);
        EXPECT_NEAR(p.box.xMax, c.xMax, 6e-3);
        EXPECT_NEAR(p.box.yMax, c.yMax, 6e-3);
        ASSERT_EQ(p.freqs.size(), c.nFreq);
        EXPECT_NEAR(p.freqs.first(), c.f1, 1e-4);
        EXPECT_NEAR(p.freqs.last(), c.f2, 1e-4);
        if (c.time > 0) {
            EXPECT_DOUBLE_EQ(p.time, c.time);
            EXPECT_DOUBLE_EQ(p.sTMax, c.time);
        }
        EXPECT_FALSE(p.pattern);
        ASSERT_EQ(p.ports.size(), c.ports);
        for (const quz::Port& port : p.ports) {
            EXPECT_EQ(port.mode, quz::PlaneWave);
            EXPECT_FALSE(port.epsAuto);
            EXPECT_EQ(port.active, port.id == p.ports[0].id);
        }
        EXPECT_EQ(b.rows.first().label, "Substrate");
        for (const auto& r : c.rows)
            EXPECT_EQ(rowValue(b, r.first).toStdString(), r.second.toStdString()) << r.first.toStdString();
    }
}

TEST(MicrostripFamily, LowPassChebyshevLengthsAndEvenOrderEndsWithAnInductance)
{
    const Language en(true);
    const Build cheb = buildOf("ms_lpf", {{"type", 1}});
    EXPECT_NEAR(cheb.project.box.xMax, 117.01755, 1e-6);
    EXPECT_EQ(rowValue(cheb, "Element 1 (20 Ohm)").toStdString(),
              "g = 1.147, length 5.041 mm, channel 14.76 mm, Z0 = 19.82 Ohm");
    EXPECT_EQ(rowValue(cheb, "Element 2 (100 Ohm)").toStdString(),
              "g = 1.371, length 8.281 mm, channel 3.24 mm, Z0 = 100 Ohm");
    const Build even = buildOf("ms_lpf", {{"order", 4}});
    QStringList sections;  // the fillings of the chain, without the strips along their walls
    for (const quz::Shape& sh : even.project.shapes)
        if (sh.material == quz::Dielectric && !sh.name.endsWith(", edge"))
            sections << sh.name;
    ASSERT_EQ(sections.size(), 6);
    EXPECT_EQ(sections[4], "inductance 4");
    EXPECT_EQ(sections[5], "feed 2");
    const Build textbook = buildOf("ms_lpf", {{"corr", 0}});
    EXPECT_EQ(rowValue(textbook, "Length correction").toStdString(), "0 %");
}

TEST(MicrostripFamily, QuarterWaveTransformerIsSymmetricInItsImpedances)
{
    const Language en(true);
    const Build a = buildOf("ms_qwt", {{"z1", 50}, {"z2", 100}});
    const Build b = buildOf("ms_qwt", {{"z1", 100}, {"z2", 50}});
    EXPECT_DOUBLE_EQ(a.project.delta, b.project.delta);
    for (const char* label : {"Band for |S11| < -20 dB", "Without transformer", "Transmission-line theory, 1.5 GHz"})
        EXPECT_EQ(rowValue(a, label), rowValue(b, label));
    const Build equal = buildOf("ms_qwt", {{"z1", 70}, {"z2", 70}});
    EXPECT_EQ(rowValue(equal, "Band for |S11| < -20 dB").toStdString(), "200 % of f0");
}

// A stub or a ring that the formulas would draw with no length is lengthened with a note,
// so that the wall never runs through the line and the ring keeps its window.
TEST(MicrostripFamily, StubAndRingTooShortAreMovedIntoRangeWithANote)
{
    const Language en(true);
    const Values thick{{"h", 5}, {"f0", 30}, {"z0", 20}, {"corr", -40}};
    const Build stub = buildOf("ms_stub", thick);
    const quz::Shape* s = shapeNamed(stub.project, "stub");
    ASSERT_NE(s, nullptr);
    // One step of stub, its filling carried one step past the open end.
    EXPECT_NEAR(s->y2 - s->y1, 2 * stub.project.delta, 1e-9);
    EXPECT_GT(s->y1, 0);
    EXPECT_NEAR(s->y2 + 2 * stub.project.delta, stub.project.box.yMax, 1e-9);
    ASSERT_EQ(stub.notes.size(), 3);
    EXPECT_TRUE(stub.notes[2].contains("lengthened"));

    const Build ring = buildOf("ms_branchline", {{"h", 5}, {"f0", 30}, {"corr", -40}});
    const quz::Shape* w = shapeNamed(ring.project, "window in the middle");
    ASSERT_NE(w, nullptr);
    EXPECT_GE(w->x2 - w->x1, ring.project.delta - 1e-9);
    EXPECT_GE(w->y2 - w->y1, ring.project.delta - 1e-9);
    ASSERT_EQ(ring.notes.size(), 3);
    EXPECT_TRUE(ring.notes[2].contains("window"));
    EXPECT_EQ(buildOf("ms_branchline").notes.size(), 2);

    const Build filter = buildOf("ms_bsf", {{"h", 5}, {"f0", 30}, {"z0", 20}, {"corr", -40}, {"stubs", 2}});
    const quz::Project& p = filter.project;
    ASSERT_EQ(filter.notes.size(), 4);
    EXPECT_TRUE(filter.notes[2].contains("apart"));  // stubs wider than their quarter-wave spacing
    EXPECT_TRUE(filter.notes[3].contains("lengthened"));
    for (const char* name : {"stub 1", "stub 2"}) {
        const quz::Shape* st = shapeNamed(p, name);
        ASSERT_NE(st, nullptr);
        EXPECT_NEAR(st->y2 - st->y1, 2 * p.delta, 1e-9);
        EXPECT_NEAR(st->y2 + 2 * p.delta, p.box.yMax, 1e-9);  // the domain top stays above the open ends
    }
}

// Every sample of the family at its defaults, at each parameter's extremes and at every pair of
// extremes, in both languages, builds a task that the designer accepts and the kernel can run:
// shapes and ports inside the domain, no two fillings over each other (stubs, arms and runs
// meet edge to edge at most), ports on one side apart, and no number in the texts that is not
// finite.
TEST(MicrostripFamily, EverySampleAtEveryPairOfExtremesIsASoundTask)
{
    for (bool english : {true, false}) {
        const Language lang(english);
        const QList<const Sample*> family = inSection("microstrip");
        ASSERT_FALSE(family.isEmpty());
        for (const Sample* s : family) {
            QList<QPair<QString, double>> ends;
            for (const Param& p : s->params) {
                const double hi = p.kind == Param::Choice ? p.choices.size() - 1 : p.maximum;
                ends.append({p.key, p.minimum});
                ends.append({p.key, hi});
            }
            QList<QPair<QString, Values>> sets{{"defaults", {}}};
            for (int i = 0; i < ends.size(); ++i) {
                sets.append({QString("%1=%2").arg(ends[i].first).arg(ends[i].second), {{ends[i].first, ends[i].second}}});
                for (int j = i + 1; j < ends.size(); ++j)
                    if (ends[j].first != ends[i].first)
                        sets.append({QString("%1=%2 %3=%4")
                                         .arg(ends[i].first)
                                         .arg(ends[i].second)
                                         .arg(ends[j].first)
                                         .arg(ends[j].second),
                                     {{ends[i].first, ends[i].second}, {ends[j].first, ends[j].second}}});
            }
            for (const auto& set : sets) {
                SCOPED_TRACE((s->id + " " + set.first + (english ? " en" : " ru")).toStdString());
                const Build b = make(*s, set.second);
                const quz::Project& p = b.project;
                const double eps = 1e-6;
                const quz::Box& box = p.box;
                QList<int> ids;
                QList<const quz::Shape*> fillings;
                for (const quz::Shape& sh : p.shapes) {
                    ids << sh.id;
                    double x1, x2, y1, y2;
                    sh.bounds(&x1, &x2, &y1, &y2);
                    ASSERT_GE(x1, box.xMin - eps) << sh.name.toStdString();
                    ASSERT_LE(x2, box.xMax + eps) << sh.name.toStdString();
                    ASSERT_GE(y1, box.yMin - eps) << sh.name.toStdString();
                    ASSERT_LE(y2, box.yMax + eps) << sh.name.toStdString();
                    if (sh.kind == quz::Rect) {
                        ASSERT_LT(x1, x2) << sh.name.toStdString();
                        ASSERT_LT(y1, y2) << sh.name.toStdString();
                    }
                    if (sh.kind == quz::Rect && sh.material == quz::Dielectric)
                        fillings << &sh;
                }
                for (int i = 0; i < fillings.size(); ++i)
                    for (int j = i + 1; j < fillings.size(); ++j) {
                        const quz::Shape& a = *fillings[i];
                        const quz::Shape& c = *fillings[j];
                        const bool apart = a.x2 <= c.x1 + eps || c.x2 <= a.x1 + eps || a.y2 <= c.y1 + eps
                                           || c.y2 <= a.y1 + eps;
                        ASSERT_TRUE(apart) << a.name.toStdString() << " over " << c.name.toStdString();
                    }
                for (const quz::Port& port : p.ports) {
                    ids << port.id;
                    const bool alongY = port.side == quz::Left || port.side == quz::Right;
                    ASSERT_LT(port.from, port.to);
                    ASSERT_GE(port.from, (alongY ? box.yMin : box.xMin) - eps) << port.name.toStdString();
                    ASSERT_LE(port.to, (alongY ? box.yMax : box.xMax) + eps) << port.name.toStdString();
                    for (const quz::Port& other : p.ports) {
                        if (other.id != port.id && other.side == port.side) {
                            ASSERT_TRUE(other.to <= port.from + eps || port.to <= other.from + eps)
                                << port.name.toStdString() << " over " << other.name.toStdString();
                        }
                    }
                }
                std::sort(ids.begin(), ids.end());
                for (int i = 0; i < ids.size(); ++i)
                    ASSERT_EQ(ids[i], i + 1);
                for (int id : p.excitation)
                    EXPECT_GT(p.portOrdinal(id), 0) << id;
                for (const quz::Variant& v : p.variants)
                    for (int id : v.disabled)
                        EXPECT_TRUE(ids.contains(id)) << id;
                EXPECT_GE(p.sTMin, 0);
                EXPECT_LT(p.sTMin, p.sTMax);
                EXPECT_LE(p.sTMax, p.time + eps);
                EXPECT_GE(p.freqs.size(), 1);
                EXPECT_LE(p.freqs.size(), 99);
                QStringList texts{p.description};
                for (const Row& r : b.rows)
                    texts << r.value;
                texts << b.notes;
                static const QRegularExpression notFinite("\\b(nan|inf)\\b",
                                                          QRegularExpression::CaseInsensitiveOption);
                for (const QString& t : texts)
                    ASSERT_FALSE(t.contains(notFinite)) << t.toStdString();
                const quz::Diagnostics diag = quz::validate(p);
                ASSERT_TRUE(diag.ok()) << diag.errors.join("\n").toStdString();
                if (!english)
                    continue;
                // The words that the texts compute must hold for the circuit as built.
                if (s->id == "ms_tee") {
                    const QString dc = rowValue(b, "DC matching");
                    const double parallel = numberAfter(dc, "in parallel = "), input = numberAfter(dc, "(input ");
                    if (std::abs(parallel / input - 1) > 0.05)
                        EXPECT_FALSE(rowValue(b, "Expected").contains("small")) << dc.toStdString();
                }
                if (s->id == "ms_bsf") {
                    EXPECT_FALSE(rowValue(b, "Expected").contains(QRegularExpression("\\b1 stubs")));
                    const double stub = numberAfter(rowValue(b, "Stubs"), "from the line edge ");
                    if (std::abs(stub / p.delta - 1) < 1e-3)  // one grid step, as the row prints it
                        EXPECT_TRUE(b.notes.filter("one grid step").size() + b.notes.filter("one step").size() > 0);
                }
            }
        }
    }
}

namespace {

// Writes the task and runs the H kernel on it in `dir`; false with the log on failure.
bool runKernel(const Build& b, const QTemporaryDir& dir, QString* log)
{
    const quz::WriteResult w = quz::writeTask(dir.path(), b.project, b.files);
    if (!w.ok) {
        *log = w.error;
        return false;
    }
    QProcess run;
    run.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(QOR_BIN_DIR "/lamvex_h"), {dir.filePath(b.project.name + ".quz"), "-Arb"});
    const bool done = run.waitForFinished(120000);
    *log = QString::fromLocal8Bit(run.readAllStandardOutput() + run.readAllStandardError());
    return done && run.exitCode() == 0 && log->contains("RESULT 0");
}

// Runs the task of `b` and reads back its first S-matrix column: per frequency, the
// frequency and the levels in dB (or the phases in degrees). Empty, with a failure recorded,
// when the run fails.
QList<QList<double>> computedLevels(const Build& b, const char* what = "levels")
{
    qortest::TempDir dir;
    QString log;
    if (!runKernel(b, dir, &log)) {
        ADD_FAILURE() << log.toStdString();
        return {};
    }
    QProcess levels;
    levels.start(QStringLiteral(QOR_BIN_DIR "/qor_samples_task"), {what, dir.filePath(b.project.sFile + ".s")});
    levels.waitForFinished(60000);
    QList<QList<double>> rows;
    for (const QString& line : QString::fromLocal8Bit(levels.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        QList<double> row;
        for (const QString& w : line.split(' ', Qt::SkipEmptyParts))
            row << w.toDouble();
        rows << row;
    }
    return rows;
}

bool kernelBuilt()
{
    return QFileInfo(QStringLiteral(QOR_BIN_DIR "/lamvex_h")).isExecutable()
        && QFileInfo(QStringLiteral(QOR_BIN_DIR "/qor_samples_task")).isExecutable();
}

// |S11|^2 + |S21|^2 from the levels in dB: 1 for a two-port without losses.
double powerSum(double s11, double s21)
{
    return std::pow(10, s11 / 10) + std::pow(10, s21 / 10);
}

// The sample at its defaults computed at the frequencies of its theory rows (the label with
// %1 for the GHz): per frequency the row's |S11| and the kernel's |S11| and |S21|, in dB.
struct Compared {
    double theory = NAN, s11 = NAN, s21 = NAN;
};

QList<Compared> againstTheory(const QString& id, const QString& label, const QList<double>& freqs)
{
    const Language en(true);
    Build b = buildOf(id);
    QList<Compared> out;
    for (double f : freqs)
        out.append(Compared{numberAfter(rowValue(b, label.arg(f)), "|S11| = ")});
    b.project.freqs = freqs;
    const QList<QList<double>> rows = computedLevels(b);
    if (rows.size() != freqs.size()) {
        ADD_FAILURE() << id.toStdString() << ": " << rows.size() << " computed frequencies";
        return {};
    }
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].size(), 3);
        out[i].s11 = rows[i].value(1, NAN);
        out[i].s21 = rows[i].value(2, NAN);
    }
    return out;
}

}  // namespace

// A uniform line between two ports of its own impedance is matched, at the low end of the
// sweep (where an aperture that strays from the channel would show as a shunt inductance) as
// well as at the high end: with its filling carried past the walls, no edge row of half
// filling reflects.
TEST(MicrostripKernel, UniformLineIsMatched)
{
    if (!kernelBuilt())
        GTEST_FAIL() << "the kernel is not built";
    Build b = buildOf("ms_line");
    ASSERT_GE(b.project.freqs.size(), 2);
    b.project.freqs = {b.project.freqs.first(), b.project.freqs.last()};
    const QList<QList<double>> rows = computedLevels(b);
    ASSERT_EQ(rows.size(), 2);
    for (const QList<double>& r : rows) {
        ASSERT_EQ(r.size(), 3);
        SCOPED_TRACE(r[0]);
        EXPECT_LT(r[1], -70);
        EXPECT_NEAR(powerSum(r[1], r[2]), 1, 0.0005);
    }
}

// The open end at f0: the magnetic wall reflects everything, at the phase its row gives for an
// ideal open at the drawn wall (an end of half filling acted almost a step short of it).
TEST(MicrostripKernel, OpenEndReflectsAtItsRowPhase)
{
    if (!kernelBuilt())
        GTEST_FAIL() << "the kernel is not built";
    const Language en(true);
    Build b = buildOf("ms_openend");
    const double f0 = 3;
    const double row = numberAfter(rowValue(b, "S11 phase by transmission-line theory"), "");
    b.project.freqs = {f0};
    const QList<QList<double>> level = computedLevels(b), phase = computedLevels(b, "phases");
    ASSERT_EQ(level.size(), 1);
    ASSERT_EQ(phase.size(), 1);
    EXPECT_NEAR(level[0].value(1), 0, 0.001);
    EXPECT_NEAR(std::remainder(phase[0].value(1) - row, 360), 0, 1);
}

// The coupler at f0: the ring the grid builds (its arms as whole channels, the window sized by
// the rectangle's own rule) splits as the transmission-line ring of those channels does, whose
// ports 2 and 3 lie 0.24 dB apart, and port 4 stays isolated.
TEST(MicrostripKernel, BranchLineSplitsEvenlyAtItsFrequency)
{
    if (!kernelBuilt())
        GTEST_FAIL() << "the kernel is not built";
    const Language en(true);
    Build b = buildOf("ms_branchline");
    b.project.freqs = {3};
    const QList<QList<double>> r = computedLevels(b);
    ASSERT_EQ(r.size(), 1);
    ASSERT_EQ(r[0].size(), 5);
    EXPECT_LT(r[0][1], -25);
    EXPECT_NEAR(r[0][2], -3.01, 0.2);
    EXPECT_NEAR(r[0][3], -3.01, 0.2);
    EXPECT_LT(std::abs(r[0][2] - r[0][3]), 0.24);
    EXPECT_LT(r[0][4], -25);
    double power = 0;
    for (int i = 1; i <= 4; ++i)
        power += std::pow(10, r[0][i] / 10);
    EXPECT_NEAR(power, 1, 0.002);
}

// The closed patch cavity loses nothing, neither where the frame once drew power out of the
// feed walls (2.325 GHz) nor at its resonance: every dB that |S11| misses would be a leak.
TEST(MicrostripKernel, ClosedPatchCavityReflectsEverything)
{
    if (!kernelBuilt())
        GTEST_FAIL() << "the kernel is not built";
    Build b = buildOf("ms_patch");
    b.project.freqs = {2.325, 3.0};
    const QList<QList<double>> r = computedLevels(b);
    ASSERT_EQ(r.size(), 2);
    for (const QList<double>& f : r)
        EXPECT_GT(f.value(1), -0.01) << f.value(0);
}


// The transformer at its default geometry, computed at the three frequencies of its theory
// rows (the full sweep of 25 steps takes half a minute): on the transmission-line value for the
// channels the grid built at 0.5 f0 and 1.5 f0, and matched at f0 down to the residual of the
// plane-wave port.
TEST(MicrostripKernel, QuarterWaveTransformerMatchesItsTheoryRows)
{
    if (!kernelBuilt())
        GTEST_FAIL() << "the kernel is not built";
    const QList<Compared> c = againstTheory("ms_qwt", "Transmission-line theory, %1 GHz", {1.5, 3.0, 4.5});
    ASSERT_EQ(c.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        if (i != 1)
            EXPECT_NEAR(c[i].s11, c[i].theory, 0.5);
        else
            EXPECT_LT(c[i].s11, -30);  // matched at f0: only the port's own residual remains
        // Lossless between apertures of 22 and 12 nodes: each port's power counts its own width.
        EXPECT_NEAR(powerSum(c[i].s11, c[i].s21), 1, 0.002);
    }
}

// The taper at its defaults is a cascade of line steps; the kernel follows the line formula
// for the steps as built, far from the smooth taper's zeros, at the three frequencies of its rows.
TEST(MicrostripKernel, SteppedTaperMatchesItsTheoryRows)
{
    if (!kernelBuilt())
        GTEST_FAIL() << "the kernel is not built";
    const QList<Compared> c = againstTheory("ms_taper", "Taper theory, %1 GHz", {1.5, 3.0, 6.0});
    ASSERT_EQ(c.size(), 3);
    for (const Compared& r : c) {
        SCOPED_TRACE(r.theory);
        EXPECT_LT(r.theory, -20);
        EXPECT_NEAR(r.s11, r.theory, 1.5);
        EXPECT_NEAR(powerSum(r.s11, r.s21), 1, 0.002);  // lossless between unequal ports
    }
}

// The meander at its defaults and with the most runs: the video pulse turns every bend and
// reaches port 2 whole, after the delay of the datasheet's row (the bends cut their corners by
// a few percent), and hardly any of it comes back to port 1.
TEST(MicrostripKernel, MeanderBringsThePulseToPortTwoAfterItsDelay)
{
    if (!kernelBuilt())
        GTEST_FAIL() << "the kernel is not built";
    const Language en(true);
    // The share of the delay the bends may cut: more of it with many short runs.
    for (const auto& [v, cut] : {std::pair{Values{}, 0.03}, std::pair{Values{{"runs", 8}, {"run", 0.5}}, 0.1}}) {
        const Build b = buildOf("ms_delay", v);
        SCOPED_TRACE(v.size());
        const double delay = rowValue(b, "Theoretical delay").section(' ', 0, 0).toDouble();
        ASSERT_GT(delay, 0);
        qortest::TempDir dir;
        QString log;
        ASSERT_TRUE(runKernel(b, dir, &log)) << log.toStdString();
        QFile t(dir.filePath(b.project.outFile + ".t"));
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        // Data rows: step, time (s), then per port its block, incident and outgoing wave.
        double tIn = 0, in = 0, tOut = 0, out = 0, back = 0;
        while (!t.atEnd()) {
            const QList<QByteArray> w = t.readLine().simplified().split(' ');
            if (w.size() < 8)
                continue;
            bool ok = false;
            const double time = w[1].toDouble(&ok) * 1e9;
            if (!ok)
                continue;
            if (w[3].toDouble() > in)
                tIn = time, in = w[3].toDouble();
            if (w[7].toDouble() > out)
                tOut = time, out = w[7].toDouble();
            back = std::max(back, std::abs(w[4].toDouble()));
        }
        ASSERT_GT(in, 0.5);
        EXPECT_GT(out / in, 0.95);
        EXPECT_LT(back / in, 0.1);
        EXPECT_LT(tOut - tIn, delay);
        EXPECT_GT(tOut - tIn, (1 - cut) * delay);
    }
}

// The pulse reflectometry task at its defaults: the incident monocycle, then its echo from
// the step after the round-trip time of the rows, with the polarity and size of Gamma.
TEST(MicrostripKernel, PulseReflectometryShowsTheStepWhereItsRowsSay)
{
    if (!QFileInfo(QStringLiteral(QOR_BIN_DIR "/lamvex_h")).isExecutable())
        GTEST_FAIL() << "the kernel is not built";
    const Language en(true);
    const Build b = buildOf("ms_tdr");
    const double gamma = numberAfter(rowValue(b, "Reflection from the step"), "Gamma = ");
    const double roundTrip = rowValue(b, "Round-trip time to the step").section(' ', 0, 0).toDouble();
    ASSERT_NEAR(gamma, 1.0 / 3, 0.02);  // the step as built, close to the design's 50 -> 100 Ohm
    qortest::TempDir dir;
    QString log;
    ASSERT_TRUE(runKernel(b, dir, &log)) << log.toStdString();
    QFile t(dir.filePath(b.project.outFile + ".t"));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    // Data rows begin with a blank: step, time (s), then per port its block, incident and outgoing wave.
    // A monocycle has two lobes of nearly one size, so each pulse is measured peak to peak, its
    // time is the middle of its two peaks, and its polarity is which peak comes first.
    struct Pulse {
        double tMax = 0, max = 0, tMin = 0, min = 0;
        void take(double t, double v)
        {
            if (v > max)
                tMax = t, max = v;
            if (v < min)
                tMin = t, min = v;
        }
    } in, out;
    while (!t.atEnd()) {
        const QByteArray line = t.readLine();
        if (!line.startsWith(' '))
            continue;
        const QList<QByteArray> w = line.simplified().split(' ');
        if (w.size() < 5)
            continue;
        const double time = w[1].toDouble() * 1e9;
        in.take(time, w[3].toDouble());
        out.take(time, w[4].toDouble());
    }
    ASSERT_GT(in.max - in.min, 1.0);
    const double tIn = (in.tMax + in.tMin) / 2, tOut = (out.tMax + out.tMin) / 2;
    EXPECT_NEAR(tOut - tIn, roundTrip, 0.1 * roundTrip);
    EXPECT_EQ(in.tMax < in.tMin, out.tMax < out.tMin);  // a step up keeps the polarity
    EXPECT_NEAR((out.max - out.min) / (in.max - in.min), gamma, 0.01);
}
