// Small builders shared by the element editors: the millimetre box, the muted help label,
// combo boxes chosen by item data and the rows of a waveform's parameters.
#pragma once

#include <QHash>
#include <QString>

class QComboBox;
class NumberBox;
class QLabel;
class QWidget;

namespace quz {
struct WaveFields;
}

namespace editorkit {

// Range -100000..100000 mm, at least 3 decimals (all that the value has), the unit as suffix.
NumberBox* mmSpin(double initial = 0);
// Word-wrapped, in the muted help colour.
QLabel* muteLabel(const QString& text = QString());
// The sentence after a port's single-mode band when a filling of permittivity eps lowers it.
QString fillingNote(double eps);
// Selects the entry whose data is value; an unknown value leaves the combo as it is.
void selectData(QComboBox* combo, int value);

// The fields of a waveform's parameters in a form (a table may be a whole group without a label).
struct WaveRows {
    QWidget* duration = nullptr;
    QWidget* f1 = nullptr;
    QWidget* f2 = nullptr;
    QWidget* tones = nullptr;
    QWidget* periods = nullptr;
    QWidget* width = nullptr;
    QWidget* rise = nullptr;
    QWidget* fall = nullptr;
    QWidget* formula = nullptr;
    QWidget* table = nullptr;
};
// Shows the rows the waveform uses, each field with its row label from labels, and hides the rest.
void showWaveRows(const quz::WaveFields& uses, const WaveRows& rows, const QHash<QWidget*, QWidget*>& labels);

}  // namespace editorkit
