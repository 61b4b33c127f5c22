/*
 * A pane that shows one field document in its own 3-D view, with its own settings, frame index and
 * playback timer. The constructor wires document signals, view gestures and the timer to handlers,
 * and each handler edits model.settings or the frame index. The model is then rebuilt to the depth
 * the change needs: the full scene, the geometry only, or just the on-screen overlays.
 * settingsChanged is the common exit for settings edits: it copies the settings into the view's
 * camera, refreshes the overlays, saves the settings and emits stateChanged.
 */
#include "field_pane.h"

#include <QFileInfo>
#include <QVBoxLayout>

#include <cmath>

namespace halvix {

namespace {
// Timer period in milliseconds for a playback speed in frames per second, floored at 10 ms; for
// example, speed 4 gives 250 ms and speed 0 or 1 gives 1000 ms.
int intervalFor(int speed) { return speed <= 1 ? 1000 : std::max(10, 1000 / speed); }
}  // namespace

FieldPane::FieldPane(std::shared_ptr<FieldDocument> doc, const ViewSettings& settings, QWidget* parent)
    : QWidget(parent) {
  model.doc = std::move(doc);
  model.settings = settings;
  // The pane is destroyed when closed, so owners holding a pointer to it must not outlive that
  // close.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view = new FieldRhiView(this);
  layout->addWidget(view);
  // The view keeps raw pointers to the model's scene and to the sprite list, so both must live as
  // long as the view; they are members of this pane, which owns the view.
  view->setScene(&model.scene);
  view->setSprites(&sprites);
  playTimer.setTimerType(Qt::PreciseTimer);
  playTimer.setInterval(intervalFor(model.settings.speed));

  FieldDocument* d = model.doc.get();
  connect(&playTimer, &QTimer::timeout, this, [this] {
    // Playback wraps to frame 0 after the last one; with 5 frames at index 4 the next index is (5
    // + 0) % 5 = 0. With one frame or none there is nothing to step through.
    const int count = frameCount();
    if (count > 1) showFrame((count + (model.frameIndex + 1) % count) % count);
  });
  connect(d, &FieldDocument::framesChanged, this, [this] { onFramesChanged(); });
  connect(d, &FieldDocument::frameArrived, this, [this](int n) { onFrameArrived(n); });
  connect(d, &FieldDocument::topologyChanged, this, [this] {
    // The topology feeds the eps layer, so eps values are recomputed before the geometry that is
    // built from them.
    model.updateEps();
    model.updateGeometry();
    view->update();
    refreshHud();
  });
  connect(d, &FieldDocument::errorChanged, this, [this] { refreshHud(); });
  connect(d, &FieldDocument::indexChanged, this, [this] {
    refreshHud();
    Q_EMIT stateChanged();
  });
  connect(d, &FieldDocument::syncChanged, this, [this] { Q_EMIT stateChanged(); });
  connect(d, &FieldDocument::statsChanged, this, [this] {
    // New statistics can move the value range, and the geometry depends on that range.
    model.updateFieldRange();
    model.updateGeometry();
    view->update();
    refreshHud();
  });
  connect(view, &FieldRhiView::rotateRequested, this, [this](double dx, double dy) {
    // Each dragged pixel turns the view by 0.4 degrees. rotZ wraps into [-180, 180], so 170 + 20
    // becomes -170, while rotX is clamped to the same interval rather than wrapped.
    model.settings.rotZ = std::remainder(model.settings.rotZ + 0.4 * dx, 360.0);
    model.settings.rotX = std::clamp(model.settings.rotX + 0.4 * dy, -180.0, 180.0);
    // Rotation only touches the camera and overlays, so the scene is not rebuilt.
    settingsChanged(false);
  });
  connect(view, &FieldRhiView::panRequested, this, [this](double dx, double dy) {
    // Pan lives only in the view's camera and is not written into the settings, so it is never
    // saved and only the labels sprite needs redrawing.
    view->camera.panX += dx;
    view->camera.panY += dy;
    drawLabelsSprite();
  });
  connect(view, &FieldRhiView::zoomRequested, this, [this](double factor) {
    model.settings.zoom = std::clamp(model.settings.zoom * factor, 0.05, 50.0);
    settingsChanged(false);
  });
  connect(view, &FieldRhiView::doubleClicked, this, [this] {
    resetZRange();
    // A double click resets the value and window ranges to automatic before reloading, so the
    // rebuilt scene is fitted to the reloaded data.
    model.doc->reload();
    settingsChanged(true);
  });
  connect(view, &FieldRhiView::rightClicked, this, &FieldPane::requestParameters);
  connect(view, &FieldRhiView::probeRequested, this, [this](const QPointF& px) {
    QVector3D p;
    // The clicked point must fall on the ground plane, and a zero aspect would make the mapping
    // below divide by zero.
    if (!view->pickGround(px, &p) || model.aspectX <= 0 || model.aspectY <= 0) return;
    model.settings.probe = true;
    // The ground spans 2.5 * aspect scene units centred on 0 and maps linearly onto the data
    // window; p.x = 0 lands on the middle of [xFrom, xTo] and p.x = 1.25 * aspectX lands on xTo.
    model.settings.probeX = (p.x() / (2.5 * model.aspectX) + 0.5) * (model.xTo - model.xFrom) + model.xFrom;
    model.settings.probeY = (p.y() / (2.5 * model.aspectY) + 0.5) * (model.yTo - model.yFrom) + model.yFrom;
    settingsChanged(true);
  });
  connect(view, &FieldRhiView::backendChanged, this, [this] { updateStatus(); });

  // A new pane starts on the last frame available.
  model.frameIndex = frameCount() > 0 ? frameCount() - 1 : 0;
  pushCamera();
  rebuildAll();
  Q_EMIT stateChanged();
}

QString FieldPane::title() const { return model.doc->fileName(); }
int FieldPane::frameCount() const { return model.doc->frameCount(); }

void FieldPane::rebuildAll() {
  model.rebuildScene();
  view->update();
  refreshHud();
}

void FieldPane::pushCamera() {
  const ViewSettings& s = model.settings;
  view->camera.rotX = s.rotX;
  view->camera.rotY = s.rotY;
  view->camera.rotZ = s.rotZ;
  view->camera.shiftX = s.shiftX;
  view->camera.shiftY = s.shiftY;
  view->camera.shiftZ = s.shiftZ;
  view->camera.zoom = s.zoom;
  drawLabelsSprite();
}

void FieldPane::settingsChanged(bool full) {
  pushCamera();
  if (full) model.rebuildScene();
  refreshHud();
  // Every settings change is saved at once, including camera-only ones.
  model.settings.save();
  Q_EMIT stateChanged();
}

void FieldPane::setPlaying(bool on) {
  // Playback with fewer than two frames is refused, and playing then reports false.
  playing = on && frameCount() > 1;
  if (playing)
    playTimer.start();
  else
    playTimer.stop();
  Q_EMIT stateChanged();
}

void FieldPane::setSpeed(int fps) {
  // Speed is kept within 1..60 fps; at 60 fps the interval is 1000 / 60 = 16 ms.
  fps = std::clamp(fps, 1, 60);
  model.settings.speed = fps;
  playTimer.setInterval(fps <= 1 ? 1000 : 1000 / fps);
  model.settings.save();
}

void FieldPane::showFrame(int n) {
  const int count = frameCount();
  if (count == 0) return;
  n = std::max(n, 0);
  // followLast is decided before clamping, so asking for any index at or past the end keeps the
  // pane following newly arriving frames.
  model.followLast = n >= count - 1;
  n = std::min(n, count - 1);
  // An unchanged index skips all work only when a current frame is already loaded.
  if (n == model.frameIndex && model.currentFrame) return;
  model.frameIndex = n;
  // The old value range is kept to see whether the new frame changed it.
  const double lo = model.zMin, hi = model.zMax;
  model.updateFieldValues();
  // A frame that keeps the range keeps the geometry too, unless the probe follows the values.
  const bool sameRange = model.zMin == lo && model.zMax == hi;
  if (!sameRange || model.settings.probe) model.updateGeometry();
  // With an unchanged range, only the information box is repainted and the bars, card and labels
  // stay as they are.
  refreshHud(sameRange && !model.settings.probe);
  Q_EMIT stateChanged();
}

void FieldPane::setFrame(int n) { showFrame(n); }

void FieldPane::stepFrame(int k) {
  const int count = frameCount();
  if (count < 2) return;
  // Steps wrap in both directions; with 5 frames at index 0, k = -1 gives (5 + -1) % 5 = 4.
  const int n = std::clamp((count + (model.frameIndex + k) % count) % count, 0, count - 1);
  model.followLast = n == count - 1;
  if (n == model.frameIndex && model.currentFrame) return;
  const bool follow = model.followLast;
  showFrame(n);
  // The follow flag is set from the step's own target and restored after showFrame.
  model.followLast = follow;
}

void FieldPane::onFrameArrived(int n) {
  // Arriving frames are shown only while the pane follows the last frame; during playback the
  // timer picks the frames.
  if (model.followLast && !playing) showFrame(n);
}

void FieldPane::onFramesChanged() {
  const int count = frameCount();
  // When following, or when frames were removed below the current index, the index jumps to the
  // last frame. An empty document leaves a non-negative index untouched.
  if (count > 0 && (model.followLast || model.frameIndex >= count))
    model.frameIndex = count - 1;
  else if (model.frameIndex < 0)
    model.frameIndex = 0;
  rebuildAll();
  Q_EMIT stateChanged();
}

bool FieldPane::hasPlasma() const { return model.doc->topologyLoaded && model.doc->topology.plasmaGrids; }
bool FieldPane::epsAvailable() const {
  return model.doc->topologyLoaded && model.doc->topologyMismatch().isEmpty();
}
QString FieldPane::epsUnavailableReason() const {
  return model.doc->topologyLoaded ? model.doc->topologyMismatch() : model.doc->topologyError;
}

void FieldPane::resetZRange() {
  ViewSettings& s = model.settings;
  // Only layers that are drawn as a surface or as lines go back to automatic value range.
  if (s.fieldLayer.surface || s.fieldLayer.lines) s.fieldLayer.autoRange = true;
  if (s.epsLayer.surface || s.epsLayer.lines) s.epsLayer.autoRange = true;
  // The window goes back to automatic only if the current window was reported as erroneous.
  if (!model.windowError.isEmpty()) s.autoX = s.autoY = true;
  // The range is invalidated so the next rebuild recomputes it.
  model.rangeValid = false;
}

QImage FieldPane::grabImage() { return view->grabFramebuffer(); }

void FieldPane::resetView() {
  ViewSettings& s = model.settings;
  s.rotX = -55;
  s.rotY = 0;
  s.rotZ = -20;
  s.shiftX = s.shiftY = s.shiftZ = 0;
  s.zoom = 1;
  view->camera.panX = view->camera.panY = 0;
  settingsChanged(false);
}

void FieldPane::applySettings(const ViewSettings& s) {
  const ViewSettings& o = model.settings;
  // Only changes that affect the data window or the field value range invalidate the range; colour
  // or camera changes keep it.
  if (s.autoX != o.autoX || s.autoY != o.autoY || s.xMin != o.xMin || s.xMax != o.xMax || s.yMin != o.yMin ||
      s.yMax != o.yMax || s.modulus != o.modulus || s.fieldLayer.autoRange != o.fieldLayer.autoRange ||
      s.fieldLayer.scale != o.fieldLayer.scale)
    model.rangeValid = false;
  model.settings = s;
  playTimer.setInterval(s.speed < 2 ? 1000 : std::max(10, 1000 / s.speed));
  settingsChanged(true);
}

void FieldPane::toggle(bool& flag) {
  flag = !flag;
  // The flag is identified by its address, so only the model's own settings members trigger these
  // side effects.
  if (&flag == &model.settings.modulus) model.rangeValid = false;
  if (&flag == &model.settings.probe && flag) {
    const PaneModel& m = model;
    ViewSettings& s = model.settings;
    // A probe that sits within one grid step of the window edge, or outside it, is moved to the
    // window centre when switched on.
    if (s.probeX <= m.xFrom + m.delta || s.probeX >= m.xTo - m.delta || s.probeY <= m.yFrom + m.delta ||
        s.probeY >= m.yTo - m.delta) {
      s.probeX = (m.xFrom + m.xTo) / 2;
      s.probeY = (m.yFrom + m.yTo) / 2;
    }
  }
  settingsChanged(true);
}

void FieldPane::setEpsType(int t) {
  // Choosing an eps type also makes the eps surface visible with an automatic range.
  model.settings.epsLayer.surface = true;
  model.settings.epsLayer.autoRange = true;
  model.settings.epsType = std::clamp(t, 0, 3);
  settingsChanged(true);
}

void FieldPane::setGain(double g) {
  g = std::clamp(g, 1.0, 100.0);
  // Setting the same gain again does no rebuild.
  if (g == model.settings.gain) return;
  model.settings.gain = g;
  settingsChanged(true);
}

void FieldPane::zoom(int kind) {
  // kind 0 zooms in on both axes, 1 on x only and 2 on y only; 3 zooms out on both, 4 on x only
  // and 5 on y only.
  if (frameCount() == 0 || kind < 0 || kind > 5) return;
  ViewSettings& s = model.settings;
  const double d = model.delta;
  auto in = [d](double* from, double* to, bool* autoOn) {
    const double c = (*from + *to) / 2;
    // Zooming in halves the window around its centre: a 100-wide window gives h = 25 and a 50-wide
    // window. A 6-wide window with d = 1 gives h = 1.5, which is raised to 1, so the window is 2
    // wide.
    double h = (*to - *from) / 4;
    if (h < 2 * d) h = d;  // never narrower than two grid steps
    *from = c - h;
    *to = c + h;
    *autoOn = false;
  };
  auto out = [d](double* from, double* to, bool* autoOn, int n) {
    // Zooming out doubles the width around the centre. Automatic range returns when the doubled
    // window is wider than n grid steps, that is, the whole grid.
    const double c = (*from + *to) / 2, L = *to - *from;
    *from = c - L;
    *to = c + L;
    *autoOn = 2 * L > n * d;
  };
  // The window in use, not the stored request, is what a zoom starts from.
  s.xMin = model.xFrom;
  s.xMax = model.xTo;
  s.yMin = model.yFrom;
  s.yMax = model.yTo;
  // Any explicit zoom turns automatic range off on the zoomed axis, except when zooming out
  // reaches the full grid.
  if (kind == 0 || kind == 1) in(&s.xMin, &s.xMax, &s.autoX);
  if (kind == 0 || kind == 2) in(&s.yMin, &s.yMax, &s.autoY);
  if (kind == 3 || kind == 4) out(&s.xMin, &s.xMax, &s.autoX, model.nX);
  if (kind == 3 || kind == 5) out(&s.yMin, &s.yMax, &s.autoY, model.nY);
  settingsChanged(true);
}

void FieldPane::arrow(int dx, int dy) {
  if (frameCount() == 0) return;
  ViewSettings& s = model.settings;
  const double d = model.delta;
  if (s.probe) {
    // With the probe on, arrows move the probe by one grid step and leave the window alone.
    s.probeX += dx * d;
    s.probeY += dy * d;
    settingsChanged(true);
    return;
  }
  auto move = [d](int sign, double* lo, double* hi, bool* autoOn, int n) {
    if (sign < 0) {
      // At the low edge the window's start is pinned to 0 and its end stays, so the window grows
      // instead of moving past the start of the grid.
      if (*lo - d < 0) {
        *lo = 0;
      } else {
        *lo -= d;
        *hi -= d;
      }
    } else if (sign > 0) {
      // At the high edge the end is pinned to the last node at (n - 1) * d; with n = 11 and d =
      // 0.1 any end beyond 0.9 becomes 1.0.
      if (*hi > (n - 2) * d) {
        *hi = (n - 1) * d;
      } else {
        *lo += d;
        *hi += d;
      }
    }
    if (sign) *autoOn = false;
  };
  // An automatic window is first copied from the window in use, so the move starts from what is
  // shown.
  if (s.autoX && dx) {
    s.xMin = model.xFrom;
    s.xMax = model.xTo;
  }
  if (s.autoY && dy) {
    s.yMin = model.yFrom;
    s.yMax = model.yTo;
  }
  move(dx, &s.xMin, &s.xMax, &s.autoX, model.nX);
  move(dy, &s.yMin, &s.yMax, &s.autoY, model.nY);
  settingsChanged(true);
}

void FieldPane::setDefault() {
  ViewSettings d = ViewSettings::defaults();
  const ViewSettings& o = model.settings;
  // Colour maps, the eps type, the topology colours, the page number and the speed survive a reset
  // to defaults.
  d.fieldLayer.colors = o.fieldLayer.colors;
  d.epsLayer.colors = o.epsLayer.colors;
  d.epsType = o.epsType;
  d.topoColors = o.topoColors;
  d.pageNumber = o.pageNumber;
  d.speed = o.speed;
  model.settings = d;
  model.rangeValid = false;
  view->camera.panX = view->camera.panY = 0;
  settingsChanged(true);
}

void FieldPane::reread() {
  model.doc->reload();
  settingsChanged(true);
}

void FieldPane::translate(int axis, double d) {
  double* v[3] = {&model.settings.shiftX, &model.settings.shiftY, &model.settings.shiftZ};
  *v[std::clamp(axis, 0, 2)] += d;
  pushCamera();
  refreshHud();
  model.settings.save();
  Q_EMIT stateChanged();
}

void FieldPane::rotate(int axis, double degrees) {
  double* v[3] = {&model.settings.rotX, &model.settings.rotY, &model.settings.rotZ};
  *v[std::clamp(axis, 0, 2)] += degrees;
  pushCamera();
  refreshHud();
  model.settings.save();
  Q_EMIT stateChanged();
}

void FieldPane::refreshHud(bool infoOnly) {
  updateHud(infoOnly);
  // The labels sprite depends on the projection and is skipped when only the information box
  // changed.
  if (!infoOnly) drawLabelsSprite();
  updateStatus();
}

void FieldPane::updateHud(bool infoOnly) {
  paintHud(&sprites, model, infoOnly, view->width(), view->height(), view->devicePixelRatioF());
  view->update();
}

void FieldPane::drawLabelsSprite() {
  paintLabels(
      &sprites[LabelsSprite], model.scene.labels, model.settings.axisFont,
      [this](const QVector3D& anchor, QPointF* out) { return view->project(anchor, out); }, view->width(),
      view->height(), view->devicePixelRatioF());
  view->update();
}

void FieldPane::updateStatus() {
  paneStatusTexts(model, &statusText, &timeText);
  Q_EMIT statusChanged();
}

std::vector<LevelInfo> FieldPane::fieldLevels() const { return paneFieldLevels(model); }

void FieldPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The layout has sized the view by now: bars, card and labels follow the new size.
  updateHud(false);
  drawLabelsSprite();
}

}  // namespace halvix
