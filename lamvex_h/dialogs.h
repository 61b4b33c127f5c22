// The H program's dialog forms and control names in the window layer's dialog registry.
#pragma once

#include "kernel_forms.h"

// The program's compiled-in resources, then its dialogs; called by the main window's constructor.
void QorLamvexInstallResources();
