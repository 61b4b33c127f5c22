/*
 * The wizard window: a list of five steps on the left, a stack of pages on the right, a live issue
 * list and Back/Next buttons. The window owns the project by value and hands the pages a pointer
 * to it. Each edit calls snapshot, which pushes a full copy of the project onto the undo stack,
 * then changes the project and calls refreshAll to redraw every page from it. Undo, redo, loading
 * and restoring swap the whole project and hand it out again through pushToForm and
 * giveProjectToPages. An application-wide event filter decides whether Ctrl+Z and Ctrl+Y belong to
 * a text field or to the wizard's own history.
 */
#include "main_window.h"

#include "geometry_view.h"

#include "geometry.h"
#include "issue_dialog.h"
#include "memory_chart.h"
#include "prompts.h"
#include "settings.h"
#include "validate.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>


namespace {

struct Section {
    const char* ru;
    const char* en;
};
// The order matches the page indices 0–4 and the order in which the constructor adds the pages.
const Section kSections[5] = {{"Расчёт", "Calculation"},
                              {"Геометрия", "Geometry"},
                              {"Что считать", "What to compute"},
                              {"Вывод данных", "Output"},
                              {"Проверка", "Check"}};

}  // namespace

MainWindow::~MainWindow()
{
    // QWidget's destructor closes the window after this one has run: a field that loses its focus
    // then would finish its edit in a wizard whose members are gone.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

MainWindow::MainWindow(QWidget* parent) : QWidget(parent)
{
    // The calculator and auxiliary-file buttons appear only when their hooks are set. The click
    // handlers look the hooks up again when they run.
    const quz::seams::Hooks& hooks = quz::seams::hooks();
    setWindowTitle(quz::tr("QUZ Designer — построение задания", "QUZ Designer — task builder"));
    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(12, 12, 12, 12);
    main->setSpacing(12);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    main->addLayout(left, 0);
    main->addLayout(right, 1);

    auto* taskLabel = new QLabel(quz::tr("Задание", "Task"), this);
    taskLabel->setProperty("h2", true);
    left->addWidget(taskLabel);
    stepList = new QTreeWidget(this);
    stepList->setObjectName(QStringLiteral("stepList"));
    stepList->setHeaderHidden(true);
    stepList->setRootIsDecorated(false);
    stepList->setFixedWidth(196);
    for (int i = 0; i < 5; ++i) {
        auto* item = new QTreeWidgetItem(stepList);
        item->setText(0, QStringLiteral("%1.  %2").arg(i + 1).arg(quz::tr(kSections[i].ru, kSections[i].en)));
        // onSectionChanged reads the step index from here, not from the item's text.
        item->setData(0, Qt::UserRole, i);
    }
    left->addWidget(stepList, 1);
    if (hooks.calculator) {
        auto* calc = new QPushButton(quz::tr("Калькулятор среды", "Medium calculator"), this);
        calc->setObjectName(QStringLiteral("calculator"));
        calc->setToolTip(quz::tr("Отсечки волновода, длина волны в диэлектрике, плазменная и циклотронная частоты",
                            "Waveguide cutoffs, wavelength in a dielectric, plasma and cyclotron frequencies"));
        connect(calc, &QPushButton::clicked, this, [this] { quz::seams::hooks().calculator(this); });
        left->addWidget(calc);
    }
    if (hooks.fileMaker) {
        auto* files = new QPushButton(quz::tr("Вспомогательные файлы", "Auxiliary files"), this);
        files->setObjectName(QStringLiteral("fileMaker"));
        files->setToolTip(quz::tr("Сделать файл падающей волны .sig или файл распределения eps .eps — с предпросмотром",
                             "Make an incident-wave file .sig or an eps distribution file .eps — with preview"));
        connect(files, &QPushButton::clicked, this, [this] { quz::seams::hooks().fileMaker(this, project); });
        left->addWidget(files);
    }
    auto* home = new QPushButton(quz::tr("В начало", "Home"), this);
    home->setObjectName(QStringLiteral("btnHome"));
    connect(home, &QPushButton::clicked, this, &MainWindow::backToStartRequested);
    left->addWidget(home);

    pageTitle = new QLabel(this);
    pageTitle->setProperty("h1", true);
    right->addWidget(pageTitle);
    pages = new QStackedWidget(this);
    // The order of the build* calls fixes the page indices that onSectionChanged and refreshAll
    // test against (1 geometry, 2 run plan, 4 check).
    pages->addWidget(buildSetupPage());
    pages->addWidget(buildGeometryPage());
    pages->addWidget(buildRunPlanPage());
    pages->addWidget(buildOutputPage());
    pages->addWidget(buildSummaryPage());
    right->addWidget(pages, 1);
    issueList = new QListWidget(this);
    issueList->setObjectName(QStringLiteral("issueList"));
    issueList->setFixedHeight(104);
    issueList->setWordWrap(true);
    issueList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    issueList->setTextElideMode(Qt::ElideNone);
    right->addWidget(issueList);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    backButton = new QPushButton(quz::tr("Назад", "Back"), this);
    backButton->setObjectName(QStringLiteral("btnBack"));
    nextButton = new QPushButton(quz::tr("Далее", "Next"), this);
    nextButton->setObjectName(QStringLiteral("btnNext"));
    nextButton->setProperty("accent", true);
    buttons->addWidget(backButton);
    buttons->addWidget(nextButton);
    right->addLayout(buttons);

    connect(backButton, &QPushButton::clicked, this, &MainWindow::onBack);
    connect(nextButton, &QPushButton::clicked, this, &MainWindow::onNext);
    connect(stepList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            onSectionChanged(item->data(0, Qt::UserRole).toInt());
    });

    // Fills in the defaults and clears the history before any step is shown. Selecting the first
    // item then fires currentItemChanged, which shows page 0.
    setProject(quz::Project());
    stepList->setCurrentItem(stepList->topLevelItem(0));
    // The keys are sorted out before a field sees them (see eventFilter).
    qApp->installEventFilter(this);
}

