// The program's dialog forms and control names in the window layer's dialog registry.
#pragma once

// Registers the forms and the control-name table once per process; later calls return at once.
void QorInstallDialogs_lamvex_x();
// The program's compiled-in resources, then its dialogs; called by the main window's constructor.
void QorLamvexInstallResources();
unsigned QorLamvexControlNameCount();
