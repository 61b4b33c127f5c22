// The check page: what the task will compute, the memory it needs and the task text itself.
#include "main_window.h"

#include "dtheme.h"
#include "emit.h"
#include "fit_panes.h"
#include "geometry.h"
#include "memory_chart.h"
#include "numberformat.h"
#include "ramestimate.h"
#include "sigfile.h"
#include "validate.h"
#include "waveform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#undef slots  // the estimate's member, not Qt's keyword


namespace {

// Labels for the four rectangle sides, listed in index order 0–3. The side listing below pairs
// each label with s.edges[e] at the same index.
const char* const names[4] = {"низ", "право", "верх", "лево"};
const char* const namesEn[4] = {"bottom", "right", "top", "left"};

// A number with the digits the task file gives it.
QString g(double v) { return quz::formatCompact(v); }

// Picks a word form by count. Russian has three forms; English has two, so the plural form is
// passed for both the second and the third slot.
QString plural(int n, const char* ru1, const char* ru2, const char* ru5, const char* en1, const char* en2)
{
    return quz::english() ? quz::plural(n, QString::fromUtf8(en1), QString::fromUtf8(en2), QString::fromUtf8(en2))
                          : quz::plural(n, QString::fromUtf8(ru1), QString::fromUtf8(ru2), QString::fromUtf8(ru5));
}

}  // namespace

// Lists only the plasma quantities that are switched on, joined by commas. For N, B and Y, a
// non-empty file name replaces the number; σ is always shown as a number. With nothing switched
// on, the result is empty.
QString plasmaFull(const quz::Plasma& pl)
{
    QStringList parts;
    if (pl.nOn)
        parts << (!pl.nFile.isEmpty() ? quz::tr("N из файла %1", "N from file %1").arg(pl.nFile)
                                      : quz::tr("N = %1 м^-3", "N = %1 m^-3").arg(g(pl.n)));
    if (pl.bOn)
        parts << (!pl.bFile.isEmpty() ? quz::tr("B из файла %1", "B from file %1").arg(pl.bFile)
                                      : quz::tr("B = %1 Тл", "B = %1 T").arg(g(pl.b)));
    if (pl.sigmaOn)
        parts << quz::tr("σ = %1 См/м", "σ = %1 S/m").arg(g(pl.sigma));
    if (pl.yOn)
        parts << (!pl.yFile.isEmpty() ? quz::tr("Y из файла %1", "Y from file %1").arg(pl.yFile)
                                      : QStringLiteral("Y = %1").arg(g(pl.y)));
    return parts.join(QStringLiteral(", "));
}

