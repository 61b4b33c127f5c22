#include "editor_kit.h"

#include "project.h"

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

void selectData(QComboBox* combo, int value)
{
    const int row = combo->findData(value);
    if (row >= 0)
        combo->setCurrentIndex(row);
}

}  // namespace editorkit
