// The kernel's topology file (".tt"): the task's block list and the node grids of the medium,
// and the block outlines drawn over the field: thin filled strips and dimension lines, all in
// the field file's length units, absolute in the task's coordinates.
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

class QIODevice;

namespace halvix {

// The first 39 bytes of a topology file.
extern const char kTopId[];

// Kind codes of blocks, outlines and strips.
enum TopKind {
  kTopDielectric = 0,
  kTopAbsorber = 100,
  kTopMetal = 101,
  kTopInputLeft = 102,
  kTopInputRight = 103,
  kTopInputTop = 104,
  kTopInputBottom = 105,
  kTopMagnetic = 107,
  kTopPlasma = 1000
};

struct TopBlock {
  QString csBlock, csEpsExpr, csVx, csVy, csW;
  double X0 = 0, Xmax = 0, Xmin = 0, Y0 = 0, Ymax = 0, Ymin = 0;
  int nBlock = 0, nMemory = 0, nType = 0, nXY = 0;
  std::vector<double> pX, pY;
};

struct TopQuad {
  int kind = 0;
  double x[4] = {0, 0, 0, 0};
  double y[4] = {0, 0, 0, 0};
};

struct TopSize {
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double length = 0;
};

struct TopPort {
  int input = 0;
  double x = 0, y = 0;
};

struct TopologyFilter {
  bool eps = true;
  bool input = true;
  bool absorber = true;
  bool metal = true;
  bool magnetic = true;
  bool plasma = true;
};

struct BlockBoundary {
  int kind = 0;
  int number = 0;
  int input = 0;  // 1, 2, ... over the input blocks; 0 for the others
  std::vector<TopQuad> quads;
  std::vector<TopSize> sizes;
  TopSize linkX, linkY;  // the placement lines, not moved with the block
};

struct TopologyFile {
  std::vector<TopBlock> blocks;
  int nT = 0;
  double time = 0;
  double Delta = 1;
  double Xmin = 0, Ymin = 0;
  int nX = 0, nY = 0;
  // Row-major with rows along Y: node (ix, iy) at iy*nX + ix.
  std::vector<double> epsGrid, nGrid, yGrid, bGrid;
  bool plasmaGrids = false;

  // Reads the file when it is a regular file no larger than topologyBytesBound of the field
  // frame's grid of gridX x gridY nodes (0: no frame known); its outline points are bounded by
  // that grid and by the file's own.
  bool read(const QString& path, QString* error, int gridX = 0, int gridY = 0);
  // The same from an open file: the text part line by line, then only the grids it declares.
  bool read(QIODevice* file, const QString& path, QString* error, int gridX = 0, int gridY = 0);
  // 0 ε, 1 N, 2 Y, 3 B; ε whenever the plasma grids are missing.
  const std::vector<double>& grid(int epsType) const;
};

// The block list of the largest task, its polygons' points included, stays far below this.
constexpr qint64 kTopologyBlockListBytes = 64LL << 20;
// The bound while no field frame tells the grid: a grid of about 2000 x 2000 nodes.
constexpr qint64 kTopologyBytesWithoutGrid = 256LL << 20;
// The most bytes a topology file of a grid of gridNodes nodes in gridRows rows can hold.
qint64 topologyBytesBound(qint64 gridNodes, qint64 gridRows);
// The grid whose bound stands in while no field frame tells the grid (about that byte bound).
constexpr int kTopologyGridWithoutFrame = 2000;

// Outline strips are one grid step wide: more of them than twice the nodes of the grid they are
// drawn on cannot be told apart, and a few damaged radii or points would ask for gigabytes. The
// allowance keeps the circles of a small grid.
qint64 outlineStripLimit(qint64 gridNodes);
// The strips buildBoundaries makes of blocks with strips of that width (a rectangle counts 4),
// counted without making them.
qint64 outlineStripCount(const std::vector<TopBlock>& blocks, double width);
// Whether those strips fit the grid of nX x nY nodes they are drawn on; when not, error names
// the file and the counts.
bool outlinesFitGrid(const std::vector<TopBlock>& blocks, double width, int nX, int nY, const QString& path,
                     QString* error);

std::vector<BlockBoundary> buildBoundaries(const std::vector<TopBlock>& blocks, double width, bool plasma);
std::vector<TopSize> visibleSizes(const std::vector<BlockBoundary>& outlines, double xa, double xb, double ya,
                                  double yb, double step, bool blocks, bool links);
void visibleTopology(const std::vector<BlockBoundary>& outlines, double xa, double xb, double ya, double yb,
                     double step, const TopologyFilter& filter, std::vector<TopQuad>* quads,
                     std::vector<TopPort>* ports);

}  // namespace halvix
