#include "timing.h"

#include <gtest/gtest.h>

using namespace quz;
