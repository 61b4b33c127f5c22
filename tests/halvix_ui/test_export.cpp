// What the export dialogs propose and derive.
#include <gtest/gtest.h>

#include "export_rules.h"

using namespace halvix;

TEST(ExportRules, FramesDelaysAndProposals) {
  // The arguments read as a 1-based first and last frame and a step, giving 0-based indices. First
  // 3, last 10, step 4 yields frames 3 and 7, that is 2 and 6. A first frame past the last gives
  // an empty list.
  EXPECT_EQ(exportFrameList(3, 10, 4), (QList<int>{2, 6}));
  EXPECT_EQ(exportFrameList(1, 3, 1), (QList<int>{0, 1, 2}));
  EXPECT_TRUE(exportFrameList(5, 2, 1).isEmpty());
  // The delay is 100 divided by the rate, truncated, with 0 treated like 1. A rate of 7 gives 14.
  EXPECT_EQ(gifDelay(1), 100);
  EXPECT_EQ(gifDelay(0), 100);
  EXPECT_EQ(gifDelay(2), 50);
  EXPECT_EQ(gifDelay(3), 33);
  EXPECT_EQ(gifDelay(7), 14);
  EXPECT_EQ(gifDelay(50), 2);
  EXPECT_EQ(proposedFrameStep(1000), 5);
  EXPECT_EQ(proposedFrameStep(399), 1);
  EXPECT_EQ(proposedExportWidth(1300), 960);
  EXPECT_EQ(proposedExportWidth(700), 700);
  EXPECT_EQ(proposedExportWidth(90), 160);
  EXPECT_EQ(proposedSeriesPath("/d/a.ex"), "/d/a.ex.frames");
  EXPECT_EQ(proposedSeriesPath("/d/a.EX.FRAMES"), "/d/a.EX.FRAMES");
}
