/*
 * Shows and edits the properties of whatever is selected: a shape, one side of a rectangle, a
 * port, or nothing. build() creates every row once, and updateDerived() hides the rows that do not
 * fit the current selection and refills the title and hints. syncFromProject() copies model values
 * into the controls with `loading` set, so the signals this fires do not write back.
 * pushToProject() writes user edits into the model between aboutToEdit() and edited(), with
 * `pushing` set. remember() and changed() let controls the user left alone keep the model's exact
 * stored values.
 */
#include "property_panel.h"

#include "editor_kit.h"
#include "fit_panes.h"
#include "geometry.h"
#include "numberformat.h"
#include "prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include "number_box.h"
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Angles are stored in radians and shown in degrees; for example a stored a1 of kPi/2 shows as
// 90.0° and goes back unchanged.
constexpr double kPi = 3.141592653589793;
// Dividing this by a length in mm gives GHz directly, which the port band in updateDerived relies
// on.
constexpr double kLight = 299.792458;  // mm·GHz

using editorkit::muteLabel;

// Adds only an object name and keyboard tracking to the shared millimetre box, so its range and
// decimals come from editorkit.
NumberBox* mmSpin(const char* name)
{
    NumberBox* b = editorkit::mmSpin();
    b->setObjectName(QLatin1String(name));
    // One typed number is one edit (and one undo step), not one per keystroke.
    b->setKeyboardTracking(false);
    return b;
}

// The ±720 range allows two full turns either way. With one decimal the box shows a rounded angle,
// which is why pushToProject writes an angle back only when changed() sees it edited.
NumberBox* degSpin(const char* name)
{
    auto* b = new NumberBox;
    b->setObjectName(QLatin1String(name));
    b->setRange(-720, 720);
    b->setDecimals(1);
    b->setSuffix(QStringLiteral(" °"));
    b->setKeyboardTracking(false);
    return b;
}

// Each entry's int becomes the item data, and showData() and currentData() look items up by it, so
// the entry order need not follow the enum values.
QComboBox* combo(const char* name, std::initializer_list<std::pair<QString, int>> entries)
{
    auto* c = new QComboBox;
    c->setObjectName(QLatin1String(name));
    for (const auto& e : entries)
        c->addItem(e.first, e.second);
    return c;
}

// By item data; a value without an entry leaves the combo blank rather than showing a neighbour's.
void showData(QComboBox* c, int value) { c->setCurrentIndex(c->findData(value)); }

QCheckBox* check(const char* name, const QString& text)
{
    auto* b = new QCheckBox(text);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLineEdit* lineEdit(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    return e;
}

// Index 0..3 is the same side index that sideMode() accepts for s->edges. Any other index gives an
// empty name, and the title then ends in a bare dash.
QString sideName(int index)
{
    switch (index) {
    case 0: return quz::tr("нижняя сторона", "bottom side");
    case 1: return quz::tr("правая сторона", "right side");
    case 2: return quz::tr("верхняя сторона", "top side");
    case 3: return quz::tr("левая сторона", "left side");
    default: return QString();
    }
}

// Kinds not listed here give an empty string.
QString kindName(int kind)
{
    switch (kind) {
    case quz::Rect: return quz::tr("прямоугольник", "rectangle");
    case quz::Circle: return quz::tr("круг / сектор", "circle / sector");
    case quz::Polygon: return quz::tr("замкнутый контур", "closed polygon");
    case quz::Polyline: return quz::tr("линия", "line");
    default: return QString();
    }
}

// Any single quantity counts, so a shape with only σ ticked is already treated as a plasma block:
// no eps row and a plasma eps hint.
bool isPlasma(const quz::Shape& s)
{
    return s.plasma.nOn || s.plasma.bOn || s.plasma.yOn || s.plasma.sigmaOn;
}

// Picks one of three texts: advice when no quantity is on, a formula note when any quantity has
// formula text, or else the computed frequencies with extra warnings.
QString plasmaText(const quz::Shape& s)
{
    const QString formula = quz::tr(
        "Величина задана формулой от координат: ядро посчитает её в каждом узле, а редактор сохранит выражение как "
        "есть. Частоты отсечки здесь не показать — у профиля они свои в каждой точке.",
        "The quantity is given by a formula of coordinates: the kernel evaluates it at every node, and the editor "
        "keeps the expression as is. Cutoff frequencies cannot be shown here — the profile has its own at each "
        "point.");
    if (!isPlasma(s))
        return quz::tr("Замагниченная плазма — это N и B в ОДНОЙ области: отмечайте обе галочки у одной фигуры, "
                       "рисовать её дважды не нужно.",
                       "Magnetized plasma is N and B in ONE region: tick both check boxes on the same shape, there "
                       "is no need to draw it twice.");
    // All four texts are checked, even those whose box is unticked. The first non-blank one
    // returns straight away, so no frequencies are shown for a shape that has any formula.
    for (const QString* t : {&s.nText, &s.bText, &s.yText, &s.sigmaText})
        if (!t->trimmed().isEmpty()) {
            if (!s.plasmaOwnOrigin)
                return formula;
            return formula + QLatin1Char('\n') +
                   quz::tr("x и y в формуле отсчитываются от (%1; %2) мм.",
                           "x and y in the formula are measured from (%1; %2) mm.")
                       .arg(s.plasmaOrigin.x())
                       .arg(s.plasmaOrigin.y());
        }
    // Electron plasma and cyclotron frequencies, then the X-mode cutoffs.
    const double fce = s.plasma.bOn ? std::fabs(s.plasma.b) * 2.79925e10 / 1e9 : 0;
    // n is in m^-3: n = 1e18 gives 8.9788e9 Hz, so fp is about 8.979 GHz. An unticked or
    // non-positive n gives 0. Likewise B = 1 T gives fce of about 27.99 GHz, with the sign of B
    // dropped.
    const double fp = s.plasma.nOn && s.plasma.n > 0 ? 8.9788 * std::sqrt(s.plasma.n) / 1e9 : 0;
    // Worked example with fp = 8.979 and fce = 27.99: root = sqrt(195.9 + 80.6) ≈ 16.63, so f_L ≈
    // 2.63 GHz and f_R ≈ 30.62 GHz. With B off, fce = 0 and both cutoffs equal fp.
    const double root = std::sqrt(fce * fce / 4 + fp * fp);
    QString text = quz::tr("f_p = %1 ГГц, f_ce = %2 ГГц. Отсечки X-моды: f_L = %3, f_R = %4 ГГц.",
                           "f_p = %1 GHz, f_ce = %2 GHz. X-mode cutoffs: f_L = %3, f_R = %4 GHz.")
                       .arg(fp, 0, 'f', 3)
                       .arg(fce, 0, 'f', 3)
                       .arg(root - fce / 2, 0, 'f', 3)
                       .arg(root + fce / 2, 0, 'f', 3);
    // Appended even when B is off, since fp is then 0 and the frequencies above say nothing.
    if (!s.plasma.nOn)
        text += QLatin1Char('\n') +
                quz::tr("Без концентрации N подмагничивание не подействует: плазменная ветка расчёта включается только "
                        "при N != 0.",
                        "Without density N the magnetization has no effect: the plasma branch of the computation "
                        "turns on only when N != 0.");
    // The margin warning appears only while B is on and the exact option is off, the same case the
    // tooltip of bExactBox describes.
    if (s.plasma.bOn && !s.plasma.bExact)
        text += QLatin1Char('\n') +
                quz::tr("B программа запишет прямоугольником на два шага шире плазмы: на границе блока ядро "
                        "ополовинивает значение, и B ровно по плазме дало бы на её краю ложный резонанс.",
                        "The program writes B as a rectangle two steps wider than the plasma: at the block boundary "
                        "the kernel halves the value, and B exactly over the plasma would give a false resonance at "
                        "its edge.");
    return text;
}

}  // namespace

