// The check's port errors against the kernels themselves: tasks written by the task writer and
// run by both kernels as a student runs them ("-Arb"), a step a frequency.
#include "check_fixtures.h"
#include "emit.h"
#include "smatrix_fixture.h"
#include "validate.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>

using namespace quz;
using namespace quzcheck;

namespace {

enum class Band { Carried, Below, Above };

const char* name(Band b)
{
    return b == Band::Carried ? "carried" : b == Band::Below ? "below the cutoff" : "above the grid's band";
}

// Writes the task into `dir` and runs the kernel on it; its console output.
QString runKernel(const QString& kernel, const Project& p, const QTemporaryDir& dir)
{
    const WriteResult w = writeTask(dir.path(), p, {});
    if (!w.ok) {
        ADD_FAILURE() << w.error.toStdString();
        return {};
    }
    QProcess run;
    run.setWorkingDirectory(dir.path());
    run.start(QStringLiteral(QOR_BIN_DIR "/") + kernel, {dir.filePath(p.name + QStringLiteral(".quz")), "-Arb"});
    if (!run.waitForFinished(60000)) {
        ADD_FAILURE() << kernel.toStdString() << " did not finish";
        run.kill();
        run.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(run.readAllStandardOutput()).remove(QLatin1Char('\r'));
}

// What the kernel did with each step of the task: step number (from 1) to its outcome.
std::map<int, Band> kernelSteps(const QString& kernel, const Project& p)
{
    std::map<int, Band> steps;
    QTemporaryDir dir;
    const QString out = runKernel(kernel, p, dir);
    // Each line comes after the kernel's name in brackets.
    static const QRegularExpression done(QStringLiteral("\\] Step (\\d+) of \\d+: done$"),
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression refused(
        QStringLiteral("\\] ERROR in calculation \\(step (\\d+) of [^)]*\\): (.*)$"), QRegularExpression::MultilineOption);
    for (auto m = done.globalMatch(out); m.hasNext();)
        steps[m.next().captured(1).toInt()] = Band::Carried;
    for (auto m = refused.globalMatch(out); m.hasNext();) {
        const auto match = m.next();
        const QString why = match.captured(2);
        if (why.contains(QLatin1String("below cutoff of port")))
            steps[match.captured(1).toInt()] = Band::Below;
        else if (why.contains(QLatin1String("above the band the grid carries")))
            steps[match.captured(1).toInt()] = Band::Above;
        else
            ADD_FAILURE() << why.toStdString();
    }
    if (steps.size() != size_t(p.freqs.size()))
        ADD_FAILURE() << out.toStdString();
    return steps;
}

// S11 and S21 of the one frequency of the task's ".s" file, port 1 excited.
std::pair<std::complex<double>, std::complex<double>> firstColumn(const QString& path)
{
    const SFileContent c = readSFile(path.toStdString());
    if (c.result || c.matrices.empty()) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    const std::vector<_complex>& m = c.matrices[0];
    const size_t n = size_t(c.inputs[0].nSize);
    return {{m[0].x, m[0].y}, {m[n].x, m[n].y}};
}

Band checked(Project p, double f)
{
    p.freqs = {f};
    const Diagnostics d = validate(p);
    const bool below = !d.errors.filter("is below the cutoff of its channel").isEmpty();
    const bool above = !d.errors.filter("is above the band the grid carries").isEmpty();
    EXPECT_FALSE(below && above) << dump(d);
    return below ? Band::Below : above ? Band::Above : Band::Carried;
}

class CheckRuns : public EnglishTest {
protected:
    void SetUp() override
    {
        EnglishTest::SetUp();
        for (const char* k : {"lamvex_h", "lamvex_x"})
            if (!QFileInfo(QStringLiteral(QOR_BIN_DIR "/") + k).isExecutable())
                GTEST_FAIL() << k << " is not built";
    }
};

}  // namespace

// A 20 mm guide on a 1 mm grid, empty and filled: the kernels refuse a step below the port's
// cutoff and above the top of the band the grid carries there, and the check names exactly those
// steps, each on its side; a plane-wave port has only the top. (In an empty port the top lies
// beyond the grid step's limit of a fifth of the wavelength, which the kernels refuse first.)
TEST_F(CheckRuns, WaveguidePortBandEdgesAsTheKernelsRefuseThem)
{
    const struct {
        double eps;
        PortMode mode;
        QList<std::pair<double, Band>> freqs;  // either side of the edges
    } guides[] = {
        {1, H10, {{7.48, Band::Below}, {7.5, Band::Carried}}},
        {4, H10, {{3.74, Band::Below}, {3.75, Band::Carried}, {48.9, Band::Carried}, {48.95, Band::Above}}},
        {10, H10, {{2.36, Band::Below}, {2.38, Band::Carried}, {30.5, Band::Carried}, {30.56, Band::Above}}},
        {10, PlaneWave, {{1, Band::Carried}, {30.4, Band::Carried}, {30.5, Band::Above}}},
    };
    for (const auto& g : guides) {
        Project p = cleanProject();
        p.box = {0, 12, 0, 24};
        p.delta = 1;
        p.time = 0.02;
        p.sMatrix = false;
        for (Port& port : p.ports)
            port.from = 2, port.to = 22, port.epsAuto = false, port.eps = g.eps, port.mode = g.mode;
        p.freqs.clear();
        for (const auto& f : g.freqs)
            p.freqs.append(f.first);
        for (const QString kernel : {"lamvex_h", "lamvex_x"}) {
            p.kernel = kernel == QLatin1String("lamvex_h") ? H : X;
            const std::map<int, Band> steps = kernelSteps(kernel, p);
            ASSERT_EQ(steps.size(), size_t(g.freqs.size())) << kernel.toStdString();
            for (int k = 0; k < g.freqs.size(); ++k) {
                const double f = g.freqs[k].first;
                SCOPED_TRACE(kernel.toStdString() + ", eps " + std::to_string(g.eps) + ", " + std::to_string(f) +
                             " GHz");
                EXPECT_STREQ(name(steps.at(k + 1)), name(g.freqs[k].second));
                EXPECT_STREQ(name(checked(p, f)), name(steps.at(k + 1)));
            }
        }
    }
}

// A channel between magnetic lines at y = 4 and 12 mm on a 0.5 mm grid (faces 4.5 and 12), fed by
// plane-wave ports drawn in several ways. Where the check stays silent, the H kernel computes
// what the ports drawn from face to face give; where it warns, the result differs.
TEST_F(CheckRuns, PlaneWavePortWarningsWhereTheKernelsResultDiffersFromTheMatchedPorts)
{
    const auto channel = [](double from, double to) {
        Project p = cleanProject();
        p.box = {0, 30, 0, 16};
        p.delta = 0.5;
        p.freqs = {3};
        p.time = 2, p.sTMin = 1, p.sTMax = 2;
        for (Port& port : p.ports)
            port.mode = PlaneWave, port.from = from, port.to = to;
        p.shapes.append(polygon(5, "bottom", {{0, 4}, {30, 4}}, MagneticWall, Polyline));
        p.shapes.append(polygon(6, "top", {{0, 12}, {30, 12}}, MagneticWall, Polyline));
        return p;
    };
    const auto compute = [](const Project& p) {
        QTemporaryDir dir;
        runKernel(QStringLiteral("lamvex_h"), p, dir);
        return firstColumn(dir.filePath(writer::sMatrixNames(p).value(0) + QStringLiteral(".s")));
    };
    const auto matched = compute(channel(4.5, 12));
    EXPECT_LT(std::abs(matched.first), 1e-3);  // the empty channel passes the wave whole
    const struct {
        const char* what;
        double from, to;
        const char* warning;  // the start of the port's warning, or nothing
    } cases[] = {
        {"one node into the lower wall", 4, 12, nullptr},
        {"two nodes into it", 3.5, 12, nullptr},
        {"one node into the upper wall", 4.5, 12.5, nullptr},
        {"two nodes into it", 4.5, 13, nullptr},
        {"as wide as the channel, a node low", 4, 11.5, "plane-wave port 'in' (aperture 4...11.5 mm) does not cover"},
        {"a node narrow", 5, 12, "plane-wave port 'in' (aperture 5...12 mm) does not cover"},
        {"through the lower wall", 3, 12, "magnetic wall 'bottom' extends onto the aperture of plane-wave port 'in'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Project p = channel(c.from, c.to);
        Diagnostics d;
        checkPlacement(p, &d);
        const auto s = compute(p);
        const double moved = std::abs(s.first - matched.first) + std::abs(s.second - matched.second);
        if (c.warning) {
            EXPECT_EQ(countStarting(d.warnings, c.warning), 1) << dump(d);
            EXPECT_GT(moved, 1e-3);
        } else {
            EXPECT_TRUE(d.warnings.isEmpty()) << dump(d);
            EXPECT_LT(moved, 1e-9);
        }
    }
}
