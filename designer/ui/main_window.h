// The five-step task wizard: it owns the one project being edited, keeps a whole-project undo
// history, lists the project's errors and warnings live, and loads, generates and saves tasks.
#pragma once

#include "editor_kit.h"
#include "project.h"
#include "seams.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>

class GeometryView;
class MemoryDonut;
class QAction;
class QCheckBox;
class QComboBox;
class NumberBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTimer;
class QTreeWidget;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Everything a rebuilt wizard takes over from the old one (language switch).
    struct State {
        quz::Project project;
        QString taskFolder;
        QString taskFileBase;
        QMap<QString, QByteArray> companions;
        QList<quz::Project> undoStack;
        QList<quz::Project> redoStack;
        int step = 0;
        quz::Project saved;
    };
    static constexpr int kMaxUndo = 120;
    // A frequency range is cut here: the form never builds an endless list.
    static constexpr int kMaxRangeFreqs = 10000;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void setProject(const quz::Project& p);
    void resetProject();
    void openSample(const quz::Project& p, const QMap<QString, QByteArray>& companions);
    bool loadFromFile(const QString& path);
    bool hasContent() const;
    // The task differs from the one last loaded, generated or opened from the library.
    bool hasUnsavedChanges();
    // Asked before the program closes: with unsaved changes the user saves (generates the task),
    // discards them or stays. True when the window may close.
    bool confirmClose();
    State state() const;
    void restoreState(const State& s);

    const quz::Project& currentProject() const { return project; }
    QString folder() const { return taskFolder; }
    QString fileBase() const { return taskFileBase; }
    const QMap<QString, QByteArray>& sideFiles() const { return companions; }
    int undoCount() const { return undoStack.size(); }
    int redoCount() const { return redoStack.size(); }
    int currentStep() const;

    void snapshot();
    void undo();
    void redo();
    void refreshAll();
    void updateEnabledStates();
    void updateHistoryButtons();
    // Duplicate and Delete of the geometry page act only on an element that exists.
    void updateSelectionActions();
    void insertImport(const quz::seams::Import& imported, const QString& provenance);

    // The geometry page: object list <-> canvas selection, and the join of selected lines.
    void syncLegendSelection();
    QList<int> selectedShapeIds() const;
    void updateMergeButton();
    void mergeSelectedShapes();
    GeometryView* canvas() const { return view; }

    QList<double> collectFreqs(bool* cut = nullptr) const;
    double stepForMaxFreqs() const;
    void followTimeWindow();
    void pushToForm();

signals:
    void backToStartRequested();

protected:
    // The undo and redo keys reach the project's history wherever the focus is, except in a
    // field whose text is being typed: that text has its own undo until it becomes a project edit.
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void onSectionChanged(int index);
    void onNext();
    void onBack();
    void onEditRequested(int id);
    void onGenerate();
    // Checks and writes the task; true once it is on disk. Closing skips the question of where to
    // go next.
    bool generate(bool closing);
    void onImport3D(const QString& path);
    void onSaveAsSample();
    void pullFromForm();

