// A pane's data window, ranges and scene, built offscreen from frames placed in a document.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "pane_model.h"

using namespace halvix;

namespace {

// A document holding one frame of nX x nY nodes with the given values (a ramp when empty).
std::shared_ptr<FieldDocument> Doc(int nX, int nY, std::vector<float> values = {}, double Xmin = 0) {
  auto doc = std::make_shared<FieldDocument>();
  auto frame = std::make_shared<FieldFrame>();
  frame->nX = nX;
  frame->nY = nY;
  frame->Delta = 0.001;
  frame->Xmin = Xmin;
  frame->longUnit = "mm";
  frame->longFactor = 0.001;
  if (values.empty())
    for (int k = 0; k < nX * nY; ++k) values.push_back(float(k % 7) - 3);
  frame->values = values;
  frame->min = *std::min_element(values.begin(), values.end());
  frame->max = *std::max_element(values.begin(), values.end());
  frame->maxAbs = std::max(std::fabs(frame->min), std::fabs(frame->max));
  FieldDocument::Slot slot;
  static_cast<FieldHeader&>(slot) = *frame;
  slot.frame = frame;
  doc->frameSlots.push_back(slot);
  return doc;
}

PaneModel Pane(std::shared_ptr<FieldDocument> doc) {
  PaneModel p;
  p.doc = std::move(doc);
  p.settings = ViewSettings::defaults();
  return p;
}

TEST(PaneWindow, SubsamplingAndRequests) {
  PaneModel p = Pane(Doc(10000, 3, std::vector<float>(30000, 1.0f)));
  p.updateWindow();
  EXPECT_EQ(p.stepX, 3);
  EXPECT_EQ(p.scene.nx, 3334);
  EXPECT_EQ(p.stepY, 1);
  EXPECT_EQ(p.scene.ny, 3);
  EXPECT_NEAR(p.xTo, 9.999, 1e-12);  // the last node used is 9999
  EXPECT_EQ(p.windowError, "");

  PaneModel q = Pane(Doc(20, 10));
  q.settings.autoX = false;
  q.settings.xMin = 0.0052;  // between two nodes: no node at all
  q.settings.xMax = 0.0058;
  q.updateWindow();
  EXPECT_EQ(q.windowError, "number of point along X axies < 2");
  EXPECT_EQ(q.scene.nx, 0);
  // A reversed request beyond the grid is put in order and cut to it.
  q.settings.xMin = 0.5;
  q.settings.xMax = 0.004;
  q.updateWindow();
  EXPECT_EQ(q.windowError, "");
  EXPECT_EQ(q.i0, 4);
  EXPECT_EQ(q.scene.nx, 16);
  EXPECT_DOUBLE_EQ(q.settings.xMax, 0.019);
  // Proportional: the wider axis spans 2.5 scene units.
  EXPECT_NEAR(q.aspectX, 1, 1e-12);
  EXPECT_NEAR(q.aspectY, 0.009 / 0.015, 1e-12);
  EXPECT_NEAR(q.sceneX(q.xTo), 1.25, 1e-12);
}

TEST(PaneRange, AutomaticManualAndDegenerate) {
  const struct {
    std::vector<float> values;
    bool modulus;
    ScaleKind scale;
    double gain;
    bool autoRange;
    double rangeMin, rangeMax;
    int kind;
    double zMin, zMax;
  } cases[] = {
      {std::vector<float>(12, 0.0f), false, ScaleKind::Auto, 1, true, 0, 0, 2, 0, 1},
      {std::vector<float>(12, 0.0f), true, ScaleKind::Auto, 1, true, 0, 0, 2, -1, 1},
      {{-5, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0}, false, ScaleKind::Wave, 10, true, 0, 0, 1, -0.5, 0.5},
      {{1, 2, 3, 4, 1, 1, 1, 1, 1, 1, 1, 2}, false, ScaleKind::Auto, 1, true, 0, 0, 2, 0, 4},
      {{1, 2, 3, 4, 1, 1, 1, 1, 1, 1, 1, 2}, false, ScaleKind::Auto, 1, false, 3, 3, 2, 3 - 3e-6, 3 + 3e-6},
      {{1, 2, 3, 4, 1, 1, 1, 1, 1, 1, 1, 2}, true, ScaleKind::Custom, 1, false, 5, -2, 3, -5, 5},
  };
  for (const auto& c : cases) {
    PaneModel p = Pane(Doc(4, 3, c.values));
    p.settings.modulus = c.modulus;
    p.settings.fieldLayer.scale = c.scale;
    p.settings.gain = c.gain;
    p.settings.fieldLayer.autoRange = c.autoRange;
    p.settings.fieldLayer.rangeMin = c.rangeMin;
    p.settings.fieldLayer.rangeMax = c.rangeMax;
    p.updateWindow();
    p.updateFieldValues();
    EXPECT_EQ(p.fieldScaleKind, c.kind);
    EXPECT_NEAR(p.zMin, c.zMin, 1e-12);
    EXPECT_NEAR(p.zMax, c.zMax, 1e-12);
    EXPECT_FLOAT_EQ(p.scene.field.map[0], float(2 / (c.zMax - c.zMin)));
    if (c.autoRange) {
      EXPECT_EQ(p.settings.fieldLayer.rangeMin, p.zMin);
      EXPECT_EQ(p.settings.fieldLayer.rangeMax, p.zMax);
    }
  }
  // The whole grid at step 1 shares the frame's values; a window copies them.
  auto doc = Doc(4, 3);
  PaneModel p = Pane(doc);
  p.rebuildScene();
  EXPECT_EQ(p.scene.field.values.get(), &doc->frameSlots[0].frame->values);
  EXPECT_TRUE(p.scene.field.visible);
  p.settings.autoX = false;
  p.settings.xMin = 0.001;
  p.settings.xMax = 0.003;
  p.rebuildScene();
  ASSERT_EQ(p.scene.nx, 3);
  EXPECT_NE(p.scene.field.values.get(), &doc->frameSlots[0].frame->values);
  EXPECT_EQ((*p.scene.field.values)[4], doc->frameSlots[0].frame->values[6]);
}

TEST(PaneScene, ProbeAndZScales) {
  PaneModel p = Pane(Doc(10, 8));
  p.settings.probe = true;
  p.settings.probeX = 0.0;  // at the edge: snaps one node inside
  p.settings.probeY = 0.0071;
  p.settings.fieldLayer.zScale = true;
  p.settings.fieldLayer.autoRange = false;
  p.settings.fieldLayer.rangeMin = 0;
  p.settings.fieldLayer.rangeMax = 2;
  p.rebuildScene();
  EXPECT_DOUBLE_EQ(p.settings.probeX, 0.001);
  EXPECT_DOUBLE_EQ(p.settings.probeY, 0.006);
  EXPECT_TRUE(p.probeValid);
  EXPECT_EQ(p.probeValue, p.doc->frameSlots[0].frame->values[6 * 10 + 1]);
  // The Z scale runs from the mirror of the maximum up to it.
  bool mirrored = false;
  for (size_t k = 0; k + 7 <= p.scene.lineVertices.size(); k += 7)
    mirrored |= std::fabs(p.scene.lineVertices[k + 2] - float(p.zf(-2))) < 1e-6;
  EXPECT_TRUE(mirrored);
  QStringList texts;
  for (const SceneLabel& l : p.scene.labels) texts << l.text;
  EXPECT_TRUE(texts.contains("0") && texts.contains("2"));
  EXPECT_EQ(p.scene.triangleVertices.size() % 21, 0u);
  EXPECT_EQ(p.scene.lineVertices.size() % 14, 0u);
  EXPECT_EQ(unitSuffix("mm"), " mm");
  EXPECT_EQ(unitSuffix(""), "");
}

TEST(PaneScene, EpsLayerFromTheTopology) {
  auto doc = Doc(3, 2);
  doc->topologyLoaded = true;
  doc->topology.nX = 3;
  doc->topology.nY = 2;
  doc->topology.Delta = 0.001;
  doc->topology.epsGrid = std::vector<double>(6, 1.0);
  PaneModel p = Pane(doc);
  p.settings.epsLayer.surface = true;
  p.settings.epsType = 2;  // no plasma grids: the permittivity is shown
  p.rebuildScene();
  EXPECT_TRUE(p.scene.eps.visible);
  EXPECT_NEAR(p.epsMin, 1 - 1e-6, 1e-15);
  EXPECT_NEAR(p.epsMax, 1 + 1e-6, 1e-15);
  EXPECT_EQ(p.settings.epsLayer.rangeMin, 1);
  EXPECT_EQ(p.settings.epsLayer.rangeMax, 1);
  // Another calculation's topology is not used, and says why.
  doc->topology.Delta = 0.002;
  p.updateEps();
  EXPECT_FALSE(p.scene.eps.visible);
  EXPECT_NE(p.epsMessage.indexOf("Delta"), -1);
}

// Block outlines are absolute in the task's coordinates; the window counts from the grid origin.
TEST(PaneScene, TopologyAtItsPlaceWhenTheOriginIsNotZero) {
  auto doc = Doc(10, 10, {}, -0.002);
  doc->topologyLoaded = true;
  doc->topology.nX = 10;
  doc->topology.nY = 10;
  doc->topology.Delta = 0.001;
  doc->topology.Xmin = -0.002;
  BlockBoundary metal;
  metal.kind = kTopMetal;
  TopQuad q;
  q.kind = kTopMetal;
  const double xs[4] = {0.003, 0.004, 0.004, 0.003}, ys[4] = {0.001, 0.001, 0.002, 0.002};
  for (int k = 0; k < 4; ++k) q.x[k] = xs[k], q.y[k] = ys[k];
  metal.quads.push_back(q);
  doc->boundaries.push_back(metal);
  PaneModel p = Pane(doc);
  p.settings.topoRelief = false;
  p.rebuildScene();
  ASSERT_GE(p.scene.triangleVertices.size(), 7u);
  EXPECT_NEAR(p.scene.triangleVertices[0], p.sceneX(0.005), 1e-6);  // 0.003 is 5 steps from the origin
  EXPECT_NEAR(p.scene.triangleVertices[1], p.sceneY(0.001), 1e-6);
  EXPECT_NEAR(p.scene.triangleVertices[2], 0.02, 1e-6);
}

}  // namespace
