/*
 * Draws a triangle mesh in OpenGL with one colour per body and lets the user orbit, pan and zoom
 * around it. The three slice planes appear as translucent quads, and a transparent overlay widget
 * paints the plane outlines, name labels, section loops and a hint on top. setMesh resets the
 * bounds, the section and the camera, and marks the vertex buffer stale; paintGL re-uploads the
 * buffer lazily, while the GL context is current. A left click without a drag casts a ray against
 * the plane quads and emits planeClicked for the nearest hit. State changes call refresh, which
 * repaints both the GL picture and the overlay.
 */
#include "meshview.h"

#include "project.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QSurfaceFormat>
#include <QVector4D>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

const QColor kBackground(10, 14, 22);
const QColor kNoColour(160, 168, 184);
const QColor kLoops(255, 224, 102);
const QColor kHint(108, 125, 151);
const QColor kLabelText(10, 14, 22);
// tan of half the vertical field of view (35 degrees).
const double kHalfFieldTan = 0.3152987888789835;

// Shading factor k = 0.30 + 0.70·|n.z| with the normal in eye space: faces squarely toward or away
// from the viewer get full brightness, and edge-on faces drop to 30%. The abs lights both windings
// alike, which matches face culling being off in paintGL.
const char kVertexShader[] =
    "attribute vec3 pos;\n"
    "attribute vec3 nrm;\n"
    "attribute vec4 col;\n"
    "uniform mat4 mvp;\n"
    "uniform mat3 nmat;\n"
    "varying vec4 v_col;\n"
    "void main() {\n"
    "  vec3 n = normalize(nmat * nrm);\n"
    "  float k = 0.30 + 0.70 * abs(n.z);\n"
    "  v_col = vec4(col.rgb * k, col.a);\n"
    "  gl_Position = mvp * vec4(pos, 1.0);\n"
    "}\n";
const char kFragmentShader[] =
    "varying vec4 v_col;\n"
    "void main() { gl_FragColor = v_col; }\n";

QVector3D toVector(const quz::Vec3& v)
{
    return QVector3D(float(v.x), float(v.y), float(v.z));
}

// Axis 0 selects x and 1 selects y; any other index selects z, and setAxis below follows the same
// rule.
float axisOf(const QVector3D& v, int axis)
{
    return axis == 0 ? v.x() : (axis == 1 ? v.y() : v.z());
}

void setAxis(QVector3D& v, int axis, float value)
{
    if (axis == 0)
        v.setX(value);
    else if (axis == 1)
        v.setY(value);
    else
        v.setZ(value);
}

}  // namespace

// Transparent layer over the GL picture for the outlines, labels, loops and the hint.
class MeshViewOverlay : public QWidget {
public:
    // The overlay is a child of the view. It passes mouse events through to MeshView and has no
    // system background, so the GL picture shows under it.
    explicit MeshViewOverlay(MeshView* view) : QWidget(view), m_view(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_view->paintOverlay(painter);
    }

private:
    MeshView* m_view;
};

// The format sets 4× multisampling, a 24-bit depth buffer and an 8-bit stencil buffer. It only
// takes effect if set before the GL context is created, hence the constructor.
MeshView::MeshView(QWidget* parent) : QOpenGLWidget(parent)
{
    m_overlay = new MeshViewOverlay(this);
    setObjectName(QStringLiteral("meshView"));
    setMinimumSize(360, 300);
    setFocusPolicy(Qt::StrongFocus);
    QSurfaceFormat f = format();
    f.setSamples(4);
    f.setDepthBufferSize(24);
    f.setStencilBufferSize(8);
    setFormat(f);
}

// The vertex buffer lives in the GL context, so it is destroyed with the context current. This is
// skipped when no context was ever created.
MeshView::~MeshView()
{
    if (context()) {
        makeCurrent();
        m_buffer.destroy();
        doneCurrent();
    }
}

QColor MeshView::planeColor(quz::SlicePlane plane)
{
    switch (plane) {
    case quz::XY: return QColor(95, 180, 255);
    case quz::YZ: return QColor(255, 107, 107);
    case quz::XZ: return QColor(92, 224, 138);
    }
    return QColor(Qt::white);
}