int MainWindow::currentStep() const { return pages->currentIndex(); }

void MainWindow::onNext()
{
    // 4 is the last of the five steps, so Next does nothing there.
    const int r = stepList->indexOfTopLevelItem(stepList->currentItem());
    if (r < 4)
        stepList->setCurrentItem(stepList->topLevelItem(r + 1));
}

void MainWindow::onBack()
{
    const int r = stepList->indexOfTopLevelItem(stepList->currentItem());
    if (r > 0)
        stepList->setCurrentItem(stepList->topLevelItem(r - 1));
}

void MainWindow::onSectionChanged(int index)
{
    // Indices outside the five sections leave the current page as it is.
    if (index < 0 || index > 4)
        return;
    pages->setCurrentIndex(index);
    pageTitle->setText(QStringLiteral("%1. %2").arg(index + 1).arg(quz::tr(kSections[index].ru, kSections[index].en)));
    backButton->setEnabled(index > 0);
    nextButton->setEnabled(index < 4);
    // Showing the geometry page fits the drawing to the view and gives the canvas keyboard focus.
    if (index == 1 && view) {
        view->zoomToFit();
        view->setFocus();
    }
    else if (index == 2 && runPlanPage)
        runPlanPage->refresh();
    else if (index == 4)
        refreshSummary();
}

void MainWindow::giveProjectToPages()
{
    if (view)
        view->setProject(&project);
    if (propertyPanel)
        propertyPanel->setProject(&project);
    if (runPlanPage)
        runPlanPage->setProject(&project);
}

