// The one application object of the window tests of the 3-D import. It is never destroyed:
// tearing it down after Qt's own statics at exit would crash.
#pragma once

#include <QApplication>

inline QApplication& meshUiApplication()
{
    static int argc = 1;
    static char name[] = "test_mesh_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}
