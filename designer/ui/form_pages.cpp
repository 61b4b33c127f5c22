// The form pages "Calculation", "What to compute" and "Output": controls over the project,
// the frequency list of the form, the step proposal and the windows kept inside the run time.
#include "main_window.h"

#include "fit_panes.h"
#include "project.h"
#include "ramestimate.h"
#include "sigfile.h"
#include "timing.h"
#include "waveform.h"
#include "numberformat.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include "number_box.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#undef slots  // the estimate's member, not Qt's keyword


namespace {

// The range is set before the value. The box has no parent until a layout takes it.
NumberBox* spin(double value, const QString& suffix, double min, double max)
{
    auto* s = new NumberBox;
    s->setRange(min, max);
    s->setDecimals(3);
    s->setSuffix(suffix);
    s->setValue(value);
    return s;
}

// Only mute notes get the "mute" property; notes built with mute false have none.
QLabel* note(const QString& text, bool mute = true)
{
    auto* l = new QLabel(text);
    if (mute)
        l->setProperty("mute", true);
    l->setWordWrap(true);
    return l;
}

QScrollArea* scrolled(QWidget* content)
{
    auto* area = new QScrollArea;
    // The content is resized to the area's width, so word-wrapped notes wrap instead of scrolling
    // sideways.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    // On a narrow page a field goes under its label rather than off the page's edge.
    for (QFormLayout* form : content->findChildren<QFormLayout*>())
        form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    return area;
}

// Counts the frequencies a..b by repeated addition of s, as the form builds them.
int countRange(double a, double b, double s, int limit)
{
    // Half a step past b counts a last frequency that repeated addition overshoots slightly. For
    // a=3, b=5, s=0.1 this gives 21.
    const double end = s * 0.5 + b;
    int n = 0;
    // Counting stops at limit, so a tiny step over a wide range cannot make this loop run long.
    for (double f = a; f <= end && n < limit; f += s)
        ++n;
    return n;
}

}  // namespace

