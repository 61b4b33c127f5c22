// Panes side by side when there is width for all of them, one above the other when there is not
// (a window on half a laptop's screen): the page they sit on may then be as narrow as one pane.
#pragma once

#include <QCheckBox>
#include <QSplitter>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLayoutItem;

// Two panes with a handle between them.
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

// A row of widgets without handles, for a form: in a row when each has the width it asks for.
class FitRow : public QWidget {
public:
    explicit FitRow(QWidget* parent = nullptr);
    // rowWidth: the least width the widget keeps in a row; -1 for the width it asks for.
    void addWidget(QWidget* w, int stretch = 0, int rowWidth = -1);
    void addStretch(int stretch);
    bool isRow() const;

    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    int rowWidth() const;
    static int widthInRow(QLayoutItem* item);

    QBoxLayout* box;
    bool arranged = false;
};

// A check box whose text goes on over more lines when the box is narrower than its text; as wide
// as its text it looks as any other.
class WrapCheckBox : public QCheckBox {
public:
    explicit WrapCheckBox(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // Where the text begins, past the indicator.
    int textLeft() const;
    bool oneLine() const { return width() >= sizeHint().width(); }
};
