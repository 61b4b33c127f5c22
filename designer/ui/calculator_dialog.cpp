/*
 * Builds a calculator dialog with three independent groups: rectangular waveguide cutoffs,
 * dielectric wavelength, and magnetized-plasma X-mode cutoffs. Each group's inputs connect to one
 * recalc method, which reads the edited side, writes the counterpart boxes and rewrites that
 * group's note label. Writing a box emits valueChanged again, so every recalc sets the shared busy
 * flag on entry, clears it on exit and returns at once if it is already set. The constructor runs
 * each recalc once, so derived boxes and notes start filled from the defaults.
 */
#include "calculator_dialog.h"

#include "dtheme.h"
#include "project.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kC = 299.792458;         // mm·GHz
constexpr double kPlasmaHz = 8.9788;      // Hz per sqrt(m^-3)
constexpr double kCyclotronHz = 2.79925e10;  // Hz per T
constexpr double kGiga = 1e9;

// A value box that takes a typed value only when editing finishes.
QDoubleSpinBox* valueBox(const char* name, double lo, double hi, int decimals, const QString& suffix, double value)
{
    auto* b = new QDoubleSpinBox;
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(lo, hi);
    b->setDecimals(decimals);
    b->setSuffix(suffix);
    b->setKeyboardTracking(false);
    // The value is set only after range and decimals, so it is neither clamped by the default 0 to
    // 99.99 range nor rounded to the default 2 decimals; for example, 0.071 T would otherwise show
    // as 0.07.
    b->setValue(value);
    return b;
}

}  // namespace

CalculatorDialog::CalculatorDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(quz::tr("Калькулятор среды и волновода", "Medium and waveguide calculator"));
    setMinimumWidth(520);
    setSizeGripEnabled(true);
    const QString mm = quz::tr(" мм", " mm");
    const QString ghz = quz::tr(" ГГц", " GHz");

    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);

    auto* guide = new QGroupBox(quz::tr("Волновод: одномодовый диапазон", "Waveguide: single-mode band"));
    auto* gf = new QFormLayout(guide);
    widthBox = valueBox("width", 0.001, 1000000, 3, mm, 60);
    fillBox = valueBox("filling", 0.0001, 10000, 4, QString(), 1);
    h10Box = valueBox("h10", 0.0001, 1000000, 4, ghz, 1);
    h20Box = valueBox("h20", 0.0001, 1000000, 4, ghz, 2);
    guideNote = new QLabel;
    guideNote->setObjectName(QStringLiteral("guideNote"));
    guideNote->setWordWrap(true);
    guideNote->setProperty("mute", true);
    gf->addRow(quz::tr("Ширина a:", "Width a:"), widthBox);
    gf->addRow(quz::tr("Заполнение eps:", "Filling eps:"), fillBox);
    gf->addRow(quz::tr("Отсечка H10:", "H10 cutoff:"), h10Box);
    gf->addRow(quz::tr("Отсечка H20:", "H20 cutoff:"), h20Box);
    gf->addRow(QString(), guideNote);
    column->addWidget(guide);

    auto* diel = new QGroupBox(quz::tr("Диэлектрик", "Dielectric"));
    auto* df = new QFormLayout(diel);
    epsBox = valueBox("eps", -10000, 10000, 4, QString(), 4);
    freqBox = valueBox("freq", 0.0001, 1000000, 4, ghz, 4);
    dielectricNote = new QLabel;
    dielectricNote->setObjectName(QStringLiteral("dielectricNote"));
    dielectricNote->setWordWrap(true);
    dielectricNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    df->addRow(quz::tr("Проницаемость eps:", "Permittivity eps:"), epsBox);
    df->addRow(quz::tr("На частоте:", "At frequency:"), freqBox);
    df->addRow(QString(), dielectricNote);
    column->addWidget(diel);

    auto* plasma = new QGroupBox(quz::tr("Плазма (X-мода)", "Plasma (X-mode)"));
    auto* pf = new QFormLayout(plasma);
    // A text field holds the density so that exponent notation such as 3.1e+17 can be typed, far
    // beyond the spin boxes' ranges; it drives a recalc only on editingFinished.
    densityEdit = new QLineEdit(QStringLiteral("3.1e+17"));
    densityEdit->setObjectName(QStringLiteral("density"));
    plasmaBox = valueBox("plasmaFreq", 0, 1000000, 4, ghz, 0);
    fieldBox = valueBox("field", 0, 10000, 6, quz::tr(" Тл", " T"), 0.071);
    cyclotronBox = valueBox("cyclotron", 0, 1000000, 4, ghz, 0);
    plasmaNote = new QLabel;
    plasmaNote->setObjectName(QStringLiteral("plasmaNote"));
    plasmaNote->setWordWrap(true);
    plasmaNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pf->addRow(quz::tr("Концентрация N, м^-3:", "Density N, m^-3:"), densityEdit);
    pf->addRow(quz::tr("Плазменная частота:", "Plasma frequency:"), plasmaBox);
    pf->addRow(quz::tr("Подмагничивание B:", "Magnetization B:"), fieldBox);
    pf->addRow(quz::tr("Циклотронная частота:", "Cyclotron frequency:"), cyclotronBox);
    pf->addRow(QString(), plasmaNote);
    column->addWidget(plasma);
    column->addStretch(1);

    scroll->setWidget(body);
    // The scroll area alone would ask for a sliver: let it ask for its contents, the screen fit caps it.
    scroll->setMinimumHeight(std::min(body->sizeHint().height(), 560));
    outer->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(quz::tr("Закрыть", "Close"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);

    // qOverload selects the double overload of the overloaded valueChanged signal so the
    // connections compile.
    const auto changed = qOverload<double>(&QDoubleSpinBox::valueChanged);
    // Width and filling drive the waveguide forward; either cutoff box drives it backward from
    // H10, so an edit to H20 is replaced by twice H10.
    connect(widthBox, changed, this, [this] { recalcWaveguide(true); });
    connect(fillBox, changed, this, [this] { recalcWaveguide(true); });
    connect(h10Box, changed, this, [this] { recalcWaveguide(false); });
    connect(h20Box, changed, this, [this] { recalcWaveguide(false); });
    connect(epsBox, changed, this, [this] { recalcDielectric(); });
    connect(freqBox, changed, this, [this] { recalcDielectric(); });
    connect(densityEdit, &QLineEdit::editingFinished, this, [this] { recalcPlasma(true); });
    connect(fieldBox, changed, this, [this] { recalcPlasma(true); });
    connect(plasmaBox, changed, this, [this] { recalcPlasma(false); });
    connect(cyclotronBox, changed, this, [this] { recalcPlasma(false); });

    // The initial runs fill every derived box and note from the defaults before the screen fit
    // measures the dialog.
    recalcWaveguide(true);
    recalcDielectric();
    recalcPlasma(true);
    dtheme::fitToScreen(this);
}

