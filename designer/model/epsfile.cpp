/*
 * Writes, checks and reads a binary grid of permittivity values: header lines beginning with '#'
 * and ending in CRLF, followed by fixed-size little-endian records, each a value and then a 32-bit
 * node index. epsGridFor and epsFileBytes build a grid from bounds and fill it from a function.
 * readEpsHeader checks the signature, grid size, value width and record count, after which
 * readEpsValues decodes the records into a row-major list. epsValues evaluates a formula at the
 * same nodes in the same order. EpsGrid coordinates are 1000 times the header values: the writer
 * divides by 1000 and the reader multiplies back.
 */
#include "epsfile.h"

#include "expression.h"
#include "project.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace quz {

namespace {

// readEpsHeader accepts only files that begin with these bytes; the writer appends a version tail
// on the same line.
const char kSignature[] = "#BorixKVH_planar_DistributionDielectricPermeability_File";  // 56 bytes
const char kValueFormatKey[] = "#sValueFormat";

// Six significant digits, so a step of 1.2345678 is written as 0.00123457 and reads back as
// 1.23457.
QByteArray numberLine(const char* key, double value)
{
    return QByteArray(key) + QByteArray::number(value, 'g', 6) + "\r\n";
}

// Edge nodes carry half weight. Applied on both axes, corner nodes get a quarter: on a 5-node row,
// i=0 and i=4 give 0.5.
double borderWeight(int i, int n)
{
    return (i == 0 || i == n - 1) ? 0.5 : 1.0;
}

// What the header says, as far as the data part depends on it.
struct HeaderFields {
    EpsGrid grid;
    bool stepRead = false;
    bool nXRead = false;
    bool nYRead = false;
    bool accuracyGiven = false;
    QByteArray accuracyText;
    // Stays 8 when the header has no "#nAccuracy" line; an unparsable value sets it to 0, which
    // both readers reject.
    int accuracy = 8;
};

HeaderFields scanHeader(const QByteArray& bytes)
{
    // Defaults are a step of 1, origin 0 and a 2x2 grid. The flags record which of them the file
    // actually set.
    HeaderFields h;
    h.grid.step = 1;
    h.grid.x0 = 0;
    h.grid.y0 = 0;
    h.grid.nX = 2;
    h.grid.nY = 2;
    qsizetype pos = 0;
    while (true) {
        const qsizetype lf = bytes.indexOf('\n', pos);
        if (lf < 0)
            break;
        const QByteArray line = bytes.mid(pos, lf - pos).trimmed();
        pos = lf + 1;
        // The header ends at the first empty line or line not starting with '#'; lines with no
        // space are skipped.
        if (line.isEmpty() || line.at(0) != '#')
            break;
        const qsizetype blank = line.indexOf(' ');
        if (blank < 0)
            continue;
        const QByteArray key = line.left(blank);
        const QByteArray value = line.mid(blank + 1).trimmed();
        bool ok = false;
        if (key == "#dDelta") {
            const double v = value.toDouble(&ok);
            // A value that fails to parse leaves step at 0 and stepRead false; unparsable origins
            // fall back to 0.
            h.grid.step = 1000 * v;
            h.stepRead = ok;
        } else if (key == "#Xmin") {
            const double v = value.toDouble(&ok);
            h.grid.x0 = ok ? 1000 * v : 0;
        } else if (key == "#Ymin") {
            const double v = value.toDouble(&ok);
            h.grid.y0 = ok ? 1000 * v : 0;
        } else if (key == "#nX") {
            h.grid.nX = value.toInt(&ok, 10);
            h.nXRead = ok;
        } else if (key == "#nY") {
            h.grid.nY = value.toInt(&ok, 10);
            h.nYRead = ok;
        } else if (key == "#nAccuracy") {
            h.accuracyGiven = true;
            h.accuracyText = value;
            h.accuracy = value.toInt(&ok, 10);
            if (!ok)
                h.accuracy = 0;
        }
    }
    return h;
}

// Start of the node records: right after the line feed that ends the first "#sValueFormat" line.
qsizetype dataStart(const QByteArray& bytes)
{
    // Returns -1 when the key or the line feed after it is missing.
    const qsizetype key = bytes.indexOf(kValueFormatKey);
    if (key < 0)
        return -1;
    const qsizetype lf = bytes.indexOf('\n', key);
    return lf < 0 ? -1 : lf + 1;
}

qint64 recordsInFile(const QByteArray& bytes, int accuracy)
{
    const qsizetype start = dataStart(bytes);
    if (start < 0)
        return 0;
    // A record is the value bytes plus a 4-byte index. With accuracy 8, 1200 data bytes hold 100
    // records, and a partial trailing record is not counted.
    return qint64(bytes.size() - start) / (accuracy + 4);
}

}  // namespace

