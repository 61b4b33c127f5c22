// The signal tab of the auxiliary file maker.
#include "cp1251.h"
#include "editor_kit.h"
#include "file_maker.h"
#include "file_maker_parts.h"
#include "prompts.h"
#include "sigfile.h"
#include "signal_preview.h"
#include "waveform.h"

#include "number_box.h"
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace filemaker;

namespace {

// Cap on the number of tones; a #FREQ line with more than this is reported in tableInfo and by
// warnToneCut. The tones spin box in buildWaveParams has the same 99 written as a literal.
const int kMaxTones = 99;

// Unit suffixes for the spin boxes, each with a leading space, with quz::tr given the Russian and
// the English text.
QString ns() { return quz::tr(" нс", " ns"); }
QString ghz() { return quz::tr(" ГГц", " GHz"); }

// Shared by loadTable and openSignalFile for the case where fewer than two points were parsed from
// the file.
QString twoNumbersText()
{
    return quz::tr("В файле должно быть не меньше двух строк из двух чисел: время и значение.",
                   "The file must have at least two lines of two numbers: time and value.");
}

}  // namespace

// Builds the tab from top to bottom: the intro text, the open button, the shape gallery, the shape
// fields, the point table, the task fields, the result box and the save button. The connect loops
// at the end use the boxes that buildWaveParams and buildTaskGroup create, so they must run after
// those helpers. Every field is wired straight to refreshSignal, so the preview and summary follow
// each edit without an apply step.
QWidget* FileMakerDialog::buildSignalTab()
{
    auto* tab = new QWidget;
    // The tab's content goes into the column inside the scroll area, so a tall form scrolls on a
    // short screen.
    QVBoxLayout* v = scrolledColumn(tab, new QScrollArea);

    v->addWidget(wrapped(
        quz::tr("Файл .sig задаёт падающую волну целиком: ядро берёт из него a(t) и между точками интерполирует "
                "линейно. Так задаются формы, которых в языке нет — гребёнка тонов на всю полосу за один проход, ЛЧМ, "
                "пила, видеоимпульс.",
                "A .sig file defines the whole incident wave: the kernel takes a(t) from it and interpolates linearly "
                "between points. This is how you set waveforms the language lacks — a comb of tones over the whole "
                "band in one pass, a chirp, a sawtooth, a video pulse."),
        true));
    auto* openRow = new QHBoxLayout;
    auto* open = new QPushButton(quz::tr("Открыть готовый .sig…", "Open existing .sig…"));
    open->setObjectName(QStringLiteral("openSig"));
    open->setToolTip(quz::tr("Прочитать файл обратно: если его писала эта программа, вернётся сама форма со всеми "
                             "параметрами; у чужого файла точки лягут в таблицу.",
                             "Read a file back: if this program wrote it, the waveform itself returns with all its "
                             "parameters; for a foreign file the points go into the table."));
    openRow->addWidget(open);
    openRow->addStretch();
    v->addLayout(openRow);

    gallery = new SignalGallery;
    gallery->setObjectName(QStringLiteral("sigGallery"));
    v->addWidget(gallery);
    v->addWidget(buildWaveParams());
    v->addWidget(buildTableGroup());
    v->addWidget(buildTaskGroup());

    auto* result = new QGroupBox(quz::tr("Что получится", "Result"));
    auto* rv = new QVBoxLayout(result);
    preview = new SignalPreview;
    preview->setObjectName(QStringLiteral("sigPreview"));
    // The summary can be selected with the mouse so the numbers can be copied out.
    sigSummary = wrapped(QString(), true);
    sigSummary->setObjectName(QStringLiteral("sigSummary"));
    sigSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Warnings start empty; refreshSignal fills them and colours them only when there is something
    // to say.
    sigWarnings = wrapped(QString(), false);
    sigWarnings->setObjectName(QStringLiteral("sigWarnings"));
    rv->addWidget(preview);
    rv->addWidget(sigSummary);
    rv->addWidget(sigWarnings);
    v->addWidget(result);

    auto* save = new QPushButton(quz::tr("Сохранить .sig…", "Save .sig…"));
    save->setProperty("accent", true);
    save->setMinimumHeight(34);
    save->setObjectName(QStringLiteral("saveSig"));
    v->addWidget(save);
    v->addStretch();

    // Picking a shape in the gallery changes which rows are shown and the whole preview, so it
    // triggers a full refresh like any field.
    connect(gallery, &SignalGallery::currentChanged, this, &FileMakerDialog::refreshSignal);
    for (NumberBox* b : {ampBox, startBox, durBox, f1Box, f2Box, tauBox, riseBox, fallBox, sigDelta, sigTime})
        connect(b, qOverload<double>(&NumberBox::valueChanged), this, &FileMakerDialog::refreshSignal);
    for (QSpinBox* b : {toneBox, periodBox})
        connect(b, qOverload<int>(&QSpinBox::valueChanged), this, &FileMakerDialog::refreshSignal);
    connect(formulaEdit, &QLineEdit::textChanged, this, &FileMakerDialog::refreshSignal);
    // An empty path makes openSignalFile ask for a file; a non-empty one skips the dialog.
    connect(open, &QPushButton::clicked, this, [this] { openSignalFile(QString()); });
    connect(save, &QPushButton::clicked, this, &FileMakerDialog::saveSignal);
    return tab;
}

