// The port signal viewer's identity for the viewers' program shell.
#pragma once

#include "viewer_shell.h"

const QorViewerIdentity& QorZebIdentity();

// Whether the signal viewer reads the file: a graph document of its own, or port signals (the
// kernel's header, which a running kernel writes first, or a data line); why not otherwise.
bool QorZebCanShow(const QByteArray& path, QString* why);
