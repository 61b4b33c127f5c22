/*
 * Writes and reads the planar permittivity grid files and links them to a dielectric block.
 * QorWriteEpsFile writes the CR LF header and then one 12-byte little-endian record per grid node.
 * QorReadEpsFile checks the header line by line, then checks the record bytes against the file's
 * real length before it allocates. SaveFileRect samples CalcEps over the grid nodes the block
 * covers and hands the weighted values to the writer; SetRectFile finds the named file inside the
 * task folder, reads it, resets the block's extent and turns the records inside the task area into
 * node weights. SeachEpsFileName has to run before a block's expression is evaluated, because it
 * strips the "[name]" prefix from csEpsExpr.
 */
#include "eps_file.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "block_list.h"
#include "node_diel.h"
#include "side_file.h"
#include "status_panes.h"
#include "task_values.h"
#include "user_file.h"

// The reader accepts a first line only when it begins with this whole string, so changing it makes
// files written earlier unreadable.
const char* const g_szEpsSignature = "#BorixKVH_planar_DistributionDielectricPermeability_File_V2.00 2000";

namespace {

const char* const kCancelText = "User cancel calculated eps array thread in Block %d";
const char* const kCreateFailed = "can't create diel.data file {%s} for block %d: %s";
// 22 million records of 12 bytes: a grid far finer than any block of a planar task, whose
// records take some 350 MB in memory.
const long long kMaxEpsBytes = 256LL << 20;

// Low byte first whatever the host byte order, so files read the same on any host.
void PutLE32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}
void PutLE64(unsigned char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = (unsigned char)(v >> (8 * i));
}
// Rebuilt from p[3] down so p[0] ends as the lowest byte: bytes 01 02 03 04 give 0x04030201.
uint32_t GetLE32(const unsigned char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint64_t GetLE64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

// The first seven characters, trailing blank included, must match, so "FILE_NX" is not "FILE_N ".
// A null or any other kind needs "RECT_STAT ".
const char* QorEpsNeededKind(const char* fileKind) {
  const char* k = fileKind ? fileKind : "";
  if (std::strncmp(k, "FILE_N ", 7) == 0) return "RECT_STAT_N ";
  if (std::strncmp(k, "FILE_B ", 7) == 0) return "RECT_STAT_B ";
  if (std::strncmp(k, "FILE_Y ", 7) == 0) return "RECT_STAT_Y ";
  return "RECT_STAT ";
}

bool QorWriteEpsFile(const char* path, const CQorEpsHeader& h, const std::function<double(int, int)>& value,
                     const std::function<bool()>& cancel, int block, CQorLibError& error) {
  PutTrace(QorFormat("Creation of a file %s", path));
  QorUserFileWriter file;
  std::string why;
  // When Open gives no reason, the errno text is reported instead.
  FILE* stream = file.Open(path, &why) ? file.Stream() : nullptr;
  if (!stream) {
    error.PutErrorMessage(QorFormat(kCreateFailed, path, block, why.empty() ? std::strerror(errno) : why.c_str()));
    return false;
  }
  // Every failure after the open abandons the partial file, so a half-written grid never takes the
  // final name.
  auto fail = [&](CString text) {
    file.Abandon();
    error.PutErrorMessage(text);
    return false;
  };
  // The count is kept in 64 bits, but "#nPoint" is written as an int; SaveFileRect refuses grids
  // above 2147483647 nodes, so for it the cast holds.
  int64_t np = (int64_t)h.nX * h.nY;
  std::fprintf(stream, "%s\r\n#TopologyPrimitiv %s\r\n#dDelta %lg\r\n#Xmin %lg\r\n#Ymin %lg\r\n#nX %d\r\n#nY %d\r\n",
               g_szEpsSignature, h.kind.c_str(), h.delta, h.xmin, h.ymin, h.nX, h.nY);
  // The accuracy is always 8, so every record written is an 8-byte double followed by a 4-byte
  // node number.
  std::fprintf(stream, "#nPoint %d\r\n#nAccuracy 8\r\n#sNodeFormat NULL\r\n#sValueFormat NULL\r\n", (int)np);
  PutTrace(QorFormat("%d point in file %s", (int)np, path));
  int64_t n = 0;
  for (int m = 0; m < h.nY; ++m)
    for (int k = 0; k < h.nX; ++k, ++n) {
      unsigned char rec[12];
      double v = value(k, m);
      uint64_t bits;
      // The double's bits are copied unchanged, not converted.
      std::memcpy(&bits, &v, 8);
      PutLE64(rec, bits);
      PutLE32(rec + 8, (uint32_t)(int32_t)n);
      if (std::fwrite(rec, 1, 12, stream) != 12)
        return fail(QorFormat("can't write diel.data file {%s} for block %d: %s", path, block, std::strerror(errno)));
      // Cancel is asked after each record; answering true abandons the file with the cancel text.
      if (cancel && cancel()) return fail(QorFormat(kCancelText, block));
      if (n % 10000 == 0) PutStatistics(QorFormat("Save n:%d", (int)n));
    }
  // value() may report into this same holder (SaveFileRect's CalcEps uses cError), so an
  // evaluation error found during the loop abandons the file too.
  if (error.IsError()) return fail(error.GetErrorMessage());
  if (!file.Commit(&why)) {
    error.PutErrorMessage(QorFormat(kCreateFailed, path, block, why.c_str()));
    return false;
  }
  PutTrace(" ");
  return true;
}

// The walk stops at a null link, at a block numbered 0, or at the first error. Blocks of a
// non-zero type, or without an allowed name, are skipped.
bool QorCheckEpsTargets(CQorKVH_BlockList* list, const char* taskFolder, CQorLibError& error) {
  for (CQorKVH_BlockList* b = list; b && b->GetnBlock() != 0 && !error.IsError(); b = b->GetNext()) {
    std::string name, refused, path, why;
    if (b->GetnType() != 0 || !QorEpsOutputName(b->GetcsEpsExpr(), b->GetnBlock(), name, refused, taskFolder) ||
        name.empty() || !QorTaskSideFilePath(name.c_str(), taskFolder, path, true))
      continue;
    if (!QorUserFileWritable(path.c_str(), &why))
      error.PutErrorMessage(QorFormat(kCreateFailed, path.c_str(), b->GetnBlock(), why.c_str()));
  }
  return !error.IsError();
}

namespace {

// One header line: false at the end of the file.
bool ReadLine(FILE* f, std::vector<char>& buffer, std::string& line) {
  // A line longer than the buffer is split, and its remainder is read as the next header line.
  if (!std::fgets(buffer.data(), (int)buffer.size(), f)) return false;
  line = buffer.data();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return true;
}

bool ParseInt(const char* s, int& out) {
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s, &end, 10);
  // Text after the digits is ignored ("12abc" gives 12); values outside the int range, or no
  // digits at all, fail.
  if (end == s || errno == ERANGE || v < -2147483647LL - 1 || v > 2147483647LL) return false;
  out = (int)v;
  return true;
}

}  // namespace

