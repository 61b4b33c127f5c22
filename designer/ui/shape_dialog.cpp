/*
 * Modal editor of one shape. It builds groups for the name and kind, material and eps formula,
 * plasma parameters, per-kind dimensions and motion. load() fills the widgets from a shape, and
 * shape() gives back an edited copy built on a stored original. After loading, it records what
 * each NumberBox and each point cell showed, so fields left untouched return the stored
 * full-precision value and not the rounded display. onMaterialChanged works out which controls are
 * enabled from the check boxes and the kind. updateFormulaHint compiles the eps formula and
 * samples it over the current shape to report its range or its problems.
 */
#include "shape_dialog.h"

#include "dtheme.h"
#include "expression.h"
#include "editor_kit.h"
#include "geometry.h"
#include "numberformat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include "number_box.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Converts between the radians stored for sector angles and the degrees shown in the angle boxes.
constexpr double kPi = 3.141592653589793;

// The polygon note shown under the point table; onKindChanged uses it for every kind except the
// polyline.
QString polygonText()
{
    return quz::tr("Замкнутый контур. Для заливки диэлектриком нужно больше трёх вершин и выпуклая область — обход по "
                   "часовой программа расставит сама.",
                   "Closed polygon. Filling with dielectric needs more than three vertices and a convex region; the "
                   "program sets the clockwise order itself.");
}

}  // namespace

using editorkit::mmSpin;
using editorkit::muteLabel;
using editorkit::selectData;

