// Readers of 3-D model files into the triangle mesh: STL (binary, ASCII), Wavefront OBJ with
// its MTL colours, and the dispatch by file suffix (STEP goes to its own reader).
#pragma once

#include "mesh3d.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace quz {

// Chooses the reader by the lower-cased suffix; never throws, failures are the result's error.
// `keepWaiting` is asked now and then while a STEP file is read; false stops the reading.
MeshReadResult readMeshFile(const QString& path, const std::function<bool()>& keepWaiting = {});
// Filter text of the model file dialog in the interface language.
QString meshFileFilter();
// name: body name where the file gives none.
MeshReadResult readStl(const QByteArray& data, const QString& name);
// name: object name until the file gives one; folder: where material libraries are looked up
// (empty: they are not read); fileName: how messages name the file (empty: by name).
MeshReadResult readObj(const QByteArray& data, const QString& name, const QString& folder,
                       const QString& fileName = QString());

}  // namespace quz
