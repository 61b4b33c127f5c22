/*
 * Sets up the designer application and its one main window, whose central widget is a stack of
 * pages: the start screen, the task wizard and, when a hook supplies one, a sample library.
 * buildPages creates the pages and connects their signals to lambdas that capture the stack and
 * the shared Pages record, so each handler reaches whichever pages the record points at when it
 * runs. switchLanguage deletes the pages and calls buildPages again, carrying the wizard's state
 * and the stack index across. qMain configures the application, builds and shows the window, and
 * only on the next event-loop turn opens a task named on the command line.
 */
#include "designer_app.h"

#include "about.h"
#include "dtheme.h"
#include "main_window.h"
#include "project.h"
#include "prompts.h"
#include "qori18n.h"
#include "screen_fit.h"
#include "seams.h"
#include "settings.h"
#include "start_window.h"
#include "theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMainWindow>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTimer>

#include <clocale>


void buildPages(QStackedWidget* stack, Pages* pages)
{
    // The samples hook may be empty; then samples stays null, no third page is added and the
    // samples request does nothing.
    const quz::seams::Hooks& hooks = quz::seams::hooks();
    pages->start = new StartWindow;
    pages->wizard = new MainWindow;
    pages->samples = hooks.samplesPage ? hooks.samplesPage() : nullptr;
    // Pages go in as start, wizard, samples, so start is index 0 and the wizard index 1;
    // switchLanguage restores the page by index and depends on this order staying the same.
    stack->addWidget(pages->start);
    stack->addWidget(pages->wizard);
    if (pages->samples)
        stack->addWidget(pages->samples);

    StartWindow* start = pages->start;
    MainWindow* wizard = pages->wizard;
    // The handler reaches the widgets through the record, not through the locals above, so the
    // same code serves the rebuilt pages after a language switch.
    QObject::connect(start, &StartWindow::createRequested, stack, [stack, pages] {
        // Choosing to go back to the current task skips the reset, but the wizard is still shown
        // below, with the old task in it.
        if (pages->wizard->hasContent()) {
            const bool fresh = prompt::choose(
                pages->start, QMessageBox::Question, quz::tr("Начать новое задание?", "Start a new task?"),
                quz::tr("В работе уже есть задание. Начать новое — значит очистить холст и все поля.\n\nНесохранённое будет "
                   "потеряно.",
                   "A task is already in progress. Starting a new one clears the canvas and all fields.\n\nUnsaved "
                   "work will be lost."),
                quz::tr("Начать новое", "Start new"), quz::tr("Вернуться к прежнему", "Back to current task"), true);
            if (fresh)
                pages->wizard->resetProject();
        } else {
            pages->wizard->resetProject();
        }
        stack->setCurrentWidget(pages->wizard);
    });
    QObject::connect(start, &StartWindow::openRequested, stack, [stack, pages] {
        const QString path = prompt::openFile(pages->start, quz::tr("Открыть задание", "Open task"), QString(),
                                              quz::tr("Задания QOR (*.quz *.QUZ);;Все файлы (*)",
                                                 "QOR tasks (*.quz *.QUZ);;All files (*)"));
        if (path.isEmpty())
            return;
        // A failed load leaves the start page in front.
        if (pages->wizard->loadFromFile(path))
            stack->setCurrentWidget(pages->wizard);
    });
    QObject::connect(wizard, &MainWindow::backToStartRequested, stack,
                     [stack, pages] { stack->setCurrentWidget(pages->start); });
    QObject::connect(start, &StartWindow::samplesRequested, stack, [stack, pages] {
        if (pages->samples)
            stack->setCurrentWidget(pages->samples);
    });
    // The hook is looked up on every request, so an empty fileMaker makes the request do nothing;
    // it receives the wizard's current project.
    QObject::connect(start, &StartWindow::filesRequested, start, [pages] {
        if (quz::seams::hooks().fileMaker)
            quz::seams::hooks().fileMaker(pages->start, pages->wizard->currentProject());
    });
    // qobject_cast of a null page yields null, so without a library none of this wiring happens.
    if (auto* library = qobject_cast<quz::seams::SamplesPageBase*>(pages->samples)) {
        QObject::connect(library, &quz::seams::SamplesPageBase::backRequested, stack,
                         [stack, pages] { stack->setCurrentWidget(pages->start); });
        QObject::connect(library, &quz::seams::SamplesPageBase::openRequested, stack,
                         [stack, pages](const quz::Project& p, const QMap<QString, QByteArray>& companions) {
                             // The question is asked only when the wizard holds content; Cancel
                             // returns before openSample, leaving the task and page unchanged.
                             if (pages->wizard->hasContent() &&
                                 !prompt::choose(pages->samples, QMessageBox::Question,
                                                 quz::tr("Открыть образец?", "Open sample?"),
                                                 quz::tr("В мастере уже есть задание. Образец откроется вместо "
                                                    "него.\n\nНесохранённое будет потеряно.",
                                                    "The wizard already holds a task. The sample will replace "
                                                    "it.\n\nUnsaved work will be lost."),
                                                 quz::tr("Открыть образец", "Open sample"), quz::tr("Отмена", "Cancel"), false))
                                 return;
                             pages->wizard->openSample(p, companions);
                             stack->setCurrentWidget(pages->wizard);
                         });
    }
}