// The controls must exist before the sync. With no project yet, shape() and port() both return
// null and the panel shows the "nothing selected" texts.
PropertyPanel::PropertyPanel(QWidget* parent) : PropertyPanelBase(parent)
{
    build();
    syncFromProject();
}

// Stacks title, explanation, the form and the button row in one column. Every form row exists for
// every kind of selection, and updateDerived() later hides what does not apply. The signal
// connections come last, so that filling in initial values here does not reach pushToProject().
void PropertyPanel::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    title = new QLabel;
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(true);
    title->setProperty("h2", true);
    explanation = muteLabel();
    explanation->setObjectName(QStringLiteral("explanation"));
    column->addWidget(title);
    column->addWidget(explanation);
    form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // A long check-box label puts its field on the next line rather than widening the column.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    column->addLayout(form);

    nameEdit = lineEdit("shapeName");
    form->addRow(quz::tr("Название:", "Name:"), nameEdit);
    // The four shape materials; sideMaterial below offers the same list without Dielectric.
    materialCombo = combo("material", {{quz::tr("Металл", "Metal"), quz::Metal},
                                       {quz::tr("Магнитная стенка", "Magnetic wall"), quz::MagneticWall},
                                       {quz::tr("Поглотитель", "Absorber"), quz::Absorber},
                                       {quz::tr("Диэлектрик (заливка)", "Dielectric (fill)"), quz::Dielectric}});
    form->addRow(quz::tr("Материал:", "Material:"), materialCombo);
    // Plain NumberBox rather than mmSpin, with its own ±10000 range and four decimals. A stored
    // eps outside that range is clamped on display, and changed() then keeps the stored value
    // unless the user edits the box.
    epsBox = new NumberBox;
    epsBox->setObjectName(QStringLiteral("eps"));
    epsBox->setRange(-10000, 10000);
    epsBox->setDecimals(4);
    epsBox->setKeyboardTracking(false);
    form->addRow(quz::tr("Проницаемость eps:", "Permittivity eps:"), epsBox);
    epsHint = muteLabel();
    epsHint->setObjectName(QStringLiteral("epsHint"));
    form->addRow(epsHint);  // the full width: hints run to several lines

    // Each plasma quantity uses its check box as the row label and a free-text edit as the field,
    // followed by an optional distribution-file row. Only the edits whose value is not taken from
    // a file stay enabled.
    nBox = check("nBox", quz::tr("Концентрация N, м^-3", "Density N, m^-3"));
    nEdit = lineEdit("nEdit");
    form->addRow(nBox, nEdit);
    nFile = fileRow(nBox, "nFile", "Концентрация N из файла", "Density N from file");
    form->addRow(quz::tr("N из файла:", "N from file:"), nFile.row);
    bBox = check("bBox", quz::tr("Подмагничивание B, Тл", "Magnetization B, T"));
    bEdit = lineEdit("bEdit");
    form->addRow(bBox, bEdit);
    bFile = fileRow(bBox, "bFile", "Подмагничивание B из файла", "Magnetization B from file");
    form->addRow(quz::tr("B из файла:", "B from file:"), bFile.row);
    // Visible only while B is ticked; the value is written to plasma.bExact on every push.
    bExactBox = check("bExact", quz::tr("B ровно по плазме (без запаса)", "B exactly over the plasma (no margin)"));
    bExactBox->setToolTip(quz::tr(
        "Обычно блок B пишется на два шага шире плазмы: на границе блока ядро ополовинивает значение. Ровно по плазме "
        "— если краевой слой с полным B резонирует внутри полосы (об этом скажет проверка).",
        "Normally the B block is written two steps wider than the plasma: at the block boundary the kernel halves the "
        "value. Exactly over the plasma — if the edge layer with full B resonates inside the band (the check will "
        "tell you)."));
    // An empty label keeps the check box in the field column, aligned with the other fields.
    form->addRow(QString(), bExactBox);
    sigmaBox = check("sigmaBox", quz::tr("Потери: проводимость σ, См/м", "Losses: conductivity σ, S/m"));
    sigmaBox->setToolTip(quz::tr(
        "Потери в физических единицах. Ядро само пересчитывает σ в сеточные потери через шаг сетки, поэтому затухание "
        "не зависит от DELTA (ядро X от 26.10.2026).",
        "Losses in physical units. The kernel itself converts σ into grid losses via the grid step, so the "
        "attenuation does not depend on DELTA (X kernel of 26.10.2026)."));
    sigmaEdit = lineEdit("sigmaEdit");
    form->addRow(sigmaBox, sigmaEdit);
    // Y goes into the same plasma table as N, B and σ, and like N and B it has a file row.
    yBox = check("yBox", quz::tr("Параметр Y (сеточный — для опытных)", "Parameter Y (grid quantity — for experts)"));
    yBox->setToolTip(quz::tr(
        "Y — сеточная величина: σ = Y·eps0/(2·dT), а dT зависит от шага сетки. То же Y на вдвое более мелкой сетке "
        "даёт вдвое большее затухание. Обычно потери задают проводимостью σ строкой выше.",
        "Y is a grid quantity: σ = Y·eps0/(2·dT), and dT depends on the grid step. The same Y on a twice finer grid "
        "gives twice the attenuation. Losses are normally set by the conductivity σ one line above."));
    yEdit = lineEdit("yEdit");
    form->addRow(yBox, yEdit);
    yFile = fileRow(yBox, "yFile", "Параметр Y из файла", "Parameter Y from file");
    form->addRow(quz::tr("Y из файла:", "Y from file:"), yFile.row);
    plasmaHint = muteLabel();
    plasmaHint->setObjectName(QStringLiteral("plasmaHint"));
    form->addRow(plasmaHint);  // the full width: hints run to several lines

    // The order x1, x2, y1, y2 must match the rectValues arrays in syncFromProject() and
    // pushToProject().
    const char* rectNames[4] = {"shapeXMin", "shapeXMax", "shapeYMin", "shapeYMax"};
    const QString rectLabels[4] = {quz::tr("X от:", "X from:"), quz::tr("X до:", "X to:"), quz::tr("Y от:", "Y from:"),
                                   quz::tr("Y до:", "Y to:")};
    for (int i = 0; i < 4; ++i) {
        rect[i] = mmSpin(rectNames[i]);
        form->addRow(rectLabels[i], rect[i]);
    }
    // The order centre X, centre Y, inner, outer must match circleValues and the
    // changed(circle[i]) checks in pushToProject().
    const char* circleNames[4] = {"centerX", "centerY", "innerRadius", "outerRadius"};
    const QString circleLabels[4] = {quz::tr("Центр X:", "Center X:"), quz::tr("Центр Y:", "Center Y:"),
                                     quz::tr("Радиус внутр.:", "Inner radius:"),
                                     quz::tr("Радиус внеш.:", "Outer radius:")};
    for (int i = 0; i < 4; ++i) {
        circle[i] = mmSpin(circleNames[i]);
        form->addRow(circleLabels[i], circle[i]);
    }
    // The angle boxes are shown only for circles and sectors, next to the circle boxes.
    angle[0] = degSpin("angleFrom");
    angle[1] = degSpin("angleTo");
    form->addRow(quz::tr("Угол от:", "Angle from:"), angle[0]);
    form->addRow(quz::tr("Угол до:", "Angle to:"), angle[1]);
    // The text is filled in by updateDerived() with the vertex count; the vertices themselves are
    // edited on the canvas.
    vertexHint = muteLabel();
    vertexHint->setObjectName(QStringLiteral("vertexHint"));
    form->addRow(quz::tr("Вершины:", "Vertices:"), vertexHint);

    // These three rows apply only in side mode. A push there writes only the selected edge, not
    // the shape.
    sideExists = check("sideExists", quz::tr("Сторона существует", "Side exists"));
    form->addRow(QString(), sideExists);
    sideOwn = check("sideOwn", quz::tr("Свой материал у стороны", "Own material for the side"));
    form->addRow(QString(), sideOwn);
    sideMaterial = combo("sideMaterial", {{quz::tr("Металл", "Metal"), quz::Metal},
                                          {quz::tr("Магнитная стенка", "Magnetic wall"), quz::MagneticWall},
                                          {quz::tr("Поглотитель", "Absorber"), quz::Absorber}});
    form->addRow(quz::tr("Материал стороны:", "Side material:"), sideMaterial);

    // Item data are quz::PortSide values. pushToProject() compares the axis of the chosen side
    // with the current one to tell a plain edit from a 90° turn.
    directionCombo = combo("direction", {{quz::tr("Слева направо (вдоль X)", "Left to right (along X)"), quz::Left},
                                         {quz::tr("Справа налево (вдоль X)", "Right to left (along X)"), quz::Right},
                                         {quz::tr("Снизу вверх (вдоль Y)", "Bottom to top (along Y)"), quz::Bottom},
                                         {quz::tr("Сверху вниз (вдоль Y)", "Top to bottom (along Y)"), quz::Top}});
    form->addRow(quz::tr("Волна идёт:", "Wave travels:"), directionCombo);
    planeBox = mmSpin("plane");
    form->addRow(quz::tr("Плоскость входа:", "Port plane:"), planeBox);
    fromBox = mmSpin("apertureFrom");
    toBox = mmSpin("apertureTo");
    form->addRow(quz::tr("Апертура от:", "Aperture from:"), fromBox);
    form->addRow(quz::tr("Апертура до:", "Aperture to:"), toBox);
    // Active comes first: syncFromProject() sets the index directly (0 for active), while
    // pushToProject() reads the data (1 for active). Both rely on this order.
    roleCombo = combo("role", {{quz::tr("Активный — излучает", "Active — radiates"), 1},
                               {quz::tr("Пассивный — только принимает", "Passive — receives only"), 0}});
    form->addRow(quz::tr("Роль:", "Role:"), roleCombo);
    // Shown only for active ports, since a passive port only receives.
    modeCombo = combo("waveType", {{quz::tr("Волна H10 (волноводная)", "H10 wave (waveguide)"), quz::H10},
                                   {quz::tr("Плоская волна", "Plane wave"), quz::PlaneWave}});
    form->addRow(quz::tr("Тип волны:", "Wave type:"), modeCombo);
    portHint = muteLabel();
    portHint->setObjectName(QStringLiteral("portHint"));
    form->addRow(portHint);  // the full width: hints run to several lines

    // The rounding radius never enters the model: the button only emits filletRequested with the
    // box value, 5 mm by default.
    auto* round = new FitRow;
    roundRow = round;
    radiusBox = mmSpin("roundRadius");
    radiusBox->setRange(0, 100000);
    radiusBox->setValue(5);
    auto* roundButton = new QPushButton(quz::tr("Скруглить", "Round off"));
    roundButton->setObjectName(QStringLiteral("roundOff"));
    round->addWidget(radiusBox, 1);
    round->addWidget(roundButton);
    form->addRow(quz::tr("Радиус скругления:", "Rounding radius:"), roundRow);
    // The visibility helper is built over the finished form, after every row that updateDerived()
    // toggles has been added.
    formRows.emplace(form);

    // In a row, or one under the other in a narrow column (a window on half a laptop's screen).
    auto* buttons = new FitRow;
    allButton = new QPushButton(quz::tr("Все свойства...", "All properties..."));
    allButton->setObjectName(QStringLiteral("allProperties"));
    mergeButton = new QPushButton(quz::tr("Соединить", "Join"));
    mergeButton->setObjectName(QStringLiteral("mergeShapes"));
    // Starts disabled; the owner turns it on through setMergeEnabled() when the selection allows a
    // join.
    mergeButton->setEnabled(false);
    duplicateButton = new QPushButton(quz::tr("Дублировать", "Duplicate"));
    duplicateButton->setObjectName(QStringLiteral("duplicateShape"));
    deleteButton = new QPushButton(quz::tr("Удалить", "Delete"));
    deleteButton->setObjectName(QStringLiteral("deleteShape"));
    for (QPushButton* b : {allButton, mergeButton, duplicateButton, deleteButton})
        buttons->addWidget(b);
    column->addWidget(buttons);
    column->addStretch(1);
    // An empty reason installs the general hint about how to select several objects.
    setMergeEnabled(false, QString());

    // These are the controls whose displayed value remember() records. Check boxes, the name and
    // the role are left out because pushToProject() always writes them in full.
    tracked = {epsBox, nEdit, bEdit, sigmaEdit, yEdit, materialCombo, directionCombo, modeCombo,
               planeBox, fromBox, toBox, angle[0], angle[1]};
    // Rectangle and circle boxes are added pairwise, so the first eight tracked entries are
    // followed by rect[i], circle[i] for each i.
    for (int i = 0; i < 4; ++i)
        tracked << rect[i] << circle[i];

    // Line edits push on editingFinished and number boxes only on a committed value (keyboard
    // tracking is off), so each typed value is one edit. Combos and check boxes push on every
    // change. Programmatic changes during a sync are ignored through `loading`.
    const auto push = [this] { pushToProject(); };
    for (QLineEdit* e : {nameEdit, nEdit, bEdit, sigmaEdit, yEdit, nFile.edit, bFile.edit, yFile.edit})
        connect(e, &QLineEdit::editingFinished, this, push);
    for (QComboBox* c : {materialCombo, sideMaterial, directionCombo, roleCombo, modeCombo})
        connect(c, qOverload<int>(&QComboBox::currentIndexChanged), this, push);
    for (NumberBox* b : {epsBox, rect[0], rect[1], rect[2], rect[3], circle[0], circle[1], circle[2], circle[3],
                              angle[0], angle[1], planeBox, fromBox, toBox})
        connect(b, qOverload<double>(&NumberBox::valueChanged), this, push);
    for (QCheckBox* b : {nBox, bBox, bExactBox, sigmaBox, yBox, sideExists, sideOwn})
        connect(b, &QCheckBox::toggled, this, push);
    connect(roundButton, &QPushButton::clicked, this, [this] { emit filletRequested(radiusBox->value()); });
    // With nothing selected no request is sent. For a stale selection the button is already
    // disabled by updateDerived().
    connect(allButton, &QPushButton::clicked, this, [this] {
        if (selKind != 0)
            emit fullPropertiesRequested(selId);
    });
    // These three only forward the click as a signal; the panel itself changes nothing for them.
    connect(mergeButton, &QPushButton::clicked, this, &PropertyPanel::mergeRequested);
    connect(duplicateButton, &QPushButton::clicked, this, &PropertyPanel::duplicateRequested);
    connect(deleteButton, &QPushButton::clicked, this, &PropertyPanel::deleteRequested);
}