// Amplitude and start are added with form->addRow directly, so they get no rowLabels entry and
// stay visible for every shape. The other fields go through addRow, which records each label
// against its field so that showRows can find and rename the label.
QWidget* FileMakerDialog::buildWaveParams()
{
    auto* params = new QWidget;
    params->setObjectName(QStringLiteral("waveParams"));
    auto* form = new QFormLayout(params);
    form->setContentsMargins(0, 0, 0, 0);
    // Returns the widget it named so the call can sit inside an addRow call.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // rowLabels is keyed by the field widget; showRows looks up the f1Box label through it.
    auto addRow = [this, form](const QString& label, QWidget* field) {
        auto* l = new QLabel(label);
        form->addRow(l, field);
        rowLabels.insert(field, l);
    };
    // Amplitude may be negative, which lets the whole wave be inverted.
    ampBox = spin(1, -1000000, 1000000, QString(), 4, 0.1);
    startBox = spin(0, 0, 1000000, ns(), 3, 0.1);
    form->addRow(quz::tr("Амплитуда (отн. ед.):", "Amplitude (rel. units):"), named(ampBox, "waveAmp"));
    form->addRow(quz::tr("Начало сигнала:", "Signal start:"), named(startBox, "waveStart"));
    // Duration, frequencies and tau have a small positive minimum, so none of them can reach zero.
    durBox = spin(40, 0.0001, 1000000, ns(), 3, 0.1);
    addRow(quz::tr("Длительность посылки:", "Burst duration:"), named(durBox, "waveDuration"));
    f1Box = spin(3, 0.0001, 100000, ghz(), 4, 0.1);
    addRow(quz::tr("Нижняя частота:", "Lower frequency:"), named(f1Box, "waveF1"));
    f2Box = spin(4.8, 0.0001, 100000, ghz(), 4, 0.1);
    addRow(quz::tr("Верхняя частота:", "Upper frequency:"), named(f2Box, "waveF2"));
    toneBox = new QSpinBox;
    toneBox->setRange(2, 99);
    toneBox->setValue(10);
    addRow(quz::tr("Тонов в гребёнке:", "Tones in the comb:"), named(toneBox, "waveTones"));
    periodBox = new QSpinBox;
    periodBox->setRange(1, 100000);
    periodBox->setValue(1);
    addRow(quz::tr("Периодов в посылке:", "Periods in the burst:"), named(periodBox, "wavePeriods"));
    tauBox = spin(0.2, 0.0001, 1000000, ns(), 4, 0.05);
    addRow(quz::tr("Длительность tau:", "Duration tau:"), named(tauBox, "waveTau"));
    riseBox = spin(0.05, 0, 1000000, ns(), 4, 0.01);
    addRow(quz::tr("Фронт:", "Rise:"), named(riseBox, "waveRise"));
    fallBox = spin(0.05, 0, 1000000, ns(), 4, 0.01);
    addRow(quz::tr("Спад:", "Fall:"), named(fallBox, "waveFall"));
    formulaEdit = new QLineEdit;
    formulaEdit->setPlaceholderText(
        quz::tr("например exp(-t*t)*sin(2*3.14159265*4*t)", "e.g. exp(-t*t)*sin(2*3.14159265*4*t)"));
    formulaEdit->setToolTip(quz::tr("Переменная одна: t в наносекундах. Понимаются + - * / ^ и функции abs, exp, log, "
                                    "log10, sqrt, sin, cos, tan, asin, acos, atan, sinh, cosh, tanh.",
                                    "A single variable: t in nanoseconds. Supported: + - * / ^ and the functions abs, "
                                    "exp, log, log10, sqrt, sin, cos, tan, asin, acos, atan, sinh, cosh, tanh."));
    addRow(quz::tr("Формула a(t):", "Formula a(t):"), named(formulaEdit, "waveFormula"));
    // The stored form is passed by address to editorkit::showWaveRows in showRows, so it must be
    // set before the first refreshSignal runs.
    waveRows.emplace(form);
    return params;
}

