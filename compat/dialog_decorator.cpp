/*
 * Stores one process-wide decorator pointer, null until set; the setter replaces it and the getter
 * returns it.
 */
#include "dialog_decorator.h"

namespace {
QorDialogDecorator g_dialogDecorator = nullptr;
}

void qor_set_dialog_decorator(QorDialogDecorator decorator) { g_dialogDecorator = decorator; }

QorDialogDecorator qor_dialog_decorator() { return g_dialogDecorator; }
