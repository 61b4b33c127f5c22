// The check's port errors against the kernels themselves: tasks written by the task writer and
// run by both kernels as a student runs them ("-Arb"), a step a frequency.
#include "check_fixtures.h"
#include "emit.h"
#include "validate.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace quz;
using namespace quzcheck;

namespace {

enum class Band { Carried, Below, Above };

const char* name(Band b)
{
    return b == Band::Carried ? "carried" : b == Band::Below ? "below the cutoff" : "above the grid's band";
}

// What the kernel did with each step of the task: step number (from 1) to its outcome.
std::map<int, Band> kernelSteps(const QString& kernel, const Project& p)
{
    std::map<int, Band> steps;
    QTemporaryDir dir;
    const WriteResult w = writeTask(dir.path(), p, {});
    if (!w.ok) {
        ADD_FAILURE() << w.error.toStdString();
        return steps;
    }
    QProcess run;
    run.setWorkingDirectory(dir.path());
    run.start(QStringLiteral(QOR_BIN_DIR "/") + kernel, {dir.filePath(p.name + QStringLiteral(".quz")), "-Arb"});
    if (!run.waitForFinished(60000)) {
        ADD_FAILURE() << kernel.toStdString() << " did not finish";
        run.kill();
        run.waitForFinished();
        return steps;
    }
    const QString out = QString::fromLocal8Bit(run.readAllStandardOutput()).remove(QLatin1Char('\r'));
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
                GTEST_SKIP() << k << " is not built";
    }
};

}  // namespace

// A 20 mm guide on a 1 mm grid, empty and filled: the kernels refuse a step below the port's
// cutoff and above the top of the band the grid carries there, and the check names exactly those
// steps, each on its side. (In an empty port the top lies beyond the grid step's limit of a fifth
// of the wavelength, which the kernels refuse before any port.)
TEST_F(CheckRuns, WaveguidePortBandEdgesAsTheKernelsRefuseThem)
{
    const struct {
        double eps;
        QList<std::pair<double, Band>> freqs;  // either side of the edges
    } guides[] = {
        {1, {{7.48, Band::Below}, {7.5, Band::Carried}}},
        {4, {{3.74, Band::Below}, {3.75, Band::Carried}, {48.9, Band::Carried}, {48.95, Band::Above}}},
        {10, {{2.36, Band::Below}, {2.38, Band::Carried}, {30.5, Band::Carried}, {30.56, Band::Above}}},
    };
    for (const auto& g : guides) {
        Project p = cleanProject();
        p.box = {0, 12, 0, 24};
        p.delta = 1;
        p.time = 0.02;
        p.sMatrix = false;
        for (Port& port : p.ports)
            port.from = 2, port.to = 22, port.epsAuto = false, port.eps = g.eps;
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