// Builds a field with a line edit and a Browse button, and returns both so the caller can add the
// row and read the edit. The file name goes to the model only for rectangles; see pushToProject().
PropertyPanel::FileRow PropertyPanel::fileRow(QCheckBox* box, const char* name, const char* captionRu,
                                              const char* captionEn)
{
    FileRow r;
    r.row = new QWidget;
    auto* layout = new QHBoxLayout(r.row);
    layout->setContentsMargins(0, 0, 0, 0);
    r.edit = lineEdit(name);
    r.edit->setPlaceholderText(quz::tr("пусто — берём значение выше", "empty — the value above is used"));
    r.edit->setToolTip(quz::tr(
        "Файл распределения .eps рядом с заданием (имя без расширения). Его пишет само ядро, если в поле величины "
        "написать [имя] перед значением. Читает такие файлы ядро X от 26.10.2026; файл другой величины ядро отвергнет.",
        "Distribution file .eps next to the task (name without extension). The kernel writes it itself if you put "
        "[name] before the value in the quantity field. The X kernel of 26.10.2026 reads such files; a file of "
        "another quantity is rejected by the kernel."));
    auto* browse = new QPushButton(quz::tr("Обзор...", "Browse..."));
    browse->setObjectName(QLatin1String(name) + QStringLiteral("Browse"));
    layout->addWidget(r.edit, 1);
    layout->addWidget(browse);
    QLineEdit* edit = r.edit;
    // The callers here pass string literals, so the captured caption pointers stay valid for the
    // lambda's lifetime.
    connect(browse, &QPushButton::clicked, this, [this, box, edit, captionRu, captionEn] {
        const QString path = prompt::openFile(this, quz::tr(captionRu, captionEn), QString(),
                                              quz::tr("Распределения (*.eps);;Все файлы (*)",
                                                      "Distributions (*.eps);;All files (*)"));
        // A cancelled dialog returns an empty path and leaves the field and the check box as they
        // were.
        if (path.isEmpty())
            return;
        // Only the name without its last extension is kept, for example ".../dens.v2.eps" becomes
        // "dens.v2". setText() does not emit editingFinished, so the explicit push below is needed
        // for the choice to reach the model.
        edit->setText(QFileInfo(path).completeBaseName());
        {
            // Ticking the box is part of this one edit, not an edit of its own.
            const QSignalBlocker block(box);
            box->setChecked(true);
        }
        pushToProject();
    });
    return r;
}