// The table edits the dialog's points list only through pullTable; programmatic fills set
// `filling` so that they are not parsed back.
QWidget* FileMakerDialog::buildTableGroup()
{
    tableGroup = new QGroupBox(quz::tr("Точки сигнала: время (нс) и значение a", "Signal points: time (ns) and value a"));
    tableGroup->setObjectName(QStringLiteral("sigTableGroup"));
    auto* v = new QVBoxLayout(tableGroup);
    table = new QTableWidget(0, 2);
    table->setObjectName(QStringLiteral("sigTable"));
    table->setHorizontalHeaderLabels({quz::tr("t, нс", "t, ns"), QStringLiteral("a")});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setDefaultSectionSize(22);
    table->setMinimumHeight(220);
    table->setAlternatingRowColors(true);
    v->addWidget(table);

    auto* row = new QHBoxLayout;
    auto button = [row](const QString& text, const char* name) {
        auto* b = new QPushButton(text);
        b->setObjectName(QString::fromLatin1(name));
        row->addWidget(b);
        return b;
    };
    QPushButton* add = button(quz::tr("Добавить строку", "Add row"), "addRow");
    QPushButton* remove = button(quz::tr("Удалить строку", "Delete row"), "deleteRow");
    QPushButton* take = button(quz::tr("Взять из формы", "Take from waveform"), "tableFromShape");
    take->setToolTip(quz::tr("Заполнить таблицу точками любой встроенной формы — и дальше править их руками. Так проще "
                             "всего получить «почти гребёнку» или «почти импульс».",
                             "Fill the table with the points of any built-in waveform — and then edit them by hand. "
                             "This is the easiest way to get an “almost comb” or an “almost pulse”."));
    QPushButton* load = button(quz::tr("Загрузить из файла…", "Load from file…"), "tableFromFile");
    load->setToolTip(quz::tr("Два столбца чисел: время и значение. Понимаются .sig, .txt, .csv и .dat; строки с «!» и "
                             "«#» — комментарии.",
                             "Two columns of numbers: time and value. Supported: .sig, .txt, .csv and .dat; lines "
                             "starting with “!” and “#” are comments."));
    QPushButton* clear = button(quz::tr("Очистить", "Clear"), "clearTable");
    row->addStretch();
    v->addLayout(row);
    tableInfo = wrapped(QString(), true);
    tableInfo->setObjectName(QStringLiteral("tableInfo"));
    v->addWidget(tableInfo);

    connect(add, &QPushButton::clicked, this, &FileMakerDialog::addRow);
    connect(remove, &QPushButton::clicked, this, &FileMakerDialog::deleteRow);
    connect(take, &QPushButton::clicked, this, &FileMakerDialog::tableFromCurrentShape);
    connect(load, &QPushButton::clicked, this, &FileMakerDialog::loadTable);
    connect(clear, &QPushButton::clicked, this, &FileMakerDialog::clearTable);
    // Fires for user edits. pushTable and addRow raise `filling` while they write cells, so those
    // writes are neither read back nor refreshed one cell at a time.
    connect(table, &QTableWidget::itemChanged, this, [this] {
        if (filling)
            return;
        pullTable();
        refreshSignal();
    });
    return tableGroup;
}

// Task fields take the project's DELTA and TIME when these are positive; otherwise they default to
// 1 mm and 40 ns. For example, project.delta 0 gives a DELTA box of 1.
QWidget* FileMakerDialog::buildTaskGroup()
{
    auto* group = new QGroupBox(quz::tr("Под какое задание", "For which task"));
    auto* form = new QFormLayout(group);
    // The DELTA value feeds signalProject, which sizes the box and the write step from it.
    sigDelta = spin(project.delta > 0 ? project.delta : 1, 0.0001, 10000, quz::tr(" мм", " mm"), 6, 0.1);
    sigDelta->setObjectName(QStringLiteral("sigDelta"));
    sigDelta->setToolTip(quz::tr("Шаг сетки DELTA того задания, с которым файл пойдёт в расчёт. Точки пишутся вдвое "
                                 "чаще шага ядра DELTA/(c*sqrt(2)) — проверено прогоном.",
                                 "Grid step DELTA of the task the file will be computed with. Points are written twice "
                                 "as often as the kernel step DELTA/(c*sqrt(2)) — verified by a run."));
    sigTime = spin(project.time > 0 ? project.time : 40, 0.001, 1000000, ns(), 3, 1);
    sigTime->setObjectName(QStringLiteral("sigTime"));
    sigName = new QLineEdit(QStringLiteral("signal"));
    sigName->setObjectName(QStringLiteral("sigName"));
    sigName->setToolTip(quz::tr("Имя без расширения и без точки: расширение .sig ядро дописывает само, но только если "
                                "точки в имени нет.",
                                "Name without extension and without a dot: the kernel appends the .sig extension "
                                "itself, but only if the name has no dot."));
    form->addRow(quz::tr("Шаг сетки DELTA:", "Grid step DELTA:"), sigDelta);
    form->addRow(quz::tr("Время счёта TIME:", "Run time TIME:"), sigTime);
    form->addRow(quz::tr("Имя файла:", "File name:"), sigName);
    return group;
}

