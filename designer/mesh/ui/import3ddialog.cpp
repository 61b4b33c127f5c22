/*
 * Reads a 3D mesh, lets the user choose a material for each body and a section plane with its
 * offset, and turns the section into 2D shapes for a copy of the project. loadFile reads the file
 * and hands the mesh to rescale. rescale converts it to millimetres, fills the body table, resets
 * the plane range and calls updateSlice. updateSlice slices, simplifies, places and builds the
 * shapes, works out a possibly enlarged domain box, and shows the result on the preview canvas.
 * The table widgets hold the current choices, which choices() reads back; QSettings keeps each
 * choice under the body's material or name, and the syncing flag stops updates that the code
 * itself triggers from running a slice.
 */
#include "import3ddialog.h"

#include "materialmap.h"
#include "meshio.h"
#include "meshview.h"
#include "numberformat.h"
#include "stepio.h"
#include "waveform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>


namespace {

struct Unit {
    const char* ru;
    const char* en;
    // Millimetres in one unit of this kind; it is stored as the unit combo's item data and used as
    // the scale factor in rescale.
    double mm;
};
const Unit kUnits[] = {
    {"миллиметры", "millimeters", 1},
    {"сантиметры", "centimeters", 10},
    {"метры", "meters", 1000},
    {"дюймы", "inches", 25.4},
    {"микрометры", "micrometers", 0.001},
};

struct KindName {
    const char* ru;
    const char* en;
};
// The order matches the kind values the table uses: a combo index of 1 to 3 is taken as the kind
// itself, and anything else counts as metal.
const KindName kKindNames[] = {
    {"Металл", "Metal"},
    {"Магнитная стенка", "Magnetic wall"},
    {"Поглотитель", "Absorber"},
    {"Диэлектрик", "Dielectric"},
    {"Не вставлять", "Do not insert"},
};
// The position of "Do not insert" in kKindNames; choosing it clears BodyChoice::use rather than
// setting a kind.
const int kSkipIndex = 4;

// %1 is the background and %2 the text colour of the checked mode button.
const char kModeStyle[] = "QPushButton { font-weight: bold; padding: 0 14px; }"
                          "QPushButton:checked { background: %1; color: %2; }";
// %1 is the plane's own colour, used for the border and text, and as the fill once the button is
// checked.
const char kPlaneStyle[] = "QPushButton { border: 2px solid %1; color: %1; font-weight: bold; }"
                           "QPushButton:checked { background: %1; color: #0a0e16; }";

// A function-local static, so the factory exists before first use; setImportPreviewFactory
// replaces it, and buildUi reads it, so only dialogs built after that call see the new factory.
ImportPreviewFactory& previewFactory()
{
    static ImportPreviewFactory factory;
    return factory;
}

// "%1 %2" with the counted noun in the interface language.
QString counted(int n, const char* enOne, const char* enMany, const char* ruOne, const char* ruFew, const char* ruMany)
{
    // English has one plural form, so enMany is passed for both the "few" and "many" slots that
    // the Russian forms need.
    return quz::english() ? quz::plural(n, QString::fromUtf8(enOne), QString::fromUtf8(enMany), QString::fromUtf8(enMany))
                          : quz::plural(n, QString::fromUtf8(ruOne), QString::fromUtf8(ruFew), QString::fromUtf8(ruMany));
}

QString bodyCount(int n)
{
    return counted(n, "body", "bodies", "тело", "тела", "тел");
}

QString settingsKey(const QString& name)
{
    // Trimming and lower-casing make "Copper", "copper " and "COPPER" share one remembered choice.
    return QStringLiteral("import3d/materials/") + name.trimmed().toLower();
}

// A remembered choice adjusts the given one; false when the text holds none.
bool decode(const QString& text, quz::BodyChoice& choice)
{
    // An empty value means nothing was stored for this key, so the caller can try the next key.
    if (text.isEmpty())
        return false;
    // A four-character text sets only the use flag: "skip" turns the body off, and any other such
    // text keeps the kind already in choice.
    if (text.size() == 4) {
        choice.use = text != QLatin1String("skip");
        return true;
    }
    // Every other non-empty text marks the body as used, and a word that is not recognized leaves
    // the kind unchanged.
    choice.use = true;
    if (text == QLatin1String("metal"))
        choice.kind = quz::Metal;
    else if (text == QLatin1String("magnetic"))
        choice.kind = quz::MagneticWall;
    else if (text == QLatin1String("absorber"))
        choice.kind = quz::Absorber;
    // The permittivity follows the 11-character prefix: "dielectric:4.4" gives eps 4.4, while
    // "dielectric:abc" or "dielectric:-1" fall back to 2.0.
    if (text.startsWith(QLatin1String("dielectric:"))) {
        choice.kind = quz::Dielectric;
        bool ok = false;
        const double eps = text.mid(11).toDouble(&ok);
        choice.eps = ok && eps > 0 ? eps : 2.0;
    }
    return true;
}

// Produces exactly the texts that decode accepts, so a stored choice reads back as the same kind,
// use flag and permittivity.
QString encode(const quz::BodyChoice& choice)
{
    if (!choice.use)
        return QStringLiteral("skip");
    switch (choice.kind) {
    case quz::MagneticWall: return QStringLiteral("magnetic");
    case quz::Absorber: return QStringLiteral("absorber");
    // The 'g' format with 10 significant digits keeps a typed value such as 4.35 without trailing
    // zeros.
    case quz::Dielectric: return QStringLiteral("dielectric:%1").arg(choice.eps, 0, 'g', 10);
    // Metal, and any kind value outside the cases above, is stored as "metal".
    default: return QStringLiteral("metal");
    }
}

// The canvas used when the designer installed none: the domain and the shapes, y up.
class PlainPreview : public ImportPreviewCanvas {
public:
    // The widget is not parented here; the dialog puts it into its stack, which then owns it.
    PlainPreview() : m_widget(new Canvas) {}
    QWidget* widget() override { return m_widget; }
    void setProject(quz::Project* project) override
    {
        m_widget->project = project;
        m_widget->update();
    }
    // The canvas always fits the whole domain into the widget on each paint, so zooming to fit
    // only needs a repaint.
    void zoomToFit() override { m_widget->update(); }

private:
    struct Canvas : QWidget {
        quz::Project* project = nullptr;
        Canvas()
        {
            setMinimumSize(240, 180);
            setAutoFillBackground(false);
        }
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.fillRect(rect(), QColor(10, 14, 22));
            if (!project)
                return;
            const quz::Box& b = project->box;
            // The 1e-9 floor keeps a degenerate box from dividing by zero when the scale is
            // computed.
            const double w = std::max(b.xMax - b.xMin, 1e-9), h = std::max(b.yMax - b.yMin, 1e-9);
            // One scale for both axes keeps the aspect ratio and leaves 10 px on each side; for
            // example, a 100×50 mm box in a 420×220 widget gives s = min(400/100, 200/50) = 4.
            const double s = std::min((width() - 20) / w, (height() - 20) / h);
            // Centres the scaled box in the widget; with the numbers above, left = (420 − 400)/2 =
            // 10 and bottom = (220 + 200)/2 = 210.
            const double left = (width() - w * s) / 2, bottom = (height() + h * s) / 2;
            auto map = [&](const QPointF& q) {
                // Screen y grows downward, so y is measured up from the bottom edge to keep the
                // model's y axis pointing up.
                return QPointF(left + (q.x() - b.xMin) * s, bottom - (q.y() - b.yMin) * s);
            };
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(108, 125, 151), 1));
            // The top-left corner is the mapped (xMin, yMax), since y is flipped.
            p.drawRect(QRectF(map({b.xMin, b.yMax}), map({b.xMax, b.yMin})));
            for (const quz::Shape& shape : project->shapes) {
                QPolygonF poly;
                for (const QPointF& q : shape.points)
                    poly << map(q);
                // Dielectrics are drawn in blue and every other material in the copper-like brown
                // that bodyColors also uses.
                const QColor c = shape.material == quz::Dielectric ? QColor(127, 184, 255) : QColor(201, 162, 126);
                p.setPen(QPen(c, 1.5));
                // Polygons get a translucent fill and polylines only an outline; shapes of any
                // other kind are not drawn.
                if (shape.kind == quz::Polygon) {
                    QColor fill = c;
                    fill.setAlpha(90);
                    p.setBrush(fill);
                    p.drawPolygon(poly);
                } else if (shape.kind == quz::Polyline) {
                    p.setBrush(Qt::NoBrush);
                    p.drawPolyline(poly);
                }
            }
        }
    };
    Canvas* m_widget;
};

}  // namespace