// The selection ids stay as they are and are looked up in the new project; if they are not found,
// the panel shows nothing.
void PropertyPanel::setProject(quz::Project* p)
{
    project = p;
    syncFromProject();
}

// selKind 1..3 resolve to a shape (2 being a rectangle side with selIndex), 4 to a port, and any
// other value selects nothing.
void PropertyPanel::showSelection(const Selection& selection)
{
    selKind = selection.kind;
    selId = selection.id;
    selIndex = selection.index;
    syncFromProject();
}

// A non-empty reason replaces the general hint, so the tooltip can say why a join is unavailable.
void PropertyPanel::setMergeEnabled(bool enabled, const QString& reason)
{
    mergeButton->setEnabled(enabled);
    mergeButton->setToolTip(!reason.isEmpty()
                                ? reason
                                : quz::tr("Сшивает выделенные линии, дуги и контуры в одну фигуру. Набрать несколько — "
                                          "Ctrl+клик по холсту или в списке объектов.",
                                          "Stitches the selected lines, arcs and polygons into one shape. To pick "
                                          "several — Ctrl+click on the canvas or in the object list."));
}

// Finds the shape by id with a linear search. Returns null with no project, with a kind outside
// 1..3, or when the id is gone after a delete or undo. Callers then fall through to the port or
// nothing-selected case.
quz::Shape* PropertyPanel::shape() const
{
    if (!project || selKind < 1 || selKind > 3)
        return nullptr;
    for (quz::Shape& s : project->shapes)  // detaches: the panel writes through the result
        if (s.id == selId)
            return &s;
    return nullptr;
}

