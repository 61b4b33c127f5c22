/*
 * An off-screen QRhi renderer that draws the pane's scene and HUD sprites into a texture, reads
 * the picture back and paints it onto the widget with QPainter. FieldRhiViewGpu owns every device
 * resource. It is created lazily on the first paint or grab by trying a chain of backends. Uploads
 * are skipped whenever the scene's version counters match those it last saw. Mouse and wheel input
 * is not applied here: it is turned into rotate, pan, zoom, probe and click signals for the owning
 * pane.
 */
#include "field_rhi_view.h"

#include <QDateTime>
#include <QFile>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QPainter>
#include <QWheelEvent>
#include <QtGui/private/qrhi_p.h>
#include <QtGui/private/qrhigles2_p.h>
#include <QtGui/private/qrhinull_p.h>
#include <QtGui/private/qshader_p.h>
#if QT_CONFIG(vulkan)
#include <QVulkanInstance>
#include <QtGui/private/qrhivulkan_p.h>
#endif

#include <algorithm>
#include <cmath>

#include "math_binding.h"
#include "scene_data.h"
#include "startup.h"

namespace halvix {

namespace {

// Shaders are loaded from precompiled .qsb resources. A missing one yields an invalid QShader,
// which makes pipeline() return null so that the draws needing it are skipped.
QShader loadShader(const char* name) {
  QFile f(QStringLiteral(":/halvix/shaders/") + QLatin1String(name) + QStringLiteral(".qsb"));
  if (!f.open(QIODevice::ReadOnly)) {
    qWarning("Halvix: нет шейдера %s", name);
    return QShader();
  }
  return QShader::fromSerialized(f.readAll());
}

// Size in bytes of one grid uniform block: a 4x4 matrix and five vec4s, 36 floats of 4 bytes each.
const int kGridBlock = 144;
// Room for eight screen-space quads of six vertices (x, y, u, v).
const int kMaxSprites = 8;
// 6 vertices of 4 floats of 4 bytes, 96 bytes per sprite quad.
const int kSpriteQuadBytes = 6 * 4 * 4;

}  // namespace

// Everything the view holds on the graphics device; released together, the QRhi after every
// resource made from it and the Vulkan instance last.
struct FieldRhiViewGpu {
#if QT_CONFIG(vulkan)
  std::unique_ptr<QVulkanInstance> vulkan;
#endif
  std::unique_ptr<QOffscreenSurface> surface;
  std::unique_ptr<QRhi> rhi;
  // 4x multisampling when the device supports it, otherwise none; it is fixed for the life of the
  // device.
  int sampleCount = 1;
  QSize targetSize;
  std::unique_ptr<QRhiTexture> colour;
  std::unique_ptr<QRhiRenderBuffer> multisample;
  std::unique_ptr<QRhiRenderBuffer> depth;
  // pass is the descriptor the pipelines were built against; targetPass belongs to the current
  // render target and is replaced with it.
  std::unique_ptr<QRhiRenderPassDescriptor> pass, targetPass;
  std::unique_ptr<QRhiTextureRenderTarget> target;

  // nodes holds per-vertex grid coordinates and the value buffers one float per node. triangles,
  // coarse and fine are index lists over the same nodes.
  std::unique_ptr<QRhiBuffer> nodes, fieldValues, epsValues, triangles, coarse, fine;
  int triangleCount = 0, coarseCount = 0, fineCount = 0;
  int gridX = 0, gridY = 0;
  std::unique_ptr<QRhiBuffer> gridUniforms[4];  // field surface, field lines, eps surface, eps lines
  std::unique_ptr<QRhiBuffer> colourUniforms;
  // One 256x1 colour scale texture each for the field layer and the eps layer.
  std::unique_ptr<QRhiTexture> scales[2];
  std::unique_ptr<QRhiSampler> sampler;
  // The coloured lines have a binding set of their own over the same uniform buffer: OpenGL keeps
  // uniforms per program, and a backend may skip re-binding a set that did not change between
  // two pipelines, leaving the lines with the matrix of an earlier frame.
  std::unique_ptr<QRhiShaderResourceBindings> gridBindings[4], colourBindings, colourLineBindings;
  std::unique_ptr<QRhiGraphicsPipeline> gridSurface, gridLines, colourTriangles, colourLines;
  std::unique_ptr<QRhiBuffer> triangleVertices, lineVertices;
  int triangleVertexCount = 0, lineVertexCount = 0;
  // The HUD images: one texture and binding set per sprite index reached so far.
  struct SpriteGpu {
    std::unique_ptr<QRhiTexture> texture;
    std::unique_ptr<QRhiShaderResourceBindings> bindings;
    qint64 version = -1;
    QSize size{-1, -1};
  };
  std::unique_ptr<QRhiBuffer> spriteUniforms, spriteVertices;
  std::unique_ptr<QRhiSampler> spriteSampler;
  std::unique_ptr<QRhiShaderResourceBindings> spriteTemplate;
  std::unique_ptr<QRhiGraphicsPipeline> spritePipeline;
  std::vector<SpriteGpu> spriteSlots;
  // Versions last uploaded. All-ones never matches a real version, so the first render uploads
  // everything.
  quint64 fieldVersion = ~0ull, epsVersion = ~0ull, fieldScale = ~0ull, epsScale = ~0ull, geometry = ~0ull;

