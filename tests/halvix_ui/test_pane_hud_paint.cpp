// The HUD images: sizes and places of the scale bars and the card, drawn offscreen.
#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>

#include "pane_hud.h"
#include "startup.h"

using namespace halvix;

TEST(PaneHudPaint, ScaleBarsAndCardPlaces) {
  if (!QApplication::instance()) {
    static int argc = 1;
    static char name[] = "test_halvix_ui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  setupApplication(*qApp);
  const ColorTable colors = classicFieldColors();
  Sprite field, eps, hidden;
  hidden.visible = true;
  EXPECT_EQ(paintScaleBar(&hidden, false, ScaleKind::Wave, colors, 0, false, -1, 1, "E", 800, 500, 1), 0);
  EXPECT_FALSE(hidden.visible);
  const double fw = paintScaleBar(&field, true, ScaleKind::Wave, colors, 20, false, -1, 1, "E", 788, 500, 2);
  ASSERT_GT(fw, 0);
  EXPECT_TRUE(field.visible);
  EXPECT_EQ(field.version, 1);
  EXPECT_DOUBLE_EQ(field.x + field.w, 788);               // right edge 12 px from an 800 px view
  EXPECT_NEAR(field.y + field.h / 2, 250, 1e-9);          // vertically centred
  EXPECT_EQ(field.image.width(), int(std::ceil(fw * 2)));  // painted at the device pixel ratio
  EXPECT_EQ(field.image.devicePixelRatio(), 2);
  paintScaleBar(&eps, true, ScaleKind::Glow, colors, 0, false, 1, 10, "ε", 788 - (fw + 8), 500, 2);
  EXPECT_DOUBLE_EQ(eps.x + eps.w, field.x - 8);
  // The bar's height follows the view between 120 and 360 px: the panel grows with it.
  Sprite tall;
  paintScaleBar(&tall, true, ScaleKind::Wave, colors, 0, false, -1, 1, "E", 788, 1000, 1);
  EXPECT_NEAR(tall.h - field.h, 360 - 275, 1e-9);

  Sprite card;
  HudCard text{"Все слои выключены", "Включите слой поля: View → Field → Surface (S) или Line (L).", false};
  paintCard(&card, text, 1000, 600, 1);
  ASSERT_TRUE(card.visible);
  EXPECT_EQ(card.w, 640);
  EXPECT_DOUBLE_EQ(card.x, 180);
  EXPECT_DOUBLE_EQ(card.y + card.h / 2, 300);
  paintCard(&card, text, 300, 600, 1);
  EXPECT_EQ(card.w, 260);  // narrow views keep 20 px on each side
  paintCard(&card, HudCard{}, 1000, 600, 1);
  EXPECT_FALSE(card.visible);
}