// Snapshot of every field plus the stored points and tones. The table widget is not read here:
// `points` holds what pullTable or takePoints last stored, already sorted by time.
quz::Waveshape FileMakerDialog::waveshape() const
{
    quz::Waveshape w;
    w.kind = gallery->current();
    w.amp = ampBox->value();
    w.start = startBox->value();
    w.dur = durBox->value();
    w.f1 = f1Box->value();
    w.f2 = f2Box->value();
    w.toneCount = toneBox->value();
    w.periods = periodBox->value();
    w.width = tauBox->value();
    w.rise = riseBox->value();
    w.fall = fallBox->value();
    w.expr = formulaEdit->text();
    w.table = points;
    w.tones = tones;
    return w;
}

// Hides the rows the shape does not use. The f1Box label is renamed by what the shape uses,
// checked in order: band first, then carrier, else repetition rate.
void FileMakerDialog::showRows(quz::Waveform waveform)
{
    const quz::WaveFields f = quz::waveFields(waveform);
    editorkit::showWaveRows(
        f, {durBox, f1Box, f2Box, toneBox, periodBox, tauBox, riseBox, fallBox, formulaEdit, tableGroup}, &*waveRows);
    if (auto* label = qobject_cast<QLabel*>(rowLabels.value(f1Box)))
        label->setText(f.usesBand      ? quz::tr("Нижняя частота:", "Lower frequency:")
                       : f.usesCarrier ? quz::tr("Несущая:", "Carrier:")
                                       : quz::tr("Частота повторения:", "Repetition rate:"));
}

// Reads every row into points. A decimal comma is accepted: "1,5" reads as 1.5. A row with a
// missing cell or a non-number in either column is skipped without a message. The current tones
// are kept.
void FileMakerDialog::pullTable()
{
    QList<QPointF> read;
    auto number = [](const QTableWidgetItem* item, bool* ok) {
        QString s = item->text().trimmed();
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        return s.toDouble(ok);
    };
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem* t = table->item(r, 0);
        const QTableWidgetItem* a = table->item(r, 1);
        if (!t || !a)
            continue;
        bool okT = false, okA = false;
        const double tv = number(t, &okT);
        const double av = number(a, &okA);
        if (okT && okA)
            read.append(QPointF(tv, av));
    }
    // takePoints sorts the list, but the table rows keep their typed order; only `points` is in
    // time order.
    takePoints(read, tones);
}

// Writes `points` back into the table with 10 significant digits, which is more than the preview
// labels show.
void FileMakerDialog::pushTable()
{
    // A file may bring 400000 rows, a matter of seconds: the view hears of them once, not cell by
    // cell, and the cursor says the dialog is busy.
    const bool busy = points.size() > 20000;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Keeps the itemChanged handler from re-reading the table while it is being filled.
    filling = true;
    table->setRowCount(int(points.size()));
    {
        // Blocking the model spares the views one notification per cell, so the viewport has to be
        // repainted by hand afterwards.
        const QSignalBlocker quiet(table->model());
        for (int r = 0; r < points.size(); ++r) {
            table->setItem(r, 0, new QTableWidgetItem(QString::number(points[r].x(), 'g', 10)));
            table->setItem(r, 1, new QTableWidgetItem(QString::number(points[r].y(), 'g', 10)));
        }
    }
    // Needed because the model's change signals were blocked while filling.
    table->viewport()->update();
    filling = false;
    if (busy)
        QGuiApplication::restoreOverrideCursor();
}

