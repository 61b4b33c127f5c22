/*
 * Shows and edits the run plan of the project given to setProject: which ports are excited, a
 * step-by-step rotation of ticked shapes over a list of angles, and geometry variants that each
 * switch some shapes off. The rebuild methods copy project state into the controls while
 * `rebuilding` is set and the list signals are blocked, so that filling a control never fires the
 * pull handlers. The pull and action handlers write control state back into the project, wrap each
 * change in aboutToEdit and edited, and then rebuild what depends on it. updateSummary turns the
 * resulting step count into a summary line and a note under the port list. SweepGrid switches the
 * rotation fields between a wide and a narrow layout, and ListRefill clears a list with its
 * signals held off.
 */
#include "run_plan_page.h"

#include "fit_panes.h"
#include "geometry.h"

#include <QCheckBox>
#include "number_box.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Upper bound on the size of one generated angle list, so a tiny step over a wide range still
// gives a bounded number of run steps.
constexpr int kMaxAngles = 400;

// Makes a word-wrapped label. When a role name is given, it also sets a dynamic property of that
// name to true on the label.
QLabel* label(const QString& text, const char* role = nullptr)
{
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    if (role)
        l->setProperty(role, true);
    return l;
}

// Builds one of the numeric fields in the rotation group, with its object name, range, precision
// and unit suffix set, and its width capped at 160 pixels.
NumberBox* sweepSpin(const char* name, double lo, double hi, int decimals, const QString& suffix)
{
    auto* b = new NumberBox;
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(lo, hi);
    b->setDecimals(decimals);
    b->setSuffix(suffix);
    b->setKeyboardTracking(false);
    b->setMaximumWidth(160);
    return b;
}

// Adds a checkable row to the list. The shape or port id is kept under Qt::UserRole, and idsWhere
// reads it back from there.
QListWidgetItem* checkRow(QListWidget* list, const QString& text, int id, bool ticked)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setData(Qt::UserRole, id);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Collects, in list order, the stored ids of the rows whose check state matches `state`. The
// caller passes Checked for ticked ids or Unchecked for the ids to switch off.
QList<int> idsWhere(const QListWidget* list, Qt::CheckState state)
{
    QList<int> ids;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == state)
            ids << list->item(i)->data(Qt::UserRole).toInt();
    return ids;
}

QString shapeRow(const quz::Shape& s) { return QStringLiteral("%1 — %2").arg(s.name, quz::materialName(s.material)); }

// The rotation counts as active only when it is switched on and has at least one shape and one
// angle. Otherwise the summary falls back to the variants × excitations × frequencies wording.
bool sweepInForce(const quz::Project& p) { return p.sweep && !p.sweepShapes.isEmpty() && !p.sweepAngles.isEmpty(); }

// Angles from..to by step, each to the nearest 0.001 degree; the sum is carried on.
QList<double> angleRange(double from, double to, double step)
{
    QList<double> angles;
    // A non-positive or NaN step, or a reversed range, gives an empty list. pullSweep stores that
    // empty list, and rebuildSweep then reports it as the "to" angle being less than "from".
    if (!(step > 0) || from > to)
        return angles;
    // The sum is carried unrounded, so drift can overshoot the end slightly. For example, 0.1
    // added three times gives 0.30000000000000004, which is above 0.3. The tolerance of step×1e-6
    // still lets 0.3 in, and rounding stores it as 0.3. From 0 to 180 by 5 gives 37 angles.
    for (double a = from; a <= to + step * 0.000001 && angles.size() < kMaxAngles; a += step)
        angles << std::round(a * 1000) / 1000;
    return angles;
}

