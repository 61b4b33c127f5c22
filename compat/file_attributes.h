// File attributes with their Windows meaning, as far as the suite uses them: the archive
// attribute is the handshake between a kernel that writes field frames and the field viewer
// that reads them.
//
// A file's archive attribute is set unless the file carries the extended attribute
// "user.qor.archive" with the value "0". Clearing the attribute writes that extended attribute,
// setting it removes it, so a newly written (renamed-in) file has its archive attribute set.
// Where the file system refuses user extended attributes, the file's modification time carries
// the cleared attribute (a fraction of a second no write gives but by chance), so no file is left
// beside it; any write sets the attribute again. Only where the file system keeps coarser times
// (FAT) does a hidden marker file beside the file (".<name>.qorarc", holding the device and inode
// of the file it clears) carry the same meaning; a marker of an older inode does not count, so a
// renamed-in file is again "set". Setting the attribute removes only the marker of the file
// itself: a file of that name that says otherwise (a user's) is left.
// A name under an anchored folder (see user_file.h) is reached beneath the folder's descriptor,
// the marker too: a link swapped during the call carries no attribute out of the folder.
#pragma once

#include <string>

#include "core_types.h"

#ifndef FILE_ATTRIBUTE_READONLY
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#endif
#ifndef INVALID_FILE_ATTRIBUTES
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#endif

// INVALID_FILE_ATTRIBUTES when the path does not exist. READONLY when the owner may not write,
// DIRECTORY for a folder, ARCHIVE as above, NORMAL alone when none of these holds.
DWORD GetFileAttributesA(const char* path);
// Sets or clears the archive attribute alone: permissions are never changed, so READONLY,
// HIDDEN and SYSTEM are ignored. FALSE when the path does not exist or the change is refused
// (a read-only file whose extended attribute the process may not write).
BOOL SetFileAttributesA(const char* path, DWORD attributes);
BOOL SetFileAttributesW(const wchar_t* path, DWORD attributes);

// Clears the archive attribute of an open file through its descriptor. A file written under a
// temporary name carries the cleared attribute through its rename, so it arrives cleared. False
// where neither the extended attribute nor the modification time can carry it (the marker way):
// then clear it by path once the file is in place.
bool QorClearArchiveOfOpenFile(int fd);

// Test switch: true acts as if extended attributes were refused even where they work. The
// environment variable "QOR_TEST_ARCHIVE_MARKER" set to "1" does the same for child processes
// (so does "QOR_TEST_FILE_FALLBACKS" set to "1"); set to "2", the marker file is taken as where
// the modification time cannot carry the attribute either.
void QorArchiveForceMarkerForTest(bool force);
// The marker file that carries a cleared archive attribute of path where extended attributes
// are refused.
std::string QorArchiveMarkerPath(const char* path);
