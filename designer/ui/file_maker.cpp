/*
 * Builds the permittivity tab of the file maker and its colour map, plus small helpers in
 * filemaker that both tabs use. The tab has two sources. One is a formula evaluated over a grid
 * made from the step and range fields. The other is the values of an opened .eps file, held in
 * fileValues and fileGrid. refreshEps shows the file whenever fileValues is non-empty, until "Back
 * to formula" clears it. Formula values are increments (eps − 1), and the node count is checked
 * against kMaxEpsNodes before any grid is built.
 */
#include "file_maker.h"

#include "cp1251.h"
#include "dtheme.h"
#include "epsfile.h"
#include "file_maker_parts.h"
#include "prompts.h"
#include "signal_preview.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include "number_box.h"
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace filemaker {

// Range, decimals and step are set before the value, so the value is applied against the final
// settings.
NumberBox* spin(double value, double min, double max, const QString& suffix, int decimals, double step)
{
    auto* b = new NumberBox;
    b->setRange(min, max);
    b->setDecimals(decimals);
    b->setSingleStep(step);
    b->setSuffix(suffix);
    b->setValue(value);
    return b;
}

// Units step by 1024 with one decimal above bytes: 1023 gives "1023 B", 1536 gives "1.5 KB", and
// 3145728 gives "3.0 MB".
QString sizeText(long long bytes)
{
    if (bytes < 1024)
        return quz::tr("%1 Б", "%1 B").arg(bytes);
    if (bytes < 1048576)
        return quz::tr("%1 КБ", "%1 KB").arg(bytes / 1024.0, 0, 'f', 1);
    return quz::tr("%1 МБ", "%1 MB").arg(bytes / 1048576.0, 0, 'f', 1);
}

// Uses 6 significant digits, so 0.1 shows as "0.1" and 1234567 shows as "1.23457e+06".
QString mmText(double mm) { return QString::number(mm, 'g', 6) + quz::tr(" мм", " mm"); }

// Puts scroll into tab with zero margins and returns the column inside the scroll's resizable
// content widget. Callers add to that column, not to tab.
QVBoxLayout* scrolledColumn(QWidget* tab, QScrollArea* scroll)
{
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* inner = new QWidget;
    scroll->setWidget(inner);
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(12, 12, 12, 12);
    return v;
}

// muted only sets the dynamic property "mute"; it is never cleared here.
QLabel* wrapped(const QString& text, bool muted)
{
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    if (muted)
        l->setProperty("mute", true);
    return l;
}

// writeRefusal gives a reason not to write, or an empty string. The write is tried only when that
// string is empty, and error keeps the refusal otherwise.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    *error = quz::writeRefusal(path);
    return error->isEmpty() && quz::writeUserFileBytes(path, bytes, error);
}

}  // namespace filemaker

namespace {

using namespace filemaker;

// Weight of node (i, j) in the file: halves on the edges, quarters at the corners.
double nodeWeight(const quz::EpsGrid& g, int i, int j)
{
    // Example on a 5 x 4 grid: (0, 0) weighs 0.25, (2, 0) weighs 0.5 and (2, 1) weighs 1.
    double w = 1;
    if (i == 0 || i == g.nX - 1)
        w *= 0.5;
    if (j == 0 || j == g.nY - 1)
        w *= 0.5;
    return w;
}

// The value list index of the node nearest to (x, y); -1 outside.
int nodeIndex(const quz::EpsGrid& g, double x, double y, int* i = nullptr, int* j = nullptr)
{
    // Rounds to the nearest node. With x0 = -40 and step 1, x = -39.6 gives ii = 0. i and j are
    // written even when the point is outside.
    const int ii = int(std::lround((x - g.x0) / g.step));
    const int jj = int(std::lround((y - g.y0) / g.step));
    if (i)
        *i = ii;
    if (j)
        *j = jj;
    if (ii < 0 || jj < 0 || ii >= g.nX || jj >= g.nY)
        return -1;
    // Row-major with x fastest, the same order paintEvent reads values in.
    return ii + jj * g.nX;
}

// A scroll area that asks for its content's whole height (a plain one asks for a few lines): the
// dialog opens as tall as the screen allows and scrolls only below that.
class ContentScroll : public QScrollArea {
public:
    // Adds the vertical bar's width, so the content is not squeezed when the bar appears.
    QSize sizeHint() const override
    {
        return widget() ? widget()->sizeHint() + QSize(verticalScrollBar()->sizeHint().width(), 0)
                        : QScrollArea::sizeHint();
    }
};

}  // namespace