void setImportPreviewFactory(ImportPreviewFactory factory)
{
    previewFactory() = std::move(factory);
}

Import3DDialog::Import3DDialog(const quz::Project& project_, QWidget* parent) : QDialog(parent), project(project_)
{
    // box starts as the project's domain and updateSlice may enlarge it; boxChanged compares it
    // with project.box.
    box = project.box;
    setWindowTitle(quz::tr("Срез 3D-модели", "3D model section"));
    setObjectName(QStringLiteral("import3dDialog"));
    buildUi();
    QSize size(1280, 820);
    if (const QScreen* s = screen())
        size = size.boundedTo(s->availableSize());  // a laptop screen may be smaller
    resize(size);
}

Import3DDialog::~Import3DDialog() = default;

void Import3DDialog::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    m_file = new QLabel(this);
    m_file->setObjectName(QStringLiteral("import3dFile"));
    m_file->setWordWrap(true);
    m_file->setTextFormat(Qt::RichText);
    layout->addWidget(m_file);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);

    // Left: view mode, the model or the task, the plane and its offset.
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* modeRow = new QHBoxLayout;
    m_modes = new QButtonGroup(this);
    m_modes->setExclusive(true);
    const QString modeStyle = QString::fromLatin1(kModeStyle).arg(QStringLiteral("#34e3c4"), QStringLiteral("#0a0e16"));
    // The button ids 0 and 1 match the stack pages added below (0 for the mesh view, 1 for the
    // preview canvas), which showPreview relies on.
    const char* modeNames[2] = {"mode3d", "modePreview"};
    const QString modeTexts[2] = {quz::tr("3D-модель", "3D model"), quz::tr("Что вставится в задание", "What goes into the task")};
    for (int k = 0; k < 2; ++k) {
        auto* b = new QPushButton(modeTexts[k], left);
        b->setObjectName(QLatin1String(modeNames[k]));
        b->setCheckable(true);
        b->setMinimumHeight(32);
        b->setStyleSheet(modeStyle);
        m_modes->addButton(b, k);
        modeRow->addWidget(b);
    }
    m_modes->button(0)->setChecked(true);
    modeRow->addStretch();
    leftLayout->addLayout(modeRow);

    m_stack = new QStackedWidget(left);
    m_view = new MeshView;
    m_stack->addWidget(m_view);
    // Uses the installed factory when there is one, and falls back to the plain canvas when there
    // is no factory or it returns nothing.
    m_canvas = previewFactory() ? previewFactory()() : nullptr;
    if (!m_canvas)
        m_canvas = std::make_unique<PlainPreview>();
    m_canvas->widget()->setObjectName(QStringLiteral("import3dPreview"));
    m_stack->addWidget(m_canvas->widget());
    leftLayout->addWidget(m_stack, 1);

    auto* planeRow = new QHBoxLayout;
    planeRow->addWidget(new QLabel(quz::tr("Плоскость среза:", "Section plane:"), left));
    m_planes = new QButtonGroup(this);
    m_planes->setExclusive(true);
    // Each button's id is its SlicePlane value, so idClicked hands the plane straight to
    // choosePlane.
    for (quz::SlicePlane p : {quz::XY, quz::YZ, quz::XZ}) {
        auto* b = new QPushButton(quz::slicePlaneName(p), left);
        b->setObjectName(QStringLiteral("plane") + quz::slicePlaneName(p));
        b->setCheckable(true);
        b->setMinimumSize(58, 30);
        b->setStyleSheet(QString::fromLatin1(kPlaneStyle).arg(MeshView::planeColor(p).name()));
        m_planes->addButton(b, p);
        planeRow->addWidget(b);
    }
    planeRow->addSpacing(12);
    m_axis = new QLabel(QStringLiteral("Z ="), left);
    planeRow->addWidget(m_axis);
    m_slider = new QSlider(Qt::Horizontal, left);
    m_slider->setObjectName(QStringLiteral("sliceSlider"));
    // The slider covers the offset range in thousandths; updateRange maps 0 and 1000 to the mesh
    // bounds along the normal axis.
    m_slider->setRange(0, 1000);
    planeRow->addWidget(m_slider, 1);
    m_offset = new QDoubleSpinBox(left);
    m_offset->setObjectName(QStringLiteral("sliceOffset"));
    m_offset->setDecimals(3);
    m_offset->setSuffix(quz::tr(" мм", " mm"));
    m_offset->setMinimumWidth(130);
    planeRow->addWidget(m_offset);
    leftLayout->addLayout(planeRow);
    m_info = new QLabel(left);
    m_info->setObjectName(QStringLiteral("sliceInfo"));
    m_info->setWordWrap(true);
    leftLayout->addWidget(m_info);

    // Right: the bodies with their materials and the placement options.
    auto* right = new QWidget(splitter);
    right->setMinimumWidth(560);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(quz::tr("Тела модели и материалы в задании", "Model bodies and materials in the task"), right);
    title->setProperty("dim", true);
    rightLayout->addWidget(title);
    // Columns: body name, the material as found or recognized, a kind combo, and a permittivity
    // spin box; the last two are cell widgets that choices() reads back by column.
    m_bodies = new QTableWidget(0, 4, right);
    m_bodies->setObjectName(QStringLiteral("import3dBodies"));
    m_bodies->setHorizontalHeaderLabels(
        {quz::tr("Тело", "Body"), quz::tr("В файле", "In file"), quz::tr("В задании", "In task"), QStringLiteral("eps")});
    m_bodies->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_bodies->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_bodies->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_bodies->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    m_bodies->verticalHeader()->hide();
    m_bodies->setSelectionMode(QAbstractItemView::NoSelection);
    rightLayout->addWidget(m_bodies, 1);
    auto* hint = new QLabel(
        quz::tr("Материал узнаётся по имени тела или материала из файла («Медь», «PEC», «FR-4», «PTFE»…). Что не узнано — "
           "помечено «?», выберите сами: выбор запомнится, и в следующий раз тело с тем же именем узнается.",
           "The material is recognized by the name of the body or of the material in the file (\"Copper\", \"PEC\", "
           "\"FR-4\", \"PTFE\"...). What is not recognized is marked \"?\": choose it yourself; the choice is "
           "remembered, and next time a body with the same name will be recognized."),
        right);
    hint->setWordWrap(true);
    hint->setProperty("mute", true);
    rightLayout->addWidget(hint);

    auto* options = new QGridLayout;
    options->addWidget(new QLabel(quz::tr("Единицы файла:", "File units:"), right), 0, 0);
    m_units = new QComboBox(right);
    m_units->setObjectName(QStringLiteral("import3dUnits"));
    for (const Unit& u : kUnits)
        m_units->addItem(quz::tr(u.ru, u.en), u.mm);
    m_units->setCurrentIndex(0);
    options->addWidget(m_units, 0, 1);
    m_center = new QCheckBox(quz::tr("Поставить срез в центр счётной области",
                                "Place the section at the center of the computational domain"),
                             right);
    m_center->setChecked(true);
    options->addWidget(m_center, 1, 0, 1, 2);
    m_mirror = new QCheckBox(quz::tr("Отразить зеркально", "Mirror"), right);
    options->addWidget(m_mirror, 2, 0);
    auto* rotate = new QPushButton(quz::tr("Повернуть на 90°", "Rotate by 90°"), right);
    rotate->setObjectName(QStringLiteral("import3dRotate"));
    options->addWidget(rotate, 2, 1);
    m_enlarge = new QCheckBox(quz::tr("Расширить счётную область, если срез не помещается",
                                 "Enlarge the computational domain if the section does not fit"),
                              right);
    m_enlarge->setChecked(true);
    options->addWidget(m_enlarge, 3, 0, 1, 2);
    rightLayout->addLayout(options);
    m_notes = new QLabel(right);
    m_notes->setObjectName(QStringLiteral("import3dNotes"));
    m_notes->setWordWrap(true);
    rightLayout->addWidget(m_notes);

    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({720, 560});

    auto* buttons = new QDialogButtonBox(this);
    m_apply = buttons->addButton(quz::tr("Применить — вставить в задание", "Apply: insert into the task"),
                                 QDialogButtonBox::AcceptRole);
    m_apply->setObjectName(QStringLiteral("import3dApply"));
    m_apply->setProperty("accent", true);
    m_apply->setMinimumHeight(36);
    // Stays off until updateSlice produces at least one shape to insert.
    m_apply->setEnabled(false);
    buttons->addButton(quz::tr("Отмена", "Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) { showPreview(id == 1); });
    connect(m_planes, &QButtonGroup::idClicked, this, [this](int id) { choosePlane(id); });
    connect(m_view, &MeshView::planeClicked, this, [this](quz::SlicePlane p) { choosePlane(p); });
    // syncing keeps the slider and the spin box from echoing each other's changes; for example,
    // with a range of 0 to 20 mm, slider value 250 sets the offset to 5 mm.
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        if (syncing)
            return;
        syncing = true;
        m_offset->setValue(rangeLo + v * (rangeHi - rangeLo) / 1000);
        syncing = false;
        updateSlice();
    });
    connect(m_offset, &QDoubleSpinBox::valueChanged, this, [this](double d) {
        if (syncing)
            return;
        syncing = true;
        // The inverse mapping, rounded to the nearest step; the 1e-12 floor avoids a division by
        // zero when the mesh is flat along the normal.
        m_slider->setValue(int(std::round((d - rangeLo) / std::max(rangeHi - rangeLo, 1e-12) * 1000)));
        syncing = false;
        updateSlice();
    });
    // A new unit changes the mesh size, so the whole mesh is scaled again instead of just
    // re-slicing.
    connect(m_units, &QComboBox::currentIndexChanged, this, [this](int) { rescale(); });
    for (QCheckBox* box : {m_center, m_mirror, m_enlarge})
        connect(box, &QCheckBox::toggled, this, [this](bool) { updateSlice(); });
    connect(rotate, &QPushButton::clicked, this, [this] {
        // Cycles through 0 to 3 quarter turns, so a fifth click returns to the start.
        quarterTurns = (quarterTurns + 1) % 4;
        updateSlice();
    });
}

