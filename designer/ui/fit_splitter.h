// Two panes side by side when there is width for both, one above the other when there is not
// (a window on half a laptop's screen): the page it sits on may then be as narrow as one pane.
#pragma once

#include <QSplitter>

#include <functional>

class FitSplitter : public QSplitter {
public:
    struct Widths {
        int first = 0;
        int second = 0;
    };
    // Minimum widths of the two panes side by side and one above the other.
    FitSplitter(Widths wide, Widths stacked, QWidget* parent = nullptr);

    // The panes' widths side by side, known only once the second pane is built.
    void setWideWidths(Widths wide);
    bool isSideBySide() const { return orientation() == Qt::Horizontal; }
    // What else the page changes with the arrangement: sizes, heights, scroll bars.
    std::function<void(bool sideBySide)> onArrange;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void arrange(int width);

    Widths wide;
    Widths stacked;
    bool arranged = false;
};
