#include "dialogs.h"

void QorLamvexInstallResources() { QorInstallDialogs_lamvex_h(); }