void Import3DDialog::showPreview(bool show)
{
    m_stack->setCurrentIndex(show ? 1 : 0);
    // Checks the matching mode button too, so that a call from code and a click both leave the
    // buttons in step with the shown page.
    m_modes->button(show ? 1 : 0)->setChecked(true);
    if (show)
        m_canvas->zoomToFit();
}

bool Import3DDialog::loadFile(const QString& path, QString* error)
{
    // A STEP file is read apart from the designer and may take long: the window stays alive,
    // and after a moment a progress window says what is read, for how long so far and at most,
    // and offers to stop the reading.
    std::unique_ptr<QProgressDialog> progress;
    QElapsedTimer clock;
    clock.start();
    const QFileInfo info(path);
    const quz::MeshReadResult r = quz::readMeshFile(path, [&] {
        // The progress window is created only after 500 ms, so quick reads never flash it.
        if (!progress && clock.elapsed() > 500) {
            progress = std::make_unique<QProgressDialog>(QString(), quz::tr("Отмена", "Cancel"), 0, 0, parentWidget());
            progress->setObjectName(QStringLiteral("stepProgress"));
            progress->setWindowTitle(quz::tr("Чтение файла STEP", "Reading a STEP file"));
            // Window-modal blocks input to the parent while events keep being processed below.
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
            progress->setMinimumWidth(520);
        }
        if (progress) {
            const QString text =
                quz::stepio::progressText(info.fileName(), info.size(), clock.elapsed(), quz::stepio::timeLimitMs());
            // Updates the label only when the text changed, so that repeated calls do not relabel
            // it for nothing.
            if (progress->labelText() != text)
                progress->setLabelText(text);
            if (!progress->isVisible())
                progress->show();
        }
        // Lets the window repaint and the Cancel button react while the read runs in this thread.
        QCoreApplication::processEvents();
        return !(progress && progress->wasCanceled());
    });
    // Closes the progress window before any error is reported or the mesh is used.
    progress.reset();
    if (!r.error.isEmpty()) {
        if (error)
            *error = r.error;
        return false;
    }
    fileName = path;
    // The unscaled mesh is kept in source so that a later unit change rescales from the original
    // rather than from an already scaled copy.
    source = r.mesh;
    mmPerUnit = r.mmPerUnit;
    // When the file states its own unit, the user cannot override it.
    m_units->setEnabled(!(mmPerUnit > 0));
    if (mmPerUnit > 0) {
        // The reader fixed the unit; the box only shows it.
        const bool was = m_units->blockSignals(true);
        m_units->setCurrentIndex(0);
        m_units->blockSignals(was);
    }
    rescale();
    if (!r.warnings.isEmpty())
        m_notes->setText(r.warnings.join(QLatin1Char('\n')));
    return true;
}

