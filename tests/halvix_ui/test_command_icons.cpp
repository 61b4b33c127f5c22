// Painted command icons: sizes, the disabled look, the two-letter fallback and the cache.
#include <gtest/gtest.h>

#include <QApplication>

#include "command_icons.h"

using namespace halvix;

namespace {

QApplication& IconApp() {
  static int argc = 1;
  static char name[] = "test_halvix_ui";
  static char* argv[] = {name, nullptr};
  static QApplication* a = QApplication::instance() ? nullptr : new QApplication(argc, argv);
  return a ? *a : *qApp;
}

QImage Image(const QString& id, double ratio = 2, bool disabled = false) {
  return renderCommandIcon(id, ratio, disabled).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool Empty(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y))) return false;
  return true;
}

TEST(CommandIcons, SizesAndDisabledLook) {
  IconApp();
  const QIcon icon = commandIcon("ID_ANIM_PLAY");
  QList<int> sides;
  for (const QSize& s : icon.availableSizes()) sides << s.width();
  std::sort(sides.begin(), sides.end());
  EXPECT_EQ(sides, (QList<int>{20, 30, 40}));
  // The cache gives the same icon again.
  EXPECT_EQ(commandIcon("ID_ANIM_PLAY").cacheKey(), icon.cacheKey());
  const QImage normal = Image("ID_ANIM_PLAY"), disabled = Image("ID_ANIM_PLAY", 2, true);
  // The play triangle's inside, opaque normally and at 32 % when disabled.
  EXPECT_EQ(qAlpha(normal.pixel(15, 20)), 255);
  EXPECT_NEAR(qAlpha(disabled.pixel(15, 20)), 82, 2);
  EXPECT_EQ(normal.size(), QSize(40, 40));
  EXPECT_EQ(Image("ID_ANIM_PLAY", 1.5).size(), QSize(30, 30));
}

TEST(CommandIcons, FallbackLettersAndVariants) {
  IconApp();
  // Without a design of its own an id shows the first two letters after its last underscore.
  EXPECT_EQ(Image("ID_WINDOW_CASCADE"), Image("X_CA"));
  EXPECT_EQ(Image("ABCD"), Image("X_AB"));
  EXPECT_TRUE(Empty(Image("ID_TRAILING_")));
  EXPECT_FALSE(Empty(Image("ID_WINDOW_CASCADE")));
  EXPECT_NE(Image("ID_WINDOW_CASCADE"), Image("ID_WINDOW_TILE"));
  // First and previous differ only by the bar at x 5..7.5 units (8.3..12.5 pixels at ratio 2).
  const QImage first = Image("ID_ANIM_FIRST"), previous = Image("ID_ANIM_PREV");
  int outside = 0, inside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (first.pixel(x, y) != previous.pixel(x, y)) (x >= 7 && x <= 13 ? inside : outside)++;
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
  // The magnetic wall's "N" is not the N quantity's.
  EXPECT_NE(Image("ID_VIEW_TOPOLOGY_BOUNDARY_MAGNETIC"), Image("ID_EPS_TYPE_N"));
  EXPECT_NE(Image("ID_VIEW_ZOOM_P"), Image("ID_VIEW_ZOOM_M"));
  EXPECT_FALSE(appIcon().isNull());
  EXPECT_EQ(appIcon().availableSizes().size(), 7);
}

}  // namespace
