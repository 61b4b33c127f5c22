/*
 * Writes a topology frame file: a text header with the block list and grid geometry, then grids of
 * node values. When QOR_KERNEL_H is set, one permittivity grid is written from 2 coefficients a
 * node and the function returns. Otherwise four grids (permittivity, concentration, loss, field)
 * follow in that order, each from 6 coefficients a node. Writing stops once the file reports
 * failure, and Commit gives the result.
 */
#include "topology_frame.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "replace_file.h"

namespace {

// pi as the kernel's coefficients were built with it.
const double kPi = 3.141592653589;

// A null block list becomes empty text; the header ends without a line break because each grid row
// starts with its own CRLF.
std::string HeaderText(const char* blockListText, const QorFieldFrameHeader& h) {
  char line[256];
  std::string t = "#QOR_TopologyOutputFile FormVer2.0 2000\r\n";
  t += blockListText ? blockListText : "";
  t += "\r\n";
  std::snprintf(line, sizeof line,
                "#QORGROFLD_nT %d\r\n#QORGROFLD_Time %lg\r\n#QORGROFLD_Delta %lg\r\n#QORGROFLD_Xmin %lg\r\n"
                "#QORGROFLD_Ymin %lg\r\n#QORGROFLD_nX %d\r\n#QORGROFLD_nY %d",
                h.nT, h.dTime, h.dDelta, h.dXmin, h.dYmin, h.nX, h.nY);
  return t + line;
}

// Grid indices 0 to 2 pick permittivity, concentration and loss; any other index gives the field.
double GridValue(const QorTopologyNodeValues& v, int grid) {
  switch (grid) {
    case 0: return v.dEps;
    case 1: return v.dConc;
    case 2: return v.dLoss;
    default: return v.dField;
  }
}

}  // namespace

QorTopologyNodeValues QorTopologyNode(const double* c, double dT, double freq) {
  QorTopologyNodeValues v{1.0 + c[1] / 4.0, 0.0, c[2], 0.0};
  // With c[1] non-negative, permittivity is 1 + c[1]/4 (c[1] = 2 gives 1.5), loss is c[2], and
  // concentration and field stay 0.
  if (c[1] >= 0) return v;
  const double omega = 2 * kPi * freq;
  const double c4 = c[4];
  // K * dT^-2 is the upper-hybrid frequency squared; a resonance factor of -2 would divide by 0.
  const double K = std::fabs(2 + c4) < DBL_MIN ? 4 * (2 - c4) * 4.49423283715579e307 : std::fabs(4 * (2 - c4) / (2 + c4));
  const double wpe2 = std::sqrt(std::fabs(c[1]) * K) / (dT * dT);
  const double wuh2 = K / (dT * dT);
  v.dEps = 1 + c[1] / ((omega * dT) * (omega * dT));
  v.dConc = wpe2 * 0.00031420780506183094;
  // A negative difference takes a fixed tiny field rather than the square root of a negative
  // number.
  const double wc2 = wuh2 - wpe2;
  v.dField = wc2 >= 0 ? std::sqrt(wc2) * 5.6856302601080675e-12 : 8.481073550301685e-166;
  return v;
}

bool QorWriteTopologyFrame(const char* path, const char* blockListText, const QorFieldFrameHeader& header,
                           const double* coef, double dT, double freq, const char* format) {
  CQorReplaceFile file;
  if (!file.Open(path)) return false;
  file.Write(HeaderText(blockListText, header));
  std::string row;
#if QOR_KERNEL_H
  // One grid: the relative permittivity turned back from the stub admittance Y of each node.
  const double k = 2 * kPi * freq * header.dDelta / 299792458;
  const double a = k * k / 2;
  for (int j = 0; j < header.nY && !file.Failed(); ++j) {
    row.assign("\r\n");
    // The 64-bit product keeps the row offset 2*j*nX from overflowing int.
    const double* c = coef + 2LL * j * header.nX;
    for (int i = 0; i < header.nX; ++i, c += 2) QorAppendFieldValue(row, c[0] >= 0 ? 1 + c[0] / 4 : 1 + c[0] / a, format);
    file.Write(row);
  }
  (void)dT;
  return file.Commit();
#endif
  // Grids are the outer loop, so each node's values are recomputed once for each grid.
  for (int grid = 0; grid < 4 && !file.Failed(); ++grid) {
    for (int j = 0; j < header.nY && !file.Failed(); ++j) {
      row.assign("\r\n");
      const double* c = coef + 6LL * j * header.nX;
      for (int i = 0; i < header.nX; ++i, c += 6) QorAppendFieldValue(row, GridValue(QorTopologyNode(c, dT, freq), grid), format);
      file.Write(row);
    }
  }
  return file.Commit();
}
