// Small builders shared by the element editors: the millimetre box, the muted help label,
// combo boxes chosen by item data and the rows of a waveform's parameters.
#pragma once

#include <QList>
#include <QString>

class QComboBox;
class QFormLayout;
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

// Shows and hides whole rows of a form by taking them out of the form and putting them back in
// their place. A row merely hidden stays in Qt 6.4's form tables with the place it had when it
// was last shown, and measuring the form's word-wrapped rows then writes past the end of a table
// (heap corruption, a crash in the port dialog) or over another row's height.
class FormRows {
public:
    // Takes note of the rows the form holds now, in their order.
    explicit FormRows(QFormLayout* form);
    // The row of the field (or of the label); a widget of no row is shown or hidden alone.
    void setVisible(QWidget* widget, bool visible);

private:
    struct Row {
        QWidget* label = nullptr;
        QWidget* field = nullptr;
        bool spanning = false;
        bool shown = true;
    };
    QFormLayout* form;
    QList<Row> rows;
};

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
// Shows the rows the waveform uses, each field with its row label, and hides the rest.
void showWaveRows(const quz::WaveFields& uses, const WaveRows& rows, FormRows* form);

}  // namespace editorkit
