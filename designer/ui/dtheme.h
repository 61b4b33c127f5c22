// The designer's look: one application style sheet driven by boolean widget properties
// ("h1", "h2", "dim", "mute", "accent", "card", "hline", "tool"), dialogs fitted onto the
// screen, and a wheel filter that keeps unfocused value controls from eating page scrolls.
#pragma once

#include <QObject>
#include <QString>

class QEvent;
class QWidget;

namespace dtheme {

QString styleSheet();
// Clamps a dialog to 95 % x 88 % of its screen's free area and centres it there.
void fitToScreen(QWidget* w);

}  // namespace dtheme

class WheelGuard : public QObject {
    Q_OBJECT
public:
    // Once per process, after the application object exists; later calls do nothing.
    static void install();
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    using QObject::QObject;
};
