// Triangle mesh of an imported 3-D model, between reading and sectioning.
// Coordinates are in the file's unit until the import scales them to mm.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace quz {

struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

struct Bounds3 {
    Vec3 min;
    Vec3 max;
    bool valid = false;

    // Length of the diagonal; 0 for an invalid box.
    double size() const;
};

// Colour of a body for which the file gives none (0xRRGGBB).
constexpr unsigned int kDefaultMeshColor = 0xA0A8B8;

struct MeshBody {
    QString name;
    QString material;
    bool hasColor = false;
    unsigned int color = kDefaultMeshColor;
    int firstTriangle = 0;
    int triangleCount = 0;
};

struct Mesh {
    QList<Vec3> vertices;
    QList<std::array<int, 3>> triangles;
    QList<MeshBody> bodies;

    Bounds3 bounds() const;
    void scale(double factor);
    // Merges vertices within the tolerance of an earlier kept vertex; 0 or below: automatic
    // (1e-7 of the diagonal, at least 1e-12). Triangles that lose a corner are dropped.
    void weld(double tolerance);
};

struct MeshReadResult {
    Mesh mesh;
    QString error;
    QStringList warnings;
    // mm per coordinate unit when the file fixes its unit; 0 when the user must choose.
    double mmPerUnit = 0;
};

// Packs three channels nominally in 0..1 into 0xRRGGBB (clamped, rounded half up).
unsigned int packColor(double red, double green, double blue);

}  // namespace quz
