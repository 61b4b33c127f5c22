// The pattern object of one curve of the pattern viewer's graph document.
#pragma once

#include "emitter_array.h"
