// The kernel's topology file (".tt"): the task's block list and the node grids of the medium,
// and the block outlines drawn over the field: thin filled strips and dimension lines, all in
// the field file's length units, absolute in the task's coordinates.
#pragma once

#include <QString>

#include <vector>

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

  bool read(const QString& path, QString* error);
  // 0 ε, 1 N, 2 Y, 3 B; ε whenever the plasma grids are missing.
  const std::vector<double>& grid(int epsType) const;
};

std::vector<BlockBoundary> buildBoundaries(const std::vector<TopBlock>& blocks, double width, bool plasma);
std::vector<TopSize> visibleSizes(const std::vector<BlockBoundary>& outlines, double xa, double xb, double ya,
                                  double yb, double step, bool blocks, bool links);
void visibleTopology(const std::vector<BlockBoundary>& outlines, double xa, double xb, double ya, double yb,
                     double step, const TopologyFilter& filter, std::vector<TopQuad>* quads,
                     std::vector<TopPort>* ports);

}  // namespace halvix