  // A QRhi of that backend, off screen; false (and nothing kept) when the backend cannot start
  // here: no Vulkan driver or platform support, no OpenGL on this display.
  bool create(QRhi::Implementation backend) {
    switch (backend) {
#if QT_CONFIG(vulkan)
      case QRhi::Vulkan: {
        vulkan = std::make_unique<QVulkanInstance>();
        vulkan->setExtensions(QRhiVulkanInitParams::preferredInstanceExtensions());
        // A failed Vulkan instance leaves rhi empty, and the cleanup below drops the instance.
        if (!vulkan->create()) break;
        QRhiVulkanInitParams params;
        params.inst = vulkan.get();
        rhi.reset(QRhi::create(QRhi::Vulkan, &params));
        break;
      }
#endif
      case QRhi::OpenGLES2: {
        // OpenGL needs a surface to make its context current off screen.
        surface.reset(QRhiGles2InitParams::newFallbackSurface());
        QRhiGles2InitParams params;
        params.fallbackSurface = surface.get();
        rhi.reset(QRhi::create(QRhi::OpenGLES2, &params));
        break;
      }
      case QRhi::Null: {
        QRhiNullInitParams params;
        rhi.reset(QRhi::create(QRhi::Null, &params));
        break;
      }
      default:
        break;
    }
    if (!rhi) {
      surface.reset();
#if QT_CONFIG(vulkan)
      vulkan.reset();
#endif
      return false;
    }
    // The sample count is decided before any pipeline or render target uses it.
    sampleCount = rhi->supportedSampleCounts().contains(4) ? 4 : 1;
    buildPipelines();
    return true;
  }

  std::unique_ptr<QRhiBuffer> buffer(QRhiBuffer::Type type, QRhiBuffer::UsageFlags usage, int size) {
    // Buffers are at least 4 bytes, so an empty index or vertex list still yields a valid buffer.
    std::unique_ptr<QRhiBuffer> b(rhi->newBuffer(type, usage, std::max(size, 4)));
    b->create();
    return b;
  }

  void ensureTarget(const QSize& size) {
    // The target is rebuilt only when the pixel size changes.
    if (target && size == targetSize) return;
    target.reset();
    targetPass.reset();
    targetSize = size;
    colour.reset(rhi->newTexture(QRhiTexture::RGBA8, size, 1,
                                 QRhiTexture::RenderTarget | QRhiTexture::UsedAsTransferSource));
    colour->create();
    depth.reset(rhi->newRenderBuffer(QRhiRenderBuffer::DepthStencil, size, sampleCount));
    depth->create();
    QRhiColorAttachment attachment(colour.get());
    // With multisampling the pass draws into a multisample buffer that resolves into the colour
    // texture, which is what gets read back.
    if (sampleCount > 1) {
      multisample.reset(rhi->newRenderBuffer(QRhiRenderBuffer::Color, size, sampleCount));
      multisample->create();
      attachment = QRhiColorAttachment(multisample.get());
      attachment.setResolveTexture(colour.get());
    }
    QRhiTextureRenderTargetDescription description(attachment);
    description.setDepthStencilBuffer(depth.get());
    target.reset(rhi->newTextureRenderTarget(description));
    // Each target keeps its own pass descriptor as long as it lives (Vulkan begins its passes
    // with it); the pipelines are built once, for the first one, and stay compatible with every
    // later target, whose format and sample count never change.
    targetPass.reset(target->newCompatibleRenderPassDescriptor());
    // The pass descriptor is given to the target before it is created.
    target->setRenderPassDescriptor(targetPass.get());
    target->create();
    if (!pass) pass.reset(target->newCompatibleRenderPassDescriptor());
    // Pipelines depend on the first target's pass descriptor, so they are built here, on the first
    // target, rather than in create().
    if (!gridSurface) buildPipelinesFor(pass.get());
  }

