/*
 * Tests the planar .eps permittivity file. epsGridFor turns a rectangle into a grid. epsFileBytes
 * writes text header lines and then one binary record per node. readEpsHeader and readEpsValues
 * parse the file back, and epsValues fills a grid from a formula. The header and appendRecord
 * helpers build files by hand, so the readers also see input the writer never makes: LF line ends,
 * 4-byte values, broken fields and grids far larger than the data.
 */
#include "epsfile.h"
#include "project.h"

#include <QtEndian>

#include <cmath>

#include <gtest/gtest.h>

using namespace quz;

namespace {

// Lengths are given in metres but read back in millimetres: "#dDelta 0.001" becomes step 1 and
// "#Xmin -0.002" becomes x0 = -2.
QByteArray header(const QByteArray& accuracy, int nX, int nY, const char* eol = "\r\n")
{
    QByteArray h = "#BorixKVH_planar_DistributionDielectricPermeability_File_V2.00 2000";
    h += eol;
    h += QByteArray("#TopologyPrimitiv RECT_STAT ") + eol;
    h += QByteArray("#dDelta 0.001") + eol;
    h += QByteArray("#Xmin -0.002") + eol;
    h += QByteArray("#Ymin 0.003") + eol;
    h += "#nX " + QByteArray::number(nX) + eol;
    h += "#nY " + QByteArray::number(nY) + eol;
    // The count is worked out in 64 bits because 2e9 × 2e9 = 4e18 would overflow a 32-bit int.
    h += "#nPoint " + QByteArray::number(qint64(nX) * nY) + eol;
    if (!accuracy.isEmpty())
        h += "#nAccuracy " + accuracy + eol;
    h += QByteArray("#sNodeFormat NULL") + eol;
    h += QByteArray("#sValueFormat NULL") + eol;
    return h;
}

// One record is 12 bytes, little endian: an 8-byte double value followed by a 4-byte node index.
void appendRecord(QByteArray* out, double value, qint32 node)
{
    char rec[12];
    qToLittleEndian(value, rec);
    qToLittleEndian(node, rec + 8);
    out->append(rec, 12);
}

QList<QByteArray> headerLines(const QByteArray& bytes)
{
    // 20 is the length of "#sValueFormat NULL\r\n". Splitting on '\n' leaves a '\r' at the end of
    // each line, hence the expected "\r" below.
    return bytes.left(bytes.indexOf("#sValueFormat NULL\r\n") + 20).split('\n');
}

}  // namespace

TEST(QuzEpsFile, GridOverARectangle)
{
    struct Case {
        double step, xA, xB, yA, yB;
        EpsGrid expected;
    };
    const Case cases[] = {
        {1, 0, 10, 0, 5, {1, 0, 0, 11, 6}},
        {1, 10, 0, 5, 0, {1, 0, 0, 11, 6}},
        {0, 0, 10, 0, 5, {1, 0, 0, 11, 6}},
        {1, 0, 10, 3, 3, {1, 0, 3, 11, 2}},
        {0.3, 0, 1, 0, 1, {0.3, 0, 0, 4, 4}},
    };
    for (const Case& c : cases) {
        const EpsGrid g = epsGridFor(c.step, c.xA, c.xB, c.yA, c.yB);
        EXPECT_EQ(g.step, c.expected.step);
        EXPECT_EQ(g.x0, c.expected.x0);
        EXPECT_EQ(g.y0, c.expected.y0);
        EXPECT_EQ(g.nX, c.expected.nX);
        EXPECT_EQ(g.nY, c.expected.nY);
    }
}

TEST(QuzEpsFile, WritesHeaderAndWeightedRecords)
{
    const QByteArray two = epsFileBytes(EpsGrid{1, 0, 0, 2, 2}, [](double, double) { return 1.0; });
    const QList<QByteArray> lines = headerLines(two);
    ASSERT_GE(lines.size(), 11);
    EXPECT_EQ(lines[0], "#BorixKVH_planar_DistributionDielectricPermeability_File_V2.00 2000\r");
    EXPECT_EQ(lines[1], "#TopologyPrimitiv RECT_STAT \r");
    EXPECT_EQ(lines[2], "#dDelta 0.001\r");
    EXPECT_EQ(lines[7], "#nPoint 4\r");
    EXPECT_EQ(lines[8], "#nAccuracy 8\r");
    const qsizetype headerSize = two.indexOf("#sValueFormat NULL\r\n") + 20;
    ASSERT_EQ(two.size(), headerSize + 12 * 4);
    for (int k = 0; k < 4; ++k) {
        // With a constant 1, each node of a 2 × 2 grid is a corner and gets weight 0.25; node
        // indices run 0 to 3 in order.
        EXPECT_EQ(qFromLittleEndian<double>(two.constData() + headerSize + 12 * k), 0.25);
        EXPECT_EQ(qFromLittleEndian<qint32>(two.constData() + headerSize + 12 * k + 8), k);
    }

    const QByteArray fine = epsFileBytes(EpsGrid{0.05, -1, 0, 3, 3}, [](double, double) { return 2.0; });
    EXPECT_EQ(headerLines(fine)[2], "#dDelta 5e-05\r");
    EXPECT_EQ(headerLines(fine)[3], "#Xmin -0.001\r");
    EpsGrid g;
    ASSERT_TRUE(readEpsHeader(fine, &g, nullptr));
    // Value 2 on a 3 × 3 grid: corners get 0.25 × 2 = 0.5, edge nodes 0.5 × 2 = 1, and the middle
    // 2.
    EXPECT_EQ(readEpsValues(fine, g), QList<double>({0.5, 1, 0.5, 1, 2, 1, 0.5, 1, 0.5}));

    // A grid one node wide produces no file at all.
    EXPECT_TRUE(epsFileBytes(EpsGrid{1, 0, 0, 1, 5}, [](double, double) { return 1.0; }).isEmpty());
    // In this overload, a width of 0.4 with step 1 also produces nothing.
    EXPECT_TRUE(epsFileBytes(1, 0.4, 10, [](double, double) { return 1.0; }).isEmpty());
}

