// Time-signal to S-matrix export of the signal viewer: each row's port-signal file becomes
// S-matrix columns, through the wideband builder when the file is marked wideband, else through
// the single-frequency converter; the library's warnings become the message.
#pragma once

#include "core_types.h"

// The message of the last conversion that ended with a warning; one per program.
extern CString g_csTtoSWarning;

// One conversion of tName into the S-matrix file sName over [tmin, tmax] seconds; frequency is
// the row's value in Hz (not used for a wideband file). *message receives the library's error
// text ("No error" after success) or "S-matrix is written. WARNING: ..." after a warning, which
// is also kept in g_csTtoSWarning; *lastError the error flag.
void QorTtoSConvertOne(const char* tName, const char* sName, double tmin, double tmax, double frequency,
                       CString* message, int* lastError);

// The rows of an export: file name, frequency in Hz, export flag.
struct QorTtoSRows {
  CString sFileName[20];
  double dXValue[20] = {0};
  int nExportFlag[20] = {0};
};

// Converts the flagged rows with a file name, in order, stopping after the first that fails.
void QorTtoSExportRows(const QorTtoSRows& rows, const char* sName, double tmin, double tmax, CString* message,
                       int* lastError);

// "OK" of the export: clears the warning, exports, and returns false (the dialog stays open)
// when a row failed; otherwise shows the last warning through the plain-message function and
// returns true.
bool QorTtoSExportOk(const QorTtoSRows& rows, const char* sName, double tmin, double tmax, CString* message,
                     int* lastError);