// ---- EpsMapView ----

EpsMapView::EpsMapView(QWidget* parent) : QWidget(parent)
{
    // A 2 x 2 grid with step 1 is the same default the dialog and openEpsFile start from.
    grid.step = 1;
    grid.nX = 2;
    grid.nY = 2;
    // Low enough that the whole tab fits a 1366 x 768 screen; the map grows with the dialog.
    setMinimumHeight(180);
}

void EpsMapView::setField(const quz::EpsGrid& g, const QList<double>& v)
{
    grid = g;
    values = v;
    // An empty list leaves lo = hi = 0.
    lo = hi = 0;
    if (!values.isEmpty()) {
        const auto [a, b] = std::minmax_element(values.begin(), values.end());
        lo = *a;
        hi = *b;
    }
    update();
}

void EpsMapView::clear()
{
    values.clear();
    update();
}

void EpsMapView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x0d, 0x11, 0x1a));
    // Values are drawn only when they cover all nX·nY nodes of an at least 2 x 2 grid with a
    // positive step. !(step > 0) also rejects NaN. Any other case shows the hint text instead.
    if (values.isEmpty() || !(grid.step > 0) || grid.nX < 2 || grid.nY < 2 ||
        values.size() < qsizetype(grid.nX) * grid.nY) {
        p.setPen(QColor(0x6c, 0x7d, 0x97));
        p.drawText(rect(), Qt::AlignCenter,
                   quz::tr("Введите формулу — здесь появится карта среды", "Enter a formula — the medium map will appear here"));
        return;
    }
    // One pixel per node, scaled onto the widget below.
    QImage image(grid.nX, grid.nY, QImage::Format_RGB32);
    // A flat field (spread up to 1e-12) divides by 1, so every f is 0 and the map is one colour.
    const double d = hi - lo > 1e-12 ? hi - lo : 1;
    auto clamp = [](double c) { return int(std::clamp(c, 0.0, 255.0)); };
    for (int j = 0; j < grid.nY; ++j) {
        // Image row 0 is the top, so node row j goes to row nY-1-j and y points upwards.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(grid.nY - 1 - j));
        for (int i = 0; i < grid.nX; ++i) {
            const double f = (values[i + j * grid.nX] - lo) / d;
            // f runs from 0 to 1: f = 0 gives (40, 60, 150) and f = 1 gives (255, 144, 30). clamp
            // guards values outside lo..hi.
            row[i] = qRgb(clamp(215 * f + 40), clamp((1 - 0.4 * f) * 140 * f + 60), clamp((1 - f) * 120 + 30));
        }
    }
    // One scale for both axes keeps nodes square, with a 2 px margin. Example: a 200 x 180 widget
    // and a 100 x 50 grid give min(178/50, 198/100) = 1.98, so the image is 198 x 99 and centred.
    const double s = std::min(double(height() - 2) / grid.nY, double(width() - 2) / grid.nX);
    const int w = std::max(1, int(grid.nX * s));
    const int h = std::max(1, int(grid.nY * s));
    const QRect target((width() - w) / 2, (height() - h) / 2, w, h);
    p.drawImage(target, image);
    p.setPen(QColor(0x28, 0x34, 0x48));
    p.setBrush(Qt::NoBrush);
    p.drawRect(target);
}

// ---- FileMakerDialog ----