TEST(QuzEpsFile, ValuesFollowTheNodeCoordinatesAndRoundTrip)
{
    QList<QPointF> calls;
    // Step 2 over a width of 4 and a height of 2, centred on the origin, gives nodes x = -2, 0, 2
    // and y = -1, 1, visited with x changing fastest.
    const QByteArray bytes = epsFileBytes(2, 4, 2, [&](double x, double y) {
        calls.append(QPointF(x, y));
        return x + 10 * y + 1.0 / 3;
    });
    ASSERT_EQ(calls.size(), 6);
    EXPECT_EQ(calls.first(), QPointF(-2, -1));
    EXPECT_EQ(calls[1], QPointF(0, -1));
    EXPECT_EQ(calls.last(), QPointF(2, 1));
    EpsGrid g;
    QString error = "stale";
    ASSERT_TRUE(readEpsHeader(bytes, &g, &error));
    // A successful read clears the stale error text.
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(g.nX, 3);
    EXPECT_EQ(g.nY, 2);
    EXPECT_DOUBLE_EQ(g.step, 2);
    EXPECT_DOUBLE_EQ(g.x0, -2);
    EXPECT_DOUBLE_EQ(g.y0, -1);
    const QList<double> values = readEpsValues(bytes, g);
    ASSERT_EQ(values.size(), 6);
    // Edge node: weight 0.5, brought to a multiple of 1e-12, read back as stored.
    EXPECT_EQ(values[1], -4.833333333333);
    EXPECT_EQ(values[0], std::round(0.25 * (-12 + 1.0 / 3) * 1e12) / 1e12);
}

TEST(QuzEpsFile, HeaderReaderAcceptsLfAndAnyOrderAndRefusesBadGrids)
{
    QByteArray lf = header("8", 2, 2, "\n");
    for (int k = 0; k < 4; ++k)
        appendRecord(&lf, k, k);
    EpsGrid g;
    ASSERT_TRUE(readEpsHeader(lf, &g, nullptr));
    EXPECT_DOUBLE_EQ(g.x0, -2);
    EXPECT_DOUBLE_EQ(g.y0, 3);
    EXPECT_EQ(readEpsValues(lf, g), QList<double>({0, 1, 2, 3}));

    QByteArray swapped = lf;
    swapped.replace("#nX 2\n#nY 2\n", "#nY 2\n#nX 2\n");
    swapped.replace("#Xmin -0.002", "#Xmin abc");
    // Swapped nX and nY lines are still accepted, and an unreadable Xmin becomes 0 instead of an
    // error.
    ASSERT_TRUE(readEpsHeader(swapped, &g, nullptr));
    EXPECT_EQ(g.x0, 0);

    setEnglish(true);
    QString error;
    EpsGrid untouched{7, 7, 7, 7, 7};
    QByteArray badNx = lf;
    badNx.replace("#nX 2", "#nX two");
    // On failure the grid passed in is left unchanged.
    EXPECT_FALSE(readEpsHeader(badNx, &untouched, &error));
    EXPECT_EQ(error, "the file header has no grid step or grid size");
    EXPECT_EQ(untouched.nX, 7);
    EXPECT_FALSE(readEpsHeader("#Borix something", &untouched, &error));
    EXPECT_EQ(error, "this is not a .eps distribution file");
    QByteArray zeroStep = lf;
    zeroStep.replace("#dDelta 0.001", "#dDelta 0");
    // The grid pointer may be null when only the check is wanted; the message follows the language
    // set by setEnglish.
    EXPECT_FALSE(readEpsHeader(zeroStep, nullptr, &error));
    setEnglish(false);
    EXPECT_FALSE(readEpsHeader(zeroStep, nullptr, &error));
    EXPECT_EQ(error, QString::fromUtf8("в шапке файла нет шага или размеров сетки"));
}