// The mesh is held by pointer, so the caller keeps it alive while it is shown. The plane choice
// and section belong to the previous mesh and are cleared.
void MeshView::setMesh(const quz::Mesh* mesh, const QList<QColor>& bodyColors)
{
    m_mesh = mesh;
    m_colors = bodyColors;
    m_bounds = mesh ? mesh->bounds() : quz::Bounds3();
    m_planeSet = false;
    m_section = quz::SliceResult();
    m_needsUpload = true;
    resetCamera();
}

// Only the colours change; the buffer is rebuilt on the next paint.
void MeshView::setBodyColors(const QList<QColor>& bodyColors)
{
    m_colors = bodyColors;
    m_needsUpload = true;
    refresh();
}

void MeshView::setPlane(quz::SlicePlane plane, double offset)
{
    m_plane = plane;
    m_offset = offset;
    m_planeSet = true;
    refresh();
}

void MeshView::setSection(const quz::SliceResult& section)
{
    m_section = section;
    refresh();
}

// The camera aims at the centre of the bounds at 1.9 × the diagonal: a diagonal of 100 gives a
// distance of 190. A near-zero diagonal gives 0.0019. Invalid bounds keep the previous centre and
// distance and only reset the angles.
void MeshView::resetCamera()
{
    if (m_bounds.valid) {
        const quz::Vec3 mid{(m_bounds.min.x + m_bounds.max.x) / 2, (m_bounds.min.y + m_bounds.max.y) / 2,
                            (m_bounds.min.z + m_bounds.max.z) / 2};
        m_center = toVector(mid);
        const double diagonal = m_bounds.size();
        m_distance = diagonal > 0.001 ? 1.9 * diagonal : 0.0019;
    }
    m_yaw = -35;
    m_pitch = 25;
    refresh();
}

void MeshView::refresh()
{
    update();
    m_overlay->update();
}

// Applied to a point, the steps run bottom-up: move the centre to the origin, yaw about model Z,
// then turn −90° about X. That turn sends model Z to screen up and model Y into the screen.
// Finally pitch, and back off by the distance.
QMatrix4x4 MeshView::viewMatrix() const
{
    QMatrix4x4 m;
    m.translate(0, 0, float(-m_distance));
    m.rotate(float(m_pitch), 1, 0, 0);
    m.rotate(-90, 1, 0, 0);
    m.rotate(float(m_yaw), 0, 0, 1);
    m.translate(-m_center);
    return m;
}

// Near and far hug a sphere of radius r = diagonal around the centre. Near is never closer than 2%
// of the distance. With distance 190 and diagonal 100, near = 90 and far = 290.
QMatrix4x4 MeshView::projMatrix() const
{
    const float aspect = float(std::max(1, width())) / float(std::max(1, height()));
    const double diagonal = m_bounds.size();
    const float r = diagonal > 0.001 ? float(diagonal) : 0.001f;
    const float nearPlane = std::max(float(0.02 * m_distance), float(m_distance) - r);
    const float farPlane = float(m_distance) + r;
    QMatrix4x4 m;
    m.perspective(35.0f, aspect, nearPlane, farPlane);
    return m;
}

// Uses the perspective divide and then maps NDC −1..1 to 0..width. y is flipped because widget y
// grows downward. A w near zero yields a point far off-screen.
QPointF MeshView::project(const QVector3D& point) const
{
    const QVector4D clip = projMatrix() * viewMatrix() * QVector4D(point, 1.0f);
    if (std::fabs(clip.w()) < 1e-12)
        return QPointF(-1000000, -1000000);
    return QPointF((clip.x() / clip.w() * 0.5 + 0.5) * width(), (0.5 - clip.y() / clip.w() * 0.5) * height());
}

