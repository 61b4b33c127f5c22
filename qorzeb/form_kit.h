// Extras for the viewers' layout-less dialog forms, beside the framework's helpers
// (graph_forms.h): a plain-text box, the default button, exclusive radio groups and the focus
// chain.
#pragma once

#include <initializer_list>

#include "graph_forms.h"

class QAbstractButton;
class QDialog;
class QPlainTextEdit;

namespace qorform {
QPlainTextEdit* plain(QWidget* parent, const char* name, int x, int y, int w, int h);
// A push button that Enter presses.
QPushButton* defaultButton(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h);
// An exclusive button group of the dialog holding the buttons in this order.
void radioGroup(QDialog* dialog, const char* name, std::initializer_list<QAbstractButton*> buttons);
// The focus chain through the widgets, in this order.
void tabOrder(std::initializer_list<QWidget*> widgets);
}  // namespace qorform