EpsGrid epsGridFor(double step, double xA, double xB, double yA, double yB)
{
    EpsGrid g;
    // A step of zero or below becomes 1. The origin is the lower corner, and the node counts are
    // rounded and at least 2. For example, step 0.5 over x from 0 to 2.2 gives 4.4, rounded to 4,
    // plus 1, so 5 nodes.
    g.step = step > 0 ? step : 1;
    g.x0 = std::min(xA, xB);
    g.y0 = std::min(yA, yB);
    g.nX = std::max(2, int(std::lround(std::fabs(xB - xA) / g.step)) + 1);
    g.nY = std::max(2, int(std::lround(std::fabs(yB - yA) / g.step)) + 1);
    return g;
}

QByteArray epsFileBytes(const EpsGrid& grid, const EpsFunction& value)
{
    // A grid the readers would reject gives an empty result instead of a file.
    if (!(grid.step > 0) || grid.nX < 2 || grid.nY < 2)
        return QByteArray();
    QByteArray out;
    out += kSignature;
    out += "_V2.00 2000\r\n";
    out += "#TopologyPrimitiv RECT_STAT \r\n";
    out += numberLine("#dDelta ", grid.step / 1000);
    out += numberLine("#Xmin ", grid.x0 / 1000);
    out += numberLine("#Ymin ", grid.y0 / 1000);
    out += "#nX " + QByteArray::number(grid.nX) + "\r\n";
    out += "#nY " + QByteArray::number(grid.nY) + "\r\n";
    // The point count is multiplied in 64 bits, so a large grid cannot overflow int.
    out += "#nPoint " + QByteArray::number(qint64(grid.nX) * grid.nY) + "\r\n";
    // The writer always stores 8-byte doubles, so each record takes 12 bytes.
    out += "#nAccuracy 8\r\n";
    out += "#sNodeFormat NULL\r\n";
    out += "#sValueFormat NULL\r\n";

    const qsizetype header = out.size();
    // All records are allocated at once and filled through a raw pointer.
    out.resize(header + qsizetype(12) * grid.nX * grid.nY);
    char* rec = out.data() + header;
    // Rows of y on the outside and x inside give node index j*nX+i, the order readEpsValues and
    // epsValues use too.
    for (int j = 0; j < grid.nY; ++j) {
        const double y = grid.y0 + j * grid.step;
        for (int i = 0; i < grid.nX; ++i) {
            const double x = grid.x0 + i * grid.step;
            const double weighted = value(x, y) * borderWeight(i, grid.nX) * borderWeight(j, grid.nY);
            // Nearest multiple of 1e-12, halves away from zero, as the kernels store them.
            const double stored = std::round(weighted * 1e12) / 1e12;
            // The value sits at offset 0 and the node index at offset 8.
            qToLittleEndian(stored, rec);
            qToLittleEndian(qint32(j * grid.nX + i), rec + 8);
            rec += 12;
        }
    }
    return out;
}

// Builds a grid centred on the origin. For example, width 10 with step 2 gives x0 = -5 and nX = 6;
// a count below 2 makes the other overload return nothing.
QByteArray epsFileBytes(double step, double width, double height, const EpsFunction& value)
{
    if (!(step > 0))
        return QByteArray();
    EpsGrid g;
    g.step = step;
    g.x0 = -width / 2;
    g.y0 = -height / 2;
    g.nX = int(std::lround(width / step)) + 1;
    g.nY = int(std::lround(height / step)) + 1;
    return epsFileBytes(g, value);
}