// The port counterpart of shape(), for selKind 4 only.
quz::Port* PropertyPanel::port() const
{
    if (!project || selKind != 4)
        return nullptr;
    for (quz::Port& p : project->ports)
        if (p.id == selId)
            return &p;
    return nullptr;
}

// The index check guards s->edges[selIndex] in both syncFromProject() and pushToProject().
bool PropertyPanel::sideMode() const { return selKind == 2 && selIndex >= 0 && selIndex <= 3; }

// Called after each sync and push, so `shown` always holds what the controls displayed after the
// last model round trip.
void PropertyPanel::remember()
{
    for (const QObject* c : tracked) {
        if (auto* b = qobject_cast<const NumberBox*>(c))
            shown[c] = b->value();
        else if (auto* e = qobject_cast<const QLineEdit*>(c))
            shown[c] = e->text();
        else if (auto* cb = qobject_cast<const QComboBox*>(c))
            shown[c] = cb->currentData();
    }
}

// Compares a control with its remembered value. Because the value was read from the same box, an
// untouched box compares exactly equal despite rounding. Any control of another type counts as
// changed, so it is always written.
bool PropertyPanel::changed(const QObject* c) const
{
    if (auto* b = qobject_cast<const NumberBox*>(c))
        return b->value() != shown.value(c).toDouble();
    if (auto* e = qobject_cast<const QLineEdit*>(c))
        return e->text() != shown.value(c).toString();
    if (auto* cb = qobject_cast<const QComboBox*>(c))
        return cb->currentData() != shown.value(c);
    return true;
}

// With geometry false only the direction combo is refreshed, because after a plain edit the plane
// and aperture boxes already show what the user typed.
void PropertyPanel::showPortPlacement(const quz::Port& p, bool geometry)
{
    showData(directionCombo, p.side);
    if (!geometry)
        return;
    // The plane is derived from the port and the project's box, so this needs a project; callers
    // reach here only through port(), which checks that.
    planeBox->setValue(quz::portPlane(p, project->box));
    fromBox->setValue(p.from);
    toBox->setValue(p.to);
}