bool switchLanguage(QStackedWidget* stack, Pages* pages)
{
    // The comparison is made against the same dictionary flag that qMain used, so choosing the
    // language already in force returns false and leaves the pages alone.
    if (quz::english() == !qori18n::russian())
        return false;
    quz::setEnglish(!qori18n::russian());
    const int index = stack->currentIndex();
    // The state is taken before the wizard is deleted below.
    const MainWindow::State state = pages->wizard->state();
    for (QWidget* page : {static_cast<QWidget*>(pages->start), static_cast<QWidget*>(pages->wizard), pages->samples}) {
        if (!page)
            continue;
        stack->removeWidget(page);
        // deleteLater defers destruction to the event loop, so the old page objects outlive this
        // call.
        page->deleteLater();
    }
    // buildPages overwrites every pointer in the record, so the samples pointer becomes null again
    // if the hook no longer supplies a page.
    buildPages(stack, pages);
    pages->wizard->restoreState(state);
    stack->setCurrentIndex(index);
    return true;
}

bool openCommandLineTask(const QStringList& args, QStackedWidget* stack, Pages* pages)
{
    // Entry 0 is the program path; an argument starting with '-' is taken as an option, so
    // "designer -x" opens nothing.
    if (args.size() < 2 || args.at(1).startsWith(QLatin1Char('-')))
        return false;
    if (!pages->wizard->loadFromFile(args.at(1)))
        return false;
    stack->setCurrentWidget(pages->wizard);
    return true;
}

namespace {

// Closing the main window (its title-bar button, Alt+F4) ends the program: a task with unsaved
// changes is offered for saving first, and Cancel keeps the window.
class CloseGuard : public QObject {
public:
    CloseGuard(QObject* parent, Pages* pages) : QObject(parent), pages(pages) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only Close events for the main window itself are considered; with no wizard, or when
        // confirmClose agrees, the event passes on and the window closes.
        if (event->type() != QEvent::Close || watched != parent() || !pages->wizard || pages->wizard->confirmClose())
            return false;
        // Ignoring the event keeps the window open, and returning true stops it here.
        event->ignore();
        return true;
    }

private:
    Pages* pages;
};

}  // namespace

QMainWindow* createMainWindow(Pages* pages)
{
    auto* window = new QMainWindow;
    window->setWindowTitle(QStringLiteral("QUZ Designer"));
    auto* stack = new QStackedWidget(window);
    window->setCentralWidget(stack);

    // Titles start in Russian; setOwnText below gives each the two texts used when switching.
    QMenu* config = window->menuBar()->addMenu(QStringLiteral("&Настройки"));
    QMenu* language = qori18n::addLanguageMenu(config);
    QMenu* help = window->menuBar()->addMenu(QStringLiteral("&Справка"));
    // Own texts: the kernels' and viewers' menu lines of the dictionary are not the designer's.
    qori18n::setOwnText(config->menuAction(), "&Настройки", "&Config");
    qori18n::setOwnText(help->menuAction(), "&Справка", "&Help");
    QAction* about = help->addAction(QString());
    qori18n::setOwnText(about, "&О программе QUZ Designer...", "&About QUZ Designer...");
    QObject::connect(about, &QAction::triggered, window, [window] {
        qorabout::show(window, QStringLiteral("About QUZ Designer"), QStringLiteral("QUZ Designer"), QString());
    });
    qori18n::translateWidget(window);

    buildPages(stack, pages);
    // The language actions retranslate the existing widgets first; the pages are rebuilt once
    // the menu has closed.
    QObject::connect(language, &QMenu::triggered, stack, [stack, pages] {
        QTimer::singleShot(0, stack, [stack, pages] { switchLanguage(stack, pages); });
    });
    // The guard is a child of the window and dies with it; the record it points at is static in
    // qMain and outlives both.
    window->installEventFilter(new CloseGuard(window, pages));
    // At least 1280 wide and 820 plus the menu bar high, raised further when the minimum size hint
    // asks for more.
    window->resize(std::max(window->minimumSizeHint().width(), 1280),
                   std::max(window->minimumSizeHint().height(), window->menuBar()->sizeHint().height() + 820));
    return window;
}

int qMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    // QApplication may have set the numeric locale from the environment; resetting it to "C" keeps
    // C number formatting and parsing on a '.' decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setApplicationName(QStringLiteral("QUZ Designer"));
    QCoreApplication::setOrganizationName(QStringLiteral("QOR"));
    settings::installStorage();
    QGuiApplication::setDesktopFileName(QStringLiteral("quz-designer"));
    theme::setProgram(QStringLiteral("quzdesigner"));
    theme::uiFontFamily();
    qori18n::install();
    // The text flag starts from the dictionary's language, the same pair switchLanguage later
    // compares.
    quz::setEnglish(!qori18n::russian());
    app.setStyleSheet(dtheme::styleSheet());
    qorui::keepWindowsOnScreen();
    WheelGuard::install();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/resources/app.ico")));

    registerImport3D();
    // Static so the record outlives the window and the deferred lambda below, which uses it
    // without capturing.
    static Pages pages;
    QMainWindow* window = createMainWindow(&pages);
    window->show();
    // The window is up before a task named on the command line is read: a large one takes a moment.
    QTimer::singleShot(0, window, [window] {
        // The cast holds because createMainWindow sets the page stack as the central widget.
        openCommandLineTask(QCoreApplication::arguments(), static_cast<QStackedWidget*>(window->centralWidget()), &pages);
    });
    const int code = app.exec();
    // The window has no parent, so it is deleted here once the event loop ends.
    delete window;
    return code;
}