void MainWindow::setProject(const quz::Project& p)
{
    // Empty file names, name and frequency list get defaults. For example, an empty frequency list
    // becomes {4.0}.
    project = p;
    if (project.outFile.isEmpty())
        project.outFile = QStringLiteral("signal");
    if (project.sFile.isEmpty())
        project.sFile = QStringLiteral("smatrix");
    if (project.patternFile.isEmpty())
        project.patternFile = QStringLiteral("pattern");
    if (project.name.isEmpty())
        project.name = QStringLiteral("task");
    if (project.freqs.isEmpty())
        project.freqs << 4.0;
    // A newly set project starts with no undo or redo history.
    undoStack.clear();
    redoStack.clear();
    pushToForm();
    giveProjectToPages();
    refreshAll();
    if (view)
        view->zoomToFit();
    // The stored saved state is the copy with the defaults filled in, taken after the refresh.
    savedProject = project;
}

void MainWindow::resetProject()
{
    // Clears the task folder, file base and side files after setProject, then returns to the first
    // step.
    setProject(quz::Project());
    taskFolder.clear();
    taskFileBase.clear();
    companions.clear();
    if (stepList->topLevelItemCount() > 0)
        stepList->setCurrentItem(stepList->topLevelItem(0));
}

void MainWindow::openSample(const quz::Project& p, const QMap<QString, QByteArray>& sideFiles)
{
    // resetProject also empties companions, so the sample's side files are assigned last.
    resetProject();
    setProject(p);
    companions = sideFiles;
}

bool MainWindow::hasContent() const
{
    // A task loaded from a file counts as content even when it has no shapes or ports.
    return !project.shapes.isEmpty() || !project.ports.isEmpty() || !taskFileBase.isEmpty();
}

MainWindow::State MainWindow::state() const
{
    return {project, taskFolder, taskFileBase, companions, undoStack, redoStack, currentStep(), savedProject};
}

void MainWindow::restoreState(const State& s)
{
    // setProject clears both history stacks and resets the saved state, so those are assigned
    // after it.
    setProject(s.project);
    taskFolder = s.taskFolder;
    taskFileBase = s.taskFileBase;
    companions = s.companions;
    undoStack = s.undoStack;
    redoStack = s.redoStack;
    savedProject = s.saved;
    // The refresh inside setProject ran while the stacks were still empty, so the buttons are
    // updated again here.
    updateHistoryButtons();
    // An out-of-range step keeps whatever step setProject left selected.
    if (s.step >= 0 && s.step < stepList->topLevelItemCount())
        stepList->setCurrentItem(stepList->topLevelItem(s.step));
}

void MainWindow::snapshot()
{
    // A form edit still open ends here: what comes next is an edit of its own.
    endFormEdit();
    // Drops the oldest entries so that at most kMaxUndo copies are kept.
    undoStack << project;
    while (undoStack.size() > kMaxUndo)
        undoStack.removeFirst();
    // A new edit starts a new branch, so anything undone before can no longer be redone.
    redoStack.clear();
    updateHistoryButtons();
}

void MainWindow::undo()
{
    if (undoStack.isEmpty())
        return;
    // The current project goes onto the other stack, so undo and redo mirror each other.
    // refreshAll also updates the enabled state of both actions.
    redoStack << project;
    project = undoStack.takeLast();
    pushToForm();
    giveProjectToPages();
    refreshAll();
}

void MainWindow::redo()
{
    if (redoStack.isEmpty())
        return;
    undoStack << project;
    project = redoStack.takeLast();
    pushToForm();
    giveProjectToPages();
    refreshAll();
}

