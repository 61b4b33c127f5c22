/*
 * Builds the renderable scene of one field pane from its document and settings. rebuildScene runs
 * four steps in a fixed order: the data window and its subsampling, the field values and their
 * colour range, the ε layer, then the lines, triangles and labels. Each step reads members the
 * previous one wrote (nX, i0, stepX, scene.nx, zMin, zMax, epsMin, epsMax). Several steps also
 * write corrected values back into settings, so the shown request matches what is drawn. The
 * version counters grow only when their data is rebuilt, so a renderer can tell which buffers to
 * upload again.
 */
#include "pane_model.h"

#include <QVector3D>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "palettes.h"
#include "qori18n.h"
#include "topology_file.h"

namespace halvix {

namespace {

// Used as the smallest width a range may have, so the float maps 2/(max-min) stay finite.
const double kFloatMin = 1.1754943508222875e-38;  // the smallest normal float

// Vertex lists are flat with a stride of 7 floats: position x, y, z, then red, green, blue and
// alpha in 0..1.
void put(std::vector<float>* list, const QVector3D& p, const QColor& c) {
  list->insert(list->end(), {p.x(), p.y(), p.z(), float(c.redF()), float(c.greenF()), float(c.blueF()),
                             float(c.alphaF())});
}

// Works on a copy; an alpha outside 0..1 is clamped rather than rejected.
QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
  return c;
}

// One axis of the data window: first node, node count, and the corrected request.
void windowAxis(bool* autoOn, double* lo, double* hi, int n, double delta, int* first, int* count) {
  // Coordinate of the last node from the grid origin, e.g. n = 101 and delta = 0.01 give last =
  // 1.0.
  const double last = (n - 1) * delta;
  if (!*autoOn) {
    // A manual request is ordered and clipped to 0..last in place, so the settings hold the
    // corrected window.
    if (*lo > *hi) std::swap(*lo, *hi);
    *lo = std::max(*lo, 0.0);
    *hi = std::min(*hi, last);
    // A start within half a step of the last node, e.g. lo = 0.996 with last = 1.0 and delta =
    // 0.01, leaves no usable span, so the axis falls back to the whole grid.
    if (*lo > last - 0.5 * delta) *autoOn = true;
  }
  if (*autoOn) {
    *lo = 0;
    *hi = last;
    *first = 0;
    *count = n;
    return;
  }
  *first = std::clamp(int(std::floor(*lo / delta + 1e-9)), 0, n - 1);
  const int lastNode = std::clamp(int(std::floor(*hi / delta + 1e-9)), 0, n - 1);
  *count = lastNode - *first + 1;
}

// Subsampling of an axis to at most 4096 nodes: the step, the sampled count and the last node.
void subsample(int first, int count, int* step, int* sampled, int* lastNode) {
  *step = 1;
  *sampled = count;
  // step is the ceiling of (count-1)/4095, so at most 4096 nodes remain: count 10001 gives step 3,
  // 3334 samples, and the last sampled node is first + 9999.
  if (count > 4096) {
    *step = (count - 1 + 4094) / 4095;
    *sampled = (count - 1) / *step + 1;
  }
  *lastNode = first + *step * ((count - 1) / *step);
}

}  // namespace

// An empty unit gives no suffix, otherwise the unit follows after one space.
QString unitSuffix(const QString& word) { return word.isEmpty() ? QString() : QLatin1Char(' ') + word; }

// Maps the window xFrom..xTo onto -1.25..1.25 scaled by aspectX, centred on 0; sceneY does the
// same with aspectY.
double PaneModel::sceneX(double x) const { return ((x - xFrom) / (xTo - xFrom) - 0.5) * 2.5 * aspectX; }
double PaneModel::sceneY(double y) const { return ((y - yFrom) / (yTo - yFrom) - 0.5) * 2.5 * aspectY; }
// Maps zMin..zMax onto -1..1; heightScale stretches it only when the field layer has relief.
double PaneModel::zf(double v) const {
  const double z = ((v - zMin) / (zMax - zMin) - 0.5) * 2;
  return settings.fieldLayer.relief ? z * settings.heightScale : z;
}

// The order is required: each call reads what the one before it wrote.
void PaneModel::rebuildScene() {
  updateWindow();
  updateFieldValues();
  updateEps();
  updateGeometry();
}