bool QorReadEpsFile(FILE* file, const char* path, const CQorEpsReadCheck& check, CQorEpsHeader& h,
                    std::vector<CQorEpsRecord>& records, const std::function<bool()>& cancel,
                    const std::function<void(int64_t)>& progress, CQorLibError& error) {
  records.clear();
  h = CQorEpsHeader();
  int block = check.block;
  std::vector<char> buffer(30000);
  std::string line;
  // The last two keys carry no trailing blank and are only checked for presence.
  const char* keys[11] = {g_szEpsSignature, "#TopologyPrimitiv ", "#dDelta ", "#Xmin ", "#Ymin ", "#nX ",
                          "#nY ", "#nPoint ", "#nAccuracy ", "#sNodeFormat", "#sValueFormat"};
  for (int i = 0; i < 11; ++i) {
    if (!ReadLine(file, buffer, line)) {
      error.PutErrorMessage(QorFormat("Error when read or bad diel.data file {%s} for block %d", path, block));
      return false;
    }
    size_t keyLength = std::strlen(keys[i]);
    // On a mismatch, rest is the whole line and ok stays false, so the line is refused below.
    bool ok = line.compare(0, keyLength, keys[i]) == 0;
    const char* rest = line.c_str() + (ok ? keyLength : 0);
    switch (i) {
      case 1: {
        h.kind = rest;
        const char* needed = QorEpsNeededKind(check.kind);
        // "RECT_STAT " is always accepted; a "FILE_N " block also accepts "RECT_STAT_N ".
        if (ok && std::strncmp(rest, "RECT_STAT ", 10) != 0 && std::strncmp(rest, needed, std::strlen(needed)) != 0) {
          error.PutErrorMessage(QorFormat("bad type of the file {%s} for block %d (%s): it holds {%s}, the block needs {%s} or {%s}",
                                          path, block, check.kind, rest, needed, "RECT_STAT "));
          return false;
        }
        break;
      }
      case 2:
        ok = ok && std::sscanf(rest, "%lg", &h.delta) == 1;
        // Relative difference at most 1e-5. The negated test also refuses NaN, which arises when
        // both deltas are zero.
        if (ok && !(std::fabs((h.delta - check.taskDelta) / check.taskDelta) <= 1e-5)) {
          error.PutErrorMessage(QorFormat("bad {#PARAM delta = %lg} != {delta = %lg} in diel.data file {%s} for block %d",
                                          check.taskDelta, h.delta, path, block));
          return false;
        }
        break;
      case 3: ok = ok && std::sscanf(rest, "%lg", &h.xmin) == 1 && std::isfinite(h.xmin); break;
      case 4: ok = ok && std::sscanf(rest, "%lg", &h.ymin) == 1 && std::isfinite(h.ymin); break;
      case 5: ok = ok && ParseInt(rest, h.nX); break;
      case 6: ok = ok && ParseInt(rest, h.nY); break;
      case 7: ok = ok && ParseInt(rest, h.nPoint); break;
      case 8: ok = ok && ParseInt(rest, h.nAccuracy); break;
      default: break;
    }
    if (!ok) {
      error.PutErrorMessage(QorFormat("bad {%s} in diel.data file {%s} for block %d", keys[i], path, block));
      return false;
    }
    CString size;
    // Sizes are checked as soon as each is parsed, before any of them is used.
    if (i == 5 && h.nX < 1) size = QorFormat("nX = %d < 1 for block %d", h.nX, block);
    if (i == 6 && h.nY < 1) size = QorFormat("nY = %d < 1 for block %d", h.nY, block);
    if (i == 7 && h.nPoint < 1) size = QorFormat("nPoint = %d < 1 for block %d", h.nPoint, block);
    if (i == 8 && h.nAccuracy != 4 && h.nAccuracy != 8)
      size = QorFormat("nAccuracy = %d != 4 and != 8 for block %d", h.nAccuracy, block);
    if (!size.IsEmpty()) {
      error.PutErrorMessage(size);
      return false;
    }
  }
  // The record count is believed only as far as the file really holds records.
  int recordSize = h.nAccuracy + 4;
  // The start of the records is measured, the end is found, and the stream is put back at the
  // start of the records.
  long long at = ftello(file);
  long long total = -1;
  if (at >= 0 && fseeko(file, 0, SEEK_END) == 0) total = ftello(file);
  if (at < 0 || total < 0 || fseeko(file, at, SEEK_SET) != 0) {
    error.PutErrorMessage(QorFormat("Error when read or bad diel.data file {%s} for block %d", path, block));
    return false;
  }
  // Computed in 64 bits: 1000 points at accuracy 4 need 8000 bytes. Only after this test is
  // records resized, so a header cannot force a large allocation.
  long long need = (long long)h.nPoint * recordSize;
  if (need > total - at) {
    error.PutErrorMessage(QorFormat("nPoint = %d does not fit diel.data file {%s} for block %d: %lld bytes of records "
                                    "needed, %lld in the file",
                                    h.nPoint, path, block, need, total - at));
    return false;
  }
  int64_t gridNodes = (int64_t)h.nX * h.nY;
  records.resize((size_t)h.nPoint);
  for (int i = 0; i < h.nPoint; ++i) {
    unsigned char rec[12];
    // Reads 4 or 8 value bytes into a buffer of 12.
    if (std::fread(rec, 1, (size_t)h.nAccuracy, file) != (size_t)h.nAccuracy) {
      records.clear();
      error.PutErrorMessage(QorFormat("bad data array in diel.data file {%s} for block %d", path, block));
      return false;
    }
    if (h.nAccuracy == 8) {
      uint64_t bits = GetLE64(rec);
      std::memcpy(&records[(size_t)i].value, &bits, 8);
    } else {
      uint32_t bits = GetLE32(rec);
      float v;
      std::memcpy(&v, &bits, 4);
      // A 4-byte value is widened from float to double.
      records[(size_t)i].value = v;
    }
    if (std::fread(rec, 1, 4, file) != 4) {
      records.clear();
      error.PutErrorMessage(QorFormat("bad data node array in diel.data file {%s} for block %d", path, block));
      return false;
    }
    int32_t node = (int32_t)GetLE32(rec);
    // A node number with its high bit set reads as negative; both ends are checked against nX *
    // nY, which is computed in 64 bits.
    if (node < 0 || node >= gridNodes) {
      records.clear();
      error.PutErrorMessage(QorFormat("bad node number %d of record %d in diel.data file {%s} for block %d: the file "
                                      "grid has %d x %d nodes",
                                      node, i + 1, path, block, h.nX, h.nY));
      return false;
    }
    records[(size_t)i].node = node;
    if (cancel && cancel()) {
      records.clear();
      error.PutErrorMessage(QorFormat(kCancelText, block));
      return false;
    }
    // Progress is reported at records 0, 10000, 20000 and so on.
    if (progress && i % 10000 == 0) progress(i);
  }
  return true;
}

