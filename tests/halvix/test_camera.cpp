// The 3-D view's camera: the scene fits the view, points project where the ground picks them
// back, and pans move the picture by the documented fractions of the view.
#include <gtest/gtest.h>

#include <cmath>

#include "camera.h"
#include "scene_data.h"

using namespace halvix;

namespace {

const QSizeF kWidget(800, 500);

TEST(Camera, TheSceneFitsTheViewAtEveryAspect) {
  SceneData scene;
  scene.size[0] = 2.5f;
  scene.size[1] = 1.25f;  // a window twice as wide as deep
  for (double aspect : {0.5, 1.0, 1.6, 3.0}) {
    const QSizeF widget(500 * aspect, 500);
    const QMatrix4x4 vp = viewProjection(&scene, CameraParams(), aspect);
    for (float x : {-1.25f, 1.25f})
      for (float y : {-0.625f, 0.625f})
        for (float z : {-1.0f, 1.0f}) {
          QPointF p;
          ASSERT_TRUE(projectPoint(vp, widget, QVector3D(x, y, z), &p));
          EXPECT_GT(p.x(), 0) << aspect;
          EXPECT_LT(p.x(), widget.width()) << aspect;
          EXPECT_GT(p.y(), 0) << aspect;
          EXPECT_LT(p.y(), widget.height()) << aspect;
        }
  }
}

TEST(Camera, GroundPointsComeBackUnderTheirPixels) {
  CameraParams turned;
  turned.rotX = -30;
  turned.rotZ = 75;
  turned.zoom = 1.7;
  turned.shiftX = 0.2;
  turned.shiftZ = 1.5;
  CameraParams panned;
  panned.panX = 0.3;
  panned.panY = -0.2;
  CameraParams top;
  top.rotX = 0;
  top.rotZ = 0;
  for (const CameraParams& camera : {CameraParams(), turned, panned, top}) {
    const QMatrix4x4 vp = viewProjection(nullptr, camera, kWidget.width() / kWidget.height());
    for (float x : {-1.0f, 0.0f, 0.7f})
      for (float y : {-0.9f, 0.3f}) {
        QPointF p;
        ASSERT_TRUE(projectPoint(vp, kWidget, QVector3D(x, y, 0), &p));
        QVector3D ground;
        ASSERT_TRUE(pickGround(vp, kWidget, p, &ground));
        EXPECT_NEAR(ground.x(), x, 1e-3);
        EXPECT_NEAR(ground.y(), y, 1e-3);
        EXPECT_NEAR(ground.z(), 0, 1e-4);
      }
  }
}

TEST(Camera, CentrePansAndMisses) {
  const double aspect = kWidget.width() / kWidget.height();
  QPointF p;
  // The scene's origin sits in the middle of the view.
  ASSERT_TRUE(projectPoint(viewProjection(nullptr, CameraParams(), aspect), kWidget, QVector3D(), &p));
  EXPECT_NEAR(p.x(), 400, 1e-3);
  EXPECT_NEAR(p.y(), 250, 1e-3);
  // A pan of one half width (or height) moves it to the edge.
  CameraParams c;
  c.panX = 1;
  c.panY = 1;
  ASSERT_TRUE(projectPoint(viewProjection(nullptr, c, aspect), kWidget, QVector3D(), &p));
  EXPECT_NEAR(p.x(), 800, 1e-2);
  EXPECT_NEAR(p.y(), 0, 1e-2);

  // Looking straight down, a point above the eye is behind it.
  CameraParams top;
  top.rotX = 0;
  top.rotZ = 0;
  const QMatrix4x4 vp = viewProjection(nullptr, top, aspect);
  EXPECT_FALSE(projectPoint(vp, kWidget, QVector3D(0, 0, 100), &p));
  // Looking along the ground, the sky above the horizon has no ground point.
  CameraParams level;
  level.rotX = -85;
  level.rotZ = 0;
  QVector3D ground;
  EXPECT_FALSE(pickGround(viewProjection(nullptr, level, aspect), kWidget, QPointF(400, 10), &ground));
}

TEST(Camera, BaseDistanceAndGridIndices) {
  SceneData scene;
  EXPECT_NEAR(baseEyeDistance(&scene, 1), 8.084, 1e-3);
  EXPECT_NEAR(baseEyeDistance(nullptr, 0.01), 143.80, 1e-2);  // an aspect below 0.05 counts as 0.05
  EXPECT_EQ(baseEyeDistance(nullptr, 0.05), baseEyeDistance(nullptr, 0.001));

  EXPECT_EQ(gridTriangles(2, 2), (std::vector<quint32>{0, 1, 3, 0, 3, 2}));
  EXPECT_EQ(gridLines(2, 2, 1), (std::vector<quint32>{0, 1, 2, 3, 0, 2, 1, 3}));
  EXPECT_TRUE(gridTriangles(1, 5).empty());
  EXPECT_EQ(coarseLineStep(1000, 600), 9);
  EXPECT_EQ(fineLineStep(1000, 600), 1);
  // Rows 0, 9, ..., 594 and 599, columns 0, 9, ..., 999.
  const std::vector<quint32> coarse = gridLines(1000, 600, 9);
  EXPECT_EQ(coarse.size(), size_t(2 * (67 + 1) * 999 + 2 * 112 * 599));
}

}  // namespace