void PaneModel::updateWindow() {
  windowError.clear();
  // Without frames the grid is 0×0 and the window error stays empty; the later steps then hide the
  // layers.
  if (!doc || doc->frameCount() == 0) {
    nX = nY = 0;
    return;
  }
  const FieldHeader first = doc->frameHeader(0);
  // A non-positive Delta in the header is replaced so the divisions by delta below stay finite.
  delta = first.Delta > 0 ? first.Delta : 0.001;
  nX = first.nX;
  nY = first.nY;
  int countX = 0, countY = 0;
  // windowAxis may switch the axis to auto and rewrite its min and max in the settings.
  windowAxis(&settings.autoX, &settings.xMin, &settings.xMax, nX, delta, &i0, &countX);
  windowAxis(&settings.autoY, &settings.yMin, &settings.yMax, nY, delta, &j0, &countY);
  stepX = stepY = 1;
  // These defaults stand when a window error skips subsampling.
  int sampledX = countX, sampledY = countY, lastX = i0 + countX - 1, lastY = j0 + countY - 1;
  if (countX < 2)
    windowError = QStringLiteral("number of point along X axies < 2");
  else if (countY < 2)
    windowError = QStringLiteral("number of point along Y axies < 2");
  if (windowError.isEmpty()) {
    subsample(i0, countX, &stepX, &sampledX, &lastX);
    subsample(j0, countY, &stepY, &sampledY, &lastY);
  }
  // The window ends at the last sampled node, and at least one step after its start so W and H
  // stay positive.
  xFrom = i0 * delta;
  xTo = std::max(xFrom + delta, lastX * delta);
  yFrom = j0 * delta;
  yTo = std::max(yFrom + delta, lastY * delta);
  const double W = xTo - xFrom, H = yTo - yFrom;
  aspectX = aspectY = 1;
  // The longer side keeps the full 2.5 span and the shorter shrinks: W = 2, H = 1 gives aspectY =
  // 0.5.
  if (settings.proportional) {
    if (H > W)
      aspectX = W / H;
    else
      aspectY = H / W;
  }
  // A window error yields a 0-node grid, which hides the field layer in the next steps.
  const int nx = windowError.isEmpty() ? sampledX : 0, ny = windowError.isEmpty() ? sampledY : 0;
  scene.size[0] = float(2.5 * aspectX);
  scene.size[1] = float(2.5 * aspectY);
  scene.origin[0] = float(-1.25 * aspectX);
  scene.origin[1] = float(-1.25 * aspectY);
  // Since xTo is the last sampled node, this usually equals size; the max(1, …) keeps it positive
  // for a grid with fewer than two nodes.
  scene.extent[0] = float(std::max(1, nx - 1) * 2.5 * aspectX * stepX * delta / W);
  scene.extent[1] = float(std::max(1, ny - 1) * 2.5 * aspectY * stepY * delta / H);
  // A new grid size invalidates the running value range, which was gathered over the old nodes.
  if (nx != scene.nx || ny != scene.ny) {
    scene.nx = nx;
    scene.ny = ny;
    ++scene.gridVersion;
    rangeValid = false;
  }
}

void PaneModel::updateFieldValues() {
  currentFrame.reset();
  const int count = doc ? doc->frameCount() : 0;
  // frameIndex is clamped only for this read; the member itself is left as it is.
  if (count > 0) currentFrame = doc->frame(std::clamp(frameIndex, 0, count - 1));
  SceneLayer& layer = scene.field;
  const int nx = scene.nx, ny = scene.ny;
  // The range is still updated so zMin, zMax and the scale image stay defined while nothing is
  // shown.
  if (!currentFrame || nx < 2 || ny < 2) {
    layer.visible = false;
    layer.values.reset();
    updateFieldRange();
    return;
  }
  layer.visible = settings.fieldLayer.surface || settings.fieldLayer.lines;
  const FieldFrame& f = *currentFrame;
  // The aliasing shared_ptr points at the frame's values but owns the whole frame, so no copy is
  // made.
  if (stepX == 1 && stepY == 1 && nx == nX && ny == nY && f.nX == nX && f.nY == nY) {
    // The whole grid at step 1: share the frame's own values, which the pointer keeps alive.
    layer.values = std::shared_ptr<const std::vector<float>>(currentFrame, &currentFrame->values);
  } else {
    auto values = std::make_shared<std::vector<float>>((size_t)nx * ny);
    for (int j = 0; j < ny; ++j) {
      // Rows and columns are clamped to the frame's own size, which may differ from the first
      // frame's header.
      const int row = std::min(j0 + j * stepY, f.nY - 1);
      const float* source = f.values.data() + (size_t)row * f.nX;
      float* target = values->data() + (size_t)j * nx;
      for (int i = 0; i < nx; ++i) target[i] = source[std::min(i0 + i * stepX, f.nX - 1)];
    }
    layer.values = std::move(values);
  }
  // Bumped on both paths, even when the shared values are unchanged.
  ++layer.valuesVersion;
  updateFieldRange();
}

