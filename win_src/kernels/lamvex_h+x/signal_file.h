// The incident-wave signal file ".sig" of a port: "%lg %lg" rows of time (in the step's time
// unit) and value, "!" and "#" lines as notes, and a "#FREQ" line with the signal's frequency
// list. The table is read once when the port is set up and looked up in every time phase.
#pragma once

#include <vector>

#include "core_types.h"
#include "lib_error.h"

struct CQorSignalTable {
  std::vector<double> time;   // strictly rising, in the step's time unit
  std::vector<double> value;
  CString freqList;           // the text after "#FREQ" (last such line), CR and LF removed
};

// The file named by a port's amplitude text "[name]...". 0: the text is an expression (no file);
// 1: `path` holds the file (".sig" added to a name without a "."; the name is confined to the
// task folder); -1: the error is in the holder.
int QorSignalFileName(const char* amplitude, const char* taskFolder, int block, CString& path, CQorLibError& error);

// Reads the file into the table; false with the error in the holder (the table is then empty).
bool QorReadSignalFile(const char* path, int block, CQorSignalTable& table, CQorLibError& error);

// The value at u (time unit of the table), linear between points, 0 outside the table.
double QorSignalValue(const double* time, const double* value, int count, double u);

// True when a phase text would be ignored by a port fed from a file: anything but blanks or a
// single number equal to 0.
bool QorSignalPhaseIgnored(const char* phase);