// The axis and angle fields in three rows when there is width for them, else each field on a row
// of its own beside its label (a narrow page): the group may then be as narrow as one field.
class SweepGrid : public QWidget {
public:
    SweepGrid() : grid(new QGridLayout(this))
    {
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(8);
    }
    // A label (column 0 when narrow) or a field (column 1), at its place in the wide grid.
    void add(QWidget* w, int row, int column, int span, bool label)
    {
        // narrowRow is the cell's index divided by two, so it relies on add being called in label,
        // field, label, field order. The twelve cells in the constructor therefore fall into six
        // narrow rows, one label-and-field pair each.
        cells.push_back({w, row, column, span, label, int(cells.size()) / 2});
        grid->addWidget(w, row, column, 1, span);
        // Column 6 never holds a widget. Its stretch soaks up spare width in the wide layout, so
        // the fields keep their own widths.
        grid->setColumnStretch(6, 1);
    }
    QSize minimumSizeHint() const override
    {
        // The narrow layout is the smallest one: the widest label, one spacing, then the widest
        // field.
        return QSize(widest(true) + grid->horizontalSpacing() + widest(false), QWidget::minimumSizeHint().height());
    }
    // The preferred width is the wide layout's width, so a parent with room for it gets three
    // rows.
    QSize sizeHint() const override { return QSize(wideWidth(), QWidget::sizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        // The layout is chosen from the new width on every resize. A width of at least wideWidth
        // gives the three-row form, and anything narrower gives one pair per row.
        place(e->size().width() >= wideWidth());
        QWidget::resizeEvent(e);
    }

private:
    struct Cell {
        QWidget* w;
        int row, column, span;
        bool label;
        int narrowRow;
    };
    // Takes the larger of the explicit minimum width and the hinted minimum width, so that neither
    // can be undercut.
    static int minWidth(const QWidget* w) { return std::max(w->minimumWidth(), w->minimumSizeHint().width()); }
    int widest(bool labels) const
    {
        int most = 0;
        for (const Cell& c : cells)
            if (c.label == labels)
                most = std::max(most, minWidth(c.w));
        return most;
    }
    int wideWidth() const
    {
        // Only cells spanning one column are counted, so the pivotAuto checkbox, which spans five
        // columns, adds nothing. Each of columns 0 to 5 takes the widest of its cells, and five
        // spacings separate the six columns.
        QList<int> columns(6, 0);
        for (const Cell& c : cells)
            if (c.span == 1)
                columns[c.column] = std::max(columns[c.column], minWidth(c.w));
        int sum = 0;
        for (int w : columns)
            sum += w;
        return sum + 5 * grid->horizontalSpacing();
    }
    void place(bool wide)
    {
        // Re-adding widgets on every resize would be wasted work. The check skips it unless the
        // mode changed, and the first call always places because `placed` starts false.
        if (placed && wide == wasWide)
            return;
        placed = true;
        wasWide = wide;
        // Every widget is taken out before any is put back, so no cell sits in two places while
        // the grid is rebuilt.
        for (const Cell& c : cells)
            grid->removeWidget(c.w);
        for (const Cell& c : cells) {
            if (wide)
                grid->addWidget(c.w, c.row, c.column, 1, c.span);
            else
                grid->addWidget(c.w, c.narrowRow, c.label ? 0 : 1);
        }
        // In the narrow form only columns 0 and 1 hold widgets. The stretch moves to the empty
        // column 2 there, and back to column 6 in the wide form.
        grid->setColumnStretch(6, wide ? 1 : 0);
        grid->setColumnStretch(2, wide ? 0 : 1);
    }

    QGridLayout* grid;
    QList<Cell> cells;
    bool placed = false;
    bool wasWide = true;
};

// Refills a list with its signals blocked, restoring the blocking it had before.
class ListRefill {
public:
    // blockSignals returns the earlier blocking state, and the destructor restores it. A list that
    // was already blocked therefore stays blocked afterwards. The list is cleared while blocked,
    // so removing rows fires nothing.
    explicit ListRefill(QListWidget* list) : list(list), was(list->blockSignals(true)) { list->clear(); }
    ~ListRefill() { list->blockSignals(was); }

private:
    QListWidget* list;
    bool was;
};

}  // namespace