void PaneModel::updateFieldRange() {
  LayerSettings& fl = settings.fieldLayer;
  SceneLayer& layer = scene.field;
  // The frame's precomputed min, max and maxAbs describe every node, so they are used only when
  // the layer holds the whole grid at step 1.
  const bool whole = stepX == 1 && stepY == 1 && scene.nx == nX && scene.ny == nY;
  const bool data = layer.values && !layer.values->empty();
  double uMin = 0, uMax = 0, uMaxAbs = 0;
  if (data) {
    double mn = 0, mx = 0, ma = 0;
    if (whole && currentFrame) {
      mn = currentFrame->min;
      mx = currentFrame->max;
      ma = currentFrame->maxAbs;
    } else {
      bool any = false;
      for (float v : *layer.values) {
        // NaN fails this test as well as the infinities, so both are skipped; if no value is
        // finite, min and max stay 0.
        if (!(std::fabs(v) <= FLT_MAX)) continue;
        if (!any) {
          mn = mx = v;
          any = true;
        } else {
          mn = std::min(mn, double(v));
          mx = std::max(mx, double(v));
        }
      }
      ma = std::max(std::fabs(mn), std::fabs(mx));
    }
    // The running range grows across frames until the grid changes and rangeValid is cleared.
    if (rangeValid) {
      runMin = std::min(runMin, mn);
      runMax = std::max(runMax, mx);
      runMaxAbs = std::max(runMaxAbs, ma);
    } else {
      runMin = mn;
      runMax = mx;
      runMaxAbs = ma;
      rangeValid = true;
    }
    // Outside per-frame mode the running range is used, widened by the file's total statistics
    // when the whole grid is shown.
    if (!settings.rangePerFrame) {
      uMin = runMin;
      uMax = runMax;
      uMaxAbs = runMaxAbs;
      FieldStats total;
      if (whole && doc && doc->totalStats(&total)) {
        uMin = std::min(uMin, total.min);
        uMax = std::max(uMax, total.max);
        uMaxAbs = std::max(uMaxAbs, total.maxAbs);
      }
    } else {
      uMin = mn;
      uMax = mx;
      uMaxAbs = ma;
    }
  }
  // k is the scale kind index actually used: modulus forces 2, or 3 for Custom; kind 0 becomes 2
  // for data that is never negative, otherwise 1.
  int k = 0;
  if (settings.modulus) {
    k = fl.scale == ScaleKind::Custom ? 3 : 2;
  } else {
    k = int(fl.scale);
    if (k == 0) k = data && uMin >= 0 ? 2 : 1;
  }
  double lo = -1, hi = 1;
  if (fl.autoRange) {
    if (!data) {
      lo = -1;
      hi = 1;
    } else if (uMaxAbs < kFloatMin) {
      lo = (k == 1 || settings.modulus) ? -1 : 0;
      hi = 1;
    } else {
      // A gain below 1 counts as 1; the range is divided by it, so uMaxAbs = 8 with gain 4 gives
      // -2..2 and larger values saturate.
      const double G = std::max(settings.gain, 1.0);
      if (settings.modulus || k == 1) {
        const double m = uMaxAbs / G;
        lo = m < kFloatMin ? -kFloatMin : -m;
        hi = m < kFloatMin ? kFloatMin : m;
      } else {
        // Kind 2 over non-negative data keeps 0 as its lower end, undivided by the gain.
        lo = (k == 2 && uMin >= 0) ? 0 : uMin / G;
        hi = uMax / G;
      }
    }
    // The automatic range is written back so the settings show the range in use.
    fl.rangeMin = lo;
    fl.rangeMax = hi;
  } else {
    lo = std::min(fl.rangeMin, fl.rangeMax);
    hi = std::max(fl.rangeMin, fl.rangeMax);
    // A manual modulus range becomes symmetric by its larger magnitude: -1..3 turns into -3..3.
    if (settings.modulus) {
      const double m = std::max(std::fabs(lo), std::fabs(hi));
      lo = -m;
      hi = m;
    }
  }
  // The negated test also catches NaN. A degenerate range is widened around hi: lo = hi = 5 gives
  // 5 ± 5e-6.
  if (!(hi - lo > std::max(1e-12 * std::fabs(hi), 1e-300))) {
    const double d = std::max(kFloatMin, 1e-6 * std::fabs(hi));
    const double u = hi;
    lo = u - d;
    hi = u + d;
  }
  zMin = lo;
  zMax = hi;
  // A value v maps to v*map[0] + map[1] in -1..1: zMin = 0, zMax = 4 gives 0.5 and -1, so v = 4
  // maps to 1.
  layer.map[0] = float(2 / (zMax - zMin));
  layer.map[1] = float(-2 * zMin / (zMax - zMin) - 1);
  layer.modulus = settings.modulus ? 1 : 0;
  layer.opacity = float(fl.opacity / 100.0);
  layer.heightScale = float(settings.heightScale);
  // 20 bands unless smooth, matching the field scale's 20 levels.
  layer.bands = fl.smooth ? 0 : 20;
  layer.surface = fl.surface;
  layer.lines = fl.lines;
  layer.relief = fl.relief;
  layer.color = fl.relief ? withAlpha(QColor(0x24, 0x30, 0x49).lighter(125), 0.9)
                          : withAlpha(QColor(0x24, 0x30, 0x49).lighter(150), 0.45);
  layer.lift = 0;
  const QImage image = scaleImage(ScaleKind(k), fl.colors, 256);
  // The image is rebuilt on every call, but the version grows only when the image or kind changed.
  if (image != layer.scale || k != fieldScaleKind) {
    layer.scale = image;
    ++layer.scaleVersion;
  }
  fieldScaleKind = k;
}