void CalculatorDialog::recalcWaveguide(bool fromWidth)
{
    // The guard stops the setValue calls below from re-entering through their own valueChanged
    // connections and overwriting the box the user just edited.
    if (busy)
        return;
    busy = true;
    const double eps = fillBox->value();
    // This guards the division against a non-positive filling, which would make n zero or NaN; the
    // box range already keeps eps at or above 0.0001.
    const double n = eps > 1e-6 ? std::sqrt(eps) : 0.001;
    if (fromWidth) {
        double a = widthBox->value();
        // The negated test also catches NaN, not only tiny or negative widths.
        if (!(a > 1e-9))
            a = 1e-9;
        // H10 cutoff is c/(2an) and H20 is c/(an); defaults a = 60 mm, eps = 1 give 299.792458/120
        // = 2.4983 GHz and 4.9965 GHz.
        h10Box->setValue(kC / (2 * a * n));
        h20Box->setValue(kC / (a * n));
    } else {
        const double f10 = h10Box->value();
        // This inverts the H10 formula for the width, treating a cutoff at or below 1e-9 GHz as
        // 1e-9; H20 then comes out as exactly twice H10.
        const double a = f10 > 1e-9 ? kC / (2 * f10 * n) : kC / (2e-9 * n);
        widthBox->setValue(a);
        h20Box->setValue(kC / (a * n));
    }
    guideNote->setText(
        quz::tr("Свип держать МЕЖДУ отсечками: ниже H10 волна не пойдёт, выше H20 вход многомодовый и S-матрица там "
                "смысла не имеет. Заполнение диэлектриком опускает обе отсечки в sqrt(eps) = %1 раз.",
                "Keep the sweep BETWEEN the cutoffs: below H10 the wave does not propagate, above H20 the port is "
                "multimode and the S-matrix makes no sense there. Dielectric filling lowers both cutoffs by a factor "
                "of sqrt(eps) = %1.")
            .arg(n, 0, 'f', 3));
    busy = false;
}

void CalculatorDialog::recalcDielectric()
{
    if (busy)
        return;
    busy = true;
    const double eps = epsBox->value();
    const double f = freqBox->value();
    // Free-space wavelength in mm is kC/f with f in GHz; a frequency at or below 1e-9 falls back
    // to kC/1e-9.
    const double lambda0 = f > 1e-9 ? kC / f : 299792458000.0;
    // The defaults eps = 4 at 4 GHz give an increment of 3 and a free-space wavelength of 74.948
    // mm.
    QString text = quz::tr("В файл задания уйдёт ДОБАВКА eps-1 = %1 — не сама eps.\n",
                           "The task file gets the eps INCREMENT eps-1 = %1, not eps itself.\n")
                       .arg(eps - 1, 0, 'g', 6) +
                   quz::tr("Длина волны в вакууме %1 мм.", "Free-space wavelength %1 mm.").arg(lambda0, 0, 'f', 3);
    // Only a positive eps has a real index; with eps = 4, n = 2 and the in-medium wavelength is
    // 74.948 / 2 = 37.474 mm.
    if (eps > 0) {
        const double n = std::sqrt(eps);
        text += quz::tr("\nПоказатель преломления %1, длина волны в среде %2 мм.",
                        "\nRefractive index %1, wavelength in the medium %2 mm.")
                    .arg(n, 0, 'f', 4)
                    .arg(lambda0 / n, 0, 'f', 3);
        dielectricNote->setStyleSheet(QStringLiteral("color:#9fb0c8;"));
    } else {
        text += quz::tr("\neps <= 0: среда запредельная, волна в ней затухает, а не распространяется. Это законный "
                        "расчёт.",
                        "\neps <= 0: the medium is beyond cutoff, the wave decays in it instead of propagating. This "
                        "is a legitimate computation.");
        dielectricNote->setStyleSheet(QStringLiteral("color:#e3b341;"));
    }
    dielectricNote->setText(text);
    busy = false;
}

void CalculatorDialog::recalcPlasma(bool fromDensity)
{
    if (busy)
        return;
    busy = true;
    // An empty or unparsable density gives 0, which yields zero plasma frequency below.
    double N = densityEdit->text().toDouble();
    double fce = 0;
    if (fromDensity) {
        const double B = fieldBox->value();
        // The default N = 3.1e17 gives sqrt(N) = 5.568e8, times 8.9788 Hz, about 4.9992 GHz; B =
        // 0.071 T gives a cyclotron frequency of about 1.9875 GHz.
        plasmaBox->setValue(N > 0 ? std::sqrt(N) * kPlasmaHz / kGiga : 0);
        fce = std::fabs(B) * kCyclotronHz / kGiga;
        cyclotronBox->setValue(fce);
    } else {
        const double x = plasmaBox->value() * kGiga;
        // This inverts fp = 8.9788·sqrt(N) for N; the text shows 4 significant digits, while the
        // unrounded N feeds the note below.
        N = x > 0 ? std::pow(x / kPlasmaHz, 2) : 0;
        densityEdit->setText(QString::number(N, 'g', 4));
        const double B = cyclotronBox->value() * kGiga / kCyclotronHz;
        fieldBox->setValue(B);
        fce = kCyclotronHz * std::fabs(B) / kGiga;
    }
    // The plasma frequency is recomputed from N here so both directions share one formula for the
    // cutoffs.
    const double fp = N > 0 ? std::sqrt(N) * kPlasmaHz / kGiga : 0;
    // X-mode cutoffs are sqrt(fce²/4 + fp²) ∓ fce/2, and the upper hybrid is sqrt(fce² + fp²); the
    // defaults give root 5.0970, fL 4.1033, fR 6.0907 and fUH 5.3798 GHz.
    const double root = std::sqrt(fce * fce / 4 + fp * fp);
    const double fL = root - fce / 2;
    const double fR = root + fce / 2;
    const double fUH = std::sqrt(fce * fce + fp * fp);
    QString text = quz::tr(
        "Отсечки X-моды: нижняя f_L = %1 ГГц, верхняя f_R = %2 ГГц.\nВолна НЕ пройдёт при f < %1 и при %3 < f < %2 "
        "(%3 ГГц — верхний гибридный резонанс).\nБез подмагничивания отсечка была бы равна f_p = %4 ГГц — поле B "
        "опускает её до f_L.\nN пишется в задание в м^-3 (СИ), B — в Тесла: единицы N_UNIT и B_UNIT ядро разбирает, "
        "но НЕ применяет.",
        "X-mode cutoffs: lower f_L = %1 GHz, upper f_R = %2 GHz.\nThe wave does NOT propagate for f < %1 and for %3 < "
        "f < %2 (%3 GHz is the upper hybrid resonance).\nWithout magnetization the cutoff would be f_p = %4 GHz; the "
        "field B lowers it to f_L.\nN is written to the task in m^-3 (SI), B in tesla: the kernel parses the N_UNIT "
        "and B_UNIT units but does NOT apply them.");
    // The %1 and %3 placeholders each appear twice, and each arg call fills every occurrence of
    // the lowest remaining placeholder, so the order fL, fR, fUH, fp matters.
    plasmaNote->setText(text.arg(fL, 0, 'f', 4).arg(fR, 0, 'f', 4).arg(fUH, 0, 'f', 4).arg(fp, 0, 'f', 4));
    busy = false;
}
