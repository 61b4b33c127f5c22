/*
 * Reads a topology file: a header, a list of block records with their outline points, seven grid
 * keys, then up to four grids of doubles. Every read is bounded: the byte bound from the grid size
 * limits the open, the running count of outline points limits each record, and a grid is refused
 * when it cannot fit in the bytes left. buildBoundaries turns each block into measured segments
 * (sizes) and thin strips (quads) shifted by the block's origin. visibleSizes and visibleTopology
 * then keep what lies near a data window widened by 1.1 grid steps.
 */
#include "topology_file.h"

#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "field_frame.h"
#include "math_binding.h"

namespace halvix {

// The first line must begin with this text; anything after it on that line is ignored.
const char kTopId[] = "#QOR_TopologyOutputFile FormVer2.0 2000";

namespace {

// Default for scanDouble, so a missing or unreadable number shows up as NaN.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Arc strips any topology file may ask for whatever its grid.
const qint64 kArcSegmentsAlways = 4096;

bool startsWith(const QByteArray& line, const char* prefix) { return line.startsWith(prefix); }

// A record's text line: up to its first CR or LF, Latin-1.
QString textLine(const QByteArray& line) {
  int n = 0;
  while (n < line.size() && line.at(n) != '\r' && line.at(n) != '\n') ++n;
  return QString::fromLatin1(line.constData(), n);
}

bool startsWith(const QString& text, const char* prefix) {
  return text.startsWith(QLatin1String(prefix), Qt::CaseSensitive);
}

// One line as the field reader cuts them: up to and including LF, at most 9999 bytes.
bool nextLine(QIODevice* f, QByteArray* line) {
  // readLine reads at most sizeof buffer - 1 bytes and stops after an LF, so the rest of a longer
  // line comes back as the next line.
  char buffer[10000];
  const qint64 n = f->readLine(buffer, sizeof buffer);
  if (n <= 0) return false;
  *line = QByteArray(buffer, (int)n);
  return true;
}

bool readGrid(QIODevice* f, int nX, int nY, std::vector<double>* grid) {
  // A grid that cannot fit in what is left of the file is refused before it is allocated.
  if ((qint64)nX * nY > (f->size() - f->pos()) / 8 + 1) return false;
  grid->assign((size_t)nX * (size_t)nY, 0.0);
  const qint64 row = (qint64)nX * 8;
  for (int y = 0; y < nY; ++y) {
    // Rows are copied raw into the doubles in the host's byte order, so node (x, y) lands at y *
    // nX + x.
    if (f->read(reinterpret_cast<char*>(grid->data() + (size_t)y * nX), row) != row) return false;
    char separator[2];
    f->read(separator, 2);  // never checked; the last one may be missing
  }
  return true;
}

enum class Record { Read, Bad, TooManyPoints };

// One block record after its first line; its points are refused before they are read when they
// would take the outlines' points beyond pointsLeft.
Record readRecord(QIODevice* f, const QByteArray& first, qint64 pointsLeft, TopBlock* b) {
  QByteArray line;
  // The type text, such as "RECT_STAT ", is later matched by prefix, trailing blank included.
  b->csBlock = textLine(first);
  QString* texts[4] = {&b->csEpsExpr, &b->csVx, &b->csVy, &b->csW};
  for (QString* t : texts) {
    if (!nextLine(f, &line)) return Record::Bad;
    *t = textLine(line);
  }
  if (!nextLine(f, &line)) return Record::Bad;
  double* numbers[6] = {&b->X0, &b->Xmax, &b->Xmin, &b->Y0, &b->Ymax, &b->Ymin};
  int at = 0;
  // Each number is scanned from where the previous one stopped; only X0 and Ymin are tested for
  // NaN below.
  for (double* v : numbers) *v = scanDouble(line, at, kNaN, &at);
  const QList<QByteArray> words = line.simplified().split(' ');
  // The line needs at least ten words: six numbers, then nBlock, nMemory, nType and nXY as words 6
  // to 9; toInt gives 0 for a word that is not a number.
  if (words.size() < 10 || std::isnan(b->X0) || std::isnan(b->Ymin)) return Record::Bad;
  int* ints[4] = {&b->nBlock, &b->nMemory, &b->nType, &b->nXY};
  for (int k = 0; k < 4; ++k) *ints[k] = words.at(6 + k).toInt(nullptr, 10);
  // A negative nXY passes this test and reads no points; the caller counts it as zero.
  if (b->nXY > pointsLeft) return Record::TooManyPoints;
  for (int k = 0; k < b->nXY; ++k) {
    if (!nextLine(f, &line)) return Record::Bad;
    int end = 0;
    const double x = scanDouble(line, 0, kNaN, &end);
    const double y = scanDouble(line, end, kNaN, nullptr);
    // Each point line must start with x and y; one unreadable point rejects the whole file.
    if (std::isnan(x) || std::isnan(y)) return Record::Bad;
    b->pX.push_back(x);
    b->pY.push_back(y);
  }
  return Record::Read;
}

// A strip along the segment; the first end moves back and the second forward along the longer
// axis, whatever the segment's direction.
TopQuad radialQuad(double x1, double y1, double x2, double y2, double h) {
  TopQuad q;
  // For a mostly vertical segment the strip is widened along x; e.g. (0,0)-(0,10) with h = 1 gives
  // corners (-1,-1), (-1,11), (1,11), (1,-1).
  if (std::fabs(y1 - y2) > std::fabs(x1 - x2)) {
    const double x[4] = {x1 - h, x2 - h, x2 + h, x1 + h}, y[4] = {y1 - h, y2 + h, y2 + h, y1 - h};
    std::copy(x, x + 4, q.x);
    std::copy(y, y + 4, q.y);
  } else {
    // Mostly horizontal: e.g. (0,0)-(10,0) with h = 1 gives (-1,-1), (-1,1), (11,1), (11,-1).
    const double x[4] = {x1 - h, x1 - h, x2 + h, x2 + h}, y[4] = {y1 - h, y1 + h, y2 + h, y2 - h};
    std::copy(x, x + 4, q.x);
    std::copy(y, y + 4, q.y);
  }
  return q;
}

TopQuad box(double xa, double ya, double xb, double yb) {
  TopQuad q;
  // Corners go round the rectangle: (xa,ya), (xa,yb), (xb,yb), (xb,ya).
  const double x[4] = {xa, xa, xb, xb}, y[4] = {ya, yb, yb, ya};
  std::copy(x, x + 4, q.x);
  std::copy(y, y + 4, q.y);
  return q;
}

TopSize size(double x1, double y1, double x2, double y2, double length) {
  TopSize s;
  s.x1 = x1;
  s.x2 = x2;
  s.y1 = y1;
  s.y2 = y2;
  s.length = length;
  return s;
}

void setRectStat(const TopBlock& b, double h, BlockBoundary* o) {
  // Two sizes measure the left and top sides; four strips of width 2h cover the left, top, right
  // and bottom edges, each reaching h past the corners.
  o->sizes.push_back(size(b.Xmin, b.Ymin, b.Xmin, b.Ymax, b.Ymax - b.Ymin));
  o->sizes.push_back(size(b.Xmin, b.Ymax, b.Xmax, b.Ymax, b.Xmax - b.Xmin));
  o->quads.push_back(box(b.Xmin - h, b.Ymin - h, b.Xmin + h, b.Ymax + h));
  o->quads.push_back(box(b.Xmin - h, b.Ymax - h, b.Xmax + h, b.Ymax + h));
  o->quads.push_back(box(b.Xmax - h, b.Ymin - h, b.Xmax + h, b.Ymax + h));
  o->quads.push_back(box(b.Xmin - h, b.Ymin - h, b.Xmax + h, b.Ymin + h));
}

void setPolygonStat(const TopBlock& b, double h, bool closed, BlockBoundary* o) {
  const int n = (int)qMin(b.pX.size(), b.pY.size());
  // Too few points add nothing: a closed outline needs two, an open one three.
  if ((closed && n < 2) || (!closed && n < 3)) return;
  const auto& x = b.pX;
  const auto& y = b.pY;
  auto edge = [&](int i, int j) { o->sizes.push_back(size(x[i], y[i], x[j], y[j], std::hypot(x[j] - x[i], y[j] - y[i]))); };
  for (int k = 1; k < n; ++k) edge(k - 1, k);
  // The sizes include the closing edge from the last point to the first in both cases; only a
  // closed outline also gets a strip for it.
  edge(n - 1, 0);
  for (int i = 0; i + 1 < n; ++i) o->quads.push_back(radialQuad(x[i], y[i], x[i + 1], y[i + 1], h));
  if (closed) o->quads.push_back(radialQuad(x[n - 1], y[n - 1], x[0], y[0], h));
}

// Boxes along an arc of radius r from angle a0 in count steps of d (angles added up step by step).
void arcBoxes(double r, double a0, double d, long count, BlockBoundary* o) {
  double a = a0;
  for (long j = 1; j <= count; ++j) {
    const double b = a + d;
    double sa, ca, sb, cb;
    qor_sincos(a, &sa, &ca);
    qor_sincos(b, &sb, &cb);
    // The chord's two ends are opposite corners, so each box is the chord's bounding box; e.g. r =
    // 1, a = 0, d = pi/2 gives the box from (1,0) to (0,1).
    o->quads.push_back(box(r * ca, r * sa, r * cb, r * sb));
    a = b;
  }
}

// trunc(v) as a count; a zero or absurd strip width must not ask for billions of boxes.
long segmentCount(double v) {
  // Clamping before the cast keeps a huge or infinite quotient within long; NaN, as from 0/0,
  // counts as zero.
  const double t = std::trunc(v);
  if (std::isnan(t)) return 0;
  return (long)qBound(-1e6, t, 1e6);
}

long outerArcSegments(const TopBlock& b, double w) {
  // The arc length span * Xmax / w is rounded and one is taken off, with at least one box; e.g.
  // span 1.5, Xmax 10, w 1: trunc(15.5) = 15, +1 = 16, -1 = 15 boxes, and a count of 0 or less
  // still gives 1.
  return qMax(segmentCount((b.Ymax - b.Ymin) * b.Xmax / w + 0.5) + 1, 2L) - 1;
}

long innerArcSegments(const TopBlock& b, double w) {
  // Zero unless |Xmin| exceeds the strip width; a rounded count k then gives k - 1 boxes, or one
  // box when k is 1.
  if (!(w < std::fabs(b.Xmin))) return 0;
  const long k = segmentCount((b.Ymax - b.Ymin) * b.Xmin / w + 0.5);
  return k >= 2 ? k - 1 : (k == 1 ? 1 : 0);
}

bool isCircle(const QString& t) {
  static const char* const kCircles[] = {"CIRCLE_STAT ",   "CIRCLE_MOVE ",   "CIRCLE_STAT_N ",
                                         "CIRCLE_STAT_B ", "CIRCLE_STAT_Y "};
  for (const char* k : kCircles)
    if (startsWith(t, k)) return true;
  return false;
}

void setCircleStat(const TopBlock& b, double w, BlockBoundary* o) {
  // Used as outer radius Xmax, inner radius Xmin, start angle Ymin and end angle Ymax; h is half
  // the strip width.
  const double R = b.Xmax, r = b.Xmin, a0 = b.Ymin, a1 = b.Ymax, s = a1 - a0, h = w / 2;
  o->sizes.push_back(size(0, 0, 0, R, R));
  // The outer radius is measured up the y axis; the inner one, downward, only when it is wider
  // than the strip.
  if (std::fabs(r) > w) o->sizes.push_back(size(0, -r, 0, 0, r));
  const long m = outerArcSegments(b, w);
  arcBoxes(R, a0, s / m, m, o);
  // Without an inner radius wider than the strip, only the outer arc is drawn.
  if (!(w < std::fabs(r))) return;
  double s0, c0, s1, c1;
  qor_sincos(a0, &s0, &c0);
  qor_sincos(a1, &s1, &c1);
  // Two radial strips join the arcs at the start and end angles; these are the 2 that
  // outlineStripCount adds for a circle.
  o->quads.push_back(radialQuad(R * c0, R * s0, r * c0, r * s0, h));
  o->quads.push_back(radialQuad(r * c1, r * s1, R * c1, R * s1, h));
  const long k = segmentCount(s * r / w + 0.5);
  if (k == 1)
    o->quads.push_back(box(r * c0, r * s0, r * c1, r * s1));
  else if (k >= 2)
    arcBoxes(r, a0, s / (k - 1), k - 1, o);
}

bool isInput(int kind) { return kind >= kTopInputLeft && kind <= kTopInputBottom; }

// Kinds outside the named ones are shown only when they fall in the input range and inputs are
// enabled.
bool shown(int kind, const TopologyFilter& f) {
  switch (kind) {
    case kTopDielectric: return f.eps;
    case kTopAbsorber: return f.absorber;
    case kTopMetal: return f.metal;
    case kTopMagnetic: return f.magnetic;
    case kTopPlasma: return f.plasma;
    default: return isInput(kind) && f.input;
  }
}

}  // namespace

qint64 topologyBytesBound(qint64 gridNodes, qint64 gridRows) {
  // Without a grid a fixed bound applies; e.g. 100 nodes in 10 rows add 4 * (800 + 20) = 3280
  // bytes to the block list allowance.
  if (gridNodes <= 0) return kTopologyBytesWithoutGrid;
  // Four grids of doubles with their row separators after the block list.
  return kTopologyBlockListBytes + 4 * (gridNodes * 8 + 2 * std::max<qint64>(gridRows, 0));
}

// Two strips per node plus a fixed allowance; e.g. a 100 x 100 grid allows 20000 + 4096 = 24096
// strips.
qint64 outlineStripLimit(qint64 gridNodes) { return 2 * std::max<qint64>(gridNodes, 0) + kArcSegmentsAlways; }

// Per block: a circle counts its outer arc, plus two radial strips and the inner arc when |Xmin|
// exceeds the width; a polygon counts one per point (zero when negative); any other block counts
// four.
qint64 outlineStripCount(const std::vector<TopBlock>& blocks, double width) {
  qint64 strips = 0;
  for (const TopBlock& b : blocks) {
    if (isCircle(b.csBlock))
      strips += outerArcSegments(b, width) + (width < std::fabs(b.Xmin) ? 2 + innerArcSegments(b, width) : 0);
    else if (startsWith(b.csBlock, "POLYGON_"))
      strips += std::max(b.nXY, 0);
    else
      strips += 4;
  }
  return strips;
}

static QString tooManyStrips(const QString& path, qint64 strips, qint64 limit, int nX, int nY) {
  return QStringLiteral("Bad topology file %1 - the outlines need %2 strips, more than %3 for a grid of %4 x %5 nodes")
      .arg(path)
      .arg(strips)
      .arg(limit)
      .arg(nX)
      .arg(nY);
}

bool outlinesFitGrid(const std::vector<TopBlock>& blocks, double width, int nX, int nY, const QString& path,
                     QString* error) {
  const qint64 strips = outlineStripCount(blocks, width), limit = outlineStripLimit((qint64)nX * nY);
  if (strips <= limit) return true;
  // error is written only on failure, and only when it is not null.
  if (error) *error = tooManyStrips(path, strips, limit, nX, nY);
  return false;
}

bool TopologyFile::read(const QString& path, QString* error, int gridX, int gridY) {
  *this = TopologyFile();
  const QString bad = QStringLiteral("Bad topology file %1").arg(path);
  // gridNodes stays zero unless both sizes are positive, which selects the fixed byte bound.
  const qint64 gridNodes = gridX > 0 && gridY > 0 ? (qint64)gridX * gridY : 0;
  // Reads stop at the bound whatever size the file reports (a /proc file reports none).
  const qint64 bound = topologyBytesBound(gridNodes, gridNodes ? gridY : 0);
  QorUserFileDevice f;
  std::string reason;
  QorFileRefusal refusal = kQorFileOpened;
  if (!f.Open(path, bound, &reason, &refusal)) {
    if (!error) return false;
    if (refusal == kQorFileNotRegular) {
      *error = bad + QStringLiteral(" - ") + QString::fromStdString(reason);
    } else if (refusal == kQorFileTooLarge) {
      // The file size is rounded up to whole megabytes and the limit down; e.g. a file of
      // 3,000,000 bytes shows 3.
      const QString mb = QString::number((QFileInfo(path).size() + 1048575) / 1048576),
                    limit = QString::number(bound / 1048576);
      *error = gridNodes ? bad + QStringLiteral(" - %1 MB, more than the %2 MB a grid of %3 nodes can need")
                                     .arg(mb, limit, QString::number(gridNodes))
                         : bad + QStringLiteral(" - %1 MB, more than %2 MB").arg(mb, limit);
    } else {
      *error = QStringLiteral("Can't open topology file %1").arg(path);
    }
    return false;
  }
  // The stream reader resets this object again and applies the point and grid checks.
  return read(&f, path, error, gridX, gridY);
}

bool TopologyFile::read(QIODevice* f, const QString& path, QString* error, int gridX, int gridY) {
  *this = TopologyFile();
  auto fail = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
  const QString bad = QStringLiteral("Bad topology file %1").arg(path);
  // The points of the outlines are bounded by the grid they are drawn on: the field's when it is
  // known, else a grid as large as the byte bound allows, and the file's own once it is read.
  const int boundX = gridX > 0 && gridY > 0 ? gridX : kTopologyGridWithoutFrame;
  const int boundY = gridX > 0 && gridY > 0 ? gridY : kTopologyGridWithoutFrame;
  const qint64 pointLimit = outlineStripLimit((qint64)boundX * boundY);
  qint64 points = 0;
  QByteArray line;
  if (!nextLine(f, &line) || !startsWith(line, kTopId)) return fail(bad);
  if (!nextLine(f, &line) || !startsWith(line, "#BlockListBegin")) return fail(bad);
  for (;;) {
    if (!nextLine(f, &line)) return fail(bad);
    if (startsWith(line, "#BlockListEnd")) break;
    TopBlock b;
    // Each record is offered only what is left of the limit, so one whose nXY would push the total
    // over is refused before its points are read.
    switch (readRecord(f, line, pointLimit - points, &b)) {
      case Record::Bad: return fail(bad);
      // nXY has already been parsed at this point, so the message reports the total the file would
      // need.
      case Record::TooManyPoints: return fail(tooManyStrips(path, points + b.nXY, pointLimit, boundX, boundY));
      case Record::Read: break;
    }
    points += std::max(b.nXY, 0);
    // Blocks numbered 0 are still read, which keeps the file position right, but they are not
    // kept; their points still count.
    if (b.nBlock != 0) blocks.push_back(std::move(b));
  }
  static const char* const kKeys[7] = {"#QORGROFLD_nT ",   "#QORGROFLD_Time ", "#QORGROFLD_Delta ", "#QORGROFLD_Xmin ",
                                       "#QORGROFLD_Ymin ", "#QORGROFLD_nX ",   "#QORGROFLD_nY "};
  // The seven keys must come in this order, one per line; an unreadable value keeps the member's
  // default from the reset.
  for (int k = 0; k < 7; ++k) {
    if (!nextLine(f, &line) || !startsWith(line, kKeys[k])) return fail(bad);
    const int at = (int)std::strlen(kKeys[k]);
    switch (k) {
      case 0: nT = scanInt(line, at, nT); break;
      case 1: time = scanDouble(line, at, time); break;
      case 2: Delta = scanDouble(line, at, Delta); break;
      case 3: Xmin = scanDouble(line, at, Xmin); break;
      case 4: Ymin = scanDouble(line, at, Ymin); break;
      case 5: nX = scanInt(line, at, nX); break;
      default: nY = scanInt(line, at, nY); break;
    }
  }
  if (nX < 2 || nY < 2)
    return fail(bad + QStringLiteral(" - allocation memory error nX or nY < 2, or nX*nY < 4"));
  // The first test rejects zero, negative and NaN steps, since NaN compares false; the second
  // rejects infinity.
  if (!(Delta > 0) || !(std::fabs(Delta) <= std::numeric_limits<double>::max()))
    return fail(bad + QStringLiteral(" - grid step Delta = %1 is not a positive number").arg(Delta));
  // The points are checked again against the file's own grid, which may be smaller than the grid
  // used while reading.
  if (points > outlineStripLimit((qint64)nX * nY))
    return fail(tooManyStrips(path, points, outlineStripLimit((qint64)nX * nY), nX, nY));
  // Only the first grid is required. The three plasma grids are all or none: && stops at the first
  // one that fails, and all three are then cleared.
  if (!readGrid(f, nX, nY, &epsGrid)) return fail(bad);
  plasmaGrids = readGrid(f, nX, nY, &nGrid) && readGrid(f, nX, nY, &yGrid) && readGrid(f, nX, nY, &bGrid);
  if (!plasmaGrids) {
    nGrid.clear();
    yGrid.clear();
    bGrid.clear();
  }
  return true;
}

// Types 1 to 3 pick a plasma grid only when all three were read; any other type, or a file without
// them, gets the first grid.
const std::vector<double>& TopologyFile::grid(int epsType) const {
  if (plasmaGrids) {
    if (epsType == 1) return nGrid;
    if (epsType == 2) return yGrid;
    if (epsType == 3) return bGrid;
  }
  return epsGrid;
}

std::vector<BlockBoundary> buildBoundaries(const std::vector<TopBlock>& blocks, double width, bool plasma) {
  // The suffixed variants match only with plasma set; without it no branch matches, and such a
  // block keeps its nType with no geometry.
  static const char* const kRect[] = {"RECT_STAT_N ", "RECT_STAT_B ", "RECT_STAT_Y ",
                                      "FILE_N ",      "FILE_B ",      "FILE_Y "};
  static const char* const kPolygon[] = {"POLYGON_STAT_N ", "POLYGON_STAT_B ", "POLYGON_STAT_Y "};
  static const char* const kCircle[] = {"CIRCLE_STAT_N ", "CIRCLE_STAT_B ", "CIRCLE_STAT_Y "};
  auto any = [](const QString& t, const char* const* list, int n) {
    for (int i = 0; i < n; ++i)
      if (startsWith(t, list[i])) return true;
    return false;
  };
  const double h = width / 2;
  std::vector<BlockBoundary> out;
  out.reserve(blocks.size());
  int inputs = 0;
  for (const TopBlock& b : blocks) {
    BlockBoundary o;
    o.kind = b.nType;
    o.number = b.nBlock;
    // The links are not shifted below: they run from the axes to the block's origin,
    // (0,Y0)-(X0,Y0) and (0,0)-(0,Y0).
    o.linkX = size(0, b.Y0, b.X0, b.Y0, b.X0);
    o.linkY = size(0, 0, 0, b.Y0, b.Y0);
    const QString& t = b.csBlock;
    if (startsWith(t, "RECT_STAT ") || startsWith(t, "RECT_MOVE ")) {
      setRectStat(b, h, &o);
    } else if (startsWith(t, "FILE ")) {
      // FILE blocks are drawn as dielectric rectangles, whatever their nType.
      o.kind = kTopDielectric;
      setRectStat(b, h, &o);
    } else if (startsWith(t, "POLYGON_STAT ") || startsWith(t, "POLYGON_MOVE ")) {
      // nType 0 selects a closed outline; for any other type the closing edge has no strip.
      setPolygonStat(b, h, b.nType == 0, &o);
    } else if (startsWith(t, "CIRCLE_STAT ") || startsWith(t, "CIRCLE_MOVE ")) {
      setCircleStat(b, width, &o);
    } else if (startsWith(t, "INPUT_X ")) {
      // Xmin and Xmax run along y here: before the shift, the port is a vertical strip on x = 0.
      o.sizes.push_back(size(0, b.Xmin, 0, b.Xmax, b.Xmax - b.Xmin));
      o.quads.push_back(box(-h, b.Xmin - h, h, b.Xmax + h));
    } else if (startsWith(t, "INPUT_Y ")) {
      o.sizes.push_back(size(b.Xmin, 0, b.Xmax, 0, b.Xmax - b.Xmin));
      o.quads.push_back(box(b.Xmin - h, -h, b.Xmax + h, h));
    } else if (plasma && any(t, kRect, 6)) {
      o.kind = kTopPlasma;
      setRectStat(b, h, &o);
    } else if (plasma && any(t, kPolygon, 3)) {
      o.kind = kTopPlasma;
      setPolygonStat(b, h, true, &o);
    } else if (plasma && any(t, kCircle, 3)) {
      o.kind = kTopPlasma;
      setCircleStat(b, width, &o);
    }
    // Plasma blocks keep their strips but lose their measured sizes.
    if (o.kind == kTopPlasma) o.sizes.clear();
    // Shapes are built around (0,0) and shifted by the block's origin here; each strip takes the
    // block's kind, which filtering reads later.
    for (TopQuad& q : o.quads) {
      q.kind = o.kind;
      for (int i = 0; i < 4; ++i) {
        q.x[i] += b.X0;
        q.y[i] += b.Y0;
      }
    }
    for (TopSize& s : o.sizes) {
      s.x1 += b.X0;
      s.x2 += b.X0;
      s.y1 += b.Y0;
      s.y2 += b.Y0;
    }
    // Input ports are numbered 1, 2, ... in block order, counting only input kinds.
    if (isInput(o.kind)) o.input = ++inputs;
    out.push_back(std::move(o));
  }
  return out;
}

std::vector<TopSize> visibleSizes(const std::vector<BlockBoundary>& outlines, double xa, double xb, double ya,
                                  double yb, double step, bool blocks, bool links) {
  const double g = 1.1 * step;
  auto inX = [&](double x) { return x > xa - g && x < xb + g; };
  auto inY = [&](double y) { return y > ya - g && y < yb + g; };
  std::vector<TopSize> out;
  auto add = [&](const TopSize& s) {
    // A size is kept only when both ends lie in the widened window and it is longer than two
    // steps; e.g. with step 0.1, a size of 0.2 is dropped.
    if (inX(s.x1) && inX(s.x2) && inY(s.y1) && inY(s.y2) && s.length > 2 * step) out.push_back(s);
  };
  for (const BlockBoundary& o : outlines) {
    if (links) {
      add(o.linkX);
      add(o.linkY);
    }
    if (blocks)
      for (const TopSize& s : o.sizes) add(s);
  }
  return out;
}

void visibleTopology(const std::vector<BlockBoundary>& outlines, double xa, double xb, double ya, double yb,
                     double step, const TopologyFilter& filter, std::vector<TopQuad>* quads,
                     std::vector<TopPort>* ports) {
  quads->clear();
  ports->clear();
  const double g = 1.1 * step;
  for (const BlockBoundary& o : outlines) {
    if (!shown(o.kind, filter)) continue;
    // A port's marker sits at the centre of its block's first strip and is reported whether or not
    // that strip lies near the window.
    if (isInput(o.kind) && !o.quads.empty()) {
      const TopQuad& q = o.quads.front();
      TopPort p;
      p.input = o.input;
      p.x = (q.x[0] + q.x[1] + q.x[2] + q.x[3]) / 4;
      p.y = (q.y[0] + q.y[1] + q.y[2] + q.y[3]) / 4;
      ports->push_back(p);
    }
    for (const TopQuad& q : o.quads) {
      for (int i = 0; i < 4; ++i) {
        // A strip is kept when any one of its corners lies in the widened window, and the break
        // adds it only once.
        if (q.x[i] > xa - g && q.x[i] < xb + g && q.y[i] > ya - g && q.y[i] < yb + g) {
          quads->push_back(q);
          break;
        }
      }
    }
  }
}

}  // namespace halvix