// The sort is stable, so points with equal times stay in the order given: (1, 5) before (1, 7)
// remains so.
void FileMakerDialog::takePoints(QList<QPointF> newPoints, const QList<double>& newTones)
{
    // The kernel interpolates along time: a list out of order would be a different signal.
    std::stable_sort(newPoints.begin(), newPoints.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    points = std::move(newPoints);
    tones = newTones;
}

// New points shown as the custom table they now are.
void FileMakerDialog::showTable(const QList<QPointF>& newPoints, const QList<double>& newTones)
{
    takePoints(newPoints, newTones);
    {
        const QSignalBlocker quiet(gallery);
        gallery->setCurrent(quz::CustomTable);
    }
    pushTable();
    refreshSignal();
}

// Inserts below the current row, or at the end when none is selected: current row 2 gives a new
// row 3. The new row holds 0 and 0, so in `points` it sorts among the earliest times even though
// it sits in the middle of the table.
void FileMakerDialog::addRow()
{
    const int at = table->currentRow() >= 0 ? table->currentRow() + 1 : table->rowCount();
    // The guard keeps the two setItem calls from each triggering a pull and refresh. The explicit
    // pull below does that once.
    filling = true;
    table->insertRow(at);
    table->setItem(at, 0, new QTableWidgetItem(QStringLiteral("0")));
    table->setItem(at, 1, new QTableWidgetItem(QStringLiteral("0")));
    filling = false;
    table->setCurrentCell(at, 0);
    pullTable();
    refreshSignal();
}

// Removing a row does not go through itemChanged, so the points are pulled again explicitly. With
// no row selected, nothing is removed but the pull still runs.
void FileMakerDialog::deleteRow()
{
    if (table->currentRow() >= 0)
        table->removeRow(table->currentRow());
    pullTable();
    refreshSignal();
}

// Clears the rows and the points, but keeps `tones`, so a later table can still carry the old
// #FREQ list.
void FileMakerDialog::clearTable()
{
    table->setRowCount(0);
    points.clear();
    refreshSignal();
}

// Reads at most kMaxSignalFileBytes and decodes the bytes as CP1251. On failure it shows the read
// error and returns false, leaving `text` untouched.
bool FileMakerDialog::readSignalText(const QString& path, QString* text)
{
    QByteArray bytes;
    QString error;
    if (!quz::readRegularFile(path, quz::kMaxSignalFileBytes, &bytes, &error)) {
        prompt::tell(this, QMessageBox::Warning, quz::tr("Не читается", "Cannot read"), error);
        return false;
    }
    *text = quz::fromCp1251(bytes);
    return true;
}

// Takes the points of any text file, ignoring a marker line, and switches the gallery to
// CustomTable through showTable. Tones come from the same text and are checked against kMaxTones
// afterwards.
void FileMakerDialog::loadTable()
{
    const QString path = prompt::openFile(this, quz::tr("Точки падающей волны", "Incident-wave points"), QString(),
                                          quz::tr("Файлы сигнала (*.sig *.txt *.csv *.dat);;Все файлы (*)",
                                                  "Signal files (*.sig *.txt *.csv *.dat);;All files (*)"));
    if (path.isEmpty())
        return;
    QString text;
    if (!readSignalText(path, &text))
        return;
    // Fewer than two points cannot be interpolated, so such a file is refused and the current
    // table is left as it was.
    const QList<QPointF> read = quz::parseSigPoints(text);
    if (read.size() < 2) {
        prompt::tell(this, QMessageBox::Warning, quz::tr("Пусто", "Empty"), twoNumbersText());
        return;
    }
    showTable(read, quz::parseSigTones(text));
    warnToneCut();
}

// Samples the current built-in shape into the table. CustomTable is refused because it would only
// sample the table into itself.
void FileMakerDialog::tableFromCurrentShape()
{
    if (gallery->current() == quz::CustomTable) {
        prompt::tell(this, QMessageBox::Information, quz::tr("Выберите форму", "Select a waveform"),
                     quz::tr("Нажмите в галерее любую форму кроме «Своей таблицы», потом «Взять из формы».",
                             "Click any waveform in the gallery except “Custom table”, then “Take from waveform”."));
        return;
    }
    const quz::Waveshape w = waveshape();
    const quz::WaveSpan support = quz::waveSupport(w);
    // The expression is compiled once here and passed to every waveValue call below.
    const quz::ExprProgram program = quz::waveProgram(w);
    const quz::WaveBand band = quz::waveBand(w);
    // A negative support start is clamped to 0, so the table never starts before time zero.
    const double start = support.begin > 0 ? support.begin : 0;
    // Span is at least 1e-6 ns, so the step span / n below is never a division of an empty
    // interval by itself.
    const double span = std::max(support.end, start + 0.000001) - start;
    const double fmax = std::max(band.low, band.high);
    // Rows for 20 samples per period of the top frequency; a double, since it can pass any int.
    const double exact = band.valid && fmax > 0 ? std::ceil(span * fmax * 20) : 0;
    const double wanted = std::max(400.0, exact);
    // The row count is capped at kMaxTableRows; `wanted` keeps the uncapped value for the notice
    // below.
    const int n = int(std::min<double>(wanted, kMaxTableRows));
    QList<QPointF> made;
    made.reserve(n + 1);
    // Runs from 0 to n inclusive, so both ends of the support are sampled: n steps give n + 1
    // points.
    for (int i = 0; i <= n; ++i) {
        const double t = start + i * span / n;
        // Times are rounded to 1e-6 ns so that the table shows short numbers instead of float
        // noise such as 0.30000000000000004.
        made.append(QPointF(std::round(t * 1000000) / 1000000, quz::waveValue(w, t, &program)));
    }
    showTable(made, quz::waveTones(w));
    // The notice appears only when the cap cut the row count; the needed count is printed with no
    // decimals.
    if (wanted > kMaxTableRows)
        prompt::tell(this, QMessageBox::Information, quz::tr("Таблица укрупнена", "Table coarsened"),
                     quz::tr("Чтобы передать форму точно, нужно было бы %1 строк — таблица столько не вмещает, взято "
                             "%2. Для верхних частот такой шаг грубоват: если таблицу править не нужно, сохраните файл "
                             "прямо из формы — там шаг считается по шагу сетки.",
                             "To reproduce the waveform exactly, %1 rows would be needed — the table cannot hold that "
                             "many, %2 taken. For the upper frequencies this step is rather coarse: if you do not need "
                             "to edit the table, save the file directly from the waveform — there the step is computed "
                             "from the grid step.")
                         .arg(exact, 0, 'f', 0)
                         .arg(kMaxTableRows));
}

// Returns whether a notice was shown, so openSignalFile can skip its own message instead of
// stacking two dialogs.
bool FileMakerDialog::warnToneCut()
{
    const QString notice = quz::toneCutNotice(tones);
    if (notice.isEmpty())
        return false;
    prompt::tell(this, QMessageBox::Warning, quz::tr("Тонов больше %1", "More than %1 tones").arg(kMaxTones), notice);
    return true;
}

// Central refresh run after every edit. It updates which rows are shown, the table note, the
// preview, the summary line and the warnings, all from a fresh waveshape() and signalProject().
void FileMakerDialog::refreshSignal()
{
    const quz::Waveshape w = waveshape();
    showRows(w.kind);

    // The table note is set for every shape, even when the table group itself is hidden.
    if (points.size() < 2) {
        tableInfo->setText(quz::tr("Точек нет. Наберите их кнопкой «Добавить строку», возьмите готовую форму кнопкой "
                                   "«Взять из формы» или загрузите два столбца чисел из файла.",
                                   "No points. Type them in with the “Add row” button, take a ready waveform with the "
                                   "“Take from waveform” button, or load two columns of numbers from a file."));
    } else {
        QString toneNote;
        // Beyond kMaxTones the note says only the first kMaxTones go into the file; a plain count
        // is shown otherwise.
        if (tones.size() > kMaxTones)
            toneNote = quz::tr(" Тонов в строке #FREQ %1 — в файл пойдут первые %2.",
                               " Tones in the #FREQ line: %1 — the first %2 go into the file.")
                           .arg(tones.size())
                           .arg(kMaxTones);
        else if (!tones.isEmpty())
            toneNote = quz::tr(" Тонов в строке #FREQ: %1.", " Tones in the #FREQ line: %1.").arg(tones.size());
        tableInfo->setText(quz::tr("%1 точек, %2…%3 нс. Между точками ядро интерполирует линейно; шаг записи файла "
                                   "считается отдельно, по шагу сетки.%4",
                                   "%1 points, %2…%3 ns. The kernel interpolates linearly between points; the file "
                                   "write step is computed separately, from the grid step.%4")
                               .arg(points.size())
                               .arg(QString::number(points.first().x(), 'g', 6),
                                    QString::number(points.last().x(), 'g', 6), toneNote));
    }

    const quz::Project task = signalProject();
    // signalProject always builds exactly one port, so first() is always valid here.
    const quz::Port& port = task.ports.first();
    preview->setPort(port, task);
    const quz::SigPlan plan = quz::sigPlan(task, port);
    const quz::WaveBand band = quz::waveBand(w);
    const double f = quz::suggestedFreq(w);
    QStringList items;
    items << quz::tr("шаг записи %1 нс (шаг ядра %2 нс)", "write step %1 ns (kernel step %2 ns)")
                 .arg(QString::number(plan.sampleStep, 'g', 3), QString::number(plan.kernelStep, 'g', 3));
    // The size shown is 24 bytes per planned point: 10000 points are passed to sizeText as 240000
    // bytes.
    items << quz::tr("точек %1, примерно %2", "%1 points, about %2").arg(plan.count).arg(sizeText(24LL * plan.count));
    if (band.valid)
        items << quz::tr("полоса %1…%2 ГГц", "band %1…%2 GHz")
                     .arg(QString::number(band.low, 'g', 4), QString::number(band.high, 'g', 4));
    if (f > 0)
        items << quz::tr("FREQ согласования %1 ГГц", "matching FREQ %1 GHz").arg(QString::number(f, 'g', 4));
    items << quz::tr("пик %1", "peak %1").arg(QString::number(quz::wavePeak(w), 'g', 4));
    sigSummary->setText(items.join(QStringLiteral(" · ")));

    QStringList warnings;
    // Warnings are joined with spaces, and the colour is set only when at least one is present.
    if (plan.clipped)
        warnings << quz::tr("Сигнал длиннее времени счёта: хвост обрежется.",
                            "The signal is longer than the run time: the tail will be cut off.");
    if (plan.coarsened)
        warnings << quz::tr("Шаг записи укрупнён, чтобы файл не распух.",
                            "The write step is coarsened so the file does not bloat.");
    if (w.kind == quz::CustomTable && points.size() < 2)
        warnings << quz::tr("Для своей таблицы нужно загрузить точки.", "For a custom table you need to load points.");
    if (w.kind == quz::CustomFormula && w.expr.trimmed().isEmpty())
        warnings << quz::tr("Введите формулу a(t).", "Enter the formula a(t).");
    sigWarnings->setText(warnings.join(QLatin1Char(' ')));
    sigWarnings->setStyleSheet(warnings.isEmpty() ? QString() : QStringLiteral("color:#e3b341"));
}

// Builds a one-port task just large enough to plan and preview the file. The box is the larger of
// 10 and 100×DELTA wide, and the larger of 10 and 40×DELTA tall: DELTA 0.5 mm gives 50 by 20. The
// port covers the whole left side, and FREQ falls back to 1 when suggestedFreq gives nothing
// positive. An empty name falls back to "signal".
quz::Project FileMakerDialog::signalProject() const
{
    quz::Project p;
    p.name = sigName->text().trimmed();
    if (p.name.isEmpty())
        p.name = QStringLiteral("signal");
    p.delta = sigDelta->value();
    p.time = sigTime->value();
    p.box.xMin = 0;
    p.box.xMax = std::max(10.0, 100 * p.delta);
    p.box.yMin = 0;
    p.box.yMax = std::max(10.0, 40 * p.delta);
    quz::Port port;
    port.id = 1;
    port.name = quz::tr("вход", "port");
    port.side = quz::Left;
    port.from = p.box.yMin;
    port.to = p.box.yMax;
    port.active = true;
    port.signal.source = 1;
    port.wave = waveshape();
    p.ports = {port};
    const double f = quz::suggestedFreq(port.wave);
    p.freqs = {f > 0 ? f : 1.0};
    return p;
}

// Encodes to CP1251 before asking for a path, so an encoding failure never makes the user choose a
// file first. writeWhole leaves any old file in place if the write fails.
void FileMakerDialog::saveSignal()
{
    const quz::Project task = signalProject();
    const QString text = quz::sigFileText(task, task.ports.first());
    bool bad = false;
    const QByteArray bytes = quz::toCp1251(text, &bad);
    if (bad) {
        prompt::tell(this, QMessageBox::Warning, quz::tr("Не та кодировка", "Wrong encoding"),
                     quz::tr("В тексте файла есть символы, которых нет в CP1251. Это дефект программы — сообщите о нём.",
                             "The file text contains characters that are not in CP1251. This is a program defect — "
                             "please report it."));
        return;
    }
    const QString path = prompt::saveFile(this, quz::tr("Сохранить файл сигнала", "Save signal file"),
                                          task.name + QStringLiteral(".sig"),
                                          quz::tr("Файл сигнала (*.sig)", "Signal file (*.sig)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!writeWhole(path, bytes, &error)) {
        prompt::tell(this, QMessageBox::Warning, quz::tr("Не записалось", "Write failed"), error);
        return;
    }
    // The closing message names the file by its complete base name, the form the port line needs
    // inside the brackets.
    const QFileInfo info(path);
    prompt::tell(this, QMessageBox::Information, quz::tr("Готово", "Done"),
                 quz::tr("Файл %1 записан (%2).\n\nЧтобы ядро его нашло, файл должен лежать РЯДОМ с заданием, а в "
                         "строке входа на месте амплитуды должно стоять [%3] — без пробела перед скобкой.",
                         "File %1 written (%2).\n\nFor the kernel to find it, the file must lie NEXT TO the task, and "
                         "the port line must have [%3] in place of the amplitude — with no space before the bracket.")
                     .arg(info.fileName(), sizeText(bytes.size()), info.completeBaseName()));
}

// Restores a shape from the marker line when the file has one, and otherwise loads the file's
// points as a custom table.
void FileMakerDialog::openSignalFile(const QString& chosen)
{
    QString path = chosen;
    if (path.isEmpty()) {
        path = prompt::openFile(this, quz::tr("Открыть файл сигнала", "Open signal file"), QString(),
                                quz::tr("Файл сигнала (*.sig);;Текст с двумя колонками (*.txt *.csv *.dat);;Все файлы (*)",
                                        "Signal file (*.sig);;Two-column text (*.txt *.csv *.dat);;All files (*)"));
        if (path.isEmpty())
            return;
    }
    QString text;
    if (!readSignalText(path, &text))
        return;
    // The service line stands in the comment head; below the first data line it is not looked for.
    quz::Waveshape w;
    bool ours = false;
    // The `<=` bound lets a last line without a trailing newline be examined too; with a trailing
    // newline, the final pass sees an empty line.
    for (qsizetype from = 0; from <= text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0)
            end = text.size();
        const QStringView line = QStringView(text).mid(from, end - from);
        from = end + 1;
        // A cheap text check comes before the parse. A line that has the marker but fails
        // parseSigMarker does not end the search.
        if (line.contains(QLatin1String("@QUZD-SIG")) && quz::parseSigMarker(line.toString(), &w)) {
            ours = true;
            break;
        }
        const QStringView t = line.trimmed();
        // The first line that is not blank and not a "!" or "#" comment ends the search.
        if (!t.isEmpty() && !t.startsWith(QLatin1Char('!')) && !t.startsWith(QLatin1Char('#')))
            break;
    }
    // Points are parsed in both cases: the marker path keeps them only for a custom table.
    const QList<QPointF> read = quz::parseSigPoints(text);
    const QFileInfo info(path);
    // The name box gets the file name without its last suffix: "comb.sig" gives "comb", and
    // "a.b.sig" gives "a.b".
    sigName->setText(info.completeBaseName());

    if (ours) {
        {
            // Every field is blocked so that each setValue does not refresh with a half-restored
            // shape; one refresh follows after all of them are set. DELTA and TIME are not taken
            // from the file.
            const QSignalBlocker b0(gallery), b1(ampBox), b2(startBox), b3(durBox), b4(f1Box), b5(f2Box), b6(toneBox),
                b7(periodBox), b8(tauBox), b9(riseBox), b10(fallBox), b11(formulaEdit);
            gallery->setCurrent(w.kind);
            ampBox->setValue(w.amp);
            startBox->setValue(w.start);
            durBox->setValue(w.dur);
            f1Box->setValue(w.f1);
            f2Box->setValue(w.f2);
            // Values below the boxes' minimums are raised to them: a toneCount of 0 becomes 2, and
            // periods 0 becomes 1.
            toneBox->setValue(std::max(2, w.toneCount));
            periodBox->setValue(std::max(1, w.periods));
            tauBox->setValue(w.width);
            riseBox->setValue(w.rise);
            fallBox->setValue(w.fall);
            formulaEdit->setText(w.expr);
        }
        // Only a custom table brings its points back; any other shape empties the table and tones,
        // since it is regenerated from its fields.
        if (w.kind == quz::CustomTable)
            takePoints(read, quz::parseSigTones(text));
        else
            takePoints({}, {});
        pushTable();
        refreshSignal();
        prompt::tell(this, QMessageBox::Information, quz::tr("Открыто", "Opened"),
                     quz::tr("Файл %1 написан этой программой: форма «%2» и все её параметры восстановлены. Правьте "
                             "полями и сохраняйте заново.",
                             "File %1 was written by this program: waveform “%2” and all its parameters are restored. "
                             "Edit them in the fields and save again.")
                         .arg(info.fileName(), quz::waveformName(w.kind)));
        return;
    }
    // Without a marker, the file must supply at least two points, or it is refused and the dialog
    // is left unchanged.
    if (read.size() < 2) {
        prompt::tell(this, QMessageBox::Warning, quz::tr("Нечего читать", "Nothing to read"), twoNumbersText());
        return;
    }
    showTable(read, quz::parseSigTones(text));
    // The "opened" note is shown only when no tone-cut warning was shown.
    if (!warnToneCut())
        prompt::tell(this, QMessageBox::Information, quz::tr("Открыто", "Opened"),
                     quz::tr("В файле %1 нет служебной строки — значит его писали не здесь. Прочитано %2 точек, они "
                             "лежат в таблице и правятся построчно.",
                             "File %1 has no service line — so it was not written here. %2 points read; they are in "
                             "the table and can be edited row by row.")
                         .arg(info.fileName(), QString::number(read.size())));
}