RunPlanPage::RunPlanPage(QWidget* parent) : ProjectPage(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The two groups side by side, or one above the other on a narrow page.
    auto* top = new FitRow;

    auto* ports = new QGroupBox(quz::tr("Возбуждение портов", "Port excitation"));
    auto* pv = new QVBoxLayout(ports);
    pv->addWidget(label(quz::tr(
        "Выбирать приходится входы, а не отдельные S-параметры: один прогон даёт сразу ЦЕЛЫЙ СТОЛБЕЦ матрицы — "
        "возбудили вход 1, получили и S11, и S21. Взять из столбца что-то одно нечем. Отметьте входы, и программа "
        "запишет по шагу на каждый: матрица соберётся в один файл .s за ОДИН прогон.",
        "You choose ports, not individual S-parameters: one run gives a WHOLE COLUMN of the matrix at once: excite "
        "port 1 and you get both S11 and S21. There is no way to take just one element of a column. Tick the ports, "
        "and the program writes one step for each: the matrix is collected into one .s file in ONE run."),
        "mute"));
    portList = new QListWidget;
    portList->setObjectName(QStringLiteral("portList"));
    portList->setMaximumHeight(150);
    portList->setWordWrap(true);
    portList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pv->addWidget(portList);
    portResult = label(QString());
    portResult->setObjectName(QStringLiteral("portResult"));
    pv->addWidget(portResult);
    // Beside the rotation group the port text needs no more than a narrow column.
    top->addWidget(ports, 1, 320);

    sweepGroup = new QGroupBox(quz::tr("Поворот объекта по шагам (ЭПР)", "Object rotation by steps (RCS)"));
    sweepGroup->setObjectName(QStringLiteral("sweepGroup"));
    auto* sv = new QVBoxLayout(sweepGroup);
    sweepOn = new WrapCheckBox(quz::tr("Поворачивать объект: на каждом шаге — следующий угол",
                                    "Rotate the object: the next angle at each step"));
    sweepOn->setObjectName(QStringLiteral("sweepOn"));
    sv->addWidget(sweepOn);
    sv->addWidget(label(quz::tr(
        "Так снимают ЭПР по углу. Источник (плоская волна) стоит на месте, а объект на каждом шаге поворачивается на "
        "следующий угол вокруг оси. Нужны: один активный вход и одна частота. В файле .s каждая точка подписана своим "
        "углом.",
        "This is how RCS versus angle is measured. The source (a plane wave) stays in place, and at each step the "
        "object is rotated to the next angle about the axis. Required: one active port and one frequency. In the .s "
        "file each point is labeled with its angle."),
        "mute"));
    sv->addWidget(label(quz::tr("Объект — отмеченные фигуры (поворачиваются вместе):",
                                "Object: the ticked shapes (rotate together):"),
                        "dim"));
    sweepShapes = new QListWidget;
    sweepShapes->setObjectName(QStringLiteral("sweepShapes"));
    sweepShapes->setMinimumHeight(90);
    sweepShapes->setMaximumHeight(130);
    sweepShapes->setToolTip(quz::tr("Отмеченные фигуры — это объект: они поворачиваются вместе",
                                    "The ticked shapes form the object: they rotate together"));
    sv->addWidget(sweepShapes);
    auto* grid = new SweepGrid;
    const QString mm = quz::tr(" мм", " mm");
    const QString deg = quz::tr(" град.", " deg");
    pivotAuto = new WrapCheckBox(quz::tr("в центре объекта, едет вместе с ним", "at the object center, moves with it"));
    pivotAuto->setObjectName(QStringLiteral("pivotAuto"));
    pivotAuto->setToolTip(quz::tr("Ось — центр габарита отмеченных фигур. Двигаете объект по холсту — ось идёт следом. "
                                  "Снимите галочку, чтобы задать ось числами.",
                                  "The axis is the center of the bounding box of the ticked shapes. Move the object on "
                                  "the canvas and the axis follows. Untick to set the axis by numbers."));
    // Pivot coordinates allow ±1,000,000 mm. "From" runs from −360 to 360 degrees and "to" reaches
    // 720, so a range may pass through 360.
    pivotX = sweepSpin("pivotX", -1000000, 1000000, 3, mm);
    pivotY = sweepSpin("pivotY", -1000000, 1000000, 3, mm);
    angleFrom = sweepSpin("angleFrom", -360, 360, 2, deg);
    angleTo = sweepSpin("angleTo", -360, 720, 2, deg);
    // The step's lower bound of 0.1 keeps the field from giving angleRange a zero step.
    angleStep = sweepSpin("angleStep", 0.1, 180, 2, deg);
    auto right = [](const QString& text) {
        auto* l = new QLabel(text);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // The order of these calls sets the narrow rows, because SweepGrid pairs each label with the
    // field added right after it.
    grid->add(new QLabel(quz::tr("Ось поворота:", "Rotation axis:")), 0, 0, 1, true);
    grid->add(pivotAuto, 0, 1, 5, false);
    grid->add(right(QStringLiteral("X:")), 1, 0, 1, true);
    grid->add(pivotX, 1, 1, 1, false);
    grid->add(right(QStringLiteral("Y:")), 1, 2, 1, true);
    grid->add(pivotY, 1, 3, 1, false);
    grid->add(new QLabel(quz::tr("Углы от:", "Angles from:")), 2, 0, 1, true);
    grid->add(angleFrom, 2, 1, 1, false);
    grid->add(right(quz::tr("до:", "to:")), 2, 2, 1, true);
    grid->add(angleTo, 2, 3, 1, false);
    grid->add(right(quz::tr("шаг:", "step:")), 2, 4, 1, true);
    grid->add(angleStep, 2, 5, 1, false);
    sv->addWidget(grid);
    reference = new WrapCheckBox(quz::tr("Первый шаг — та же сцена без объекта (опора для вычитания)",
                                      "First step: the same scene without the object (reference for subtraction)"));
    reference->setObjectName(QStringLiteral("reference"));
    sv->addWidget(reference);
    sweepStatus = label(QString());
    sweepStatus->setObjectName(QStringLiteral("sweepStatus"));
    sv->addWidget(sweepStatus);
    top->addWidget(sweepGroup, 1);
    outer->addWidget(top);

    variantsGroup = new QGroupBox(quz::tr("Варианты геометрии", "Geometry variants"));
    variantsGroup->setObjectName(QStringLiteral("variantsGroup"));
    auto* vv = new QVBoxLayout(variantsGroup);
    vv->addWidget(label(quz::tr(
        "Вариант — это ОДИН расчёт по вашему чертежу, но с частью фигур. Типовой случай: вариант «пустой» — только "
        "стенки волновода, вариант «с заполнением» — стенки плюс диэлектрик. Тогда за один прогон видно, что даёт "
        "вставка.\nГалочка = фигура участвует в этом варианте. Стенки нужно оставлять включёнными ВЕЗДЕ: без них "
        "считается пустая коробка, а не волновод.",
        "A variant is ONE run of your drawing, but with only some of the shapes. Typical case: an \"empty\" variant "
        "(only the waveguide walls) and a \"filled\" variant (walls plus dielectric). Then one run shows what the "
        "insert does.\nTick = the shape takes part in this variant. Walls must stay enabled EVERYWHERE: without them "
        "an empty box is computed, not a waveguide."),
        "mute"));
    auto* preset = new QPushButton(quz::tr("Заготовка: «пустой» + «с заполнением»", "Preset: \"empty\" + \"filled\""));
    preset->setObjectName(QStringLiteral("preset"));
    preset->setToolTip(quz::tr("Создаёт два варианта: в первом выключены все заливки (диэлектрик, плазма), во втором "
                               "включено всё. Контуры — стенки — остаются в обоих.",
                               "Creates two variants: in the first all fills (dielectric, plasma) are off, in the second "
                               "everything is on. Outlines (walls) stay in both."));
    vv->addWidget(preset, 0, Qt::AlignLeft);
    // The two columns side by side, or one above the other on a narrow page.
    auto* columns = new FitRow;
    auto* leftColumn = new QWidget;
    auto* left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(label(quz::tr("Варианты", "Variants"), "dim"));
    variantList = new QListWidget;
    variantList->setObjectName(QStringLiteral("variantList"));
    left->addWidget(variantList, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(quz::tr("Добавить", "Add"));
    add->setObjectName(QStringLiteral("addVariant"));
    deleteButton = new QPushButton(quz::tr("Удалить", "Delete"));
    deleteButton->setObjectName(QStringLiteral("deleteVariant"));
    buttons->addWidget(add);
    buttons->addWidget(deleteButton);
    buttons->addStretch(1);
    left->addLayout(buttons);
    columns->addWidget(leftColumn, 1);
    auto* rightWidget = new QWidget;
    auto* rightColumn = new QVBoxLayout(rightWidget);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->addWidget(label(quz::tr("Что входит в выбранный вариант", "What the selected variant includes"), "dim"));
    auto* names = new QHBoxLayout;
    variantName = new QLineEdit;
    variantName->setObjectName(QStringLiteral("variantName"));
    variantName->setPlaceholderText(quz::tr("название", "name"));
    variantTag = new QLineEdit;
    variantTag->setObjectName(QStringLiteral("variantTag"));
    variantTag->setPlaceholderText(quz::tr("тег файлов", "file tag"));
    variantTag->setMaximumWidth(120);
    names->addWidget(variantName, 1);
    names->addWidget(variantTag);
    rightColumn->addLayout(names);
    variantShapes = new QListWidget;
    variantShapes->setObjectName(QStringLiteral("variantShapes"));
    rightColumn->addWidget(variantShapes, 1);
    columns->addWidget(rightWidget, 1);
    vv->addWidget(columns, 1);
    variantHint = label(QString(), "mute");
    variantHint->setObjectName(QStringLiteral("variantHint"));
    vv->addWidget(variantHint);
    outer->addWidget(variantsGroup, 1);
    summary = label(QString());
    summary->setObjectName(QStringLiteral("summary"));
    outer->addWidget(summary);

    // Each handler below returns at once while `rebuilding` is set. Rows filled by the rebuild
    // methods and setValue calls made there therefore write nothing back.
    connect(portList, &QListWidget::itemChanged, this, &RunPlanPage::pullPorts);
    connect(variantShapes, &QListWidget::itemChanged, this, &RunPlanPage::pullVariantShapes);
    connect(variantList, &QListWidget::currentRowChanged, this, &RunPlanPage::rebuildShapes);
    connect(add, &QPushButton::clicked, this, &RunPlanPage::addVariant);
    connect(preset, &QPushButton::clicked, this, &RunPlanPage::presetVariants);
    connect(deleteButton, &QPushButton::clicked, this, &RunPlanPage::deleteVariant);
    connect(variantName, &QLineEdit::editingFinished, this, &RunPlanPage::renameVariant);
    connect(variantTag, &QLineEdit::editingFinished, this, &RunPlanPage::renameVariant);
    connect(sweepOn, &QCheckBox::toggled, this, &RunPlanPage::switchSweep);
    connect(sweepShapes, &QListWidget::itemChanged, this, &RunPlanPage::pullSweep);
    // Any change to the pivot or angle fields goes through pullSweep, which rereads the whole
    // rotation group.
    for (NumberBox* b : {pivotX, pivotY, angleFrom, angleTo, angleStep})
        connect(b, qOverload<double>(&NumberBox::valueChanged), this, &RunPlanPage::pullSweep);
    connect(reference, &QCheckBox::toggled, this, &RunPlanPage::pullSweep);
    connect(pivotAuto, &QCheckBox::toggled, this, &RunPlanPage::pullSweep);
}

void RunPlanPage::setProject(quz::Project* p)
{
    project = p;
    // newProject makes rebuildSweep fill the angle fields from the stored list, even if the list
    // happens to differ from what the fields would generate.
    newProject = true;
    refresh();
    newProject = false;
    // The list and range recorded right after loading let pullSweep bring back the loaded list
    // exactly when the fields are set back to the loaded range.
    givenAngles = project ? project->sweepAngles : QList<double>();
    givenRange = {shownFrom, shownTo, shownStep};
}

void RunPlanPage::refresh()
{
    // rebuildVariants must run before rebuildShapes, because rebuildShapes reads the variant row
    // that rebuildVariants has just restored.
    rebuildPorts();
    rebuildVariants();
    rebuildShapes();
    rebuildSweep();
    updateSummary();
}

int RunPlanPage::currentVariant() const
{
    // A row outside the project's variants, or no project at all, gives −1. Every caller tests for
    // this before indexing `variants`.
    const int row = variantList->currentRow();
    return project && row >= 0 && row < project->variants.size() ? row : -1;
}

void RunPlanPage::rebuildPorts()
{
    if (!project)
        return;
    // Held until the refill scope has closed and the list signals are restored, so that nothing
    // fired in between reaches a pull handler.
    rebuilding = true;
    {
        ListRefill refill(portList);
        for (const quz::Port& port : project->ports) {
            // Each row names the column that exciting this port produces. With two ports of
            // ordinals 1 and 2, the row for port 2 reads "S12, S22 — excite port 2 …".
            const int e = project->portOrdinal(port.id);
            QStringList column;
            for (const quz::Port& p : project->ports)
                column << QStringLiteral("S%1%2").arg(project->portOrdinal(p.id)).arg(e);
            checkRow(portList,
                     quz::tr("%1   —   возбудить вход %2 «%3»", "%1   —   excite port %2 \"%3\"")
                         .arg(column.join(QStringLiteral(", ")))
                         .arg(e)
                         .arg(port.name),
                     port.id, project->excitation.contains(port.id));
        }
    }
    rebuilding = false;
}

void RunPlanPage::rebuildVariants()
{
    if (!project)
        return;
    rebuilding = true;
    // Taken before the refill clears the list, because clearing resets the current row. The row is
    // put back while signals are still blocked, so no currentRowChanged is fired and refresh calls
    // rebuildShapes itself.
    const int remembered = variantList->currentRow();
    {
        ListRefill refill(variantList);
        for (const quz::Variant& v : project->variants) {
            QStringList off;
            int left = 0;
            for (const quz::Shape& s : project->shapes) {
                if (v.disabled.contains(s.id))
                    off << s.name;
                else
                    ++left;
            }
            // "Empty" needs at least one shape. A project with no shapes has nothing switched off,
            // so it shows "all geometry".
            const bool empty = left == 0 && !project->shapes.isEmpty();
            const QString description = empty ? quz::tr("ПУСТО — ни одной фигуры", "EMPTY: no shapes at all")
                                        : off.isEmpty()
                                            ? quz::tr("вся геометрия", "all geometry")
                                            : quz::tr("без: %1", "without: %1").arg(off.join(QStringLiteral(", ")));
            auto* item = new QListWidgetItem(QStringLiteral("%1  [%2]\n%3").arg(v.title, v.suffix, description), variantList);
            item->setForeground(empty ? QColor(255, 107, 107) : QColor(231, 238, 247));
        }
        // A row lost to deletion falls back to the first variant, if any are left.
        if (remembered >= 0 && remembered < variantList->count())
            variantList->setCurrentRow(remembered);
        else if (variantList->count() > 0)
            variantList->setCurrentRow(0);
    }
    rebuilding = false;
}

void RunPlanPage::rebuildShapes()
{
    if (!project)
        return;
    rebuilding = true;
    // The name, tag, shape list and delete button are disabled when no variant is selected, so
    // they cannot edit a row that does not exist.
    const int row = currentVariant();
    const bool valid = row >= 0;
    for (QWidget* w : {static_cast<QWidget*>(variantName), static_cast<QWidget*>(variantTag),
                       static_cast<QWidget*>(variantShapes), static_cast<QWidget*>(deleteButton)})
        w->setEnabled(valid);
    {
        ListRefill refill(variantShapes);
        // A shape is ticked exactly when the variant's `disabled` list does not contain its id.
        if (valid) {
            const quz::Variant& v = project->variants[row];
            variantName->setText(v.title);
            variantTag->setText(v.suffix);
            for (const quz::Shape& s : project->shapes)
                checkRow(variantShapes, shapeRow(s), s.id, !v.disabled.contains(s.id));
            variantHint->setText(quz::tr("Снятая галочка = фигуры в этом варианте нет. Порты остаются во всех "
                                         "вариантах: их выключение сделало бы матрицу другой размерности.",
                                         "Unticked = the shape is absent in this variant. Ports stay in all variants: "
                                         "turning them off would change the matrix size."));
        } else {
            variantName->clear();
            variantTag->clear();
            variantHint->setText(project->variants.isEmpty()
                                     ? quz::tr("Вариантов нет — задание посчитается один раз, со всей нарисованной "
                                               "геометрией.",
                                               "No variants: the task will be computed once, with all the drawn "
                                               "geometry.")
                                     : quz::tr("Выберите вариант слева.", "Select a variant on the left."));
        }
    }
    rebuilding = false;
}

void RunPlanPage::rebuildSweep()
{
    if (!project)
        return;
    rebuilding = true;
    const quz::Project& p = *project;
    // setChecked may fire toggled. switchSweep ignores it while `rebuilding` is set.
    sweepOn->setChecked(p.sweep);
    {
        ListRefill refill(sweepShapes);
        for (const quz::Shape& s : p.shapes)
            checkRow(sweepShapes, shapeRow(s), s.id, p.sweepShapes.contains(s.id));
    }
    pivotAuto->setChecked(p.pivotAuto);
    // The fields show the pivot that sweepPivot gives, in both auto and manual mode.
    const QPointF pivot = quz::sweepPivot(p);
    pivotX->setValue(pivot.x());
    pivotY->setValue(pivot.y());
    // With no angles stored, the fields show the default range of 0 to 180 by 5, the same range
    // switchSweep generates on first turn-on.
    if (p.sweepAngles.isEmpty()) {
        angleFrom->setValue(0);
        angleTo->setValue(180);
        angleStep->setValue(5);
    } else if (newProject || p.sweepAngles != angleRange(angleFrom->value(), angleTo->value(), angleStep->value())) {
        // A list the fields did not make shows its own range; one they made leaves them as the
        // user set them (the end of a range need not be one of its angles).
        angleFrom->setValue(p.sweepAngles.first());
        angleTo->setValue(p.sweepAngles.last());
        // The step field shows the gap between the first two angles. For a list of 10, 20, 30 it
        // shows 10, and for a single angle it shows 5.
        angleStep->setValue(p.sweepAngles.size() > 1 ? std::fabs(p.sweepAngles[1] - p.sweepAngles[0]) : 5);
    }
    // The values recorded here are what the fields were set to, not what the user typed. pullSweep
    // compares against them to tell whether the range itself was edited.
    shownFrom = angleFrom->value();
    shownTo = angleTo->value();
    shownStep = angleStep->value();
    reference->setChecked(p.sweepReference);
    for (QWidget* w : {static_cast<QWidget*>(sweepShapes), static_cast<QWidget*>(pivotAuto),
                       static_cast<QWidget*>(angleFrom), static_cast<QWidget*>(angleTo),
                       static_cast<QWidget*>(angleStep), static_cast<QWidget*>(reference)})
        w->setEnabled(p.sweep);
    // Manual pivot fields are only editable when the rotation is on and the pivot is not
    // automatic.
    pivotX->setEnabled(p.sweep && !p.pivotAuto);
    pivotY->setEnabled(p.sweep && !p.pivotAuto);
    // Variants and rotation do not combine, so the variant controls are disabled while rotation is
    // on.
    variantsGroup->setEnabled(!p.sweep);

    if (!p.sweep) {
        sweepStatus->setText(quz::tr("Выключено: объект стоит на месте.", "Off: the object stays in place."));
        sweepStatus->setStyleSheet(QStringLiteral("color:#6c7d97;"));
    } else {
        QString text;
        // Shape names are listed only when both lists are non-empty. Otherwise the problem list
        // below explains what is missing.
        if (!p.sweepShapes.isEmpty() && !p.sweepAngles.isEmpty()) {
            QStringList names;
            for (const quz::Shape& s : p.shapes)
                if (p.sweepShapes.contains(s.id))
                    names << QStringLiteral("«%1»").arg(s.name);
            if (!names.isEmpty())
                text += quz::tr("Поворачивается: %1. ", "Rotating: %1. ").arg(names.join(QStringLiteral(", ")));
        }
        text += quz::tr("Будет %1 шаг(ов): %2 углов%3. Варианты геометрии на это время отключены.",
                        "There will be %1 step(s): %2 angles%3. Geometry variants are disabled for this time.")
                    .arg(p.stepCount())
                    .arg(p.sweepAngles.size())
                    .arg(p.sweepReference ? quz::tr(" + опорный шаг без объекта", " + reference step without the object")
                                          : QString());
        // The rotation needs at least one shape and one angle, at most one excited port and at
        // most one frequency. Each broken condition adds one item, and any item turns the status
        // amber instead of green.
        QStringList problems;
        if (p.sweepShapes.isEmpty())
            problems << quz::tr("отметьте в списке выше фигуры, которые поворачиваются",
                                "tick the shapes that rotate in the list above");
        if (p.sweepAngles.isEmpty())
            problems << quz::tr("угол «до» должен быть не меньше угла «от»",
                                "the \"to\" angle must not be less than the \"from\" angle");
        if (p.excitation.size() > 1)
            problems << quz::tr("в «Возбуждении портов» слева оставьте отмеченным один вход (сейчас %1)",
                                "in \"Port excitation\" on the left leave one port ticked (now %1)")
                            .arg(p.excitation.size());
        if (p.freqs.size() > 1)
            problems << quz::tr("на вкладке «Расчёт» оставьте одну частоту (сейчас %1)",
                                "on the \"Run\" tab leave one frequency (now %1)")
                            .arg(p.freqs.size());
        if (!problems.isEmpty())
            text += quz::tr("\nЧтобы сохранить задание: ", "\nTo save the task: ") + problems.join(QStringLiteral("; ")) +
                    QLatin1Char('.');
        sweepStatus->setText(text);
        sweepStatus->setStyleSheet(problems.isEmpty() ? QStringLiteral("color:#5ce08a;") : QStringLiteral("color:#e3b341;"));
    }
    rebuilding = false;
}

void RunPlanPage::updateSummary()
{
    if (!project)
        return;
    const quz::Project& p = *project;
    const int steps = p.stepCount();
    const bool inForce = sweepInForce(p);
    // Each factor counts as at least 1 in the text, because an empty list still means one pass
    // with the defaults.
    const int V = std::max(1, int(p.variants.size()));
    const int Q = std::max(1, int(p.excitation.size()));
    const int F = std::max(1, int(p.freqs.size()));
    QString text = inForce
                       ? quz::tr("Шагов расчёта: %1 (поворот объекта: %2 углов%3).",
                                 "Run steps: %1 (object rotation: %2 angles%3).")
                             .arg(steps)
                             .arg(p.sweepAngles.size())
                             .arg(p.sweepReference ? quz::tr(" + опорный шаг", " + reference step") : QString())
                       : quz::tr("Шагов расчёта: %1 варианта x %2 возбуждения x %3 частот = %4.",
                                 "Run steps: %1 variants x %2 excitations x %3 frequencies = %4.")
                             .arg(V)
                             .arg(Q)
                             .arg(F)
                             .arg(steps);
    // A flat 14 s a step: only a hint of scale, not a forecast.
    text += quz::tr("  Ориентировочно %1 мин счёта при сетке 240x80 и шаге 1 мм.",
                    "  Roughly %1 min of computation for a 240x80 grid and a 1 mm step.")
                .arg(steps * 14 / 60.0, 0, 'f', 1);
    // The time estimate above is steps×14/60 minutes. For example, 4 steps give 56 s, shown as 0.9
    // min. The comparison counts one separate task per variant–excitation pair, V×Q, and it is
    // shown only for two or more steps and only outside rotation.
    if (steps >= 2 && !inForce)
        text += quz::tr("\nБез этой страницы столько же данных потребовало бы %1 отдельных заданий и %1 запусков.",
                        "\nWithout this page the same data would need %1 separate tasks and %1 launches.")
                    .arg(V * Q);
    summary->setText(text);
    summary->setStyleSheet(steps > 200 ? QStringLiteral("color:#e3b341;") : QStringLiteral("color:#9fb0c8;"));

    const QString quiet = QStringLiteral("color:#6c7d97;");
    // During rotation the note under the port list explains which port drives every step. Zero or
    // one ticked port is fine, and more than one is shown as a warning.
    if (inForce) {
        if (p.excitation.isEmpty()) {
            portResult->setText(quz::tr("Поворот объекта: на всех шагах работают входы, помеченные активными в свойствах "
                                        "порта. Можно и отметить вход здесь.",
                                        "Object rotation: at all steps the ports marked active in the port properties "
                                        "work. You can also tick a port here."));
            portResult->setStyleSheet(quiet);
        } else if (p.excitation.size() == 1) {
            portResult->setText(quz::tr("Поворот объекта: на всех шагах возбуждается этот вход.",
                                        "Object rotation: this port is excited at all steps."));
            portResult->setStyleSheet(quiet);
        } else {
            portResult->setText(quz::tr("Поворот объекта: оставьте отмеченным ОДИН вход — сейчас %1.",
                                        "Object rotation: leave ONE port ticked (now %1).")
                                    .arg(p.excitation.size()));
            portResult->setStyleSheet(QStringLiteral("color:#e3b341;"));
        }
    } else if (!p.excitation.isEmpty()) {
        QStringList names;
        // Lists the full column for each excited port. With ports 1 and 2 and only port 1 ticked,
        // this gives "S11, S21", and the other column stays empty.
        for (int id : p.excitation)
            for (const quz::Port& port : p.ports)
                names << QStringLiteral("S%1%2").arg(p.portOrdinal(port.id)).arg(p.portOrdinal(id));
        // The matrix counts as full when every port is ticked, judged only by comparing the two
        // counts.
        const bool full = p.excitation.size() == p.ports.size();
        portResult->setText(quz::tr("Получится: %1.%2", "Result: %1.%2")
                                .arg(names.join(QStringLiteral(", ")),
                                     full ? quz::tr(" Это полная матрица.", " This is the full matrix.")
                                          : quz::tr(" Остальные столбцы останутся пустыми.",
                                                    " The other columns will stay empty.")));
        portResult->setStyleSheet(full ? QStringLiteral("color:#5ce08a;") : QStringLiteral("color:#e3b341;"));
    } else {
        portResult->setText(quz::tr("Ничего не отмечено — будет один шаг с портами, помеченными активными вручную в "
                                    "свойствах порта.",
                                    "Nothing ticked: there will be one step with the ports marked active manually in "
                                    "the port properties."));
        portResult->setStyleSheet(quiet);
    }
}

void RunPlanPage::pullPorts()
{
    if (!project || rebuilding)
        return;
    emit aboutToEdit();
    // The excitation list is replaced with the ticked ids in list order, that is, in the project's
    // port order.
    project->excitation = idsWhere(portList, Qt::Checked);
    emit edited();
    updateSummary();
}

void RunPlanPage::pullVariantShapes()
{
    if (!project || rebuilding)
        return;
    const int row = currentVariant();
    if (row < 0)
        return;
    emit aboutToEdit();
    // The variant stores the shapes that are switched off, so the unticked rows are collected
    // rather than the ticked ones.
    project->variants[row].disabled = idsWhere(variantShapes, Qt::Unchecked);
    emit edited();
    updateSummary();
}

void RunPlanPage::selectVariant(int row)
{
    // A row outside the list is ignored. The shape column is rebuilt even when the row did not
    // change, because setCurrentRow then emits nothing.
    if (row >= 0 && row < variantList->count())
        variantList->setCurrentRow(row);
    rebuildShapes();
}

void RunPlanPage::addVariant()
{
    if (!project)
        return;
    // The new variant is numbered from the current count. With two variants it becomes "Variant 3"
    // with tag "v3".
    const int n = int(project->variants.size());
    emit aboutToEdit();
    quz::Variant v;
    v.title = quz::tr("Вариант %1", "Variant %1").arg(n + 1);
    v.suffix = QStringLiteral("v%1").arg(n + 1);
    project->variants << v;
    emit edited();
    refresh();
    selectVariant(variantList->count() - 1);
}

void RunPlanPage::deleteVariant()
{
    const int row = currentVariant();
    if (row < 0)
        return;
    emit aboutToEdit();
    // currentVariant returned a valid row, so `project` is non-null here. Refresh then keeps the
    // same row if it still exists, otherwise it selects the first variant.
    project->variants.removeAt(row);
    emit edited();
    refresh();
}

void RunPlanPage::presetVariants()
{
    if (!project)
        return;
    emit aboutToEdit();
    quz::Variant empty;
    empty.title = quz::tr("Пустой", "Empty");
    empty.suffix = QStringLiteral("wg");
    // The "empty" variant switches off every shape for which isContour is false, so only contours
    // remain in it.
    for (const quz::Shape& s : project->shapes)
        if (!s.isContour())
            empty.disabled << s.id;
    quz::Variant filled;
    filled.title = quz::tr("С заполнением", "Filled");
    filled.suffix = QStringLiteral("fill");
    // All existing variants are replaced by these two, not added to. The "filled" variant has
    // nothing switched off.
    project->variants = {empty, filled};
    emit edited();
    refresh();
    selectVariant(0);
}

void RunPlanPage::renameVariant()
{
    const int row = currentVariant();
    if (row < 0 || rebuilding)
        return;
    const quz::Variant& v = project->variants[row];
    // Both fields share this slot and both are written together. Checking first means leaving a
    // field unchanged records no edit.
    if (v.title == variantName->text() && v.suffix == variantTag->text())
        return;  // focus left the field without a change: nothing to undo
    emit aboutToEdit();
    project->variants[row].title = variantName->text();
    project->variants[row].suffix = variantTag->text();
    emit edited();
    // The rebuild refills the list text with the new name and tag, and selectVariant then
    // refreshes the right column for the same row.
    rebuildVariants();
    selectVariant(row);
}

void RunPlanPage::switchSweep(bool on)
{
    if (rebuilding || !project)
        return;
    // Turning the rotation off, or turning it on with angles already stored, only rereads the
    // controls. Defaults are filled in only on a first turn-on with no angles.
    if (!on || !project->sweepAngles.isEmpty()) {
        pullSweep();
        return;
    }
    emit aboutToEdit();
    // The first turn-on sets up a ready plan: a reference step, 37 angles from 0 to 180 by 5, and
    // an automatic pivot.
    project->sweepReference = true;
    project->sweepAngles.clear();
    for (int a = 0; a <= 180; a += 5)
        project->sweepAngles << a;
    // Every shape whose material is not Absorber is added to the rotating set. Shapes already in
    // the set stay, and no id is added twice.
    for (const quz::Shape& s : project->shapes)
        if (s.material != quz::Absorber && !project->sweepShapes.contains(s.id))
            project->sweepShapes << s.id;
    project->sweep = true;
    project->pivotAuto = true;
    emit edited();
    rebuildSweep();
    updateSummary();
}

void RunPlanPage::pullSweep()
{
    if (!project || rebuilding)
        return;
    emit aboutToEdit();
    quz::Project& p = *project;
    p.sweep = sweepOn->isChecked();
    p.sweepShapes = idsWhere(sweepShapes, Qt::Checked);
    // The pivot is frozen at the moment automatic mode is switched off. sweepPivot is called while
    // `pivotAuto` still holds the old value, but `sweepShapes` already holds the new ticks.
    // Switching into automatic mode, or staying in it, leaves the stored pivot untouched.
    const bool wasAuto = p.pivotAuto;
    const bool nowAuto = pivotAuto->isChecked();
    if (wasAuto && !nowAuto) {
        p.pivot = quz::sweepPivot(p);
    } else if (!wasAuto && !nowAuto) {
        // Only while the pivot stays manual do the X and Y fields become the stored pivot.
        p.pivot = QPointF(pivotX->value(), pivotY->value());
    }
    p.pivotAuto = nowAuto;
    // An angle list read from a task stays as it is unless the range fields were changed.
    const bool rangeEdited =
        angleFrom->value() != shownFrom || angleTo->value() != shownTo || angleStep->value() != shownStep;
    const QList<double> range{angleFrom->value(), angleTo->value(), angleStep->value()};
    // If the user edits the fields and then sets them back to the range shown at load time, the
    // loaded list returns exactly, even if it was not an even range that angleRange could rebuild.
    if (rangeEdited && range == givenRange && !givenAngles.isEmpty())
        p.sweepAngles = givenAngles;
    else if (rangeEdited || p.sweepAngles.isEmpty())
        p.sweepAngles = angleRange(range[0], range[1], range[2]);
    p.sweepReference = reference->isChecked();
    emit edited();
    rebuildSweep();
    updateSummary();
}
