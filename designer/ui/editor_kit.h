// Small builders shared by the element editors: the millimetre box, the muted help label and
// combo boxes chosen by item data.
#pragma once

#include <QString>

class QComboBox;
class NumberBox;
class QLabel;

namespace editorkit {

// Range -100000..100000 mm, at least 3 decimals (all that the value has), the unit as suffix.
NumberBox* mmSpin(double initial = 0);
// Word-wrapped, in the muted help colour.
QLabel* muteLabel(const QString& text = QString());
// Selects the entry whose data is value; an unknown value leaves the combo as it is.
void selectData(QComboBox* combo, int value);

}  // namespace editorkit