// Builds the task, domain and frequency groups into MainWindow members and wires each listed
// control to formEdited. The page is returned inside a scroll area.
QWidget* MainWindow::buildSetupPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString mm = quz::tr(" мм", " mm");

    auto* task = new QGroupBox(quz::tr("Задание", "Task"));
    auto* taskForm = new QFormLayout(task);
    taskNameEdit = new QLineEdit(QStringLiteral("task"));
    taskNameEdit->setObjectName(QStringLiteral("taskName"));
    taskForm->addRow(quz::tr("Имя файла (.quz):", "File name (.quz):"), taskNameEdit);
    kernelCombo = new QComboBox;
    kernelCombo->setObjectName(QStringLiteral("kernel"));
    // Each item's data is the kernel number that pullFromForm casts and pushToForm finds with
    // findData. The data, not the item order, is what maps to the project.
    kernelCombo->addItem(quz::tr("H-мода — %1", "H-mode — %1").arg(QStringLiteral("lamvex_h")), 0);
    kernelCombo->addItem(quz::tr("X-мода с плазмой — %1", "X-mode with plasma — %1").arg(QStringLiteral("lamvex_x")), 1);
    taskForm->addRow(quz::tr("Ядро расчёта:", "Kernel:"), kernelCombo);
    rulerUnitCombo = new QComboBox;
    rulerUnitCombo->addItem(quz::tr("миллиметры", "millimeters"), 0);
    rulerUnitCombo->addItem(quz::tr("сантиметры", "centimeters"), 1);
    rulerUnitCombo->addItem(quz::tr("метры", "meters"), 2);
    taskForm->addRow(quz::tr("Единицы на линейке холста:", "Canvas ruler units:"), rulerUnitCombo);
    layout->addWidget(task);

    auto* domain = new QGroupBox(quz::tr("Счётная область", "Computational domain"));
    auto* domainForm = new QFormLayout(domain);
    xMinSpin = spin(0, mm, -1000000, 1000000);
    xMaxSpin = spin(240, mm, -1000000, 1000000);
    xMaxSpin->setObjectName(QStringLiteral("boxXMax"));
    yMinSpin = spin(0, mm, -1000000, 1000000);
    yMaxSpin = spin(80, mm, -1000000, 1000000);
    yMaxSpin->setObjectName(QStringLiteral("boxYMax"));
    // The grid step and run time must be positive, so their lower bound is NumberBox's smallest
    // positive value.
    deltaSpin = spin(1, mm, NumberBox::smallestPositive(), 1000);
    deltaSpin->setObjectName(QStringLiteral("delta"));
    timeSpin = spin(115, quz::tr(" нс", " ns"), NumberBox::smallestPositive(), 1000000);
    timeSpin->setObjectName(QStringLiteral("timeMax"));
    xMinSpin->setObjectName(QStringLiteral("boxXMin"));
    yMinSpin->setObjectName(QStringLiteral("boxYMin"));
    domainForm->addRow(quz::tr("X от:", "X from:"), xMinSpin);
    domainForm->addRow(quz::tr("X до:", "X to:"), xMaxSpin);
    domainForm->addRow(quz::tr("Y от:", "Y from:"), yMinSpin);
    domainForm->addRow(quz::tr("Y до:", "Y to:"), yMaxSpin);
    domainForm->addRow(quz::tr("Шаг сетки DELTA:", "Grid step DELTA:"), deltaSpin);
    domainForm->addRow(quz::tr("Время счёта:", "Run time:"), timeSpin);
    domainForm->addRow(note(quz::tr("Время счёта растёт примерно кубически при уменьшении шага сетки. К этому же шагу "
                               "привязывается мышь на холсте.",
                               "Run time grows roughly as the cube of the grid step reduction. The mouse on the "
                               "canvas snaps to the same step.")));
    layout->addWidget(domain);

    auto* freq = new QGroupBox(quz::tr("Частота", "Frequency"));
    auto* freqForm = new QFormLayout(freq);
    auto* radios = new QHBoxLayout;
    singleFreqRadio = new QRadioButton(quz::tr("Одна частота", "Single frequency"));
    singleFreqRadio->setObjectName(QStringLiteral("freqSingle"));
    // Single-frequency mode is the default.
    singleFreqRadio->setChecked(true);
    freqRangeRadio = new QRadioButton(quz::tr("Диапазон частот", "Frequency range"));
    freqRangeRadio->setObjectName(QStringLiteral("freqRange"));
    radios->addWidget(singleFreqRadio);
    radios->addWidget(freqRangeRadio);
    radios->addStretch(1);
    freqForm->addRow(radios);
    const QString ghz = quz::tr(" ГГц", " GHz");
    freqSpin = spin(4, ghz, NumberBox::smallestPositive(), 100000);
    freqSpin->setObjectName(QStringLiteral("freq"));
    freqStartSpin = spin(3, ghz, NumberBox::smallestPositive(), 100000);
    freqStartSpin->setObjectName(QStringLiteral("freqStart"));
    freqEndSpin = spin(5, ghz, NumberBox::smallestPositive(), 100000);
    freqEndSpin->setObjectName(QStringLiteral("freqEnd"));
    // A zero step is allowed here; collectFreqs turns a step of 0 or less into just the start
    // frequency.
    freqStepSpin = spin(0.1, ghz, 0, 100000);
    freqStepSpin->setObjectName(QStringLiteral("freqStep"));
    freqForm->addRow(quz::tr("Частота:", "Frequency:"), freqSpin);
    freqForm->addRow(quz::tr("От:", "From:"), freqStartSpin);
    freqForm->addRow(quz::tr("До:", "To:"), freqEndSpin);
    freqForm->addRow(quz::tr("Шаг:", "Step:"), freqStepSpin);
    freqInfoLabel = note(QString());
    freqInfoLabel->setObjectName(QStringLiteral("freqInfo"));
    freqInfoLabel->setTextFormat(Qt::RichText);
    // The "step" and "chunk" links that refreshNotes writes into this label go to onFreqLink.
    connect(freqInfoLabel, &QLabel::linkActivated, this, &MainWindow::onFreqLink);
    freqForm->addRow(QString(), freqInfoLabel);
    // The FitRow keeps the count spin beside the check box when there is room, and puts it under
    // the box when there is not.
    auto* splitRow = new FitRow;
    splitCheck = new QCheckBox(quz::tr("Разложить по нескольким заданиям", "Split into several tasks"));
    splitCheck->setObjectName(QStringLiteral("split"));
    freqsPerTaskSpin = new QSpinBox;
    freqsPerTaskSpin->setObjectName(QStringLiteral("freqsPerTask"));
    // The range 1..99 is the same one pushToForm clamps the project's value to.
    freqsPerTaskSpin->setRange(1, 99);
    freqsPerTaskSpin->setValue(10);
    freqsPerTaskSpin->setSuffix(quz::tr(" частот в задании", " frequencies per task"));
    splitRow->addWidget(splitCheck);
    splitRow->addWidget(freqsPerTaskSpin);
    splitRow->addStretch(1);
    freqForm->addRow(splitRow);
    splitInfoLabel = note(QString());
    freqForm->addRow(QString(), splitInfoLabel);
    layout->addWidget(freq);
    layout->addStretch(1);

    // freqRangeRadio is not wired. It shares a parent with singleFreqRadio, so as auto-exclusive
    // radios either choice toggles singleFreqRadio.
    for (QWidget* c : std::initializer_list<QWidget*>{taskNameEdit, kernelCombo, rulerUnitCombo, xMinSpin, xMaxSpin,
                                                      yMinSpin, yMaxSpin, deltaSpin, timeSpin, freqSpin, freqStartSpin,
                                                      freqEndSpin, freqStepSpin, freqsPerTaskSpin, singleFreqRadio,
                                                      splitCheck})
        connectToForm(c);
    return scrolled(page);
}

// A page from the runPlanPage hook is used when there is one, and its edits feed undo and refresh.
// Otherwise a read-only summary label is built, which refreshPlan fills. refreshPlan checks
// planLabel before writing to it.
QWidget* MainWindow::buildRunPlanPage()
{
    const quz::seams::Hooks& hooks = quz::seams::hooks();
    if (hooks.runPlanPage)
        runPlanPage = hooks.runPlanPage();
    if (!runPlanPage) {
        // Without the run plan editor the page shows what the task computes, read-only.
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        planLabel = new QLabel(page);
        planLabel->setObjectName(QStringLiteral("planSummary"));
        planLabel->setWordWrap(true);
        // Plain text keeps port names and variant titles from being read as markup.
        planLabel->setTextFormat(Qt::PlainText);
        planLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        layout->addWidget(planLabel);
        layout->addStretch(1);
        return page;
    }
    // A snapshot is taken before the plan page changes the project, and everything is refreshed
    // after.
    connect(runPlanPage, &quz::seams::ProjectPage::aboutToEdit, this, &MainWindow::snapshot);
    connect(runPlanPage, &quz::seams::ProjectPage::edited, this, &MainWindow::refreshAll);
    return scrolled(runPlanPage);
}