  void buildPipelines() {
    // One uniform buffer per grid draw: field surface, field lines, eps surface, eps lines.
    for (auto& u : gridUniforms) u = buffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, kGridBlock);
    colourUniforms = buffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, 64);
    for (auto& s : scales) {
      s.reset(rhi->newTexture(QRhiTexture::RGBA8, QSize(256, 1)));
      s->create();
    }
    auto newSampler = [&] {
      std::unique_ptr<QRhiSampler> s(rhi->newSampler(QRhiSampler::Linear, QRhiSampler::Linear, QRhiSampler::None,
                                                     QRhiSampler::ClampToEdge, QRhiSampler::ClampToEdge));
      s->create();
      return s;
    };
    sampler = newSampler();
    spriteSampler = newSampler();
    spriteUniforms = buffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, 64);
    spriteVertices = buffer(QRhiBuffer::Dynamic, QRhiBuffer::VertexBuffer, kMaxSprites * kSpriteQuadBytes);
    for (int k = 0; k < 4; ++k) {
      gridBindings[k].reset(rhi->newShaderResourceBindings());
      gridBindings[k]->setBindings(
          {QRhiShaderResourceBinding::uniformBuffer(
               0, QRhiShaderResourceBinding::VertexStage | QRhiShaderResourceBinding::FragmentStage,
               gridUniforms[k].get()),
           QRhiShaderResourceBinding::sampledTexture(1, QRhiShaderResourceBinding::FragmentStage,
                                                     scales[k / 2].get(), sampler.get())});
      gridBindings[k]->create();
    }
    for (auto* b : {&colourBindings, &colourLineBindings}) {
      b->reset(rhi->newShaderResourceBindings());
      (*b)->setBindings({QRhiShaderResourceBinding::uniformBuffer(0, QRhiShaderResourceBinding::VertexStage,
                                                                   colourUniforms.get())});
      (*b)->create();
    }
    // Only the layout counts for the pipeline; each sprite binds its own texture.
    spriteTemplate.reset(spriteBindings(scales[0].get()));
    // Sprite binding sets made against the earlier sampler and uniform buffer are dropped, so
    // prepareSprites rebuilds them.
    for (SpriteGpu& slot : spriteSlots) slot.bindings.reset();
  }

  QRhiShaderResourceBindings* spriteBindings(QRhiTexture* texture) {
    QRhiShaderResourceBindings* b = rhi->newShaderResourceBindings();
    b->setBindings({QRhiShaderResourceBinding::uniformBuffer(0, QRhiShaderResourceBinding::VertexStage,
                                                             spriteUniforms.get()),
                    QRhiShaderResourceBinding::sampledTexture(1, QRhiShaderResourceBinding::FragmentStage, texture,
                                                              spriteSampler.get())});
    b->create();
    return b;
  }

  // Uploads what changed of the visible sprites and appends one quad each; returns the indices
  // of the slots to draw, in list order.
  std::vector<size_t> prepareSprites(QRhiResourceUpdateBatch* u, const PaneSprites& sprites,
                                     std::vector<float>* quads) {
    std::vector<size_t> drawn;
    for (int k = 0; k < int(sprites.size()) && k < kMaxSprites; ++k) {
      // Slots grow to cover each sprite index reached and are never shrunk. Indices at or above
      // kMaxSprites are ignored.
      if (int(spriteSlots.size()) <= k) spriteSlots.emplace_back();
      const Sprite& sp = sprites[size_t(k)];
      // Hidden, empty or zero-sized sprites keep their slot but are neither uploaded nor drawn.
      if (!sp.visible || sp.image.isNull() || !(sp.w > 0) || !(sp.h > 0)) continue;
      SpriteGpu& slot = spriteSlots[size_t(k)];
      bool fresh = false;
      // A size change needs a new texture, and the old binding set referred to the old texture.
      if (!slot.texture || slot.size != sp.image.size()) {
        slot.texture.reset(rhi->newTexture(QRhiTexture::RGBA8, sp.image.size()));
        slot.texture->create();
        slot.size = sp.image.size();
        slot.bindings.reset();
        fresh = true;
      }
      if (!slot.bindings) {
        slot.bindings.reset(spriteBindings(slot.texture.get()));
        fresh = true;
      }
      if (fresh || slot.version != sp.version) {
        // The image is uploaded again only when the sprite's version changes or the slot is new.
        u->uploadTexture(slot.texture.get(), sp.image.convertToFormat(QImage::Format_RGBA8888_Premultiplied));
        slot.version = sp.version;
      }
      const float x0 = float(sp.x), y0 = float(sp.y), x1 = float(sp.x + sp.w), y1 = float(sp.y + sp.h);
      // Two triangles in logical pixel coordinates with texture coordinates from (0, 0) at the top
      // left to (1, 1) at the bottom right.
      quads->insert(quads->end(), {x0, y0, 0, 0, x1, y0, 1, 0, x1, y1, 1, 1, x0, y0, 0, 0, x1, y1, 1, 1, x0, y1, 0, 1});
      drawn.push_back(size_t(k));
    }
    return drawn;
  }

  std::unique_ptr<QRhiGraphicsPipeline> pipeline(const QShader& vs, const QShader& fs, const QRhiVertexInputLayout& layout,
                                                 QRhiShaderResourceBindings* bindings,
                                                 QRhiGraphicsPipeline::Topology topology, bool depthTest,
                                                 bool depthWrite, QRhiRenderPassDescriptor* rp) {
    std::unique_ptr<QRhiGraphicsPipeline> ps(rhi->newGraphicsPipeline());
    ps->setShaderStages({{QRhiShaderStage::Vertex, vs}, {QRhiShaderStage::Fragment, fs}});
    ps->setVertexInputLayout(layout);
    ps->setShaderResourceBindings(bindings);
    ps->setRenderPassDescriptor(rp);
    ps->setSampleCount(sampleCount);
    ps->setTopology(topology);
    ps->setDepthTest(depthTest);
    ps->setDepthWrite(depthWrite);
    ps->setDepthOp(QRhiGraphicsPipeline::LessOrEqual);
    // The blend factors assume premultiplied colour: source times one plus destination times one
    // minus source alpha.
    QRhiGraphicsPipeline::TargetBlend blend;  // premultiplied alpha
    blend.enable = true;
    blend.srcColor = QRhiGraphicsPipeline::One;
    blend.dstColor = QRhiGraphicsPipeline::OneMinusSrcAlpha;
    blend.srcAlpha = QRhiGraphicsPipeline::One;
    blend.dstAlpha = QRhiGraphicsPipeline::OneMinusSrcAlpha;
    ps->setTargetBlends({blend});
    // An invalid shader or a failed create yields null, and render() skips any draw whose pipeline
    // is null.
    if (!vs.isValid() || !fs.isValid() || !ps->create()) return nullptr;
    return ps;
  }

  void buildPipelinesFor(QRhiRenderPassDescriptor* rp) {
    const QShader gridV = loadShader("grid.vert"), gridF = loadShader("grid.frag");
    const QShader colourV = loadShader("color.vert"), colourF = loadShader("color.frag");
    QRhiVertexInputLayout grid;
    // Grid vertices come from two streams: the node coordinates (two floats, stride 8) and the
    // layer's values (one float, stride 4). The value stream can be swapped per layer while the
    // nodes are shared.
    grid.setBindings({{8}, {4}});
    grid.setAttributes({{0, 0, QRhiVertexInputAttribute::Float2, 0}, {1, 1, QRhiVertexInputAttribute::Float, 0}});
    QRhiVertexInputLayout coloured;
    // Coloured vertices are 28 bytes: a float3 position followed by a float4 colour at offset 12.
    coloured.setBindings({{28}});
    coloured.setAttributes({{0, 0, QRhiVertexInputAttribute::Float3, 0}, {0, 1, QRhiVertexInputAttribute::Float4, 12}});
    const QShader spriteV = loadShader("sprite.vert"), spriteF = loadShader("sprite.frag");
    QRhiVertexInputLayout quad;
    quad.setBindings({{16}});
    quad.setAttributes({{0, 0, QRhiVertexInputAttribute::Float2, 0}, {0, 1, QRhiVertexInputAttribute::Float2, 8}});
    const auto triangles = QRhiGraphicsPipeline::Triangles, lines = QRhiGraphicsPipeline::Lines;
    // Only the grid surface writes depth; lines and coloured geometry test against it without
    // writing, so they do not hide one another.
    gridSurface = pipeline(gridV, gridF, grid, gridBindings[0].get(), triangles, true, true, rp);
    gridLines = pipeline(gridV, gridF, grid, gridBindings[1].get(), lines, true, false, rp);
    colourTriangles = pipeline(colourV, colourF, coloured, colourBindings.get(), triangles, true, false, rp);
    colourLines = pipeline(colourV, colourF, coloured, colourLineBindings.get(), lines, true, false, rp);
    // The HUD lies over everything, in list order.
    spritePipeline = pipeline(spriteV, spriteF, quad, spriteTemplate.get(), triangles, false, false, rp);
  }

  void rebuildGrid(QRhiResourceUpdateBatch* u, int nx, int ny) {
    std::vector<float> uv((size_t)nx * ny * 2);
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        // Node coordinates run from 0 to 1 across the grid; nx = 3 gives 0, 0.5 and 1. render()
        // calls this only for nx and ny of at least 2, so the division is never by zero.
        uv[2 * ((size_t)j * nx + i)] = float(i) / float(nx - 1);
        uv[2 * ((size_t)j * nx + i) + 1] = float(j) / float(ny - 1);
      }
    nodes = buffer(QRhiBuffer::Immutable, QRhiBuffer::VertexBuffer, int(uv.size() * 4));
    u->uploadStaticBuffer(nodes.get(), uv.data());
    fieldValues = buffer(QRhiBuffer::Static, QRhiBuffer::VertexBuffer, nx * ny * 4);
    epsValues = buffer(QRhiBuffer::Static, QRhiBuffer::VertexBuffer, nx * ny * 4);
    // The value buffers are new and empty, so the next render must upload both layers again.
    fieldVersion = epsVersion = ~0ull;
    auto indices = [&](const std::vector<quint32>& list, int* count) {
      auto b = buffer(QRhiBuffer::Immutable, QRhiBuffer::IndexBuffer, int(list.size() * 4));
      if (!list.empty()) u->uploadStaticBuffer(b.get(), list.data());
      *count = int(list.size());
      return b;
    };
    triangles = indices(gridTriangles(nx, ny), &triangleCount);
    // Coarse lines are drawn over a surface, fine lines when the lines stand alone.
    coarse = indices(halvix::gridLines(nx, ny, coarseLineStep(nx, ny)), &coarseCount);
    fine = indices(halvix::gridLines(nx, ny, fineLineStep(nx, ny)), &fineCount);
    gridX = nx;
    gridY = ny;
  }

  void upload(QRhiResourceUpdateBatch* u, std::unique_ptr<QRhiBuffer>* b, int* count, const std::vector<float>& list) {
    *count = int(list.size() / 7);
    // Each vertex is 7 floats, so the count is floats / 7; an empty list leaves the old buffer and
    // a count of 0, so nothing is drawn.
    if (list.empty()) return;
    const int bytes = int(list.size() * 4);
    // The buffer only grows; a smaller list reuses it from offset 0.
    if (!*b || int((*b)->size()) < bytes) *b = buffer(QRhiBuffer::Static, QRhiBuffer::VertexBuffer, bytes);
    u->uploadStaticBuffer(b->get(), 0, bytes, list.data());
  }
};