// grid and error are optional. On success, error is cleared.
bool readEpsHeader(const QByteArray& bytes, EpsGrid* grid, QString* error)
{
    if (!bytes.startsWith(kSignature)) {
        if (error)
            *error = tr("это не файл распределения .eps", "this is not a .eps distribution file");
        return false;
    }
    const HeaderFields h = scanHeader(bytes);
    // Step and both sizes must have been parsed, with a positive step and at least 2 nodes per
    // axis.
    if (!h.stepRead || !h.nXRead || !h.nYRead || !(h.grid.step > 0) || h.grid.nX <= 1 || h.grid.nY <= 1) {
        if (error)
            *error = tr("в шапке файла нет шага или размеров сетки", "the file header has no grid step or grid size");
        return false;
    }
    // The records hold values of "#nAccuracy" bytes; reading 4-byte values as doubles would give garbage.
    if (h.accuracy != 4 && h.accuracy != 8) {
        if (error)
            *error = tr("в шапке файла значения по %1 байт; известны только 4 и 8",
                        "the file header gives %1-byte values; only 4 and 8 are known")
                         .arg(QString::fromLatin1(h.accuracyText));
        return false;
    }
    // A grid is only taken when the file really holds a record for each of its nodes,
    // so that a damaged header cannot ask for more memory than the file justifies.
    const qint64 nodes = qint64(h.grid.nX) * h.grid.nY;
    const qint64 records = recordsInFile(bytes, h.accuracy);
    if (records < nodes) {
        if (error)
            *error = tr("в файле %1 записей узлов, меньше чем %2 узлов его сетки",
                        "the file holds %1 node records, fewer than the %2 nodes of its grid")
                         .arg(records)
                         .arg(nodes);
        return false;
    }
    if (grid)
        *grid = h.grid;
    if (error)
        error->clear();
    return true;
}

QList<double> readEpsValues(const QByteArray& bytes, const EpsGrid& grid)
{
    QList<double> values;
    const qsizetype start = dataStart(bytes);
    // The grid comes from the caller and the width from the header. Any mismatch, or fewer records
    // than nodes, gives an empty list.
    if (start < 0 || grid.nX < 1 || grid.nY < 1)
        return values;
    const HeaderFields h = scanHeader(bytes);
    if (h.accuracy != 4 && h.accuracy != 8)
        return values;
    const int recordSize = h.accuracy + 4;
    const qint64 records = qint64(bytes.size() - start) / recordSize;
    const qint64 nodes = qint64(grid.nX) * grid.nY;
    if (nodes > records)
        return values;

    // Nodes with no record stay 0. Records whose index is out of range are skipped, and when an
    // index repeats, the later record wins.
    values.resize(qsizetype(nodes));
    const char* rec = bytes.constData() + start;
    for (qint64 k = 0; k < records; ++k, rec += recordSize) {
        // The node index follows the value bytes, whose width is the header's accuracy.
        const qint32 node = qFromLittleEndian<qint32>(rec + h.accuracy);
        if (node < 0 || node >= nodes)
            continue;
        values[node] = h.accuracy == 8 ? qFromLittleEndian<double>(rec) : double(qFromLittleEndian<float>(rec));
    }
    return values;
}

QList<double> epsValues(const EpsGrid& grid, const QString& formula, QString* error)
{
    QList<double> values;
    // Trigonometric functions work in radians. Names are checked against the variables
    // epsVariables provides.
    const ExprProgram program = ExprProgram::compile(formula, Radian);
    if (!program.valid) {
        if (error)
            *error = tr("формулу не удалось разобрать", "the formula could not be parsed");
        return values;
    }
    const QStringList unknown = program.unknown(epsVariables(0, 0, Radian));
    if (!unknown.isEmpty()) {
        if (error)
            *error = tr("в формуле есть имя, которого ядро не знает: %1",
                        "the formula contains a name the kernel does not know: %1")
                         .arg(unknown.join(QStringLiteral(", ")));
        return values;
    }
    // Values come out row-major like the file. The first node where the formula gives no number
    // clears everything and sets the error; an empty grid gives an empty list with no error.
    if (grid.nX > 0 && grid.nY > 0)
        values.reserve(qsizetype(qint64(grid.nX) * grid.nY));
    for (int j = 0; j < grid.nY; ++j) {
        const double y = grid.y0 + j * grid.step;
        for (int i = 0; i < grid.nX; ++i) {
            const double x = grid.x0 + i * grid.step;
            const std::optional<double> v = program.evalEps(x, y);
            if (!v) {
                if (error)
                    *error = tr("в узле (%1; %2) формула не даёт числа", "at node (%1; %2) the formula gives no number")
                                 .arg(QString::number(x, 'g', 6), QString::number(y, 'g', 6));
                values.clear();
                return values;
            }
            values.append(*v);
        }
    }
    if (error)
        error->clear();
    return values;
}

}  // namespace quz
