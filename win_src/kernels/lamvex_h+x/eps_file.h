// The permittivity grid file ".eps": eleven CR LF text lines, then little-endian records of a
// value (double, or float when "#nAccuracy" is 4) and a 32-bit node number row * nX + column of
// the file's own grid. The header is outside input: every size is checked against the file's
// real length and the grid before anything is allocated.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core_types.h"
#include "lib_error.h"

extern const char* const g_szEpsSignature;  // line 1

struct CQorEpsHeader {
  std::string kind;      // the writing block's kind keyword, trailing blank included
  double delta = 0;      // metres
  double xmin = 0;       // first column, relative to the block's link point
  double ymin = 0;       // first row
  int nX = 0, nY = 0;    // columns, rows
  int nPoint = 0;        // records
  int nAccuracy = 8;     // bytes of a value
};

struct CQorEpsRecord {
  double value;
  int32_t node;          // row * nX + column
};

// Writes a grid of header.nX x header.nY records, row by row; value(column, row) gives each
// weighted value. The file is written beside its final name and renamed over it only when
// complete, so a cancelled or failed write leaves the previous file untouched. `cancel` is
// asked after every record. Errors (open, write, cancel text) go to the holder.
bool QorWriteEpsFile(const char* path, const CQorEpsHeader& header, const std::function<double(int, int)>& value,
                     const std::function<bool()>& cancel, int block, CQorLibError& error);

// Judges the grid files that the blocks of the list write ("[name]" before a medium expression)
// before a step calculates; false with the first refusal in the holder. Names outside the task
// folder are left to the blocks' own set-up, which refuses them.
class CQorKVH_BlockList;
bool QorCheckEpsTargets(CQorKVH_BlockList* list, const char* taskFolder, CQorLibError& error);

// Checks of the reading block. `kind` is the reading block's FILE kind ("FILE ", "FILE_N "...).
struct CQorEpsReadCheck {
  const char* kind = "FILE ";
  double taskDelta = 0;
  int block = 0;
};

// Reads and checks the header of an open file (line keys, the writing kind against the
// reading kind, Delta, sizes) and, after a check of np against the bytes left in the file,
// the records (node numbers within the file grid). `cancel` is asked after every record and
// `progress` every 10000 records. False with the error in the holder.
bool QorReadEpsFile(FILE* file, const char* path, const CQorEpsReadCheck& check, CQorEpsHeader& header,
                    std::vector<CQorEpsRecord>& records, const std::function<bool()>& cancel,
                    const std::function<void(int64_t)>& progress, CQorLibError& error);

// The kind a FILE kind needs of the file ("RECT_STAT_N " for "FILE_N "...).
const char* QorEpsNeededKind(const char* fileKind);