// A call that arrives while pushToProject() is running only refreshes the derived rows and texts,
// so the values the user is entering are not overwritten mid-edit.
void PropertyPanel::syncFromProject()
{
    if (pushing) {
        updateDerived();
        return;
    }
    // The setters below emit valueChanged, toggled and similar signals. `loading` makes
    // pushToProject() ignore them.
    loading = true;
    if (const quz::Shape* s = shape()) {
        nameEdit->setText(s->name);
        showData(materialCombo, s->material);
        epsBox->setValue(s->eps);
        // Pairs each quantity's controls with its model fields so one loop fills all four. σ has
        // no file row, so its file pointers are null.
        const struct {
            QCheckBox* box;
            QLineEdit* edit;
            QLineEdit* file;
            bool on;
            const QString& text;
            double value;
            const QString* fileName;
        } quantities[] = {
            {nBox, nEdit, nFile.edit, s->plasma.nOn, s->nText, s->plasma.n, &s->plasma.nFile},
            {bBox, bEdit, bFile.edit, s->plasma.bOn, s->bText, s->plasma.b, &s->plasma.bFile},
            {sigmaBox, sigmaEdit, nullptr, s->plasma.sigmaOn, s->sigmaText, s->plasma.sigma, nullptr},
            {yBox, yEdit, yFile.edit, s->plasma.yOn, s->yText, s->plasma.y, &s->plasma.yFile},
        };
        for (const auto& q : quantities) {
            q.box->setChecked(q.on);
            // The edit shows the stored formula text if there is one, otherwise a number built
            // from the stored value.
            q.edit->setText(quz::plasmaFieldText(q.text, q.value));
            if (q.file)
                q.file->setText(*q.fileName);
        }
        bExactBox->setChecked(s->plasma.bExact);
        const double rectValues[4] = {s->x1, s->x2, s->y1, s->y2};
        const double circleValues[4] = {s->center.x(), s->center.y(), s->r1, s->r2};
        for (int i = 0; i < 4; ++i) {
            rect[i]->setValue(rectValues[i]);
            circle[i]->setValue(circleValues[i]);
        }
        // For example a stored a2 of kPi shows as 180.0°.
        angle[0]->setValue(s->a1 * 180 / kPi);
        angle[1]->setValue(s->a2 * 180 / kPi);
        // Outside side mode the side controls keep their old contents; they are hidden anyway.
        if (sideMode()) {
            const quz::Edge& e = s->edges[selIndex];
            sideExists->setChecked(e.present);
            sideOwn->setChecked(e.own);
            // A side without its own material shows the shape's material, so ticking "own" starts
            // from it. A Dielectric shape has no entry here and leaves the combo blank.
            showData(sideMaterial, e.own ? e.material : s->material);
        }
    } else if (const quz::Port* p = port()) {
        nameEdit->setText(p->name);
        showPortPlacement(*p, true);
        // Index 0 is the active entry; see the order of roleCombo's entries in build().
        roleCombo->setCurrentIndex(p->active ? 0 : 1);
        showData(modeCombo, p->mode);
    }
    remember();
    updateDerived();
    loading = false;
}

