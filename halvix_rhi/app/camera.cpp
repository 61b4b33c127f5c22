/*
 * Builds one view-projection matrix from a CameraParams, sized to the scene's extent, and uses it
 * both ways: scene points to widget pixels, and widget pixels back to the ground plane z = 0.
 * baseEyeDistance gives the fitted distance that viewProjection starts from and that also scales
 * the pan offsets. The grid functions only build index lists for nodes numbered j * nx + i.
 */
#include "camera.h"

#include <QVector4D>

#include <algorithm>
#include <cmath>

#include "scene_data.h"

namespace halvix {

namespace {
const double kDegree = 3.14159265358979323846 / 180;
}

// The 15° is half the 30° field of view. w and d are the footprint turned 20°, and h is its height
// seen at a 35° tilt. The 2.5 x 2.5 x 1 default gives w = d ≈ 1.60 and h ≈ 1.74, so at aspect 1
// the result is 1.2 * 6.49 + 0.3 ≈ 8.08.
double baseEyeDistance(const SceneData* scene, double aspect) {
  const double sx = scene ? scene->size[0] : 2.5, sy = scene ? scene->size[1] : 2.5, sz = scene ? scene->height : 1;
  // The floor on the aspect keeps w / (a * t) finite for a degenerate widget.
  const double a = aspect > 0.05 ? aspect : 0.05;
  const double t = std::tan(15 * kDegree);
  // The fit is that of the default camera's angles, so turning the scene never rescales it.
  const double w = 0.5 * (sx * std::cos(20 * kDegree) + sy * std::sin(20 * kDegree));
  const double d = 0.5 * (sx * std::sin(20 * kDegree) + sy * std::cos(20 * kDegree));
  const double h = std::max(d, sz * std::cos(35 * kDegree) + d * std::sin(35 * kDegree));
  return 1.2 * std::max(h / t, w / (a * t)) + 0.3;
}

QMatrix4x4 viewProjection(const SceneData* scene, const CameraParams& c, double aspect) {
  const double sx = scene ? scene->size[0] : 2.5, sy = scene ? scene->size[1] : 2.5, sz = scene ? scene->height : 1;
  const double a = aspect > 0.05 ? aspect : 0.05;
  const double t = std::tan(15 * kDegree);
  const double base = baseEyeDistance(scene, aspect);
  // The floor keeps the eye in front of the origin however large shiftZ grows.
  const double eye = std::max(base - c.shiftZ, 0.05);
  // The bounding radius counts the height twice, scales it with zoom and adds 0.6, so the near and
  // far planes enclose the scaled scene.
  const double r = 0.5 * std::sqrt(sx * sx + sy * sy + 4 * sz * sz) * c.zoom + 0.6;
  QMatrix4x4 projection;
  projection.perspective(30.0f, float(a), float(std::max((eye - r) / 2, 0.01)), float(eye + r + 2));
  QMatrix4x4 view;
  // A pan of 1 moves by one visible half width or half height at the base distance.
  view.translate(float(c.shiftX + c.panX * base * t * a), float(c.shiftY + c.panY * base * t), float(-eye));
  // Qt applies the last operation to vertices first: scale, then rotations about Z, Y and X, then
  // the translation.
  view.rotate(float(c.rotX), 1, 0, 0);
  view.rotate(float(c.rotY), 0, 1, 0);
  view.rotate(float(c.rotZ), 0, 0, 1);
  view.scale(float(c.zoom));
  return projection * view;
}

bool projectPoint(const QMatrix4x4& vp, const QSizeF& widget, const QVector3D& point, QPointF* out) {
  const QVector4D clip = vp * QVector4D(point, 1);
  if (clip.w() <= 1e-6f) return false;
  if (out)
    *out = QPointF((clip.x() / clip.w() + 1) / 2 * widget.width(), (1 - clip.y() / clip.w()) / 2 * widget.height());
  return true;
}

bool pickGround(const QMatrix4x4& vp, const QSizeF& widget, const QPointF& px, QVector3D* out) {
  bool invertible = false;
  const QMatrix4x4 inverse = vp.inverted(&invertible);
  if (!invertible) return false;
  const double width = std::max(widget.width(), 1.0), height = std::max(widget.height(), 1.0);
  const float nx = float(2 * px.x() / width - 1), ny = float(1 - 2 * px.y() / height);
  // The pixel is unprojected at depth -1 and 1, giving the near and far ends of its ray.
  const QVector4D a = inverse * QVector4D(nx, ny, -1, 1), b = inverse * QVector4D(nx, ny, 1, 1);
  if (std::fabs(a.w()) < 1e-9f || std::fabs(b.w()) < 1e-9f) return false;
  const QVector3D nearPoint = a.toVector3DAffine(), farPoint = b.toVector3DAffine();
  const double z0 = nearPoint.z(), z1 = farPoint.z();
  if (std::fabs(z1 - z0) < 1e-9) return false;
  const double s = -z0 / (z1 - z0);
  // s below 0 puts the plane behind the near point; s above 1, beyond the far plane, is still
  // accepted.
  if (s < 0) return false;
  if (out) *out = nearPoint + float(s) * (farPoint - nearPoint);
  return true;
}

std::vector<quint32> gridTriangles(int nx, int ny) {
  std::vector<quint32> out;
  if (nx < 2 || ny < 2) return out;
  out.reserve(size_t(nx - 1) * (ny - 1) * 6);
  for (int j = 0; j + 1 < ny; ++j)
    for (int i = 0; i + 1 < nx; ++i) {
      const quint32 k = quint32(j * nx + i);
      // With nx = 3, cell 0 gives the triangles 0, 1, 4 and 0, 4, 3.
      out.insert(out.end(), {k, k + 1, k + nx + 1, k, k + nx + 1, k + quint32(nx)});
    }
  return out;
}

std::vector<quint32> gridLines(int nx, int ny, int step) {
  std::vector<quint32> out;
  if (nx < 2 || ny < 2 || step < 1) return out;
  for (int j = 0; j < ny; ++j)
    if (j % step == 0 || j == ny - 1)
      for (int i = 0; i + 1 < nx; ++i) out.insert(out.end(), {quint32(j * nx + i), quint32(j * nx + i + 1)});
  for (int i = 0; i < nx; ++i)
    if (i % step == 0 || i == nx - 1)
      for (int j = 0; j + 1 < ny; ++j) out.insert(out.end(), {quint32(j * nx + i), quint32((j + 1) * nx + i)});
  return out;
}

// This is ceil(max / 120): 500 nodes give step 5, so about 100 lines plus the last one.
int coarseLineStep(int nx, int ny) { return std::max(1, (std::max(nx, ny) + 119) / 120); }
int fineLineStep(int nx, int ny) { return std::max(1, (std::max(nx, ny) + 999) / 1000); }

}  // namespace halvix