namespace {

// The text a field is typed into: a line edit, or the one inside a spin box.
QLineEdit* typedText(QObject* o)
{
    if (auto* e = qobject_cast<QLineEdit*>(o))
        return e;
    if (auto* s = qobject_cast<QAbstractSpinBox*>(o))
        return s->findChild<QLineEdit*>();
    return nullptr;
}

// A dynamic property on the line edit: true from its first edited keystroke until focus moves or
// Return is pressed.
const char* const kTyping = "qorTyping";

}  // namespace

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The filter is installed on the application and sees every object's events, so it first
    // narrows them to these four types.
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::FocusIn &&
        type != QEvent::FocusOut)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Widgets outside this window, such as those in separate dialogs, are left alone.
    if (!widget || !isAncestorOf(widget))
        return false;
    QLineEdit* text = typedText(widget);
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        // A field is typed into from its first edited keystroke until it is left or confirmed.
        if (text) {
            text->setProperty(kTyping, false);
            // Connects textEdited only once per line edit; the second property marks one that is
            // already connected.
            if (!text->property("qorTypingWatched").toBool()) {
                text->setProperty("qorTypingWatched", true);
                connect(text, &QLineEdit::textEdited, text, [text] { text->setProperty(kTyping, true); });
            }
        }
        // Focus events are only observed, never consumed.
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress) {
        // Return or Enter confirms the field, so the next Ctrl+Z goes to the wizard even though
        // the field still has text undo available.
        if (text && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
            text->setProperty(kTyping, false);
        // Key presses themselves pass through; only the ShortcutOverride events below decide where
        // the key goes.
        return false;
    }
    const bool undoKey = key->matches(QKeySequence::Undo);
    // Ctrl+Y is accepted as redo on every platform, in addition to the standard Redo sequence.
    const bool redoKey = key->matches(QKeySequence::Redo) || key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_Y);
    if (!undoKey && !redoKey)
        return false;
    // Example: after typing "12" into a field, Ctrl+Z undoes the typing inside the field. Once the
    // field is confirmed or left, or its own undo is used up, Ctrl+Z undoes the wizard's last
    // project edit.
    if (text && text->property(kTyping).toBool() &&
        (undoKey ? text->isUndoAvailable() : text->isRedoAvailable()))
        return false;  // the field's own text undo while it is being typed
    // Not taken by the field: the key goes on to the wizard's Undo or Redo.
    event->ignore();
    // The override is ignored and consumed, so the field never claims the key and the window's
    // undo or redo shortcut handles it.
    return true;
}

void MainWindow::updateHistoryButtons()
{
    // The actions are created with their page and may still be null during construction.
    if (undoAction)
        undoAction->setEnabled(!undoStack.isEmpty());
    if (redoAction)
        redoAction->setEnabled(!redoStack.isEmpty());
}

void MainWindow::refreshAll()
{
    updateEnabledStates();
    refreshNotes();
    if (view) {
        // Each refresh hands the canvas the project again and applies the task's length unit.
        view->setProject(&project);
        view->setDisplayUnit(project.lengthUnit);
    }
    if (propertyPanel && view)
        propertyPanel->showSelection(view->currentSelection());
    refreshLegend();
    // The check page writes out the whole task and every signal file it names (a large signal
    // takes a second): only while it is shown; showing it refreshes it.
    if (pages && pages->currentIndex() == 4)
        refreshSummary();
    // Runs after the pages have been refreshed and also enables or disables generation.
    updateDiagnostics();
    updateHistoryButtons();
    updateSelectionActions();
}

void MainWindow::updateDiagnostics()
{
    const quz::Diagnostics d = checkOnThisMachine(project);
    issueList->clear();
    auto add = [this](const QString& text, const char* color) {
        auto* item = new QListWidgetItem(text, issueList);
        item->setForeground(QColor(QLatin1String(color)));
    };
    // Messages are folded the same way as in the report dialog, errors first, then warnings.
    for (const QString& e : collapseIssues(d.errors))
        add(quz::tr("Ошибка:", "Error:") + QLatin1Char(' ') + e, "#ff6b6b");
    for (const QString& w : collapseIssues(d.warnings))
        add(quz::tr("Внимание:", "Warning:") + QLatin1Char(' ') + w, "#e3b341");
    if (d.errors.isEmpty() && d.warnings.isEmpty())
        add(quz::tr("Замечаний нет.", "No issues."), "#5ce08a");
    // Warnings alone do not block generation; any error does.
    if (generateButton)
        generateButton->setEnabled(d.errors.isEmpty());
}

