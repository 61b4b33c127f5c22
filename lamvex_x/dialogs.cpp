#include "dialogs.h"

#include <QtGlobal>

// The forms and the control-name table are shared with the kernel program's dialogs.
unsigned QorLamvexControlNameCount() { return (unsigned)QorKernelControlNameCount(); }

void QorLamvexInstallResources() {
  // The pictures are compiled in; registering them again on a later call does no harm, but once is enough.
  static const bool registered = [] {
    Q_INIT_RESOURCE(lamvex_x);
    return true;
  }();
  (void)registered;
  QorInstallDialogs_lamvex_x();
}
