#include "dialogs.h"

// The forms and the control-name table are shared with the kernel program's dialogs.
unsigned QorLamvexControlNameCount() { return (unsigned)QorKernelControlNameCount(); }

void QorLamvexInstallResources() { QorInstallDialogs_lamvex_x(); }
