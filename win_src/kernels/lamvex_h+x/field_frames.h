// Field frames: the whole node field of one time step in one file, and the kernel's side of
// the archive-attribute handshake with the field viewer. The frame layout (eleven header lines,
// then nY rows of CR LF and nX values) is shared by the field distribution files.
#pragma once

#include <functional>
#include <string>

#include "core_types.h"

class CQorKVH_IndanParam;

struct QorFieldFrameHeader {
  int nT = 0;
  double dTime = 0;   // s
  double dDelta = 0;  // m
  double dXmin = 0, dYmin = 0;
  CString csLongUnit;
  double dLongFactor = 1;  // metres per length unit
  CString csTimeUnit;
  double dTimeFactor = 1;  // seconds per time unit
  int nX = 0, nY = 0;
};

// The header of a grid at one time level; the length and time units come from units when given.
QorFieldFrameHeader QorGridHeader(int nT, double time, double delta, double xmin, double ymin, int nX, int nY,
                                  const CQorKVH_IndanParam* units);

// Header lines 1 to 11, the last without its line break.
std::string QorFieldFrameHeaderText(const QorFieldFrameHeader& header);

// The text of one value: the 8-byte little-endian double when format is empty, else the
// value printed with format (no separator added).
void QorAppendFieldValue(std::string& out, double value, const char* format);

// Appends nY rows, each CR LF followed by nX values; the value of node n = row * nX + column is
// first[stride * n].
void QorAppendFieldRows(std::string& out, const double* first, long long stride, int nX, int nY, const char* format);

// Writes one frame (header and rows) over path: the whole frame in one write to a temporary
// file that arrives with its archive attribute already clear (attributes "normal"), which tells
// the viewer a frame is ready. False when the file could not be written; the frame is then
// skipped. targetChecked: the step judged the name before its first frame (a link, a folder, a
// read-only file), so a frame of every time step does not judge it again.
bool QorWriteFieldFrame(const char* path, const QorFieldFrameHeader& header, const double* first, long long stride,
                        const char* format, bool targetChecked = false);

// The file exists and its archive attribute is clear: a frame the viewer has not taken yet.
bool QorIsFieldFileRead(const char* path);

// The kernel's wait before it overwrites a frame. keepWaiting is asked before every round
// (the synchronisation and field-output switches and the run flag); when it says no, the wait
// ends at once. After a full time-out (500 rounds of 50 ms) the reader counts as lost and later
// frames do not wait until the viewer is seen reading again.
void QorFieldFrameWait(const char* path, const std::function<bool()>& keepWaiting);

// The process-wide "reader lost" flag.
int QorGetFieldReaderLost();
void QorSetFieldReaderLost(int lost);

// Test switch: the pause of one wait round in ms and the number of rounds (defaults 50, 500).
void QorSetFieldWaitForTest(int pauseMs, int rounds);