void PaneModel::updateEps() {
  SceneLayer& layer = scene.eps;
  const LayerSettings& el = settings.epsLayer;
  layer.visible = false;
  layer.values.reset();
  epsMessage.clear();
  const int nx = scene.nx, ny = scene.ny;
  // A hidden or too small layer sets no message; the error texts are shown only when the layer was
  // asked for.
  if (!(el.surface || el.lines) || nx < 2 || ny < 2 || !doc) return;
  // The ε message carries the load error text.
  if (!doc->topologyLoaded) {
    epsMessage = doc->topologyError;
    return;
  }
  const QString mismatch = doc->topologyMismatch();
  if (!mismatch.isEmpty()) {
    epsMessage = mismatch;
    return;
  }
  // Without plasma grids any requested type other than 0 is ignored.
  const int t = doc->topology.plasmaGrids ? std::clamp(settings.epsType, 0, 3) : 0;
  const std::vector<double>& grid = doc->topology.grid(t);
  // A grid that does not hold one value per node of the full grid leaves the layer hidden without
  // a message.
  if ((qint64)grid.size() != (qint64)nX * nY) return;
  auto values = std::make_shared<std::vector<float>>((size_t)nx * ny);
  double mn = 0, mx = 0;
  bool any = false;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      // Indexed in the full grid through the window offset and steps, without the clamping used
      // for the field.
      const double v = grid[(size_t)(j0 + j * stepY) * nX + (i0 + i * stepX)];
      (*values)[(size_t)j * nx + i] = float(v);
      // Non-finite values are copied into the layer but left out of min and max.
      if (!(std::fabs(v) <= DBL_MAX)) continue;
      if (!any) {
        mn = mx = v;
        any = true;
      } else {
        mn = std::min(mn, v);
        mx = std::max(mx, v);
      }
    }
  double lo = el.autoRange ? mn : std::min(el.rangeMin, el.rangeMax);
  double hi = el.autoRange ? mx : std::max(el.rangeMin, el.rangeMax);
  // A range narrower than 1e-9 of |hi| is widened: lo = hi = 1000 gives 999.999..1000.001, and
  // |hi| ≤ 1 widens by ±1e-6. Near zero a width below kFloatMin widens by ±1e-6.
  const double u = hi, width = hi - lo;
  double widen = 0;
  if (1e-9 * std::fabs(u) > kFloatMin) {
    if (1e-9 * std::fabs(u) > width) widen = std::fabs(u) > 1 ? 1e-6 * std::fabs(u) : 1e-6;
  } else if (width < kFloatMin) {
    widen = 1e-6;
  }
  if (widen > 0) {
    lo = u - widen;
    hi = u + widen;
  }
  // The data min and max, not the widened ends, are written back to the settings.
  if (el.autoRange) {
    settings.epsLayer.rangeMin = mn;
    settings.epsLayer.rangeMax = mx;
  }
  epsMin = lo;
  epsMax = hi;
  layer.values = std::move(values);
  layer.visible = true;
  layer.opacity = float(el.opacity / 100.0);
  layer.modulus = 0;
  layer.heightScale = 1;
  layer.surface = el.surface;
  layer.lines = el.lines;
  layer.relief = el.relief;
  layer.bands = el.smooth ? 0 : 20;
  layer.map[0] = float(2 / (epsMax - epsMin));
  layer.map[1] = float(-2 * epsMin / (epsMax - epsMin) - 1);
  layer.color = withAlpha(QColor(0x9f, 0xb0, 0xc8), 0.55);
  // Lifts the ε surface slightly above the field so the two do not overlap at the same height.
  layer.lift = 0.002f;
  ++layer.valuesVersion;
  // Auto resolves to kind 2 for ε, with no data-dependent choice as for the field.
  const int kind = el.scale == ScaleKind::Auto ? 2 : int(el.scale);
  const QImage image = scaleImage(ScaleKind(kind), el.colors, 256);
  if (image != layer.scale || kind != epsScaleKind) {
    layer.scale = image;
    ++layer.scaleVersion;
  }
  epsScaleKind = kind;
}