FieldRhiView::FieldRhiView(QWidget* parent) : QWidget(parent), api_(s_api) {
  setMouseTracking(false);
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent covers the whole rectangle, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Start of the first one-second window for the fps count.
  lastTick_ = QDateTime::currentMSecsSinceEpoch();
}

FieldRhiView::~FieldRhiView() { releaseResources(); }

void FieldRhiView::setScene(const SceneData* scene) {
  scene_ = scene;
  update();
}

void FieldRhiView::setSprites(const PaneSprites* sprites) {
  sprites_ = sprites;
  update();
}

QMatrix4x4 FieldRhiView::viewProjection() const {
  // Width and height are floored at 1, so a hidden or collapsed widget never divides by zero.
  return halvix::viewProjection(scene_, camera, double(std::max(width(), 1)) / std::max(height(), 1));
}

bool FieldRhiView::project(const QVector3D& point, QPointF* out) const {
  return projectPoint(viewProjection(), QSizeF(width(), height()), point, out);
}

bool FieldRhiView::pickGround(const QPointF& px, QVector3D* out) const {
  return halvix::pickGround(viewProjection(), QSizeF(std::max(width(), 1), std::max(height(), 1)), px, out);
}

QImage FieldRhiView::grabFramebuffer() {
  // The render works in device pixels; an 800x600 widget at a ratio of 1.5 renders 1200x900.
  const QSize pixels = QSize(std::max(width(), 1), std::max(height(), 1)) * devicePixelRatioF();
  if (!initialize(pixels)) return QImage();
  return render(pixels);
}

