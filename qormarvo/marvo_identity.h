// The S-matrix viewer's identity for the viewers' program shell.
#pragma once

#include "viewer_shell.h"

const QorViewerIdentity& QorMarvoIdentity();

// Whether the S-matrix viewer reads the file: a graph document of its own, or an S-matrix it
// reads (its first element read as the new document's curve would be); why not otherwise.
bool QorMarvoCanShow(const QByteArray& path, QString* why);
