#include "dialogs.h"

#include <QtGlobal>

void QorLamvexInstallResources() {
  // The pictures are compiled in; registering them again on a later call does no harm, but once is enough.
  static const bool registered = [] {
    Q_INIT_RESOURCE(lamvex_h);
    Q_INIT_RESOURCE(lamvex_h_commands);
    return true;
  }();
  (void)registered;
  QorInstallDialogs_lamvex_h();
}