void Import3DDialog::rescale()
{
    // The factor converts file units to millimetres; for example, inches give 25.4, so a part 2
    // units long becomes 50.8 mm.
    const double factor = mmPerUnit > 0 ? 1.0 : m_units->currentData().toDouble();
    // Starting from source each time keeps repeated unit changes from compounding the scale.
    mesh = source;
    mesh.scale(factor);
    mesh.weld(0);
    const quz::Bounds3 b = mesh.bounds();
    const QString bodies = bodyCount(int(mesh.bodies.size()));
    const QString triangles = counted(int(mesh.triangles.size()), "triangle", "triangles", "треугольник",
                                      "треугольника", "треугольников");
    m_file->setText(quz::tr("<b>%1</b> — %2, %3; габарит %4 × %5 × %6 мм", "<b>%1</b> — %2, %3; size %4 × %5 × %6 mm")
                        .arg(QFileInfo(fileName).fileName().toHtmlEscaped(), bodies, triangles,
                             quz::formatCompact(b.max.x - b.min.x), quz::formatCompact(b.max.y - b.min.y),
                             quz::formatCompact(b.max.z - b.min.z)));
    // The table is filled before the colours are handed to the view, because bodyColors reads the
    // choices from it.
    fillBodies();
    m_view->setMesh(&mesh, bodyColors());
    // The range is reset before slicing so that the offset lies within the new mesh bounds.
    updateRange();
    updateSlice();
}

