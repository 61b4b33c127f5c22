// Identity of the X-mode kernel program.
#pragma once

#include "kernel_app.h"

const QorAppInfo* QorLamvexXInfo();
