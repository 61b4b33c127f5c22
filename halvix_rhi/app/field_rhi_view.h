// The 3-D picture of one field pane, drawn with Qt's rendering interface: the field and ε layers
// as surfaces and grid lines over the sampled grid, and the coloured topology and axis geometry.
// Qt 6.4 has no rendering widget, so the view renders each frame off screen on the backend chosen
// at start-up (Vulkan or OpenGL, falling back to OpenGL and last to Null when one cannot start),
// reads it back and paints it; the same path serves image grabs. The view owns no data: the pane
// hands it its scene and camera and asks for repaints; mouse input becomes requests to the pane.
#pragma once

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <memory>

#include "camera.h"
#include "pane_hud.h"
#include "startup.h"

namespace halvix {

struct SceneData;
struct FieldRhiViewGpu;

class FieldRhiView : public QWidget {
  Q_OBJECT

 public:
  explicit FieldRhiView(QWidget* parent = nullptr);
  ~FieldRhiView() override;

  void setScene(const SceneData* scene);
  // Screen-space images laid over the picture in their order; the pane owns them.
  void setSprites(const PaneSprites* sprites);
  QMatrix4x4 viewProjection() const;
  bool project(const QVector3D& point, QPointF* out) const;
  bool pickGround(const QPointF& px, QVector3D* out) const;
  // One frame rendered off screen at the widget's size in device pixels; null when the
  // graphics backend cannot be started.
  QImage grabFramebuffer();

  CameraParams camera;
  QString backendName;
  double fps = 0;

 Q_SIGNALS:
  void rotateRequested(double dx, double dy);
  void panRequested(double dx, double dy);
  void zoomRequested(double factor);
  void doubleClicked();
  void rightClicked(const QPoint& globalPos);
  void probeRequested(const QPointF& px);
  void frameRendered();
  void backendChanged(const QString& name);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // The three steps of a rendering widget, run by the view itself for every frame:
  // start (the first time the QRhi, on any frame the target of the frame's size and the
  // pipelines; false when no backend starts), draw one frame, and release everything held on
  // the device (the next frame starts again).
  bool initialize(const QSize& pixels);
  QImage render(const QSize& pixels);
  void releaseResources();

  const RhiApi api_;
  const SceneData* scene_ = nullptr;
  const PaneSprites* sprites_ = nullptr;
  std::unique_ptr<FieldRhiViewGpu> gpu_;
  int frames_ = 0;
  qint64 lastTick_ = 0;
  int dragButton_ = 0;
  QPointF last_, press_;
  bool moved_ = false;
};

}  // namespace halvix