QWidget* MainWindow::buildOutputPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString ns = quz::tr(" нс", " ns");

    // The name avoids `signals`, which Qt defines as a keyword.
    auto* signals_ = new QGroupBox(quz::tr("Сигналы на портах (QORZEB)", "Port signals (QORZEB)"));
    auto* signalForm = new QFormLayout(signals_);
    signalFileEdit = new QLineEdit(QStringLiteral("signal"));
    signalFileEdit->setObjectName(QStringLiteral("signalFile"));
    signalForm->addRow(quz::tr("Имя файла:", "File name:"), signalFileEdit);
    signalForm->addRow(QString(), note(quz::tr("Расширение ядро добавит само — точку в имени не ставьте. Этот файл пишется всегда.",
                                          "The kernel adds the extension itself — do not put a dot in the name. This "
                                          "file is always written.")));
    layout->addWidget(signals_);

    auto* topo = new QGroupBox(quz::tr("Топология для Halvix", "Topology for Halvix"));
    auto* topoLayout = new QVBoxLayout(topo);
    topologyCheck = new QCheckBox(quz::tr("Выгружать топологию (файл .tt)", "Export topology (.tt file)"));
    topologyCheck->setObjectName(QStringLiteral("topology"));
    topologyCheck->setChecked(true);
    topoLayout->addWidget(topologyCheck);
    topoLayout->addWidget(note(quz::tr("Пишется один раз при инициализации и почти ничего не стоит — выключать её обычно незачем.",
                                  "Written once at initialization and costs almost nothing — there is usually no "
                                  "reason to turn it off.")));
    layout->addWidget(topo);

    auto* fields = new QGroupBox(quz::tr("Мгновенные поля для Halvix", "Instantaneous fields for Halvix"));
    auto* fieldsLayout = new QVBoxLayout(fields);
    fieldsCheck = new QCheckBox(quz::tr("Выгружать поля (файлы .ex, .ey, .hz)", "Export fields (.ex, .ey, .hz files)"));
    fieldsCheck->setObjectName(QStringLiteral("fields"));
    fieldsLayout->addWidget(fieldsCheck);
    auto* modeRow = new QHBoxLayout;
    // The mode radios are indented under the fields check box they depend on.
    modeRow->setContentsMargins(22, 0, 0, 0);
    fieldsFirstRadio = new QRadioButton(quz::tr("только на первом шаге", "only at the first step"));
    // First step only is the default. pullFromForm maps this to fields 1 and the other radio to 2.
    fieldsFirstRadio->setChecked(true);
    fieldsEveryRadio = new QRadioButton(quz::tr("на всех шагах расчёта", "at all run steps"));
    fieldsEveryRadio->setObjectName(QStringLiteral("fieldsEvery"));
    modeRow->addWidget(fieldsFirstRadio);
    modeRow->addWidget(fieldsEveryRadio);
    modeRow->addStretch(1);
    fieldsLayout->addLayout(modeRow);
    // This note is not mute; refreshNotes sets its colour for each fields mode.
    fieldsNoteLabel = note(QString(), false);
    fieldsLayout->addWidget(fieldsNoteLabel);
    layout->addWidget(fields);

    auto* smat = new QGroupBox(quz::tr("Матрица рассеяния (QORMARVO)", "Scattering matrix (QORMARVO)"));
    auto* smatForm = new QFormLayout(smat);
    sMatrixCheck = new QCheckBox(quz::tr("Снимать S-матрицу (файл .s)", "Record the S-matrix (.s file)"));
    sMatrixCheck->setObjectName(QStringLiteral("sMatrixOn"));
    sMatrixCheck->setChecked(true);
    smatForm->addRow(sMatrixCheck);
    sMatrixFileEdit = new QLineEdit(QStringLiteral("smatrix"));
    sMatrixFileEdit->setObjectName(QStringLiteral("sMatrixFile"));
    smatForm->addRow(quz::tr("Имя файла:", "File name:"), sMatrixFileEdit);
    sLimitCheck = new QCheckBox(quz::tr("Ограничить окно (вход с файлом сигнала)", "Limit the window (port with a signal file)"));
    sLimitCheck->setObjectName(QStringLiteral("sMatrixLimitWideband"));
    sLimitCheck->setToolTip(quz::tr("У входа с файлом сигнала ядро считает S-матрицу по всей полосе, и по умолчанию окно — "
                               "весь счёт, от 0 до TIME. Ограничить его стоит, когда отклик в начале счёта не нужен.",
                               "For a port with a signal file the kernel computes the S-matrix over the whole band, "
                               "and by default the window is the whole run, from 0 to TIME. Limit it when the "
                               "response at the start of the run is not needed."));
    smatForm->addRow(sLimitCheck);
    sTminSpin = spin(100, ns, 0, 1000000);
    sTminSpin->setObjectName(QStringLiteral("sTmin"));
    sTmaxSpin = spin(110, ns, 0, 1000000);
    sTmaxSpin->setObjectName(QStringLiteral("sTmax"));
    smatForm->addRow(quz::tr("Окно снятия от:", "Recording window from:"), sTminSpin);
    smatForm->addRow(quz::tr("Окно снятия до:", "Recording window to:"), sTmaxSpin);
    smatForm->addRow(QString(), note(quz::tr("Файл .s ДОПИСЫВАЕТСЯ, а не перезаписывается — удаляйте его перед прогоном.",
                                        "The .s file is APPENDED, not overwritten — delete it before the run.")));
    // updateEnabledStates uses this to show the limit row only for a file signal, after checking
    // that it is set.
    sMatrixRows.emplace(smatForm);
    layout->addWidget(smat);

    auto* pattern = new QGroupBox(quz::tr("Диаграмма направленности (QOR_WQ)", "Radiation pattern (QOR_WQ)"));
    auto* patternForm = new QFormLayout(pattern);
    patternCheck = new QCheckBox(quz::tr("Считать диаграмму направленности", "Compute the radiation pattern"));
    patternCheck->setObjectName(QStringLiteral("pattern"));
    patternForm->addRow(patternCheck);
    patternFileEdit = new QLineEdit(QStringLiteral("pattern"));
    patternFileEdit->setObjectName(QStringLiteral("patternFile"));
    patternForm->addRow(quz::tr("Имя файла:", "File name:"), patternFileEdit);
    patternTminSpin = spin(100, ns, 0, 1000000);
    patternTminSpin->setObjectName(QStringLiteral("patternTmin"));
    patternTmaxSpin = spin(110, ns, 0, 1000000);
    patternTmaxSpin->setObjectName(QStringLiteral("patternTmax"));
    patternForm->addRow(quz::tr("Окно накопления от:", "Accumulation window from:"), patternTminSpin);
    patternForm->addRow(quz::tr("Окно накопления до:", "Accumulation window to:"), patternTmaxSpin);
    QLabel* produces = note(quz::tr("Даёт файлы .AMP, .FAZ и .DAT.", "Produces .AMP, .FAZ and .DAT files."));
    // Unlike the other notes, this short line does not wrap.
    produces->setWordWrap(false);
    patternForm->addRow(QString(), produces);
    patternInfoLabel = note(QString(), false);
    patternInfoLabel->setObjectName(QStringLiteral("patternInfo"));
    // Plain text, because refreshNotes inserts the pattern file name unescaped.
    patternInfoLabel->setTextFormat(Qt::PlainText);
    patternForm->addRow(QString(), patternInfoLabel);
    layout->addWidget(pattern);

    auto* timing = new QGroupBox(quz::tr("Время расчёта", "Run time"));
    auto* timingForm = new QFormLayout(timing);
    timeKeyCheck = new QCheckBox(quz::tr("Замерить время расчёта (ключ -Time)", "Measure the run time (-Time key)"));
    timeKeyCheck->setObjectName(QStringLiteral("timeKey"));
    timingForm->addRow(timeKeyCheck);
    timingForm->addRow(QString(),
                       note(quz::tr("Ядро напишет отчёт по фазам счёта в файл <задание>.timing_*.txt рядом с заданием. В "
                               "самом задании ключа нет — он добавляется в строку запуска, поэтому файл .quz от этой "
                               "галочки не меняется.",
                               "The kernel will write a report on the run phases to <task>.timing_*.txt next to the "
                               "task. The task itself has no such key — it is added to the launch command, so the "
                               ".quz file does not change with this checkbox.")));
    layout->addWidget(timing);
    layout->addStretch(1);

    // fieldsEveryRadio is not wired. It is auto-exclusive with fieldsFirstRadio in the same group
    // box, so fieldsFirstRadio's toggled signal covers both choices.
    for (QWidget* c : std::initializer_list<QWidget*>{signalFileEdit, sMatrixFileEdit, patternFileEdit, sTminSpin,
                                                      sTmaxSpin, patternTminSpin, patternTmaxSpin, topologyCheck,
                                                      fieldsCheck, fieldsFirstRadio, sMatrixCheck, sLimitCheck,
                                                      patternCheck, timeKeyCheck})
        connectToForm(c);
    return scrolled(page);
}