void Import3DDialog::fillBodies()
{
    // Keeps the combo and spin box setup below from storing choices or slicing for every row.
    syncing = true;
    QSettings settings;
    // Clearing first removes the old rows and their cell widgets before the new count is set.
    m_bodies->setRowCount(0);
    m_bodies->setRowCount(int(mesh.bodies.size()));
    for (int row = 0; row < mesh.bodies.size(); ++row) {
        const quz::MeshBody& body = mesh.bodies[row];
        quz::BodyChoice choice;
        // The material name is tried first and the body name second; the first stored value found
        // wins.
        bool remembered = decode(settings.value(settingsKey(body.material)).toString(), choice)
                          || decode(settings.value(settingsKey(body.name)).toString(), choice);
        bool recognised = false;
        QString label;
        if (!remembered) {
            // Guessing runs only when nothing was remembered, again trying the material name
            // before the body name.
            quz::MaterialGuess guess = quz::guessMaterial(body.material);
            if (!guess.matched)
                guess = quz::guessMaterial(body.name);
            if (guess.matched) {
                recognised = true;
                label = guess.label;
                // A body recognized as air is still listed but marked as not used.
                choice.use = !guess.air;
                choice.kind = guess.kind;
                choice.eps = guess.eps;
            }
        }
        const Qt::ItemFlags flags = Qt::ItemIsEnabled;
        auto* name = new QTableWidgetItem(body.name);
        name->setToolTip(body.name);
        name->setFlags(flags);
        m_bodies->setItem(row, 0, name);
        const QString inFile = remembered ? quz::tr("%1 (запомнено)", "%1 (remembered)").arg(body.material)
                                          : (recognised ? label : QStringLiteral("? %1").arg(body.material));
        auto* file = new QTableWidgetItem(inFile);
        file->setFlags(flags);
        const bool known = remembered || recognised;
        file->setForeground(QColor(known ? "#9fb0c8" : "#e3b341"));
        file->setToolTip(known ? quz::tr("Узнано по имени", "Recognized by name")
                               : quz::tr("Имя не узнано — выберите материал сами",
                                    "Name not recognized: choose the material yourself"));
        m_bodies->setItem(row, 1, file);

        auto* kind = new QComboBox;
        for (const KindName& k : kKindNames)
            kind->addItem(quz::tr(k.ru, k.en));
        // Unused bodies show "Do not insert"; a kind value from 1 to 3 is used as the combo index,
        // and anything else shows metal.
        kind->setCurrentIndex(!choice.use ? kSkipIndex : (choice.kind >= 1 && choice.kind <= 3 ? choice.kind : 0));
        m_bodies->setCellWidget(row, 2, kind);
        auto* eps = new QDoubleSpinBox;
        eps->setRange(0.001, 1000000);
        eps->setDecimals(3);
        // A non-dielectric body shows 2 so that switching it to dielectric starts from that value.
        eps->setValue(choice.kind == quz::Dielectric ? choice.eps : 2);
        eps->setEnabled(choice.kind == quz::Dielectric && choice.use);
        m_bodies->setCellWidget(row, 3, eps);

        connect(kind, &QComboBox::currentIndexChanged, this, [this, row, eps](int index) {
            // Runs even while syncing so that the spin box's enabled state always follows the
            // chosen kind.
            eps->setEnabled(index == quz::Dielectric);
            if (syncing)
                return;
            // Each user change is stored at once under the body's key, so the next file with the
            // same name picks it up.
            rememberChoice(row);
            m_view->setBodyColors(bodyColors());
            updateSlice();
        });
        connect(eps, &QDoubleSpinBox::valueChanged, this, [this, row](double) {
            if (syncing)
                return;
            rememberChoice(row);
            updateSlice();
        });
    }
    syncing = false;
}