// The backends a view tries, in order: the chosen one, then down the start-up chain (Direct3D is
// not on this platform and goes on to OpenGL), and last Null, which draws nothing but keeps the
// view and its window working where no graphics device starts.
static std::vector<QRhi::Implementation> backendChain(RhiApi api) {
  // Vulkan is tried only when it was chosen; OpenGL and then Null follow in every chain.
  std::vector<QRhi::Implementation> chain;
  if (api == RhiApi::Vulkan) chain.push_back(QRhi::Vulkan);
  chain.push_back(QRhi::OpenGLES2);
  chain.push_back(QRhi::Null);
  return chain;
}

bool FieldRhiView::initialize(const QSize& pixels) {
  if (!gpu_) {
    // The first backend that starts is kept, and later backends are not tried.
    for (const QRhi::Implementation backend : backendChain(api_)) {
      auto gpu = std::make_unique<FieldRhiViewGpu>();
      if (!gpu->create(backend)) continue;
      gpu_ = std::move(gpu);
      break;
    }
    if (!gpu_) return false;
    // The name of the backend actually in use, whatever was asked for.
    backendName = QString::fromLatin1(gpu_->rhi->backendName());
    // The signal fires each time a device is created, including after releaseResources dropped an
    // earlier one.
    Q_EMIT backendChanged(backendName);
  }
  gpu_->ensureTarget(pixels);
  return true;
}