// The block model's grid files.

void CQorKVHNodeDiel::SeachEpsFileName(CString taskFolder) {
  // Only an expression that begins with '[' names a file; otherwise csEpsFile stays empty.
  csEpsFile = "";
  const char* expr = csEpsExpr;
  if (expr[0] != '[') return;
  const char* close = std::strchr(expr, ']');
  if (!close) {
    cError.PutErrorMessage(QorFormat("missing ] or bad [ in expression {%s} for block %d", expr, nBlock));
    return;
  }
  std::string name, refused, path;
  bool allowed = QorEpsOutputName(expr, nBlock, name, refused, taskFolder);
  // The bracket part is removed even when the name is empty or refused, so evaluation sees only
  // the expression.
  csEpsExpr = close + 1;
  if (name.empty()) return;
  if (!allowed || !QorTaskSideFilePath(name.c_str(), taskFolder, path, true)) {
    cError.PutErrorMessage(refused.c_str());
    return;
  }
  csEpsFile = path.c_str();
}

void CQorKVHNodeDiel::SaveFileRect(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, CString taskFolder) {
  if (cError.IsError()) return;
  if (!block) {
    cError.PutErrorMessage("Init Diel Node pointer is NULL");
    return;
  }
  SeachEpsFileName(taskFolder);
  // With no file named, nothing is written and no error is set.
  if (cError.IsError() || csEpsFile.IsEmpty()) return;
  double delta = parm.dGetDelta();
  double xmin = block->GetXmin(), ymin = block->GetYmin();
  // cx and cy serve only for the range and sign checks that follow.
  double cx = (block->GetXmax() - xmin) / delta + 0.5, cy = (block->GetYmax() - ymin) / delta + 0.5;
  if (!(std::fabs(cx) < 2147483647.0)) return cError.PutErrorMessage(QorFormat("Very big Xmax for block %d", nBlock));
  if (!(std::fabs(cy) < 2147483647.0)) return cError.PutErrorMessage(QorFormat("Very big Ymax for block %d", nBlock));
  if (cx < 0) return cError.PutErrorMessage(QorFormat("Xmax < Xmin for block %d", nBlock));
  if (cy < 0) return cError.PutErrorMessage(QorFormat("Ymax < Ymin for block %d", nBlock));
  // The file samples the grid nodes the block covers, at the same node positions relative to
  // the link point that placement evaluates, so that a FILE block at the same link point puts
  // the same values on the same nodes even when the link point or a side lies between nodes.
  double boxXmin, boxXmax, boxYmin, boxYmax;
  parm.GetXYMinMax(boxXmin, boxXmax, boxYmin, boxYmax);
  // Rounds to the nearest node index: with box minimum 0 and delta 0.1, a coordinate of 0.26 gives
  // floor(3.1) = 3.
  auto node = [delta](double c, double min) { return std::floor((c - min) / delta + 0.5); };
  double i0 = node(dX0 + xmin, boxXmin), i1 = node(dX0 + block->GetXmax(), boxXmin);
  double j0 = node(dY0 + ymin, boxYmin), j1 = node(dY0 + block->GetYmax(), boxYmin);
  if (!(std::fabs(i0) < 2147483647.0 && std::fabs(i1) < 2147483647.0))
    return cError.PutErrorMessage(QorFormat("Very big Xmax for block %d", nBlock));
  if (!(std::fabs(j0) < 2147483647.0 && std::fabs(j1) < 2147483647.0))
    return cError.PutErrorMessage(QorFormat("Very big Ymax for block %d", nBlock));
  // Both end nodes count: i0 = 3 and i1 = 7 give 5 columns.
  int64_t nx = (int64_t)(i1 - i0) + 1, ny = (int64_t)(j1 - j0) + 1;
  if (nx < 1) return cError.PutErrorMessage(QorFormat("Xmax < Xmin for block %d", nBlock));
  if (ny < 1) return cError.PutErrorMessage(QorFormat("Ymax < Ymin for block %d", nBlock));
  // Keeps the node count within int, as the writer's "#nPoint" line needs.
  if ((double)nx * (double)ny > 2147483647.0)
    return cError.PutErrorMessage(QorFormat("Block %d is too big for eps file: %.0f nodes", nBlock, (double)nx * ny));
  std::vector<double> xs((size_t)nx), ys((size_t)ny);
  // dX0 is subtracted so the positions, and thus the header's xmin, are relative to the link
  // point.
  for (int64_t k = 0; k < nx; ++k) xs[(size_t)k] = boxXmin + (i0 + (double)k) * delta - dX0;
  for (int64_t m = 0; m < ny; ++m) ys[(size_t)m] = boxYmin + (j0 + (double)m) * delta - dY0;
  CQorEpsHeader h;
  h.kind = csBlock.GetString();
  h.delta = delta;
  h.xmin = xs[0];
  h.ymin = ys[0];
  h.nX = (int)nx;
  h.nY = (int)ny;
  // Edge nodes get half weight and corner nodes a quarter; with one column, both halvings apply
  // and that column gets 0.25.
  auto value = [&](int k, int m) {
    double w = 1;
    if (k == 0) w *= 0.5;
    if (k == h.nX - 1) w *= 0.5;
    if (m == 0) w *= 0.5;
    if (m == h.nY - 1) w *= 0.5;
    return CalcEps(xs[(size_t)k], ys[(size_t)m], parm) * w;
  };
  // The run flag cancels when pnRun points to 0. The result is ignored because errors land in
  // cError.
  QorWriteEpsFile(csEpsFile, h, value, [&] { return pnRun && *pnRun == 0; }, nBlock, cError);
}

