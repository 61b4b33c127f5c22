// The camera of the 3-D field view and the mathematics the pane needs of it: the
// view-projection of a scene, the widget point of a scene point and the ground point under a
// widget point.
#pragma once

#include <QMatrix4x4>
#include <QPointF>
#include <QSizeF>
#include <QVector3D>

#include <vector>

namespace halvix {

struct SceneData;

struct CameraParams {
  double rotX = -55;  // degrees about the scene's X axis
  double rotY = 0;
  double rotZ = -20;
  double shiftX = 0;  // scene units along the view's axes
  double shiftY = 0;
  double shiftZ = 0;  // brings the eye closer
  double zoom = 1;
  double panX = 0;  // visible half widths at the base eye distance
  double panY = 0;  // visible half heights, up positive
};

// The eye distance at which the default camera's view of the scene fits the view.
double baseEyeDistance(const SceneData* scene, double aspect);
// OpenGL depth convention (-1..1); scene may be null (a 2.5 x 2.5 x 1 scene).
QMatrix4x4 viewProjection(const SceneData* scene, const CameraParams& camera, double aspect);
// Widget coordinates of a scene point; false when it lies behind the eye.
bool projectPoint(const QMatrix4x4& viewProjection, const QSizeF& widget, const QVector3D& point, QPointF* out);
// The point of the plane z = 0 under a widget point; false when the ray misses it.
bool pickGround(const QMatrix4x4& viewProjection, const QSizeF& widget, const QPointF& px, QVector3D* out);

// The index lists of a grid of nx x ny nodes (node (i, j) at j * nx + i): two triangles a cell,
// and the line segments of every step-th row and column (and the last ones).
std::vector<quint32> gridTriangles(int nx, int ny);
std::vector<quint32> gridLines(int nx, int ny, int step);
// Line steps under a surface (about 120 lines an axis) and alone (about 1000).
int coarseLineStep(int nx, int ny);
int fineLineStep(int nx, int ny);

}  // namespace halvix
