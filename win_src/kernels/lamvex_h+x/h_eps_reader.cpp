// H-polarisation permittivity grid files: a "FILE " block takes its permittivity addition node
// by node from a ".eps" file written for a "RECT_STAT " block (the records' values go to the
// node records' weight, which the coefficient set-up adds to the node's medium).
#if QOR_KERNEL_H
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "node_diel.h"
#include "status_panes.h"
#include "task_values.h"

namespace {
// The first header line must begin with this text; the comparison checks the prefix only.
const char kSignature[] = "#BorixKVH_planar_DistributionDielectricPermeability_File_V2.00 2000";

// With this deleter the file is closed on every return path, including each early fail.
struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// One header line without its line end; false at the end of the file.
bool ReadLine(FILE* f, std::string& line) {
  // fgets reads at most 30000 characters, so a longer line is split and its rest is returned as
  // the next line.
  std::vector<char> buffer(30001);
  if (!std::fgets(buffer.data(), (int)buffer.size(), f)) return false;
  line = buffer.data();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return true;
}

// The names a block's file is looked for under: a relative name in the task folder (not in
// the working folder), and with ".eps" added when its last element has no extension.
std::vector<std::string> Candidates(const char* given, const CString& folder) {
  std::string name = given;
  for (char& c : name)
    if (c == '\\') c = '/';
  const size_t slash = name.find_last_of('/');
  // The dot is looked for only after the last slash. For example, "dir.v2/grid" has slash 6, no
  // dot from 7 on, so "dir.v2/grid.eps" is tried too.
  const bool noExtension = name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos;
  std::string base = name;
  if (!QorIsFullPath(name.c_str()) && !folder.IsEmpty()) base = QorJoinPath(folder, name.c_str()).GetString();
  std::vector<std::string> list{base};
  // The name as given comes first, so it wins over the ".eps" form when both exist.
  if (noExtension) list.push_back(base + ".eps");
  return list;
}
}  // namespace