void MainWindow::connectToForm(QWidget* control)
{
    const auto changed = [this, control] { formEdited(control); };
    // The first matching type picks the change signal. Every signal leads to formEdited with the
    // control, so pullFromForm runs on each keystroke, step or click.
    if (auto* n = qobject_cast<NumberBox*>(control))
        connect(n, &NumberBox::valueChanged, this, changed);
    else if (auto* i = qobject_cast<QSpinBox*>(control))
        connect(i, &QSpinBox::valueChanged, this, changed);
    else if (auto* e = qobject_cast<QLineEdit*>(control))
        connect(e, &QLineEdit::textChanged, this, changed);
    else if (auto* c = qobject_cast<QComboBox*>(control))
        connect(c, &QComboBox::currentIndexChanged, this, changed);
    else if (auto* b = qobject_cast<QAbstractButton*>(control))
        connect(b, &QAbstractButton::toggled, this, changed);
    // Spin boxes and line edits also close their typing edit on editingFinished (Enter or losing
    // focus). This is what lets the time windows be corrected.
    if (auto* s = qobject_cast<QAbstractSpinBox*>(control))
        connect(s, &QAbstractSpinBox::editingFinished, this, &MainWindow::endFormEdit);
    else if (auto* e = qobject_cast<QLineEdit*>(control))
        connect(e, &QLineEdit::editingFinished, this, &MainWindow::endFormEdit);
}

void MainWindow::formEdited(QWidget* control)
{
    // While pushToForm fills the form, the setters' signals are not edits.
    if (loadingForm)
        return;
    // A change to a new control opens a new edit: it takes an undo snapshot and keeps the project
    // as it stood before. Later keystrokes in the same control share that snapshot, so typing 25
    // is one undo step.
    if (formEditControl != control) {
        snapshot();
        formEditControl = control;
        formEditBase = project;
    }
    pullFromForm();
    // Only a field being typed into or stepped stays open for more of the same edit; a click, a
    // link or a change made by the program is an edit of its own.
    const bool typed = qobject_cast<QAbstractSpinBox*>(control) || qobject_cast<QLineEdit*>(control);
    // A typed field keeps the edit open only while it has focus. A value set by the program, such
    // as the step from onFreqLink, ends the edit at once.
    if (!typed || !control->hasFocus())
        endFormEdit();
}

void MainWindow::endFormEdit()
{
    if (!formEditControl)
        return;
    // The window check must come before formEditControl is cleared, because typingWindow reads it.
    const bool window = typingWindow(sTminSpin, sTmaxSpin) || typingWindow(patternTminSpin, patternTmaxSpin);
    formEditControl = nullptr;
    // The window typed into is put right now that its value is final.
    if (window) {
        followTimeWindow();
        refreshAll();
    }
}

bool MainWindow::typingWindow(NumberBox* from, NumberBox* to) const
{
    return formEditControl && (formEditControl == from || formEditControl == to);
}

void MainWindow::remember(QObject* control, const QVariant& shown) { shownValues.insert(control, shown); }

// Returns true when the value differs from the last one shown or remembered for this control, or
// when none is recorded, and records the new value. pullFromForm uses this to write only the
// fields that changed.
bool MainWindow::edited(QObject* control, const QVariant& now)
{
    auto it = shownValues.find(control);
    if (it != shownValues.end() && *it == now)
        return false;
    shownValues.insert(control, now);
    return true;
}