// load(shape) runs after all widgets exist but before the signals are connected, so loading
// triggers no handlers. onKindChanged and onMaterialChanged then run once by hand to set up the
// pages, the enabled states and the hints.
ShapeDialog::ShapeDialog(const quz::Shape& shape, quz::Kernel k, QWidget* parent)
    : QDialog(parent), original(shape), kernel(k)
{
    setWindowTitle(quz::tr("Свойства фигуры", "Shape properties"));
    setMinimumWidth(560);
    setSizeGripEnabled(true);
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);

    // General
    auto* general = new QGroupBox(quz::tr("Общее", "General"));
    auto* gf = new QFormLayout(general);
    nameEdit = new QLineEdit;
    nameEdit->setObjectName(QStringLiteral("name"));
    kindCombo = new QComboBox;
    kindCombo->setObjectName(QStringLiteral("kind"));
    kindCombo->addItem(quz::tr("Прямоугольник", "Rectangle"), 0);
    kindCombo->addItem(quz::tr("Окружность / сектор", "Circle / sector"), 1);
    kindCombo->addItem(quz::tr("Замкнутый контур", "Closed polygon"), 2);
    kindCombo->addItem(quz::tr("Линия (ломаная)", "Line (polyline)"), 3);
    gf->addRow(quz::tr("Название:", "Name:"), nameEdit);
    gf->addRow(quz::tr("Тип:", "Type:"), kindCombo);
    column->addWidget(general);

    // Material
    auto* material = new QGroupBox(quz::tr("Материал", "Material"));
    auto* mf = new QFormLayout(material);
    materialCombo = new QComboBox;
    materialCombo->setObjectName(QStringLiteral("material"));
    materialCombo->addItem(quz::tr("Металл (стенка)", "Metal (wall)"), 0);
    materialCombo->addItem(quz::tr("Магнитная стенка", "Magnetic wall"), 1);
    materialCombo->addItem(quz::tr("Поглотитель", "Absorber"), 2);
    materialCombo->addItem(quz::tr("Диэлектрик", "Dielectric"), 3);
    epsBox = new NumberBox;
    epsBox->setObjectName(QStringLiteral("eps"));
    epsBox->setRange(-10000, 10000);
    epsBox->setDecimals(4);
    epsBox->setValue(1);
    materialHint = muteLabel();
    materialHint->setObjectName(QStringLiteral("materialHint"));
    formulaBox = new QCheckBox(quz::tr("Задать eps формулой (неоднородная среда)", "Set eps by formula (inhomogeneous medium)"));
    formulaBox->setObjectName(QStringLiteral("formulaBox"));
    fileBox = new QCheckBox(quz::tr("Взять готовое распределение из файла .eps", "Take a ready distribution from an .eps file"));
    fileBox->setObjectName(QStringLiteral("fileBox"));
    formulaEdit = new QLineEdit;
    formulaEdit->setObjectName(QStringLiteral("formula"));
    formulaEdit->setPlaceholderText(quz::tr("например  2+2*exp(-(x*x+y*y)/400)", "e.g.  2+2*exp(-(x*x+y*y)/400)"));
    fileNameLabel = new QLabel(quz::tr("Сохранить в файл:", "Save to file:"));
    fileNameLabel->setObjectName(QStringLiteral("fileNameLabel"));
    fileNameEdit = new QLineEdit;
    fileNameEdit->setObjectName(QStringLiteral("fileName"));
    fileNameEdit->setPlaceholderText(quz::tr("пусто — файл не создавать", "empty: do not create a file"));
    originBox = new QCheckBox(quz::tr("Отсчитывать x и y не от центра фигуры", "Measure x and y not from the shape center"));
    originBox->setObjectName(QStringLiteral("originBox"));
    originRow = new QWidget;
    auto* orow = new QHBoxLayout(originRow);
    orow->setContentsMargins(0, 0, 0, 0);
    originX = mmSpin(0);
    originY = mmSpin(0);
    originX->setObjectName(QStringLiteral("originX"));
    originY->setObjectName(QStringLiteral("originY"));
    orow->addWidget(new QLabel(QStringLiteral("x")));
    orow->addWidget(originX, 1);
    orow->addWidget(new QLabel(QStringLiteral("y")));
    orow->addWidget(originY, 1);
    formulaHint = muteLabel();
    formulaHint->setObjectName(QStringLiteral("formulaHint"));
    mf->addRow(quz::tr("Материал:", "Material:"), materialCombo);
    mf->addRow(quz::tr("Проницаемость eps:", "Permittivity eps:"), epsBox);
    mf->addRow(QString(), materialHint);
    mf->addRow(formulaBox);
    mf->addRow(fileBox);
    mf->addRow(QStringLiteral("eps(x, y) ="), formulaEdit);
    mf->addRow(fileNameLabel, fileNameEdit);
    mf->addRow(originBox);
    mf->addRow(quz::tr("Начало координат:", "Coordinate origin:"), originRow);
    mf->addRow(QString(), formulaHint);
    column->addWidget(material);

    // Plasma
    plasmaGroup = new QGroupBox(quz::tr("Плазма (только X-мода)", "Plasma (X-mode only)"));
    auto* pf = new QFormLayout(plasmaGroup);
    const QString filePlaceholder = quz::tr("пусто — берём значение выше", "empty: use the value above");
    const QString fileTip = quz::tr("Имя файла .eps рядом с заданием, без расширения. Только у прямоугольника: файл "
                                    "хранит регулярную решётку.",
                                    "Name of the .eps file next to the task, without extension. Rectangle only: the "
                                    "file holds a regular lattice.");
    // Adds a check box and a value edit on one form row through out-pointers. It names them
    // "<name>Box" and "<name>", and the edit starts at "0" until load replaces it.
    auto plasmaRow = [&](QCheckBox** box, QLineEdit** edit, const char* name, const QString& label) {
        *box = new QCheckBox(label);
        (*box)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Box"));
        *edit = new QLineEdit(QStringLiteral("0"));
        (*edit)->setObjectName(QString::fromLatin1(name));
        pf->addRow(*box, *edit);
    };
    // Adds a file-name edit row that shares the placeholder and tooltip of every plasma file
    // field.
    auto fileRow = [&](QLineEdit** edit, const char* name, const QString& label) {
        *edit = new QLineEdit;
        (*edit)->setObjectName(QString::fromLatin1(name));
        (*edit)->setPlaceholderText(filePlaceholder);
        (*edit)->setToolTip(fileTip);
        pf->addRow(label, *edit);
    };
    plasmaRow(&nBox, &nEdit, "n", quz::tr("Концентрация N, м^-3", "Density N, m^-3"));
    fileRow(&nFileEdit, "nFile", quz::tr("N из файла:", "N from file:"));
    plasmaRow(&bBox, &bEdit, "b", quz::tr("Подмагничивание B, Тл", "Magnetization B, T"));
    fileRow(&bFileEdit, "bFile", quz::tr("B из файла:", "B from file:"));
    bExactBox = new QCheckBox(quz::tr("B ровно по плазме (без запаса)", "B exactly over the plasma (no margin)"));
    bExactBox->setObjectName(QStringLiteral("bExact"));
    bExactBox->setToolTip(quz::tr(
        "Обычно блок B пишется на два шага шире плазмы: на границе блока ядро ополовинивает значение. Ровно по плазме "
        "— если краевой слой с полным B резонирует внутри полосы (об этом скажет проверка).",
        "Normally the B block is written two steps wider than the plasma: at the block edge the kernel halves the "
        "value. Exactly over the plasma: use it if the edge layer with full B resonates inside the band (the check "
        "will tell you)."));
    pf->addRow(QString(), bExactBox);
    plasmaRow(&sigmaBox, &sigmaEdit, "sigma", quz::tr("Потери: проводимость σ, См/м", "Losses: conductivity σ, S/m"));
    sigmaBox->setToolTip(quz::tr("Ядро пересчитывает σ в сеточные потери через шаг сетки — затухание от DELTA не "
                                 "зависит.",
                                 "The kernel converts σ to grid losses via the grid step, so the attenuation does not "
                                 "depend on DELTA."));
    plasmaRow(&yBox, &yEdit, "y", quz::tr("Параметр Y (сеточный — для опытных)", "Parameter Y (grid-based, for experts)"));
    yBox->setToolTip(quz::tr("Y зависит от шага сетки: то же Y при вдвое меньшем DELTA даёт вдвое большее затухание. "
                             "Обычно потери задают проводимостью σ.",
                             "Y depends on the grid step: the same Y at half the DELTA gives twice the attenuation. "
                             "Losses are usually set by the conductivity σ."));
    fileRow(&yFileEdit, "yFile", quz::tr("Y из файла:", "Y from file:"));
    plasmaNote = muteLabel(quz::tr(
        "Подмагничивание B действует только там, где перекрывается с областью N != 0: отмечайте обе галочки у одной "
        "фигуры. B программа запишет прямоугольником на два шага шире плазмы — на границе блока ядро ополовинивает "
        "значение.",
        "Magnetization B acts only where it overlaps the region with N != 0: tick both boxes on the same shape. The "
        "program writes B as a rectangle two steps wider than the plasma, since at the block edge the kernel halves "
        "the value."));
    pf->addRow(QString(), plasmaNote);
    // For kernels other than X the plasma group is shown disabled. Its fields are still loaded,
    // and shape() still returns them.
    plasmaGroup->setEnabled(kernel == quz::X);
    column->addWidget(plasmaGroup);

    // Dimensions
    auto* dims = new QGroupBox(quz::tr("Размеры", "Dimensions"));
    auto* dv = new QVBoxLayout(dims);
    // Page 0 holds the rectangle bounds, page 1 the circle or sector, and page 2 the point table,
    // which kinds 2 and 3 share.
    dimensions = new QStackedWidget;
    dimensions->setObjectName(QStringLiteral("dimensions"));
    auto* rectPage = new QWidget;
    auto* rf = new QFormLayout(rectPage);
    const char* rectNames[4] = {"x1", "x2", "y1", "y2"};
    const QString rectLabels[4] = {quz::tr("X от:", "X from:"), quz::tr("X до:", "X to:"), quz::tr("Y от:", "Y from:"),
                                   quz::tr("Y до:", "Y to:")};
    for (int i = 0; i < 4; ++i) {
        rect[i] = mmSpin(0);
        rect[i]->setObjectName(QString::fromLatin1(rectNames[i]));
        rf->addRow(rectLabels[i], rect[i]);
    }
    dimensions->addWidget(rectPage);
    auto* circlePage = new QWidget;
    auto* cf = new QFormLayout(circlePage);
    const char* circleNames[6] = {"cx", "cy", "r1", "r2", "a1", "a2"};
    const QString circleLabels[6] = {quz::tr("Центр X:", "Center X:"),         quz::tr("Центр Y:", "Center Y:"),
                                     quz::tr("Радиус внутр.:", "Inner radius:"), quz::tr("Радиус внеш.:", "Outer radius:"),
                                     quz::tr("Угол от:", "Angle from:"),        quz::tr("Угол до:", "Angle to:")};
    for (int i = 0; i < 6; ++i) {
        if (i < 4) {
            // The outer radius starts at 10 and the angles at 0 to 360 degrees, a full circle.
            // These are only construction defaults, since load sets every box.
            circle[i] = mmSpin(i == 3 ? 10 : 0);
        } else {
            circle[i] = new NumberBox;
            circle[i]->setRange(0, 360);
            circle[i]->setSuffix(QStringLiteral(" °"));
            circle[i]->setValue(i == 4 ? 0 : 360);
        }
        circle[i]->setObjectName(QString::fromLatin1(circleNames[i]));
        cf->addRow(circleLabels[i], circle[i]);
    }
    dimensions->addWidget(circlePage);
    auto* pointPage = new QWidget;
    auto* pv = new QVBoxLayout(pointPage);
    points = new QTableWidget(0, 2);
    points->setObjectName(QStringLiteral("points"));
    points->setHorizontalHeaderLabels({quz::tr("X, мм", "X, mm"), quz::tr("Y, мм", "Y, mm")});
    points->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    points->verticalHeader()->hide();
    pv->addWidget(points);
    auto* pointButtons = new QHBoxLayout;
    auto* add = new QPushButton(quz::tr("Добавить точку", "Add point"));
    auto* remove = new QPushButton(quz::tr("Удалить точку", "Delete point"));
    add->setObjectName(QStringLiteral("addPoint"));
    remove->setObjectName(QStringLiteral("deletePoint"));
    pointButtons->addWidget(add);
    pointButtons->addWidget(remove);
    pointButtons->addStretch(1);
    pv->addLayout(pointButtons);
    pointsNote = muteLabel();
    pointsNote->setObjectName(QStringLiteral("pointsNote"));
    pv->addWidget(pointsNote);
    dimensions->addWidget(pointPage);
    dv->addWidget(dimensions);
    sidesNote = muteLabel(quz::tr(
        "Отдельные стороны прямоугольника (снять сторону, сделать её магнитной стенкой или поглотителем) задаются "
        "прямо на холсте: щёлкните по нужной стороне и правьте её в панели справа.",
        "Individual sides of the rectangle (remove a side, make it a magnetic wall or an absorber) are set right on "
        "the canvas: click the side and edit it in the panel on the right."));
    sidesNote->setObjectName(QStringLiteral("sidesNote"));
    dv->addWidget(sidesNote);
    column->addWidget(dims);
    // A new row gets "0", "0". It has no matching shownPoints entry, and the row count no longer
    // matches the loaded count, so shape() reads every cell from its text.
    connect(add, &QPushButton::clicked, this, [this] {
        const int row = points->rowCount();
        points->insertRow(row);
        points->setItem(row, 0, new QTableWidgetItem(QStringLiteral("0")));
        points->setItem(row, 1, new QTableWidgetItem(QStringLiteral("0")));
    });
    // Removes only when a row is current; with no current row the click does nothing.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (points->currentRow() >= 0)
            points->removeRow(points->currentRow());
    });

    // Motion
    auto* motion = new QGroupBox(quz::tr("Движение", "Motion"));
    auto* vf = new QFormLayout(motion);
    // Velocity boxes allow ±1e6 with four decimals.
    auto speed = [](const char* name) {
        auto* b = new NumberBox;
        b->setObjectName(QString::fromLatin1(name));
        b->setRange(-1000000, 1000000);
        b->setDecimals(4);
        return b;
    };
    vxBox = speed("vx");
    vyBox = speed("vy");
    vf->addRow(quz::tr("Скорость Vx:", "Velocity Vx:"), vxBox);
    vf->addRow(quz::tr("Скорость Vy:", "Velocity Vy:"), vyBox);
    vf->addRow(QString(), muteLabel(quz::tr("Нулевая скорость — блок неподвижен. У движущихся блоков плазмы не бывает.",
                                            "Zero velocity means the block is fixed. Moving blocks cannot be plasma.")));
    column->addWidget(motion);
    column->addStretch(1);
    scroll->setWidget(body);
    // The scroll area alone would ask for a sliver: let it ask for its contents, the screen fit caps it.
    scroll->setMinimumHeight(std::min(body->sizeHint().height(), 560));
    outer->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(quz::tr("Применить", "Apply"));
    ok->setProperty("accent", true);
    buttons->button(QDialogButtonBox::Cancel)->setText(quz::tr("Отмена", "Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);

    load(shape);

    // qOverload picks the int and double signal overloads for pointer-to-member connections.
    const auto indexChanged = qOverload<int>(&QComboBox::currentIndexChanged);
    const auto valueChanged = qOverload<double>(&NumberBox::valueChanged);
    connect(kindCombo, indexChanged, this, &ShapeDialog::onKindChanged);
    connect(materialCombo, indexChanged, this, &ShapeDialog::onMaterialChanged);
    for (QCheckBox* b : {nBox, bBox, sigmaBox, yBox, formulaBox, fileBox, originBox})
        connect(b, &QCheckBox::toggled, this, &ShapeDialog::onMaterialChanged);
    for (QLineEdit* e : {nFileEdit, bFileEdit, yFileEdit})
        connect(e, &QLineEdit::textChanged, this, &ShapeDialog::onMaterialChanged);
    for (QLineEdit* e : {formulaEdit, fileNameEdit})
        connect(e, &QLineEdit::textChanged, this, &ShapeDialog::updateFormulaHint);
    // The origin and rectangle boxes refresh the hint, because the hint samples the formula over
    // the shape that shape() builds from these values.
    for (NumberBox* b : {originX, originY, rect[0], rect[1], rect[2], rect[3]})
        connect(b, valueChanged, this, &ShapeDialog::updateFormulaHint);

    onKindChanged();
    onMaterialChanged();
    dtheme::fitToScreen(this);
}

// The data of the selected kind item, one of 0..3 as added to the combo.
int ShapeDialog::kind() const { return kindCombo->currentData().toInt(); }

// Sets every widget from s. The origin shown is the shape's own origin when it has one, otherwise
// s.epsOrigin(). Angles are converted from radians to degrees, and point cells are written with
// six significant digits, with their texts kept in shownPoints.
void ShapeDialog::load(const quz::Shape& s)
{
    nameEdit->setText(s.name);
    selectData(kindCombo, s.kind);
    selectData(materialCombo, s.material);
    epsBox->setValue(s.eps);
    formulaBox->setChecked(s.epsProfile.on);
    fileBox->setChecked(s.epsProfile.fromFile);
    formulaEdit->setText(s.epsProfile.formula);
    fileNameEdit->setText(s.epsProfile.file);
    originBox->setChecked(s.epsProfile.ownOrigin);
    const QPointF origin = s.epsProfile.ownOrigin ? s.epsProfile.origin : s.epsOrigin();
    originX->setValue(origin.x());
    originY->setValue(origin.y());
    nBox->setChecked(s.plasma.nOn);
    nEdit->setText(quz::plasmaFieldText(s.nText, s.plasma.n));
    bBox->setChecked(s.plasma.bOn);
    bEdit->setText(quz::plasmaFieldText(s.bText, s.plasma.b));
    sigmaBox->setChecked(s.plasma.sigmaOn);
    sigmaEdit->setText(quz::plasmaFieldText(s.sigmaText, s.plasma.sigma));
    yBox->setChecked(s.plasma.yOn);
    yEdit->setText(quz::plasmaFieldText(s.yText, s.plasma.y));
    nFileEdit->setText(s.plasma.nFile);
    bFileEdit->setText(s.plasma.bFile);
    yFileEdit->setText(s.plasma.yFile);
    bExactBox->setChecked(s.plasma.bExact);
    rect[0]->setValue(s.x1);
    rect[1]->setValue(s.x2);
    rect[2]->setValue(s.y1);
    rect[3]->setValue(s.y2);
    circle[0]->setValue(s.center.x());
    circle[1]->setValue(s.center.y());
    circle[2]->setValue(s.r1);
    circle[3]->setValue(s.r2);
    circle[4]->setValue(s.a1 * 180 / kPi);
    circle[5]->setValue(s.a2 * 180 / kPi);
    points->setRowCount(0);
    shownPoints.clear();
    for (const QPointF& p : s.points) {
        const int row = points->rowCount();
        points->insertRow(row);
        const QString x = QString::number(p.x(), 'g', 6), y = QString::number(p.y(), 'g', 6);
        points->setItem(row, 0, new QTableWidgetItem(x));
        points->setItem(row, 1, new QTableWidgetItem(y));
        shownPoints << qMakePair(x, y);
    }
    vxBox->setValue(s.vx);
    vyBox->setValue(s.vy);
    shown.clear();
    // Runs last, so each recorded value is what the box really shows after its own range and
    // decimals applied; shape() compares against these values.
    for (const NumberBox* b : findChildren<NumberBox*>())
        shown.insert(b, b->value());
}

// The polyline kind (3) uses the same table page as the polygon (2). The bounds check keeps an
// unexpected kind from switching pages, and the sides note appears only for rectangles.
void ShapeDialog::onKindChanged()
{
    const int k = kind();
    if (k >= 0 && k <= 3)
        dimensions->setCurrentIndex(k == 3 ? 2 : k);
    sidesNote->setVisible(k == 0);
    pointsNote->setText(k == 3 ? quz::tr("Ломаная: последняя точка с первой НЕ соединяется. Нужно не меньше двух точек.",
                                         "Polyline: the last point is NOT joined to the first. At least two points are "
                                         "needed.")
                               : polygonText());
}

// P is any plasma parameter ticked, F the formula box, E the file box, R a rectangle, and G a
// formula without plasma. Example: a rectangle with both the formula and N ticked has P true and G
// false, so the material combo, the file box, the file name and the formula box are all disabled,
// and the hint reports a plasma block.
void ShapeDialog::onMaterialChanged()
{
    const bool P = nBox->isChecked() || bBox->isChecked() || sigmaBox->isChecked() || yBox->isChecked();
    const bool F = formulaBox->isChecked();
    const bool E = fileBox->isChecked();
    const bool R = kind() == 0;
    const bool G = F && !P;
    materialCombo->setEnabled(!F && !P);
    // The eps number applies only to a plain dielectric, one with neither a formula nor plasma.
    epsBox->setEnabled(!F && !P && materialCombo->currentData().toInt() == quz::Dielectric);

    bool active = false;
    bool fileMode = false;
    if (R) {
        fileMode = E;
        active = G;
        fileBox->setEnabled(G);
        formulaBox->setEnabled(G || !P);
        formulaEdit->setEnabled(G && !E);
        fileNameEdit->setEnabled(G);
    } else {
        {
            // Unticking with signals blocked keeps the toggled connection from calling this slot
            // again from inside itself.
            const QSignalBlocker block(fileBox);
            fileBox->setChecked(false);
        }
        fileBox->setEnabled(false);
        formulaBox->setEnabled(G || !P);
        formulaEdit->setEnabled(G);
        fileNameEdit->setEnabled(false);
        active = G;
    }
    if (fileMode) {
        fileNameLabel->setText(quz::tr("Файл распределения:", "Distribution file:"));
        fileNameEdit->setPlaceholderText(quz::tr("имя без расширения — ядро допишет .eps", "name without extension, the kernel adds .eps"));
    } else {
        fileNameLabel->setText(quz::tr("Сохранить в файл:", "Save to file:"));
        fileNameEdit->setPlaceholderText(quz::tr("пусто — файл не создавать", "empty: do not create a file"));
    }
    if (!R) {
        // Clears a file name that only rectangles can use; signals are blocked so
        // updateFormulaHint does not run here as well as at the end.
        const QSignalBlocker block(fileNameEdit);
        fileNameEdit->clear();
    }
    // Origin controls are offered only for an active formula on a non-circle. For a circle, the
    // origin box is also unticked, matching shape(), which drops ownOrigin for circles.
    if (active && kind() != 1) {
        originBox->setEnabled(true);
        originRow->setEnabled(originBox->isChecked());
    } else {
        originBox->setEnabled(false);
        originRow->setEnabled(false);
        if (kind() == 1) {
            const QSignalBlocker block(originBox);
            originBox->setChecked(false);
        }
    }
    // A value edit is usable only while its box is ticked and no file name is given, since a file
    // name replaces the value. The file edits themselves are offered only for rectangles.
    nEdit->setEnabled(nBox->isChecked() && nFileEdit->text().isEmpty());
    bEdit->setEnabled(bBox->isChecked() && bFileEdit->text().isEmpty());
    yEdit->setEnabled(yBox->isChecked() && yFileEdit->text().isEmpty());
    nFileEdit->setEnabled(nBox->isChecked() && R);
    bFileEdit->setEnabled(bBox->isChecked() && R);
    yFileEdit->setEnabled(yBox->isChecked() && R);
    bExactBox->setEnabled(bBox->isChecked());
    sigmaEdit->setEnabled(sigmaBox->isChecked());

    // The hint is chosen in priority order: plasma, then file mode, then formula, then a plain
    // dielectric, then any other material.
    if (P)
        materialHint->setText(quz::tr("Плазменный блок: материал не задаётся.", "Plasma block: no material is set."));
    else if (fileMode)
        materialHint->setText(quz::tr("eps берётся из готового файла — ни число выше, ни формула не используются.",
                                      "eps is taken from the ready file; neither the number above nor the formula is used."));
    else if (F)
        materialHint->setText(quz::tr("eps задана формулой — число ниже не используется.",
                                      "eps is set by a formula; the number below is not used."));
    else if (materialCombo->currentData().toInt() == quz::Dielectric)
        materialHint->setText(quz::tr("В файл уйдёт добавка eps-1 = %1. Заливка по площади.",
                                      "The file will get the eps increment eps-1 = %1. Filled over the area.")
                                  .arg(quz::formatCompact(epsBox->value() - 1)));
    else
        materialHint->setText(quz::tr("Материал рисуется КОНТУРОМ: ядро создаёт только периметр, не заливку.",
                                      "The material is drawn as an OUTLINE: the kernel creates only the perimeter, not "
                                      "the fill."));
    updateFormulaHint();
}

// The checks run in order: file mode (formula and file both ticked), syntax help when there is no
// formula, an empty formula, a parse failure, unknown names, and last a sampled range.
void ShapeDialog::updateFormulaHint()
{
    if (formulaBox->isChecked() && fileBox->isChecked()) {
        const QString name = fileNameEdit->text().trimmed();
        formulaHint->setText(
            name.isEmpty()
                ? quz::tr("Укажите имя файла распределения (без расширения — ядро допишет .eps). Файл должен лежать в "
                          "папке задания, а шаг его сетки — совпадать с DELTA расчёта.",
                          "Enter the distribution file name (without extension, the kernel adds .eps). The file must "
                          "be in the task folder, and its grid step must match the run DELTA.")
                : quz::tr("Среда будет прочитана из %1.eps. Прямоугольник задаёт только то, что видно в редакторе: "
                          "сетку и размер ядро берёт из самого файла, а место на сцене — из начала координат ниже.",
                          "The medium will be read from %1.eps. The rectangle sets only what the editor shows: the "
                          "kernel takes the grid and size from the file itself, and the position in the scene from "
                          "the coordinate origin below.")
                      .arg(name));
        return;
    }
    if (!formulaBox->isChecked()) {
        formulaHint->setText(quz::tr(
            "Ядро посчитает формулу в каждом узле области. Доступны x и y (мм от начала координат), r и f (полярный "
            "угол), функции exp, sqrt, sin, cos, abs, log. Работает для любой фигуры; в файл .eps сохраняется только "
            "прямоугольник.",
            "The kernel evaluates the formula at every node of the region. Available: x and y (mm from the coordinate "
            "origin), r and f (polar angle), functions exp, sqrt, sin, cos, abs, log. Works for any shape; only a "
            "rectangle is saved to an .eps file."));
        return;
    }
    const QString text = formulaEdit->text().trimmed();
    if (text.isEmpty()) {
        formulaHint->setText(quz::tr("Введите формулу.", "Enter a formula."));
        return;
    }
    // Compiled in radian mode, the same mode in which epsVariables lists the allowed names.
    const quz::ExprProgram program = quz::ExprProgram::compile(text, quz::Radian);
    if (!program.valid) {
        formulaHint->setText(quz::tr("Формулу разобрать не удалось — ядро тоже её не примет.",
                                     "The formula could not be parsed; the kernel will not accept it either."));
        return;
    }
    // Lists the names the formula uses that are not among the variables epsVariables provides, so
    // a frequency or a typo is reported by name.
    const QStringList unknown = program.unknown(quz::epsVariables(0, 0, quz::Radian));
    if (!unknown.isEmpty()) {
        formulaHint->setText(quz::tr("Непонятные имена: %1. Частоты в формуле eps быть не может — ядро её туда не "
                                     "передаёт.",
                                     "Unknown names: %1. Frequency cannot appear in an eps formula: the kernel does "
                                     "not pass it there.")
                                 .arg(unknown.join(QStringLiteral(", "))));
        return;
    }
    // Samples the shape as currently edited, not the loaded one, so the range follows unsaved
    // changes to its bounds and origin.
    const quz::Shape current = shape();
    double lo = 0, hi = 0;
    int valid = 0, failures = 0;
    // Points where evaluation fails or gives inf or NaN are counted and skipped. The first valid
    // value sets both lo and hi. Example: results 2, NaN and 3 give a range from 2 to 3 with one
    // failure.
    for (const QPointF& p : quz::epsSamplePoints(current)) {
        const std::optional<double> v = program.evalEps(p.x(), p.y());
        if (!v || !std::isfinite(*v)) {
            ++failures;
            continue;
        }
        lo = valid ? std::min(lo, *v) : *v;
        hi = valid ? std::max(hi, *v) : *v;
        ++valid;
    }
    if (valid == 0) {
        formulaHint->setText(quz::tr("Формула не даёт числа ни в одной точке области.",
                                     "The formula gives no number at any point of the region."));
        return;
    }
    QString hint = quz::tr("eps в области: от %1 до %2.", "eps in the region: from %1 to %2.")
                       .arg(lo, 0, 'g', 4)
                       .arg(hi, 0, 'g', 4);
    if (failures > 0)
        hint += quz::tr(" В %1 точках числа не получается (деление на ноль, корень из отрицательного) — там среда "
                        "выйдет неопределённой.",
                        " At %1 points no number is obtained (division by zero, root of a negative); the medium will "
                        "be undefined there.")
                    .arg(failures);
    // Non-rectangles get a note that no file is written. A rectangle with a non-empty file name
    // gets the file it will be saved to, and a rectangle with no name gets no note.
    const QString name = quz::epsProfileFile(current);
    if (current.kind != quz::Rect)
        hint += quz::tr(" Файл .eps ядро для этой формы не пишет — считает, но не сохраняет.",
                        " The kernel does not write an .eps file for this shape: it computes but does not save.");
    else if (!name.isEmpty())
        hint += quz::tr(" Профиль сохранится в %1.eps на первом шаге расчёта.",
                        " The profile will be saved to %1.eps at the first step of the run.")
                    .arg(name);
    formulaHint->setText(hint);
}

// Starts from a copy of the original, so fields the dialog does not show are carried over
// unchanged. The value helper returns the stored number when the box still equals what load
// recorded, and otherwise the box value times scale. A box absent from shown compares against NaN,
// which never matches, so it is always read.
quz::Shape ShapeDialog::shape() const
{
    // A box still showing what it showed after loading gives back the stored value unrounded.
    auto value = [this](const NumberBox* box, double stored, double scale = 1) {
        return box->value() == shown.value(box, std::nan("")) ? stored : box->value() * scale;
    };
    quz::Shape s = original;
    s.name = nameEdit->text();
    s.kind = quz::ShapeKind(kind());
    s.material = quz::Material(materialCombo->currentData().toInt());
    s.eps = value(epsBox, original.eps);
    s.epsProfile.on = formulaBox->isChecked();
    // Reading from a file is kept only for rectangles, even if the box is still ticked.
    s.epsProfile.fromFile = fileBox->isChecked() && s.kind == quz::Rect;
    s.epsProfile.formula = formulaEdit->text().trimmed();
    s.epsProfile.file = fileNameEdit->text().trimmed();
    // Circles never keep their own origin, matching the unticking in onMaterialChanged.
    s.epsProfile.ownOrigin = originBox->isChecked() && s.kind != quz::Circle;
    // Untouched boxes keep the stored origin, also when they show the centre the formula uses.
    s.epsProfile.origin = QPointF(value(originX, original.epsProfile.origin.x()), value(originY, original.epsProfile.origin.y()));
    const bool rectangle = s.kind == quz::Rect;
    s.plasma.nOn = nBox->isChecked();
    // Passes both the number and its text field, so the entered text is kept along with its parsed
    // value.
    quz::setPlasmaField(nEdit->text(), &s.plasma.n, &s.nText);
    // Plasma file names survive only on rectangles; other kinds get empty names.
    s.plasma.nFile = rectangle ? nFileEdit->text().trimmed() : QString();
    s.plasma.bOn = bBox->isChecked();
    quz::setPlasmaField(bEdit->text(), &s.plasma.b, &s.bText);
    s.plasma.bFile = rectangle ? bFileEdit->text().trimmed() : QString();
    s.plasma.bExact = bExactBox->isChecked();
    s.plasma.sigmaOn = sigmaBox->isChecked();
    quz::setPlasmaField(sigmaEdit->text(), &s.plasma.sigma, &s.sigmaText);
    s.plasma.yOn = yBox->isChecked();
    quz::setPlasmaField(yEdit->text(), &s.plasma.y, &s.yText);
    s.plasma.yFile = rectangle ? yFileEdit->text().trimmed() : QString();
    // A plasma number shown with six digits comes back as stored when its text is untouched.
    if (nEdit->text() == quz::plasmaFieldText(original.nText, original.plasma.n) && original.nText.trimmed().isEmpty())
        s.plasma.n = original.plasma.n;
    if (bEdit->text() == quz::plasmaFieldText(original.bText, original.plasma.b) && original.bText.trimmed().isEmpty())
        s.plasma.b = original.plasma.b;
    if (sigmaEdit->text() == quz::plasmaFieldText(original.sigmaText, original.plasma.sigma) &&
        original.sigmaText.trimmed().isEmpty())
        s.plasma.sigma = original.plasma.sigma;
    if (yEdit->text() == quz::plasmaFieldText(original.yText, original.plasma.y) && original.yText.trimmed().isEmpty())
        s.plasma.y = original.plasma.y;
    s.x1 = value(rect[0], original.x1);
    s.x2 = value(rect[1], original.x2);
    s.y1 = value(rect[2], original.y1);
    s.y2 = value(rect[3], original.y2);
    s.center = QPointF(value(circle[0], original.center.x()), value(circle[1], original.center.y()));
    s.r1 = value(circle[2], original.r1);
    s.r2 = value(circle[3], original.r2);
    // Angles that were edited are converted back from degrees to radians; untouched ones keep the
    // stored radians exactly.
    s.a1 = value(circle[4], original.a1, kPi / 180);
    s.a2 = value(circle[5], original.a2, kPi / 180);
    // The point list is rebuilt from the table; a row missing either cell is skipped.
    s.points.clear();
    for (int row = 0; row < points->rowCount(); ++row) {
        const QTableWidgetItem* xi = points->item(row, 0);
        const QTableWidgetItem* yi = points->item(row, 1);
        if (!xi || !yi)
            continue;
        // Cells that still hold their loaded text keep the stored coordinate.
        const bool sameRow = row < shownPoints.size() && points->rowCount() == shownPoints.size();
        const double x = sameRow && xi->text() == shownPoints[row].first ? original.points[row].x() : xi->text().toDouble();
        const double y = sameRow && yi->text() == shownPoints[row].second ? original.points[row].y() : yi->text().toDouble();
        s.points << QPointF(x, y);
    }
    // As with the other boxes, untouched velocities return the stored values unrounded.
    s.vx = value(vxBox, original.vx);
    s.vy = value(vyBox, original.vy);
    return s;
}
