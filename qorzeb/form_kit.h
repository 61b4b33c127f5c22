// Building blocks of the viewers' layout-less dialog forms: every control is placed at its
// form's coordinates and carries the object name that the program's control registry gives its id.
#pragma once

#include <initializer_list>

class QAbstractButton;
class QCheckBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace qorform {
// Names, titles and fixes the size of a form (8-point font).
void frame(QDialog* dialog, const char* name, const char* title, int w, int h);
QGroupBox* group(QWidget* parent, const char* name, const char* title, int x, int y, int w, int h);
QLabel* label(QWidget* parent, const char* text, int x, int y, int w, int h);
QLineEdit* edit(QWidget* parent, const char* name, int x, int y, int w, int h);
QPlainTextEdit* plain(QWidget* parent, const char* name, int x, int y, int w, int h);
QPushButton* button(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h,
                    bool isDefault = false);
QCheckBox* check(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h);
QRadioButton* radio(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h);
// An exclusive button group of the dialog holding the buttons in this order.
void radioGroup(QDialog* dialog, const char* name, std::initializer_list<QAbstractButton*> buttons);
// The focus chain through the named controls, in this order.
void tabOrder(QDialog* dialog, std::initializer_list<QWidget*> widgets);
}  // namespace qorform