namespace {

// Packs the five frequency controls into one value, so a change to any of them is one frequency
// edit keyed under freqSpin.
QVariant freqState(bool single, double f, double a, double b, double s)
{
    return QVariantList{single, f, a, b, s};
}

}  // namespace

// Records what the form shows after pushToForm, including clamped displays, as the baseline for
// edited(). The frequency state and the project's list are kept so they can be restored when the
// form returns to this state.
void MainWindow::rememberForm()
{
    for (NumberBox* s : {xMinSpin, xMaxSpin, yMinSpin, yMaxSpin, deltaSpin, timeSpin, sTminSpin, sTmaxSpin,
                              patternTminSpin, patternTmaxSpin})
        remember(s, s->value());
    remember(kernelCombo, kernelCombo->currentIndex());
    remember(rulerUnitCombo, rulerUnitCombo->currentIndex());
    remember(freqsPerTaskSpin, freqsPerTaskSpin->value());
    remember(freqSpin, freqState(singleFreqRadio->isChecked(), freqSpin->value(), freqStartSpin->value(),
                                 freqEndSpin->value(), freqStepSpin->value()));
    pushedFreqState = shownValues.value(freqSpin);
    pushedFreqs = project.freqs;
}

void MainWindow::pullFromForm()
{
    if (loadingForm)
        return;
    // Text fields and check boxes are copied every time. Only numbers and combos are guarded by
    // edited().
    project.name = taskNameEdit->text();
    if (edited(kernelCombo, kernelCombo->currentIndex()))
        project.kernel = quz::Kernel(kernelCombo->currentData().toInt());
    if (edited(rulerUnitCombo, rulerUnitCombo->currentIndex()))
        project.lengthUnit = quz::LengthUnit(rulerUnitCombo->currentData().toInt());
    // A field the user has not changed since the form was filled leaves the project's value alone
    // (a clamped display, a list that is not an even grid).
    auto take = [this](NumberBox* s, double* field) {
        if (edited(s, s->value()))
            *field = s->value();
    };
    take(xMinSpin, &project.box.xMin);
    take(xMaxSpin, &project.box.xMax);
    take(yMinSpin, &project.box.yMin);
    take(yMaxSpin, &project.box.yMax);
    take(deltaSpin, &project.delta);
    take(timeSpin, &project.time);
    // The windows follow the run time and the frequencies from what the user had set before
    // this edit: a value passed while typing (2 on the way from 20 to 25) must not clip them.
    if (formEditControl) {
        const struct {
            NumberBox* box;
            double quz::Project::*field;
        } windows[] = {{sTminSpin, &quz::Project::sTMin},
                       {sTmaxSpin, &quz::Project::sTMax},
                       {patternTminSpin, &quz::Project::patternTMin},
                       {patternTmaxSpin, &quz::Project::patternTMax}};
        for (const auto& w : windows) {
            if (w.box == formEditControl || project.*w.field == formEditBase.*w.field)
                continue;
            project.*w.field = formEditBase.*w.field;
            const QSignalBlocker quiet(w.box);
            w.box->setValue(project.*w.field);
            remember(w.box, w.box->value());
        }
    }
    const QVariant freqs = freqState(singleFreqRadio->isChecked(), freqSpin->value(), freqStartSpin->value(),
                                     freqEndSpin->value(), freqStepSpin->value());
    // Returning to the filled-in state restores the task's own list, which may be uneven. Any
    // other state builds a regular grid and notes whether it was cut.
    if (edited(freqSpin, freqs)) {
        bool cut = false;
        // Back where the form was filled: the list as the task had it, not a regular grid like it.
        project.freqs = freqs == pushedFreqState ? pushedFreqs : collectFreqs(&cut);
        freqCut = cut;
    }
    project.split = splitCheck->isChecked();
    if (edited(freqsPerTaskSpin, freqsPerTaskSpin->value()))
        project.freqsPerTask = freqsPerTaskSpin->value();
    project.outFile = signalFileEdit->text();
    project.topology = topologyCheck->isChecked();
    // 0 is off, 1 is the first step only, 2 is every step.
    project.fields = !fieldsCheck->isChecked() ? 0 : fieldsEveryRadio->isChecked() ? 2 : 1;
    project.sMatrix = sMatrixCheck->isChecked();
    project.sFile = sMatrixFileEdit->text();
    take(sTminSpin, &project.sTMin);
    take(sTmaxSpin, &project.sTMax);
    project.sWindowAlways = sLimitCheck->isChecked();
    project.pattern = patternCheck->isChecked();
    project.patternFile = patternFileEdit->text();
    take(patternTminSpin, &project.patternTMin);
    take(patternTmaxSpin, &project.patternTMax);
    project.timeReport = timeKeyCheck->isChecked();
    // The windows follow the run time only after time and windows have both been taken. Enabled
    // states and the views come after that.
    followTimeWindow();
    updateEnabledStates();
    refreshAll();
}

