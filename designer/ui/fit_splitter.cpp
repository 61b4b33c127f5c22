/*
 * Switches two panes between side by side and stacked at the width where both wide minimums and
 * the handle fit, and sets each pane's minimum width to match. The switch happens on each resize
 * and on setWideWidths, and is reported through onArrange.
 */
#include "fit_splitter.h"

#include <QResizeEvent>

#include <algorithm>

FitSplitter::FitSplitter(Widths wide, Widths stacked, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), wide(wide), stacked(stacked)
{
    setChildrenCollapsible(false);
}

void FitSplitter::setWideWidths(Widths w)
{
    wide = w;
    arranged = false;
    if (isVisible())
        arrange(width());
}

QSize FitSplitter::minimumSizeHint() const
{
    return QSize(std::max(stacked.first, stacked.second), QSplitter::minimumSizeHint().height());
}

void FitSplitter::resizeEvent(QResizeEvent* e)
{
    arrange(e->size().width());
    QSplitter::resizeEvent(e);
}

void FitSplitter::arrange(int width)
{
    if (count() < 2)
        return;
    // With wide {400, 500} and a 5 px handle, the switch happens at 905 px.
    const bool sideBySide = width >= wide.first + wide.second + handleWidth();
    // Nothing is redone until the orientation changes or `arranged` is cleared.
    if (arranged && sideBySide == isSideBySide())
        return;
    arranged = true;
    setOrientation(sideBySide ? Qt::Horizontal : Qt::Vertical);
    widget(0)->setMinimumWidth(sideBySide ? wide.first : stacked.first);
    widget(1)->setMinimumWidth(sideBySide ? wide.second : stacked.second);
    if (onArrange)
        onArrange(sideBySide);
}
