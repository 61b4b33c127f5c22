/*
 * Draws a combo box's current entry cut off on the right at the width of its edit field, and puts
 * the whole entry into the tool tip when the drawn text differs from it. shownText measures the
 * style's edit-field rectangle and elides the text to that width. paintEvent draws the frame with
 * the full text and the label with the elided one. event sends ToolTip events through tipText,
 * which compares the two texts to choose what to show.
 */
#include "elided_combo.h"

#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>

ElidedCombo::ElidedCombo(QWidget* parent) : QComboBox(parent) {}

QString ElidedCombo::shownText() const
{
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    // The label is drawn a pixel inside the field on each side.
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, field.width() - 2);
}

QString ElidedCombo::tipText() const
{
    // An entry that fits shows only the box's own tool tip, which may be empty.
    if (shownText() == currentText())
        return toolTip();
    // An elided entry leads the tip; the box's tool tip, if any, follows after a blank line.
    return toolTip().isEmpty() ? currentText() : currentText() + QStringLiteral("\n\n") + toolTip();
}

bool ElidedCombo::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QComboBox::event(event);
    const QString tip = tipText();
    // An empty tip hides any tip still showing and ignores the event. Returning true still keeps
    // QComboBox from handling it.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
    }
    return true;
}

void ElidedCombo::paintEvent(QPaintEvent*)
{
    // QComboBox's own painting, with the label elided.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    // The complex-control pass above used the full text; only the label pass gets the elided one.
    opt.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}