QList<quz::BodyChoice> Import3DDialog::choices() const
{
    QList<quz::BodyChoice> out;
    for (int row = 0; row < m_bodies->rowCount(); ++row) {
        quz::BodyChoice c;
        // A row without a combo is read as metal.
        const auto* kind = qobject_cast<QComboBox*>(m_bodies->cellWidget(row, 2));
        const int k = kind ? kind->currentIndex() : 0;
        // Indexes 1 to 3 are the kinds themselves; metal and "Do not insert" both give kind 0, and
        // the skip index also clears use.
        c.kind = k >= 1 && k <= 3 ? k : 0;
        c.use = k != kSkipIndex;
        const auto* eps = qobject_cast<QDoubleSpinBox*>(m_bodies->cellWidget(row, 3));
        // The permittivity is read for every row whatever its kind; it is 1.0 only if the spin box
        // is absent.
        c.eps = eps ? eps->value() : 1.0;
        out.append(c);
    }
    return out;
}

QList<QColor> Import3DDialog::bodyColors() const
{
    const QList<quz::BodyChoice> chosen = choices();
    QList<QColor> colours;
    for (int b = 0; b < mesh.bodies.size(); ++b) {
        const quz::MeshBody& body = mesh.bodies[b];
        const QColor own = QColor::fromRgb(QRgb(body.color));
        // Bodies without a table row keep their file colour, or the metal colour if they have
        // none.
        if (b >= chosen.size()) {
            colours.append(body.hasColor ? own : QColor("#c9a27e"));
            continue;
        }
        const quz::BodyChoice& c = chosen[b];
        // Skipped bodies are drawn as faint grey so they stay visible but clearly left out.
        if (!c.use)
            colours.append(QColor(159, 176, 200, 50));
        else if (body.hasColor)
            colours.append(own);
        else
            colours.append(QColor(c.kind == quz::MagneticWall ? "#b48cff"
                                  : c.kind == quz::Absorber   ? "#6a6f78"
                                  : c.kind == quz::Dielectric ? "#7fb8ff"
                                                              : "#c9a27e"));
    }
    return colours;
}