// The quad spans the bounds on the plane's two in-plane axes, widened by 8% of the diagonal on
// each side, at the given offset along the normal axis. The corners run around the rectangle, so
// 0-1-2 and 0-2-3 form its two triangles and 0 and 2 are opposite corners.
std::array<QVector3D, 4> MeshView::planeQuad(quz::SlicePlane plane, double offset) const
{
    const std::array<int, 3> axes = quz::planeAxes(plane);
    const int u = axes[0], v = axes[1], n = axes[2];
    const double margin = 0.08 * m_bounds.size();
    const double u0 = quz::axisValue(m_bounds.min, u) - margin, u1 = quz::axisValue(m_bounds.max, u) + margin;
    const double v0 = quz::axisValue(m_bounds.min, v) - margin, v1 = quz::axisValue(m_bounds.max, v) + margin;
    const double corners[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    std::array<QVector3D, 4> quad;
    for (int i = 0; i < 4; ++i) {
        setAxis(quad[i], u, float(corners[i][0]));
        setAxis(quad[i], v, float(corners[i][1]));
        setAxis(quad[i], n, float(offset));
    }
    return quad;
}

// The chosen plane sits at its set offset; the other planes sit midway through the bounds along
// their normal axis.
double MeshView::planeOffsetShown(quz::SlicePlane plane) const
{
    if (m_planeSet && plane == m_plane)
        return m_offset;
    const int n = quz::planeAxes(plane)[2];
    return (quz::axisValue(m_bounds.min, n) + quz::axisValue(m_bounds.max, n)) / 2;
}

// Unprojects the pixel at NDC depth −1 and +1 to get a ray from the near plane. The ray is
// intersected with each plane at its shown offset. The smallest positive t whose hit lies inside
// that plane's quad wins. Returns the plane as an int, or −1 for no hit.
int MeshView::pickPlane(const QPoint& pixel) const
{
    if (!m_bounds.valid)
        return -1;
    const double x = 2.0 * pixel.x() / std::max(1, width()) - 1;
    const double y = 1 - 2.0 * pixel.y() / std::max(1, height());
    const QMatrix4x4 inverse = (projMatrix() * viewMatrix()).inverted();
    auto unproject = [&](double z) {
        const QVector4D p = inverse * QVector4D(float(x), float(y), float(z), 1.0f);
        return p.w() == 0 ? QVector3D() : p.toVector3D() / p.w();
    };
    const QVector3D start = unproject(-1);
    const QVector3D direction = (unproject(1) - start).normalized();
    int best = -1;
    double bestT = 1e300;
    for (quz::SlicePlane plane : {quz::XY, quz::YZ, quz::XZ}) {
        const std::array<int, 3> axes = quz::planeAxes(plane);
        const double dn = axisOf(direction, axes[2]);
        // A ray parallel to this plane never meets it.
        if (std::fabs(dn) < 1e-12)
            continue;
        const double t = (planeOffsetShown(plane) - axisOf(start, axes[2])) / dn;
        // Written as !(t < bestT) so that a NaN t is also rejected.
        if (t <= 0 || !(t < bestT))
            continue;
        const std::array<QVector3D, 4> quad = planeQuad(plane, planeOffsetShown(plane));
        bool inside = true;
        for (int k = 0; k < 2 && inside; ++k) {
            const int axis = axes[k];
            const double hit = axisOf(start, axis) + t * axisOf(direction, axis);
            // quad[0] and quad[2] are opposite corners, so they bound the quad on this axis.
            const double a = axisOf(quad[0], axis), b = axisOf(quad[2], axis);
            inside = hit >= std::min(a, b) && hit <= std::max(a, b);
        }
        if (!inside)
            continue;
        bestT = t;
        best = plane;
    }
    return best;
}

// Bodies past the end of the colour list get the neutral grey.
QColor MeshView::bodyColor(int body) const
{
    return body < m_colors.size() ? m_colors[body] : kNoColour;
}

// Flattens the mesh into three Vtx per triangle, each with the flat face normal. Bodies with alpha
// < 255 are appended after the opaque ones, and *opaque receives the opaque vertex count, so one
// buffer serves two draw passes. Example: an opaque body of 10 triangles and a translucent one of
// 4 give 42 vertices with opaque = 30.
QList<MeshView::Vtx> MeshView::buildVertices(int* opaque) const
{
    *opaque = 0;
    QList<Vtx> solid, clear;
    if (!m_mesh || m_mesh->triangles.isEmpty())
        return solid;
    solid.reserve(3 * m_mesh->triangles.size());
    for (int b = 0; b < m_mesh->bodies.size(); ++b) {
        const quz::MeshBody& body = m_mesh->bodies[b];
        const QColor colour = bodyColor(b);
        QList<Vtx>& target = colour.alpha() < 255 ? clear : solid;
        const float rgba[4] = {float(colour.redF()), float(colour.greenF()), float(colour.blueF()),
                               float(colour.alphaF())};
        for (int t = body.firstTriangle; t < body.firstTriangle + body.triangleCount; ++t) {
            const std::array<int, 3>& tri = m_mesh->triangles[t];
            const QVector3D p = toVector(m_mesh->vertices[tri[0]]);
            const QVector3D q = toVector(m_mesh->vertices[tri[1]]);
            const QVector3D r = toVector(m_mesh->vertices[tri[2]]);
            const QVector3D n = QVector3D::crossProduct(q - p, r - p).normalized();
            for (const QVector3D& c : {p, q, r}) {
                Vtx v{{c.x(), c.y(), c.z()}, {n.x(), n.y(), n.z()}, {rgba[0], rgba[1], rgba[2], rgba[3]}};
                target.append(v);
            }
        }
    }
    *opaque = int(solid.size());
    solid.append(clear);
    return solid;
}

// Returns the opaque and translucent vertex counts for the two passes without touching GL.
std::array<int, 2> MeshView::passVertexCounts() const
{
    int opaque = 0;
    const QList<Vtx> all = buildVertices(&opaque);
    return {opaque, int(all.size()) - opaque};
}

// The flag and counts are reset first, so an empty mesh leaves both counts zero and paintGL skips
// the buffer draw. This needs a current context and runs from paintGL.
void MeshView::uploadMesh()
{
    m_needsUpload = false;
    m_vertexCount = m_opaqueCount = 0;
    const QList<Vtx> all = buildVertices(&m_opaqueCount);
    if (all.isEmpty())
        return;
    m_vertexCount = int(all.size());
    m_buffer.bind();
    m_buffer.allocate(all.constData(), int(all.size() * sizeof(Vtx)));
    m_buffer.release();
}

// Attribute locations are bound before linking so that indices 0, 1 and 2 match the
// setAttributeBuffer calls in paintGL. A new context starts with an empty buffer, hence the forced
// upload.
void MeshView::initializeGL()
{
    initializeOpenGLFunctions();
    m_program.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
    m_program.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
    m_program.bindAttributeLocation("pos", 0);
    m_program.bindAttributeLocation("nrm", 1);
    m_program.bindAttributeLocation("col", 2);
    m_program.link();
    m_buffer.create();
    m_needsUpload = true;
}

void MeshView::resizeGL(int, int)
{
    m_overlay->setGeometry(rect());
}

// Draw order is opaque bodies with depth writes, then translucent bodies blended without depth
// writes, then the plane quads blended the same way. Translucent surfaces therefore never hide
// what is drawn after them.
void MeshView::paintGL()
{
    glClearColor(float(kBackground.redF()), float(kBackground.greenF()), float(kBackground.blueF()), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!m_bounds.valid)
        return;
    if (m_needsUpload)
        uploadMesh();
    m_program.bind();
    m_program.setUniformValue("mvp", projMatrix() * viewMatrix());
    m_program.setUniformValue("nmat", viewMatrix().normalMatrix());
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    // Vtx is three floats of position, three of normal and four of colour: byte offsets 0, 12 and
    // 24 with stride sizeof(Vtx). The layout is reapplied after each bind because attribute
    // buffers refer to the buffer bound at that moment.
    auto layout = [this]() {
        for (int a = 0; a < 3; ++a)
            m_program.enableAttributeArray(a);
        m_program.setAttributeBuffer(0, GL_FLOAT, 0, 3, sizeof(Vtx));
        m_program.setAttributeBuffer(1, GL_FLOAT, 12, 3, sizeof(Vtx));
        m_program.setAttributeBuffer(2, GL_FLOAT, 24, 4, sizeof(Vtx));
    };
    if (m_vertexCount > 0) {
        m_buffer.bind();
        layout();
        glDrawArrays(GL_TRIANGLES, 0, m_opaqueCount);
        if (m_vertexCount > m_opaqueCount) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            glDrawArrays(GL_TRIANGLES, m_opaqueCount, m_vertexCount - m_opaqueCount);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        m_buffer.release();
    }

    QList<Vtx> planes;
    for (quz::SlicePlane plane : {quz::XY, quz::YZ, quz::XZ}) {
        const std::array<QVector3D, 4> q = planeQuad(plane, planeOffsetShown(plane));
        const QVector3D n = QVector3D::crossProduct(q[1] - q[0], q[2] - q[0]).normalized();
        const QColor c = planeColor(plane);
        // Before a choice each plane has alpha 0.28. After one, the chosen plane has 0.38 and the
        // others 0.07.
        const float alpha = !m_planeSet ? 0.28f : (plane == m_plane ? 0.38f : 0.07f);
        for (int i : {0, 1, 2, 0, 2, 3}) {
            Vtx v{{q[i].x(), q[i].y(), q[i].z()},
                  {n.x(), n.y(), n.z()},
                  {float(c.redF()), float(c.greenF()), float(c.blueF()), alpha}};
            planes.append(v);
        }
    }
    // The plane quads are rebuilt into a short-lived buffer every frame, so they follow the
    // current offset and choice without cached state.
    QOpenGLBuffer temporary(QOpenGLBuffer::VertexBuffer);
    temporary.create();
    temporary.bind();
    temporary.allocate(planes.constData(), int(planes.size() * sizeof(Vtx)));
    layout();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDrawArrays(GL_TRIANGLES, 0, int(planes.size()));
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    temporary.release();
    temporary.destroy();

    for (int a = 0; a < 3; ++a)
        m_program.disableAttributeArray(a);
    m_program.release();
    glDisable(GL_DEPTH_TEST);
}

// Lifts a 2-D section point, given in the plane's in-plane coordinates, onto the chosen plane at
// m_offset.
QVector3D MeshView::sectionPoint(const QPointF& p) const
{
    const std::array<int, 3> axes = quz::planeAxes(m_plane);
    QVector3D v;
    setAxis(v, axes[0], float(p.x()));
    setAxis(v, axes[1], float(p.y()));
    setAxis(v, axes[2], float(m_offset));
    return v;
}

void MeshView::paintOverlay(QPainter& painter)
{
    if (!m_bounds.valid)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    // Before a choice all three planes get an outline and label; afterwards only the chosen plane
    // does.
    for (quz::SlicePlane plane : {quz::XY, quz::YZ, quz::XZ}) {
        if (m_planeSet && plane != m_plane)
            continue;
        const std::array<QVector3D, 4> quad = planeQuad(plane, planeOffsetShown(plane));
        QPolygonF outline;
        for (const QVector3D& corner : quad)
            outline << project(corner);
        const QColor colour = planeColor(plane);
        painter.setPen(QPen(colour, 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(outline);

        QFont font = this->font();
        font.setWeight(QFont::Bold);
        font.setPointSizeF(font.pointSizeF() * 1.2);
        painter.setFont(font);
        const QString name = quz::slicePlaneName(plane);
        // The label sits above the topmost projected corner, the one with the smallest screen y.
        QPointF anchor = outline[0];
        for (const QPointF& p : outline)
            if (p.y() < anchor.y())
                anchor = p;
        // The chip is 22 px tall and starts 26 px above the anchor, leaving a 4 px gap; its width
        // is the text advance plus 12.
        const QRectF box(anchor.x() - 4, anchor.y() - 26, QFontMetricsF(font).horizontalAdvance(name) + 12, 22);
        QColor fill = colour;
        fill.setAlpha(210);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 4, 4);
        painter.setPen(kLabelText);
        painter.drawText(box, Qt::AlignCenter, name);
    }
    // Loops are drawn only once a plane is set, since they lie on m_plane at m_offset.
    if (m_planeSet) {
        QPen pen(kLoops, 2.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        for (const quz::SliceBody& body : m_section.bodies)
            for (const quz::SliceLoop& loop : body.loops) {
                QPolygonF line;
                for (const QPointF& p : loop.points)
                    line << project(sectionPoint(p));
                if (loop.closed)
                    painter.drawPolygon(line);
                else
                    painter.drawPolyline(line);
            }
    }
    painter.setFont(font());
    painter.setPen(kHint);
    painter.drawText(rect().adjusted(10, 0, -10, -8), Qt::AlignBottom | Qt::AlignLeft | Qt::TextWordWrap,
                     quz::tr("ЛКМ — повернуть · колесо — масштаб · средняя или Alt+ЛКМ — сдвиг · щелчок по плоскости — "
                             "выбрать",
                             "LMB: rotate · wheel: zoom · middle or Alt+LMB: pan · click a plane: select"));
}

void MeshView::mousePressEvent(QMouseEvent* event)
{
    // The press starts either a pan (middle button, or left with Alt) or a rotation. m_moved later
    // records whether it turned into a drag.
    m_press = m_last = event->position().toPoint();
    m_moved = false;
    m_panning = event->button() == Qt::MiddleButton
                || (event->button() == Qt::LeftButton && (event->modifiers() & Qt::AltModifier));
}

void MeshView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & (Qt::LeftButton | Qt::MiddleButton)))
        return;
    const QPoint at = event->position().toPoint();
    const QPoint d = at - m_last;
    m_last = at;
    // A total offset above 4 px from the press point makes it a drag, which stops the release from
    // picking a plane.
    if (std::abs(at.x() - m_press.x()) + std::abs(at.y() - m_press.y()) > 4)
        m_moved = true;
    if (m_panning) {
        // right and up are the screen axes in world space. s is the world size of one pixel at the
        // centre's depth: visible height 2·distance·tan(half fov) divided by the pixel height. At
        // distance 190 and 600 px, s ≈ 0.2, and the model follows the cursor.
        const QMatrix4x4 inverse = viewMatrix().inverted();
        const QVector3D right = inverse.mapVector(QVector3D(1, 0, 0)).normalized();
        const QVector3D up = inverse.mapVector(QVector3D(0, 1, 0)).normalized();
        const float s = float(2 * m_distance * kHalfFieldTan / std::max(1, height()));
        m_center += -right * float(d.x()) * s + up * float(d.y()) * s;
    } else {
        // Rotation is 0.4° per pixel, with pitch held within ±89° so the view never flips over the
        // top.
        m_yaw += 0.4 * d.x();
        m_pitch = std::clamp(m_pitch + 0.4 * d.y(), -89.0, 89.0);
    }
    refresh();
}

void MeshView::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a plain left click, with no drag or pan, picks a plane.
    if (event->button() != Qt::LeftButton || m_moved || m_panning || !m_bounds.valid)
        return;
    const int plane = pickPlane(event->position().toPoint());
    if (plane >= 0)
        emit planeClicked(quz::SlicePlane(plane));
}

void MeshView::wheelEvent(QWheelEvent* event)
{
    // Each 120-unit wheel step multiplies the distance by 0.87, so scrolling forward zooms in. The
    // distance is clamped to 0.05–20 × the diagonal (5 to 2000 for a diagonal of 100). A near-zero
    // diagonal uses fixed limits.
    m_distance *= std::pow(0.87, event->angleDelta().y() / 120.0);
    const double diagonal = m_bounds.size();
    if (diagonal > 0.001)
        m_distance = std::clamp(m_distance, 0.05 * diagonal, 20 * diagonal);
    else
        m_distance = std::clamp(m_distance, 0.00005, 0.02);
    refresh();
}