void PaneModel::updateGeometry() {
  std::vector<float>& tris = scene.triangleVertices;
  std::vector<float>& lines = scene.lineVertices;
  // All geometry and labels are rebuilt from empty on every call.
  tris.clear();
  lines.clear();
  scene.labels.clear();
  const LayerSettings& fl = settings.fieldLayer;
  // Scene height: the height scale with relief, else 0.3, raised to 1 for ε relief and to 0.5 for
  // topology relief.
  float height = fl.relief ? float(settings.heightScale) : 0.3f;
  if (scene.eps.visible && scene.eps.relief) height = std::max(height, 1.0f);
  if (settings.topoRelief) height = std::max(height, 0.5f);
  scene.height = height;

  const int nx = scene.nx, ny = scene.ny;
  if (nx >= 2 && ny >= 2) {
    QString unit = QStringLiteral("m");
    double factor = 1;
    double originX = 0, originY = 0;
    // The unit, the length factor for labels and the absolute position of node 0 come from the
    // first frame's header.
    if (doc && doc->frameCount() > 0) {
      const FieldHeader s = doc->frameHeader(0);
      unit = s.longUnit;
      factor = s.longFactor > 0 ? s.longFactor : 1;
      originX = s.Xmin;
      originY = s.Ymin;
    }
    // z0 is the height of field value 0, where the axes and dimension lines lie.
    const double W = xTo - xFrom, H = yTo - yFrom, cx = (xFrom + xTo) / 2, cy = (yFrom + yTo) / 2, z0 = zf(0);
    const QColor axis = settings.axisColor;
    auto at = [this](double x, double y, double z) { return QVector3D(float(sceneX(x)), float(sceneY(y)), float(z)); };
    auto segment = [&](const QVector3D& a, const QVector3D& b, const QColor& c) {
      put(&lines, a, c);
      put(&lines, b, c);
    };
    auto triangle = [&](const QVector3D& a, const QVector3D& b, const QVector3D& c, const QColor& color) {
      put(&tris, a, color);
      put(&tris, b, color);
      put(&tris, c, color);
    };
    auto label = [&](const QVector3D& anchor, const QString& text, const QColor& c, int alignment) {
      scene.labels.push_back(SceneLabel{anchor, text, c, alignment});
    };

    // The outlines are absolute in the task's coordinates, the window is measured from the grid
    // origin: the window is moved to the outlines' frame and the corners back.
    if (doc && doc->topologyLoaded && doc->topologyMismatch().isEmpty() &&
        (settings.topoLines || settings.topoSurface)) {
      // Only the kinds switched on in the settings are kept.
      TopologyFilter filter;
      filter.eps = settings.showEps;
      filter.input = settings.showInput;
      filter.absorber = settings.showAbsorber;
      filter.metal = settings.showMetal;
      filter.magnetic = settings.showMagnetic;
      filter.plasma = settings.showPlasma;
      std::vector<TopQuad> quads;
      std::vector<TopPort> ports;
      visibleTopology(doc->boundaries, xFrom + originX, xTo + originX, yFrom + originY, yTo + originY, delta, filter,
                      &quads, &ports);
      const double S = settings.topoOpacity / 100.0;
      const bool relief = settings.topoRelief;
      // With relief the outlines are boxes from -0.25 to 0.25; without it they lie flat at 0.02,
      // their edges at 0.03.
      const float top = relief ? 0.25f : 0.02f, bottom = -0.25f;
      for (const TopQuad& q : quads) {
        int index = 0;
        double factorAlpha = 0.3;
        // Each kind picks a colour slot in topoColors and a base opacity, which topoOpacity then
        // scales; other kinds use slot 0 and 0.3.
        switch (q.kind) {
          case kTopAbsorber: index = 4, factorAlpha = 0.35; break;
          case kTopMetal: index = 1, factorAlpha = 0.92; break;
          case kTopInputLeft:
          case kTopInputRight:
          case kTopInputTop:
          case kTopInputBottom: index = 3, factorAlpha = 0.95; break;
          case kTopMagnetic: index = 2, factorAlpha = 0.85; break;
          case kTopPlasma: index = 5, factorAlpha = 0.3; break;
          default: break;
        }
        const QColor base = settings.topoColors[(size_t)index];
        const QColor fill = withAlpha(base, factorAlpha * S);
        // With a surface the edges are a light colour so they stand out from the fill.
        const QColor outline =
            settings.topoSurface ? withAlpha(QColor(0xe7, 0xee, 0xf7), 0.5 * S + 0.1) : withAlpha(base, S);
        QVector3D t[4], b[4], flat[4];
        for (int k = 0; k < 4; ++k) {
          t[k] = at(q.x[k] - originX, q.y[k] - originY, top);
          b[k] = at(q.x[k] - originX, q.y[k] - originY, bottom);
          flat[k] = at(q.x[k] - originX, q.y[k] - originY, 0.03);
        }
        // Each quad is two triangles; relief adds the bottom face and four side walls of two
        // triangles each.
        if (settings.topoSurface) {
          triangle(t[0], t[1], t[2], fill);
          triangle(t[0], t[2], t[3], fill);
          if (relief) {
            triangle(b[0], b[1], b[2], fill);
            triangle(b[0], b[2], b[3], fill);
            for (int k = 0; k < 4; ++k) {
              const int n = (k + 1) % 4;
              triangle(b[k], t[k], t[n], fill);
              triangle(b[k], t[n], b[n], fill);
            }
          }
        }
        if (settings.topoLines) {
          for (int k = 0; k < 4; ++k) {
            const int n = (k + 1) % 4;
            // Relief draws the top and bottom edges and the vertical edges; otherwise only the
            // flat outline.
            if (relief) {
              segment(t[k], t[n], outline);
              segment(b[k], b[n], outline);
              segment(b[k], t[k], outline);
            } else {
              segment(flat[k], flat[n], outline);
            }
          }
        }
      }
      // Port labels sit at the top height in the input colour.
      if (settings.showInput)
        for (const TopPort& p : ports)
          label(at(p.x - originX, p.y - originY, top), QStringLiteral("Inp %1").arg(p.input),
                settings.topoColors[3], 0);
      // Each size gets vertical ticks from the field's zero height, a line with arrowheads 0.04
      // long, and its length divided by the factor.
      if (settings.sizesBlock || settings.sizesLinkList) {
        const float zLine = relief ? 0.5f : 0.25f, zTop = relief ? 0.56f : 0.31f;
        for (const TopSize& s : visibleSizes(doc->boundaries, xFrom + originX, xTo + originX, yFrom + originY,
                                             yTo + originY, delta, settings.sizesBlock, settings.sizesLinkList)) {
          const QVector3D a = at(s.x1 - originX, s.y1 - originY, zLine), b = at(s.x2 - originX, s.y2 - originY, zLine);
          segment(QVector3D(a.x(), a.y(), float(z0)), QVector3D(a.x(), a.y(), zTop), axis);
          segment(QVector3D(b.x(), b.y(), float(z0)), QVector3D(b.x(), b.y(), zTop), axis);
          segment(a, b, axis);
          QVector3D dir = b - a;
          dir.setZ(0);
          // Only the horizontal direction is kept; the divisor guards a zero-length size.
          dir /= std::max(dir.length(), float(kFloatMin));
          const QVector3D up(0, 0, 0.02f);
          triangle(a, a + 0.04f * dir + up, a + 0.04f * dir - up, axis);
          triangle(b, b - 0.04f * dir + up, b - 0.04f * dir - up, axis);
          label((a + b) / 2, QString::number(s.length / factor, 'g', 6), axis, 1);
        }
      }
    }

    // Axes start at the window centre at z0; arrowheads are 4% of the window long and 2% wide.
    if (settings.axes) {
      segment(at(cx, cy, z0), at(cx, yTo, z0), axis);
      segment(at(cx, cy, z0), at(xTo, cy, z0), axis);
      segment(at(cx, cy, z0), at(cx, cy, zf(zMax)), axis);
      triangle(at(cx - 0.02 * W, yTo - 0.04 * H, z0), at(cx, yTo, z0), at(cx + 0.02 * W, yTo - 0.04 * H, z0), axis);
      triangle(at(xTo - 0.04 * W, cy - 0.02 * H, z0), at(xTo, cy, z0), at(xTo - 0.04 * W, cy + 0.02 * H, z0), axis);
      triangle(at(cx - 0.02 * W, cy, zf(0.96 * zMax)), at(cx, cy, zf(zMax)), at(cx + 0.02 * W, cy, zf(0.96 * zMax)),
               axis);
      label(at(xTo, cy, z0), QStringLiteral("X"), axis, 0);
      label(at(cx, yTo, z0), QStringLiteral("Y"), axis, 0);
      label(at(cx, cy, zf(zMax)), QStringLiteral("Z"), axis, 0);
    }
    // The dimension line lies 4% of H before the window, with extension lines reaching 8%.
    if (settings.dimX) {
      const double y = yFrom - 0.04 * H;
      segment(at(xFrom, y, z0), at(xTo, y, z0), axis);
      triangle(at(xTo - 0.04 * W, y - 0.02 * H, z0), at(xTo, y, z0), at(xTo - 0.04 * W, y + 0.02 * H, z0), axis);
      triangle(at(xFrom + 0.04 * W, y - 0.02 * H, z0), at(xFrom, y, z0), at(xFrom + 0.04 * W, y + 0.02 * H, z0), axis);
      segment(at(xFrom, yFrom, z0), at(xFrom, yFrom - 0.08 * H, z0), axis);
      segment(at(xTo, yFrom, z0), at(xTo, yFrom - 0.08 * H, z0), axis);
      label(at(cx, y, z0), QString::number(W / factor, 'g', 6) + unitSuffix(unit), axis, 1);
    }
    if (settings.dimY) {
      const double x = xFrom - 0.04 * W;
      segment(at(x, yFrom, z0), at(x, yTo, z0), axis);
      triangle(at(x - 0.02 * W, yTo - 0.04 * H, z0), at(x, yTo, z0), at(x + 0.02 * W, yTo - 0.04 * H, z0), axis);
      triangle(at(x - 0.02 * W, yFrom + 0.04 * H, z0), at(x, yFrom, z0), at(x + 0.02 * W, yFrom + 0.04 * H, z0), axis);
      segment(at(xFrom, yFrom, z0), at(xFrom - 0.08 * W, yFrom, z0), axis);
      segment(at(xFrom, yTo, z0), at(xFrom - 0.08 * W, yTo, z0), axis);
      label(at(x, cy, z0), QString::number(H / factor, 'g', 6) + unitSuffix(unit), axis, 2);
    }
    // A Z scale always spans the field's range, mirrored below zero.
    auto zScale = [&](double y, const QString& prefix, double vmin, double vmax) {
      // The line spans zf(-zMax) to zf(zMax), while its labels sit at zMin and zMax.
      segment(at(xFrom, y, zf(-zMax)), at(xFrom, y, zf(zMax)), axis);
      triangle(at(xFrom - 0.02 * W, y, zf(0.96 * zMax)), at(xFrom, y, zf(zMax)),
               at(xFrom + 0.02 * W, y, zf(0.96 * zMax)), axis);
      triangle(at(xFrom - 0.02 * W, y, zf(-0.96 * zMax)), at(xFrom, y, zf(-zMax)),
               at(xFrom + 0.02 * W, y, zf(-0.96 * zMax)), axis);
      label(at(xFrom, y, zf(zMin)), prefix + QString::number(vmin, 'g', 6), axis, 2);
      label(at(xFrom, y, zf(zMax)), prefix + QString::number(vmax, 'g', 6), axis, 2);
    };
    const bool fieldScale = fl.zScale, epsScale = settings.epsLayer.zScale;
    // The field scale stands at the front edge and the ε scale at the back; prefixes are added
    // only when both are shown.
    if (fieldScale) zScale(yFrom, epsScale ? QStringLiteral("Field ") : QString(), zMin, zMax);
    if (epsScale) {
      const int t = std::clamp(settings.epsType, 0, 3);
      QString prefix = fieldScale ? QStringLiteral("Eps ") : QString();
      // Plasma types replace the prefix with a translated text for that type.
      if (t > 0 && doc && doc->topologyLoaded && doc->topology.plasmaGrids)
        prefix = qori18n::translate(t == 1   ? QStringLiteral("N, м⁻³ ")
                                    : t == 2 ? QStringLiteral("Y ")
                                             : QStringLiteral("B, Тл "));
      zScale(yTo, prefix, epsMin, epsMax);
    }

    if (settings.probe && scene.field.values) {
      probeValid = false;
      const std::vector<float>& v = *scene.field.values;
      // The probe snaps to the nearest sampled node, kept one node inside the border so four
      // neighbours exist: delta 0.01, i0 = 0, step 2 and probeX = 0.057 give node 3 and probeX =
      // 0.06.
      const int i = std::clamp(int(std::lround((settings.probeX / delta - i0) / stepX)), 1, std::max(1, nx - 2));
      const int j = std::clamp(int(std::lround((settings.probeY / delta - j0) / stepY)), 1, std::max(1, ny - 2));
      settings.probeX = delta * (i0 + i * stepX);
      settings.probeY = delta * (j0 + j * stepY);
      auto point = [&](int a, int b) {
        a = std::clamp(a, 0, nx - 1);
        b = std::clamp(b, 0, ny - 1);
        const float value = v[(size_t)b * nx + a];
        // With relief the marker follows the field's height; otherwise it lies just above the
        // plane.
        const double z = fl.relief && std::isfinite(value) ? zf(value) + 0.012 : 0.012;
        return QVector3D(scene.origin[0] + a * scene.extent[0] / (nx - 1), scene.origin[1] + b * scene.extent[1] / (ny - 1),
                         float(z));
      };
      // The marker is a diamond over the left, upper, right and lower neighbours around the probe
      // node.
      const QVector3D M = point(i, j), A = point(i - 1, j), B = point(i, j + 1), D = point(i + 1, j),
                      E = point(i, j - 1);
      const QColor marker = withAlpha(QColor(0xff, 0xcf, 0x5c), 0.95), dark(0x0a, 0x0e, 0x16);
      triangle(A, B, M, marker);
      triangle(B, D, M, marker);
      triangle(D, E, M, marker);
      triangle(E, A, M, marker);
      segment(A, B, dark);
      segment(B, D, dark);
      segment(D, E, dark);
      segment(E, A, dark);
      const QVector3D tip = M + QVector3D(0, 0, 0.25f);
      segment(M, tip, marker);
      // Node indices in the full grid, so the exact values can be read at full resolution.
      const qint64 gx = i0 + (qint64)i * stepX, gy = j0 + (qint64)j * stepY;
      // Exact double values are preferred; the frame's float values are the fallback.
      const std::vector<double>* exact = doc ? doc->exactValues(frameIndex) : nullptr;
      // Without a value at the node the previous one stays.
      if (exact && gy * nX + gx < (qint64)exact->size())
        probeValue = (*exact)[(size_t)(gy * nX + gx)];
      else if (currentFrame && gy * currentFrame->nX + gx < (qint64)currentFrame->values.size())
        probeValue = currentFrame->values[(size_t)(gy * currentFrame->nX + gx)];
      probeValid = true;
      label(tip, QString::number(probeValue, 'g', 6), QColor(0xff, 0xcf, 0x5c), 0);
    }
  }
  // Bumped on every call, even when nothing was drawn.
  ++scene.geometryVersion;
}

}  // namespace halvix