void Import3DDialog::rememberChoice(int row)
{
    const QList<quz::BodyChoice> chosen = choices();
    // Guards against a row index that the table or the mesh no longer has.
    if (row < 0 || row >= chosen.size() || row >= mesh.bodies.size())
        return;
    const quz::MeshBody& body = mesh.bodies[row];
    // Stored under the material name, or the body name when the material is empty, matching the
    // two keys fillBodies tries.
    QSettings().setValue(settingsKey(body.material.isEmpty() ? body.name : body.material), encode(chosen[row]));
}

void Import3DDialog::updateRange()
{
    const quz::Bounds3 b = mesh.bounds();
    // Index 2 of the plane's axes is the normal axis, along which the offset moves.
    const int n = quz::planeAxes(plane)[2];
    rangeLo = quz::axisValue(b.min, n);
    rangeHi = quz::axisValue(b.max, n);
    // syncing keeps the offset and slider changes below from slicing before the range is complete.
    syncing = true;
    m_offset->setRange(rangeLo, rangeHi);
    // One spin step equals the project's grid step, but is never below 1 µm.
    m_offset->setSingleStep(std::max(project.delta, 0.001));
    // A new range always starts at the middle of the mesh along the normal.
    m_offset->setValue((rangeLo + rangeHi) / 2);
    m_slider->setValue(500);
    syncing = false;
    m_axis->setText(quz::normalAxisName(plane) + QStringLiteral(" ="));
}

void Import3DDialog::choosePlane(int p)
{
    const quz::SlicePlane chosen = quz::SlicePlane(p);
    // A new plane resets the offset range; choosing the current plane again keeps the offset and
    // only rechecks its button, for example after a click on the plane in the 3D view.
    if (!planeChosen || chosen != plane) {
        plane = chosen;
        planeChosen = true;
        if (QAbstractButton* b = m_planes->button(p))
            b->setChecked(true);
        updateRange();
    } else if (QAbstractButton* b = m_planes->button(p)) {
        b->setChecked(true);
    }
    updateSlice();
}

