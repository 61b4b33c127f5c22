/*
 * Keeps two process-wide tables, one from dialog template ids to setup functions and one from
 * control ids to widget object names. findControl joins them: it turns a control id into its name,
 * then searches a widget's descendants for the first child with that name.
 */
#include <QWidget>

#include <map>
#include <string>

#include "dialog.h"

namespace {
// Created on first use, so that start-up code of any module may register.
std::map<UINT, MfcDialogRegistry::SetupFn>& forms() {
  static std::map<UINT, MfcDialogRegistry::SetupFn> table;
  return table;
}

std::map<UINT, std::string>& controlNames() {
  static std::map<UINT, std::string> table;
  return table;
}
}  // namespace

// Registering the same id again replaces its earlier setup.
void MfcDialogRegistry::registerDialog(UINT templateId, SetupFn setup) { forms()[templateId] = setup; }

void MfcDialogRegistry::registerControlName(UINT controlId, const char* objectName) {
  // A null name is ignored, so any earlier name for that id stays in place.
  if (objectName) controlNames()[controlId] = objectName;
}

MfcDialogRegistry::SetupFn MfcDialogRegistry::setupFor(UINT templateId) {
  auto it = forms().find(templateId);
  return it == forms().end() ? nullptr : it->second;
}

const char* MfcDialogRegistry::controlName(UINT controlId) {
  auto it = controlNames().find(controlId);
  return it == controlNames().end() ? nullptr : it->second.c_str();
}

QWidget* findControl(void* widget, UINT controlId) {
  const char* name = MfcDialogRegistry::controlName(controlId);
  if (!name || !widget) return nullptr;
  return static_cast<QWidget*>(widget)->findChild<QWidget*>(QString::fromUtf8(name));
}
