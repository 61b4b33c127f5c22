/*
 * An editor for one port of a project. It fills its fields from a copy of the port, redraws a
 * signal preview and explanatory notes whenever a field changes, and returns the edited port
 * through port(). The constructor builds the placement, excitation and preview groups inside a
 * scroll area, then records the value each NumberBox shows. kept() uses that record so that a
 * number the user never touched comes back as the port's stored value, not as the box's reading.
 * Every change calls refresh(), which rebuilds a Port through port() for the preview and notes.
 * The project is kept by pointer, so it must outlive the dialog.
 */
#include "port_dialog.h"

#include "cp1251.h"
#include "dtheme.h"
#include "emit.h"
#include "editor_kit.h"
#include "geometry.h"
#include "numberformat.h"
#include "prompts.h"
#include "sigfile.h"
#include "signal_preview.h"
#include "waveform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include "number_box.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Converts between phase stored in radians and phase shown in degrees.
constexpr double kPi = 3.141592653589793;
// A loaded table with more tones than this is reported as having only its first ones taken.
constexpr int kToneLimit = 99;

// setDecimals here is NumberBox's own: it sets the fewest decimals shown, not a limit on the
// digits kept.
NumberBox* spin(const char* name, double lo, double hi, int decimals, double step, const QString& suffix)
{
    auto* b = new NumberBox;
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(lo, hi);
    b->setDecimals(decimals);
    b->setSingleStep(step);
    b->setSuffix(suffix);
    return b;
}

// Muted labels carry a "mute" property set to true; other labels carry none.
QLabel* note(const char* name, bool muted)
{
    auto* l = new QLabel;
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    if (muted)
        l->setProperty("mute", true);
    return l;
}

QString pointsText(int n)
{
    return quz::plural(n, quz::tr("точка", "point"), quz::tr("точки", "points"), quz::tr("точек", "points"));
}

}  // namespace

using editorkit::selectData;

