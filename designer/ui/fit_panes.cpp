/*
 * Lays out widgets to fit the width they are given. FitSplitter switches two panes between side by
 * side and stacked. FitRow switches a box layout between a row and a column. WrapCheckBox wraps
 * its text when it is narrower than its one-line size. Each class makes its choice on a resize and
 * then sets minimum widths for that arrangement, so parent layouts see the new limits. The
 * `arranged` flags make the first choice apply even when the starting orientation already matches.
 * FitSplitter reports each switch through onArrange.
 */
#include "fit_panes.h"

#include <QResizeEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

// The splitter starts horizontal with `arranged` false, so its first resize always applies the
// minimum widths for whichever arrangement the width picks.
FitSplitter::FitSplitter(Widths wide, Widths stacked, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), wide(wide), stacked(stacked)
{
    // Dragging the handle cannot collapse a pane below the minimum width that arrange gives it.
    setChildrenCollapsible(false);
}

void FitSplitter::setWideWidths(Widths w)
{
    wide = w;
    // New wide widths can change the threshold without changing the orientation, so clearing the
    // flag makes the next arrange reapply the minimum widths anyway.
    arranged = false;
    // A hidden splitter picks up the new widths at its next resize event instead.
    if (isVisible())
        arrange(width());
}

QSize FitSplitter::minimumSizeHint() const
{
    // This is as narrow as the wider stacked pane, so the page can shrink to one pane's width. For
    // example, stacked {300, 420} gives 420. The height is QSplitter's own.
    return QSize(std::max(stacked.first, stacked.second), QSplitter::minimumSizeHint().height());
}

void FitSplitter::resizeEvent(QResizeEvent* e)
{
    // Arranging before the base handler lets QSplitter lay out its children with the new
    // orientation and minimum widths already in place.
    arrange(e->size().width());
    QSplitter::resizeEvent(e);
}

void FitSplitter::arrange(int width)
{
    // With fewer than two widgets there is no second pane to place or size.
    if (count() < 2)
        return;
    // Side by side needs both wide minimums plus the handle. With wide {400, 500} and a 5 px
    // handle, a width of 905 is side by side and 904 is stacked.
    const bool sideBySide = width >= wide.first + wide.second + handleWidth();
    // Minimum widths and onArrange change only on a switch, or on the first call after
    // construction or setWideWidths.
    if (arranged && sideBySide == isSideBySide())
        return;
    arranged = true;
    setOrientation(sideBySide ? Qt::Horizontal : Qt::Vertical);
    // Each pane's minimum width follows the arrangement, so stacked panes may be narrower than
    // they are side by side.
    widget(0)->setMinimumWidth(sideBySide ? wide.first : stacked.first);
    widget(1)->setMinimumWidth(sideBySide ? wide.second : stacked.second);
    // The callback runs after the orientation and widths are set, so it sees the new arrangement.
    if (onArrange)
        onArrange(sideBySide);
}

// The layout starts as a row with no margins, so a FitRow in a form row lines up with the other
// fields.
FitRow::FitRow(QWidget* parent) : QWidget(parent), box(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    box->setContentsMargins(0, 0, 0, 0);
}

void FitRow::addWidget(QWidget* w, int stretch, int rowWidth)
{
    // The row width is kept on the widget as a dynamic property for widthInRow to read back.
    w->setProperty("fitRowWidth", rowWidth);
    box->addWidget(w, stretch);
}

int FitRow::widthInRow(QLayoutItem* item)
{
    // Spacers and nested layouts have no widget and always fall back to the size hint.
    const QVariant given = item->widget() ? item->widget()->property("fitRowWidth") : QVariant();
    // Any negative value, including the default -1, falls through to the width the item asks for.
    if (given.isValid() && given.toInt() >= 0)
        return given.toInt();
    return item->sizeHint().width();
}

void FitRow::addStretch(int stretch) { box->addStretch(stretch); }

bool FitRow::isRow() const { return box->direction() == QBoxLayout::LeftToRight; }

QSize FitRow::minimumSizeHint() const
{
    // One under the other: the widest of the widgets' own least widths (not the ones a row sets).
    int widest = 0;
    // Only widget items count; stretches have no widget and add nothing to the width.
    for (int i = 0; i < box->count(); ++i)
        if (QWidget* w = box->itemAt(i)->widget())
            widest = std::max(widest, w->minimumSizeHint().width());
    // The height comes from QWidget's hint for the layout's current direction.
    return QSize(widest, QWidget::minimumSizeHint().height());
}