private:
    QWidget* buildSetupPage();
    QWidget* buildGeometryPage();
    QWidget* buildToolPalette();
    QWidget* buildRunPlanPage();
    QWidget* buildOutputPage();
    QWidget* buildSummaryPage();
    void refreshNotes();
    void refreshPlan();
    void refreshLegend();
    void refreshSummary();
    void updateMemoryChart();
    void updateDiagnostics();
    void giveProjectToPages();
    void onFreqLink(const QString& link);
    // Form values the user has not touched since the form was filled stay as the project has them.
    bool edited(QObject* control, const QVariant& now);
    void remember(QObject* control, const QVariant& shown);
    void rememberForm();
    // An edit of one form control, from its first change until it is confirmed (Enter, leaving
    // a typed field; at once for a click): one undo step, and the values derived from other
    // fields start again from the project as it was before it, so that a number passed on the
    // way to the one typed leaves no trace.
    void connectToForm(QWidget* control);
    void formEdited(QWidget* control);
    void endFormEdit();
    bool typingWindow(NumberBox* from, NumberBox* to) const;

    quz::Project project;
    quz::Project savedProject;  // as last loaded, generated or opened from the library
    bool loadingForm = false;
    QString taskFolder;
    QString taskFileBase;
    QMap<QString, QByteArray> companions;
    QList<quz::Project> undoStack;
    QList<quz::Project> redoStack;
    QHash<QObject*, QVariant> shownValues;
    QWidget* formEditControl = nullptr;
    quz::Project formEditBase;
    bool freqCut = false;  // the last frequency list taken from the form was cut
    // The frequency controls and the list as the form was last filled from the project.
    QVariant pushedFreqState;
    QList<double> pushedFreqs;

    QTreeWidget* stepList = nullptr;
    QStackedWidget* pages = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* nextButton = nullptr;
    QLabel* pageTitle = nullptr;
    QListWidget* issueList = nullptr;

    QLineEdit* taskNameEdit = nullptr;
    QComboBox* kernelCombo = nullptr;
    QComboBox* rulerUnitCombo = nullptr;
    NumberBox* xMinSpin = nullptr;
    NumberBox* xMaxSpin = nullptr;
    NumberBox* yMinSpin = nullptr;
    NumberBox* yMaxSpin = nullptr;
    NumberBox* deltaSpin = nullptr;
    NumberBox* timeSpin = nullptr;
    QRadioButton* singleFreqRadio = nullptr;
    QRadioButton* freqRangeRadio = nullptr;
    NumberBox* freqSpin = nullptr;
    NumberBox* freqStartSpin = nullptr;
    NumberBox* freqEndSpin = nullptr;
    NumberBox* freqStepSpin = nullptr;
    QLabel* freqInfoLabel = nullptr;
    QCheckBox* splitCheck = nullptr;
    QSpinBox* freqsPerTaskSpin = nullptr;
    QLabel* splitInfoLabel = nullptr;

    GeometryView* view = nullptr;
    quz::seams::PropertyPanelBase* propertyPanel = nullptr;
    bool syncingLegend = false;
    QLabel* cursorLabel = nullptr;
    QLabel* hintLabel = nullptr;
    QList<QToolButton*> toolButtons;
    QListWidget* legendList = nullptr;
    QAction* undoAction = nullptr;
    QAction* redoAction = nullptr;
    QAction* duplicateAction = nullptr;
    QAction* deleteAction = nullptr;
    quz::seams::ProjectPage* runPlanPage = nullptr;
    QLabel* planLabel = nullptr;

    QLineEdit* signalFileEdit = nullptr;
    QCheckBox* topologyCheck = nullptr;
    QCheckBox* fieldsCheck = nullptr;
    QRadioButton* fieldsFirstRadio = nullptr;
    QRadioButton* fieldsEveryRadio = nullptr;
    QLabel* fieldsNoteLabel = nullptr;
    QCheckBox* sMatrixCheck = nullptr;
    QLineEdit* sMatrixFileEdit = nullptr;
    QCheckBox* sLimitCheck = nullptr;
    std::optional<editorkit::FormRows> sMatrixRows;
    NumberBox* sTminSpin = nullptr;
    NumberBox* sTmaxSpin = nullptr;
    QCheckBox* patternCheck = nullptr;
    QLineEdit* patternFileEdit = nullptr;
    NumberBox* patternTminSpin = nullptr;
    NumberBox* patternTmaxSpin = nullptr;
    QLabel* patternInfoLabel = nullptr;
    QCheckBox* timeKeyCheck = nullptr;

    QPlainTextEdit* summaryText = nullptr;
    MemoryDonut* memoryDonut = nullptr;
    QLabel* memoryStatus = nullptr;
    QTimer* summaryTimer = nullptr;
    QPlainTextEdit* previewText = nullptr;
    QPushButton* generateButton = nullptr;
};