void MainWindow::onEditRequested(int id)
{
    // An id is searched for among the shapes first, then among the ports.
    if (id < 0)
        return;
    const quz::seams::Hooks& hooks = quz::seams::hooks();
    for (int i = 0; i < project.shapes.size(); ++i) {
        if (project.shapes[i].id != id)
            continue;
        if (!hooks.editShape)
            return;
        // The dialog edits a copy. Cancelling returns before snapshot, so no undo step is recorded
        // and the project is unchanged.
        quz::Shape edited = project.shapes[i];
        if (!hooks.editShape(this, &edited, project.kernel))
            return;
        snapshot();
        project.shapes[i] = edited;
        refreshAll();
        return;
    }
    for (int i = 0; i < project.ports.size(); ++i) {
        if (project.ports[i].id != id)
            continue;
        if (!hooks.editPort)
            return;
        quz::Port edited = project.ports[i];
        double f = 0;
        QString notice;
        if (!hooks.editPort(this, &edited, project, &f))
            return;
        snapshot();
        project.ports[i] = edited;
        // The port's frequency replaces the task's only when the task has at most one frequency
        // and that one differs. Example: {4.0} with f = 5.2 becomes {5.2} with a notice; {4.0,
        // 5.0} is left as it is.
        if (f > 0 && project.freqs.size() <= 1 &&
            (project.freqs.isEmpty() || std::abs(project.freqs.first() - f) > 1e-9)) {
            project.freqs = {f};
            // Puts the new frequency into the form fields before the refresh.
            pushToForm();
            notice = quz::tr("Частота задания поставлена в %1 ГГц — на ней ядро согласует этот порт.",
                             "The task frequency is set to %1 GHz — the kernel matches this port at it.")
                         .arg(QString::number(f, 'f', 4));
        }
        refreshAll();
        // After the refresh, which shows the canvas's own hint again.
        if (!notice.isEmpty())
            hintLabel->setText(notice);
        return;
    }
}

void MainWindow::onImport3D(const QString& givenPath)
{
    const quz::seams::Hooks& hooks = quz::seams::hooks();
    if (!hooks.import3D)
        return;
    QString path = givenPath;
    // With no path given, the user picks a file; cancelling that dialog ends here.
    if (path.isEmpty())
        path = prompt::openFile(this, quz::tr("3D-модель для среза", "3D model for the section"), QString(),
                                hooks.meshFileFilter ? hooks.meshFileFilter() : QString());
    if (path.isEmpty())
        return;
    quz::seams::Import imported;
    QString error;
    const quz::seams::ImportOutcome outcome = hooks.import3D(this, project, path, &imported, &error);
    // A file that could not be read shows the reader's message. A rejected dialog changes nothing.
    if (outcome == quz::seams::ImportOutcome::NotRead) {
        prompt::tell(this, QMessageBox::Warning, quz::tr("Модель не прочитана", "Model not read"), error);
        return;
    }
    if (outcome == quz::seams::ImportOutcome::Accepted)
        insertImport(imported, imported.provenance);
}

void MainWindow::insertImport(const quz::seams::Import& imported, const QString& provenance)
{
    // An empty import records no undo step.
    if (imported.shapes.isEmpty())
        return;
    snapshot();
    // The domain box is replaced only when the dialog reports that it changed it.
    if (imported.boxChanged)
        project.box = imported.box;
    project.shapes << imported.shapes;
    QList<int> ids;
    for (const quz::Shape& s : imported.shapes)
        ids << s.id;
    // The provenance is appended only once and joined with ". ". For example, a description "Horn"
    // becomes "Horn. " followed by the provenance.
    if (!provenance.isEmpty() && !project.description.contains(provenance))
        project.description =
            project.description.isEmpty() ? provenance : project.description + QStringLiteral(". ") + provenance;
    pushToForm();
    giveProjectToPages();
    refreshAll();
    // The imported shapes are selected and fitted into view after the refresh has passed the new
    // project to the canvas.
    if (view) {
        view->setSelectedIds(ids);
        view->zoomToFit();
    }
}
