// The state of one field pane apart from its widgets: the document it shows, its own view
// settings, the shown frame, the data window (the part of the grid that is shown, subsampled to
// at most 4096 nodes an axis), the Z ranges, the probe, and the scene that its 3-D view draws.
// The pane widget owns one and calls these operations; everything runs on the GUI thread.
#pragma once

#include <QString>

#include <memory>

#include "field_document.h"
#include "scene_data.h"
#include "view_settings.h"

namespace halvix {

// Empty for an empty word, else a blank and the word.
QString unitSuffix(const QString& word);

struct PaneModel {
  std::shared_ptr<FieldDocument> doc;
  ViewSettings settings;
  SceneData scene;

  int frameIndex = 0;
  bool followLast = true;
  std::shared_ptr<const FieldFrame> currentFrame;

  // Data window: lengths from the grid origin in the file's units.
  int nX = 0, nY = 0;
  int i0 = 0, j0 = 0;
  int stepX = 1, stepY = 1;
  double delta = 0.001;
  double xFrom = 0, xTo = 1, yFrom = 0, yTo = 1;
  double aspectX = 1, aspectY = 1;
  QString windowError;

  double zMin = -1, zMax = 1;
  bool rangeValid = false;
  double runMin = 0, runMax = 0, runMaxAbs = 0;
  int fieldScaleKind = 1;
  double epsMin = 0, epsMax = 1;
  int epsScaleKind = 2;
  QString epsMessage;
  double probeValue = 0;
  bool probeValid = false;

  double sceneX(double x) const;
  double sceneY(double y) const;
  double zf(double v) const;

  void updateWindow();
  void updateFieldValues();
  void updateFieldRange();
  void updateEps();
  void updateGeometry();
  void rebuildScene();
};

}  // namespace halvix