// Ignores echoes from syncFromProject(), nested calls, and edits before a project is set.
void PropertyPanel::pushToProject()
{
    if (loading || pushing || !project)
        return;
    pushing = true;
    // Every write below happens between aboutToEdit() and edited(), so one control change is one
    // edit.
    emit aboutToEdit();
    bool portEdited = false;
    bool turned = false;
    if (quz::Shape* s = shape()) {
        // In side mode only the selected edge changes; the name, material and geometry of the
        // shape are not touched.
        if (sideMode()) {
            quz::Edge& e = s->edges[selIndex];
            e.present = sideExists->isChecked();
            e.own = sideOwn->isChecked();
            e.material = quz::Material(sideMaterial->currentData().toInt());
        } else {
            s->name = nameEdit->text();
            // Controls the user left alone keep the stored value: a box shows it rounded and clamped,
            // a plasma number with six digits, a combo nothing for a value it has no entry for.
            const quz::Material m =
                changed(materialCombo) ? quz::Material(materialCombo->currentData().toInt()) : s->material;
            if (s->kind == quz::Polyline && m == quz::Dielectric)
                s->kind = quz::Polygon;  // a dielectric fills an area: the outline closes
            s->material = m;
            if (changed(epsBox))
                s->eps = epsBox->value();
            // Taken after the material is applied, so a polyline turned into a polygon here is
            // already not a rectangle.
            const bool rectangle = s->kind == quz::Rect;
            const struct {
                QCheckBox* box;
                QLineEdit* edit;
                QLineEdit* file;
                bool* on;
                double* value;
                QString* text;
                QString* fileName;
            } quantities[] = {
                {nBox, nEdit, nFile.edit, &s->plasma.nOn, &s->plasma.n, &s->nText, &s->plasma.nFile},
                {bBox, bEdit, bFile.edit, &s->plasma.bOn, &s->plasma.b, &s->bText, &s->plasma.bFile},
                {sigmaBox, sigmaEdit, nullptr, &s->plasma.sigmaOn, &s->plasma.sigma, &s->sigmaText, nullptr},
                {yBox, yEdit, yFile.edit, &s->plasma.yOn, &s->plasma.y, &s->yText, &s->plasma.yFile},
            };
            // The on flags and file names are always written from the controls, but a value only
            // when its text was edited. An untouched "1e+18" therefore keeps the exact stored
            // number or formula.
            for (const auto& q : quantities) {
                *q.on = q.box->isChecked();
                if (changed(q.edit))
                    quz::setPlasmaField(q.edit->text(), q.value, q.text);
                // Only a rectangle's lattice can be read from a distribution file.
                if (q.fileName)
                    *q.fileName = rectangle ? q.file->text().trimmed() : QString();
            }
            // Written whether or not the B row is visible.
            s->plasma.bExact = bExactBox->isChecked();
            // Each coordinate is written only if its box was edited, so a rectangle whose stored
            // x1 has more digits than the box shows keeps them.
            double* rectValues[4] = {&s->x1, &s->x2, &s->y1, &s->y2};
            for (int i = 0; i < 4; ++i)
                if (changed(rect[i]))
                    *rectValues[i] = rect[i]->value();
            if (changed(circle[0]))
                s->center.setX(circle[0]->value());
            if (changed(circle[1]))
                s->center.setY(circle[1]->value());
            if (changed(circle[2]))
                s->r1 = circle[2]->value();
            if (changed(circle[3]))
                s->r2 = circle[3]->value();
            // Degrees back to radians: 90.0° gives kPi/2.
            if (changed(angle[0]))
                s->a1 = angle[0]->value() * kPi / 180;
            if (changed(angle[1]))
                s->a2 = angle[1]->value() * kPi / 180;
        }
    } else if (quz::Port* p = port()) {
        // Direction, plane and aperture are worked out together, because a change of axis also
        // moves the plane and aperture.
        const quz::Box& box = project->box;
        p->name = nameEdit->text();
        const quz::PortSide chosen =
            changed(directionCombo) ? quz::PortSide(directionCombo->currentData().toInt()) : p->side;
        // Same axis means a plain edit: for example Left to Right are both along X, so the boxes
        // are applied as they are.
        const bool alongY = quz::portAlongY(chosen);
        double plane = quz::portPlane(*p, box);
        if (alongY == quz::portAlongY(p->side)) {
            // The plane is always written as the port's own; an untouched box gives the exact
            // plane, not its rounded display.
            if (changed(planeBox))
                plane = planeBox->value();
            p->ownPlane = true;
            p->plane = plane;
            if (changed(fromBox))
                p->from = fromBox->value();
            if (changed(toBox))
                p->to = toBox->value();
        } else {
            // A turn by 90° about the point (plane, aperture centre); the boxes still show the old placement.
            const double half = (p->to - p->from) / 2;
            // Worked example: from 10, to 30, plane 50 gives half 10 and centre 20, so the new
            // aperture is 40..60 and the new plane is 20.
            const double centre = (p->from + p->to) / 2;
            p->from = plane - half;
            p->to = plane + half;
            plane = centre;
            p->ownPlane = true;
            p->plane = plane;
            turned = true;
        }
        // The kernel derives the direction from the half of the domain the plane lies in.
        const quz::PortSide side = quz::directionForPlane(alongY, plane, box);
        // The chosen direction only supplies the axis. The stored side always comes from the
        // plane's position, so a choice that points the other way is replaced here.
        p->side = side;
        // The role is written on every port push, whether or not it changed.
        p->active = roleCombo->currentData().toInt() == 1;
        if (changed(modeCombo))
            p->mode = quz::PortMode(modeCombo->currentData().toInt());
        // Any port push needs the displayed direction refreshed afterwards, because it may differ
        // from the one the user picked.
        portEdited = true;
    }
    // Emitted while `pushing` is still set, so a sync requested in response only updates derived
    // texts.
    emit edited();
    pushing = false;
    // The controls must show what the model now holds, or the next edit would write a stale
    // placement back: the derived side, and after a turn the new plane and aperture.
    if (portEdited) {
        if (const quz::Port* p = port()) {
            // `loading` stops the setters in showPortPlacement() from starting another push.
            loading = true;
            showPortPlacement(*p, turned);
            loading = false;
        }
    }
    // The new snapshot makes the next changed() compare against what is on screen now, including a
    // placement redrawn after a turn.
    remember();
    updateDerived();
}

