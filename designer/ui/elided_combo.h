// A combo box whose current entry, when it is wider than the box, is shown elided, and its tool
// tip then begins with the whole entry, rather than cut off at the edge.
#pragma once

#include <QComboBox>
#include <QString>

class ElidedCombo : public QComboBox {
public:
    explicit ElidedCombo(QWidget* parent = nullptr);

    // The current entry as the box draws it.
    QString shownText() const;
    // The tool tip shown: the whole entry when it is elided, then the box's own tool tip.
    QString tipText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