void MainWindow::pushToForm()
{
    // The project is replaced: whatever form edit was open belongs to the one before.
    formEditControl = nullptr;
    // Blocks formEdited and pullFromForm while the setters below fire their change signals.
    loadingForm = true;
    taskNameEdit->setText(project.name);
    kernelCombo->setCurrentIndex(kernelCombo->findData(int(project.kernel)));
    rulerUnitCombo->setCurrentIndex(rulerUnitCombo->findData(int(project.lengthUnit)));
    xMinSpin->setValue(project.box.xMin);
    xMaxSpin->setValue(project.box.xMax);
    yMinSpin->setValue(project.box.yMin);
    yMaxSpin->setValue(project.box.yMax);
    deltaSpin->setValue(project.delta);
    timeSpin->setValue(project.time);
    // With an empty list, single mode is chosen and freqSpin keeps whatever it showed.
    const int n = project.freqs.size();
    if (n < 2) {
        singleFreqRadio->setChecked(true);
        if (n == 1)
            freqSpin->setValue(project.freqs.first());
    } else {
        freqRangeRadio->setChecked(true);
        freqStartSpin->setValue(project.freqs.first());
        freqEndSpin->setValue(project.freqs.last());
        // The step shown is the mean spacing: 21 points from 3 to 5 give 0.1. A step of 0 or less
        // leaves the step spin as it was.
        const double step = (project.freqs.last() - project.freqs.first()) / (n - 1);
        if (step > 0)
            freqStepSpin->setValue(step);
    }
    splitCheck->setChecked(project.split);
    // The project's count is clamped to the spin's range so it can be shown.
    freqsPerTaskSpin->setValue(std::clamp(project.freqsPerTask, 1, 99));
    signalFileEdit->setText(project.outFile);
    topologyCheck->setChecked(project.topology);
    fieldsCheck->setChecked(project.fields != 0);
    // Both radios are set explicitly so that the mode shown matches fields.
    fieldsEveryRadio->setChecked(project.fields == 2);
    fieldsFirstRadio->setChecked(project.fields != 2);
    sMatrixCheck->setChecked(project.sMatrix);
    sMatrixFileEdit->setText(project.sFile);
    sTminSpin->setValue(project.sTMin);
    sTmaxSpin->setValue(project.sTMax);
    sLimitCheck->setChecked(project.sWindowAlways);
    patternCheck->setChecked(project.pattern);
    patternFileEdit->setText(project.patternFile);
    patternTminSpin->setValue(project.patternTMin);
    patternTmaxSpin->setValue(project.patternTMax);
    timeKeyCheck->setChecked(project.timeReport);
    // The remembered values are taken while loadingForm is still set, after every control shows
    // the project.
    rememberForm();
    // The list came from the project, not from a grid that was cut.
    freqCut = false;
    loadingForm = false;
    updateEnabledStates();
}

// With a step of 0 or less, or a start past the end, only the start is returned. Otherwise the
// list is a grid from a with half a step of tolerance at b; a=3, b=5, s=0.5 gives 3, 3.5, 4, 4.5,
// 5. It stops at kMaxRangeFreqs and sets *cut. cut may be null.
QList<double> MainWindow::collectFreqs(bool* cut) const
{
    if (cut)
        *cut = false;
    if (singleFreqRadio->isChecked())
        return {freqSpin->value()};
    const double a = freqStartSpin->value(), b = freqEndSpin->value(), s = freqStepSpin->value();
    if (s <= 0 || a > b)
        return {a};
    QList<double> list;
    const double limit = b + s / 2;
    for (double f = a; f <= limit; f += s) {
        if (list.size() == kMaxRangeFreqs) {
            if (cut)
                *cut = true;
            break;
        }
        list << f;
    }
    return list;
}

double MainWindow::stepForMaxFreqs() const
{
    const double a = freqStartSpin->value(), b = freqEndSpin->value();
    // The first guess is (b−a)/98 rounded up to 0.001 and at least 0.001. Then the step grows by
    // 0.001 until at most 99 frequencies fit. For a=3, b=5 the guess is 0.021, which gives 96
    // frequencies and is returned at once.
    double s = std::max(0.001, std::ceil((b - a) / 98 * 1000) / 1000);
    for (;;) {
        const double limit = s * 0.5 + b;
        // When the end lies more than half a step below the start, the guess is returned as it is.
        if (limit < a)
            return s;
        // Counting is capped at 100, which is enough to tell whether the count exceeds 99.
        if (countRange(a, b, s, 100) <= 99)
            return s;
        s += 0.001;
    }
}

void MainWindow::onFreqLink(const QString& link)
{
    // Setting the step spin goes through formEdited like any change. Since the spin does not have
    // focus, the edit closes at once.
    if (link == QLatin1String("step"))
        freqStepSpin->setValue(stepForMaxFreqs());
    else if (link == QLatin1String("chunk"))
        splitCheck->setChecked(true);
}

void MainWindow::followTimeWindow()
{
    const double T = project.time;
    if (T <= 0)
        return;
    // The margin is a quarter of the run time, but at least 3. T=115 gives the window 86.25–115;
    // T=2 gives 0–2, since the start cannot go below zero.
    const double margin = std::max(0.25 * T, 3.0);
    const double start = T - margin > 0 ? T - margin : 0;
    // Spins are set with signals blocked and remembered, so pullFromForm does not mistake them for
    // user edits.
    auto setSpin = [this](NumberBox* s, double v) {
        const bool old = s->blockSignals(true);
        s->setValue(v);
        s->blockSignals(old);
        remember(s, s->value());
    };
    // A window being typed into is left to the user until the value is confirmed.
    const bool typingS = typingWindow(sTminSpin, sTmaxSpin);
    const bool typingPattern = typingWindow(patternTminSpin, patternTmaxSpin);
    // A window is kept only if it is non-empty and ends within the run. Otherwise it is reset to
    // the last part of the run.
    if (!typingS && !(T >= project.sTMax && project.sTMax > project.sTMin)) {
        project.sTMin = start;
        project.sTMax = T;
        setSpin(sTminSpin, start);
        setSpin(sTmaxSpin, T);
    }
    // Typing in the pattern window skips both its reset and the safe-end check below. Typing in
    // the S-matrix window skips only that window's reset.
    if (typingPattern)
        return;
    if (!(T >= project.patternTMax && project.patternTMax > project.patternTMin)) {
        project.patternTMin = start;
        project.patternTMax = T;
        setSpin(patternTminSpin, start);
        setSpin(patternTmaxSpin, T);
    }
    // When the pattern is on and quz::patternWindowCloses rejects the window, the end moves to
    // quz::patternWindowSafeEnd. This happens only if that end is still after the start.
    if (project.pattern && !quz::patternWindowCloses(project, project.patternTMin, project.patternTMax)) {
        const double e = quz::patternWindowSafeEnd(project, project.patternTMin, project.patternTMax);
        if (e > project.patternTMin) {
            project.patternTMax = e;
            setSpin(patternTmaxSpin, e);
        }
    }
}

