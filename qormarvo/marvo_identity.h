// The S-matrix viewer's identity for the viewers' program shell.
#pragma once

#include "viewer_shell.h"

const QorViewerIdentity& QorMarvoIdentity();