FileMakerDialog::FileMakerDialog(const quz::Project& p, QWidget* parent) : QDialog(parent), project(p)
{
    // The same default grid as EpsMapView, so fileGrid is well formed before any file is opened.
    fileGrid.step = 1;
    fileGrid.nX = 2;
    fileGrid.nY = 2;
    setWindowTitle(quz::tr("Вспомогательные файлы", "Auxiliary files"));
    setMinimumSize(880, 660);
    setSizeGripEnabled(true);
    tabs = new QTabWidget;
    tabs->addTab(buildSignalTab(), quz::tr("Файл сигнала (.sig)", "Signal file (.sig)"));
    tabs->addTab(buildEpsTab(), quz::tr("Файл распределения (.eps)", "Distribution file (.eps)"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(quz::tr("Закрыть", "Close"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addWidget(buttons);
    // Both tabs get their first contents before fitToScreen runs.
    refreshSignal();
    refreshEps();
    dtheme::fitToScreen(this);
}

QWidget* FileMakerDialog::buildEpsTab()
{
    // On a laptop's screen the map keeps its height and the tab scrolls, rather than the summary
    // being drawn over the map.
    auto* tab = new QWidget;
    // ContentScroll asks for the whole column's height, so the dialog opens tall and scrolls only
    // on short screens.
    QVBoxLayout* v = scrolledColumn(tab, new ContentScroll);
    v->addWidget(wrapped(
        quz::tr("Файл .eps — готовое распределение диэлектрической проницаемости по сетке. Его читает блок FILE, и "
                "координаты блока ядро при этом ИГНОРИРУЕТ: сетка лежит в самом файле, а на место распределение ставит "
                "анкер. Шаг файла обязан совпасть с шагом задания — ядро сверяет их с точностью 1e-5.",
                "A .eps file is a ready distribution of the dielectric permittivity over the grid. It is read by the "
                "FILE block, and the kernel IGNORES the block coordinates: the grid is in the file itself, and the "
                "anchor puts the distribution in place. The file step must match the task step — the kernel compares "
                "them to within 1e-5."),
        true));
    auto* row = new QHBoxLayout;
    auto* open = new QPushButton(quz::tr("Открыть готовый .eps…", "Open existing .eps…"));
    open->setObjectName(QStringLiteral("openEps"));
    open->setToolTip(quz::tr("Прочитать чужой файл: его сетка и значения лягут на карту, а параметры — в поля. Так "
                             "видно, что в файле на самом деле.",
                             "Read a foreign file: its grid and values go onto the map, and its parameters into the "
                             "fields. This shows what is actually in the file."));
    backButton = new QPushButton(quz::tr("Вернуться к формуле", "Back to formula"));
    backButton->setObjectName(QStringLiteral("backToFormula"));
    backButton->hide();
    openedLabel = wrapped(QString(), true);
    openedLabel->setObjectName(QStringLiteral("opened"));
    row->addWidget(open);
    row->addWidget(backButton);
    row->addStretch();
    row->addWidget(openedLabel, 1);
    v->addLayout(row);

    auto* form = new QFormLayout;
    const QString mm = quz::tr(" мм", " mm");
    // The default is a bump of eps 3 at r = 0 falling to 1 away from the origin.
    epsFormula = new QLineEdit(QStringLiteral("1+2*exp(-(r/20)*(r/20))"));
    epsFormula->setObjectName(QStringLiteral("epsFormula"));
    epsFormula->setToolTip(quz::tr(
        "Сама eps, а не добавка: (eps-1) программа вычтет сама. Переменные — x, y (координаты от начала сетки), r "
        "(расстояние от начала) и f (полярный УГОЛ в радианах, а не частота). Частоты в контексте нет: файл "
        "частотно-независим.",
        "The eps itself, not the increment: the program subtracts (eps-1) itself. Variables: x, y (coordinates from "
        "the grid origin), r (distance from the origin) and f (polar ANGLE in radians, not frequency). There is no "
        "frequency in the context: the file is frequency-independent."));
    // Starts from the project's step when it is positive, otherwise 1 mm.
    epsDelta = spin(project.delta > 0 ? project.delta : 1, 0.0001, 10000, mm, 6, 0.1);
    epsDelta->setObjectName(QStringLiteral("epsDelta"));
    centred = new QCheckBox(quz::tr("Начало координат в центре области", "Origin at the center of the domain"));
    centred->setObjectName(QStringLiteral("epsCentred"));
    centred->setToolTip(quz::tr("Так удобнее симметричным профилям: r = 0 в середине. Снимите галочку, чтобы задать "
                                "углы области своими числами.",
                                "Handier for symmetric profiles: r = 0 in the middle. Uncheck to set the domain corners "
                                "with your own numbers."));
    centred->setChecked(true);
    // Makes a pair of boxes from -40 to 40 mm, writes them through from and to, and returns them
    // side by side with an ellipsis between.
    auto range = [&](NumberBox** from, NumberBox** to, const char* a, const char* b) {
        *from = spin(-40, -1000000, 1000000, mm, 4, 1);
        *to = spin(40, -1000000, 1000000, mm, 4, 1);
        (*from)->setObjectName(QString::fromLatin1(a));
        (*to)->setObjectName(QString::fromLatin1(b));
        auto* holder = new QWidget;
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(*from);
        h->addWidget(new QLabel(QStringLiteral("…")));
        h->addWidget(*to);
        return holder;
    };
    epsName = new QLineEdit(QStringLiteral("lens"));
    epsName->setObjectName(QStringLiteral("epsName"));
    form->addRow(quz::tr("Формула eps(x, y, r, f):", "Formula eps(x, y, r, f):"), epsFormula);
    form->addRow(quz::tr("Шаг сетки DELTA:", "Grid step DELTA:"), epsDelta);
    // The checkbox takes a row of its own, with no label.
    form->addRow(centred);
    form->addRow(quz::tr("X от…до:", "X from…to:"), range(&xFrom, &xTo, "epsXFrom", "epsXTo"));
    form->addRow(quz::tr("Y от…до:", "Y from…to:"), range(&yFrom, &yTo, "epsYFrom", "epsYTo"));
    form->addRow(quz::tr("Имя файла:", "File name:"), epsName);
    v->addLayout(form);
    map = new EpsMapView;
    map->setObjectName(QStringLiteral("epsMap"));
    v->addWidget(map, 1);
    epsSummary = wrapped(QString(), true);
    epsSummary->setObjectName(QStringLiteral("epsSummary"));
    epsSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(epsSummary);
    epsStatus = wrapped(QString(), false);
    epsStatus->setObjectName(QStringLiteral("epsStatus"));
    v->addWidget(epsStatus);
    auto* save = new QPushButton(quz::tr("Сохранить .eps…", "Save .eps…"));
    save->setObjectName(QStringLiteral("saveEps"));
    save->setProperty("accent", true);
    save->setMinimumHeight(34);
    v->addWidget(save);

    // Every field change recomputes the map. openEpsFile blocks these signals while it fills the
    // fields.
    for (NumberBox* b : {epsDelta, xFrom, xTo, yFrom, yTo})
        connect(b, qOverload<double>(&NumberBox::valueChanged), this, &FileMakerDialog::refreshEps);
    connect(epsFormula, &QLineEdit::textChanged, this, &FileMakerDialog::refreshEps);
    connect(centred, &QCheckBox::toggled, this, &FileMakerDialog::refreshEps);
    connect(save, &QPushButton::clicked, this, &FileMakerDialog::saveEps);
    connect(open, &QPushButton::clicked, this, &FileMakerDialog::openEpsFile);
    // Clearing fileValues makes refreshEps fall back to the formula. It then uses the fields,
    // which still hold the opened file's grid.
    connect(backButton, &QPushButton::clicked, this, [this] {
        fileValues.clear();
        refreshEps();
    });
    return tab;
}

quz::EpsGrid FileMakerDialog::epsGrid() const
{
    const double step = epsDelta->value();
    // Centred keeps only each range's span: X from -10 to 30 becomes -20 to 20. The step is passed
    // on as entered.
    if (centred->isChecked()) {
        const double hw = std::fabs(xTo->value() - xFrom->value()) / 2;
        const double hh = std::fabs(yTo->value() - yFrom->value()) / 2;
        return quz::epsGridFor(step, -hw, hw, -hh, hh);
    }
    return quz::epsGridFor(step, xFrom->value(), xTo->value(), yFrom->value(), yTo->value());
}

// Counts from the fields alone, in doubles, so a huge range is rejected before epsGridFor builds
// anything. A non-positive step counts as 1. Example: a span of 80 at step 1 gives 81 per axis,
// 6561 nodes; each axis counts at least 2.
double FileMakerDialog::epsNodeCount() const
{
    const double step = epsDelta->value() > 0 ? epsDelta->value() : 1;
    const double nx = std::max(2.0, std::round(std::fabs(xTo->value() - xFrom->value()) / step) + 1);
    const double ny = std::max(2.0, std::round(std::fabs(yTo->value() - yFrom->value()) / step) + 1);
    return nx * ny;
}

QList<double> FileMakerDialog::formulaValues(const quz::EpsGrid& grid, QString* error) const
{
    // A grid past the bound would exhaust memory (or the node counter) before a single value.
    if (epsNodeCount() > kMaxEpsNodes) {
        *error = quz::tr("сетка из %1 узлов больше предела в %2 — увеличьте шаг или уменьшите область",
                         "a grid of %1 nodes exceeds the limit of %2 — increase the step or shrink the domain")
                     .arg(epsNodeCount(), 0, 'g', 4)
                     .arg(kMaxEpsNodes, 0, 'g', 4);
        return {};
    }
    // Wrapping the text as "(text)-1" turns eps into its increment; the parentheses keep "1+x"
    // whole.
    return quz::epsValues(grid, QStringLiteral("(%1)-1").arg(epsFormula->text()), error);
}

void FileMakerDialog::refreshEps()
{
    // An opened file wins over the formula until its values are cleared.
    if (!fileValues.isEmpty()) {
        const quz::EpsGrid& g = fileGrid;
        map->setField(g, fileValues);
        const auto [a, b] = std::minmax_element(fileValues.begin(), fileValues.end());
        epsSummary->setText(quz::tr("ИЗ ФАЙЛА · сетка %1 x %2 = %3 узлов · шаг %4 · область %5 x %6 от (%7; %8) · "
                                    "добавка eps от %9 до %10",
                                    "FROM FILE · grid %1 x %2 = %3 nodes · step %4 · domain %5 x %6 from (%7; %8) · "
                                    "eps increment from %9 to %10")
                                .arg(g.nX)
                                .arg(g.nY)
                                .arg(qint64(g.nX) * g.nY)
                                .arg(mmText(g.step), mmText((g.nX - 1) * g.step), mmText((g.nY - 1) * g.step),
                                     mmText(g.x0), mmText(g.y0), QString::number(*a, 'g', 4),
                                     QString::number(*b, 'g', 4)));
        epsStatus->setText(quz::tr("Это числа из файла, а не формула. Чтобы задать своё распределение, нажмите "
                                   "«Вернуться к формуле».",
                                   "These are numbers from the file, not a formula. To set your own distribution, "
                                   "press “Back to formula”."));
        epsStatus->setStyleSheet(QStringLiteral("color:#e3b341"));
        backButton->show();
        return;
    }
    backButton->hide();
    openedLabel->clear();
    const double nodes = epsNodeCount();
    // Over the limit a default grid is passed; formulaValues rejects it by count before evaluating
    // anything.
    const quz::EpsGrid g = nodes > kMaxEpsNodes ? quz::EpsGrid() : epsGrid();
    QString error;
    const QList<double> values = formulaValues(g, &error);
    if (values.isEmpty()) {
        map->clear();
        // Over the limit g is only a default grid, so the summary shows the count rather than nX x
        // nY.
        epsSummary->setText(nodes > kMaxEpsNodes ? quz::tr("Сетка %1 узлов", "Grid of %1 nodes").arg(nodes, 0, 'g', 4)
                                                 : quz::tr("Сетка %1 x %2 узла", "Grid %1 x %2 nodes").arg(g.nX).arg(g.nY));
        epsStatus->setText(quz::tr("Формула: %1.", "Formula: %1.").arg(error));
        epsStatus->setStyleSheet(QStringLiteral("color:#ff6b6b"));
        return;
    }
    map->setField(g, values);
    const auto [a, b] = std::minmax_element(values.begin(), values.end());
    // qint64 keeps nX·nY from overflowing int on large grids.
    const qint64 count = qint64(g.nX) * g.nY;
    // The values are increments, so +1 turns them back into eps for display.
    epsSummary->setText(quz::tr("Сетка %1 x %2 = %3 узлов · область %4 x %5 от (%6; %7) · eps от %8 до %9 · файл "
                                "примерно %10",
                                "Grid %1 x %2 = %3 nodes · domain %4 x %5 from (%6; %7) · eps from %8 to %9 · file "
                                "about %10")
                            .arg(g.nX)
                            .arg(g.nY)
                            .arg(count)
                            .arg(mmText((g.nX - 1) * g.step), mmText((g.nY - 1) * g.step), mmText(g.x0), mmText(g.y0),
                                 QString::number(*a + 1, 'g', 4), QString::number(*b + 1, 'g', 4),
                                 sizeText(12 * count + 200)));
    QStringList warnings;
    // Checks the smallest eps, the minimum plus 1.
    if (*a + 1 <= 0)
        warnings << quz::tr("Где-то eps не больше нуля — такую среду ядро не возьмёт.",
                            "Somewhere eps is not greater than zero — the kernel will not accept such a medium.");
    if (count > 4000000)
        warnings << quz::tr("Узлов очень много: файл выйдет огромным, а счёт долгим.",
                            "Very many nodes: the file will be huge and the run long.");
    if (warnings.isEmpty()) {
        epsStatus->setText(quz::tr("Формула считается во всех узлах.", "The formula is evaluated at all nodes."));
        epsStatus->setStyleSheet(QStringLiteral("color:#5ce08a"));
    } else {
        epsStatus->setText(warnings.join(QLatin1Char(' ')));
        epsStatus->setStyleSheet(QStringLiteral("color:#e3b341"));
    }
}

// An empty name becomes "profile"; ".eps" is always appended.
void FileMakerDialog::saveEps()
{
    QString name = epsName->text().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("profile");
    name += QStringLiteral(".eps");
    const QString title = quz::tr("Сохранить файл распределения", "Save distribution file");
    const QString filter = quz::tr("Файл распределения (*.eps)", "Distribution file (*.eps)");
    QByteArray bytes;
    double step = 0;
    const bool fromFile = !fileValues.isEmpty();
    // Bytes for an opened file are made before the path is asked for. Lambda copies of g and
    // values keep the callback independent of the dialog's members.
    if (fromFile) {
        const quz::EpsGrid g = fileGrid;
        const QList<double> values = fileValues;
        bytes = quz::epsFileBytes(g, [g, values](double x, double y) {
            int i = 0, j = 0;
            const int k = nodeIndex(g, x, y, &i, &j);
            // The writer asks for values by coordinate. nodeIndex maps each point back to a node,
            // and an unknown node gives 0. Each value is divided by its node weight, so a corner
            // value is multiplied by 4 and an edge value by 2.
            return k < 0 || k >= values.size() ? 0.0 : values[k] / nodeWeight(g, i, j);
        });
    }
    QString path;
    if (fromFile) {
        path = prompt::saveFile(this, title, name, filter);
        if (path.isEmpty())
            return;
    } else {
        QString error;
        // The formula is evaluated before the save box opens, so an error or an over-limit grid is
        // reported without asking for a path.
        const quz::EpsGrid g = epsNodeCount() > kMaxEpsNodes ? quz::EpsGrid() : epsGrid();
        const QList<double> values = formulaValues(g, &error);
        if (values.isEmpty()) {
            prompt::tell(this, QMessageBox::Warning, quz::tr("Формула не считается", "Formula cannot be evaluated"), error);
            return;
        }
        bytes = quz::epsFileBytes(g, [g, values](double x, double y) {
            const int k = nodeIndex(g, x, y);
            return k < 0 || k >= values.size() ? 0.0 : values[k];
        });
        // step is set only on the formula path; the reminder about the task step that uses it is
        // shown only then.
        step = g.step;
        path = prompt::saveFile(this, title, name, filter);
        if (path.isEmpty())
            return;
    }
    QString error;
    // A refusal or a write error is shown, and nothing further happens.
    if (!writeWhole(path, bytes, &error)) {
        prompt::tell(this, QMessageBox::Warning, quz::tr("Не записалось", "Write failed"), error);
        return;
    }
    const QString written = quz::tr("Файл %1 записан (%2).", "File %1 written (%2).")
                                .arg(QFileInfo(path).fileName(), sizeText(bytes.size()));
    prompt::tell(this, QMessageBox::Information, quz::tr("Готово", "Done"),
                 fromFile ? written
                          : written + quz::tr("\n\nПоложите его РЯДОМ с заданием и поставьте фигуре профиль «из "
                                              "файла» с этим именем. Шаг задания должен быть %1 — иначе ядро файл не "
                                              "примет.",
                                              "\n\nPut it NEXT TO the task and give the shape the “from file” profile "
                                              "with this name. The task step must be %1 — otherwise the kernel will "
                                              "not accept the file.")
                                          .arg(mmText(step)));
}

void FileMakerDialog::openEpsFile()
{
    const QString path = prompt::openFile(this, quz::tr("Открыть файл распределения", "Open distribution file"), QString(),
                                          quz::tr("Файл распределения (*.eps);;Все файлы (*)",
                                                  "Distribution file (*.eps);;All files (*)"));
    if (path.isEmpty())
        return;
    QByteArray bytes;
    QString readError;
    // Reading is bounded by kMaxEpsFileBytes before the header is parsed.
    if (!quz::readRegularFile(path, quz::kMaxEpsFileBytes, &bytes, &readError)) {
        prompt::tell(this, QMessageBox::Warning, quz::tr("Не читается", "Cannot read"), readError);
        return;
    }
    quz::EpsGrid grid;
    // Defaults in case readEpsHeader does not set every field.
    grid.step = 1;
    grid.nX = 2;
    grid.nY = 2;
    QString error;
    if (!quz::readEpsHeader(bytes, &grid, &error)) {
        prompt::tell(this, QMessageBox::Warning, quz::tr("Не распознан", "Not recognized"), error);
        return;
    }
    // The product is taken in double, so a header with large sizes cannot overflow int before the
    // limit check.
    if (double(grid.nX) * grid.nY > kMaxEpsNodes) {
        prompt::tell(this, QMessageBox::Warning, quz::tr("Не распознан", "Not recognized"),
                     quz::tr("сетка из %1 узлов больше предела в %2 — увеличьте шаг или уменьшите область",
                             "a grid of %1 nodes exceeds the limit of %2 — increase the step or shrink the domain")
                         .arg(double(grid.nX) * grid.nY, 0, 'g', 4)
                         .arg(kMaxEpsNodes, 0, 'g', 4));
        return;
    }
    // Values are read only after the header passed both checks.
    const QList<double> values = quz::readEpsValues(bytes, grid);
    if (values.isEmpty()) {
        prompt::tell(this, QMessageBox::Warning, quz::tr("Пусто", "Empty"),
                     quz::tr("Шапка прочиталась, а данных по узлам в файле нет.",
                             "The header was read, but the file has no node data."));
        return;
    }
    // The state changes only after every check passed; any failure above leaves the previous map
    // and fields as they were.
    fileValues = values;
    fileGrid = grid;
    {
        // Blockers stop each of the six changes from calling refreshEps with a half-filled grid; a
        // single refreshEps follows. Centring is turned off so the fields show the file's own
        // corners.
        const QSignalBlocker b1(epsDelta), b2(xFrom), b3(xTo), b4(yFrom), b5(yTo), b6(centred);
        epsDelta->setValue(grid.step);
        centred->setChecked(false);
        xFrom->setValue(grid.x0);
        // The upper bound is x0 + (nX-1)·step: x0 = -5, nX = 11 and step 1 give 5.
        xTo->setValue(grid.x0 + (grid.nX - 1) * grid.step);
        yFrom->setValue(grid.y0);
        yTo->setValue(grid.y0 + (grid.nY - 1) * grid.step);
    }
    const QFileInfo info(path);
    epsName->setText(info.completeBaseName());
    // fileValues is already set, so this shows the file's values and the back button rather than
    // the formula.
    refreshEps();
    openedLabel->setText(quz::tr("открыт %1", "opened %1").arg(info.fileName()));
    prompt::tell(this, QMessageBox::Information, quz::tr("Открыто", "Opened"),
                 quz::tr("%1: сетка %2 x %3, шаг %4. Такой файл годится заданию с ровно этим шагом — ядро сверяет его "
                         "с DELTA с точностью 1e-5.",
                         "%1: grid %2 x %3, step %4. Such a file suits a task with exactly this step — the kernel "
                         "compares it with DELTA to within 1e-5.")
                     .arg(info.fileName(), QString::number(grid.nX), QString::number(grid.nY), mmText(grid.step)));
}
