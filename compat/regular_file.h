// Opening a file that another file names (a graph document's data file, a field viewer's frame or
// topology file): documents travel between users together with what they name, and a name may
// lead to a device or a pipe. Only a regular file is read, the open never waits on a pipe, and
// the caller bounds the size by what its format can need.
#pragma once

#include <cstdio>
#include <string>

enum QorFileRefusal {
  kQorFileOpened = 0,
  kQorFileNotOpened = 1,   // the system refused the open (missing, no permission): reason = its text
  kQorFileNotRegular = 2,  // a device, a pipe, a socket or a folder
  kQorFileTooLarge = 3,    // larger than the bound
};

// Opens path for reading when it is a regular file of at most maxBytes bytes (maxBytes < 0: any
// size). Returns a descriptor in blocking mode, or -1; then *refusal (when given) says why and
// *reason (when given) holds the cause as an English text of the interface dictionary.
int QorOpenRegularFile(const char* path, long long maxBytes, std::string* reason, QorFileRefusal* refusal = nullptr);
// The same as a stdio stream for binary reading; nullptr when refused.
FILE* QorOpenRegularStream(const char* path, long long maxBytes, std::string* reason,
                           QorFileRefusal* refusal = nullptr);
