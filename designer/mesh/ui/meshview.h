// 3-D preview of an imported model: the bodies in their colours, the three section planes as
// translucent rectangles that a click selects, and the current section's loops on top.
// Camera and picking are plain matrix arithmetic, usable without an OpenGL context.
#pragma once

#include "mesh3d.h"
#include "meshslice.h"

#include <QColor>
#include <QList>
#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QPoint>
#include <QPointF>
#include <QVector3D>

#include <array>

class QPainter;

class MeshView : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT

public:
    explicit MeshView(QWidget* parent = nullptr);
    ~MeshView() override;

    static QColor planeColor(quz::SlicePlane plane);

    // The mesh is kept by pointer (the caller owns it); colours are index-aligned with its bodies.
    void setMesh(const quz::Mesh* mesh, const QList<QColor>& bodyColors);
    void setBodyColors(const QList<QColor>& bodyColors);
    void setPlane(quz::SlicePlane plane, double offset);
    void setSection(const quz::SliceResult& section);
    void resetCamera();
    void refresh();

    QMatrix4x4 viewMatrix() const;
    QMatrix4x4 projMatrix() const;
    // Widget pixels, origin top left; far off-screen when the point is at the eye's plane.
    QPointF project(const QVector3D& point) const;
    std::array<QVector3D, 4> planeQuad(quz::SlicePlane plane, double offset) const;
    double planeOffsetShown(quz::SlicePlane plane) const;
    // The plane whose rectangle the pixel's ray meets first; -1 when none.
    int pickPlane(const QPoint& pixel) const;

    // Camera state, in degrees and millimetres.
    QVector3D center() const { return m_center; }
    double distance() const { return m_distance; }
    double yaw() const { return m_yaw; }
    double pitch() const { return m_pitch; }
    bool planeSet() const { return m_planeSet; }
    const quz::SliceResult& section() const { return m_section; }
    // Number of vertices the next upload puts in the opaque and the translucent pass.
    std::array<int, 2> passVertexCounts() const;

signals:
    void planeClicked(quz::SlicePlane plane);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    friend class MeshViewOverlay;
    struct Vtx {
        float pos[3];
        float nrm[3];
        float col[4];
    };

    QColor bodyColor(int body) const;
    QList<Vtx> buildVertices(int* opaque) const;
    void uploadMesh();
    void paintOverlay(QPainter& painter);
    QVector3D sectionPoint(const QPointF& p) const;

    QWidget* m_overlay = nullptr;
    const quz::Mesh* m_mesh = nullptr;
    QList<QColor> m_colors;
    quz::Bounds3 m_bounds;
    quz::SlicePlane m_plane = quz::XY;
    double m_offset = 0;
    bool m_planeSet = false;
    quz::SliceResult m_section;
    QOpenGLShaderProgram m_program;
    QOpenGLBuffer m_buffer{QOpenGLBuffer::VertexBuffer};
    int m_vertexCount = 0;
    int m_opaqueCount = 0;
    bool m_needsUpload = true;
    QVector3D m_center;
    double m_distance = 100;
    double m_yaw = -35;
    double m_pitch = 25;
    QPoint m_press;
    QPoint m_last;
    bool m_moved = false;
    bool m_panning = false;
};