int FitRow::rowWidth() const
{
    // Side by side only where each has the width it asks for (or is given), not just its least.
    int row = 0, items = 0;
    for (int i = 0; i < box->count(); ++i) {
        // Empty items, such as stretches and hidden widgets, add neither width nor a gap.
        if (box->itemAt(i)->isEmpty())
            continue;
        row += widthInRow(box->itemAt(i));
        ++items;
    }
    // Spacing is counted only between items. Widths 120 and 80 with spacing 6 give 206; one item
    // or none adds no spacing.
    return row + std::max(0, items - 1) * box->spacing();
}

int FitRow::heightForWidth(int width) const
{
    // This uses the same threshold as resizeEvent, so the height matches the arrangement this
    // width will actually get.
    const bool row = width >= rowWidth();
    // When the layout is already in that direction, its own height-for-width is correct.
    if (row == isRow())
        return QWidget::heightForWidth(width);
    // The height in the arrangement that this width will get once it is laid out.
    int height = 0, items = 0;
    for (int i = 0; i < box->count(); ++i) {
        QLayoutItem* item = box->itemAt(i);
        if (item->isEmpty())
            continue;
        // In a row each item gets at least its row width or its own minimum. Stacked, each item
        // gets the whole width.
        const int w = row ? std::max(widthInRow(item), item->minimumSize().width()) : width;
        // Items without height-for-width use their preferred height.
        const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
        // A row is as tall as its tallest item; a column is the sum of its items.
        height = row ? std::max(height, h) : height + h;
        ++items;
    }
    // Heights 30 and 40 with spacing 6 give 76 stacked and 40 in a row.
    return row ? height : height + std::max(0, items - 1) * box->spacing();
}

void FitRow::resizeEvent(QResizeEvent* e)
{
    // This is the same threshold as heightForWidth.
    const QBoxLayout::Direction wanted =
        e->size().width() >= rowWidth() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // The first resize always applies, so the row minimum widths are set even though the layout
    // already starts LeftToRight.
    if (!arranged || box->direction() != wanted) {
        arranged = true;
        box->setDirection(wanted);
        // In a row each keeps the width it asks for, as beside a wide neighbour.
        for (int i = 0; i < box->count(); ++i)
            if (QWidget* w = box->itemAt(i)->widget())
                w->setMinimumWidth(wanted == QBoxLayout::LeftToRight ? widthInRow(box->itemAt(i)) : 0);
    }
    QWidget::resizeEvent(e);
}

WrapCheckBox::WrapCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    // The box may grow taller than its hint but not shorter. Height-for-width lets layouts ask how
    // tall the wrapped text needs to be.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrapCheckBox::textLeft() const
{
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The left edge of the style's contents rectangle is where the style puts the text, past the
    // indicator.
    return style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, this).left();
}

QSize WrapCheckBox::minimumSizeHint() const
{
    // Finds the longest single word, which cannot be wrapped.
    int word = 0;
    for (const QString& w : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        word = std::max(word, fontMetrics().horizontalAdvance(w));
    // The box is never narrower than the indicator plus its longest word plus 4 px, nor wider than
    // its one-line size. With textLeft 20 and a longest word of 60, that gives 84.
    return QSize(std::min(sizeHint().width(), textLeft() + word + 4), sizeHint().height());
}

int WrapCheckBox::heightForWidth(int width) const
{
    // At one-line width or wider, the box keeps the plain one-line height.
    if (width >= sizeHint().width())
        return sizeHint().height();
    // Measures the wrapped text in the width left after the indicator, at least 1 px, inside a
    // very tall rectangle. The result is never below the one-line height.
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - textLeft()), 100000),
                                                  Qt::TextWordWrap, this->text());
    return std::max(sizeHint().height(), text.height() + 4);
}

void WrapCheckBox::paintEvent(QPaintEvent* e)
{
    // A box that is wide enough paints like any other check box.
    if (oneLine()) {
        QCheckBox::paintEvent(e);
        return;
    }
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The indicator where a one-line box has it, the text wrapped beside it.
    opt.text.clear();
    // The indicator is drawn in a rectangle of one-line height at the top, so it stays beside the
    // first line rather than centred on all of them.
    opt.rect.setHeight(sizeHint().height());
    p.drawControl(QStyle::CE_CheckBox, opt);
    // The text runs from textLeft to the right edge, starting 2 px down, and is wrapped there.
    const QRect text(textLeft(), 2, width() - textLeft(), height() - 2);
    style()->drawItemText(&p, text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, palette(), isEnabled(), this->text(),
                          foregroundRole());
}

// The whole widget rectangle takes clicks, including wrapped lines that fall outside the style's
// one-line contents area.
bool WrapCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }
