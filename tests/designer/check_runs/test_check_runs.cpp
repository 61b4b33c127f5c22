// The check's port errors against the kernels themselves: tasks written by the task writer and
// run by both kernels as a student runs them ("-Arb"), a step a frequency.
#include "check_fixtures.h"
#include "emit.h"
#include "smatrix_fixture.h"
#include "test_folders.h"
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

// What becomes of a step: computed, or refused for its port's band or for its grid step.
enum class Band { Carried, Below, Above, GridStep };

const char* name(Band b)
{
    return b == Band::Carried ? "carried"
           : b == Band::Below ? "below the cutoff"
           : b == Band::Above ? "above the grid's band"
                              : "refused for its grid step";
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

// What the kernel did with each step of the task it reached, `reached` of them: step number (from
// 1) to its outcome.
std::map<int, Band> kernelSteps(const QString& kernel, const Project& p, int reached = -1)
{
    std::map<int, Band> steps;
    qortest::TempDir dir;
    const QString out = runKernel(kernel, p, dir);
    // Each line comes after the kernel's name in brackets.
    static const QRegularExpression done(QStringLiteral("\\] Step (\\d+) of \\d+: done$"),
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression refused(
        QStringLiteral("\\] ERROR in (?:calculation|\\.quz) \\(step (\\d+) of [^)]*\\): (.*)$"), QRegularExpression::MultilineOption);
    for (auto m = done.globalMatch(out); m.hasNext();)
        steps[m.next().captured(1).toInt()] = Band::Carried;
    for (auto m = refused.globalMatch(out); m.hasNext();) {
        const auto match = m.next();
        const QString why = match.captured(2);
        if (why.contains(QLatin1String("below cutoff of port")))
            steps[match.captured(1).toInt()] = Band::Below;
        else if (why.contains(QLatin1String("above the band the grid carries")))
            steps[match.captured(1).toInt()] = Band::Above;
        else if (why.contains(QLatin1String("> WaveLenght(")))
            steps[match.captured(1).toInt()] = Band::GridStep;
        else
            ADD_FAILURE() << why.toStdString();
    }
    if (steps.size() != size_t(reached < 0 ? p.freqs.size() : reached))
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
    const bool grid = !d.errors.filter("is more than a fifth of the wavelength").isEmpty();
    EXPECT_LE(int(below) + int(above) + int(grid), 1) << dump(d);
    return below ? Band::Below : above ? Band::Above : grid ? Band::GridStep : Band::Carried;
}

// A channel `length` mm long between magnetic lines across the box at y = 4 and `top` on a 0.5 mm
// grid, plane-wave ports from..to at both ends, 3 GHz; S over the run's last nanosecond.
Project planeWaveChannel(double length, double height, double top, double from, double to, double time)
{
    Project p = cleanProject();
    p.box = {0, length, 0, height};
    p.delta = 0.5;
    p.freqs = {3};
    p.time = time, p.sTMin = time - 1, p.sTMax = time;
    for (Port& port : p.ports)
        port.mode = PlaneWave, port.from = from, port.to = to;
    p.shapes.append(polygon(5, "bottom", {{0, 4}, {length, 4}}, MagneticWall, Polyline));
    p.shapes.append(polygon(6, "top", {{0, top}, {length, top}}, MagneticWall, Polyline));
    return p;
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
    const auto channel = [](double from, double to) { return planeWaveChannel(30, 16, 12, from, to, 2); };
    const auto compute = [](const Project& p) {
        qortest::TempDir dir;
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

// The kernels refuse every step whose grid step exceeds a fifth of the wavelength in vacuum, at
// DELTA and FREQ as written: the check refuses exactly those steps, one at a time and in a sweep,
// and the largest step it names is taken (the kernel's own "less than" figure is rounded up).
TEST_F(CheckRuns, GridStepAboveAFifthOfTheWavelengthAsTheKernelsRefuseIt)
{
    const Band ok = Band::Carried, no = Band::GridStep;
    const struct {
        double delta, eps;
        QList<std::pair<double, Band>> freqs;
        const char* error;  // the check's error for the whole task, or nothing
    } tasks[] = {
        {1, 1, {{59.9584916, ok}}, nullptr},  // exactly a fifth
        {1, 1, {{59.95849161, no}}, "the grid step 1 mm is more than a fifth of the wavelength in vacuum at "
                                     "59.95849161 GHz, and the kernel will stop the step (\"Delta > WaveLenght/5\"). "
                                     "Take a grid step of at most 0.999999 mm"},
        {1, 2.2, {{67.22, no}}, "the grid step 1 mm is more than a fifth of the wavelength in vacuum at 67.22 GHz, "
                                "and the kernel will stop the step (\"Delta > WaveLenght/5\"). Take a grid step of at "
                                "most 0.891973 mm"},
        {0.891973, 2.2, {{67.22, ok}}, nullptr},
        {0.891974, 2.2, {{67.22, no}}, "the grid step 0.891974 mm is more than a fifth of the wavelength in vacuum at "
                                       "67.22 GHz, and the kernel will stop the step (\"Delta > WaveLenght/5\"). Take a "
                                       "grid step of at most 0.891973 mm"},
        {0.5, 1, {{119.9, ok}, {119.92, no}}, "the grid step 0.5 mm is more than a fifth of the wavelength in vacuum "
                                              "at 119.92 GHz, and the kernel will stop the step (\"Delta > "
                                              "WaveLenght/5\"). Take a grid step of at most 0.499987 mm"},
        {1, 2.2, {{59.9, ok}, {59.95, ok}, {59.96, no}, {60, no}, {66, no}}, "the grid step 1 mm is more than a "
         "fifth of the wavelength in vacuum at 59.96, 60, 66 GHz, and the kernel will stop these steps (\"Delta > "
         "WaveLenght/5\"). Take a grid step of at most 0.908461 mm"},
    };
    for (const auto& t : tasks) {
        Project p = cleanProject();
        p.box = {0, 12, 0, 24};
        p.delta = t.delta;
        p.time = 0.02;
        p.sMatrix = false;
        for (Port& port : p.ports)
            port.from = 2, port.to = 22, port.epsAuto = false, port.eps = t.eps;
        p.freqs.clear();
        for (const auto& f : t.freqs)
            p.freqs.append(f.first);
        const Diagnostics d = validate(p);
        SCOPED_TRACE("DELTA " + std::to_string(t.delta) + ", " + std::to_string(p.freqs.size()) + " steps");
        if (t.error)
            EXPECT_EQ(d.errors, QStringList(t.error)) << dump(d);
        else
            EXPECT_TRUE(d.errors.isEmpty()) << dump(d);
        // The kernel stops the run on the first step it refuses while reading the task; the steps
        // after it are run one at a time.
        int reached = 0;
        while (reached < t.freqs.size() && t.freqs[reached++].second == ok) {
        }
        for (const QString kernel : {"lamvex_h", "lamvex_x"}) {
            p.kernel = kernel == QLatin1String("lamvex_h") ? H : X;
            std::map<int, Band> steps = kernelSteps(kernel, p, reached);
            ASSERT_EQ(steps.size(), size_t(reached)) << kernel.toStdString();
            for (int k = reached; k < t.freqs.size(); ++k) {
                Project single = p;
                single.freqs = {t.freqs[k].first};
                const std::map<int, Band> one = kernelSteps(kernel, single);
                steps[k + 1] = one.count(1) ? one.at(1) : Band::Carried;
            }
            for (int k = 0; k < t.freqs.size(); ++k) {
                SCOPED_TRACE(kernel.toStdString() + ", " + QString::number(t.freqs[k].first, 'g', 12).toStdString() +
                             " GHz");
                EXPECT_STREQ(name(steps.at(k + 1)), name(t.freqs[k].second));
                EXPECT_STREQ(name(checked(p, t.freqs[k].first)), name(steps.at(k + 1)));
            }
        }
    }
}

// A wall in a channel whose free end stops one node before the far port's inner line is an
// ordinary obstacle: the check is silent and the kernels conserve power, the end's S continuing
// the ends before it. A wall ending on that line covers part of the port: the check warns.
TEST_F(CheckRuns, WallEndBesideAPortsLine)
{
    const auto channel = [](double end) {
        Project p = planeWaveChannel(60, 30, 26, 4.5, 26, 3);
        p.shapes.append(polygon(7, "wall", {{45, 15}, {end, 15}}, MagneticWall, Polyline));
        return p;
    };
    const QString covers = "magnetic wall 'wall' extends onto the aperture of plane-wave port 'out'";
    for (const QString kernel : {"lamvex_h", "lamvex_x"}) {
        SCOPED_TRACE(kernel.toStdString());
        std::vector<std::complex<double>> s11;
        for (const double end : {58.0, 58.5, 59.0, 59.5}) {
            SCOPED_TRACE("the wall ends at " + std::to_string(end));
            Project p = channel(end);
            p.kernel = kernel == QLatin1String("lamvex_h") ? H : X;
            Diagnostics d;
            checkPlacement(p, &d);
            qortest::TempDir dir;
            runKernel(kernel, p, dir);
            const auto s = firstColumn(dir.filePath(writer::sMatrixNames(p).value(0) + QStringLiteral(".s")));
            const double power = std::norm(s.first) + std::norm(s.second);
            if (end < 59.25) {
                EXPECT_TRUE(d.warnings.isEmpty()) << dump(d);
                EXPECT_NEAR(power, 1, 1e-4);
                s11.push_back(s.first);
            } else {
                EXPECT_EQ(countStarting(d.warnings, covers), 1) << dump(d);
                EXPECT_GT(std::fabs(power - 1), 1e-2);
            }
        }
        // A node longer moves S11 as the node before did.
        ASSERT_EQ(s11.size(), 3u);
        EXPECT_LT(std::abs(s11[2] - 2.0 * s11[1] + s11[0]), 0.25 * std::abs(s11[1] - s11[0]));
    }
}
