// Permittivity grid files (".eps"): a CR LF text header of eleven lines and then
// one little-endian record (value, 4-byte node number) per node. Lengths are mm
// here and metres in the file. Nothing here touches the disk.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace quz {

// Grids larger than this are not read from disk: a side file named after a device or a
// damaged one must not take the designer's memory.
constexpr qint64 kMaxEpsFileBytes = 256 * 1024 * 1024;

struct EpsGrid {
    double step = 1;  // mm
    double x0 = 0;    // mm, first (lower left) node
    double y0 = 0;    // mm
    int nX = 0;
    int nY = 0;
};

using EpsFunction = std::function<double(double x, double y)>;

EpsGrid epsGridFor(double step, double xA, double xB, double yA, double yB);
// The whole file, with the border weights 0.5/0.25 applied; empty for an unusable grid.
QByteArray epsFileBytes(const EpsGrid& grid, const EpsFunction& value);
QByteArray epsFileBytes(double step, double width, double height, const EpsFunction& value);
bool readEpsHeader(const QByteArray& bytes, EpsGrid* grid, QString* error);
// Node values in node-number order, as stored; empty when the file cannot hold the grid.
QList<double> readEpsValues(const QByteArray& bytes, const EpsGrid& grid);
// The formula at every node (no border weights); empty with an error text on failure.
QList<double> epsValues(const EpsGrid& grid, const QString& formula, QString* error);

}  // namespace quz