// Builds the check page and stores its widgets in members: summaryText, memoryDonut, memoryStatus,
// previewText and generateButton. refreshSummary and updateMemoryChart test these members and
// return early when the page has not been built yet. The page is a scrolling splitter (summary and
// memory on the left, task file on the right) above a row of buttons.
QWidget* MainWindow::buildSummaryPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* leftPane = new QWidget;
    auto* left = new QVBoxLayout(leftPane);
    left->setContentsMargins(0, 0, 0, 0);
    auto dim = [](const QString& text) {
        auto* l = new QLabel(text);
        l->setProperty("dim", true);
        return l;
    };
    left->addWidget(dim(quz::tr("Что будет посчитано", "What will be computed")));
    summaryText = new QPlainTextEdit;
    summaryText->setObjectName(QStringLiteral("summaryText"));
    summaryText->setReadOnly(true);
    left->addWidget(summaryText, 1);
    left->addWidget(dim(quz::tr("Память на этом компьютере", "Memory on this computer")));
    memoryDonut = new MemoryDonut;
    left->addWidget(memoryDonut);
    memoryStatus = new QLabel;
    memoryStatus->setObjectName(QStringLiteral("memoryStatus"));
    memoryStatus->setWordWrap(true);
    // Plain text, so a verdict string is never read as rich-text markup.
    memoryStatus->setTextFormat(Qt::PlainText);
    left->addWidget(memoryStatus);
    // The summary with the memory chart beside the task file, or above it on a narrow page,
    // where the page scrolls and both texts keep a readable height. The chart's legend needs the
    // chart's own minimum width beside the ring.
    const int chartMin = std::max(260, memoryDonut->minimumSizeHint().width());
    leftPane->setMinimumWidth(chartMin);
    // Both size pairs repeat the panes' minimum widths, chartMin on the left and 260 on the right.
    auto* split = new FitSplitter({chartMin, 260}, {chartMin, 260});
    // The splitter sits in a scroll area, so a narrow page scrolls vertically instead of squeezing
    // the texts.
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll, 1);
    split->addWidget(leftPane);

    auto* rightPane = new QWidget;
    rightPane->setMinimumWidth(260);
    auto* right = new QVBoxLayout(rightPane);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(dim(quz::tr("Файл задания", "Task file")));
    previewText = new QPlainTextEdit;
    previewText->setObjectName(QStringLiteral("previewText"));
    previewText->setReadOnly(true);
    // Families are tried in list order; if neither is installed, Qt substitutes its default font
    // at point size 9.
    QFont mono;
    mono.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("Consolas")});
    mono.setPointSize(9);
    previewText->setFont(mono);
    // No wrapping keeps each task-file line on one screen line, so lines read as they will appear
    // in the file.
    previewText->setLineWrapMode(QPlainTextEdit::NoWrap);
    right->addWidget(previewText, 1);
    split->addWidget(rightPane);
    // Index 1 is the right pane, so extra width goes to the task file text.
    split->setStretchFactor(1, 1);
    // When stacked, the summary keeps at least 10 lines of height and the task file at least 16.
    // With a 15 px line spacing that is 150 px and 240 px. Side by side, both minimums drop to 0
    // and the texts follow the page height.
    split->onArrange = [this](bool sideBySide) {
        const int line = summaryText->fontMetrics().lineSpacing();
        summaryText->setMinimumHeight(sideBySide ? 0 : 10 * line);
        previewText->setMinimumHeight(sideBySide ? 0 : 16 * previewText->fontMetrics().lineSpacing());
    };
    scroll->setWidget(split);
    // The scroll area's minimum width is the splitter's minimum plus a vertical scroll bar.
    // Combined with the horizontal bar switched off, content is never cut off sideways.
    scroll->setMinimumWidth(split->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());

    auto* buttons = new QHBoxLayout;
    // The "Save as sample" button exists only when the seams provide saveUserSample.
    if (quz::seams::hooks().saveUserSample) {
        auto* sample = new QPushButton(quz::tr("Сохранить как образец…", "Save as sample…"));
        sample->setObjectName(QStringLiteral("saveAsSample"));
        sample->setMinimumHeight(38);
        sample->setToolTip(quz::tr("Положить задание в библиотеку образцов, раздел «Мои образцы»: потом его можно взять "
                              "оттуда, как встроенный образец",
                              "Put the task into the sample library, section «My samples»: later it can be taken "
                              "from there like a built-in sample"));
        connect(sample, &QPushButton::clicked, this, &MainWindow::onSaveAsSample);
        buttons->addWidget(sample, 0);
    }
    generateButton = new QPushButton(quz::tr("Создать файл задания", "Create task file"));
    generateButton->setObjectName(QStringLiteral("btnGenerate"));
    generateButton->setProperty("accent", true);
    generateButton->setMinimumHeight(38);
    connect(generateButton, &QPushButton::clicked, this, &MainWindow::onGenerate);
    // The generate button's stretch of 1 fills the rest of the row; the sample button keeps its
    // natural width.
    buttons->addWidget(generateButton, 1);
    layout->addLayout(buttons);

    // Every 3 seconds the memory chart is refreshed, but only while the donut is visible. The
    // timer is parented to the window and runs for its lifetime.
    summaryTimer = new QTimer(this);
    summaryTimer->setInterval(3000);
    connect(summaryTimer, &QTimer::timeout, this, [this] {
        if (memoryDonut && memoryDonut->isVisible())
            updateMemoryChart();
    });
    summaryTimer->start();
    return page;
}