void Import3DDialog::updateSlice()
{
    // Skipped while the controls are set from code; the code that set syncing calls updateSlice
    // itself afterwards where needed.
    if (syncing)
        return;
    // Disabled first so that every early return leaves Apply off.
    m_apply->setEnabled(false);
    if (!planeChosen || mesh.triangles.isEmpty()) {
        m_info->setText(quz::tr("Выберите плоскость: щёлкните по цветному прямоугольнику на модели или по кнопке XY, YZ, XZ.",
                           "Choose a plane: click a colored rectangle on the model or the XY, YZ, XZ button."));
        m_view->setSection(quz::SliceResult());
        return;
    }
    const double offset = m_offset->value();
    m_view->setPlane(plane, offset);
    // The full section goes to the 3D view; only a simplified copy is used to build shapes.
    section = quz::sliceMesh(mesh, plane, offset);
    m_view->setSection(section);
    quz::SliceResult simple = section;
    // Simplifies at half the grid step, but at least 1e-6, so that details finer than the mesh
    // resolution are dropped.
    quz::simplifySlice(&simple, std::max(0.5 * project.delta, 1e-6));

    quz::ImportPlacement placement;
    placement.quarterTurns = quarterTurns;
    placement.mirror = m_mirror->isChecked();
    if (m_center->isChecked()) {
        // The shift is computed after turning and mirroring, since it depends on the placement's
        // final orientation.
        const QPointF shift = quz::centeringShift(simple, placement, project.box);
        placement.dx = shift.x();
        placement.dy = shift.y();
    }
    // New shape ids start at the project's next free id so that they do not collide with the
    // existing shapes.
    imported = quz::buildImportShapes(mesh, simple, choices(), placement, project.nextFreeId());

    box = project.box;
    // Starts from the largest double and its negation so that the first point sets all four
    // limits.
    double xMin = std::numeric_limits<double>::max(), xMax = -xMin, yMin = xMin, yMax = -xMin;
    bool any = false;
    for (const quz::Shape& s : imported.shapes)
        for (const QPointF& q : s.points) {
            xMin = std::min(xMin, q.x());
            xMax = std::max(xMax, q.x());
            yMin = std::min(yMin, q.y());
            yMax = std::max(yMax, q.y());
            any = true;
        }
    const quz::Box& d = project.box;
    const bool outside = any && (xMin < d.xMin || xMax > d.xMax || yMin < d.yMin || yMax > d.yMax);
    // The domain only grows: each side moves out to the shapes plus 10 grid steps. With a grid
    // step of 0.5 and shapes reaching x = 60 in a domain ending at 50, xMax becomes 65.
    if (outside && m_enlarge->isChecked()) {
        const double margin = 10 * project.delta;
        box.xMin = std::min(xMin - margin, d.xMin);
        box.xMax = std::max(xMax + margin, d.xMax);
        box.yMin = std::min(yMin - margin, d.yMin);
        box.yMax = std::max(yMax + margin, d.yMax);
    }

    const QString planeName = quz::slicePlaneName(plane), axis = quz::normalAxisName(plane);
    // The info line counts the bodies hit, their contours and the shapes that will be inserted.
    if (!section.bodies.isEmpty()) {
        int loops = 0;
        for (const quz::SliceBody& body : section.bodies)
            loops += int(body.loops.size());
        const int hit = int(section.bodies.size()), shapes = int(imported.shapes.size());
        const QString bodies = bodyCount(hit);
        const QString shapeCount = counted(shapes, "shape", "shapes", "фигура", "фигуры", "фигур");
        m_info->setText(quz::tr("Срез %1 при %2 = %3 мм: задето %4, контуров %5 → в задание пойдёт %6.",
                           "Section %1 at %2 = %3 mm: %4 hit, %5 contours -> %6 go into the task.")
                            .arg(planeName, axis, quz::formatCompact(offset), bodies, QString::number(loops),
                                 shapeCount));
    } else {
        m_info->setText(quz::tr("Плоскость %1 при %2 = %3 мм не задевает модель.",
                           "Plane %1 at %2 = %3 mm does not touch the model.")
                            .arg(planeName, axis, quz::formatCompact(offset)));
    }

    QStringList lines = imported.notes;
    if (outside) {
        if (m_enlarge->isChecked())
            lines.append(quz::tr("Срез не помещается в счётную область — она будет расширена до %1…%2 × %3…%4 мм.",
                            "The section does not fit into the computational domain; it will be enlarged to "
                            "%1…%2 × %3…%4 mm.")
                             .arg(quz::formatCompact(box.xMin), quz::formatCompact(box.xMax),
                                  quz::formatCompact(box.yMin), quz::formatCompact(box.yMax)));
        else
            lines.append(quz::tr("Срез выходит за счётную область: часть фигур окажется вне её. Включите расширение области "
                            "или сдвиньте срез.",
                            "The section goes beyond the computational domain: some shapes will end up outside it. "
                            "Turn on domain enlargement or move the section."));
    }
    m_notes->setText(lines.join(QLatin1Char('\n')));
    // Notes are shown in amber only when there are any.
    m_notes->setStyleSheet(lines.isEmpty() ? QString() : QStringLiteral("color:%1;").arg(QStringLiteral("#e3b341")));

    // The preview is a copy of the project with the new box and the imported shapes added after
    // the existing ones, so the user's project stays untouched until the dialog is accepted.
    preview = project;
    preview.box = box;
    preview.shapes = project.shapes + imported.shapes;
    m_canvas->setProject(&preview);
    // Fits the view only while the preview page is shown; showPreview fits it when the page is
    // opened.
    if (m_stack->currentIndex() == 1)
        m_canvas->zoomToFit();
    // Apply is enabled only when at least one shape would be inserted.
    m_apply->setEnabled(!imported.shapes.isEmpty());
}

QString Import3DDialog::provenance() const
{
    // Uses the current offset from the spin box together with the chosen plane and the file's name
    // without its folder.
    return quz::sliceProvenance(QFileInfo(fileName).fileName(), plane, m_offset->value());
}

bool Import3DDialog::boxChanged() const
{
    const quz::Box& d = project.box;
    // True when any side of the domain differs from the project's, which happens only when
    // updateSlice has enlarged it.
    return !(box.xMin == d.xMin) || !(box.xMax == d.xMax) || !(box.yMin == d.yMin) || !(box.yMax == d.yMax);
}
