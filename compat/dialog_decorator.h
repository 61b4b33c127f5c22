// Process-wide hook through which the look-and-feel layer decorates dialogs just before
// they are shown. The window layer fetches the hook; it never needs to know who set it.
#pragma once

// Receives the Qt dialog (a QDialog*, passed untyped so this header needs no Qt).
typedef void (*QorDialogDecorator)(void* dialog);

void qor_set_dialog_decorator(QorDialogDecorator decorator);
QorDialogDecorator qor_dialog_decorator();
