/*
 * Converts one time-signal file into an S-matrix file and turns the converter's result into the
 * dialog's message. Wideband files go to CQorWideband, all others to CQorTtoS with the row's
 * frequency. After a success with a warning, the warning text replaces the message and is also
 * kept in g_csTtoSWarning until QorTtoSShowWarning reports it.
 */
#include "ttos_export.h"

#include <cstdio>

#include "common_dialogs.h"
#include "qor_smatrix.h"
#include "qor_wideband.h"

CString g_csTtoSWarning;

namespace {
void takeWarning(const CString& warning, CString* message) {
  // An empty warning leaves the library's message, such as its error text, in place.
  if (warning.IsEmpty()) return;
  CString text;
  text.Format("S-matrix is written. WARNING: %s", warning.GetString());
  *message = text;
  g_csTtoSWarning = text;
}
}  // namespace

void QorTtoSConvertOne(const char* tName, const char* sName, double tmin, double tmax, double frequency,
                       CString* message, int* lastError) {
  *lastError = 0;
  if (CQorWideband::IsWidebandFile(tName)) {
    CQorWideband builder;
    builder.Process(tName, sName, tmin, tmax);
    *message = builder.GetErrorMessage();
    *lastError = builder.IsError();
    // Warnings are taken only when the converter reports no error, so an error message is never
    // overwritten.
    if (!*lastError) takeWarning(builder.GetWarningMessage(), message);
    return;
  }
  CQorTtoS converter;
  converter.TtoS(tName, sName, tmin, tmax, frequency);
  *message = converter.GetErrorMessage();
  *lastError = converter.IsError();
  if (!*lastError) takeWarning(converter.matrix.warningMessage, message);
}

void QorTtoSShowWarning() {
  if (g_csTtoSWarning.IsEmpty()) return;
  if (QorMessageHandler handler = qor_message_handler_slot())
    handler(g_csTtoSWarning);
  else
    std::fprintf(stderr, "%s\n", g_csTtoSWarning.GetString());
}