// tablePoints and tones start as copies of the port's wave table and tones. Only loadTableFromFile
// replaces them, and port() returns them as they stand.
PortDialog::PortDialog(const quz::Port& port, const quz::Project& p, QWidget* parent)
    : QDialog(parent), original(port), project(&p), tablePoints(port.wave.table), tones(port.wave.tones)
{
    setWindowTitle(quz::tr("Свойства порта", "Port properties"));
    setMinimumWidth(620);
    setSizeGripEnabled(true);
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* contents = new QWidget;
    auto* column = new QVBoxLayout(contents);
    column->setContentsMargins(0, 0, 0, 0);
    buildPlacement(contents);
    buildExcitation(contents);
    buildPreview(contents);
    column->addStretch(1);
    scroll->setWidget(contents);
    // The scroll area alone would ask for a sliver: let it ask for its contents, the screen fit caps it.
    scroll->setMinimumHeight(std::min(contents->sizeHint().height(), 560));
    outer->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(quz::tr("Применить", "Apply"));
    ok->setProperty("accent", true);
    buttons->button(QDialogButtonBox::Cancel)->setText(quz::tr("Отмена", "Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);

    // Must run after every box has its starting value, because kept() compares against these. It
    // must also run before refresh, which may rewrite epsBox from the medium.
    for (const NumberBox* b : findChildren<NumberBox*>())
        shown.insert(b, b->value());
    // Runs once so that the stack page, the enabled states and the notes match the port before the
    // dialog is shown.
    refresh();
    dtheme::fitToScreen(this);
}

void PortDialog::buildPlacement(QWidget* contents)
{
    auto* group = new QGroupBox(quz::tr("Размещение", "Placement"));
    auto* form = new QFormLayout(group);
    const QString mm = quz::tr(" мм", " mm");
    nameEdit = new QLineEdit(original.name);
    nameEdit->setObjectName(QStringLiteral("name"));
    sideCombo = new QComboBox;
    sideCombo->setObjectName(QStringLiteral("side"));
    // The item data are side codes 0 left, 1 right, 3 bottom and 2 top. The list order differs
    // from the code order, so selection and reading go by data, never by index.
    sideCombo->addItem(quz::tr("Левая граница", "Left boundary"), 0);
    sideCombo->addItem(quz::tr("Правая граница", "Right boundary"), 1);
    sideCombo->addItem(quz::tr("Нижняя граница", "Bottom boundary"), 3);
    sideCombo->addItem(quz::tr("Верхняя граница", "Top boundary"), 2);
    selectData(sideCombo, original.side);
    fromBox = spin("from", -100000, 100000, 3, 0.1, mm);
    toBox = spin("to", -100000, 100000, 3, 0.1, mm);
    fromBox->setValue(original.from);
    toBox->setValue(original.to);
    // When checked, refresh overwrites epsBox with the eps of the medium under the port and
    // disables the box.
    epsAutoBox = new QCheckBox(quz::tr("По среде, в которой стоит вход", "From the medium the port sits in"));
    epsAutoBox->setObjectName(QStringLiteral("epsAuto"));
    epsAutoBox->setChecked(original.epsAuto);
    epsAutoBox->setToolTip(quz::tr("Программа берёт eps той фигуры, что накрывает середину апертуры в плоскости "
                                   "входа. Снимите галочку, чтобы задать eps руками.",
                                   "The program takes the eps of the shape that covers the middle of the aperture in "
                                   "the port plane. Clear the check box to set eps by hand."));
    epsBox = spin("eps", 0.001, 10000, 4, 0.1, QString());
    epsBox->setValue(original.eps);
    epsNote = note("epsNote", true);
    apertureNote = note("apertureNote", true);
    form->addRow(quz::tr("Название:", "Name:"), nameEdit);
    form->addRow(quz::tr("Сторона:", "Side:"), sideCombo);
    form->addRow(quz::tr("Апертура от:", "Aperture from:"), fromBox);
    form->addRow(quz::tr("Апертура до:", "Aperture to:"), toBox);
    form->addRow(epsAutoBox);
    form->addRow(quz::tr("Проницаемость на входе:", "Permittivity at the port:"), epsBox);
    form->addRow(epsNote);
    form->addRow(apertureNote);
    contents->layout()->addWidget(group);

    const auto valueChanged = qOverload<double>(&NumberBox::valueChanged);
    connect(fromBox, valueChanged, this, &PortDialog::refresh);
    connect(toBox, valueChanged, this, &PortDialog::refresh);
    connect(epsBox, valueChanged, this, &PortDialog::refresh);
    connect(epsAutoBox, &QCheckBox::toggled, this, &PortDialog::refresh);
    // A side change moves the port onto the new side and rereads the medium under it.
    connect(sideCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &PortDialog::onSideChanged);
}

void PortDialog::buildExcitation(QWidget* contents)
{
    auto* group = new QGroupBox(quz::tr("Возбуждение", "Excitation"));
    auto* v = new QVBoxLayout(group);
    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    activeButton = new QRadioButton(quz::tr("Активный (излучает)", "Active (radiates)"));
    passiveButton = new QRadioButton(quz::tr("Пассивный (только принимает)", "Passive (receives only)"));
    activeButton->setObjectName(QStringLiteral("active"));
    passiveButton->setObjectName(QStringLiteral("passive"));
    auto* activity = new QButtonGroup(group);
    activity->addButton(activeButton);
    activity->addButton(passiveButton);
    (original.active ? activeButton : passiveButton)->setChecked(true);
    auto* activeRow = new QHBoxLayout;
    activeRow->addWidget(activeButton);
    activeRow->addWidget(passiveButton);
    activeRow->addStretch(1);
    form->addRow(activeRow);
    modeCombo = new QComboBox;
    modeCombo->setObjectName(QStringLiteral("mode"));
    modeCombo->addItem(quz::tr("Волна H10 (волноводная)", "H10 wave (waveguide)"), 0);
    modeCombo->addItem(quz::tr("Плоская волна", "Plane wave"), 1);
    selectData(modeCombo, original.mode);
    form->addRow(quz::tr("Тип волны:", "Wave type:"), modeCombo);
    formulaButton = new QRadioButton(quz::tr("Формулой ядра", "By kernel formula"));
    fileButton = new QRadioButton(quz::tr("Файлом сигнала (любая форма)", "By signal file (any shape)"));
    formulaButton->setObjectName(QStringLiteral("byFormula"));
    fileButton->setObjectName(QStringLiteral("byFile"));
    formulaButton->setToolTip(quz::tr(
        "Ядро само считает a = Amp(t)*sin(2*pi*FREQ*t + Faza). Дёшево и точно, но выразить так можно только несущую "
        "под огибающей.",
        "The kernel itself computes a = Amp(t)*sin(2*pi*FREQ*t + Faza). Cheap and exact, but only a carrier under an "
        "envelope can be expressed this way."));
    fileButton->setToolTip(quz::tr(
        "Падающую волну задаёт файл .sig, который программа напишет сама. Так задаются формы, которых в языке нет: "
        "гребёнка тонов на всю полосу за один проход, ЛЧМ, пила, видеоимпульс, своя формула, свои точки.",
        "The incident wave is set by a .sig file that the program writes itself. This is how shapes absent from the "
        "language are set: a comb of tones over the whole band in one pass, a chirp, a sawtooth, a video pulse, your "
        "own formula, your own points."));
    auto* source = new QButtonGroup(group);
    source->addButton(formulaButton);
    source->addButton(fileButton);
    (original.signal.source == 1 ? fileButton : formulaButton)->setChecked(true);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(formulaButton);
    sourceRow->addWidget(fileButton);
    sourceRow->addStretch(1);
    form->addRow(quz::tr("Откуда сигнал:", "Signal source:"), sourceRow);
    v->addLayout(form);

    const QString ns = quz::tr(" нс", " ns");
    const QString ghz = quz::tr(" ГГц", " GHz");
    // Page 0 holds the formula fields and page 1 the signal-file fields; refresh picks the page
    // from fileButton.
    stack = new QStackedWidget;
    stack->setObjectName(QStringLiteral("sourceStack"));
    auto* page0 = new QWidget;
    auto* f0 = new QFormLayout(page0);
    f0->setContentsMargins(0, 6, 0, 0);
    kindCombo = new QComboBox;
    kindCombo->setObjectName(QStringLiteral("signalKind"));
    kindCombo->addItem(quz::tr("Непрерывный сигнал", "Continuous signal"), 0);
    kindCombo->addItem(quz::tr("Гауссов импульс", "Gaussian pulse"), 1);
    kindCombo->addItem(quz::tr("Прямоугольный импульс", "Rectangular pulse"), 2);
    selectData(kindCombo, original.signal.kind);
    ampBox = spin("amp", -1000000, 1000000, 4, 0.1, QString());
    ampBox->setValue(original.signal.amp);
    phaseBox = spin("phase", -360, 360, 1, 1, QStringLiteral(" °"));
    // Phase is stored in radians and shown in degrees: π/2 shows as 90°.
    phaseBox->setValue(180 * original.signal.phase / kPi);
    centerBox = spin("center", 0, 1000000, 3, 0.1, ns);
    centerBox->setValue(original.signal.center);
    durBox = spin("duration", 0.001, 1000000, 3, 0.1, ns);
    durBox->setValue(original.signal.dur);
    f0->addRow(quz::tr("Форма сигнала:", "Signal shape:"), kindCombo);
    f0->addRow(quz::tr("Амплитуда (отн. ед.):", "Amplitude (rel. units):"), ampBox);
    f0->addRow(quz::tr("Фаза:", "Phase:"), phaseBox);
    f0->addRow(quz::tr("Центр импульса:", "Pulse center:"), centerBox);
    f0->addRow(quz::tr("Длительность:", "Duration:"), durBox);
    stack->addWidget(page0);

    auto* page1 = new QWidget;
    auto* v1 = new QVBoxLayout(page1);
    v1->setContentsMargins(0, 6, 0, 0);
    gallery = new SignalGallery;
    gallery->setObjectName(QStringLiteral("gallery"));
    gallery->setCurrent(original.wave.kind);
    v1->addWidget(gallery);
    auto* f1 = new QFormLayout;
    f1->setContentsMargins(0, 0, 0, 0);
    const quz::Waveshape& w = original.wave;
    wAmpBox = spin("waveAmp", -1000000, 1000000, 4, 0.1, QString());
    wAmpBox->setValue(w.amp);
    wStartBox = spin("waveStart", 0, 1000000, 3, 0.1, ns);
    wStartBox->setValue(w.start);
    f1->addRow(quz::tr("Амплитуда (отн. ед.):", "Amplitude (rel. units):"), wAmpBox);
    f1->addRow(quz::tr("Начало сигнала:", "Signal start:"), wStartBox);
    // Rows added through this lambda record their label in rowLabels, which lets refresh retitle
    // the f1 row. The amplitude, start and file-name rows are added directly and have no entry.
    auto addRow = [this, f1](const QString& label, QWidget* field) {
        auto* l = new QLabel(label);
        f1->addRow(l, field);
        rowLabels.insert(field, l);
    };
    wDurBox = spin("waveDuration", 0.0001, 1000000, 3, 0.1, ns);
    wDurBox->setValue(w.dur);
    addRow(quz::tr("Длительность посылки:", "Burst duration:"), wDurBox);
    f1Box = spin("f1", 0.0001, 100000, 4, 0.1, ghz);
    f1Box->setValue(w.f1);
    addRow(quz::tr("Нижняя частота:", "Lower frequency:"), f1Box);
    f2Box = spin("f2", 0.0001, 100000, 4, 0.1, ghz);
    f2Box->setValue(w.f2);
    addRow(quz::tr("Верхняя частота:", "Upper frequency:"), f2Box);
    toneBox = new QSpinBox;
    toneBox->setObjectName(QStringLiteral("tones"));
    toneBox->setRange(2, 99);
    // The box starts at 2, so a stored count below 2 shows as 2 and port() returns 2, since
    // toneBox is read directly. Periods below 1 become 1 the same way.
    toneBox->setValue(std::max(2, w.toneCount));
    addRow(quz::tr("Тонов в гребёнке:", "Tones in the comb:"), toneBox);
    periodBox = new QSpinBox;
    periodBox->setObjectName(QStringLiteral("periods"));
    periodBox->setRange(1, 100000);
    periodBox->setValue(std::max(1, w.periods));
    addRow(quz::tr("Периодов в посылке:", "Periods in the burst:"), periodBox);
    widthBox = spin("width", 0.0001, 1000000, 4, 0.05, ns);
    widthBox->setValue(w.width);
    addRow(quz::tr("Длительность tau:", "Duration tau:"), widthBox);
    riseBox = spin("rise", 0, 1000000, 4, 0.01, ns);
    riseBox->setValue(w.rise);
    addRow(quz::tr("Фронт:", "Rise:"), riseBox);
    fallBox = spin("fall", 0, 1000000, 4, 0.01, ns);
    fallBox->setValue(w.fall);
    addRow(quz::tr("Спад:", "Fall:"), fallBox);
    formulaEdit = new QLineEdit(w.expr);
    formulaEdit->setObjectName(QStringLiteral("waveFormula"));
    formulaEdit->setPlaceholderText(quz::tr("например exp(-t*t)*sin(2*3.14159265*4*t)", "e.g. exp(-t*t)*sin(2*3.14159265*4*t)"));
    formulaEdit->setToolTip(quz::tr(
        "Переменная одна: t в наносекундах. Понимаются + - * / ^ и функции abs, exp, log, log10, sqrt, sin, cos, tan, "
        "asin, acos, atan, sinh, cosh, tanh (углы в радианах). Формулу считаем мы, в файл уходят числа.",
        "A single variable: t in nanoseconds. Supported: + - * / ^ and the functions abs, exp, log, log10, sqrt, sin, "
        "cos, tan, asin, acos, atan, sinh, cosh, tanh (angles in radians). The formula is evaluated by us; numbers go "
        "to the file."));
    addRow(quz::tr("Формула a(t):", "Formula a(t):"), formulaEdit);
    tableRow = new QWidget;
    auto* tr = new QHBoxLayout(tableRow);
    tr->setContentsMargins(0, 0, 0, 0);
    tableSummary = new QLabel;
    tableSummary->setObjectName(QStringLiteral("tableSummary"));
    auto* load = new QPushButton(quz::tr("Загрузить точки из файла…", "Load points from file…"));
    load->setObjectName(QStringLiteral("loadPoints"));
    tr->addWidget(tableSummary, 1);
    tr->addWidget(load);
    addRow(quz::tr("Своя таблица:", "Custom table:"), tableRow);
    fileNameEdit = new QLineEdit(original.sigFile);
    fileNameEdit->setObjectName(QStringLiteral("sigFile"));
    fileNameEdit->setPlaceholderText(quz::tr("пусто — имя даст программа", "empty — the program will give a name"));
    fileNameEdit->setToolTip(quz::tr("Имя файла .sig без расширения и без точки: расширение ядро дописывает само.",
                                     "Name of the .sig file without extension and without a dot: the kernel appends "
                                     "the extension itself."));
    f1->addRow(quz::tr("Имя файла:", "File name:"), fileNameEdit);
    sigNote = note("sigNote", true);
    f1->addRow(sigNote);
    // The form is kept so that showWaveRows can show and hide its rows for each wave shape.
    waveRows.emplace(f1);
    v1->addLayout(f1);
    stack->addWidget(page1);
    v->addWidget(stack);
    contents->layout()->addWidget(group);

    // Every field, button and text change runs refresh, so the notes never lag behind the form.
    const auto valueChanged = qOverload<double>(&NumberBox::valueChanged);
    for (NumberBox* b : {ampBox, phaseBox, centerBox, durBox, wAmpBox, wStartBox, wDurBox, f1Box, f2Box, widthBox,
                              riseBox, fallBox})
        connect(b, valueChanged, this, &PortDialog::refresh);
    for (QSpinBox* b : {toneBox, periodBox})
        connect(b, qOverload<int>(&QSpinBox::valueChanged), this, &PortDialog::refresh);
    connect(activeButton, &QRadioButton::toggled, this, &PortDialog::refresh);
    connect(formulaButton, &QRadioButton::toggled, this, &PortDialog::refresh);
    connect(modeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &PortDialog::refresh);
    connect(kindCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &PortDialog::refresh);
    connect(gallery, &SignalGallery::currentChanged, this, &PortDialog::refresh);
    connect(formulaEdit, &QLineEdit::textChanged, this, &PortDialog::refresh);
    connect(fileNameEdit, &QLineEdit::textChanged, this, &PortDialog::refresh);
    connect(load, &QPushButton::clicked, this, &PortDialog::loadTableFromFile);
}

void PortDialog::buildPreview(QWidget* contents)
{
    auto* group = new QGroupBox(quz::tr("Что придёт на вход", "What arrives at the port"));
    auto* v = new QVBoxLayout(group);
    preview = new SignalPreview;
    preview->setObjectName(QStringLiteral("preview"));
    taskFileLabel = note("taskFile", true);
    taskFileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    hintLabel = note("portHint", false);
    v->addWidget(preview);
    v->addWidget(taskFileLabel);
    v->addWidget(hintLabel);
    contents->layout()->addWidget(group);
}

double PortDialog::kept(const NumberBox* box, double stored, double scale) const
{
    // shown has no entry for a box, the default NaN never compares equal and the box's value is
    // used. For example, a phase of 0.5 rad shows about 28.6479°; left untouched it returns 0.5
    // exactly, not that reading times π/180.
    return box->value() == shown.value(box, std::nan("")) ? stored : box->value() * scale;
}

void PortDialog::onSideChanged()
{
    // An own plane across the domain means nothing on a side of the other axis: the port goes
    // back to the domain edge there.
    const auto side = quz::PortSide(sideCombo->currentData().toInt());
    // The comparison is with the original side, not the previously chosen one, so coming back to a
    // side on the original's axis keeps the plane again. A port without its own plane always
    // counts as kept.
    planeKept = !original.ownPlane || quz::portAlongY(side) == quz::portAlongY(original.side);
    refresh();
}

quz::Port PortDialog::port() const
{
    // Starting from a copy of the original carries over every port field the dialog does not show.
    quz::Port p = original;
    p.name = nameEdit->text();
    p.side = quz::PortSide(sideCombo->currentData().toInt());
    p.from = kept(fromBox, original.from);
    p.to = kept(toBox, original.to);
    if (!planeKept) {
        p.ownPlane = false;
        // The own plane is dropped, and the plane is recomputed from the project's box for the new
        // side.
        p.plane = quz::portPlane(p, project->box);
    }
    p.active = activeButton->isChecked();
    p.mode = quz::PortMode(modeCombo->currentData().toInt());
    p.epsAuto = epsAutoBox->isChecked();
    // In auto mode the box holds the medium's eps that refresh just wrote, and it is taken as it
    // stands.
    p.eps = p.epsAuto ? epsBox->value() : kept(epsBox, original.eps);
    p.signal.source = fileButton->isChecked() ? 1 : 0;
    p.signal.kind = kindCombo->currentData().toInt();
    p.signal.amp = kept(ampBox, original.signal.amp);
    p.signal.phase = kept(phaseBox, original.signal.phase, kPi / 180);
    p.signal.center = kept(centerBox, original.signal.center);
    p.signal.dur = kept(durBox, original.signal.dur);
    // The wave is built from a fresh Waveshape, so any wave field not set below takes the type's
    // default, not the original's.
    quz::Waveshape w;
    w.kind = gallery->current();
    w.amp = kept(wAmpBox, original.wave.amp);
    w.start = kept(wStartBox, original.wave.start);
    w.dur = kept(wDurBox, original.wave.dur);
    w.f1 = kept(f1Box, original.wave.f1);
    w.f2 = kept(f2Box, original.wave.f2);
    w.toneCount = toneBox->value();
    w.periods = periodBox->value();
    w.width = kept(widthBox, original.wave.width);
    w.rise = kept(riseBox, original.wave.rise);
    w.fall = kept(fallBox, original.wave.fall);
    w.expr = formulaEdit->text();
    w.table = tablePoints;
    w.tones = tones;
    p.wave = w;
    p.sigFile = fileNameEdit->text().trimmed();
    return p;
}

// Zero unless the port is active and fed by a signal file. Otherwise it is the frequency suggested
// for the wave shape, which refresh puts into its note.
double PortDialog::wantedFreq() const
{
    if (!activeButton->isChecked() || !fileButton->isChecked())
        return 0;
    return quz::suggestedFreq(port().wave);
}

void PortDialog::refresh()
{
    const bool active = activeButton->isChecked();
    const bool fromFile = fileButton->isChecked();
    stack->setCurrentIndex(fromFile ? 1 : 0);
    // A passive port greys out the whole signal part but keeps its values, and port() still
    // returns them.
    for (QWidget* w : {static_cast<QWidget*>(stack), static_cast<QWidget*>(modeCombo),
                       static_cast<QWidget*>(formulaButton), static_cast<QWidget*>(fileButton)})
        w->setEnabled(active);
    const int kind = kindCombo->currentData().toInt();
    // Kind 0 is the continuous signal, which has no pulse center or duration.
    centerBox->setEnabled(kind != 0);
    durBox->setEnabled(kind != 0);

    // The gallery's shape decides which wave rows show, and whether the f1 row reads as the band's
    // lower edge, the repetition rate or the carrier.
    const quz::WaveFields flags = quz::waveFields(gallery->current());
    editorkit::showWaveRows(flags,
                            {wDurBox, f1Box, f2Box, toneBox, periodBox, widthBox, riseBox, fallBox, formulaEdit, tableRow},
                            &*waveRows);
    if (auto* f1Label = qobject_cast<QLabel*>(rowLabels.value(f1Box)))
        f1Label->setText(flags.usesBand         ? quz::tr("Нижняя частота:", "Lower frequency:")
                         : flags.usesRepetition ? quz::tr("Частота повторения:", "Repetition frequency:")
                                                : quz::tr("Несущая:", "Carrier:"));

    // The medium under the port first, so that the preview and the notes see its eps.
    if (epsAutoBox->isChecked()) {
        // Blocked so that writing the eps does not fire valueChanged and call refresh again from
        // inside refresh.
        const QSignalBlocker block(epsBox);
        epsBox->setValue(quz::portMediumEps(*project, port(), nullptr));
    }
    epsBox->setEnabled(!epsAutoBox->isChecked());
    // Built after the eps is written, so the preview and notes see the medium's eps.
    const quz::Port p = port();
    preview->setPort(p, *project);

    // Fewer than two points count as none, the same minimum loadTableFromFile demands.
    QString summary = tablePoints.size() < 2 ? quz::tr("точек нет", "no points") : pointsText(int(tablePoints.size()));
    if (!tones.isEmpty()) {
        const QString toneCount = quz::plural(int(tones.size()), quz::tr("тон", "tone"), quz::tr("тона", "tones"),
                                              quz::tr("тонов", "tones"));
        // Above kToneLimit the summary says that only the first 99 tones are taken.
        summary += tones.size() <= kToneLimit
                       ? quz::tr(", %1 в #FREQ", ", %1 in #FREQ").arg(toneCount)
                       : quz::tr(", %1 в #FREQ — возьмутся первые %2", ", %1 in #FREQ — the first %2 will be taken")
                             .arg(toneCount)
                             .arg(kToneLimit);
    }
    tableSummary->setText(summary);

    // T is the project's run time in ns, and the window shown is the one portWindow gives for the
    // port over that time.
    const double T = project->time;
    const quz::WaveSpan win = quz::portWindow(p, T);
    if (!active) {
        taskFileLabel->setText(quz::tr("В файл: Amp = 0; окно за концом счёта", "To file: Amp = 0; window after the end of the run"));
    } else if (!fromFile) {
        taskFileLabel->setText(quz::tr("В файл: Amp = %1;  окно %2...%3 нс", "To file: Amp = %1;  window %2...%3 ns")
                                   .arg(quz::ampExpression(p.signal), QString::number(win.begin, 'g', 5),
                                        QString::number(win.end, 'g', 5)));
    } else {
        const quz::SigPlan plan = quz::sigPlan(*project, p);
        const QString name = quz::signalFileName(*project, p);
        taskFileLabel->setText(quz::tr("В файл задания: Amp = [%1];  окно %2...%3 нс",
                                       "To task file: Amp = [%1];  window %2...%3 ns")
                                   .arg(name, QString::number(win.begin, 'g', 5), QString::number(win.end, 'g', 5)));
        // A coarsened step is longer than half the kernel's, and may still be shorter than the
        // kernel's own: the note says which and by how much.
        const bool longer = plan.sampleStep >= plan.kernelStep;
        const QString step =
            !plan.coarsened ? quz::tr("шаг %1 нс (вдвое мельче шага ядра %2 нс)", "step %1 ns (half the kernel step %2 ns)")
                                  .arg(QString::number(plan.sampleStep, 'g', 4), QString::number(plan.kernelStep, 'g', 4))
                            : (longer ? quz::tr("шаг %1 нс (укрупнён: в %2 раза длиннее шага ядра %3 нс)",
                                                "step %1 ns (coarsened: %2 times the kernel step %3 ns)")
                                      : quz::tr("шаг %1 нс (укрупнён, но короче шага ядра %3 нс: %2 от него)",
                                                "step %1 ns (coarsened, yet shorter than the kernel step %3 ns: %2 of it)"))
                                  .arg(QString::number(plan.sampleStep, 'g', 4),
                                       QString::number(plan.sampleStep / plan.kernelStep, 'f', 2),
                                       QString::number(plan.kernelStep, 'g', 4));
        sigNote->setText(quz::tr("Рядом с заданием ляжет %1.sig: %2, %3. Пик сигнала %4.",
                                 "%1.sig will be placed next to the task: %2, %3. Signal peak %4.")
                             .arg(name, pointsText(plan.count), step, QString::number(quz::wavePeak(p.wave), 'g', 4)));
    }

    // The floor matches the box's minimum and keeps the square root and the division below finite.
    const double e = std::max(0.001, epsBox->value());
    // Only an eps of exactly 1 counts as vacuum; any other value shows its increment e − 1.
    QString epsText = e == 1 ? quz::tr("1 — вакуум: параметр в файл не пишется вовсе.",
                                       "1 — vacuum: the parameter is not written to the file at all.")
                             : quz::tr("В файл уйдёт добавка (eps-1) = %1. Заполнение входа меняет его волновую "
                                       "проводимость, а значит и S-матрицу.",
                                       "The file gets the increment (eps-1) = %1. Filling the port changes its wave "
                                       "admittance, and hence the S-matrix.")
                                   .arg(quz::formatCompact(e - 1));
    if (epsAutoBox->isChecked())
        epsText.prepend(quz::tr("Взята из фигуры под входом. ", "Taken from the shape under the port. "));
    epsNote->setText(epsText);

    // a is the aperture width in mm, and 299.792458 is the speed of light in mm/ns, so fc10 =
    // c/(2a√ε) comes out in GHz. For a = 23 mm and ε = 1, fc10 ≈ 6.517 GHz and fc20 ≈ 13.034 GHz.
    // Both are used only when a > 0.
    const double a = toBox->value() - fromBox->value();
    const double fc10 = 299.792458 / (2 * a * std::sqrt(e));
    const double fc20 = 2 * fc10;
    if (a > 0) {
        QString text = quz::tr("Апертура %1 мм: одномодовый диапазон %2...%3 ГГц (H10 включается на %2, H20 — на %3).",
                               "Aperture %1 mm: single-mode band %2...%3 GHz (H10 turns on at %2, H20 at %3).")
                           .arg(a, 0, 'g', 5)
                           .arg(fc10, 0, 'f', 3)
                           .arg(fc20, 0, 'f', 3);
        if (e != 1)
            text += editorkit::fillingNote(e);
        apertureNote->setText(text);
    } else {
        apertureNote->setText(quz::tr("Апертура нулевая — порт не примут.", "Zero aperture — the port will be rejected."));
    }

    const QString warn = QStringLiteral("color:#e3b341;");
    const QString quiet = QStringLiteral("color:#6c7d97;");
    // One of three hints is shown, for a passive port, a formula signal or a file signal. Amber
    // marks a warning and grey a plain note.
    if (!active) {
        hintLabel->setText(quz::tr("Пассивный порт глушится и окном, и нулевой амплитудой.",
                                   "A passive port is muted both by the window and by zero amplitude."));
        hintLabel->setStyleSheet(quiet);
    } else if (!fromFile) {
        // Kind 2 is the rectangular pulse.
        if (kind == 2) {
            hintLabel->setText(quz::tr("⚠ Резкое окно обрубает несущую — спектр расползётся. Для гладкого импульса "
                                       "возьмите гауссову форму.",
                                       "⚠ A sharp window chops the carrier — the spectrum will spread. For a smooth "
                                       "pulse take the Gaussian shape."));
            hintLabel->setStyleSheet(warn);
        } else {
            hintLabel->setText(kind == 1 ? quz::tr("Длительность задаёт огибающая, окно остаётся широким: сужать окно "
                                                   "нельзя — оно режет резко.",
                                                   "The duration is set by the envelope, the window stays wide: the "
                                                   "window must not be narrowed — it cuts sharply.")
                                         : quz::tr("Несущая идёт весь счёт. Амплитуда безразмерна: единиц напряжения в "
                                                   "языке задания нет.",
                                                   "The carrier runs the whole computation. The amplitude is "
                                                   "dimensionless: the task language has no voltage units."));
            hintLabel->setStyleSheet(quiet);
        }
    } else {
        QStringList notes;
        bool warned = false;
        const double f = wantedFreq();
        if (f > 0)
            notes << quz::tr("Частоту задания стоит держать на %1 ГГц — по ней ядро согласует порт. Программа "
                             "поставит её сама.",
                             "Keep the task frequency at %1 GHz — the kernel matches the port at it. The program will "
                             "set it itself.")
                         .arg(f, 0, 'f', 4);
        const quz::WaveBand band = quz::waveBand(p.wave);
        // The band is checked only in H10 mode, with a valid band and a positive aperture. The H20
        // test comes first, so a band that crosses both cutoffs gets only the H20 warning.
        if (band.valid && a > 0 && p.mode == quz::H10) {
            if (band.high > fc20) {
                notes << quz::tr("⚠ Полоса уходит выше отсечки H20: там в апертуре не одна мода, и матрица рассеяния "
                                 "по одной моде неверна.",
                                 "⚠ The band goes above the H20 cutoff: there is more than one mode in the aperture, "
                                 "and the single-mode scattering matrix is wrong.");
                warned = true;
            } else if (band.low < fc10) {
                notes << quz::tr("⚠ Низ полосы ниже отсечки H10: эти частоты в вход не пойдут.",
                                 "⚠ The bottom of the band is below the H10 cutoff: these frequencies will not enter "
                                 "the port.");
                warned = true;
            }
        }
        const double end = quz::waveSupport(p.wave).end;
        // The wave's support is compared with the run time; a signal that ends after T also turns
        // the hint amber.
        if (end > T) {
            notes << quz::tr("⚠ Сигнал длиннее счёта (%1 нс против %2 нс) — хвост обрежется.",
                             "⚠ The signal is longer than the run (%1 ns vs %2 ns) — the tail will be cut off.")
                         .arg(end, 0, 'g', 4)
                         .arg(T, 0, 'g', 4);
            warned = true;
        }
        // With nothing to say, a plain note stands in, so the label is never empty.
        if (notes.isEmpty())
            notes << quz::tr("Файл напишет программа: править его руками не нужно.",
                             "The program writes the file: no need to edit it by hand.");
        hintLabel->setText(notes.join(QLatin1Char(' ')));
        hintLabel->setStyleSheet(warned ? warn : quiet);
    }
}

void PortDialog::loadTableFromFile()
{
    // An empty path, as from a cancelled dialog, leaves everything as it was. The read is limited
    // to kMaxSignalFileBytes.
    const QString path = prompt::openFile(this, quz::tr("Точки падающей волны", "Incident wave points"), QString(),
                                          quz::tr("Файлы сигнала (*.sig *.txt *.csv *.dat);;Все файлы (*)",
                                                  "Signal files (*.sig *.txt *.csv *.dat);;All files (*)"));
    if (path.isEmpty())
        return;
    QString text, error;
    if (!quz::readQuzFileText(path, &text, &error, nullptr, quz::kMaxSignalFileBytes)) {
        prompt::tell(this, QMessageBox::Warning, quz::tr("Не удалось прочитать", "Could not read"),
                     error.isEmpty() ? quz::tr("Файл не открылся", "The file did not open") : error);
        return;
    }
    QList<QPointF> points = quz::parseSigPoints(text);
    // A file with fewer than two points keeps the previous table and tones.
    if (points.size() < 2) {
        prompt::tell(this, QMessageBox::Warning, quz::tr("Точек не нашлось", "No points found"),
                     quz::tr("В файле должно быть не меньше двух строк из двух чисел: время (нс) и значение. Строки с "
                             "«!» и «#» считаются комментариями.",
                             "The file must contain at least two lines of two numbers: time (ns) and value. Lines "
                             "with «!» and «#» are treated as comments."));
        return;
    }
    // The signal is interpolated along time, so a table out of order is put in order here.
    std::stable_sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    // Equal times keep their file order, since the sort above is stable. Only here do the new
    // points and their tones replace the dialog's copies.
    tablePoints = points;
    tones = quz::parseSigTones(text);
    // The gallery switches to the custom table, so that the loaded points are what the port uses.
    gallery->setCurrent(quz::CustomTable);
    refresh();
    // The tone notice comes after refresh, so the summary already shows the new count while the
    // message is open.
    const QString notice = quz::toneCutNotice(tones);
    if (!notice.isEmpty())
        prompt::tell(this, QMessageBox::Warning, quz::tr("Тонов больше %1", "More than %1 tones").arg(kToneLimit), notice);
}