TEST(QuzEpsFile, ValueReaderSkipsPartialAndForeignRecords)
{
    QByteArray bytes = header("8", 2, 2);
    appendRecord(&bytes, 5, 3);
    appendRecord(&bytes, 6, 7);   // outside the grid
    appendRecord(&bytes, 7, -1);  // outside the grid
    appendRecord(&bytes, 8, 0);
    appendRecord(&bytes, 9, 0);   // a later record wins
    bytes.append("\x01\x02\x03", 3);
    const EpsGrid g{1, 0, 0, 2, 2};
    // Records land by node index: indices outside 0..3 are dropped, a later record for the same
    // node wins, nodes with no record read 0, and the 3 trailing bytes are ignored.
    EXPECT_EQ(readEpsValues(bytes, g), QList<double>({9, 0, 0, 5}));
    EXPECT_TRUE(readEpsValues("no value format line", g).isEmpty());
}

TEST(QuzEpsFile, FourByteValuesAreReadAsFloats)
{
    // "#nAccuracy 4" means 8-byte records: a 4-byte float and then the node index.
    QByteArray bytes = header("4", 2, 2);
    for (int k = 0; k < 4; ++k) {
        char rec[8];
        qToLittleEndian(float(k) + 0.5f, rec);
        qToLittleEndian(qint32(k), rec + 4);
        bytes.append(rec, 8);
    }
    EpsGrid g;
    ASSERT_TRUE(readEpsHeader(bytes, &g, nullptr));
    EXPECT_EQ(readEpsValues(bytes, g), QList<double>({0.5, 1.5, 2.5, 3.5}));

    QByteArray odd = bytes;
    odd.replace("#nAccuracy 4", "#nAccuracy 2");
    QString error;
    setEnglish(true);
    EXPECT_FALSE(readEpsHeader(odd, &g, &error));
    // Only 4 and 8 are accepted as value sizes; any other size fails both the header check and the
    // value read.
    EXPECT_EQ(error, "the file header gives 2-byte values; only 4 and 8 are known");
    EXPECT_TRUE(readEpsValues(odd, g).isEmpty());
    setEnglish(false);
}

TEST(QuzEpsFile, RefusesAGridLargerThanTheFileWithoutAllocating)
{
    QByteArray huge = header("8", 2000000000, 2000000000);
    appendRecord(&huge, 1, 0);
    QString error;
    EpsGrid g;
    setEnglish(true);
    EXPECT_FALSE(readEpsHeader(huge, &g, &error));
    // The node count is checked against the record count before any list is built, so a 4e18-node
    // grid fails at once.
    EXPECT_EQ(error, "the file holds 1 node records, fewer than the 4000000000000000000 nodes of its grid");
    setEnglish(false);
    EXPECT_TRUE(readEpsValues(huge, EpsGrid{1, 0, 0, 2000000000, 2000000000}).isEmpty());
    // 65536 × 65536 = 2^32 nodes, with one record, is refused by the value reader too.
    EXPECT_TRUE(readEpsValues(huge, EpsGrid{1, 0, 0, 65536, 65536}).isEmpty());

    QByteArray shortFile = header("8", 3, 3);
    for (int k = 0; k < 8; ++k)
        appendRecord(&shortFile, k, k);
    // Nine nodes but only eight records is refused as well.
    EXPECT_FALSE(readEpsHeader(shortFile, &g, &error));
    EXPECT_TRUE(readEpsValues(shortFile, EpsGrid{1, 0, 0, 3, 3}).isEmpty());
}

TEST(QuzEpsFile, FormulaOnAGrid)
{
    setEnglish(true);
    QString error = "stale";
    const EpsGrid g{1, -1, 0, 3, 2};
    // Nodes run x = -1, 0, 1 on row y = 0 and then on row y = 1.
    EXPECT_EQ(epsValues(g, "x + 10*y", &error), QList<double>({-1, 0, 1, 9, 10, 11}));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(epsValues(g, "1/x", &error).isEmpty());
    // 1/x fails at the first node with x = 0, which is reported by its coordinates.
    EXPECT_EQ(error, "at node (0; 0) the formula gives no number");
    EXPECT_TRUE(epsValues(g, "eps+1+q", &error).isEmpty());
    EXPECT_EQ(error, "the formula contains a name the kernel does not know: eps, q");
    EXPECT_TRUE(epsValues(g, "2+", &error).isEmpty());
    EXPECT_EQ(error, "the formula could not be parsed");
    setEnglish(false);
    EXPECT_TRUE(epsValues(g, "2+", &error).isEmpty());
    EXPECT_EQ(error, QString::fromUtf8("формулу не удалось разобрать"));
    error = "stale";
    // An empty grid gives an empty list and clears the error text, which is how it differs from a
    // failure.
    EXPECT_TRUE(epsValues(EpsGrid{1, 0, 0, 0, 0}, "x", &error).isEmpty());
    EXPECT_TRUE(error.isEmpty());
}