// Every path returns &cError, so success is told by cError holding no error. An error already set
// returns at once without reading.
CQorLibError* CQorKVHNodeDiel::SetRectFile(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, CString taskFolder) {
  if (cError.IsError()) return &cError;
  if (!block) return cError.PutErrorMessage("Init Diel Node pointer is NULL"), &cError;
  const char* file = csEpsExpr;
  // Records the message, clears the trace pane and returns &cError for a one-line `return
  // fail(...)`.
  auto fail = [&](const CString& text) {
    cError.PutErrorMessage(text);
    PutTrace("");
    return &cError;
  };
  PutTrace(QorFormat("Block %d read file %s", nBlock, file));
  FilePtr f;
  for (const std::string& name : Candidates(file, taskFolder)) {
    f.reset(std::fopen(name.c_str(), "rb"));
    if (f) break;
  }
  if (!f) return fail(QorFormat("Can't open diel.data file {%s} for block %d", file, nBlock));

  static const char* const kKeys[9] = {kSignature, "#TopologyPrimitiv ", "#dDelta ", "#Xmin ", "#Ymin ",
                                       "#nX ", "#nY ", "#nPoint ", "#nAccuracy "};
  // Eleven text lines are consumed: nine are checked against kKeys and the last two are read
  // unchecked, so the binary records start right after them.
  std::string lines[11];
  for (int i = 0; i < 11; ++i) {
    if (!ReadLine(f.get(), lines[i]))
      return fail(QorFormat("Error when read or bad diel.data file {%s} for block %d", file, nBlock));
    if (i < 9 && lines[i].compare(0, std::strlen(kKeys[i]), kKeys[i]) != 0)
      return fail(QorFormat("bad {%s} in diel.data file {%s} for block %d", kKeys[i], file, nBlock));
    // After "#TopologyPrimitiv " the next ten characters must be exactly "RECT_STAT ".
    if (i == 1 && lines[1].compare(std::strlen(kKeys[1]), 10, "RECT_STAT ") != 0)
      return fail(QorFormat("bad type {%s} in diel.data file {%s} for block %d", "RECT_STAT ", file, nBlock));
  }
  // Both parse the text after the key; with no number there, strtod and atoi give 0.
  auto real = [&](int i) { return std::strtod(lines[i].c_str() + std::strlen(kKeys[i]), nullptr); };
  auto whole = [&](int i) { return std::atoi(lines[i].c_str() + std::strlen(kKeys[i])); };
  const double delta = parm.dGetDelta(), fileDelta = real(2);
  // The relative difference must be at most 1e-5. The test is written as !(... <= ...), so a NaN
  // from a zero delta or unparsed text is refused as well.
  if (!(std::fabs(fileDelta - delta) / delta <= 1e-5))
    return fail(QorFormat("bad {#PARAM delta = %lg} != {delta = %lg} in diel.data file {%s} for block %d", delta,
                          fileDelta, file, nBlock));
  double boxXmin, boxXmax, boxYmin, boxYmax;
  parm.GetXYMinMax(boxXmin, boxXmax, boxYmin, boxYmax);
  // The cell count from the box minimum must stay below 2^31-1; a NaN result also counts as too
  // big. For example, c - min = 3 delta gives 3.5.
  auto tooBig = [&](double c, double min) { return !(std::fabs((c - min) / delta + 0.5) < 2147483647.0); };
  const double xmin = real(3), ymin = real(4);
  block->SetXmin(xmin);
  // The file grid, offset by the block origin dX0, is clipped to the box's lower edge.
  const double xlo = std::max(boxXmin, dX0 + xmin);
  if (tooBig(xlo, boxXmin)) return fail(QorFormat("Very big Xmin for block %d", nBlock));
  block->SetYmin(ymin);
  const double ylo = std::max(boxYmin, dY0 + ymin);
  if (tooBig(ylo, boxYmin)) return fail(QorFormat("Very big Ymin for block %d", nBlock));
  const int nx = whole(5), ny = whole(6), points = whole(7), accuracy = whole(8);
  if (nx < 1) return fail(QorFormat("nX = %d < 1 for block %d", nx, nBlock));
  block->SetXmax(xmin + (nx - 1) * delta);
  if (ny < 1) return fail(QorFormat("nY = %d < 1 for block %d", ny, nBlock));
  block->SetYmax(ymin + (ny - 1) * delta);
  if (points < 1) return fail(QorFormat("nPoint = %d < 1 for block %d", points, nBlock));
  if (accuracy != 4 && accuracy != 8)
    return fail(QorFormat("nAccuracy = %d != 4 and != 8 for block %d", accuracy, nBlock));
  // The upper edge is the smaller of the box maximum and nx cells beyond the clipped lower edge.
  const double xhi = std::min(boxXmax, xlo + nx * delta), yhi = std::min(boxYmax, ylo + ny * delta);
  if (tooBig(xhi, boxXmin)) return fail(QorFormat("Very big Xmax for block %d", nBlock));
  if (tooBig(yhi, boxYmin)) return fail(QorFormat("Very big Ymax for block %d", nBlock));
  if (xlo > xhi) return fail(QorFormat("Xmax < Xmin for block %d", nBlock));
  if (ylo > yhi) return fail(QorFormat("Ymax < Ymin for block %d", nBlock));

  PutTrace(QorFormat("%d point in file %s", points, file));
  // The record count comes from the file: it is checked against the bytes that follow before
  // anything of that size is allocated.
  const long start = std::ftell(f.get());
  std::fseek(f.get(), 0, SEEK_END);
  const long end = std::ftell(f.get());
  std::fseek(f.get(), start, SEEK_SET);
  const long long available = start >= 0 && end >= start ? (long long)(end - start) : 0;
  // A record is a value of `accuracy` bytes followed by a 4-byte node number; for accuracy 8 that
  // is 12 bytes.
  const long long recordBytes = accuracy + 4;
  if ((long long)points * recordBytes > available) {
    // The first short record is cut in its value or in its node number.
    const bool valueCut = available % recordBytes < accuracy;
    return fail(QorFormat(valueCut ? "bad data array in diel.data file {%s} for block %d"
                                   : "bad data node array in diel.data file {%s} for block %d",
                          file, nBlock));
  }
  // Values are kept as double even when the file stores 4-byte floats.
  std::vector<double> values((size_t)points);
  std::vector<int32_t> numbers((size_t)points);
  for (int i = 0; i < points; ++i) {
    if (accuracy == 8) {
      double v;
      if (std::fread(&v, 8, 1, f.get()) != 1) return fail(QorFormat("bad data array in diel.data file {%s} for block %d", file, nBlock));
      values[(size_t)i] = v;
    } else {
      float v;
      if (std::fread(&v, 4, 1, f.get()) != 1) return fail(QorFormat("bad data array in diel.data file {%s} for block %d", file, nBlock));
      values[(size_t)i] = v;
    }
    if (std::fread(&numbers[(size_t)i], 4, 1, f.get()) != 1)
      return fail(QorFormat("bad data node array in diel.data file {%s} for block %d", file, nBlock));
    // Progress is shown every 10000 records, and a zero *pnRun cancels the read between records.
    if ((i + 1) % 10000 == 0) PutStatistics(QorFormat("Read n:%.0f", (double)(i + 1)));
    if (pnRun && *pnRun == 0)
      return fail(QorFormat("User cancel calculated eps array thread in Block %d", nBlock));
  }
  // The file is closed before the node records are built.
  f.reset();

  // Count, then fill, so that the records are allocated once at their size.
  auto position = [&](int i, double& x, double& y) {
    const int32_t node = numbers[(size_t)i];
    x = dX0 + xmin + (node % nx) * delta;
    y = dY0 + ymin + (node / nx) * delta;
    return node >= 0 && xlo <= x && x <= xhi && ylo <= y && y <= yhi;
  };
  int64_t taken = 0;
  // Pass 0 only counts the records inside the box; pass 1 repeats the same test and fills them.
  // Because the test is the same, pass 1 fills exactly `taken` slots.
  for (int pass = 0; pass < 2; ++pass) {
    int64_t made = 0;
    for (int i = 0; i < points; ++i) {
      double x, y;
      if (position(i, x, y)) {
        if (pass == 1) {
          // The coordinates are turned into the grid's own node number, and the file value becomes
          // the node's weight.
          pNode[made].nNode = parm.CalcnNodeGlobal(x, y);
          pNode[made].dWeight = values[(size_t)i];
        }
        ++made;
      }
      if ((i + 1) % 10000 == 0) PutStatistics(QorFormat("Load n:%.0f %.0f", (double)made, (double)(i + 1)));
      if (pnRun && *pnRun == 0)
        return fail(QorFormat("User cancel calculated eps array thread in Block %d", nBlock));
    }
    if (pass == 0) {
      taken = made;
      // A file with no record inside the box is an error.
      if (taken < 1) return fail(QorFormat("nNumNode < 1 for block %d", nBlock));
      AllocNodes(taken);
    }
  }
  PutTrace("");
  return &cError;
}
#endif
