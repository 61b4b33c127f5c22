// Waveguide samples written by the task writer and computed by the H-polarisation kernel as
// a student runs them ("-Arb"): the S-parameters must agree with the exact values that the
// samples' own summary rows state. Two or three frequencies (the band edges and its middle,
// where the rows stand) keep each run to a few seconds: the defaults sweep 11 or 21 points of
// the same band on the same grid and would take several times longer.
#include "families_fixtures.h"
#include "test_folders.h"

#include "emit.h"
#include "sfile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <vector>

using namespace quz::samples;
using samplestest::Language;
using samplestest::made;
using samplestest::row;

namespace {

const QString kKernel = QStringLiteral(QOR_BIN_DIR "/lamvex_h");

struct Column {
    double f = 0;  // GHz
    double s11 = 0;
    double s21 = -1;  // -1 for a one-port
};

// The first column (port 1 excited) of every frequency of an ".s" file.
std::vector<Column> readFirstColumn(const QString& path)
{
    std::vector<Column> out;
    S_INDEX* index = nullptr;
    _complex** mat = nullptr;
    FREQUENCY frq{};
    INPUT_DATA* input = nullptr;
    int k = 0;
    if (read_S_matrix(path.toLocal8Bit().constData(), &index, &k, &mat, &frq, &input)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return out;
    }
    for (int f = 0; f < frq.nf; ++f) {
        const int n = input[f].nSize;
        Column c;
        c.f = frq.frq_list[f] / 1e9;
        const _complex& a = mat[f][0];
        EXPECT_LT(std::fabs(a.x), S_NOT_COMPUTED);
        c.s11 = std::hypot(a.x, a.y);
        if (n > 1) {
            const _complex& b = mat[f][n];
            EXPECT_LT(std::fabs(b.x), S_NOT_COMPUTED);
            c.s21 = std::hypot(b.x, b.y);
        }
        out.push_back(c);
    }
    Free_S(input, &index, frq.frq_list, &mat, frq.nf, k);
    return out;
}

// Writes the task, runs the kernel on every task file and reads each ".s" file it names,
// in the writer's order.
std::vector<std::vector<Column>> compute(const Build& b)
{
    qortest::TempDir dir;
    const quz::WriteResult w = quz::writeTask(dir.path(), b.project, b.files);
    if (!w.ok) {
        ADD_FAILURE() << w.error.toStdString();
        return {};
    }
    for (const QString& f : w.files) {
        if (!f.endsWith(QLatin1String(".quz")))
            continue;
        QProcess run;
        run.setWorkingDirectory(dir.path());
        run.start(kKernel, {dir.filePath(f), QStringLiteral("-Arb")});
        if (!run.waitForFinished(60000)) {
            ADD_FAILURE() << "the kernel did not finish " << f.toStdString();
            run.kill();
            run.waitForFinished();
            return {};
        }
        EXPECT_EQ(run.exitCode(), 0) << (run.readAllStandardOutput() + run.readAllStandardError()).toStdString();
    }
    std::vector<std::vector<Column>> files;
    for (const QString& name : quz::writer::sMatrixNames(b.project))
        files.push_back(readFirstColumn(dir.filePath(name + QStringLiteral(".s"))));
    return files;
}

// The columns of a task that writes one ".s" file of `count` frequencies; empty, with a
// failure, when it wrote anything else.
std::vector<Column> onlyFile(const Build& b, size_t count)
{
    const auto files = compute(b);
    if (files.size() != 1 || files[0].size() != count) {
        ADD_FAILURE() << files.size() << " files, the first with " << (files.empty() ? 0 : files[0].size())
                      << " frequencies; expected one with " << count;
        return {};
    }
    return files[0];
}

// The number that follows `marker` in a row's text.
double numberAfter(const QString& text, const QString& marker)
{
    const QRegularExpression re(QRegularExpression::escape(marker) + QStringLiteral("\\s*(-?[0-9.]+)"));
    const QRegularExpressionMatch m = re.match(text);
    EXPECT_TRUE(m.hasMatch()) << text.toStdString() << " / " << marker.toStdString();
    return m.captured(1).toDouble();
}

QString ghz(double f)
{
    return QString::number(f, 'g', 4);
}

class SampleRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo(kKernel).isExecutable())
            GTEST_FAIL() << "lamvex_h is not built";
    }
    const Language en{true};
};

}  // namespace

// The zero sample: a regular guide between matched ports passes the whole band.
TEST_F(SampleRuns, SectionPassesTheWholeBand)
{
    const Build b = made("wg_section", {{"n", 2}});
    EXPECT_EQ(row(b, "Expected"), "|S11| = 0, |S21| = 1 over the whole band");
    const double s11 = numberAfter(row(b, "Expected"), "|S11| =");
    const double s21 = numberAfter(row(b, "Expected"), "|S21| =");
    const auto files = compute(b);
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(files[0].size(), 2u);
    for (const Column& c : files[0]) {
        EXPECT_NEAR(c.s11, s11, 0.002) << c.f;
        EXPECT_NEAR(c.s21, s21, 0.002) << c.f;
    }
}

