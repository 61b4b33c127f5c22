// The designer program: application set-up, the main window with its page stack (start screen,
// task wizard, sample library), the wiring between the pages and the language switch.
#pragma once

#include <QString>
#include <QStringList>

class MainWindow;
class QMainWindow;
class QStackedWidget;
class StartWindow;
class QWidget;

// The three pages of the stack, in stack order; the library is null when none is registered.
struct Pages {
    StartWindow* start = nullptr;
    MainWindow* wizard = nullptr;
    QWidget* samples = nullptr;
};

// Builds the pages into the stack and wires them (start-up and after a language switch).
void buildPages(QStackedWidget* stack, Pages* pages);
// Rebuilds the pages in the language now in force; the wizard keeps its task, side files, undo
// history, folder and step. False when the language did not change.
bool switchLanguage(QStackedWidget* stack, Pages* pages);
// The task named as the first program argument (application path first), unless it starts
// with "-": loaded into the wizard, which then becomes the current page. True when loaded.
bool openCommandLineTask(const QStringList& args, QStackedWidget* stack, Pages* pages);
// The main window with its menu bar and page stack (the application exists already).
QMainWindow* createMainWindow(Pages* pages);

// Puts the 3-D model import behind the wizard's import seam (start-up).
void registerImport3D();

int qMain(int argc, char** argv);
