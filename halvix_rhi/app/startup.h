// Start-up of the field viewer: the application's names and its settings file, and the choice
// of the graphics backend that every 3-D view uses.
#pragma once

#include <QList>
#include <QString>

class QApplication;

namespace halvix {

enum class RhiApi { OpenGL, Vulkan, Direct3D11, Direct3D12 };

// The backend of every 3-D view; set once by chooseGraphicsApi before the first view exists.
extern RhiApi s_api;

// Names, settings file (with the one-time import of older settings), display name, version and
// the suite's dark theme.
void setupApplication(QApplication& app);

// Takes the backend options out of args ("--rhi NAME", "--rhi=NAME", "--warp"; the environment
// variable "HALVIX_RHI" first), sets s_api and returns the backend's display name. Backends this
// platform does not have are passed over, so the chain ends with OpenGL here.
QString chooseGraphicsApi(QList<QString>* args);

}  // namespace halvix