CQorLibError* CQorKVHNodeDiel::SetRectFile(CQorKVH_BlockList* block, CQorKVH_IndanParam& parm, CString taskFolder) {
  if (cError.IsError()) return &cError;
  if (!block) return cError.PutErrorMessage("Init Diel Node pointer is NULL"), &cError;
  const char* name = csEpsExpr;
  PutTrace(QorFormat("Block %d read file %s", nBlock, name));
  std::string path, link;
  auto outside = [&] {
    cError.PutErrorMessage(QorFormat("diel.data file {%s} for block %d must be in the task folder or in its subfolder %s",
                                     name, nBlock, QorOutsideRule(link).c_str()));
    return &cError;
  };
  // csEpsExpr holds the file name here and is resolved only inside the task folder.
  if (!QorTaskSideFilePath(name, taskFolder, path, false, &link)) return outside();
  std::string why;
  QorFileRefusal refusal = kQorFileOpened;
  FILE* raw = QorOpenRegularStream(path.c_str(), kMaxEpsBytes, &why, &refusal);
  // ".eps" is tried only when the first open reports kQorFileNotOpened and the name has no
  // extension; other refusals are not retried.
  if (!raw && refusal == kQorFileNotOpened && !QorHasExtension(path.c_str())) {
    path += ".eps";
    // The extended path is checked against the task folder again.
    if (!QorLiesInTaskFolder(path, taskFolder, false, &link)) return outside();
    raw = QorOpenRegularStream(path.c_str(), kMaxEpsBytes, &why, &refusal);
  }
  if (!raw)
    return cError.PutErrorMessage(QorFormat("Can't open diel.data file {%s} for block %d%s", name, nBlock,
                                            QorRefusalCause(refusal, why).c_str())),
           &cError;
  CQorEpsHeader h;
  std::vector<CQorEpsRecord> records;
  {
    // Closes the stream on every exit from this scope, including a failed read.
    std::unique_ptr<FILE, int (*)(FILE*)> f(raw, std::fclose);
    CQorEpsReadCheck check;
    check.kind = csBlock;
    check.taskDelta = parm.dGetDelta();
    check.block = nBlock;
    if (!QorReadEpsFile(f.get(), path.c_str(), check, h, records, [&] { return pnRun && *pnRun == 0; },
                        [](int64_t n) { PutStatistics(QorFormat("Read n:%.0f", (double)n)); }, cError))
      return &cError;
  }
  PutTrace(QorFormat("%d point in file %s", h.nPoint, path.c_str()));
  double delta = parm.dGetDelta();
  block->SetXmin(h.xmin);
  block->SetYmin(h.ymin);
  // The extent comes from the file: xmin 0.5, nX 11 and delta 0.1 give Xmax 1.5.
  block->SetXmax(h.xmin + (h.nX - 1) * delta);
  block->SetYmax(h.ymin + (h.nY - 1) * delta);
  // The window is clipped to the task area given by dXmin and dYmin.
  double xa = std::fmax(dXmin, dX0 + h.xmin), ya = std::fmax(dYmin, dY0 + h.ymin);
  int index;
  // Index serves as a range check here; the index it returns is discarded.
  if (!Index(xa, dXmin, delta, 0.5, index)) return cError.PutErrorMessage(QorFormat("Very big Xmin for block %d", nBlock)), &cError;
  if (!Index(ya, dYmin, delta, 0.5, index)) return cError.PutErrorMessage(QorFormat("Very big Ymin for block %d", nBlock)), &cError;
  // Records are accepted up to one Delta beyond the last column and row.
  double xb = std::fmin(dXmax, xa + h.nX * delta), yb = std::fmin(dYmax, ya + h.nY * delta);
  if (!Index(xb, dXmin, delta, 0.5, index)) return cError.PutErrorMessage(QorFormat("Very big Xmax for block %d", nBlock)), &cError;
  if (!Index(yb, dYmin, delta, 0.5, index)) return cError.PutErrorMessage(QorFormat("Very big Ymax for block %d", nBlock)), &cError;
  if (xa > xb) return cError.PutErrorMessage(QorFormat("Xmax < Xmin for block %d", nBlock)), &cError;
  if (ya > yb) return cError.PutErrorMessage(QorFormat("Ymax < Ymin for block %d", nBlock)), &cError;
  // Column is node % nX and row is node / nX: with nX = 4, node 9 is column 1, row 2. Positions
  // are made absolute with dX0 and dY0.
  auto position = [&](const CQorEpsRecord& r, double& x, double& y) {
    x = dX0 + h.xmin + (r.node % h.nX) * delta;
    y = dY0 + h.ymin + (r.node / h.nX) * delta;
    return xa <= x && x <= xb && ya <= y && y <= yb;
  };
  int64_t accepted = 0;
  // The first pass only counts, so AllocNodes gets the exact number of accepted records.
  for (size_t i = 0; i < records.size(); ++i) {
    double x, y;
    if (position(records[i], x, y)) ++accepted;
    if (pnRun && *pnRun == 0)
      return cError.PutErrorMessage(QorFormat("User cancel calculated eps array thread in Block %d", nBlock)), &cError;
    if (i % 10000 == 0) PutStatistics(QorFormat("Load n:%.0f %.0f", (double)accepted, (double)i));
  }
  if (accepted < 1) return cError.PutErrorMessage(QorFormat("nNumNode < 1 for block %d", nBlock)), &cError;
  AllocNodes(accepted);
  int64_t j = 0;
  for (const CQorEpsRecord& r : records) {
    double x, y;
    if (!position(r, x, y)) continue;
    // The same position test as the count, so j ends exactly at accepted.
    pNode[j].nNode = parm.CalcnNodeGlobal(x, y);
    pNode[j].dWeight = r.value;
    ++j;
  }
  PutTrace(" ");
  return &cError;
}