// Decides from the selection, kernel and check boxes which rows are visible, which edits are
// enabled, and what the title and hints say. It changes no model values and can be called as often
// as needed.
void PropertyPanel::updateDerived()
{
    const quz::Shape* S = shape();
    const quz::Port* P = port();
    const bool side = selKind == 2;
    // The plasma rows exist only for the quz::X kernel; for other kernels they stay hidden even on
    // plasma shapes.
    const bool xKernel = project && project->kernel == quz::X;
    const bool plasma = S && isPlasma(*S);
    const bool shapeRows = S && !side;
    const bool plasmaRows = shapeRows && xKernel;
    const bool isRect = S && S->kind == quz::Rect;
    const bool isCircle = S && S->kind == quz::Circle;
    const bool isPoly = S && (S->kind == quz::Polygon || S->kind == quz::Polyline);

    formRows->setVisible(nameEdit, S || P);
    formRows->setVisible(materialCombo, shapeRows);
    formRows->setVisible(epsHint, shapeRows);
    // shapeRows implies S, so reading S->material is guarded. Any plasma quantity hides eps
    // because the region is then a fill.
    formRows->setVisible(epsBox, shapeRows && !plasma && S->material == quz::Dielectric);
    for (QWidget* w : {static_cast<QWidget*>(nEdit), static_cast<QWidget*>(bEdit), static_cast<QWidget*>(sigmaEdit),
                       static_cast<QWidget*>(yEdit), static_cast<QWidget*>(plasmaHint)})
        formRows->setVisible(w, plasmaRows);
    // File rows need a rectangle, matching pushToProject(), which clears file names on other
    // kinds.
    formRows->setVisible(nFile.row, plasmaRows && isRect && nBox->isChecked());
    formRows->setVisible(bFile.row, plasmaRows && isRect && bBox->isChecked());
    formRows->setVisible(yFile.row, plasmaRows && isRect && yBox->isChecked());
    formRows->setVisible(bExactBox, plasmaRows && bBox->isChecked());
    for (QWidget* w : rect)
        formRows->setVisible(w, isRect);
    for (QWidget* w : circle)
        formRows->setVisible(w, isCircle);
    for (QWidget* w : angle)
        formRows->setVisible(w, isCircle);
    formRows->setVisible(vertexHint, isPoly);
    formRows->setVisible(sideExists, S && side);
    formRows->setVisible(sideOwn, S && side);
    // The side material row appears only once "own material" is ticked.
    formRows->setVisible(sideMaterial, S && side && sideOwn->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(directionCombo), static_cast<QWidget*>(planeBox),
                       static_cast<QWidget*>(fromBox), static_cast<QWidget*>(toBox),
                       static_cast<QWidget*>(roleCombo), static_cast<QWidget*>(portHint)})
        formRows->setVisible(w, P != nullptr);
    // Only active ports radiate, so the wave type is shown only for them.
    formRows->setVisible(modeCombo, P && P->active);
    // Rounding is offered for rectangles, and for polygons and lines only when selKind is 3.
    formRows->setVisible(roundRow, isRect || (isPoly && selKind == 3));

    // A file name takes over from the typed value, so the edit is disabled while the file field
    // holds any text; σ has no file and depends only on its box.
    nEdit->setEnabled(nBox->isChecked() && nFile.edit->text().isEmpty());
    bEdit->setEnabled(bBox->isChecked() && bFile.edit->text().isEmpty());
    yEdit->setEnabled(yBox->isChecked() && yFile.edit->text().isEmpty());
    sigmaEdit->setEnabled(sigmaBox->isChecked());
    // A stale selection (the element was deleted or undone) shows nothing and offers nothing.
    for (QPushButton* b : {allButton, duplicateButton, deleteButton})
        b->setEnabled(S || P);

    // Side mode is tested first because a side selection also resolves to a shape.
    if (S && side) {
        title->setText(QStringLiteral("%1 — %2").arg(S->name, sideName(selIndex)));
        explanation->setText(quz::tr(
            "Стороны можно снимать и делать разными: программа тогда запишет прямоугольник отдельными блоками — одним "
            "RECT_STAT этого не выразить.",
            "Sides can be removed and made different: the program will then write the rectangle as separate blocks — "
            "a single RECT_STAT cannot express this."));
    } else if (S) {
        title->setText(QStringLiteral("%1 — %2").arg(S->name, kindName(S->kind)));
        explanation->setText(S->isContour()
                                 ? quz::tr("Материал задаёт КОНТУР: ядро создаёт только периметр, внутрь поле не "
                                           "проходит.",
                                           "The material defines a CONTOUR: the kernel creates only the perimeter, "
                                           "the field does not penetrate inside.")
                                 : quz::tr("Заливка по площади: в файл уйдёт добавка eps-1, а не сама eps.",
                                           "Area fill: the file gets the eps increment eps-1, not eps itself."));
    } else if (P) {
        title->setText(quz::tr("%1 — порт", "%1 — port").arg(P->name));
        explanation->setText(quz::tr(
            "Плоскость входа может стоять где угодно внутри области — ядро берёт её координату буквально. Направление "
            "падающей волны оно выводит само: по той половине области, в которую попала плоскость. Пассивный порт "
            "только принимает.",
            "The port plane can stand anywhere inside the domain — the kernel takes its coordinate literally. It "
            "derives the direction of the incident wave itself: from the half of the domain the plane falls into. A "
            "passive port only receives."));
    } else {
        title->setText(quz::tr("Ничего не выбрано", "Nothing selected"));
        explanation->setText(quz::tr(
            "Возьмите инструмент слева и рисуйте мышью. Или щёлкните по готовой фигуре, чтобы поправить её; по стороне "
            "прямоугольника — чтобы задать материал только этой стороне.",
            "Take a tool on the left and draw with the mouse. Or click an existing shape to adjust it; click a side of "
            "a rectangle to set the material for that side only."));
    }

    // For a dielectric the hint shows the increment the file receives; for example eps 4 gives
    // "eps-1 = 3".
    if (shapeRows) {
        if (plasma)
            epsHint->setText(quz::tr("Плазменный блок: материал не задаётся, область считается заливкой.",
                                     "Plasma block: no material is set, the region is treated as a fill."));
        else if (S->material == quz::Dielectric)
            epsHint->setText(quz::tr("В файл уйдёт добавка eps-1 = %1.", "The file gets the eps increment eps-1 = %1.")
                                 .arg(quz::formatCompact(S->eps - 1)));
        else
            epsHint->setText(quz::tr("Металл, магнитная стенка и поглотитель рисуются контуром.",
                                     "Metal, magnetic wall and absorber are drawn as a contour."));
    }
    // plasmaText() is called even for non-plasma shapes, where it returns the usage advice.
    if (S && xKernel)
        plasmaHint->setText(plasmaText(*S));
    // Shows the number of stored points, for example "5 — drag with the mouse…".
    if (isPoly)
        vertexHint->setText(quz::tr("%1 — тяните мышью, Del убирает выделенную",
                                    "%1 — drag with the mouse, Del removes the selected one")
                                .arg(S->points.size()));
    // The single-mode band runs from the H10 cutoff to twice it. Example: a 23 mm aperture with
    // eps 1 gives 299.79/46 ≈ 6.517 GHz, so the band is 6.517...13.035 GHz; with eps 4 the cutoff
    // halves to about 3.259 GHz.
    if (P) {
        const double a = P->to - P->from;
        // The port's filling slows its wave: the band is the one the kernel sees at the port.
        const double eps = std::max(0.001, quz::portEps(*project, *P, nullptr));
        const double fc10 = kLight / (2 * a * std::sqrt(eps));
        // A zero or negative aperture gives the rejection text, and the fc10 computed above is not
        // shown.
        QString text = a > 0 ? quz::tr("Апертура %1 мм: одномодовый диапазон %2...%3 ГГц.",
                                       "Aperture %1 mm: single-mode band %2...%3 GHz.")
                                   .arg(a, 0, 'g', 5)
                                   .arg(fc10, 0, 'f', 3)
                                   .arg(2 * fc10, 0, 'f', 3)
                             : quz::tr("Апертура нулевая — порт не примут.", "Zero aperture — the port will be rejected.");
        // The filling note is added only when a real filling changes the band; an eps of exactly 1
        // adds nothing.
        if (a > 0 && eps != 1)
            text += editorkit::fillingNote(eps);
        portHint->setText(text);
    }
}