void MainWindow::updateEnabledStates()
{
    const bool single = singleFreqRadio->isChecked();
    freqSpin->setEnabled(single);
    freqStartSpin->setEnabled(!single);
    freqEndSpin->setEnabled(!single);
    freqStepSpin->setEnabled(!single);
    fieldsFirstRadio->setEnabled(fieldsCheck->isChecked());
    fieldsEveryRadio->setEnabled(fieldsCheck->isChecked());
    // The limit check is shown only when the project has a file signal.
    const bool fileSignal = quz::hasFileSignal(project);
    if (sMatrixRows)
        sMatrixRows->setVisible(sLimitCheck, fileSignal);
    sLimitCheck->setEnabled(sMatrixCheck->isChecked());
    sMatrixFileEdit->setEnabled(sMatrixCheck->isChecked());
    // The S-matrix window is editable only with the S-matrix on, and then either without a file
    // signal or with the limit checked.
    const bool window = sMatrixCheck->isChecked() && (!fileSignal || sLimitCheck->isChecked());
    sTminSpin->setEnabled(window);
    sTmaxSpin->setEnabled(window);
    for (QWidget* w : std::initializer_list<QWidget*>{patternFileEdit, patternTminSpin, patternTmaxSpin})
        w->setEnabled(patternCheck->isChecked());
}

void MainWindow::refreshPlan()
{
    // planLabel is built only when no run plan page came from the hook.
    if (!planLabel)
        return;
    QStringList lines;
    QStringList active;
    for (const quz::Port& port : project.ports)
        if (port.active || project.excitation.contains(port.id))
            active << port.name;
    lines << quz::tr("Возбуждаемые порты: %1", "Excited ports: %1")
                 .arg(active.isEmpty() ? quz::tr("нет", "none") : active.join(QStringLiteral(", ")));
    lines << quz::tr("Вариантов геометрии: %1", "Geometry variants: %1").arg(project.variants.size());
    for (const quz::Variant& v : project.variants)
        lines << QStringLiteral("  • %1").arg(v.title);
    lines << (project.sweep ? quz::tr("Поворот по шагам: углов %1", "Rotation sweep: %1 angles").arg(project.sweepAngles.size())
                            : quz::tr("Поворота по шагам нет", "No rotation sweep"));
    lines << quz::tr("Шагов расчёта: %1", "Run steps: %1").arg(project.stepCount());
    planLabel->setText(lines.join(QLatin1Char('\n')));
}

