// Identity of the H-polarisation kernel program.
#pragma once

#include "kernel_app.h"

const QorAppInfo* QorLamvexHInfo();