void FieldRhiView::releaseResources() { gpu_.reset(); }

QImage FieldRhiView::render(const QSize& pixels) {
  FieldRhiViewGpu& g = *gpu_;
  QRhi* rhi = g.rhi.get();
  QRhiResourceUpdateBatch* u = rhi->nextResourceUpdateBatch();

  const SceneData* s = scene_;
  // Grids outside 2..4096 nodes per axis are not drawn, which also keeps rebuildGrid away from
  // degenerate sizes.
  const bool usable = s && s->nx >= 2 && s->nx <= 4096 && s->ny >= 2 && s->ny <= 4096;
  auto drawable = [&](const SceneLayer& l) {
    // A layer is drawn only when it has exactly one value per node, for example 100 x 50 = 5000
    // floats, and something to draw.
    return usable && l.visible && l.values && (qint64)l.values->size() == (qint64)s->nx * s->ny &&
           (l.surface || l.lines);
  };
  const SceneLayer* layers[2] = {s ? &s->field : nullptr, s ? &s->eps : nullptr};
  bool draw[2] = {false, false};
  if (s) {
    // The grid buffers are rebuilt only when the node counts change.
    if (usable && (s->nx != g.gridX || s->ny != g.gridY)) g.rebuildGrid(u, s->nx, s->ny);
    quint64* versions[2] = {&g.fieldVersion, &g.epsVersion};
    quint64* scaleVersions[2] = {&g.fieldScale, &g.epsScale};
    QRhiBuffer* values[2] = {g.fieldValues.get(), g.epsValues.get()};
    for (int k = 0; k < 2; ++k) {
      const SceneLayer& l = *layers[k];
      draw[k] = drawable(l);
      if (draw[k] && l.valuesVersion != *versions[k]) {
        u->uploadStaticBuffer(values[k], 0, s->nx * s->ny * 4, l.values->data());
        *versions[k] = l.valuesVersion;
      }
      // The scale texture is updated even for layers not drawn this frame, so it is current when
      // they reappear.
      if (!l.scale.isNull() && l.scaleVersion != *scaleVersions[k]) {
        u->uploadTexture(g.scales[k].get(), l.scale.convertToFormat(QImage::Format_RGBA8888));
        *scaleVersions[k] = l.scaleVersion;
      }
    }
    if (s->geometryVersion != g.geometry) {
      g.upload(u, &g.triangleVertices, &g.triangleVertexCount, s->triangleVertices);
      g.upload(u, &g.lineVertices, &g.lineVertexCount, s->lineVertices);
      g.geometry = s->geometryVersion;
    }
  }
  // The correction matrix adapts the projection to the backend's clip space and depth range.
  const QMatrix4x4 vp = rhi->clipSpaceCorrMatrix() *
                        halvix::viewProjection(s, camera, double(std::max(pixels.width(), 1)) / std::max(pixels.height(), 1));
  for (int k = 0; k < 2; ++k) {
    if (!draw[k]) continue;
    const SceneLayer& l = *layers[k];
    const float relief = l.relief ? l.heightScale : 0;
    for (int lines = 0; lines < 2; ++lines) {
      // Uniform layout: floats 0-15 matrix, 16-19 origin and extent, 20-23 the layer map with
      // modulus and bands, 24-27 relief height, lift, opacity and a flag, 28-31 colour, 32-35
      // extra.
      float block[36] = {};
      std::copy(vp.constData(), vp.constData() + 16, block);
      const float rect[4] = {s->origin[0], s->origin[1], s->extent[0], s->extent[1]};
      const float map[4] = {l.map[0], l.map[1], float(l.modulus), float(l.bands)};
      float misc[4] = {relief, l.relief ? 0 : l.lift, l.opacity, 1};
      float colour[4] = {1, 1, 1, 1};
      float extra[4] = {l.relief ? 0.35f : 0, 0, 0, 0};
      if (lines) {
        // Lines sit slightly above their surface: on relief by heightScale * 0.004 (0.004 for a
        // height scale of 1) or 0.0012 for low reliefs up to 0.3; on a flat layer 0.01 above its
        // lift.
        misc[1] = l.relief ? (l.heightScale > 0.3f ? l.heightScale * 0.004f : 0.0012f) : l.lift + 0.01f;
        // Over a surface the flag is 0 and the lines take the layer's colour; alone the flag is 1
        // and the colour stays white.
        misc[3] = l.surface ? 0 : 1;
        if (l.surface) {
          colour[0] = float(l.color.redF());
          colour[1] = float(l.color.greenF());
          colour[2] = float(l.color.blueF());
          colour[3] = float(l.color.alphaF());
        }
        extra[0] = 0;
      }
      std::copy(rect, rect + 4, block + 16);
      std::copy(map, map + 4, block + 20);
      std::copy(misc, misc + 4, block + 24);
      std::copy(colour, colour + 4, block + 28);
      std::copy(extra, extra + 4, block + 32);
      u->updateDynamicBuffer(g.gridUniforms[2 * k + lines].get(), 0, kGridBlock, block);
    }
  }
  // The coloured geometry needs only the 64-byte view-projection matrix.
  u->updateDynamicBuffer(g.colourUniforms.get(), 0, 64, vp.constData());
  std::vector<size_t> sprites;
  if (sprites_) {
    QMatrix4x4 ortho;
    // Sprites use logical pixels with the origin at the top left and y pointing down, the same
    // space in which the HUD places them.
    ortho.ortho(0, float(std::max(width(), 1)), float(std::max(height(), 1)), 0, -1, 1);
    const QMatrix4x4 proj = rhi->clipSpaceCorrMatrix() * ortho;
    u->updateDynamicBuffer(g.spriteUniforms.get(), 0, 64, proj.constData());
    std::vector<float> quads;
    sprites = g.prepareSprites(u, *sprites_, &quads);
    if (!quads.empty()) u->updateDynamicBuffer(g.spriteVertices.get(), 0, int(quads.size() * 4), quads.data());
  }

  QRhiCommandBuffer* cb = nullptr;
  const QRhi::FrameOpResult begun = rhi->beginOffscreenFrame(&cb);
  // The uploads of this frame are lost with it: the next frame starts afresh (a lost device
  // included) and uploads everything again.
  if (begun != QRhi::FrameOpSuccess) {
    // The uploads of this frame are lost with it: the next frame starts afresh (a lost device
    // included) and uploads everything again.
    u->release();
    // This destroys g, so nothing after this point may touch it; the next initialize builds a new
    // device.
    releaseResources();
    return QImage();
  }
  // The pass clears to the background colour and a depth of 1, and applies this frame's uploads
  // first.
  cb->beginPass(g.target.get(), QColor(0x0a, 0x0e, 0x16), {1.0f, 0}, u);
  // The viewport belongs to the pipeline in use (Vulkan reads the pipeline's scissor flag), so
  // it is set again after every pipeline change.
  auto use = [&](QRhiGraphicsPipeline* pipeline, QRhiShaderResourceBindings* bindings) {
    cb->setGraphicsPipeline(pipeline);
    cb->setViewport({0, 0, float(pixels.width()), float(pixels.height())});
    cb->setShaderResources(bindings);
  };
  // Draw order: field layer, then eps layer, each surface before its lines, then coloured
  // triangles and lines, and the sprites last over everything.
  for (int k = 0; k < 2; ++k) {
    if (!draw[k]) continue;
    const SceneLayer& l = *layers[k];
    const QRhiCommandBuffer::VertexInput inputs[] = {{g.nodes.get(), 0},
                                                     {k == 0 ? g.fieldValues.get() : g.epsValues.get(), 0}};
    if (l.surface && g.triangleCount && g.gridSurface) {
      use(g.gridSurface.get(), g.gridBindings[2 * k].get());
      cb->setVertexInput(0, 2, inputs, g.triangles.get(), 0, QRhiCommandBuffer::IndexUInt32);
      cb->drawIndexed(quint32(g.triangleCount));
    }
    const int count = l.surface ? g.coarseCount : g.fineCount;
    if (l.lines && count && g.gridLines) {
      use(g.gridLines.get(), g.gridBindings[2 * k + 1].get());
      cb->setVertexInput(0, 2, inputs, (l.surface ? g.coarse : g.fine).get(), 0, QRhiCommandBuffer::IndexUInt32);
      cb->drawIndexed(quint32(count));
    }
  }
  const struct {
    QRhiGraphicsPipeline* pipeline;
    QRhiShaderResourceBindings* bindings;
    QRhiBuffer* vertices;
    int count;
  } coloured[] = {{g.colourTriangles.get(), g.colourBindings.get(), g.triangleVertices.get(), g.triangleVertexCount},
                  {g.colourLines.get(), g.colourLineBindings.get(), g.lineVertices.get(), g.lineVertexCount}};
  for (const auto& c : coloured) {
    if (!c.pipeline || !c.vertices || !c.count) continue;
    use(c.pipeline, c.bindings);
    const QRhiCommandBuffer::VertexInput input(c.vertices, 0);
    cb->setVertexInput(0, 1, &input);
    cb->draw(quint32(c.count));
  }
  if (g.spritePipeline) {
    for (size_t k = 0; k < sprites.size(); ++k) {
      use(g.spritePipeline.get(), g.spriteSlots[sprites[k]].bindings.get());
      // The k-th drawn sprite's quad sits at k * 96 bytes, matching the order in which
      // prepareSprites appended the quads.
      const QRhiCommandBuffer::VertexInput input(g.spriteVertices.get(), quint32(k * kSpriteQuadBytes));
      cb->setVertexInput(0, 1, &input);
      cb->draw(6);
    }
  }
  QRhiReadbackResult readback;
  QRhiResourceUpdateBatch* after = rhi->nextResourceUpdateBatch();
  // The readback is queued at the end of the pass and is complete once endOffscreenFrame returns.
  after->readBackTexture(QRhiReadbackDescription(g.colour.get()), &readback);
  cb->endPass(after);
  rhi->endOffscreenFrame();

  QImage image;
  // The data is used only if it has the expected size and at least 4 bytes per pixel.
  if (rhi->backend() != QRhi::Null && readback.pixelSize == pixels &&
      readback.data.size() >= qint64(pixels.width()) * pixels.height() * 4) {
    image = QImage(reinterpret_cast<const uchar*>(readback.data.constData()), pixels.width(), pixels.height(),
                   QImage::Format_RGBA8888_Premultiplied);
    // The image wraps the readback memory, which dies at return, so it is always copied; on Y-up
    // backends the mirrored copy also turns it upright.
    image = rhi->isYUpInFramebuffer() ? image.mirrored() : image.copy();
  } else {
    // The Null backend draws nothing: its picture is the empty background.
    image = QImage(pixels, QImage::Format_RGBA8888_Premultiplied);
    image.fill(QColor(0x0a, 0x0e, 0x16));
  }
  // The device pixel ratio is set so the painter draws the image at the widget's logical size.
  image.setDevicePixelRatio(double(pixels.width()) / std::max(width(), 1));

  ++frames_;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // fps is updated about once a second from the frames counted since the last update; 45 frames
  // over 1500 ms give 30.
  if (now - lastTick_ > 999) {
    fps = frames_ * 1000.0 / double(now - lastTick_);
    frames_ = 0;
    lastTick_ = now;
  }
  Q_EMIT frameRendered();
  return image;
}

