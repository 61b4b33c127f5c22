// What one render of a field pane draws: the sampled grid with its two value layers, coloured
// triangles and line segments, and labels anchored in the scene. Counters only grow; a consumer
// compares them with the values it saw last to skip unchanged uploads.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QVector3D>

#include <memory>
#include <vector>

namespace halvix {

struct SceneLayer {
  bool visible = false;
  bool surface = false;
  bool lines = false;
  bool relief = false;
  float opacity = 1;
  std::shared_ptr<const std::vector<float>> values;  // nx * ny, node (i, j) at j * nx + i
  quint64 valuesVersion = 0;
  float map[2] = {1, 0};  // value * map[0] + map[1] is -1 at the range's minimum, +1 at its maximum
  quint32 modulus = 0;
  quint32 bands = 0;  // 0 smooth, else the number of stepped levels
  float heightScale = 1;
  QImage scale;  // 256 x 1
  quint64 scaleVersion = 0;
  QColor color;
  float lift = 0;
};

struct SceneLabel {
  QVector3D anchor;
  QString text;
  QColor color;
  int alignment = 0;  // 0 right of the anchor, 1 centred, 2 left of it
};

struct SceneData {
  int nx = 0;
  int ny = 0;
  float origin[2] = {0, 0};
  float extent[2] = {0, 0};
  quint64 gridVersion = 0;
  SceneLayer field;
  SceneLayer eps;
  std::vector<float> triangleVertices;  // x, y, z, r, g, b, a per vertex
  std::vector<float> lineVertices;
  quint64 geometryVersion = 0;
  float size[2] = {2.5f, 2.5f};
  float height = 1;
  std::vector<SceneLabel> labels;
};

}  // namespace halvix
