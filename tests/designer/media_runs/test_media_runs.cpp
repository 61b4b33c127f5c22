// Media samples as a user saves them from the library, computed by the kernels ("-Arb"), with the
// kernel's S-parameters held against the analytic rows of the sample. A test whose kernel is
// not built fails.
#include "catalogue.h"
#include "kit.h"
#include "rf.h"
#include "test_folders.h"

#include "emit.h"
#include "samples_fixtures.h"
#include "sfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include <cmath>
#include <complex>
#include <cstring>
#include <iostream>

using namespace quz::samples;
using samplestest::Language;

namespace {

using Matrix = std::vector<std::complex<double>>;  // row-major, element (row, column)

// S-matrices of one file by frequency in GHz; empty when the file cannot be read.
QMap<double, Matrix> readS(const QString& path)
{
    QMap<double, Matrix> out;
    S_INDEX* index = nullptr;
    _complex** mat = nullptr;
    FREQUENCY frq{};
    INPUT_DATA* input = nullptr;
    int k = 0;
    if (read_S_matrix(path.toLocal8Bit().constData(), &index, &k, &mat, &frq, &input))
        return out;
    for (int f = 0; f < frq.nf; ++f) {
        Matrix m;
        const int n = input[f].nSize;
        for (int i = 0; i < n * n; ++i)
            m.emplace_back(mat[f][i].x, mat[f][i].y);
        out.insert(std::round(frq.frq_list[f] / 1e6) / 1e3, m);
    }
    Free_S(input, &index, frq.frq_list, &mat, frq.nf, k);
    return out;
}

// Writes the task with its side files, runs the kernel on every task file and reads the named
// S-matrix files back; `folder` receives the names of the files the run left.
QMap<QString, QMap<double, Matrix>> compute(const QString& kernel, const Build& b, const QStringList& sFiles,
                                            QStringList* folder = nullptr)
{
    QMap<QString, QMap<double, Matrix>> out;
    qortest::TempDir dir;
    const quz::WriteResult w = quz::writeTask(dir.path(), b.project, b.files);
    if (!w.ok) {
        ADD_FAILURE() << w.error.toStdString();
        return out;
    }
    for (const quz::TaskChunk& c : quz::emitChunks(b.project)) {
        QElapsedTimer clock;
        clock.start();
        QProcess run;
        run.setWorkingDirectory(dir.path());
        run.start(QStringLiteral(QOR_BIN_DIR "/") + kernel, {dir.filePath(c.name + ".quz"), QStringLiteral("-Arb")});
        if (!run.waitForFinished(120000)) {
            ADD_FAILURE() << kernel.toStdString() << " did not finish " << c.name.toStdString();
            return out;
        }
        const QByteArray log = run.readAllStandardOutput() + run.readAllStandardError();
        EXPECT_EQ(run.exitCode(), 0) << log.toStdString();
        std::cout << "[ kernel   ] " << c.name.toStdString() << ": " << clock.elapsed() << " ms" << std::endl;
    }
    for (const QString& f : sFiles)
        out.insert(f, readS(dir.filePath(f + ".s")));
    if (folder)
        *folder = QDir(dir.path()).entryList(QDir::Files);
    return out;
}

bool built(const char* kernel)
{
    return QFileInfo(QStringLiteral(QOR_BIN_DIR "/") + kernel).isExecutable();
}

Build sample(const char* id, const Values& v = {})
{
    return make(*find(QString::fromLatin1(id)), v);
}

// The level of a "|S11| = x dB" term of a row, as a magnitude.
double magnitudeIn(const QString& rowValue, const char* term)
{
    const int at = rowValue.indexOf(QLatin1String(term));
    return std::pow(10, rowValue.mid(at + int(strlen(term))).section(' ', 0, 0).toDouble() / 20);
}

QString rowValue(const Build& b, const QString& label)
{
    for (const Row& r : b.rows)
        if (r.label == label)
            return r.value;
    ADD_FAILURE() << "no row " << label.toStdString();
    return {};
}

}  // namespace

