// The port-signal file ".t": the process-wide table of open ".t" streams (16 slots keyed by
// file name, one mutex), opening with retries, and the texts of failed opens.
#pragma once

#include <cstdio>
#include <string>

#include "core_types.h"

// Opens `name` afresh ("w") or for appending ("a") with writing denied to other openers,
// retrying while it is in use; registers the stream. None and the message in `text` on failure.
FILE* QorOutTOpen(const char* name, const char* mode, CString& text);
FILE* QorOutTGet(const char* name);
int QorOutTFlush(const char* name);
void QorOutTClose(const char* name);
// Opens a file for writing in place ("w" or "a"), retrying every 10 ms while it is in use or
// access is denied; with `deny` set, writing by other openers is refused while it is open. A
// name that is a symbolic link or not a regular file is refused at once (*error ELOOP or
// EINVAL, *reason the text). The last error number goes to *error.
FILE* QorFopenWait(const char* path, const char* mode, int deny, int* error, std::string* reason = nullptr);
CString QorOpenFailText(const char* path, int error, const std::string& reason = std::string());
// The outputs a run rewrites whole later (field and topology frames) are removed at its start;
// a link, a pipe or a folder under such a name is no output of the run and is refused as the
// ".t" name refuses it. False, with the text of QorOpenFailText, for such a name.
bool QorOldOutputRemovable(const char* path, CString& text);
// Tests only: the retry limit in milliseconds (20000 by default).
void QorOutTSetWaitLimitForTest(int ms);
