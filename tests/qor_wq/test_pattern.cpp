#include <gtest/gtest.h>
#include "emitter_array.h"
TEST(Pattern, Builds) { c2DArray a; EXPECT_EQ(a.GetnAngle(), 400); }