// |S11| and |S21| of a layer of permittivity eps and thickness t (mm) in a plane-wave channel of
// the H grid with step d (mm): the slab's ABCD matrix with the grid's own wave, cos(beta d) =
// 2 eps cos(theta) - 2 (eps - 1) - 1, theta = omega d / (c sqrt 2), and line admittances in
// proportion to sin(beta d).
std::pair<double, double> gridSlab(double eps, double t, double d, double fGHz)
{
    const double theta = 2 * M_PI * fGHz * d / (299.792458 * std::sqrt(2.0));
    const double b0 = std::acos(2 * std::cos(theta) - 1), b1 = std::acos(2 * eps * std::cos(theta) - 2 * (eps - 1) - 1);
    const double z = std::sin(b0) / std::sin(b1), phase = b1 * t / d;
    const std::complex<double> a = std::cos(phase), b(0, z * std::sin(phase)), c(0, std::sin(phase) / z);
    const std::complex<double> den = 2.0 * a + b + c;
    return {std::abs((b - c) / den), std::abs(2.0 / den)};
}

// The layer at its defaults against the slab on the grid, its exact rows and its transparency
// point, and the empty channel: with apertures on the channel's field rows it reflects nothing,
// and with the layer across the wall rows no power leaks through the walls.
TEST(MediaRuns, DielectricSlabFollowsTheFresnelRows)
{
    if (!built("lamvex_h"))
        GTEST_FAIL() << "lamvex_h is not built";
    const Language en(true);
    Build b = sample("med_slab");
    const double transparent = rowValue(b, "Layer is transparent at").section(' ', 0, 0).toDouble();
    const double f1 = std::round(transparent * 1000) / 1000;
    b.project.freqs = {2, 7, f1, 12};
    const auto s = compute("lamvex_h", b, {"slab"}).value("slab");
    ASSERT_EQ(s.size(), 4);
    const quz::Shape* layer = nullptr;
    for (const quz::Shape& sh : b.project.shapes)
        if (sh.name == "layer")
            layer = &sh;
    ASSERT_TRUE(layer);
    for (double f : b.project.freqs) {
        const Matrix& m = s.value(f);
        ASSERT_EQ(m.size(), 4u) << f;
        const auto [r, t] = gridSlab(layer->eps, layer->x2 - layer->x1, b.project.delta, f);
        EXPECT_NEAR(std::abs(m[0]), r, 0.002) << f;
        EXPECT_NEAR(std::abs(m[2]), t, 0.002) << f;
        EXPECT_NEAR(std::norm(m[0]) + std::norm(m[2]), 1, 0.002) << f;
    }
    for (double f : {2.0, 12.0}) {
        const QString exact = rowValue(b, QStringLiteral("Exact, %1 GHz").arg(kit::num(f, 4)));
        EXPECT_NEAR(std::abs(s.value(f)[0]), magnitudeIn(exact, "|S11| = "), 0.02) << f;
        EXPECT_NEAR(std::abs(s.value(f)[2]), magnitudeIn(exact, "|S21| = "), 0.02) << f;
    }
    EXPECT_LT(std::abs(s.value(f1)[0]), 0.02);

    Build empty = b;
    empty.project.freqs = {2, 12};
    empty.project.shapes.removeIf([](const quz::Shape& sh) { return sh.name == "layer"; });
    const auto channel = compute("lamvex_h", empty, {"slab"}).value("slab");
    ASSERT_EQ(channel.size(), 2);
    EXPECT_TRUE(find(QStringLiteral("med_slab"))->description.contains("reflects nothing measurable (below -100 dB)"));
    for (const Matrix& m : channel) {
        EXPECT_LT(20 * std::log10(std::abs(m.at(0))), -100);
        EXPECT_NEAR(std::abs(m.at(2)), 1, 0.002);
    }
}