// A dielectric plate filling the guide reflects exactly as a homogeneous layer does.
TEST_F(SampleRuns, WindowReflectsAsTheExactLayerFormula)
{
    const Build b = made("wg_window", {{"n", 3}});
    for (const Column& c : onlyFile(b, 3)) {
        const double exact = numberAfter(row(b, QStringLiteral("Exact, %1 GHz").arg(ghz(c.f))), "|S11| =");
        EXPECT_NEAR(c.s11, exact, 0.005) << c.f;
        EXPECT_NEAR(c.s11 * c.s11 + c.s21 * c.s21, 1, 0.005) << c.f;  // lossless
    }
}

// The short reflects everything; the flat absorber reflects the oblique plane waves of H10.
TEST_F(SampleRuns, LoadVariantsReflectAsTheirRowsState)
{
    const Build b = made("wg_load", {{"n", 2}});
    const auto files = compute(b);
    ASSERT_EQ(files.size(), 3u);  // short, flat, wedge
    const double shortLevel = numberAfter(row(b, "Short circuit"), "|S11| =");
    ASSERT_EQ(files[0].size(), 2u);
    for (const Column& c : files[0])
        EXPECT_NEAR(c.s11, shortLevel, 0.002) << c.f;
    ASSERT_EQ(files[1].size(), 2u);
    for (const Column& c : files[1]) {
        const double db = numberAfter(row(b, QStringLiteral("Flat absorber, %1 GHz").arg(ghz(c.f))), "=");
        EXPECT_NEAR(20 * std::log10(c.s11), db, 0.3) << c.f;
    }
    // No formula for the wedge: its variant is computed and passive.
    ASSERT_EQ(files[2].size(), 2u);
    for (const Column& c : files[2])
        EXPECT_LE(c.s11, 1.02) << c.f;
}

// The post on the axis at the band's edges and middle: the thin-post rows within half a dB of
// the kernel (a finer grid moves the kernel by a few tenths of a dB towards a stronger post).
TEST_F(SampleRuns, PostReflectsAsItsThinPostRows)
{
    const Build b = made("wg_post", {{"n", 3}});
    for (const Column& c : onlyFile(b, 3)) {
        const double db = numberAfter(row(b, QStringLiteral("Thin post, %1 GHz").arg(ghz(c.f))), "|S11| =");
        EXPECT_NEAR(20 * std::log10(c.s11), db, 0.5) << c.f;
        EXPECT_NEAR(c.s11 * c.s11 + c.s21 * c.s21, 1, 0.005) << c.f;
    }
}

// The filter as drawn, at the band its note quotes from a run: matched to the ripple level
// (0.1 dB, |S11| = -16.4 dB) inside it, reflecting most of the power a little outside.
TEST_F(SampleRuns, FilterPassesTheBandItsNoteQuotes)
{
    Build b = made("wg_filter");
    const QRegularExpressionMatch band =
        QRegularExpression(QStringLiteral("band at the ripple level is ([0-9.]+)-([0-9.]+) GHz")).match(b.notes.last());
    ASSERT_TRUE(band.hasMatch()) << b.notes.last().toStdString();
    const double lo = band.captured(1).toDouble(), hi = band.captured(2).toDouble();
    b.project.freqs = {lo - 0.1, lo + 0.03, (lo + hi) / 2, hi - 0.03, hi + 0.1};
    const std::vector<Column> columns = onlyFile(b, 5);
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        const double db = 20 * std::log10(c.s11);
        if (i == 0 || i == 4)
            EXPECT_GT(db, -6) << c.f;
        else
            EXPECT_LT(db, -16.4) << c.f;
        EXPECT_NEAR(c.s11 * c.s11 + c.s21 * c.s21, 1, 0.005) << c.f;
    }
}

// The bend's note places the best match of the default mitre, as the grid draws it, near
// 10.5 GHz: deeper there than a step of the sweep either side.
TEST_F(SampleRuns, BendMatchesBestWhereItsNoteSays)
{
    Build b = made("wg_bend");
    ASSERT_EQ(b.notes.size(), 2);
    EXPECT_TRUE(b.notes[1].contains("best match on this grid lies near 10.5 GHz")) << b.notes[1].toStdString();
    b.project.freqs = {10.09, 10.51, 10.93};
    const std::vector<Column> c = onlyFile(b, 3);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_LT(c[1].s11, 0.5 * c[0].s11);
    EXPECT_LT(c[1].s11, 0.5 * c[2].s11);
}
