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

// After a successful "OK" of the export: passes the last warning of its run, if any, to the
// plain-message function (standard error when none is set).
void QorTtoSShowWarning();