// The plasma layer at its defaults: below the cut-off sqrt(fp^2 + fc^2) of its row the wave
// tunnels weakly through the layer, above it passes; the levels follow the theory rows.
TEST(MediaRuns, PlasmaLayerFollowsItsCutoffAndTheoryRows)
{
    if (!built("lamvex_x"))
        GTEST_FAIL() << "lamvex_x is not built";
    const Language en(true);
    Build b = sample("pl_slab");
    const double cutoff = rowValue(b, "Cutoff of the waveguide with plasma").section(' ', -2, -2).toDouble();
    ASSERT_NEAR(cutoff, 3.649, 1e-3);
    b.project.freqs = {2.6, 3.275, 3.95};
    const auto s = compute("lamvex_x", b, {"plslab"}).value("plslab");
    ASSERT_EQ(s.size(), 3);
    for (double f : {2.6, 3.275, 3.95}) {
        const QString theory = rowValue(b, QStringLiteral("Theory, %1 GHz").arg(kit::num(f, 4)));
        const Matrix& m = s.value(f);
        ASSERT_EQ(m.size(), 4u) << f;
        const double r = magnitudeIn(theory, "|S11| = ");
        EXPECT_NEAR(std::abs(m[0]), r, 0.04) << f << " " << theory.toStdString();
        EXPECT_NEAR(std::abs(m[2]), std::sqrt(1 - r * r), 0.04) << f;
    }
}

// The Mie rows of the cylinder against the kernel's backscatter, through the estimate of the
// sample's own row. The defaults need 26 runs of a 326 x 326 grid; the run takes one frequency
// with the band of a single point, which coarsens the grid to 2.5 mm. The estimate is the order
// of magnitude the row promises: from 3 to 8 GHz it stays within 2 dB of the series.
TEST(MediaRuns, CylinderBackscatterMatchesTheMieSeries)
{
    if (!built("lamvex_h"))
        GTEST_FAIL() << "lamvex_h is not built";
    const Language en(true);
    const double f = 4;
    const Build b = sample("rcs_cylinder", {{"flo", f}, {"fhi", f}});
    ASSERT_EQ(b.project.freqs, QList<double>{f});
    const auto runs = compute("lamvex_h", b, {"cyl_ref", "cyl_body"});
    const Matrix ref = runs.value("cyl_ref").value(f), body = runs.value("cyl_body").value(f);
    ASSERT_EQ(ref.size(), 1u);
    ASSERT_EQ(body.size(), 1u);
    const quz::Port& port = b.project.ports[0];
    const double w = port.to - port.from;
    const double lambda = rf::lambda0(f);
    const double estimate = 2 * 3.141592653589793 * w * w * std::norm(body[0] - ref[0]) / lambda;
    const QString mie = rowValue(b, QStringLiteral("Mie series (E along the axis), %1 GHz").arg(kit::num(f, 4)));
    const double sigma = mie.section(' ', 2, 2).toDouble();
    ASSERT_NEAR(sigma, rf::cylinderEchoWidth(20, f, true), 0.01 * sigma);
    std::cout << "[ estimate ] " << estimate << " mm, Mie " << sigma << " mm" << std::endl;
    EXPECT_NEAR(10 * std::log10(estimate / sigma), 0, 1.5) << estimate << " vs " << sigma;
}

// The permittivity files the two profile samples promise: the one the builder returns is read by
// the kernel's FILE block, and the gradient's formula profile is saved by the kernel as grad.eps.
// One frequency of each is enough for the files.
TEST(MediaRuns, PermittivityFilesAreReadAndWrittenAsTheTextsSay)
{
    if (!built("lamvex_h"))
        GTEST_FAIL() << "lamvex_h is not built";
    const Language en(true);
    Build file = sample("med_eps_file");
    QStringList left;
    const auto read = compute("lamvex_h", file, {"epsfile"}, &left);
    EXPECT_EQ(read.value("epsfile").size(), 1);
    EXPECT_TRUE(left.contains("lens.eps"));
    Build grad = sample("med_grad");
    grad.project.freqs = {5};
    const auto written = compute("lamvex_h", grad, {"grad_step", "grad_taper"}, &left);
    EXPECT_EQ(written.value("grad_taper").size(), 1);
    EXPECT_TRUE(left.contains("grad.eps")) << left.join(' ').toStdString();
    // The sharp boundary between the port in vacuum and the one in the dielectric reflects as
    // the half-space of its row, and passes the rest of the power to the dielectric's port.
    const Matrix step = written.value("grad_step").value(5);
    ASSERT_EQ(step.size(), 4u);
    EXPECT_NEAR(std::abs(step[0]), magnitudeIn(rowValue(grad, "Sharp boundary, exact"), "|S11| = "), 0.02);
    EXPECT_NEAR(std::norm(step[0]) + std::norm(step[2]), 1, 0.002);
}
