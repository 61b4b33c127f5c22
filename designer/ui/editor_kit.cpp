/*
 * Small builders for the wizard's editor forms, plus FormRows, which hides and shows QFormLayout
 * rows by taking them out of the layout and putting them back, and showWaveRows, which uses
 * FormRows to show only the waveform fields a waveform kind uses. FormRows records the layout's
 * rows once, at construction, so rows added afterwards are unknown to it and are only hidden or
 * shown, never moved.
 */
#include "editor_kit.h"

#include "numberformat.h"
#include "project.h"
#include "waveform.h"

#include <QComboBox>
#include "number_box.h"
#include <QFormLayout>
#include <QLabel>

namespace editorkit {

NumberBox* mmSpin(double initial)
{
    auto* b = new NumberBox;
    // Values from -100000 to 100000 with three decimals; setValue clamps an initial value outside
    // that range.
    b->setRange(-100000, 100000);
    b->setDecimals(3);
    b->setSuffix(quz::tr(" мм", " mm"));
    b->setValue(initial);
    return b;
}

QLabel* muteLabel(const QString& text)
{
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    l->setProperty("mute", true);
    return l;
}

QString fillingNote(double eps)
{
    return quz::tr(" Отсечка посчитана с учётом заполнения eps = %1.", " The cutoff accounts for the filling eps = %1.")
        .arg(quz::formatCompact(eps));
}

void selectData(QComboBox* combo, int value)
{
    const int row = combo->findData(value);
    // A value not in the combo leaves its current selection unchanged.
    if (row >= 0)
        combo->setCurrentIndex(row);
}

FormRows::FormRows(QFormLayout* form) : form(form)
{
    for (int r = 0; r < form->rowCount(); ++r) {
        Row row;
        if (QLayoutItem* label = form->itemAt(r, QFormLayout::LabelRole))
            row.label = label->widget();
        // A whole-width row answers for the field's place too.
        QLayoutItem* field = form->itemAt(r, QFormLayout::SpanningRole);
        row.spanning = field != nullptr;
        if (!field)
            field = form->itemAt(r, QFormLayout::FieldRole);
        if (field)
            row.field = field->widget();
        rows << row;
    }
}

void FormRows::setVisible(QWidget* widget, bool visible)
{
    // place counts the shown rows before the target, which is the target's row in the layout now:
    // with A hidden and B shown, C goes in or comes out at row 1.
    int place = 0;
    for (Row& row : rows) {
        if (widget && (row.field == widget || row.label == widget)) {
            if (row.shown != visible) {
                if (visible) {
                    if (row.spanning)
                        form->insertRow(place, row.field);
                    else
                        form->insertRow(place, row.label, row.field);
                } else {
                    // takeRow removes only the layout items; the widgets live on and are hidden
                    // below, ready to be put back.
                    const QFormLayout::TakeRowResult taken = form->takeRow(place);
                    delete taken.labelItem;
                    delete taken.fieldItem;
                }
                row.shown = visible;
            }
            // Widgets taken out of the layout stay children of the form's widget and would still
            // be drawn, so they are hidden as well.
            for (QWidget* w : {row.label, row.field})
                if (w)
                    w->setVisible(visible);
            return;
        }
        place += row.shown ? 1 : 0;
    }
    // A widget that is in no recorded row is only shown or hidden; a null widget is ignored.
    if (widget)
        widget->setVisible(visible);
}

void showWaveRows(const quz::WaveFields& uses, const WaveRows& rows, FormRows* form)
{
    form->setVisible(rows.duration, uses.usesDuration);
    // One frequency field serves the band, carrier and repetition kinds, while the second is shown
    // only for a band.
    form->setVisible(rows.f1, uses.usesBand || uses.usesCarrier || uses.usesRepetition);
    form->setVisible(rows.f2, uses.usesBand);
    form->setVisible(rows.tones, uses.usesToneCount);
    form->setVisible(rows.periods, uses.usesPeriods);
    form->setVisible(rows.width, uses.usesWidth);
    form->setVisible(rows.rise, uses.usesEdges);
    form->setVisible(rows.fall, uses.usesEdges);
    form->setVisible(rows.formula, uses.usesFormula);
    form->setVisible(rows.table, uses.usesTable);
}

}  // namespace editorkit
