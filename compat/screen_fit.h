// Keeping windows on the screen: every main window and dialog of a program opens inside the
// available area of its screen (a laptop's 1366 x 768 or 1280 x 720 included), shrunk where its
// own size does not fit.
#pragma once

class QRect;
class QWidget;

namespace qorui {
// Shrinks the window, frame included, to the available area of its screen (the screen under
// its centre, else its own, else the primary one) and moves it inside that area; a maximised or
// full-screen window is left alone. A minimum size larger than the area is lowered to it.
// Nothing for a null widget or without a screen.
void fitInsideScreen(QWidget* window);

// The window's geometry with its frame: the one its window manager gave it, else (not framed
// yet) the one the last framed window got, else none.
QRect frameGeometryOf(const QWidget* window);

// Installs, once per process, the application-wide filter that applies fitInsideScreen to
// every main window and dialog when it is shown, and again once its window manager has framed
// it (the frame is known only then). With QOR_WINDOW_PROBE naming a report file
// the program also writes its windows and commands there once it runs, and ends (see
// screen_fit.cpp): the suite's tests start the programs that way.
void keepWindowsOnScreen();
}  // namespace qorui