// Queries system memory and feeds it, with the task's memory estimate, to the donut chart and the
// status label. The system's share is total minus available: with 16 GB total and 10 GB available,
// usedBySystem is 6 GB. The verdict is judged on grid plus pattern bytes, and its colour is
// applied as a style sheet.
void MainWindow::updateMemoryChart()
{
    if (!memoryDonut)
        return;
    const sysmem::Info s = sysmem::query();
    // The estimate receives the available bytes only when the query knew them; otherwise it gets
    // 0.
    const quz::RamEstimate e = quz::ramEstimate(project, s.known ? s.available : 0);
    MemoryDonut::Data d;
    d.known = s.known;
    d.total = s.total;
    d.usedBySystem = s.total - s.available;
    d.grid = e.gridBytes;
    d.pattern = e.patternBytes;
    d.patternOn = e.pattern;
    d.contourMode = e.contour;
    d.tones = e.slots;
    memoryDonut->setData(d);
    const MemoryVerdict v = memoryVerdict(s, e.gridBytes + e.patternBytes);
    memoryStatus->setText(v.text);
    memoryStatus->setStyleSheet(QStringLiteral("color:%1;").arg(v.color));
}

// Rewrites the summary text and the task-file preview from the current project, returning early if
// the page was never built. The memory chart is updated first. The diagnostics' warnings are
// appended to the summary, while any errors replace the preview with a prompt to fix them.
void MainWindow::refreshSummary()
{
    if (!summaryText)
        return;
    updateMemoryChart();
    const quz::Diagnostics d = checkOnThisMachine(project);
    const quz::Project& p = project;
    QString out;
    // Every call adds one line; an empty QString adds a blank separator line.
    auto line = [&out](const QString& text) { out += text + QLatin1Char('\n'); };

    line(quz::tr("ЗАДАНИЕ: %1.quz", "TASK: %1.quz").arg(p.name));
    line(quz::tr("Ядро: %1", "Kernel: %1")
             .arg(p.kernel == quz::X ? quz::tr("%1 (X-мода, с плазмой)", "%1 (X-mode, with plasma)").arg(quz::kernelProgram(p.kernel))
                                     : quz::tr("%1 (H-мода)", "%1 (H-mode)").arg(quz::kernelProgram(p.kernel))));
    // The file type is chosen in this order: a rotation sweep (with shapes and angles), then a
    // single macro task, then a single ordinary task. Two or more chunks with no sweep make a
    // pipeline.
    const int parts = p.chunkCount();
    if (p.sweep && !p.sweepShapes.isEmpty() && !p.sweepAngles.isEmpty()) {
        line(quz::tr("Вид файла: макро-версия (%1.quz + %1_step.h) — объект поворачивается по шагам. Шаг с объектом описан "
                "ОДИН раз, углов %2%3",
                "File type: macro version (%1.quz + %1_step.h) — the object is rotated step by step. The step with the "
                "object is described ONCE, angles %2%3")
                 .arg(p.name, QString::number(p.sweepAngles.size()),
                      p.sweepReference ? quz::tr(" + опорный шаг без объекта", " + a reference step without the object")
                                       : QString()));
        // The pivot is printed with two decimals. The "object center" note is added when the pivot
        // is placed automatically.
        const QPointF pivot = quz::sweepPivot(p);
        line(quz::tr("ПОВОРОТ: %1...%2 град., ось (%3; %4) мм%5", "ROTATION: %1...%2 deg., axis (%3; %4) mm%5")
                 .arg(g(p.sweepAngles.first()), g(p.sweepAngles.last()), QString::number(pivot.x(), 'f', 2),
                      QString::number(pivot.y(), 'f', 2),
                      p.pivotAuto ? quz::tr(" — центр объекта", " — object center") : QString()));
    } else if (parts < 2 && quz::needsMacro(p)) {
        line(quz::tr("Вид файла: макро-версия (%1.quz + %1_step.h) — частот больше одной. Шаг описан ОДИН раз, строк "
                "вызова %2",
                "File type: macro version (%1.quz + %1_step.h) — more than one frequency. The step is described ONCE, "
                "call lines %2")
                 .arg(p.name, QString::number(p.stepCount())));
    } else if (parts < 2) {
        line(quz::tr("Вид файла: обычный, один #STEP — макрос при одной частоте ничего не экономит",
                "File type: ordinary, one #STEP — a macro saves nothing for a single frequency"));
    } else {
        // The chunks are emitted here only to name the first and last task files; an empty list
        // leaves both names blank.
        const QList<quz::TaskChunk> chunks = quz::emitChunks(p);
        // %5 occurs twice, so both script names take p.name.
        line(quz::tr("Вид файла: КОНВЕЙЕР — %1, по %2 частот в каждом. Первое: %3.quz, последнее: %4.quz; плюс %5_run.bat "
                "и %5_run.sh для прогона пачкой",
                "File type: PIPELINE — %1, %2 frequencies each. First: %3.quz, last: %4.quz; plus %5_run.bat and "
                "%5_run.sh to run as a batch")
                 .arg(plural(chunks.size(), "задание", "задания", "заданий", "task", "tasks"))
                 .arg(p.freqsPerTask)
                 .arg(chunks.isEmpty() ? QString() : chunks.first().name, chunks.isEmpty() ? QString() : chunks.last().name,
                      p.name));
    }
    line(QString());
    line(quz::tr("ОБЛАСТЬ: X %1...%2 мм,  Y %3...%4 мм", "DOMAIN: X %1...%2 mm,  Y %3...%4 mm")
             .arg(g(p.box.xMin), g(p.box.xMax), g(p.box.yMin), g(p.box.yMax)));
    line(quz::tr("Шаг сетки: %1 мм    Время счёта: %2 нс", "Grid step: %1 mm    Run time: %2 ns").arg(g(p.delta), g(p.time)));
    line(QString());
    // One frequency prints a single value; more print the first-to-last range with a point count.
    // An empty list prints no frequency line.
    if (p.freqs.size() == 1)
        line(quz::tr("ЧАСТОТА: %1 ГГц", "FREQUENCY: %1 GHz").arg(g(p.freqs.first())));
    else if (p.freqs.size() > 1)
        line(quz::tr("ЧАСТОТЫ: %1...%2 ГГц, %3 точек", "FREQUENCIES: %1...%2 GHz, %3 points")
                 .arg(g(p.freqs.first()), g(p.freqs.last()))
                 .arg(p.freqs.size()));
    line(QString());
    line(quz::tr("ГЕОМЕТРИЯ (%1):", "GEOMETRY (%1):").arg(p.shapes.size()));
    // Medium is chosen in this order: any plasma flag; then an eps file (only if enabled, from
    // file and with a non-blank name); then an eps formula; then a dielectric; else the material's
    // contour. For a dielectric with eps 4, the increment shown is 3.
    for (const quz::Shape& s : p.shapes) {
        QString kind;
        switch (s.kind) {
        case quz::Rect:
            kind = quz::tr("прямоугольник", "rectangle");
            break;
        case quz::Circle:
            kind = quz::tr("круг/сектор", "circle/sector");
            break;
        case quz::Polygon:
            kind = quz::tr("контур, вершин %1", "polygon, %1 vertices").arg(s.points.size());
            break;
        case quz::Polyline:
            kind = quz::tr("линия, точек %1", "line, %1 points").arg(s.points.size());
            break;
        }
        const quz::Plasma& pl = s.plasma;
        QString medium;
        if (pl.nOn || pl.bOn || pl.yOn || pl.sigmaOn)
            medium = quz::tr("плазма — %1", "plasma — %1").arg(plasmaFull(pl));
        else if (s.epsProfile.on && s.epsProfile.fromFile && !s.epsProfile.file.trimmed().isEmpty())
            medium = quz::tr("распределение eps из файла %1.eps", "eps distribution from file %1.eps").arg(quz::epsProfileFile(s));
        else if (s.hasEpsProfile())
            medium = quz::tr("eps по формуле: %1", "eps by formula: %1").arg(s.epsProfile.formula);
        else if (s.material == quz::Dielectric)
            medium = quz::tr("диэлектрик, eps = %1 (в файл уйдёт добавка %2)", "dielectric, eps = %1 (the file gets the increment %2)")
                         .arg(g(s.eps), g(s.eps - 1));
        else
            medium = quz::tr("%1 (контур)", "%1 (contour)").arg(quz::materialName(s.material));
        line(QStringLiteral("  [%1] %2 — %3, %4").arg(s.id).arg(s.name, kind, medium));
        // A rectangle whose sides differ lists every side, showing "none" for an absent side. It
        // also notes that the sides will be written as separate blocks.
        if (s.kind == quz::Rect && !s.hasUniformEdges()) {
            QStringList edges;
            for (int e = 0; e < 4; ++e)
                edges << QStringLiteral("%1: %2").arg(quz::tr(names[e], namesEn[e]),
                                                      s.edges[e].present ? quz::materialName(s.edgeMaterial(e))
                                                                         : quz::tr("нет", "none"));
            line(quz::tr("       стороны — %1", "       sides — %1").arg(edges.join(QStringLiteral(", "))));
            line(quz::tr("       (запишется отдельными блоками: одним RECT_STAT разные стороны не выразить)",
                    "       (will be written as separate blocks: different sides cannot be expressed by one RECT_STAT)"));
        }
    }
    line(QString());
    line(quz::tr("ПОРТЫ (%1):", "PORTS (%1):").arg(p.ports.size()));
    // Signal source 1 means an incident wave from a .sig file. Otherwise signal.kind 0, 1 and 2
    // give continuous, Gaussian and rectangular excitation. Any other kind leaves the excitation
    // line blank apart from its indent.
    for (const quz::Port& port : p.ports) {
        QString side;
        switch (port.side) {
        case quz::Left:
            side = quz::tr("левая", "left");
            break;
        case quz::Right:
            side = quz::tr("правая", "right");
            break;
        case quz::Top:
            side = quz::tr("верхняя", "top");
            break;
        case quz::Bottom:
            side = quz::tr("нижняя", "bottom");
            break;
        }
        line(quz::tr("  [%1] %2 — %3 граница, апертура %4...%5 мм", "  [%1] %2 — %3 boundary, aperture %4...%5 mm")
                 .arg(port.id)
                 .arg(port.name, side, g(port.from), g(port.to)));
        QString excitation;
        if (!port.active)
            excitation = quz::tr("пассивный — только принимает", "passive — receive only");
        else if (port.signal.source == 1)
            excitation = quz::tr("АКТИВНЫЙ, падающая волна из файла %1.sig: %2 — %3",
                            "ACTIVE, incident wave from file %1.sig: %2 — %3")
                             .arg(quz::signalFileName(p, port), quz::waveformName(port.wave.kind),
                                  quz::waveshapeSummary(port.wave));
        else if (port.signal.kind == 0)
            excitation = quz::tr("АКТИВНЫЙ, непрерывный, амплитуда %1", "ACTIVE, continuous, amplitude %1").arg(g(port.signal.amp));
        else if (port.signal.kind == 1)
            excitation = quz::tr("АКТИВНЫЙ, гауссов импульс, длительность %1 нс, центр %2 нс",
                            "ACTIVE, Gaussian pulse, duration %1 ns, center %2 ns")
                             .arg(g(port.signal.dur), g(port.signal.center));
        else if (port.signal.kind == 2)
            excitation = quz::tr("АКТИВНЫЙ, прямоугольный импульс %1 нс", "ACTIVE, rectangular pulse %1 ns").arg(g(port.signal.dur));
        line(QStringLiteral("       %1").arg(excitation));
    }
    line(QString());
    line(quz::tr("НА ВЫХОДЕ:", "OUTPUT:"));
    // The port-signal file is always listed. The topology, field, S-matrix, pattern and timing
    // outputs follow their project flags.
    line(quz::tr("  %1.t — сигналы на портах (QORZEB)", "  %1.t — port signals (QORZEB)").arg(p.outFile));
    if (p.topology)
        line(quz::tr("  %1.tt — топология (Halvix)", "  %1.tt — topology (Halvix)").arg(p.outFile));
    if (p.fields != 0)
        line(quz::tr("  %1.ex / .ey / .hz — поля (Halvix)", "  %1.ex / .ey / .hz — fields (Halvix)").arg(p.outFile));
    if (p.sMatrix)
        line(quz::tr("  %1.s — матрица рассеяния (QORMARVO)", "  %1.s — scattering matrix (QORMARVO)").arg(p.sFile));
    if (p.pattern) {
        // Called with 0 memory, only to read how many frequency slots the pattern uses. Under 2
        // slots gives one AMP/FAZ/DAT set; otherwise one DAT per frequency plus a memory total.
        const quz::RamEstimate e = quz::ramEstimate(p, 0);
        if (e.slots < 2)
            line(quz::tr("  %1.AMP / .FAZ / .DAT — диаграмма направленности (QOR_WQ)",
                    "  %1.AMP / .FAZ / .DAT — radiation pattern (QOR_WQ)")
                     .arg(p.patternFile));
        else
            line(quz::tr("  %1_<МГц>MHz.DAT — диаграмма направленности на каждой из %2 частот (QOR_WQ), памяти около %3",
                    "  %1_<MHz>MHz.DAT — radiation pattern at each of the %2 frequencies (QOR_WQ), about %3 of memory")
                     .arg(p.patternFile, QString::number(e.slots), quz::formatBytes(e.gridBytes + e.patternBytes)));
    }
    if (p.timeReport)
        line(quz::tr("  %1.timing_*.txt — отчёт о времени расчёта (ключ -Time)", "  %1.timing_*.txt — run time report (-Time key)")
                 .arg(p.name));
    // Signal files the program writes next to the task, keyed by name. Sizes use integer KB, so
    // 3000 bytes shows as 2 KB and anything under 1024 bytes as 0.
    const QMap<QString, QByteArray> sig = quz::signalCompanions(p);
    if (!sig.isEmpty()) {
        line(QString());
        line(quz::tr("РЯДОМ С ЗАДАНИЕМ (пишет программа):", "NEXT TO THE TASK (written by the program):"));
        for (auto it = sig.begin(); it != sig.end(); ++it)
            line(quz::tr("  %1 — падающая волна, %2 КБ", "  %1 — incident wave, %2 KB").arg(it.key(), QString::number(it.value().size() / 1024)));
    }
    line(QString());
    line(quz::tr("ЗАПУСК:", "LAUNCH:"));
    // A single task shows one kernel command with the program folder. A pipeline shows the Windows
    // and Linux/macOS batch lines, using a placeholder for the task folder.
    if (parts < 2) {
        line(QStringLiteral("  %1").arg(quz::kernelCommandLine(p, quz::programFolder())));
    } else {
        // The folder is chosen at Generate; the scripts run from any folder by their path.
        const QString folder = quz::tr("<папка задания>", "<task folder>");
        line(quz::tr("  %1        (Windows, вся пачка по очереди)", "  %1        (Windows, the whole batch in turn)")
                 .arg(quz::batchRunLine(p, folder, true)));
        line(quz::tr("  %1      (Linux и macOS)", "  %1      (Linux and macOS)").arg(quz::batchRunLine(p, folder, false)));
    }
    if (!d.warnings.isEmpty()) {
        line(QString());
        line(quz::tr("НА ЧТО ОБРАТИТЬ ВНИМАНИЕ:", "WHAT TO PAY ATTENTION TO:"));
        for (const QString& w : d.warnings)
            line(QStringLiteral("  - %1").arg(w));
    }
    summaryText->setPlainText(out);

    if (!previewText)
        return;
    // Errors suppress the file text. A macro task shows both files, each under a header comment;
    // otherwise the single file is shown.
    if (!d.errors.isEmpty()) {
        previewText->setPlainText(quz::tr("Исправьте ошибки — тогда покажу файл.", "Fix the errors — then the file will be shown."));
    } else if (quz::needsMacro(p)) {
        const quz::MacroFiles m = quz::emitMacro(p);
        previewText->setPlainText(
            quz::tr("! ######## ФАЙЛ 1 из 2: %1.quz ########\n\n%2\n\n! ######## ФАЙЛ 2 из 2: %3 ########\n! Должен лежать "
               "РЯДОМ с .quz — ядро ищет его только в папке\n! задания. Запускать ядро надо с путём до .quz.\n\n%4",
               "! ######## FILE 1 of 2: %1.quz ########\n\n%2\n\n! ######## FILE 2 of 2: %3 ########\n! Must lie NEXT "
               "TO the .quz — the kernel looks for it only in the\n! task folder. Run the kernel with the path to the "
               ".quz.\n\n%4")
                .arg(p.name, m.main, m.includeName, m.include));
    } else {
        previewText->setPlainText(quz::emitMono(p));
    }
}