void FieldRhiView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Every paint renders the whole scene off screen and reads it back.
  const QImage image = grabFramebuffer();
  if (image.isNull())
    p.fillRect(rect(), QColor(0x0a, 0x0e, 0x16));
  else
    p.drawImage(rect(), image);
}

void FieldRhiView::mousePressEvent(QMouseEvent* e) {
  dragButton_ = int(e->button());
  moved_ = false;
  press_ = last_ = e->position();
  // Shift with the left button places the probe and starts no drag.
  if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier)) {
    Q_EMIT probeRequested(e->position());
    dragButton_ = 0;
  }
  e->accept();
}

void FieldRhiView::mouseMoveEvent(QMouseEvent* e) {
  if (!dragButton_) return;
  const QPointF step = e->position() - last_;
  // A press counts as a drag once it has moved more than 4 pixels in x plus y from where it
  // started.
  if (std::fabs(e->position().x() - press_.x()) + std::fabs(e->position().y() - press_.y()) > 4) moved_ = true;
  last_ = e->position();
  if (dragButton_ == Qt::LeftButton)
    Q_EMIT rotateRequested(step.x(), step.y());
  else if (dragButton_ == Qt::RightButton || dragButton_ == Qt::MiddleButton)
    Q_EMIT panRequested(2 * step.x() / std::max(width(), 1), -2 * step.y() / std::max(height(), 1));
}

void FieldRhiView::mouseReleaseEvent(QMouseEvent* e) {
  // A right click that did not drag opens the parameters at the global cursor position; a dragged
  // right button only pans.
  if (dragButton_ == Qt::RightButton && !moved_ && e->button() == Qt::RightButton)
    Q_EMIT rightClicked(e->globalPosition().toPoint());
  dragButton_ = 0;
}

void FieldRhiView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Q_EMIT doubleClicked();
}

void FieldRhiView::wheelEvent(QWheelEvent* e) {
  // Only the vertical wheel delta drives zoom, and the event is accepted so it does not reach the
  // parent.
  Q_EMIT zoomRequested(qor_pow(1.0015, e->angleDelta().y()));
  e->accept();
}

}  // namespace halvix
