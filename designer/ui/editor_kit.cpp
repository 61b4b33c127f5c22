#include "editor_kit.h"

#include "numberformat.h"
#include "project.h"
#include "waveform.h"

#include <QComboBox>
#include "number_box.h"
#include <QLabel>

namespace editorkit {

NumberBox* mmSpin(double initial)
{
    auto* b = new NumberBox;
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
    if (row >= 0)
        combo->setCurrentIndex(row);
}

void showWaveRows(const quz::WaveFields& uses, const WaveRows& rows, const QHash<QWidget*, QWidget*>& labels)
{
    auto show = [&labels](QWidget* field, bool visible) {
        field->setVisible(visible);
        if (QWidget* label = labels.value(field))
            label->setVisible(visible);
    };
    show(rows.duration, uses.usesDuration);
    show(rows.f1, uses.usesBand || uses.usesCarrier || uses.usesRepetition);
    show(rows.f2, uses.usesBand);
    show(rows.tones, uses.usesToneCount);
    show(rows.periods, uses.usesPeriods);
    show(rows.width, uses.usesWidth);
    show(rows.rise, uses.usesEdges);
    show(rows.fall, uses.usesEdges);
    show(rows.formula, uses.usesFormula);
    show(rows.table, uses.usesTable);
}

}  // namespace editorkit
