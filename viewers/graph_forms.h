// Forms of the graph viewers' dialogs and the names of their controls. A viewer registers the
// forms it uses under their template ids, and the control names, once at start.
#pragma once

#include "graph_dialogs.h"

class QDialog;

void Ui_IDD_DIALOG1_setupUi(QDialog* dialog);         // 130 graphics parameters
void Ui_IDD_DIALOG2_setupUi(QDialog* dialog);         // 131 document editor
void Ui_IDD_DIALOG3_setupUi(QDialog* dialog);         // 132 time signal export to S-matrix
void Ui_IDD_DIALOGBARCOLORH_setupUi(QDialog* dialog); // 107 colour levels
// 137 line style of one level: the form of CQorGrParColTypWid::CurrentForm(). Both style forms
// name their controls as the program's registry names their ids.
void Ui_IDD_DIALOGGRPARALL_setupUi(QDialog* dialog);

// Registers the five forms above under their template ids.
void QorRegisterGraphForms();
// Registers the curve style form under the form's template id and makes it the curve style
// dialog's form.
void QorRegisterCurveStyleForm(const CQorGrParColTypWid::Form& form);
// Registers the control names of the five forms and the view's command ids.
void QorRegisterGraphControlNames();

// Helpers for the viewers' own layout-less forms: a child widget at a fixed place, named.
class QWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QGroupBox;
class QRadioButton;
namespace qorform {
QGroupBox* group(QWidget* parent, const char* name, const char* title, int x, int y, int w, int h);
QLabel* label(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h);
QLineEdit* edit(QWidget* parent, const char* name, int x, int y, int w, int h);
QPushButton* button(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h);
QCheckBox* check(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h);
QRadioButton* radio(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h);
// Fixed size, title, 8-point font and the object name (when the dialog has none yet).
void frame(QDialog* dialog, const char* name, const char* title, int w, int h);
}  // namespace qorform