void MainWindow::refreshNotes()
{
    refreshPlan();
    // Three cases follow. Over 99 frequencies in one part is a warning with links. Fewer than 2
    // means a single file with splitting disabled. Otherwise the note counts points and steps, and
    // the split note describes the parts.
    const int n = project.freqs.size();
    const int parts = project.chunkCount();
    // Escaped because freqInfoLabel shows rich text.
    const QString name = project.name.toHtmlEscaped();
    // Only some branches set a colour, so it is cleared first to keep one branch's colour from
    // lingering into another.
    freqInfoLabel->setStyleSheet(QString());
    // The links' targets are onFreqLink. The offered step is the one stepForMaxFreqs would set,
    // formatted compactly.
    if (n > 99 && parts == 1) {
        QString text = quz::tr("<b>Частот %1 — в одно задание больше %2 нельзя</b>: столько не берёт ни файл .s, ни "
                          "диаграмма направленности, ни постобработка. <a href=\"step\">Взять шаг %3 ГГц</a> или "
                          "<a href=\"chunk\">разложить по нескольким заданиям</a>.",
                          "<b>%1 frequencies — no more than %2 fit into one task</b>: neither the .s file, nor the "
                          "radiation pattern, nor post-processing can take more. <a href=\"step\">Take step %3 "
                          "GHz</a> or <a href=\"chunk\">split into several tasks</a>.")
                           .arg(n)
                           .arg(99)
                           .arg(quz::formatCompact(stepForMaxFreqs()));
        if (freqCut)
            text += quz::tr(" Диапазон обрезан на первых %1 частотах.", " The range is cut at its first %1 frequencies.")
                        .arg(kMaxRangeFreqs);
        freqInfoLabel->setText(text);
        freqInfoLabel->setStyleSheet(QStringLiteral("color:#ff6b6b;"));
        splitCheck->setEnabled(true);
        freqsPerTaskSpin->setEnabled(splitCheck->isChecked());
        splitInfoLabel->clear();
    } else if (n < 2) {
        freqInfoLabel->setText(quz::tr("Одна частота — один обычный файл %1.quz без макросов.",
                                  "Single frequency — one ordinary file %1.quz without macros.")
                                   .arg(name));
        splitCheck->setEnabled(false);
        freqsPerTaskSpin->setEnabled(false);
        splitInfoLabel->clear();
    } else {
        QString text = quz::tr("%1 точек, шагов расчёта %2. Получите ДВА файла: %3.quz и %3_step.h — шаг описан в них один "
                          "раз, поэтому рассинхронизировать частоты нечем. Оба класть в одну папку.",
                          "%1 points, %2 run steps. You get TWO files: %3.quz and %3_step.h — the step is described "
                          "in them once, so the frequencies cannot get out of sync. Put both into the same folder.")
                           .arg(n)
                           .arg(project.stepCount())
                           .arg(name);
        // A cut range gets its own colour here; otherwise the colour cleared above stays.
        if (freqCut) {
            text += quz::tr(" Диапазон обрезан на первых %1 частотах.", " The range is cut at its first %1 frequencies.")
                        .arg(kMaxRangeFreqs);
            freqInfoLabel->setStyleSheet(QStringLiteral("color:#e3b341;"));
        }
        freqInfoLabel->setText(text);
        splitCheck->setEnabled(true);
        freqsPerTaskSpin->setEnabled(splitCheck->isChecked());
        splitInfoLabel->setStyleSheet(QStringLiteral("color:#6c7d97;"));
        // With several parts, the task and frequency counts are declined by quz::plural in the
        // current language.
        if (parts > 1)
            splitInfoLabel->setText(
                quz::tr("Выйдет %1: %2_001.quz и далее, по %3 в каждом, плюс пакетные файлы %2_run.bat и %2_run.sh для "
                   "прогона всей пачки. У каждого задания свой .s: мешать точки разных файлов нельзя, да и считать их "
                   "можно одновременно.",
                   "This gives %1: %2_001.quz and onward, %3 each, plus batch files %2_run.bat and %2_run.sh to run "
                   "the whole set. Each task has its own .s: points of different files must not be mixed, and they "
                   "can also be run simultaneously.")
                    .arg(quz::english() ? quz::plural(parts, QStringLiteral("task"), QStringLiteral("tasks"),
                                                      QStringLiteral("tasks"))
                                        : quz::plural(parts, QStringLiteral("задание"), QStringLiteral("задания"),
                                                      QStringLiteral("заданий")),
                         project.name,
                         quz::english() ? quz::plural(project.freqsPerTask, QStringLiteral("frequency"),
                                                      QStringLiteral("frequencies"), QStringLiteral("frequencies"))
                                        : quz::plural(project.freqsPerTask, QStringLiteral("частоте"),
                                                      QStringLiteral("частоты"), QStringLiteral("частот"))));
        else
            splitInfoLabel->setText(quz::tr("Все %1 точек посчитает одно задание за один запуск.",
                                       "All %1 points are computed by one task in a single run.")
                                        .arg(n));
    }

    if (!project.pattern) {
        patternInfoLabel->clear();
    } else {
        const quz::RamEstimate e = quz::ramEstimate(project, 0);
        const double total = e.gridBytes + e.patternBytes;
        QString text;
        // Below two slots, the note gives the memory estimate only. From two up, it explains that
        // the pattern is accumulated on each frequency the file signal carries.
        if (e.slots < 2) {
            text = quz::tr("Памяти понадобится около %1: сетка %2, накопление ДН %3.",
                      "About %1 of memory will be needed: grid %2, pattern accumulation %3.")
                       .arg(quz::formatBytes(total), quz::formatBytes(e.gridBytes), quz::formatBytes(e.patternBytes));
        } else {
            text = quz::tr("Сигнал из файла несёт %1 — диаграмма копится на каждой сразу, по краю области, и выйдет файлом "
                      "%2_<МГц>MHz.DAT на частоту. Памяти понадобится около %3: сетка %4, накопление ДН %5.",
                      "The signal from the file carries %1 — the pattern is accumulated on all of them at once, along "
                      "the domain edge, and comes out as a file %2_<MHz>MHz.DAT per frequency. About %3 of memory "
                      "will be needed: grid %4, pattern accumulation %5.")
                       .arg(quz::english() ? quz::plural(e.slots, QStringLiteral("frequency"),
                                                         QStringLiteral("frequencies"), QStringLiteral("frequencies"))
                                           : quz::plural(e.slots, QStringLiteral("частоту"), QStringLiteral("частоты"),
                                                         QStringLiteral("частот")),
                            project.patternFile, quz::formatBytes(total), quz::formatBytes(e.gridBytes),
                            quz::formatBytes(e.patternBytes));
            // Tones past 99 are reported as dropped, and that turns the note's colour to the
            // warning one below.
            if (e.tones > 99)
                text += quz::tr(" Тонов в сигнале %1, а пакет берёт не больше %2: диаграммы будут по первым %2, остальные "
                           "отброшены.",
                           " The signal has %1 tones, but the package takes no more than %2: patterns will be for the "
                           "first %2, the rest are dropped.")
                            .arg(e.tones)
                            .arg(99);
        }
        // 2147483648 bytes is 2^31, the 2 GB the note speaks of.
        const bool big = total >= 2147483648.0;
        if (big)
            text += quz::tr(" Это больше 2 ГБ: 32-разрядное ядро столько не возьмёт, и на машине должно быть свободно не "
                       "меньше.",
                       " This is more than 2 GB: a 32-bit kernel cannot take that much, and the machine must have at "
                       "least as much free.");
        patternInfoLabel->setText(text);
        patternInfoLabel->setStyleSheet(big || e.tones > 99 ? QStringLiteral("color:#e3b341;")
                                                            : QStringLiteral("color:#6c7d97;"));
    }

    // Each fields mode gets its note and colour; a value other than 0, 1 or 2 leaves the note as
    // it was.
    if (project.fields == 0) {
        fieldsNoteLabel->setText(quz::tr("Быстро. Смотреть поля в Halvix будет нечем.", "Fast. There will be nothing to view in Halvix."));
        fieldsNoteLabel->setStyleSheet(QStringLiteral("color:#6c7d97;"));
    } else if (project.fields == 1) {
        fieldsNoteLabel->setText(quz::tr("Разумный выбор для диапазона: первый шаг запишется отдельно, остальные пойдут быстро.",
                                    "A sensible choice for a range: the first step is written separately, the rest run fast."));
        fieldsNoteLabel->setStyleSheet(QStringLiteral("color:#6c7d97;"));
    } else if (project.fields == 2) {
        fieldsNoteLabel->setText(quz::tr("Очень долго: ядро переписывает всю сетку на каждом такте счёта.",
                                    "Very slow: the kernel rewrites the whole grid at every time step."));
        fieldsNoteLabel->setStyleSheet(QStringLiteral("color:#e3b341;"));
    }
}
